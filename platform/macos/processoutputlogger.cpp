/*
 * Passes the output of a child process to the debug log line by line and, on request, keeps a copy
 * of it. The constructor ties the process's signals to the private methods: new output goes
 * through readChannel, which logs whole lines and holds back an unfinished one in a buffer per
 * channel. The end of the process or an error flushes those buffers through printAndForgetLog. The
 * process is not owned; once it is destroyed m_process is null, so the methods test it before use.
 */
#include "platform/macos/processoutputlogger.h"

#include <QDebug>
#include <QTextStream>

QSharedPointer<ProcessOutputLogger> ProcessOutputLogger::logProcessOutput(const QString& name,
                                                                          QProcess& process)
{
    return QSharedPointer<ProcessOutputLogger>::create(name, process, false);
}

QSharedPointer<ProcessOutputLogger> ProcessOutputLogger::logAndRetainProcessOutput(const QString& name,
                                                                                   QProcess& process)
{
    return QSharedPointer<ProcessOutputLogger>::create(name, process, true);
}

QSharedPointer<ProcessOutputLogger> ProcessOutputLogger::retainSecretProcessOutput(const QString& name,
                                                                                   QProcess& process)
{
    auto logger = QSharedPointer<ProcessOutputLogger>::create(name, process, true);
    // Set before the logger is handed out, so that no stdout is logged first. The copy is still
    // filled, because retain is true, and stderr is logged as usual.
    logger->m_stdOutSecret = true;
    return logger;
}

ProcessOutputLogger::ProcessOutputLogger(const QString& name, QProcess& process, bool retain)
    : m_name(name)
    , m_process(&process)
    , m_retain(retain)
{
    // The logger is the receiver, so these connections end with it: output is watched only while
    // somebody holds the returned pointer.
    connect(&process, &QProcess::readyReadStandardOutput, this, &ProcessOutputLogger::readStdOut);
    connect(&process, &QProcess::readyReadStandardError, this, &ProcessOutputLogger::readStdErr);
    connect(&process, &QProcess::finished, this, &ProcessOutputLogger::finished);
    connect(&process, &QProcess::errorOccurred, this, &ProcessOutputLogger::errorOccurred);
    connect(&process, &QObject::destroyed, this, &ProcessOutputLogger::deleted);
}

ProcessOutputLogger::~ProcessOutputLogger() = default;

bool ProcessOutputLogger::waitForProcessStarted(int seconds)
{
    return m_process && m_process->waitForStarted(seconds * 1000);
}

bool ProcessOutputLogger::waitForProcessFinished(int seconds)
{
    if (!m_process)
        return true;
    if (m_process->waitForFinished(seconds * 1000))
        return true;
    // waitForFinished also gives false for a process that had already ended, so the state tells
    // that case from a timeout.
    return m_process->state() != QProcess::Running;
}

// While the process runs, the copy ends at the last full line; an unfinished line joins it when
// printAndForgetLog runs.
QByteArray ProcessOutputLogger::getStdOutCopy()
{
    if (!m_retain)
        qDebug() << "Warning, misconfiguration: stdout was not kept in memory - empty bytearray is returned";
    return m_stdOutCopy;
}

void ProcessOutputLogger::readStdOut()
{
    readChannel(Channel::StdOut);
}

void ProcessOutputLogger::readStdErr()
{
    readChannel(Channel::StdErr);
}

void ProcessOutputLogger::readChannel(Channel channel)
{
    if (!m_process)
        return;
    const bool out = channel == Channel::StdOut;
    QByteArray& pending = out ? m_pendingStdOut : m_pendingStdErr;
    QByteArray& copy = out ? m_stdOutCopy : m_stdErrCopy;
    while (true) {
        const QByteArray data = out ? m_process->readAllStandardOutput() : m_process->readAllStandardError();
        if (data.isEmpty())
            return;
        pending.append(data);
        // With "ab", a newline and "cd" pending, lineEnd is 2: the copy gets the first 3 bytes,
        // the log gets "ab", and "cd" stays for the next read.
        const qsizetype lineEnd = pending.lastIndexOf('\n');
        if (lineEnd < 0)
            return; // a partial line waits for the rest
        if (m_retain)
            copy.append(pending.left(lineEnd + 1));
        prettyPrintByteArray(channel, pending.left(lineEnd).trimmed());
        pending.remove(0, lineEnd + 1);
    }
}

// Flushes what readChannel held back, plus anything still unread. The buffers hold only bytes that
// are not in the copies yet, so appending them keeps the copies exact. Clearing them at the end
// matters because a crash reports both an error and the end: the second call then adds nothing
// twice.
void ProcessOutputLogger::printAndForgetLog()
{
    if (m_process) {
        m_pendingStdOut.append(m_process->readAllStandardOutput());
        m_pendingStdErr.append(m_process->readAllStandardError());
    }
    if (m_retain) {
        m_stdOutCopy.append(m_pendingStdOut);
        m_stdErrCopy.append(m_pendingStdErr);
    }
    prettyPrintByteArray(Channel::StdOut, m_pendingStdOut);
    prettyPrintByteArray(Channel::StdErr, m_pendingStdErr);
    if (m_withheldStdOut > 0) {
        qDebug() << m_name << " === stdout not logged, it carries keys:" << m_withheldStdOut << "bytes ===";
        m_withheldStdOut = 0;
    }
    if (m_process && m_process->state() == QProcess::Running)
        qDebug() << m_name << " === the process is still running" << " ===";
    else if (m_process && m_process->state() == QProcess::Starting)
        qDebug() << m_name << " === the process is still starting" << " ===";
    m_pendingStdOut.clear();
    m_pendingStdErr.clear();
}

void ProcessOutputLogger::prettyPrintByteArray(Channel channel, const QByteArray& bytes)
{
    if (channel == Channel::StdOut && m_stdOutSecret) {
        // A full line arrives here already trimmed, so the total can be smaller than the copy:
        // "key" and its newline count as 3 bytes.
        m_withheldStdOut += bytes.size();
        return;
    }
    const char* name = channel == Channel::StdOut ? "stdout" : "stderr";
    for (const QString& line : byteArrayAsList(bytes))
        qDebug() << m_name << " === " << name << " ==>> " << line;
}

QStringList ProcessOutputLogger::byteArrayAsList(const QByteArray& bytes)
{
    QStringList lines;
    QTextStream stream(bytes);
    QString line;
    while (stream.readLineInto(&line))
        lines.append(line.trimmed());
    return lines;
}

void ProcessOutputLogger::finished()
{
    printAndForgetLog();
    if (m_process) {
        qDebug() << m_name << " === process finished with exit code: " << m_process->exitCode()
                 << ", exit status: " << m_process->exitStatus() << " ===";
    }
}

void ProcessOutputLogger::errorOccurred()
{
    if (m_process)
        qDebug() << m_name << " === an error occurred: " << m_process->error() << " ===";
    printAndForgetLog();
}

void ProcessOutputLogger::deleted()
{
    qDebug() << m_name << " === process destroyed" << " ===";
    // The signal comes from the QObject destructor, when the QProcess part is already gone, so
    // nothing can be read from it any more.
    m_process = nullptr;
}
