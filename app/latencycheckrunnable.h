#pragma once

#include "app/abstractrunnable.h"

#include <QString>

// "ping": the answer time of one host, measured by the helper tool. It
// prints "Ping time:" and the milliseconds on standard output; the exit
// status is the time, capped at 254, or 255 when the check failed, so a
// caller can tell a slow answer from none.
class LatencyCheckRunnable : public AbstractRunnable
{
public:
    explicit LatencyCheckRunnable(const QString& host);
    int run() override;

    // The exit status for a measured time, or for -1.
    static int exitStatusFor(int milliseconds);

    static const int TIME_LIMIT;
    static const int FAILURE_STATUS;

private:
    QString m_host;
    int m_timeLimit;
};
