#pragma once

#include <QString>

// The VPN user name and password of the running tunnel, in memory only: the
// tunnel engines' credential senders fill it as they hand the credentials
// over, the account client reads it, and the end of the tunnel empties it.
// Nothing here is ever written to disk or logged.
class CredentialsStore
{
public:
    CredentialsStore() = delete;

    static void setUsernamePassword(const QString& username, const QString& password);
    // Both become null texts.
    static void clearUsernamePassword();
    static QString getUsername();
    static QString getPassword();

private:
    static QString username;
    static QString password;
};
