/*
 * Turns the user's credentials into a flat JSON object and back, the base class handling its own
 * part of that object in both directions. The reader checks its three keys first, then lets the
 * base read its part, and builds the message on that base so that the id survives.
 */
#include "passwordreplymessage.h"

#include "model/jsonmessageexception.h"

const QString PasswordReplyMessage::JSONKEY_USERNAME = QStringLiteral("username");
const QString PasswordReplyMessage::JSONKEY_PASSWORD = QStringLiteral("password");
const QString PasswordReplyMessage::JSONKEY_SAVE_PASSWORD = QStringLiteral("save-password");

PasswordReplyMessage::PasswordReplyMessage(const VpnBackendMessage& base, const QString& username,
                                           const QString& password, bool savePassword)
    : VpnBackendMessage(base)
    , m_username(username)
    , m_password(password)
    , m_savePassword(savePassword)
{
}

QJsonObject PasswordReplyMessage::toJsonMessage() const
{
    QJsonObject json;
    VpnBackendMessage::toJsonMessage(json);
    json.insert(JSONKEY_USERNAME, m_username);
    json.insert(JSONKEY_PASSWORD, m_password);
    json.insert(JSONKEY_SAVE_PASSWORD, m_savePassword);
    return json;
}

PasswordReplyMessage PasswordReplyMessage::fromJsonMessage(const QJsonObject& json)
{
    for (const QString* key : {&JSONKEY_USERNAME, &JSONKEY_PASSWORD, &JSONKEY_SAVE_PASSWORD}) {
        if (!json.contains(*key)) {
            throw JsonMessageException();
        }
    }
    const VpnBackendMessage base = VpnBackendMessage::fromJsonMessage(json);
    // Values of the wrong kind are not converted: a password sent as the number 1234 arrives as an
    // empty text, and a save flag sent as the text "true" arrives as false.
    return PasswordReplyMessage(base, json.value(JSONKEY_USERNAME).toString(), json.value(JSONKEY_PASSWORD).toString(),
                                json.value(JSONKEY_SAVE_PASSWORD).toBool(false));
}
