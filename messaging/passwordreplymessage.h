#pragma once

#include "messaging/vpnbackendmessage.h"

#include <QString>

// The answer to a credentials request, the password in plain text.
class PasswordReplyMessage : public VpnBackendMessage
{
public:
    // Keeps the base's id; callers pass a fresh VpnBackendMessage().
    PasswordReplyMessage(const VpnBackendMessage& base, const QString& username, const QString& password,
                         bool savePassword);

    const QString& getUsername() const { return m_username; }
    const QString& getPassword() const { return m_password; }
    bool getSavePassword() const { return m_savePassword; }

    QJsonObject toJsonMessage() const;
    // Throws JsonMessageException for a missing key or a bad id.
    static PasswordReplyMessage fromJsonMessage(const QJsonObject& json);

    static const QString JSONKEY_USERNAME;
    static const QString JSONKEY_PASSWORD;
    static const QString JSONKEY_SAVE_PASSWORD;

private:
    QString m_username;
    QString m_password;
    bool m_savePassword;
};
