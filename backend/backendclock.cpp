/*
 * Gives the back end UTC time and QTimer-based timers through a clock that can be replaced.
 * Callers reach it through current(), which looks at one process-wide pointer set by install().
 */
#include "backend/backendclock.h"

#include <QTimer>

namespace {
class QtBackendTimer : public BackendTimer
{
public:
    explicit QtBackendTimer(QObject* parent)
        : BackendTimer(parent)
        , m_timer(this)
    {
        // Signal to signal: each QTimer timeout goes out as this object's own.
        connect(&m_timer, &QTimer::timeout, this, &BackendTimer::timeout);
    }

    void setSingleShot(bool singleShot) override { m_timer.setSingleShot(singleShot); }
    bool isSingleShot() const override { return m_timer.isSingleShot(); }
    void start(int milliseconds) override { m_timer.start(milliseconds); }
    void stop() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }
    int interval() const override { return m_timer.interval(); }

private:
    QTimer m_timer;
};

BackendClock g_qtClock;
// Not owned; null makes current() fall back to g_qtClock.
BackendClock* g_installed = nullptr;
} // namespace

BackendClock::~BackendClock() = default;

QDateTime BackendClock::now() const
{
    return QDateTime::currentDateTimeUtc();
}

BackendTimer* BackendClock::createTimer(QObject* parent)
{
    return new QtBackendTimer(parent);
}

BackendClock& BackendClock::current()
{
    // Decided anew at each call, so timers created earlier stay with the clock that made them.
    return g_installed != nullptr ? *g_installed : g_qtClock;
}

void BackendClock::install(BackendClock* clock)
{
    g_installed = clock;
}
