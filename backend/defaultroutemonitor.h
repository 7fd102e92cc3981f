#pragma once

#include "platform/macos/route4entry.h"

#include <QObject>

#include <functional>

class OsAbstraction;
class QTimer;

// What a tunnel controller does when the computer's default route goes
// away, comes back, or changes while the network stays up.
class DefaultRouteMonitorListener
{
public:
    virtual void onOnline() = 0;
    virtual void onOffline() = 0;
    virtual void reconnect() = 0;

protected:
    ~DefaultRouteMonitorListener() = default;
};

// The repeating timer of a monitor's poll. Monitors get theirs from a
// factory that tests may replace with one they fire themselves, so a test
// moves time instead of waiting five seconds for each poll.
class DefaultRouteMonitorTimer : public QObject
{
    Q_OBJECT

public:
    using Factory = std::function<DefaultRouteMonitorTimer*(QObject* parent)>;

    // A timer over QTimer, unless a factory was set.
    static DefaultRouteMonitorTimer* create(QObject* parent);
    // An empty factory gives QTimer again.
    static void setFactory(Factory factory);

    virtual void start(int intervalMs) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
    virtual int interval() const = 0;

signals:
    void timeout();

protected:
    explicit DefaultRouteMonitorTimer(QObject* parent)
        : QObject(parent)
    {
    }
};

// Polls the IPv4 default route every five seconds while started, and tells
// its listener when the network goes away (onOffline), comes back
// (onOnline) or the default route changes while online (reconnect).
class DefaultRouteMonitor : public QObject
{
    Q_OBJECT

public:
    static constexpr int POLL_INTERVAL_MS = 5000;

    // Takes the current route as the last one seen; the poll starts with
    // start().
    DefaultRouteMonitor(OsAbstraction& os, DefaultRouteMonitorListener* listener);
    ~DefaultRouteMonitor() override;

    void start();
    void stop();
    bool isRunning() const;
    bool isOffline() const { return m_offline; }

public slots:
    void checkDefaultRoute();

private:
    OsAbstraction& m_os;
    DefaultRouteMonitorListener* m_listener;
    DefaultRouteMonitorTimer* m_timer;
    Route4Entry m_lastRoute;
    bool m_offline = false;
};
