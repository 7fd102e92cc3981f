// The rest of the macOS layer: the VPN interface factories and the tun
// interface's forwarding, the null interface, log-in items through their
// stand-in (and the AppleScript the macOS form would run), the
// administrator-password question, dock and accessibility, the system
// report, the WireGuard clean-up, and the latency check through the real
// tool against a peer in a namespace of the test's own.

#include "engines/openvpn/remote.h"
#include "fixtures/logcapture.h"
#include "fixtures/standinnamespace.h"
#include "fixtures/testbundle.h"
#include "platform/macos/latencycheckfactory.h"
#include "platform/macos/loginitems.h"
#include "platform/macos/macosxabstractionimpl.h"
#include "platform/macos/macosxaccessibilityhelper.h"
#include "platform/macos/macosxtuninterface.h"
#include "platform/macos/nullvpninterface.h"
#include "platform/macos/systemprofiler.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>

#include <memory>
#include <unistd.h>

class TestSystemIntegration : public QObject
{
    Q_OBJECT

private:
    // The peer's namespace is used by the latency test alone, as the far end of its link. Both are
    // owned here and not by a test function, so cleanup() can release them however the test ended.
    std::unique_ptr<StandinNamespace> m_peer;
    std::unique_ptr<StandinNamespace> m_space;

    void needsNamespace(bool applyChanges = false)
    {
        if (!TestBundle::isInside() || !TestBundle::hasRealTool())
            QSKIP("needs root: the set-uid tool and the stand-ins run from a test bundle");
        // The old namespace has to go first: make_unique() runs before the assignment releases
        // anything, so two of the same name would exist at once.
        m_space.reset();
        m_space = std::make_unique<StandinNamespace>("kxsi", applyChanges);
        QVERIFY2(m_space->isValid(), qPrintable(m_space->error()));
    }

    QStringList loginItems() const
    {
        QStringList rows;
        for (const QByteArray& line : m_space->stateFile("loginitems").split('\n')) {
            if (!line.isEmpty())
                rows << QString::fromUtf8(line);
        }
        return rows;
    }

private slots:
    // Qt Test calls this after every test function, also after a failed one, so no namespace is
    // left for the next test. The real tool is installed anew inside the bundle alone.
    void cleanup()
    {
        m_space.reset();
        m_peer.reset();
        if (TestBundle::isInside())
            TestBundle::installRealTool();
    }

    void interfaceFactories()
    {
        MacOSXAbstractionImpl os;
        // OpenVPN and OpenConnect share one kind of interface, so both must pass the same checks.
        for (const QSharedPointer<VpnInterface>& tun :
             {os.createOpenVpnTunInterface(), os.createOpenConnectTunInterface()}) {
            QVERIFY(dynamic_cast<MacOSXTunInterface*>(tun.data()));
            QVERIFY(!tun->isNullVpnInterface());
            QVERIFY(tun->getInterfaceName().isEmpty());
            tun->setInterfaceName("utun4");
            QCOMPARE(tun->getInterfaceName(), QStringLiteral("utun4"));
            QVERIFY(tun->areCredentialsNeeded());
            // From here on come questions that a tun interface has no answer for. It gives null,
            // false, an invalid time or zero bytes, so a caller holding a VpnInterface can ask
            // without knowing its kind.
            QVERIFY(!tun->getOutsideDnsBlocker("/usr/sbin/openvpn"));
            QVERIFY(!tun->setWireGuardPeer("key", "", {}, {}, QHostAddress(), 0, 0));
            QVERIFY(!tun->getWireGuardLatestHandShake().isValid());
            QVERIFY(tun->getWireGuardTransferBytes() == ByteCount(0, 0));
            QVERIFY(!tun->isWireGuardInterfaceUp() && !tun->setWireGuardMtu(1380));
        }
        const QSharedPointer<VpnInterface> ipsec = os.createIpSecInterface();
        QVERIFY(ipsec->isNullVpnInterface());
        // The null interface's name is a null string, which is stricter than the empty one asked
        // of a tun interface above.
        QVERIFY(ipsec->getInterfaceName().isNull());
        QVERIFY(!ipsec->getLanBlocker("203.0.113.10", true));
        QVERIFY(ipsec->getWireGuardTransferBytes() == ByteCount(0, 0));

        // Without wireguard-go no WireGuard interface can be made (with it
        // one would be, and this test has no namespace of its own here).
        const QString wireGuardGo = QCoreApplication::applicationDirPath() + "/../Helpers/wireguard-go";
        // The rename fails when the helper is not there to begin with. The result is kept so that
        // only a file really moved is moved back.
        const bool moved = QFile::rename(wireGuardGo, wireGuardGo + ".away");
        LogCapture log;
        for (const QSharedPointer<VpnInterface>& wireGuard :
             {os.createWireGuardInterface(), os.createWireGuardInterfaceForceDynamicIp(),
              os.createWireGuardInterfaceWithCustomKey("key"), os.createWireGuardInterfaceWithCustomConfig({})})
            QVERIFY(wireGuard->isNullVpnInterface());
        if (moved)
            QVERIFY(QFile::rename(wireGuardGo + ".away", wireGuardGo));
        // One line for each of the four factories: every one of them falls back to the null
        // interface and says so.
        QCOMPARE(log.matching("WireGuard interface could not be created").size(), 4);
    }

