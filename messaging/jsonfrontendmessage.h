#pragma once

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

// The envelope of a message to the front ends: {"type", "data"}.
class JsonFrontendMessage
{
public:
    JsonFrontendMessage(const QString& type, const QJsonObject& data);

    const QString& getType() const { return m_type; }
    const QJsonObject& getFrontendMessage() const { return m_data; }

    QJsonDocument toJsonDocument() const;
    // The document must hold an object with "type" and "data"; otherwise
    // JsonMessageException "Json is malformed.". A type that is no string
    // reads as empty, data that is no object as the empty object.
    static JsonFrontendMessage fromJsonDocument(const QJsonDocument& document);

    static const QString TYPE_KEYWORD;
    static const QString DATA_KEYWORD;
    static const QString TYPE_INVALID;

    // One per VpnFrontend operation, in its order; error and fatalError
    // share one, told apart by the message's fatal flag.
    static const QString TYPE_DISCONNECTED_STATE;
    static const QString TYPE_STARTUP_PROGRESS;
    static const QString TYPE_STARTUP_RESULT;
    static const QString TYPE_CONNECTION_STATE;
    static const QString TYPE_ERROR_MESSAGE;
    static const QString TYPE_VPN_TERMINATED;
    static const QString TYPE_DISMISS_FRONTEND_MESSAGE;
    static const QString TYPE_PASSWORD_REQUEST;
    static const QString TYPE_BYTE_COUNT;
    static const QString TYPE_NEW_CONFIG_DOWNLOADED;
    static const QString TYPE_ADVERTISEMENT;
    // Never written; a receiver treats it as unknown.
    static const QString TYPE_SERVER_DETAILS;

private:
    QString m_type;
    QJsonObject m_data;
};
