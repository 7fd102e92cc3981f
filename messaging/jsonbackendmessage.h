#pragma once

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

// The envelope of a message to the back end: {"type", "data"}.
class JsonBackendMessage
{
public:
    JsonBackendMessage(const QString& type, const QJsonObject& data);

    const QString& getType() const { return m_type; }
    const QJsonObject& getBackendMessage() const { return m_data; }

    QJsonDocument toJsonDocument() const;
    // The document must hold an object with "type" and "data"; otherwise
    // JsonMessageException "Json is malformed.". A type that is no string
    // reads as empty, data that is no object as the empty object.
    static JsonBackendMessage fromJsonDocument(const QJsonDocument& document);

    static const QString TYPE_KEYWORD;
    static const QString DATA_KEYWORD;
    static const QString TYPE_INVALID;

    // One per VpnBackend operation, in its order.
    static const QString TYPE_BACKEND_ERROR_MESSAGE;
    static const QString TYPE_START_VPN_MESSAGE;
    static const QString TYPE_SKIP_CURRENT_OPERATION;
    static const QString TYPE_ABORT_CONNECTION;
    static const QString TYPE_PASSWORD_REPLY_MESSAGE;
    static const QString TYPE_STOP_VPN;
    static const QString TYPE_SET_SYSTEM_NAME_SERVERS;
    static const QString TYPE_DISMISS_FRONTEND_MESSAGE;
    static const QString TYPE_REFRESH_PUBLIC_IP;
    static const QString TYPE_RESET_DEFAULT_CONFIG;
    static const QString TYPE_UPDATE_SERVER_LIST;
    static const QString TYPE_DISMISS_FRONT_PAGE_LOGIN;
    static const QString TYPE_LOGOUT_REQUESTED;
    static const QString TYPE_LOGIN_REQUESTED;
    static const QString TYPE_TAPTUN_CHANGED;

private:
    QString m_type;
    QJsonObject m_data;
};