    // A tunnel's handlers go with deleteLater and may release the tun
    // interface after the platform layer that made it: the interface's
    // steps are then skipped, never run on the layer that is gone.
    void tunInterfaceOutlivesTheLayer()
    {
        // Counts the clean-up calls through a pointer to a number in the test, which can still be
        // read after the layer is destroyed.
        struct Layer : MacOSXAbstractionImpl
        {
            int* cleanups = nullptr;
            void cleanupTunInterface() override { ++*cleanups; }
        };
        int cleanups = 0;
        auto layer = std::make_unique<Layer>();
        layer->cleanups = &cleanups;
        QSharedPointer<VpnInterface> first = layer->createOpenVpnTunInterface();
        QSharedPointer<VpnInterface> second = layer->createOpenConnectTunInterface();
        // Releasing the last reference runs the layer's clean-up for that interface, so the count
        // goes to 1 while the layer is alive.
        first.reset();
        QCOMPARE(cleanups, 1);
        // The layer goes while the second interface still exists, which is the order this test is
        // about.
        layer.reset();
        LogCapture log;
        second->setNameServers("afterConnect", {"10.8.0.1"});
        second->remove4SplittedRoutesFromVPNInterface();
        second.reset();
        QCOMPARE(cleanups, 1);
        // Three steps are skipped: setting the name servers, removing the routes, and the clean-up
        // that the release of the interface asks for. The count of clean-ups therefore stays at 1.
        QCOMPARE(log.matching("Tun interface: the platform layer is gone, step skipped: ").size(), 3);
    }

    void tunInterfaceForwardsToTheLayer()
    {
        needsNamespace(true);
        // The layer configures an existing interface and does not make one, so the device has to
        // be there first.
        QVERIFY(m_space->ip({"tuntap", "add", "dev", "utun9", "mode", "tun"}));
        MacOSXAbstractionImpl os;
        QSignalSpy errors(&os, &OsAbstraction::errorMessage);
        QSharedPointer<VpnInterface> tun = os.createOpenConnectTunInterface();
        tun->setRemote(Remote("203.0.113.10", 443, "tcp"));
        tun->setSecureTunnelPort(8443);
        QCOMPARE(static_cast<MacOSXTunInterface*>(tun.data())->getSecureTunnelPort(), 8443);

        tun->setVPNInterfaceIPV4AddressAndGateway("utun9", QHostAddress("10.8.0.2"), QHostAddress("255.255.255.255"),
                                                  QHostAddress("10.8.0.1"));
        QByteArray addresses;
        QVERIFY(m_space->ip({"-4", "addr", "show", "dev", "utun9"}, &addresses));
        QVERIFY(addresses.contains("inet 10.8.0.2 peer 10.8.0.1/32"));
        QString name = "utun9";
        tun->add4SplittedRoutesToVPNInterfaceThroughInterface(name);
        QVERIFY(m_space->routes().contains("64.0.0.0/2 dev utun9 scope link linkdown"));
        tun->remove4SplittedRoutesFromVPNInterface();
        // No quarter may be left, so the text is searched without an address. The /32 route to the
        // peer does not match "/2 dev".
        QVERIFY(!m_space->routes().join('\n').contains("/2 dev utun9"));

        m_space->clearCalls();
        LogCapture log;
        tun->setNameServers("afterConnect", {"10.8.0.1"});
        QCOMPARE(log.matching("Setting name servers to vpn interface").size(), 1);
        QVERIFY(m_space->stateFile("services").contains("Ethernet\tEnabled\t10.8.0.1\n"));
        // Releasing the interface runs the layer's clean-up, so the check for errors comes after
        // it and takes in that last step too.
        tun.reset();
        QVERIFY(errors.isEmpty());
    }

