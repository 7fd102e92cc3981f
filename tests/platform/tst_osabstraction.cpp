// The operating-system interface: the default bodies, the DNS host-route
// algorithms and address filters, the Qt system block, the factory, and
// the fixed answers of the macOS implementation.

#include "support/testsupport.h"

#include "fixtures/logcapture.h"
#include "fixtures/neutralosabstraction.h"
#include "platform/macos/macosxabstractionimpl.h"
#include "platform/macos/osabstractionfactory.h"

#include <QCoreApplication>

#include <memory>

// Checks the operating-system interface from two sides. Most tests use NeutralOsAbstraction, which
// records calls in os.calls and hands out the addresses put into dnsAddresses, so the base class's
// algorithms can be read off as a list of steps. The last two make the real macOS layer, through
// the factory and directly, and check its type, its start-up report and its constant answers.
// Every test builds its own object and log capture, so none depends on another's order.
class TestOsAbstraction : public QObject
{
    Q_OBJECT

private slots:
    // The defaults follow a pattern: questions about a problem or a supported feature answer no,
    // while actions with a result answer yes, as there is nothing to do that could fail. An
    // implementation that overrides none of them therefore stops no caller.
    void defaultsOfAnImplementationThatOverridesNone()
    {
        NeutralOsAbstraction os;
        QVERIFY(!os.detectTunDeviceProblem());
        QVERIFY(!os.checkIfFirewallIsActive());
        QVERIFY(!os.macOSRequiresAdminPasswordEnabled());
        QVERIFY(os.checkAccessibility());
        QVERIFY(!os.checkRoutingTableManageProgrammExecution());
        QVERIFY(!os.supportsDisableDefaultRoutes());
        QVERIFY(os.enableDefaultRoutes());
        QVERIFY(os.disableDefaultRoutes());
        QVERIFY(!os.autostartRequiresSystemSpecificPreconditions());
        QVERIFY(os.autostartPreconditionsConfirmationQuestion().isNull());
        QVERIFY(!os.canReinstallTapDriver());
        QVERIFY(os.reinstallTapDriver());
        QVERIFY(!os.canReinstallWireGuard());
        QVERIFY(os.reinstallWireGuard());
        QVERIFY(!os.isAutostartEnabledWithWrongName("a", "b"));
        // The list is passed by reference for the layer to extend, and the default must leave it
        // exactly as it was.
        QList<QString> arguments{"--client"};
        os.configureOpenVpnArgs(arguments);
        QCOMPARE(arguments, QList<QString>{"--client"});
        os.openAccessibility();
        os.executeAutostartPreconditions();
        os.disableAutostartWithWrongName("a", "b");
        os.setSigTermHandler();
        os.showDockIcon();
        os.hideDockIcon();
        os.setTapDriverName();
        // Still empty after all the calls above, so no default body reaches one of the methods the
        // fixture records.
        QVERIFY(os.calls.isEmpty());

        // Captured from here on, so the single message expected below belongs to getDefaultRoute()
        // alone.
        LogCapture log;
        const Route4Entry route = os.getDefaultRoute();
        QVERIFY(!route.isValid());
        QVERIFY(route.getDestination().isNull());
        QCOMPARE(log.messages(), QStringList{"Warning: get default route is not supported for your operative system!"});
    }

    void oneServiceUpIsAListOfOne()
    {
        NeutralOsAbstraction os;
        // The single-service call is a shorthand that passes a list of one to setInterfacesUp(),
        // the method an implementation has to provide.
        os.setInterfaceUp("Wi-Fi");
        QCOMPARE(os.calls, QStringList{"setInterfacesUp Wi-Fi"});
    }

    void hostRoutesToTheDnsServers()
    {
        NeutralOsAbstraction os;
        // Five addresses, two of them unusable: the null one and 0.0.0.0. The remaining three keep
        // their order and give three calls each for protecting and for releasing, eight with the
        // two queries.
        os.dnsAddresses = {QHostAddress("192.168.1.1"), QHostAddress(), QHostAddress("0.0.0.0"),
                           QHostAddress("2001:db8::53"), QHostAddress("9.9.9.9")};
        LogCapture log;
        os.protectRouteToDNS();
        // The servers are queried afresh here and not remembered from protecting, which is why
        // getCurrentDNSAddresses appears twice in the list below.
        os.removeRouteToDNS();
        QCOMPARE(os.calls, (QStringList{"getCurrentDNSAddresses", "ensureHostRouteIsProtected 192.168.1.1",
                                        "ensureHostRouteIsProtected 2001:db8::53", "ensureHostRouteIsProtected 9.9.9.9",
                                        "getCurrentDNSAddresses", "releaseProtectedHostRoute 192.168.1.1",
                                        "releaseProtectedHostRoute 2001:db8::53", "releaseProtectedHostRoute 9.9.9.9"}));
        QCOMPARE(log.messages(), (QStringList{"Protecting routes to DNS", "Removing routes to DNS"}));
    }

