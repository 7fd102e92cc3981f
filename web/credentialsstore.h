#pragma once

#include <QString>

// Placeholder of the credentials store of the account client, until it
// lands: the VPN credentials of the running tunnel, in memory only.
class CredentialsStore
{
public:
    static void setUsernamePassword(const QString& username, const QString& password);
    static void clearUsernamePassword();

    static QString username;
    static QString password;
};