    void logInItems()
    {
        needsNamespace();
        MacOSXAbstractionImpl os;
        QVERIFY(!os.isAutostartEnabled());
        os.enableAutostart();
        // The path is handed on as put together, not shortened: from Halvoren.app/Contents/MacOS
        // the two steps up lead to Halvoren.app.
        QCOMPARE(loginItems(), QStringList{"Halvoren\t" + QCoreApplication::applicationDirPath() + "/../../\thidden:false"});
        QVERIFY(os.isAutostartEnabled());
        os.disableAutostart();
        QVERIFY(loginItems().isEmpty());
        QVERIFY(!os.isAutostartEnabled());

        // An item whose name holds the application's name counts.
        QVERIFY(m_space->writeStateFile("loginitems", "Halvoren Helper\t/Applications/H.app\thidden:false\n"));
        QVERIFY(os.isAutostartEnabled());

        // A path with a line end is never handed on.
        m_space->clearCalls();
        LogCapture log;
        LoginItems().add("Halvoren", "/Applications/Evil\n\"App\".app/");
        // The calls were cleared just before, so an empty list means that the path was refused
        // before any program was asked. The refusal leaves one log line.
        QVERIFY(m_space->calls().isEmpty());
        QCOMPARE(log.matching("Log-in item not added").size(), 1);
    }

    // Compares the script texts alone, without running them. Inside a string a quote becomes \"
    // and a backslash becomes \\, so the path's ending "\/ is written as \"\\/ and the string
    // closes only at the script's own quote.
    void appleScriptOfTheLogInItems()
    {
        QCOMPARE(LoginItems::addScript("Halvoren", "/Applications/Halvoren.app/Contents/MacOS/../../"),
                 QStringLiteral("tell application \"System Events\" to make login item at end with properties "
                                "{name:\"Halvoren\",path:\"/Applications/Halvoren.app/Contents/MacOS/../../\","
                                "hidden:false}"));
        QCOMPARE(LoginItems::removeScript("Halvoren"),
                 QStringLiteral("tell application \"System Events\" to delete login item \"Halvoren\""));
        QCOMPARE(LoginItems::listScript(),
                 QStringLiteral("tell application \"System Events\" to get the name of every login item"));
        // A path that would end the string and run a command of its own
        // stays one string.
        QCOMPARE(LoginItems::addScript("Halvoren", "/Users/x\" & (do shell script \"id\") & \"\\/"),
                 QStringLiteral("tell application \"System Events\" to make login item at end with properties "
                                "{name:\"Halvoren\",path:\"/Users/x\\\" & (do shell script \\\"id\\\") & "
                                "\\\"\\\\/\",hidden:false}"));
        // A line end, \n or \r, in the name or the path gives a null string, which stands for no
        // script at all. An empty text is different: it gives a pair of quotes.
        QVERIFY(LoginItems::addScript("Halvoren", "/Applications/a\nb").isNull());
        QVERIFY(LoginItems::addScript("Halvo\rren", "/Applications").isNull());
        QVERIFY(LoginItems::removeScript("Halvoren\n").isNull());
        QCOMPARE(LoginItems::stringLiteral(""), QStringLiteral("\"\""));
    }

