#pragma once

#include <QByteArray>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>

// Runs one ordinary program synchronously, with limits on its start and its
// end, and keeps what it wrote to standard output. Made for one run.
class SystemCommand
{
public:
    SystemCommand(const QFileInfo& program, const QStringList& arguments);

    // True only when the program started and finished within the limits
    // (milliseconds) and its exit code is 0. A program still running when a
    // limit passes ends with this object.
    bool execute(int startLimit, int finishLimit);
    QString getStdOutAsString() const;

private:
    QFileInfo m_program;
    QStringList m_arguments;
    QProcess m_process;
    QByteArray m_stdOut;
};
