#pragma once

#include <QString>

// The user name and password of a start request, passed by value to the
// connect sequence.
class Credentials
{
public:
    Credentials(const QString& username, const QString& password)
        : m_username(username)
        , m_password(password)
    {
    }

    const QString& getUsername() const { return m_username; }
    const QString& getPassword() const { return m_password; }

private:
    QString m_username;
    QString m_password;
};
