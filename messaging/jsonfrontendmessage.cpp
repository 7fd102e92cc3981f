/*
 * Pairs a type name with a JSON object for the trip to the front ends and takes the pair apart
 * again. The constructor accepts any type text, and no step compares it with the constants, so a
 * misspelt name shows up only when the receiving end dispatches it.
 */
#include "jsonfrontendmessage.h"

#include "model/jsonmessageexception.h"

const QString JsonFrontendMessage::TYPE_KEYWORD = QStringLiteral("type");
const QString JsonFrontendMessage::DATA_KEYWORD = QStringLiteral("data");
const QString JsonFrontendMessage::TYPE_INVALID = QStringLiteral("invalid");

const QString JsonFrontendMessage::TYPE_DISCONNECTED_STATE = QStringLiteral("disconnected-state");
const QString JsonFrontendMessage::TYPE_STARTUP_PROGRESS = QStringLiteral("startup-progress");
const QString JsonFrontendMessage::TYPE_STARTUP_RESULT = QStringLiteral("startup-result");
const QString JsonFrontendMessage::TYPE_CONNECTION_STATE = QStringLiteral("connection-state");
const QString JsonFrontendMessage::TYPE_ERROR_MESSAGE = QStringLiteral("error-message");
const QString JsonFrontendMessage::TYPE_VPN_TERMINATED = QStringLiteral("vpn-terminated");
// A back-end message uses this same text; the envelope class, and so the direction, tells the two
// apart.
const QString JsonFrontendMessage::TYPE_DISMISS_FRONTEND_MESSAGE = QStringLiteral("dismiss-frontend-message");
const QString JsonFrontendMessage::TYPE_PASSWORD_REQUEST = QStringLiteral("password-request");
const QString JsonFrontendMessage::TYPE_BYTE_COUNT = QStringLiteral("byte-count");
const QString JsonFrontendMessage::TYPE_NEW_CONFIG_DOWNLOADED = QStringLiteral("new-config-downloaded");
const QString JsonFrontendMessage::TYPE_ADVERTISEMENT = QStringLiteral("advertisement");
const QString JsonFrontendMessage::TYPE_SERVER_DETAILS = QStringLiteral("servers-details");

JsonFrontendMessage::JsonFrontendMessage(const QString& type, const QJsonObject& data)
    : m_type(type)
    , m_data(data)
{
}

QJsonDocument JsonFrontendMessage::toJsonDocument() const
{
    // QJsonObject sorts its keys, so data comes out ahead of type, as in
    // {"data":{},"type":"vpn-terminated"}; readers must go by key, not by position.
    return QJsonDocument(QJsonObject{{TYPE_KEYWORD, m_type}, {DATA_KEYWORD, m_data}});
}

JsonFrontendMessage JsonFrontendMessage::fromJsonDocument(const QJsonDocument& document)
{
    const QJsonObject object = document.object();
    if (!document.isObject() || !object.contains(TYPE_KEYWORD) || !object.contains(DATA_KEYWORD)) {
        // JsonProtoMessageReceiver answers this exception by closing the connection, having
        // already removed the frame from its buffer.
        throw JsonMessageException(QStringLiteral("Json is malformed."));
    }
    return JsonFrontendMessage(object.value(TYPE_KEYWORD).toString(), object.value(DATA_KEYWORD).toObject());
}
