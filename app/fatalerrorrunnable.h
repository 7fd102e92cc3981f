#pragma once

#include "app/abstractrunnable.h"

#include <QString>

// Stands in for the runnable the arguments asked for when they are wrong:
// logs the message as a warning and gives the exit code, nothing else.
class FatalErrorRunnable : public AbstractRunnable
{
public:
    FatalErrorRunnable(const QString& message, int exitCode);
    int run() override;

    QString message() const { return m_message; }
    int exitCode() const { return m_exitCode; }

private:
    QString m_message;
    int m_exitCode;
};
