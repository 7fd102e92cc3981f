// The kill switch's black-hole routes tied to object lifetimes, through the
// real set-uid tool in a namespace of the test's own where the route
// stand-in also changes the kernel's table: the routes exist exactly while
// some holder holds their object, per connection and globally, and each
// step reaches the front ends as start-up progress.

#include "backend/vpnstatetracker.h"
#include "config/backendsettings.h"
#include "fixtures/standinnamespace.h"
#include "fixtures/testbundle.h"
#include "messaging/vpnstartupprogress.h"
#include "model/nullconnectionparameters.h"
#include "platform/macos/blackholeroutemanager.h"
#include "platform/macos/macosxabstractionimpl.h"
#include "platform/macos/systemchangerecord.h"

#include <QFile>
#include <QSignalSpy>

#include <memory>

namespace {

// Keeps the start-up progress as "key state" strings in order of arrival and ignores the other
// notifications. A test can thus compare the steps, their order and their number in one go.
class RecordingTracker : public VpnStateTracker
{
public:
    QStringList progress;

    void updateState(const QString&, const QString&, const QString&, const QString&) override {}
    void tlsCipherChanged(bool, const QString&, const QString&) override {}
    void clearDetectedPublicIp() override {}
    void updatedDetectedPublicIp(ConnectedState::PublicIpDetectionState, QHostAddress, int) override {}
    void sendStartupProgress(const VpnStartupProgress& message) override
    {
        progress << message.getProgressMessageKey() + " "
                + VpnStartupProgress::convertProgressStateToQString(message.getState());
    }
    void dtlsCipherChanged(const QString&, const QString&) override {}
    void onVpnProcessTerminated() override {}
};

QSharedPointer<ConnectionParameters> parameters()
{
    return QSharedPointer<ConnectionParameters>(NullConnectionParametersFactory::create());
}

// The two messages a step sends, in order. Lists for several steps are joined with + in the order
// in which the steps should run.
QStringList steps(const QString& step)
{
    return {step + " " + VpnStartupProgress::PROGRESS_STATE_ONGOING,
            step + " " + VpnStartupProgress::PROGRESS_STATE_SUCCESS};
}

} // namespace

class TestBlackHoleRoutes : public QObject
{
    Q_OBJECT

private:
    // The spy watches m_os, and m_os runs its commands in m_space, so init() and cleanup() release
    // the three in the opposite order of their creation.
    std::unique_ptr<StandinNamespace> m_space;
    std::unique_ptr<MacOSXAbstractionImpl> m_os;
    std::unique_ptr<QSignalSpy> m_errors;
    RecordingTracker m_tracker;

    // The two /1 halves together cover the whole IPv4 range and, being more specific than the
    // default route, win over it without replacing it. One half alone would leave half of the
    // addresses open, so both are required.
    bool ipv4Routes() const
    {
        const QStringList routes = m_space->routes();
        return routes.contains("blackhole 0.0.0.0/1") && routes.contains("blackhole 128.0.0.0/1");
    }

    // Stricter than the negation of ipv4Routes(), which already holds when one half is missing:
    // here no black-hole route may be left.
    bool noIpv4Routes() const { return !m_space->routes().join('\n').contains("blackhole"); }

    bool ipv6Routes() const
    {
        const QString routes = m_space->routes({"-6"}).join('\n');
        return routes.contains("unreachable ::/1") && routes.contains("unreachable 8000::/1");
    }

    // Counts the recorded calls since the last clearCalls(). An unchanged number proves that no
    // route was removed and added again, which the routing table alone could not show.
    int routeRuns() const { return m_space->calls().size(); }

private slots:
    void init()
    {
        if (!TestBundle::isInside() || !TestBundle::hasRealTool())
            QSKIP("needs root: the set-uid tool runs from a test bundle");
        m_errors.reset();
        m_os.reset();
        m_space.reset();
        m_space = std::make_unique<StandinNamespace>("kxbh", true);
        QVERIFY2(m_space->isValid(), qPrintable(m_space->error()));
        QVERIFY(m_space->ip({"link", "add", "name", "kxbh0", "type", "veth", "peer", "name", "kxbhp"}));
        QVERIFY(m_space->ip({"addr", "add", "192.0.2.2/24", "dev", "kxbh0"}));
        QVERIFY(m_space->ip({"link", "set", "kxbh0", "up"}));
        QVERIFY(m_space->ip({"route", "add", "default", "via", "192.0.2.1"}));
        m_os = std::make_unique<MacOSXAbstractionImpl>();
        m_errors = std::make_unique<QSignalSpy>(m_os.get(), &OsAbstraction::errorMessage);
        // Clearing comes last so that nothing from the set-up counts in a test.
        m_space->clearCalls();
        m_tracker.progress.clear();
    }

