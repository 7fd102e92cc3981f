// Routes, host protection and interface addresses of the macOS layer,
// through the real set-uid tool and the stand-ins inside a network
// namespace of the test's own, where the stand-ins also change the kernel's
// table: `ip route` shows each route come and go. Errors of the tool reach
// errorMessage.

#include "fixtures/logcapture.h"
#include "fixtures/standinnamespace.h"
#include "fixtures/testbundle.h"
#include "platform/macos/macosxabstractionimpl.h"
#include "platform/macos/routingtableipv4.h"
#include "platform/macos/vpninterface.h"

#include <QSignalSpy>

#include <cerrno>
#include <memory>

namespace {

// Stands in for the reader of the routing table and fails as a C call does, with errno set and -1
// returned. Neither argument is touched, so a caller has only the return value and errno to go by.
int unreadable(void*, std::size_t*)
{
    errno = EIO;
    return -1;
}

} // namespace

class TestMacOSRoutes : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<StandinNamespace> m_space;
    std::unique_ptr<MacOSXAbstractionImpl> m_os;
    // Watches m_os, so it is declared after it and goes first, both in cleanup and when the
    // members are destroyed.
    std::unique_ptr<QSignalSpy> m_errors;

    // One list entry per route. QStringList::contains compares whole entries, so a positive check
    // names the complete line, while the checks that a route is gone join the list first and
    // search for a fragment. A fragment looked up in the bare list would be absent whatever the
    // table held.
    QStringList routes(const char* family = "-4") const { return m_space->routes({family}); }

    // Joins the arguments of each recorded call with blanks. An empty argument remains visible as
    // a trailing blank, which defaultRouteWithoutGateway relies on.
    QStringList routeCalls() const
    {
        QStringList list;
        for (const QStringList& call : m_space->arguments())
            list << call.join(' ');
        return list;
    }

    // Puts both arguments of each errorMessage signal on one line, title first, and gives an empty
    // string when nothing was reported. It doubles as the failure text of the checks that expect
    // no errors.
    QString errors() const
    {
        QStringList list;
        for (const QList<QVariant>& error : *m_errors)
            list << error.value(0).toString() + " | " + error.value(1).toString();
        return list.join('\n');
    }

