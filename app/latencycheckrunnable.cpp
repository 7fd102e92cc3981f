/*
 * Runs one ping through the check the factory creates and turns the measured time into a printed
 * line and an exit status.
 */
#include "latencycheckrunnable.h"

#include "platform/macos/latencycheck.h"
#include "platform/macos/latencycheckfactory.h"

#include <QDebug>
#include <QTextStream>

const int LatencyCheckRunnable::TIME_LIMIT = 5000000;
const int LatencyCheckRunnable::FAILURE_STATUS = 255;

LatencyCheckRunnable::LatencyCheckRunnable(const QString& host)
    : m_host(host)
    , m_timeLimit(TIME_LIMIT)
{
}

int LatencyCheckRunnable::run()
{
    const QSharedPointer<LatencyCheck> check = LatencyCheckFactory::create();
    const int milliseconds = check->makePing(m_host, m_timeLimit);
    // A negative time means failure; standard output then stays empty.
    if (milliseconds < 0) {
        qWarning().noquote() << "Ping to" << m_host << "failed";
        return FAILURE_STATUS;
    }
    QTextStream out(stdout);
    out << "Ping time:" << milliseconds << Qt::endl;
    return exitStatusFor(milliseconds);
}

int LatencyCheckRunnable::exitStatusFor(int milliseconds)
{
    if (milliseconds < 0) {
        return FAILURE_STATUS;
    }
    // 255 is kept for failure, so 90 gives 90, while 254 and 3000 both give 254.
    return qMin(milliseconds, FAILURE_STATUS - 1);
}
