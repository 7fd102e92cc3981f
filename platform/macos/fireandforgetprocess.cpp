/*
 * Runs one program without making the caller wait, and reports a bad end through a callback.
 * execute() creates an object on the heap and calls start(); from then on the signals of the
 * process and the timer drive it, so the thread needs a running event loop. Finishing, failing to
 * start, crashing and timing out each lead to deleteLater(), and m_killedByTimeout keeps a kill
 * from being reported a second time as a crash.
 */
#include "platform/macos/fireandforgetprocess.h"

#include <QDebug>
#include <QMetaEnum>

namespace {

QString errorName(QProcess::ProcessError error)
{
    return QString::fromLatin1(QMetaEnum::fromType<QProcess::ProcessError>().valueToKey(error));
}

} // namespace

void FireAndForgetProcess::execute(const QString& displayName, int timeoutSeconds, const QString& program,
                                   const Report& report)
{
    execute(displayName, timeoutSeconds, program, QStringList(), report);
}

void FireAndForgetProcess::execute(const QString& displayName, int timeoutSeconds, const QString& program,
                                   const QStringList& arguments, const Report& report)
{
    // Owns itself from here on: every end of the program schedules its
    // deletion.
    auto* process = new FireAndForgetProcess(displayName, timeoutSeconds, program, arguments, report);
    // The object outlives this call even when start() fails at once, because the slots use
    // deleteLater().
    process->start();
}

FireAndForgetProcess::FireAndForgetProcess(const QString& displayName, int timeoutSeconds,
                                           const QString& program, const QStringList& arguments,
                                           const Report& report)
    : m_displayName(displayName)
    , m_timeoutSeconds(timeoutSeconds)
    , m_program(program)
    , m_arguments(arguments)
    , m_report(report)
{
    m_timer.setSingleShot(true);
    // A coarse timer may fire a little early; the user was promised seconds.
    m_timer.setTimerType(Qt::PreciseTimer);
    // The product is an int, so the time-out must stay at or below 2147483 seconds; 30 gives 30000
    // ms.
    m_timer.setInterval(timeoutSeconds * 1000);
    connect(&m_timer, &QTimer::timeout, this, &FireAndForgetProcess::processTimedout);
    // The time-out runs from the moment the program is running, not from
    // the request to start it.
    connect(&m_process, &QProcess::started, &m_timer, qOverload<>(&QTimer::start));
    connect(&m_process, &QProcess::finished, this, &FireAndForgetProcess::processFinished);
    connect(&m_process, &QProcess::errorOccurred, this, &FireAndForgetProcess::processError);
}

QString FireAndForgetProcess::logPrefix() const
{
    return QStringLiteral("FireAndForgetProcess ") + m_displayName;
}

void FireAndForgetProcess::start()
{
    qDebug().noquote() << logPrefix() + QStringLiteral(" executing: ") + m_program << m_arguments.join(QLatin1Char(' '));
    m_killedByTimeout = false;
    m_process.start(m_program, m_arguments, QIODevice::ReadWrite);
}

void FireAndForgetProcess::processFinished(int exitCode)
{
    qDebug().noquote() << logPrefix() + QStringLiteral(" finished with exit code ") + QString::number(exitCode);
    m_timer.stop();
    // A crash arrives here too, after processError(); the second deleteLater() changes nothing,
    // since the object is deleted once.
    deleteLater();
}

void FireAndForgetProcess::processTimedout()
{
    qDebug().noquote() << logPrefix() + QStringLiteral(" did not terminate on time, killing it....");
    // Set before kill(), since QProcess signals a killed program as crashed and processError()
    // must already know whose doing that was.
    m_killedByTimeout = true;
    m_process.kill();
    deleteLater();
    m_report(QStringLiteral("%1 was killed,\nbecause it did not terminate within %2 seconds!")
                 .arg(m_displayName, QString::number(m_timeoutSeconds)),
             QStringLiteral("Path: %1").arg(m_program));
}

void FireAndForgetProcess::processError(QProcess::ProcessError error)
{
    if (m_killedByTimeout) {
        qDebug().noquote() << logPrefix() + QStringLiteral(" failed with error ") + errorName(error)
                + QStringLiteral(", signal ignored because process was killed by timeout handler");
        return;
    }
    switch (error) {
    case QProcess::Crashed:
        m_timer.stop();
        deleteLater();
        qDebug().noquote() << logPrefix() + QStringLiteral(" crashed");
        m_report(QStringLiteral("%1 has crashed.").arg(m_displayName), QStringLiteral("Path: %1").arg(m_program));
        return;
    // No finished signal follows a failed start, so the object has to schedule its own deletion
    // here.
    case QProcess::FailedToStart:
        m_timer.stop();
        deleteLater();
        qDebug().noquote() << logPrefix() + QStringLiteral(" failed to start");
        m_report(QStringLiteral("%1 failed to start.").arg(m_displayName),
                 QStringLiteral("Path: %1").arg(m_program));
        return;
    // Read, write and other errors do not end the program: the timer keeps running and a later
    // signal cleans up.
    default:
        qDebug().noquote() << logPrefix() + QStringLiteral(" failed with error ") + errorName(error);
        return;
    }
}

FireAndForgetProcess::~FireAndForgetProcess()
{
    // The waits below can emit finished and errorOccurred, which must not reach the slots of an
    // object being destroyed.
    disconnect(&m_process, nullptr, nullptr, nullptr);
    if (m_process.state() != QProcess::NotRunning) {
        // An inactive timer answers -1, which would mean waiting for ever; a
        // program killed already gets the grace of a killed one.
        int remaining = m_timer.remainingTime();
        // With a 10 s time-out and 4 s gone, the program keeps its remaining 6000 ms; after
        // processTimedout() it gets 5000 ms, and when the timer never started, 0.
        if (remaining < 0)
            remaining = m_killedByTimeout ? 5000 : 0;
        m_timer.stop();
        qDebug().noquote() << logPrefix()
                + QStringLiteral(" in destructor, but process still running, waiting for remainig milli seconds ")
                + QString::number(remaining);
        // Blocks the deleting thread, at most for `remaining` and then for 5000 ms more after the
        // kill.
        if (!m_process.waitForFinished(remaining)) {
            qDebug().noquote() << logPrefix()
                    + QStringLiteral(" in destructor, process did not terminate within remainig timeout, killing "
                                     "silently...");
            m_killedByTimeout = true;
            m_process.kill();
            if (!m_process.waitForFinished(5000))
                qDebug().noquote() << logPrefix()
                        + QStringLiteral(" in destructor, process was killed but is still alive, proceeding...");
        }
    }
    qDebug().noquote() << logPrefix() + QStringLiteral(" was destructed.");
}