private slots:
    // A skip here skips the whole class, so the tests themselves need not ask for root or for the
    // tool again.
    void initTestCase()
    {
        if (!TestBundle::isInside() || !TestBundle::hasRealTool())
            QSKIP("needs root: the set-uid tool runs from a test bundle");
    }

    // Runs before each test and each data row, so no route, address or recorded call carries over
    // from one to the next.
    void init()
    {
        m_space = std::make_unique<StandinNamespace>("kxmr", true);
        QVERIFY2(m_space->isValid(), qPrintable(m_space->error()));
        // Two uplinks, the preferred one on kxeth0, and a tun device.
        for (const QStringList& step : QList<QStringList>{
                 {"link", "add", "kxeth0", "type", "veth", "peer", "name", "kxpeer0"},
                 {"link", "add", "kxeth1", "type", "veth", "peer", "name", "kxpeer1"},
                 {"addr", "add", "192.0.2.2/24", "dev", "kxeth0"},
                 {"addr", "add", "198.51.100.2/24", "dev", "kxeth1"},
                 {"link", "set", "kxeth0", "up"},
                 {"link", "set", "kxpeer0", "up"},
                 {"link", "set", "kxeth1", "up"},
                 {"link", "set", "kxpeer1", "up"},
                 {"route", "add", "default", "via", "198.51.100.1", "metric", "200"},
                 {"route", "add", "default", "via", "192.0.2.1", "metric", "100"},
                 {"tuntap", "add", "dev", "utun7", "mode", "tun"},
             })
            QVERIFY2(m_space->ip(step), qPrintable(step.join(' ')));
        m_os = std::make_unique<MacOSXAbstractionImpl>();
        m_errors = std::make_unique<QSignalSpy>(m_os.get(), &OsAbstraction::errorMessage);
        // The tests compare whole call lists and exact counts, so the record has to start empty
        // once the setup is done.
        m_space->clearCalls();
    }

    void cleanup()
    {
        // The reader is set on the class and not on an object, so without this the failing one
        // from unreadableTable would stay in place for the tests after it.
        RoutingTableIPv4::setDumpReader(nullptr);
        m_errors.reset();
        m_os.reset();
        m_space.reset();
        // toolThatDoesNotStart removes the tool from the bundle, which outlives the namespace; the
        // next test needs it back.
        TestBundle::installRealTool();
    }

    void hostRouteGoesThroughThePreferredGateway()
    {
        QCOMPARE(m_os->getDefaultRoute().getGateway(), QHostAddress("192.0.2.1"));
        QVERIFY(m_os->checkDefaultRouteExistence());

        m_os->ensureHostRouteIsProtected(QHostAddress("203.0.113.7"));
        QVERIFY(routes().contains("203.0.113.7 via 192.0.2.1 dev kxeth0"));
        // Sent twice, as the tunnel handlers do: already there is fine.
        m_os->ensureHostRouteIsProtected(QHostAddress("203.0.113.7"));
        // The second request is not filtered out beforehand. It reaches the route program as well,
        // and only its outcome is accepted silently.
        QCOMPARE(routeCalls(), (QStringList{"add 203.0.113.7/32 192.0.2.1", "add 203.0.113.7/32 192.0.2.1"}));
        QCOMPARE(m_errors->size(), 0);

        m_os->releaseProtectedHostRoute(QHostAddress("203.0.113.7"));
        QVERIFY(!routes().join('\n').contains("203.0.113.7"));
        m_os->releaseProtectedHostRoute(QHostAddress("203.0.113.7"));
        // Skips the two adds. Releasing a route that is already gone also runs the program and
        // reports nothing.
        QCOMPARE(routeCalls().mid(2), (QStringList{"delete 203.0.113.7/32", "delete 203.0.113.7/32"}));

        // An IPv6 DNS server gets no IPv4 host route, and no error either.
        m_os->ensureHostRouteIsProtected(QHostAddress("2001:db8::53"));
        m_os->releaseProtectedHostRoute(QHostAddress("2001:db8::53"));
        // Still the two adds and two deletes from above, so neither IPv6 request reached the route
        // program.
        QCOMPARE(routeCalls().size(), 4);
        QVERIFY2(m_errors->isEmpty(), qPrintable(errors()));
    }

    void quartersThroughTheTunnelAddress()
    {
        m_os->setVPNInterfaceIPV4AddressAndGateway("utun7", QHostAddress("10.8.0.2"), QHostAddress("255.255.255.255"),
                                                   QHostAddress("10.8.0.1"));
        QByteArray addresses;
        QVERIFY(m_space->ip({"-4", "addr", "show", "dev", "utun7"}, &addresses));
        QVERIFY(addresses.contains("inet 10.8.0.2 peer 10.8.0.1/32"));

        m_os->add4SplittedRoutesToVPNInterfaceWithNextHop(QHostAddress("10.8.0.1"));
        // No process holds the tun device open, so it has no carrier and the kernel marks its
        // routes linkdown.
        for (const char* quarter : {"0.0.0.0/2", "64.0.0.0/2", "128.0.0.0/2", "192.0.0.0/2"})
            QVERIFY2(routes().contains(QString(quarter) + " via 10.8.0.1 dev utun7 linkdown"), quarter);
        // The quarters are no default routes: host routes still go outside.
        m_os->ensureHostRouteIsProtected(QHostAddress("203.0.113.9"));
        QVERIFY(routes().contains("203.0.113.9 via 192.0.2.1 dev kxeth0"));

        m_os->remove4SplittedRoutesFromVPNInterface();
        QVERIFY(!routes().join('\n').contains("/2 "));
        m_os->deleteVPNInterfaceIPV4Address("utun7", QHostAddress("10.8.0.2"), QHostAddress("255.255.255.255"));
        QVERIFY(m_space->ip({"-4", "addr", "show", "dev", "utun7"}, &addresses));
        QVERIFY(!addresses.contains("10.8.0.2"));
        QVERIFY2(m_errors->isEmpty(), qPrintable(errors()));
    }

    void quartersThroughTheInterface()
    {
        // Brings the device up, which the kernel requires before it accepts routes through it.
        // This is the first entry, "utun7 up", in the call list below.
        m_os->initializeTunDevice("utun7");
        QByteArray link;
        QVERIFY(m_space->ip({"link", "show", "dev", "utun7"}, &link));
        // The comma ties the match to the flag list, where LOWER_UP does not match.
        QVERIFY(link.contains(",UP"));

        QString name = "utun7";
        m_os->add4SplittedRoutesToVPNInterfaceThroughInterface(name);
        for (const char* quarter : {"0.0.0.0/2", "64.0.0.0/2", "128.0.0.0/2", "192.0.0.0/2"})
            QVERIFY2(routes().contains(QString(quarter) + " dev utun7 scope link linkdown"), quarter);
        m_os->remove4SplittedRoutesFromVPNInterface();
        QVERIFY(!routes().join('\n').contains("utun7"));
        // The full sequence in order: one call for the device, four adds and four deletes. The
        // deletes name only the network, not the interface.
        QCOMPARE(routeCalls(), (QStringList{"utun7 up", "add 0.0.0.0/2 -interface utun7",
                                            "add 64.0.0.0/2 -interface utun7", "add 128.0.0.0/2 -interface utun7",
                                            "add 192.0.0.0/2 -interface utun7", "delete 0.0.0.0/2",
                                            "delete 64.0.0.0/2", "delete 128.0.0.0/2", "delete 192.0.0.0/2"}));
        QVERIFY2(m_errors->isEmpty(), qPrintable(errors()));
    }

    // A tunnel's device goes before its routes are removed (openvpn ends
    // first): the system drops the quarters with the device, and the
    // removal finds nothing. The kill switch's halves, which cover the
    // tunnel's gateway, stay.
    void quartersGoWithTheirDevice()
    {
        m_os->addProtectiveSimpleSplittedDefaultRoute();
        m_os->setVPNInterfaceIPV4AddressAndGateway("utun7", QHostAddress("10.8.0.2"), QHostAddress("255.255.255.255"),
                                                   QHostAddress("10.8.0.1"));
        m_os->add4SplittedRoutesToVPNInterfaceWithNextHop(QHostAddress("10.8.0.1"));
        const QByteArray added = m_space->stateFile("routes");
        for (const char* quarter : {"0.0.0.0/2", "64.0.0.0/2", "128.0.0.0/2", "192.0.0.0/2"})
            QVERIFY2(added.contains(QByteArray("inet\t") + quarter + "\t10.8.0.1\tutun7\tunicast\n"), added.constData());

        QVERIFY(m_space->ip({"link", "del", "utun7"}));
        m_os->remove4SplittedRoutesFromVPNInterface();
        QVERIFY(!routes().join('\n').contains("/2 "));
        const QByteArray left = m_space->stateFile("routes");
        QVERIFY2(!left.contains("/2\t") && !left.contains("utun7"), left.constData());
        QVERIFY2(left.contains("inet\t0.0.0.0/1\t127.0.0.1\tlo0\tblackhole\n"), left.constData());
        // Nothing to remove is no failure of the removal.
        QVERIFY2(m_errors->isEmpty(), qPrintable(errors()));
        m_os->removeProtectiveSimpleSplittedDefaultRoute();
        QVERIFY(!m_space->stateFile("routes").contains("blackhole"));
    }

    // openvpn closes its device before it reports the tunnel down: the
    // quarters through the device's gateway can no longer be set. While
    // the tun interface is told the device may be gone, that failure is
    // only logged; any other failure, or one while nobody said so, is
    // reported.
    void quartersAfterTheirDeviceWent_data()
    {
        QTest::addColumn<bool>("deviceGone");
        QTest::addColumn<QString>("mayBeGone");
        QTest::addColumn<bool>("reported");
        QTest::newRow("gone, as said") << true << "utun7" << false;
        QTest::newRow("gone, nobody said so") << true << "" << true;
        QTest::newRow("another device said gone") << true << "utun8" << true;
        QTest::newRow("still there, refused for another reason") << false << "utun7" << true;
    }
    void quartersAfterTheirDeviceWent()
    {
        QFETCH(bool, deviceGone);
        QFETCH(QString, mayBeGone);
        QFETCH(bool, reported);
        // Here the named device is present while utun7, the one whose routes fail, is gone.
        if (mayBeGone == "utun8")
            QVERIFY(m_space->ip({"tuntap", "add", "dev", "utun8", "mode", "tun"}));
        // Has to come before the device is deleted, since it sets the address on that very device.
        m_os->setVPNInterfaceIPV4AddressAndGateway("utun7", QHostAddress("10.8.0.2"), QHostAddress("255.255.255.255"),
                                                   QHostAddress("10.8.0.1"));
        if (deviceGone) {
            QVERIFY(m_space->ip({"link", "del", "utun7"}));
        } else {
            // Something else already holds the second quarter.
            QVERIFY(m_space->ip({"route", "add", "64.0.0.0/2", "dev", "kxeth1"}));
        }
        const QSharedPointer<VpnInterface> tun = m_os->createOpenVpnTunInterface();
        tun->setDeviceMayBeGone(mayBeGone);
        LogCapture log;
        tun->add4SplittedRoutesToVPNInterfaceWithNextHop(QHostAddress("10.8.0.1"));
        tun->remove4SplittedRoutesFromVPNInterface();
        // One report for the whole attempt, not one per quarter, and the removal that follows adds
        // none of its own.
        QCOMPARE(m_errors->size(), reported ? 1 : 0);
        // The counts mirror each other: a failure lands either in errorMessage or in the log line,
        // not in both and not in neither.
        QCOMPARE(log.matching("The VPN device utun7 is gone, the failed step is not reported: Kalvix Failed").size(),
                 reported ? 0 : 1);
        // In the refused row the first quarter did go in, and the removal has to take it out
        // again. The pattern names the tunnel's gateway, so it says nothing about the foreign
        // route on kxeth1.
        QVERIFY(!routes().join(QLatin1Char('\n')).contains("/2 via 10.8.0.1"));

        // Told that the tunnel is up again, every failure is reported.
        if (deviceGone) {
            tun->setDeviceMayBeGone(QString());
            // The rows that expect a report already hold one, and the count below would come to 2.
            m_errors->clear();
            tun->add4SplittedRoutesToVPNInterfaceWithNextHop(QHostAddress("10.8.0.1"));
            QCOMPARE(m_errors->size(), 1);
        }
    }

    void refusedQuarterStopsTheRest()
    {
        // Something else already holds the second quarter.
        QVERIFY(m_space->ip({"route", "add", "64.0.0.0/2", "dev", "kxeth1"}));
        // Done with ip directly instead of initializeTunDevice, so it leaves no entry among the
        // route calls counted at the end.
        QVERIFY(m_space->ip({"link", "set", "utun7", "up"}));
        QString name = "utun7";
        m_os->add4SplittedRoutesToVPNInterfaceThroughInterface(name);
        QCOMPARE(m_errors->size(), 1);
        QCOMPARE(m_errors->at(0).at(0).toString(),
                 QStringLiteral("Kalvix Failed: The program Kalvix failed with exit code 1."));
        QVERIFY(m_errors->at(0).at(1).toString().startsWith(
            "Arguments:\nAdd4SplittedRouteToInterface utun7 2\nError output:\n"));
        QVERIFY(m_errors->at(0).at(1).toString().contains("File exists"));
        // The quarter set before the refusal stays; a failed add does not undo the earlier ones.
        QVERIFY(routes().contains("0.0.0.0/2 dev utun7 scope link linkdown"));
        QVERIFY(!routes().join('\n').contains("128.0.0.0/2"));
        QCOMPARE(routeCalls().size(), 2);
    }

    // Both directions bear repetition: the IPv4 halves are added twice and the IPv6 halves removed
    // twice, without an error.
    void killSwitchHalves()
    {
        m_os->addProtectiveSimpleSplittedDefaultRoute();
        m_os->addProtectiveSimpleSplittedDefaultRoute();
        m_os->addProtectiveSimpleSplittedIPV6DefaultRoute();
        QVERIFY(routes().contains("blackhole 0.0.0.0/1"));
        QVERIFY(routes().contains("blackhole 128.0.0.0/1"));
        // Joined because the kernel prints further fields after the network for IPv6, so a
        // whole-entry match would fail.
        QVERIFY(routes("-6").join('\n').contains("unreachable ::/1"));
        QVERIFY(routes("-6").join('\n').contains("unreachable 8000::/1"));
        Routes4 table = RoutingTableIPv4().getRoutes();
        table.removeBlackholeRoutes();
        // The filter works on a local copy, so a fresh read still has the halves. The difference
        // is exactly 2, which also shows that adding them twice left no duplicates.
        QCOMPARE(table.getAllRoutes().size() + 2, RoutingTableIPv4().getRoutes().getAllRoutes().size());
        // A /1 is no default route, so the halves must not hide the real gateway from the lookup.
        QCOMPARE(m_os->getDefaultRoute().getGateway(), QHostAddress("192.0.2.1"));

        m_os->removeProtectiveSimpleSplittedDefaultRoute();
        m_os->removeProtectiveSimpleSplittedIPV6DefaultRoute();
        m_os->removeProtectiveSimpleSplittedIPV6DefaultRoute();
        QVERIFY(!routes().join('\n').contains("blackhole"));
        QVERIFY(!routes("-6").join('\n').contains("unreachable ::/1"));
        QVERIFY2(m_errors->isEmpty(), qPrintable(errors()));
    }

    void ipv6Address()
    {
        m_os->setVPNInterfaceIPV6Address("utun7", QHostAddress("fd00::2"));
        // The address and the up flag go out in a single call, so the device needs no separate
        // step before it.
        QVERIFY(routeCalls().contains("utun7 inet6 fd00::2/128 up"));
        QByteArray addresses;
        QVERIFY(m_space->ip({"-6", "addr", "show", "dev", "utun7"}, &addresses));
        QVERIFY(addresses.contains("inet6 fd00::2/128"));
        m_os->deleteVPNInterfaceIPV6Address("utun7", QHostAddress("fd00::2"));
        QVERIFY(m_space->ip({"-6", "addr", "show", "dev", "utun7"}, &addresses));
        QVERIFY(!addresses.contains("fd00::2"));
        QVERIFY2(m_errors->isEmpty(), qPrintable(errors()));

        // IPv6 quarters are not used on this platform.
        QString name = "utun7";
        m_os->add4SplittedIPV6RoutesToVPNInterfaceWithNextHop(QHostAddress("fd00::1"));
        m_os->add4SplittedIPV6RoutesToVPNInterfaceThroughInterface(name);
        m_os->remove4SplittedIPV6RoutesFromVPNInterface();
        // Setting and deleting the address account for both calls; the three requests above add
        // none.
        QCOMPARE(routeCalls().size(), 2);
    }

    void withoutDefaultRoute()
    {
        // Removes both defaults whatever their metric, while "exact" spares the uplinks' own
        // networks.
        QVERIFY(m_space->ip({"route", "flush", "exact", "0.0.0.0/0"}));
        LogCapture log;
        m_os->ensureHostRouteIsProtected(QHostAddress("203.0.113.7"));
        // A table that was read and holds no default route is only logged; unreadableTable shows
        // that a failed read is reported instead.
        QCOMPARE(log.matching("default route was not found"),
                 QStringList{"Error while protecting route to host: default route was not found"});
        QVERIFY(!m_os->checkDefaultRouteExistence());
        QVERIFY(!m_os->getDefaultRoute().isValid());
        QVERIFY(routeCalls().isEmpty());
        QVERIFY(m_errors->isEmpty());
    }

    void defaultRouteWithoutGateway()
    {
        QVERIFY(m_space->ip({"route", "flush", "exact", "0.0.0.0/0"}));
        QVERIFY(m_space->ip({"route", "add", "default", "dev", "kxeth0"}));
        m_os->ensureHostRouteIsProtected(QHostAddress("203.0.113.7"));
        // The trailing blank is the empty gateway, passed on as an argument of its own.
        QCOMPARE(routeCalls(), QStringList{"add 203.0.113.7/32 "});
        // The route program refuses an empty gateway; that is now seen.
        QCOMPARE(m_errors->size(), 1);
        QVERIFY(m_errors->at(0).at(1).toString().startsWith("Arguments:\nProtectHost 203.0.113.7 \n"));
    }

    void unreadableTable()
    {
        RoutingTableIPv4::setDumpReader(&unreadable);
        m_os->ensureHostRouteIsProtected(QHostAddress("203.0.113.7"));
        // When the table cannot be read, the answer is that a default route exists. Only a table
        // that was read without finding one gives false, as in withoutDefaultRoute.
        QVERIFY(m_os->checkDefaultRouteExistence());
        QVERIFY(!m_os->getDefaultRoute().isValid());
        // Two reports for three requests, in the order they were made: getDefaultRoute returns an
        // invalid route without reporting anything.
        QCOMPARE(errors(), QStringLiteral("Error protecting host route - default route existence can not be "
                                          "checked. | Error: getRouteTree failed. Info: sysctl error\n"
                                          "Default route existence can not be checked. | Error: getRouteTree "
                                          "failed. Info: sysctl error"));
        QVERIFY(routeCalls().isEmpty());
    }

    void toolThatDoesNotStart()
    {
        QVERIFY(TestBundle::removeHelper("Kalvix"));
        LogCapture log;
        m_os->addProtectiveSimpleSplittedDefaultRoute();
        // Unlike a nonzero exit, a failed start has no error output to append, so the details end
        // with the arguments.
        QCOMPARE(errors(), QStringLiteral("Kalvix Failed: The program Kalvix failed to start. | Arguments:\n"
                                          "AddSimpleSplittedRouteToBlackhole 1"));
        QCOMPARE(log.matching("Kalvix failed").last(), QStringLiteral("Kalvix failed"));
        // A single start is logged, so the failure is neither retried nor followed by another run
        // of the tool.
        QCOMPARE(log.matching("Starting ").size(), 1);
    }

    void firewallAndRouteProgram()
    {
        // The namespace is new for this test and no status has been written yet, which counts as
        // inactive.
        QVERIFY(!m_os->checkIfFirewallIsActive());
        QVERIFY(m_space->writeStateFile("pf.status", "Enabled\n"));
        QVERIFY(m_os->checkIfFirewallIsActive());
        QVERIFY(m_os->checkRoutingTableManageProgrammExecution());
        QCOMPARE(m_os->getRoutingTableManagerProgrammName(), QStringLiteral("/sbin/route"));
        QVERIFY2(m_errors->isEmpty(), qPrintable(errors()));
    }
};

// The moc output is included below because the Q_OBJECT class is defined in this source file and
// not in a header.
HALVOREN_BUNDLED_TEST_MAIN(TestMacOSRoutes)
#include "tst_macosroutes.moc"
