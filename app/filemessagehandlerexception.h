#pragma once

#include <QString>

#include <exception>

// The logs folder cannot be used; the catcher logs the message.
class FileMessageHandlerException : public std::exception
{
public:
    explicit FileMessageHandlerException(const QString& message)
        : m_message(message)
    {
    }

    QString getMessage() const { return m_message; }

private:
    QString m_message;
};
