/*
 * Sums start/stop intervals in milliseconds, with m_start doubling as the running flag: NULL_START
 * means stopped, so a repeated start() or stop() changes nothing.
 */
#include "stopwatch.h"

#include "formatsecondtohhmmss.h"

const QDateTime StopWatch::NULL_START = QDateTime();

StopWatch::StopWatch()
    : m_start(NULL_START)
{
}

bool StopWatch::isStarted() const
{
    return m_start != NULL_START;
}

void StopWatch::start()
{
    if (!isStarted()) {
        m_start = QDateTime::currentDateTime();
    }
}

void StopWatch::stop()
{
    if (isStarted()) {
        // Must come before m_start is cleared, since elapsedSinceStarted() gives 0 once stopped.
        // Runs of 5000 and 2000 ms add up to 7000.
        m_accumulatedMs += elapsedSinceStarted();
        m_start = NULL_START;
    }
}

qint64 StopWatch::elapsedSinceStarted() const
{
    if (!isStarted()) {
        return 0;
    }
    return QDateTime::currentDateTime().toMSecsSinceEpoch() - m_start.toMSecsSinceEpoch();
}

qint64 StopWatch::elapsed() const
{
    return m_accumulatedMs + elapsedSinceStarted();
}

void StopWatch::reset()
{
    // Stopping first ends a running interval; zeroing first would let stop() add it back.
    stop();
    m_accumulatedMs = 0;
}

QString StopWatch::format() const
{
    return FormatSecondToHHMMSS(elapsed()).toString();
}