    void administratorPassword()
    {
        needsNamespace();
        MacOSXAbstractionImpl os;
        // Shared, as on a fresh system: no password needed.
        QVERIFY(!os.macOSRequiresAdminPasswordEnabled());
        // The value tells whether the right is shared, so the answer is its opposite: "false"
        // means that a password is asked for.
        QVERIFY(m_space->writeStateFile("authorizationdb", "system.preferences\tfalse\n"));
        QVERIFY(os.macOSRequiresAdminPasswordEnabled());
        QVERIFY(m_space->writeStateFile("authorizationdb", "system.preferences\ttrue\n"));
        QVERIFY(!os.macOSRequiresAdminPasswordEnabled());
    }

    void dockAndAccessibility()
    {
        MacOSXAbstractionImpl os;
        LogCapture log;
        os.showDockIcon();
        os.hideDockIcon();
        // Here both dock calls must pass without a word in the log.
        QVERIFY(log.messages().isEmpty());
        QVERIFY(os.checkAccessibility());
        os.openAccessibility();

        using V = QOperatingSystemVersion;
        // The check begins with 10.16, the number under which macOS 11 may also report itself.
        // 10.15.7 lies just below it; Windows 11 has a higher number but is another system, so the
        // number alone must not decide.
        QVERIFY(!MacOSXAccessibilityHelper::needsTrustCheck(V(V::MacOS, 10, 15, 7)));
        QVERIFY(MacOSXAccessibilityHelper::needsTrustCheck(V(V::MacOS, 10, 16)));
        QVERIFY(MacOSXAccessibilityHelper::needsTrustCheck(V(V::MacOS, 13, 4)));
        QVERIFY(!MacOSXAccessibilityHelper::needsTrustCheck(V(V::Windows, 11)));
    }

    void systemReport()
    {
        LogCapture log;
        // The layer starts the system report while it is being made, so the capture above has to
        // exist before it.
        MacOSXAbstractionImpl os;
        QCOMPARE(log.matching("Starting system_profiler"),
                 QStringList{"Starting system_profiler -detailLevel mini SPHardwareDataType SPSoftwareDataType "
                             "SPNetworkDataType"});
        QVERIFY(!log.matching("Hardware Overview:").isEmpty());
        QVERIFY(log.matching("SystemProfiler failed").isEmpty());

        try {
            // A path that does not exist makes the start itself fail, which execute() reports by
            // an exception. Reaching the next line means that nothing was thrown.
            SystemProfiler(SystemProfiler::Full, {"SPHardwareDataType"}, "/nonexistent/system_profiler").execute();
            QFAIL("a missing system_profiler was not reported");
        } catch (const SystemProfilerFailed& failure) {
            QCOMPARE(failure.toString(), QStringLiteral("SystemProfiler Failed: The program systemprofiler failed to "
                                                        "start."));
            QCOMPARE(failure.getInfo(), QStringLiteral("Please check that systemprofiler utility is correctly "
                                                       "installed in your system."));
        }
        // The command line is logged before the program is started, so it is there for the failed
        // run as well.
        QCOMPARE(log.matching("Starting system_profiler -detailLevel full SPHardwareDataType").size(), 1);
    }

    void wireGuardCleanUp()
    {
        needsNamespace();
        MacOSXAbstractionImpl os;
        QSignalSpy errors(&os, &OsAbstraction::errorMessage);
        // The control socket lies outside the namespace: a name of our own.
        const QString name = QString("kxwg%1").arg(::getpid() % 100000);
        LogCapture log;
        // Nothing to remove is no failure.
        os.cleanupWireGuardInterface(name);
        // The removal is tried and logged even for an interface that does not exist, and raises no
        // error message.
        QCOMPARE(log.matching("RemoveWireGuardInterface " + name).size(), 1);
        QVERIFY(errors.isEmpty());

        // Without the wg helper the clean-up ends earlier: it logs that the command was not found,
        // and the count of removals stays at the one from the call before.
        QVERIFY(TestBundle::removeHelper("wg"));
        os.cleanupWireGuardInterface(name);
        QCOMPARE(log.matching("WireGuard: wireguard command not found - nothing to clean up").size(), 1);
        QCOMPARE(log.matching("RemoveWireGuardInterface " + name).size(), 1);
        // Put back by hand, for the tests that follow.
        QVERIFY(TestBundle::installHelper(TestSupport::bundleDir() + "/Contents/Helpers/wg", "wg"));
    }

