#pragma once

#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QSharedPointer>
#include <QString>
#include <QStringList>

// Watches a child process that somebody else owns and runs: every line it
// prints reaches the log as it arrives, and so do its end, its errors and
// its destruction. The retaining kind also keeps byte-exact copies of what
// the process wrote, for callers that read the answer afterwards.
class ProcessOutputLogger : public QObject
{
public:
    static QSharedPointer<ProcessOutputLogger> logProcessOutput(const QString& name, QProcess& process);
    static QSharedPointer<ProcessOutputLogger> logAndRetainProcessOutput(const QString& name,
                                                                         QProcess& process);
    // Retains like logAndRetainProcessOutput, but never logs a line of
    // standard output: for answers that carry keys.
    static QSharedPointer<ProcessOutputLogger> retainSecretProcessOutput(const QString& name,
                                                                         QProcess& process);

    ProcessOutputLogger(const QString& name, QProcess& process, bool retain);
    ~ProcessOutputLogger() override;

    bool waitForProcessStarted(int seconds);
    // Also true when the process is no longer running at all.
    bool waitForProcessFinished(int seconds);

    QByteArray getStdOutCopy();
    // What the process wrote to standard error so far (retaining kinds only).
    QByteArray getStdErrCopy() const { return m_stdErrCopy; }

private:
    enum class Channel { StdOut, StdErr };

    void readStdOut();
    void readStdErr();
    void finished();
    void errorOccurred();
    void deleted();

    void readChannel(Channel channel);
    void printAndForgetLog();
    void prettyPrintByteArray(Channel channel, const QByteArray& bytes);
    static QStringList byteArrayAsList(const QByteArray& bytes);

    QString m_name;
    QProcess* m_process;
    QByteArray m_pendingStdOut;
    QByteArray m_pendingStdErr;
    bool m_retain;
    QByteArray m_stdOutCopy;
    QByteArray m_stdErrCopy;
    bool m_stdOutSecret = false;
    qint64 m_withheldStdOut = 0;
};
