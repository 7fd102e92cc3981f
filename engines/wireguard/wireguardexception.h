#pragma once

#include <QString>

#include <exception>

// The WireGuard subsystem's exception; catchers read message().
class WireGuardException : public std::exception
{
public:
    explicit WireGuardException(const QString& message)
        : m_message(message)
    {
    }

    QString message() const { return m_message; }

private:
    QString m_message;
};
