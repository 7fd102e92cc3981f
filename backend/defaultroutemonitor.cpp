/*
 * Polls the default route through the OS layer and turns differences between two polls into
 * listener calls. A timer, from Qt or from a replacement factory, drives checkDefaultRoute(),
 * which compares the present route with m_lastRoute and m_offline and makes at most one call per
 * poll.
 */
#include "defaultroutemonitor.h"

#include "platform/macos/osabstraction.h"

#include <QDebug>
#include <QTimer>

namespace {

class QtRouteMonitorTimer : public DefaultRouteMonitorTimer
{
public:
    explicit QtRouteMonitorTimer(QObject* parent)
        : DefaultRouteMonitorTimer(parent)
        , m_timer(this)
    {
        connect(&m_timer, &QTimer::timeout, this, &DefaultRouteMonitorTimer::timeout);
    }

    void start(int intervalMs) override { m_timer.start(intervalMs); }
    void stop() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }
    int interval() const override { return m_timer.interval(); }

private:
    QTimer m_timer;
};

DefaultRouteMonitorTimer::Factory& factory()
{
    // A local static is built on first use, so the factory can be set at any stage of startup.
    static DefaultRouteMonitorTimer::Factory current;
    return current;
}

} // namespace

DefaultRouteMonitorTimer* DefaultRouteMonitorTimer::create(QObject* parent)
{
    if (factory()) {
        return factory()(parent);
    }
    return new QtRouteMonitorTimer(parent);
}

void DefaultRouteMonitorTimer::setFactory(Factory newFactory)
{
    factory() = std::move(newFactory);
}

// m_offline starts false, so with no route at construction the first poll reports onOffline().
DefaultRouteMonitor::DefaultRouteMonitor(OsAbstraction& os, DefaultRouteMonitorListener* listener)
    : m_os(os)
    , m_listener(listener)
    , m_timer(DefaultRouteMonitorTimer::create(this))
    , m_lastRoute(os.getDefaultRoute())
{
    connect(m_timer, &DefaultRouteMonitorTimer::timeout, this, &DefaultRouteMonitor::checkDefaultRoute);
}

DefaultRouteMonitor::~DefaultRouteMonitor()
{
    delete m_timer;
}

void DefaultRouteMonitor::start()
{
    // Starting a running QTimer again would push the next poll back by a full interval.
    if (!m_timer->isActive()) {
        m_timer->start(POLL_INTERVAL_MS);
    }
}

void DefaultRouteMonitor::stop()
{
    m_timer->stop();
}

bool DefaultRouteMonitor::isRunning() const
{
    return m_timer->isActive();
}

void DefaultRouteMonitor::checkDefaultRoute()
{
    const bool exists = m_os.checkDefaultRouteExistence();
    const Route4Entry route = m_os.getDefaultRoute();
    qDebug() << "Network status:" << (exists ? "Online" : "Offline");
    // Tested before the route comparison, so a return on a different route gives onOnline() alone,
    // without reconnect().
    if (exists && m_offline) {
        m_offline = false;
        m_lastRoute = route;
        m_listener->onOnline();
    } else if (exists && route != m_lastRoute) {
        qDebug().noquote() << "Default route change detected: " + route.toString();
        // Remembered so that a change is told once: from route A to B calls reconnect(), and the
        // next poll with B is silent.
        m_lastRoute = route;
        m_listener->reconnect();
    } else if (!exists && !m_offline) {
        // Keeps later polls without a route from repeating onOffline().
        m_offline = true;
        m_listener->onOffline();
        m_lastRoute = Route4Entry::getInvalidRoute4Entry();
    }
}