    void cleanup()
    {
        m_errors.reset();
        m_os.reset();
        m_space.reset();
        BackendSettings().clear();
        QFile::remove(SystemChangeRecord::filePath());
        // One test deletes the tool. It is put back here and not in that test, because a failed
        // QVERIFY returns at once and would skip the repair, leaving the following tests without a
        // tool.
        TestBundle::installRealTool();
    }

    void connectionRoutesLiveWithTheirHolders()
    {
        BackendSettings settings;
        settings.setSeamlessReconnect(true);
        settings.setPreventIPv6Leak(true);
        BlackHoleRouteManager manager(*m_os, m_tracker);
        QVERIFY(!manager.isNetworkGloballyProtected());

        QSharedPointer<BlackHoleRoute> first = manager.getBlackHoleRoutes(settings, parameters());
        QVERIFY(first->isNetworkProtected());
        QVERIFY(ipv4Routes());
        QVERIFY(ipv6Routes());
        QCOMPARE(m_tracker.progress, steps(VpnStartupProgress::ENABLE_SEAMLESS_RECONNECT)
                                         + steps(VpnStartupProgress::ENABLE_IPV6_PROTECTION));
        const int runs = routeRuns();

        // A reconnect while the routes are held gets the same object: nothing
        // is removed and added in between, whatever the settings say now.
        settings.setPreventIPv6Leak(false);
        QSharedPointer<BlackHoleRoute> second = manager.getBlackHoleRoutes(settings, parameters());
        QCOMPARE(second.data(), first.data());
        QCOMPARE(routeRuns(), runs);
        // The second pointer still holds the object, so the routes have to survive this. The reset
        // of the second one further down drops the last holder and takes both address families
        // away.
        first.reset();
        QVERIFY(ipv4Routes());

        m_tracker.progress.clear();
        second.reset();
        QVERIFY(noIpv4Routes());
        QVERIFY(!ipv6Routes());
        QCOMPARE(m_tracker.progress, steps(VpnStartupProgress::DISABLE_SEAMLESS_RECONNECT)
                                         + steps(VpnStartupProgress::DISABLE_IPV6_PROTECTION));

        // Released, the next one follows the settings of its moment.
        m_tracker.progress.clear();
        // The manager itself did not keep the old object alive, so this call builds a new one.
        // IPv6 protection was switched off above, which leaves only the IPv4 step in the progress.
        const QSharedPointer<BlackHoleRoute> third = manager.getBlackHoleRoutes(settings, parameters());
        QVERIFY(third->isNetworkProtected());
        QVERIFY(ipv4Routes());
        QVERIFY(!ipv6Routes());
        QCOMPARE(m_tracker.progress, steps(VpnStartupProgress::ENABLE_SEAMLESS_RECONNECT));
        QVERIFY(m_errors->isEmpty());
    }

    void withoutProtectionNothingRuns()
    {
        BackendSettings settings;
        settings.setSeamlessReconnect(false);
        settings.setPreventIPv6Leak(false);
        BlackHoleRouteManager manager(*m_os, m_tracker);
        QSharedPointer<BlackHoleRoute> routes = manager.getBlackHoleRoutes(settings, parameters());
        // Protected here means that nothing that was asked for is lacking: with both settings off
        // the answer is true although no route exists.
        QVERIFY(routes->isNetworkProtected());
        routes.reset();
        QCOMPARE(routeRuns(), 0);
        QVERIFY(m_tracker.progress.isEmpty());
    }

