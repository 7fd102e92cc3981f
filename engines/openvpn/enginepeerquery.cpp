/*
 * Runs the helper tool as a child process and turns its output and exit code into one flag per
 * connection. A failed start, the time limit and the end of the process all lead to finish(),
 * where the first to arrive decides and later ones are dropped. An object serves one question:
 * m_answered is never reset.
 */
#include "enginepeerquery.h"

#include "platform/macos/kalvix.h"
#include "platform/macos/kalvixsecuritycheck.h"

EnginePeerQuery::EnginePeerQuery(QStringList arguments, qsizetype connections, QObject* parent)
    : QObject(parent)
    , m_arguments(std::move(arguments))
    , m_connections(connections)
{
    m_limit.setSingleShot(true);
    connect(&m_limit, &QTimer::timeout, this,
            [this] { refuseAll(QStringLiteral("the helper tool gave no answer in time")); });
    connect(&m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        // Other errors are left to the finished handler or the time limit; after a failed start
        // QProcess emits no finished().
        if (error == QProcess::FailedToStart) {
            refuseAll(QStringLiteral("the helper tool could not be started: ") + m_process.errorString());
        }
    });
    connect(&m_process, &QProcess::finished, this, [this](int exitCode, QProcess::ExitStatus status) {
        // A line for each connection, and only a line that says so admits
        // a peer; an answer of any other shape admits none.
        const QByteArray answer = m_process.read(m_connections * 10 + 1);
        // The longest valid line, "not held" with its line feed, has 9 bytes, so the read limit of
        // 10 per connection holds any valid answer, and one cut off by it cannot pass. For two
        // connections "held\nnot held\n" splits into three parts, the last one empty and removed
        // below.
        QList<QByteArray> lines = answer.split('\n');
        const bool whole = answer.endsWith('\n') && lines.size() == m_connections + 1;
        lines.removeLast();
        QList<bool> held;
        for (const QByteArray& line : std::as_const(lines)) {
            // Stopping early leaves fewer flags than connections, which fails the size check
            // below.
            if (line != "held" && line != "not held") {
                break;
            }
            held.append(line == "held");
        }
        const bool anyHeld = held.contains(true);
        // The exit code must agree with the text: 0 when at least one is held, 1 when none is.
        if (status == QProcess::NormalExit && whole && held.size() == m_connections && exitCode == (anyHeld ? 0 : 1)) {
            finish(held, QStringLiteral("the helper tool finds no such socket in it"));
            return;
        }
        const QByteArray errors = m_process.readAllStandardError().left(500).trimmed();
        refuseAll(QStringLiteral("the helper tool did not answer (exit code %1) %2")
                      .arg(exitCode)
                      .arg(QString::fromUtf8(errors)));
    });
}

EnginePeerQuery::~EnginePeerQuery()
{
    // Disconnected first, because waitForFinished() can emit finished(), and its handler would
    // send an answer out of a destructor.
    m_process.disconnect(this);
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(1000);
    }
}

void EnginePeerQuery::start()
{
    KalvixSecurityCheck::attachSecurityCheckTo(&m_process);
    // Armed before the process starts, so that a failure reported from within start() finds the
    // timer running and stops it.
    m_limit.start(TIME_LIMIT_MS);
    m_process.start(Kalvix::programPath(), m_arguments, QIODevice::ReadWrite);
}

void EnginePeerQuery::refuseAll(const QString& reason)
{
    finish(QList<bool>(m_connections, false), reason);
}

void EnginePeerQuery::finish(const QList<bool>& held, const QString& reason)
{
    if (m_answered) {
        return;
    }
    // Set before the kill and the signal: the killed process still reports its end, and that
    // second call must return above.
    m_answered = true;
    m_limit.stop();
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
    }
    // Last, as the receiver may give this object up: EngineListener calls deleteLater() on it in
    // its slot.
    emit answered(held, reason);
}
