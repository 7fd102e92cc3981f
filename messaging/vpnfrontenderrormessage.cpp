/*
 * Builds error messages and converts them to and from JSON. The connection parameters and the
 * other common fields live in the VpnFrontendMessage base, which writes and reads its own part;
 * this class adds the fatal flag and two texts. The flag travels with the message, so a receiver
 * can tell a lost tunnel from an ordinary error.
 */
#include "vpnfrontenderrormessage.h"

#include "model/connectionparameters.h"
#include "model/jsonmessageexception.h"

const QString VpnFrontendErrorMessage::JSONKEY_IS_VPN_FATAL = QStringLiteral("is-vpn-fatal");
const QString VpnFrontendErrorMessage::JSONKEY_MESSAGE = QStringLiteral("message");
const QString VpnFrontendErrorMessage::JSONKEY_INFORMATIVE_TEXT = QStringLiteral("informative-text");

VpnFrontendErrorMessage::VpnFrontendErrorMessage(QSharedPointer<ConnectionParameters> parameters, bool vpnFatal,
                                                 const QString& message, const QString& informativeText)
    : VpnFrontendMessage(std::move(parameters))
    , m_vpnFatal(vpnFatal)
    , m_message(message)
    , m_informativeText(informativeText)
{
}

// Takes over a base that is already complete, which is how fromJsonMessage keeps the common fields
// it has read.
VpnFrontendErrorMessage::VpnFrontendErrorMessage(const VpnFrontendMessage& base, bool vpnFatal,
                                                 const QString& message, const QString& informativeText)
    : VpnFrontendMessage(base)
    , m_vpnFatal(vpnFatal)
    , m_message(message)
    , m_informativeText(informativeText)
{
}

VpnFrontendErrorMessage VpnFrontendErrorMessage::GetErrorMessage(QSharedPointer<ConnectionParameters> parameters,
                                                                 const QString& message,
                                                                 const QString& informativeText)
{
    return VpnFrontendErrorMessage(std::move(parameters), false, message, informativeText);
}

VpnFrontendErrorMessage
VpnFrontendErrorMessage::GetVpnFatalErrorMessage(QSharedPointer<ConnectionParameters> parameters,
                                                 const QString& message)
{
    // Built first, so that empty parameters have become the null member.
    VpnFrontendErrorMessage error(std::move(parameters), true, message, QString());
    // The argument has been moved from by now, so the description has to come from the message's
    // own parameters.
    error.m_informativeText = error.getConnectionParameters()->getConnectionInfo();
    return error;
}

QJsonObject VpnFrontendErrorMessage::toJsonMessage() const
{
    QJsonObject json;
    VpnFrontendMessage::toJsonMessage(json);
    // All three keys are written even when a text is empty, because fromJsonMessage rejects an
    // object that lacks one of them.
    json.insert(JSONKEY_IS_VPN_FATAL, m_vpnFatal);
    json.insert(JSONKEY_MESSAGE, m_message);
    json.insert(JSONKEY_INFORMATIVE_TEXT, m_informativeText);
    return json;
}

VpnFrontendErrorMessage VpnFrontendErrorMessage::fromJsonMessage(const QJsonObject& json,
                                                                 const FrontendMessageFactory& factory)
{
    // Checks presence, not type, and does so before the base part is parsed. A value of the wrong
    // type falls back to a default: the text "true" in place of a JSON boolean gives false, and a
    // number in place of a text gives an empty string.
    if (!json.contains(JSONKEY_IS_VPN_FATAL) || !json.contains(JSONKEY_MESSAGE)
        || !json.contains(JSONKEY_INFORMATIVE_TEXT)) {
        throw JsonMessageException();
    }
    const VpnFrontendMessage base = VpnFrontendMessage::fromJsonMessage(json, factory);
    return VpnFrontendErrorMessage(base, json.value(JSONKEY_IS_VPN_FATAL).toBool(false),
                                   json.value(JSONKEY_MESSAGE).toString(),
                                   json.value(JSONKEY_INFORMATIVE_TEXT).toString());
}
