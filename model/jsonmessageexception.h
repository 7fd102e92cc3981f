#pragma once

#include <QString>

#include <exception>

// Thrown by every reader of a JSON message record that finds it malformed.
class JsonMessageException : public std::exception
{
public:
    explicit JsonMessageException(const QString& message = QStringLiteral("Json malformed"))
        : m_message(message)
    {
    }

    QString message() const { return m_message; }

private:
    QString m_message;
};
