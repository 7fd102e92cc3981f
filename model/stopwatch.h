/*
 * Declares a timer that holds finished intervals apart from the running one, so elapsed() can be
 * read without stopping it.
 */
#pragma once

#include <QDateTime>
#include <QString>

// Accumulated wall-clock time over start/stop intervals.
class StopWatch
{
public:
    StopWatch();

    bool isStarted() const;
    void start();
    void stop();
    qint64 elapsedSinceStarted() const;
    qint64 elapsed() const;
    void reset();
    QString format() const;

private:
    static const QDateTime NULL_START;

    qint64 m_accumulatedMs = 0;
    QDateTime m_start;
};