    void globalRoutesOutliveConnections()
    {
        BackendSettings settings;
        // Both settings are off, so the routes seen below can only come from the global call and
        // not from a connection's own wishes.
        settings.setSeamlessReconnect(false);
        settings.setPreventIPv6Leak(false);
        {
            // The inner block ends the manager's life before the last checks, since its
            // destruction is what has to remove the global routes.
            BlackHoleRouteManager manager(*m_os, m_tracker);
            manager.enableGlobalBlackHoleRoutes(false);
            QVERIFY(manager.isNetworkGloballyProtected());
            QVERIFY(ipv4Routes());
            QVERIFY(!ipv6Routes());
            QCOMPARE(m_tracker.progress, steps(VpnStartupProgress::ENABLE_SEAMLESS_RECONNECT));
            const int runs = routeRuns();

            // Every connection gets the global routes, which stay after it.
            QSharedPointer<BlackHoleRoute> connection = manager.getBlackHoleRoutes(settings, parameters());
            QVERIFY(connection->isNetworkProtected());
            // Dropping the connection's pointer must not run a single command, as the manager
            // still holds the global object.
            connection.reset();
            QVERIFY(ipv4Routes());
            QCOMPARE(routeRuns(), runs);
        }
        // They go with the manager, and so does their record.
        QVERIFY(noIpv4Routes());
        QVERIFY(m_errors->isEmpty());
        QVERIFY(!SystemChangeRecord::read().hasBlackHoles(SystemChangeRecord::BlackHoles::IPv4));
    }

    void cleanUpRemovesWithoutLooking()
    {
        BlackHoleRouteManager manager(*m_os, m_tracker);
        manager.cleanUpBlackHoleRoutes(true, true);
        // All four halves asked to go, although none was there; not an error.
        QStringList removals;
        for (const QStringList& call : m_space->arguments())
            removals << call.join(' ');
        const QStringList expected{"delete 0.0.0.0/1 ", "delete 128.0.0.0/1 ", "delete -inet6 0000::/1 ",
                                   "delete -inet6 8000::/1 "};
        // The sizes are compared first so that the loop may index both lists. Each expected text
        // ends in a space, which makes the destination match as a whole while the options after it
        // stay open.
        QCOMPARE(removals.size(), expected.size());
        for (qsizetype i = 0; i < expected.size(); ++i)
            QVERIFY2(removals[i].startsWith(expected[i]), qPrintable(removals[i]));
        QVERIFY(m_errors->isEmpty());
        QVERIFY(m_tracker.progress.isEmpty());

        // The routes are added past the manager, which therefore holds no object for them. Its
        // clean-up has to remove them all the same, as it must for routes it does not know of.
        m_os->addProtectiveSimpleSplittedDefaultRoute();
        m_os->addProtectiveSimpleSplittedIPV6DefaultRoute();
        QVERIFY(ipv4Routes() && ipv6Routes());
        manager.cleanUpBlackHoleRoutes(true, true);
        QVERIFY(noIpv4Routes());
        QVERIFY(!ipv6Routes());
    }

    void progressAlsoWhenTheToolFails()
    {
        BackendSettings settings;
        settings.setSeamlessReconnect(true);
        settings.setPreventIPv6Leak(false);
        // Without the helper each command of the abstraction fails, both when the routes are added
        // and when they are removed.
        QVERIFY(TestBundle::removeHelper("Kalvix"));
        BlackHoleRouteManager manager(*m_os, m_tracker);
        QSharedPointer<BlackHoleRoute> routes = manager.getBlackHoleRoutes(settings, parameters());
        routes.reset();
        // A step reports success even when its command failed; the progress only tells that the
        // step is over. The failures arrive through errorMessage, one for adding and one for
        // removing, which makes the two errors expected below.
        QCOMPARE(m_tracker.progress, steps(VpnStartupProgress::ENABLE_SEAMLESS_RECONNECT)
                                         + steps(VpnStartupProgress::DISABLE_SEAMLESS_RECONNECT));
        QCOMPARE(m_errors->size(), 2);
        QVERIFY(noIpv4Routes());
        // Recorded before the change; a removal that did not run leaves the
        // record for the clean-up.
        QVERIFY(SystemChangeRecord::read().hasBlackHoles(SystemChangeRecord::BlackHoles::IPv4));
    }
};

HALVOREN_BUNDLED_TEST_MAIN(TestBlackHoleRoutes)
#include "tst_blackholeroutes.moc"
