/*
 * Carries the end of a tunnel program as two booleans on top of the base message. Reports are not
 * modified through the flag methods: each returns a new one, so a caller has to use the returned
 * object. Both JSON keys are mandatory on reading, even when their value is false.
 */
#include "vpnterminationreport.h"

#include "model/jsonmessageexception.h"

const QString VpnTerminationReport::JSONKEY_FAILED_TO_START = QStringLiteral("failed-to-start");
const QString VpnTerminationReport::JSONKEY_PASSWORD_REQUEST = QStringLiteral("password-request");

VpnTerminationReport::VpnTerminationReport(QSharedPointer<ConnectionParameters> parameters)
    : VpnFrontendMessage(std::move(parameters))
{
}

VpnTerminationReport::VpnTerminationReport(const VpnFrontendMessage& base, bool failedToStart, bool passwordRequest)
    : VpnFrontendMessage(base)
    , m_failedToStart(failedToStart)
    , m_passwordRequest(passwordRequest)
{
}

VpnTerminationReport VpnTerminationReport::withFailedToStartFlag() const
{
    // Building the base from the parameters alone draws the new id; passing *this instead would
    // repeat the old one. Chaining both flag methods therefore uses two further ids.
    return VpnTerminationReport(VpnFrontendMessage(getConnectionParameters()), true, m_passwordRequest);
}

VpnTerminationReport VpnTerminationReport::withPasswordRequestFlag() const
{
    return VpnTerminationReport(VpnFrontendMessage(getConnectionParameters()), m_failedToStart, true);
}

QJsonObject VpnTerminationReport::toJsonMessage() const
{
    QJsonObject json;
    // Qualified because the method here hides the base overload of the same name.
    VpnFrontendMessage::toJsonMessage(json);
    json.insert(JSONKEY_FAILED_TO_START, m_failedToStart);
    json.insert(JSONKEY_PASSWORD_REQUEST, m_passwordRequest);
    return json;
}

VpnTerminationReport VpnTerminationReport::fromJsonMessage(const QJsonObject& json,
                                                           const FrontendMessageFactory& factory)
{
    if (!json.contains(JSONKEY_FAILED_TO_START) || !json.contains(JSONKEY_PASSWORD_REQUEST)) {
        throw JsonMessageException();
    }
    const VpnFrontendMessage base = VpnFrontendMessage::fromJsonMessage(json, factory);
    // The false defaults cover values of the wrong type, as missing keys were refused above: the
    // text "true" reads as false.
    return VpnTerminationReport(base, json.value(JSONKEY_FAILED_TO_START).toBool(false),
                                json.value(JSONKEY_PASSWORD_REQUEST).toBool(false));
}
