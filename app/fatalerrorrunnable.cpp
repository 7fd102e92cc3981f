/*
 * Logs the stored message when run, then returns the stored exit code.
 */
#include "fatalerrorrunnable.h"

#include <QDebug>

FatalErrorRunnable::FatalErrorRunnable(const QString& message, int exitCode)
    : m_message(message)
    , m_exitCode(exitCode)
{
}

int FatalErrorRunnable::run()
{
    qWarning().noquote() << m_message;
    return m_exitCode;
}