    void noDnsServerToProtect()
    {
        NeutralOsAbstraction os;
        // The list is not empty but holds no usable address. The warning must depend on what is
        // left after filtering, not on the size of the list.
        os.dnsAddresses = {QHostAddress("0.0.0.0"), QHostAddress()};
        LogCapture log;
        os.protectRouteToDNS();
        os.removeRouteToDNS();
        QCOMPARE(os.calls, (QStringList{"getCurrentDNSAddresses", "getCurrentDNSAddresses"}));
        QCOMPARE(log.messages(), (QStringList{"Protecting routes to DNS", "Warning no DNS found.",
                                              "Removing routes to DNS", "Warning no DNS found."}));
    }

    void dnsAddressValidity_data()
    {
        QTest::addColumn<QHostAddress>("address");
        QTest::addColumn<bool>("valid");
        QTest::newRow("null") << QHostAddress() << false;
        QTest::newRow("0.0.0.0") << QHostAddress("0.0.0.0") << false;
        // Only the IPv4 form of the unspecified address is refused. The IPv6 form passes the
        // filter.
        QTest::newRow("IPv6 any") << QHostAddress("::") << true;
        QTest::newRow("router") << QHostAddress("192.168.1.1") << true;
        QTest::newRow("IPv6") << QHostAddress("fd00::53") << true;
    }

    void dnsAddressValidity()
    {
        QFETCH(QHostAddress, address);
        QFETCH(bool, valid);
        NeutralOsAbstraction os;
        QCOMPARE(os.isDNSAddressValid(address), valid);
    }

    void qtSystemInfo()
    {
        NeutralOsAbstraction os;
        LogCapture log;
        os.printQtSystemInfo();
        const QStringList lines = log.messages();
        // A first and a last marker with four values between them.
        QCOMPARE(lines.size(), 6);
        QCOMPARE(lines.first(), QStringLiteral("Qt System Info ==>> [init]"));
        // The one value compared in full, since the test can ask QSysInfo for it. The quotes come
        // from qDebug's way of writing a QString. The lines after it are checked by their
        // beginning, as their values depend on the machine.
        QCOMPARE(lines[1], "Qt System Info ==>> currentCpuArchitecture  \"" + QSysInfo::currentCpuArchitecture() + "\"");
        QVERIFY(lines[2].startsWith("Qt System Info ==>> prettyProductName  \""));
        QVERIFY(lines[3].startsWith("Qt System Info ==>> productType  \""));
        QVERIFY(lines[4].startsWith("Qt System Info ==>> productVersion  \""));
        QCOMPARE(lines.last(), QStringLiteral("Qt System Info ==>> [end]"));
    }

    void factoryMakesTheMacOSLayer()
    {
        // Has to exist before create(), because the report is written while the layer is being
        // made.
        LogCapture log;
        // The factory returns a plain pointer without a parent, so the caller owns the object and
        // has to delete it, here through unique_ptr.
        const std::unique_ptr<OsAbstraction> os(OsAbstractionFactory::create());
        QVERIFY(qobject_cast<MacOSXAbstractionImpl*>(os.get()));
        QVERIFY(!os->parent());
        // Made, it has written its system report.
        QCOMPARE(log.messages().value(0), QStringLiteral("Printing System Info"));
        QCOMPARE(log.matching("Qt System Info").size(), 6);
    }

    void fixedAnswersOfTheMacOSLayer()
    {
        MacOSXAbstractionImpl os;
        QVERIFY(os.isIPv6Enabled());
        // Both IPv6 actions report success as they stand: no tool, namespace or privilege is
        // prepared for them here.
        QVERIFY(os.disableIPv6());
        QVERIFY(os.enableIPv6onAllInterfaces());
        QVERIFY(!os.detectWireGuardDeviceProblem());
        QVERIFY(!os.detectTunDeviceProblem());
        QVERIFY(os.supportsAutostart());
        QVERIFY(os.supportWstunnel());
        QVERIFY(!os.supportsDisableDefaultRoutes());
        // Compared as text, so the "/../" has to stay in the path unresolved.
        QCOMPARE(os.getWstunnelProgramPath(), QCoreApplication::applicationDirPath() + "/../Helpers/wstunnel-7_9_2");
        QCOMPARE(os.getRoutingTableManagerProgrammName(), QStringLiteral("/sbin/route"));
    }
};

// The class with Q_OBJECT is defined in this source file and not in a header, so moc's output has
// to be included after it.
HALVOREN_TEST_MAIN(TestOsAbstraction)
#include "tst_osabstraction.moc"
