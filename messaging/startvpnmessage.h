#pragma once

#include "messaging/vpnbackendmessage.h"

#include <QSharedPointer>
#include <QString>

class BackendMessageFactory;
class ConnectionPreferences;

// The request to connect: the chosen preferences (shared with the caller)
// and the account credentials, the password in plain text.
class StartVpnMessage : public VpnBackendMessage
{
public:
    // New id.
    StartVpnMessage(QSharedPointer<ConnectionPreferences> preferences, const QString& username,
                    const QString& password, bool savePassword);
    StartVpnMessage(const VpnBackendMessage& base, QSharedPointer<ConnectionPreferences> preferences,
                    const QString& username, const QString& password, bool savePassword);

    QSharedPointer<ConnectionPreferences> getPreferences() const { return m_preferences; }
    const QString& getUsername() const { return m_username; }
    const QString& getPassword() const { return m_password; }
    bool getSavePassword() const { return m_savePassword; }
    // Whether the back end checks the routing-table program before it
    // connects. On unless the user chose to connect anyway after that check
    // failed; it applies to this request only and is never stored with the
    // saved connection.
    bool getManageRouteProgramCheck() const { return m_manageRouteProgramCheck; }
    void setManageRouteProgramCheck(bool check) { m_manageRouteProgramCheck = check; }

    // The check travels only when it is off, so a plain request reads as it
    // did for older peers.
    QJsonObject toJsonMessage() const;
    // Throws JsonMessageException for a missing key or a bad id; the
    // preferences reader's exceptions pass through. An absent check, or one
    // that is no boolean, reads as on.
    static StartVpnMessage fromJsonMessage(const BackendMessageFactory& factory, const QJsonObject& json);

    static const QString JSONKEY_PARAMETERS;
    static const QString JSONKEY_USERNAME;
    static const QString JSONKEY_PASSWORD;
    static const QString JSONKEY_SAVE_PASSWORD;
    // Optional.
    static const QString JSONKEY_MANAGE_ROUTE_PROGRAM_CHECK;

private:
    QSharedPointer<ConnectionPreferences> m_preferences;
    QString m_username;
    QString m_password;
    bool m_savePassword;
    bool m_manageRouteProgramCheck = true;
};
