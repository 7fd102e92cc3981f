// The default-route monitor's states and its poll, with a fake routing
// table and a poll timer the test fires.

#include "support/testsupport.h"

#include "backend/defaultroutemonitor.h"
#include "fixtures/logcapture.h"
#include "platform/macos/macosxabstractionimpl.h"
#include "platform/macos/route4entry.h"

#include <QPointer>
#include <QTimer>

namespace {

// The monitor asks two questions, and both answers come from these public fields, so a test
// changes them between checks. While `exists` is false the route is the invalid entry, which keeps
// the two answers consistent.
class FakeOs : public MacOSXAbstractionImpl
{
public:
    bool exists = true;
    Route4Entry route = Route4Entry("en0", QHostAddress("0.0.0.0"), 0, QHostAddress("192.0.2.1"), 1, false);
    bool checkDefaultRouteExistence() override { return exists; }
    Route4Entry getDefaultRoute() override { return exists ? route : Route4Entry::getInvalidRoute4Entry(); }
};

// All three callbacks write to one list, so a comparison covers their order and any extra call,
// not just how often one of them came.
class Listener : public DefaultRouteMonitorListener
{
public:
    QStringList calls;
    void onOnline() override { calls << "online"; }
    void onOffline() override { calls << "offline"; }
    void reconnect() override { calls << "reconnect"; }
};

// Stands in for the poll timer without measuring time: starting it only records the request, and a
// poll happens when the test calls `fire()`.
class ManualTimer : public DefaultRouteMonitorTimer
{
public:
    explicit ManualTimer(QObject* parent)
        : DefaultRouteMonitorTimer(parent)
    {
    }
    // Counts every call, even on an active timer, so a test can tell whether a repeated start of
    // the monitor got as far as the timer.
    void start(int intervalMs) override
    {
        ++starts;
        m_active = true;
        m_interval = intervalMs;
    }
    void stop() override { m_active = false; }
    bool isActive() const override { return m_active; }
    int interval() const override { return m_interval; }
    // Emits whether or not the timer is active; `stop()` does not hold it back.
    void fire() { emit timeout(); }
    int starts = 0;

private:
    bool m_active = false;
    int m_interval = 0;
};

// Set by the factory to the timer made last. The QPointer turns null once that timer is deleted,
// so it cannot dangle after its test.
QPointer<ManualTimer> lastTimer;

// Differs from the route `FakeOs` starts with in the gateway alone, so that is enough to count as
// a change.
Route4Entry routeVia(const char* gateway)
{
    return Route4Entry("en0", QHostAddress("0.0.0.0"), 0, QHostAddress(gateway), 1, false);
}

} // namespace

class TestDefaultRouteMonitor : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The factory is static and applies to monitors built afterwards, so it has to be in place
        // before a test constructs one.
        DefaultRouteMonitorTimer::setFactory([](QObject* parent) {
            lastTimer = new ManualTimer(parent);
            return lastTimer.data();
        });
    }

    void cleanupTestCase() { DefaultRouteMonitorTimer::setFactory(nullptr); }

    void changeBeforeTheFirstCheck()
    {
        FakeOs os;
        Listener listener;
        DefaultRouteMonitor monitor(os, &listener);
        os.route = routeVia("192.0.2.2");
        LogCapture log;
        monitor.checkDefaultRoute();
        QCOMPARE(listener.calls, QStringList{"reconnect"});
        QCOMPARE(log.messages().first(), QString("Network status: Online"));
        QCOMPARE(log.messages().last(), "Default route change detected: " + routeVia("192.0.2.2").toString());
        // The same route again: nothing.
        monitor.checkDefaultRoute();
        QCOMPARE(listener.calls, QStringList{"reconnect"});
    }

    void outageAndReturn()
    {
        FakeOs os;
        Listener listener;
        DefaultRouteMonitor monitor(os, &listener);
        os.exists = false;
        LogCapture log;
        monitor.checkDefaultRoute();
        monitor.checkDefaultRoute();
        monitor.checkDefaultRoute();
        // Three failed checks give one callback but three log lines: the listener hears of the
        // transition, the log of each check.
        QCOMPARE(listener.calls, QStringList{"offline"});
        QVERIFY(monitor.isOffline());
        QCOMPARE(log.matching("Network status: Offline").size(), 3);
        // Back with another route: online, and no reconnect for the change.
        os.exists = true;
        os.route = routeVia("192.0.2.9");
        monitor.checkDefaultRoute();
        monitor.checkDefaultRoute();
        QCOMPARE(listener.calls, QStringList({"offline", "online"}));
        // The route taken when it came back is the last one seen.
        os.route = routeVia("192.0.2.10");
        monitor.checkDefaultRoute();
        QCOMPARE(listener.calls, QStringList({"offline", "online", "reconnect"}));
    }

    void pollTimer()
    {
        FakeOs os;
        Listener listener;
        DefaultRouteMonitor monitor(os, &listener);
        // Taken right after construction, while `lastTimer` still refers to this monitor's timer.
        QPointer<ManualTimer> timer = lastTimer;
        QVERIFY(timer);
        QVERIFY(!monitor.isRunning());
        monitor.start();
        monitor.start();
        // The second `start()` left the running timer alone.
        QCOMPARE(timer->starts, 1);
        QCOMPARE(timer->interval(), 5000);

        os.exists = false;
        timer->fire();
        QCOMPARE(listener.calls, QStringList{"offline"});
        // Stopped and started again: the state and the last route stay.
        monitor.stop();
        QVERIFY(!monitor.isRunning());
        monitor.start();
        QVERIFY(monitor.isRunning());
        // Still offline after the restart, so a second "offline" here would mean that stopping had
        // reset the state.
        timer->fire();
        QCOMPARE(listener.calls, QStringList{"offline"});
        os.exists = true;
        timer->fire();
        QCOMPARE(listener.calls, QStringList({"offline", "online"}));
    }

    void realTimerByDefault()
    {
        // Has to come before the monitor is built, which then gets the built-in timer, a QTimer
        // among its children.
        DefaultRouteMonitorTimer::setFactory(nullptr);
        FakeOs os;
        Listener listener;
        DefaultRouteMonitor monitor(os, &listener);
        monitor.start();
        QVERIFY(monitor.isRunning());
        QCOMPARE(monitor.findChildren<QTimer*>().size(), 1);
        QCOMPARE(monitor.findChildren<QTimer*>().at(0)->interval(), 5000);
        // Puts the manual factory back, as this test removed it for the whole process.
        initTestCase();
    }
};

HALVOREN_TEST_MAIN(TestDefaultRouteMonitor)
#include "tst_defaultroutemonitor.moc"
