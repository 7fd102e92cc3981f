/*
 * Wraps a back-end message in an object that names its type beside its data, and unwraps it on
 * arrival. Both directions share the two keyword constants, so what toJsonDocument writes
 * fromJsonDocument accepts. Reading tests the envelope alone; whoever takes the message must still
 * recognise the type name and examine the data.
 */
#include "jsonbackendmessage.h"

#include "model/jsonmessageexception.h"

const QString JsonBackendMessage::TYPE_KEYWORD = QStringLiteral("type");
const QString JsonBackendMessage::DATA_KEYWORD = QStringLiteral("data");
const QString JsonBackendMessage::TYPE_INVALID = QStringLiteral("invalid");

// These texts are the wire format, so both ends must agree on them to the letter:
// JsonProtoMessageReceiver closes the connection on a name its dispatch does not know.
const QString JsonBackendMessage::TYPE_BACKEND_ERROR_MESSAGE = QStringLiteral("backend-error-message");
const QString JsonBackendMessage::TYPE_START_VPN_MESSAGE = QStringLiteral("start-vpn-message");
const QString JsonBackendMessage::TYPE_SKIP_CURRENT_OPERATION = QStringLiteral("skip-current-operation");
const QString JsonBackendMessage::TYPE_ABORT_CONNECTION = QStringLiteral("abort-connection");
const QString JsonBackendMessage::TYPE_PASSWORD_REPLY_MESSAGE = QStringLiteral("password-reply-message");
const QString JsonBackendMessage::TYPE_STOP_VPN = QStringLiteral("stop-vpn");
const QString JsonBackendMessage::TYPE_SET_SYSTEM_NAME_SERVERS = QStringLiteral("set-system-name-servers");
const QString JsonBackendMessage::TYPE_DISMISS_FRONTEND_MESSAGE = QStringLiteral("dismiss-frontend-message");
const QString JsonBackendMessage::TYPE_REFRESH_PUBLIC_IP = QStringLiteral("refresh-public-ip");
const QString JsonBackendMessage::TYPE_RESET_DEFAULT_CONFIG = QStringLiteral("reset-default-config");
const QString JsonBackendMessage::TYPE_UPDATE_SERVER_LIST = QStringLiteral("update-server-list");
// The wire text writes frontpage as one word, although the constant's name splits it.
const QString JsonBackendMessage::TYPE_DISMISS_FRONT_PAGE_LOGIN = QStringLiteral("dismiss-frontpage-login");
const QString JsonBackendMessage::TYPE_LOGOUT_REQUESTED = QStringLiteral("logout-requested");
const QString JsonBackendMessage::TYPE_LOGIN_REQUESTED = QStringLiteral("login-requested");
const QString JsonBackendMessage::TYPE_TAPTUN_CHANGED = QStringLiteral("tap-tun-changed");

JsonBackendMessage::JsonBackendMessage(const QString& type, const QJsonObject& data)
    : m_type(type)
    , m_data(data)
{
}

QJsonDocument JsonBackendMessage::toJsonDocument() const
{
    return QJsonDocument(QJsonObject{{TYPE_KEYWORD, m_type}, {DATA_KEYWORD, m_data}});
}

JsonBackendMessage JsonBackendMessage::fromJsonDocument(const QJsonDocument& document)
{
    // For a document that holds an array or nothing, object() gives an empty object, so it can be
    // taken ahead of the isObject test.
    const QJsonObject object = document.object();
    // Only presence is tested: {"type":"stop-vpn"} throws, while {"type":5,"data":[]} passes.
    if (!document.isObject() || !object.contains(TYPE_KEYWORD) || !object.contains(DATA_KEYWORD)) {
        throw JsonMessageException(QStringLiteral("Json is malformed."));
    }
    return JsonBackendMessage(object.value(TYPE_KEYWORD).toString(), object.value(DATA_KEYWORD).toObject());
}