    void latencyToANamespacePeer()
    {
        if (!TestBundle::isInside() || !TestBundle::hasRealTool())
            QSKIP("needs root: the set-uid tool runs from a test bundle");
        m_space.reset();
        m_peer.reset();
        // The peer comes first because the link made below needs the name of its namespace.
        m_peer = std::make_unique<StandinNamespace>("kxlatp", false);
        QVERIFY2(m_peer->isValid(), qPrintable(m_peer->error()));
        m_space = std::make_unique<StandinNamespace>("kxlat", false);
        QVERIFY2(m_space->isValid(), qPrintable(m_space->error()));
        // Makes a pair of linked interfaces and puts the far end straight into the peer's
        // namespace. Both ends then need an address in the same /24 and have to be up before a
        // packet can pass.
        QVERIFY(m_space->ip({"link", "add", "name", "kxlat0", "type", "veth", "peer", "name", "kxlatp", "netns",
                             m_peer->name()}));
        QVERIFY(m_space->ip({"addr", "add", "10.77.0.1/24", "dev", "kxlat0"}));
        QVERIFY(m_space->ip({"link", "set", "kxlat0", "up"}));
        QVERIFY(m_peer->ip({"addr", "add", "10.77.0.2/24", "dev", "kxlatp"}));
        QVERIFY(m_peer->ip({"link", "set", "kxlatp", "up"}));

        const QSharedPointer<LatencyCheck> check = LatencyCheckFactory::create();
        // The shared pointer owns the object. With a QObject parent there would be two owners, and
        // it could be deleted twice.
        QVERIFY(!check->parent());
        {
            // The peer answers 25 ms late.
            QProcess responder;
            responder.start(PLATFORM_ICMP_RESPONDER, {"--netns", m_peer->name(), "--delay", "25"});
            // The ping must not go out before the responder listens, so its "ready" line is
            // awaited first.
            QVERIFY(responder.waitForReadyRead(10000));
            QCOMPARE(responder.readLine(), QByteArray("ready\n"));
            const int milliseconds = check->makePing("10.77.0.2", 5000000);
            responder.kill();
            responder.waitForFinished();
            // The answer is held back 25 ms, so a smaller number would mean that something other
            // than the round trip was measured.
            QVERIFY2(milliseconds >= 25 && milliseconds < 5000, qPrintable(QString::number(milliseconds)));
        }
        // Nobody answers now, and a name nobody knows.
        QCOMPARE(check->makePing("10.77.0.2", 300000), -1);
        QCOMPARE(check->makePing("nonexistent.invalid", 300000), -1);

        QVERIFY(TestBundle::removeHelper("Kalvix"));
        LogCapture log;
        // With the helper removed the answer is -1, the same as for a silent peer. Only the log
        // tells the two apart.
        QCOMPARE(check->makePing("10.77.0.2", 300000), -1);
        QVERIFY(log.messages().contains("Kalvix failed"));
        QCOMPARE(log.matching("Kalvix failed to start").size(), 1);
        // The unused steps answer fixed values.
        QCOMPARE(check->ipChecksum(nullptr, 0), quint16(0));
        QCOMPARE(check->setupForPing("10.77.0.2", 30), -1);
        QCOMPARE(check->allocateBuffers(64), -1);
    }
};

HALVOREN_BUNDLED_TEST_MAIN(TestSystemIntegration)
#include "tst_systemintegration.moc"
