/*
 * Runs a program by absolute path through QProcess and reduces the outcome to success or failure,
 * blocking the calling thread until the program ends or a limit passes.
 */
#include "platform/macos/systemcommand.h"

#include <QDebug>

SystemCommand::SystemCommand(const QFileInfo& program, const QStringList& arguments)
    : m_program(program)
    , m_arguments(arguments)
{
}

bool SystemCommand::execute(int startLimit, int finishLimit)
{
    if (!m_program.exists()) {
        qDebug().noquote() << "Can not execute" << m_program.absoluteFilePath() << ", file not found";
        return false;
    }
    qDebug() << "Executing:";
    qDebug().noquote() << m_program.absoluteFilePath() << m_arguments.join(QLatin1Char(' '));
    m_process.start(m_program.absoluteFilePath(), m_arguments, QIODevice::ReadWrite);
    // The output is not collected on this path, so getStdOutAsString() has nothing to return.
    if (!m_process.waitForStarted(startLimit) || !m_process.waitForFinished(finishLimit))
        return false;
    // Read before the exit code is judged, so a caller can still see what a failing program
    // printed.
    m_stdOut = m_process.readAllStandardOutput();
    // A program killed by a signal has no exit code worth trusting.
    const bool normal = m_process.exitStatus() == QProcess::NormalExit;
    qDebug().noquote() << m_program.fileName() << "returned with exit code" << m_process.exitCode();
    return normal && m_process.exitCode() == 0;
}

QString SystemCommand::getStdOutAsString() const
{
    return QString::fromLocal8Bit(m_stdOut);
}
