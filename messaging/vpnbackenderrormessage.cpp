/*
 * Converts an error report to and from the JSON object carried in a frame. The base class handles
 * the id and this class adds the two texts, so a message read back keeps the id it was sent with.
 */
#include "vpnbackenderrormessage.h"

#include "model/jsonmessageexception.h"

const QString VpnBackendErrorMessage::JSONKEY_MESSAGE = QStringLiteral("message");
const QString VpnBackendErrorMessage::JSONKEY_INFORMATIVE_TEXT = QStringLiteral("informative-text");

VpnBackendErrorMessage::VpnBackendErrorMessage(const QString& message, const QString& informativeText)
    : m_message(message)
    , m_informativeText(informativeText)
{
}

VpnBackendErrorMessage::VpnBackendErrorMessage(const VpnBackendMessage& base, const QString& message,
                                               const QString& informativeText)
    : VpnBackendMessage(base)
    , m_message(message)
    , m_informativeText(informativeText)
{
}

QJsonObject VpnBackendErrorMessage::toJsonMessage() const
{
    QJsonObject json;
    // The base writes its part into the same object, giving one flat object and no nested one.
    VpnBackendMessage::toJsonMessage(json);
    json.insert(JSONKEY_MESSAGE, m_message);
    json.insert(JSONKEY_INFORMATIVE_TEXT, m_informativeText);
    return json;
}

VpnBackendErrorMessage VpnBackendErrorMessage::fromJsonMessage(const QJsonObject& json)
{
    // Only the presence of the keys is checked. A value that is not a string passes and becomes an
    // empty string through toString() below.
    if (!json.contains(JSONKEY_MESSAGE) || !json.contains(JSONKEY_INFORMATIVE_TEXT)) {
        throw JsonMessageException();
    }
    const VpnBackendMessage base = VpnBackendMessage::fromJsonMessage(json);
    return VpnBackendErrorMessage(base, json.value(JSONKEY_MESSAGE).toString(),
                                  json.value(JSONKEY_INFORMATIVE_TEXT).toString());
}
