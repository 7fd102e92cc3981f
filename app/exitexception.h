#pragma once

#include <QString>

#include <exception>
#include <string>

// The shape shared by the two exceptions that end the program with an exit
// code: a message, its UTF-8 copy for what(), and the code.
class ExitException : public std::exception
{
public:
    ExitException(const QString& message, int exitCode)
        : m_message(message)
        , m_utf8(message.toStdString())
        , m_exitCode(exitCode)
    {
    }
    ~ExitException() override {}

    const char* what() const noexcept override { return m_utf8.c_str(); }
    QString toString() const { return m_message; }
    int getExitCode() const { return m_exitCode; }

private:
    QString m_message;
    std::string m_utf8;
    int m_exitCode;
};
