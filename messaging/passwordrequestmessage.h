#pragma once

#include "messaging/vpnfrontendmessage.h"

#include <QString>

// The back end needs credentials: for the account login on the first login
// page, or for the tunnel on the login screen. Carries the stored ones, in
// plain text, to prefill the form.
class PasswordRequestMessage : public VpnFrontendMessage
{
public:
    // Travels as its number; any number is taken as it comes, so the type
    // holds every int.
    enum REQUEST_TYPE : int {
        REQUEST_TYPE_ACCOUNT_LOGIN = 0,
        REQUEST_TYPE_VPN_CREDENTIALS = 1,
    };

    PasswordRequestMessage(QSharedPointer<ConnectionParameters> parameters, int authRetry, const QString& username,
                           const QString& password, bool remembersPassword, REQUEST_TYPE requestType);
    PasswordRequestMessage(const VpnFrontendMessage& base, int authRetry, const QString& username,
                           const QString& password, bool remembersPassword, REQUEST_TYPE requestType);

    // 0 on a first request; positive when an earlier attempt failed.
    int getAuthRetry() const { return m_authRetry; }
    const QString& getUsername() const { return m_username; }
    const QString& getPassword() const { return m_password; }
    bool remembersPassword() const { return m_remembersPassword; }
    REQUEST_TYPE getRequestType() const { return m_requestType; }

    QJsonObject toJsonMessage() const;
    // Throws JsonMessageException for a missing key or a bad id.
    static PasswordRequestMessage fromJsonMessage(const QJsonObject& json, const FrontendMessageFactory& factory);

    static const QString JSONKEY_AUTHRETRY;
    static const QString JSONKEY_USERNAME;
    static const QString JSONKEY_PASSWORD;
    static const QString JSONKEY_REMEMBERS_PASSWORD;
    static const QString JSONKEY_TYPE;

private:
    int m_authRetry;
    QString m_username;
    QString m_password;
    bool m_remembersPassword;
    REQUEST_TYPE m_requestType;
};
