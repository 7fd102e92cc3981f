#pragma once

#include <QString>

#include <exception>
#include <string>

// Base of the program's own exceptions that carry a message.
class AbstractException : public std::exception
{
public:
    explicit AbstractException(const QString& message);
    ~AbstractException() override = default;

    const char* what() const noexcept override;
    QString toString() const;

private:
    QString m_message;
    // Made once, so what() returns a pointer that lives as long as we do.
    std::string m_utf8;
};
