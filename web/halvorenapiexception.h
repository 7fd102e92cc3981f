#pragma once

#include <QString>

#include <exception>

// A part of the account configuration response that cannot be used. The
// catchers log getMessage().
class HalvorenApiException : public std::exception
{
public:
    explicit HalvorenApiException(const QString& message)
        : m_message(message)
    {
    }

    QString getMessage() const { return m_message; }

private:
    QString m_message;
};
