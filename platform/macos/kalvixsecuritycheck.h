#pragma once

#include <QMetaObject>
#include <QObject>

class QProcess;

// Writes the caller proof to the standard input of a process that runs the
// helper tool, as soon as the process has started: a millisecond time-stamp
// line and the SHA-256 of it with the shared secret. A child of the process,
// so it never outlives it; it sends at most once.
class KalvixSecurityCheck : public QObject
{
    Q_OBJECT

public:
    // Call before the process is started.
    static void attachSecurityCheckTo(QProcess* process);

    // The two lines for the given clock reading, 79 bytes for any time from
    // 2001 to 2286.
    static QByteArray challengeFor(qint64 milliseconds);

public slots:
    void detachProcess();
    void sendSecurityCheckToProcess();

private:
    explicit KalvixSecurityCheck(QProcess* process);

    QProcess* m_process;
    QMetaObject::Connection m_started;
    QMetaObject::Connection m_error;
    QMetaObject::Connection m_finished;
};
