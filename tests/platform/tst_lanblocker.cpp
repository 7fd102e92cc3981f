// The LAN blocker: its rule lines for routing tables built by hand, its
// loader file, and its life through the real set-uid tool and the pfctl
// stand-in in a namespace of the test's own, where the stand-in puts the
// rules in force with nftables: traffic to the server and the LAN passes,
// anything else leaving through the uplink is dropped while the blocker
// lives, and passes again after. The tun interface asks for its blocker
// with the host of its remote.

#include "engines/openvpn/remote.h"
#include "fixtures/logcapture.h"
#include "fixtures/standinnamespace.h"
#include "fixtures/testbundle.h"
#include "platform/macos/kalvixfailed.h"
#include "platform/macos/lanblocker.h"
#include "platform/macos/macosxabstractionimpl.h"
#include "platform/macos/kalvix.h"
#include "platform/macos/nullvpninterface.h"
#include "platform/macos/systemchangerecord.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>

namespace {

Route4Entry route(const char* interfaceName, const char* destination, const char* netmask, const char* gateway,
                  unsigned metric = 1, bool cloned = false)
{
    return Route4Entry(interfaceName, destination ? QHostAddress(destination) : QHostAddress(),
                       QHostAddress(netmask).toIPv4Address(), gateway ? QHostAddress(gateway) : QHostAddress(),
                       metric, cloned);
}

QList<Route4Entry> quarters(const char* interfaceName)
{
    // Four networks with a two-bit prefix, starting at 0, 64, 128 and 192, cover the whole address
    // space. In the tables below they are what marks utun3 as the tunnel.
    return {route(interfaceName, "0.0.0.0", "192.0.0.0", "10.8.0.1"),
            route(interfaceName, "64.0.0.0", "192.0.0.0", "10.8.0.1"),
            route(interfaceName, "128.0.0.0", "192.0.0.0", "10.8.0.1"),
            route(interfaceName, "192.0.0.0", "192.0.0.0", "10.8.0.1")};
}

// Runs a program in the test's namespace; its exit code, or -1.
int run(const QString& program, const QStringList& arguments, QByteArray* output = nullptr)
{
    QProcess process;
    // Error text joins the normal output, so a caller that asks for output also gets the reason
    // for a failure.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // Also false when the program could not be started, so an absent program ends in -1 just like
    // one that hangs.
    if (!process.waitForFinished(30000)) {
        process.kill();
        // Waits for the killed process to end, so that the QProcess is not destroyed while its
        // child is still running.
        process.waitForFinished();
        return -1;
    }
    if (output)
        *output = process.readAll();
    // The exit code means something only after a normal exit; a crash is reported as -1.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// A reply within `seconds`; a dropped echo is waited for no longer than
// that, so the checks that expect a drop wait briefly.
bool reaches(const QString& address, int seconds = 10)
{
    // One echo, without name lookup. Any result other than 0 counts as not reached, including a
    // ping that could not run, so a passing check is needed somewhere to give the negative ones
    // meaning.
    return run("ping", {"-n", "-c", "1", "-W", QString::number(seconds), address}) == 0;
}

// Lan lies in the uplink's own network, while the server and the third address lie outside it and
// are reached through the default route. The three destinations are what the rules have to tell
// apart.
const QString Server = QStringLiteral("203.0.113.10");
const QString Lan = QStringLiteral("192.0.2.1");
const QString Elsewhere = QStringLiteral("198.51.100.20");

} // namespace

class TestLanBlocker : public QObject
{
    Q_OBJECT

private:
    // Plays the far side of the link. It is made before the client's namespace and dropped after
    // it.
    std::unique_ptr<StandinNamespace> m_peer;
    std::unique_ptr<StandinNamespace> m_space;

    // A client namespace whose uplink kxlan0 reaches a peer that answers for
    // the LAN gateway, the VPN server and a host elsewhere.
    void needsNetwork()
    {
        if (!TestBundle::isInside() || !TestBundle::hasRealTool())
            QSKIP("needs root: the set-uid tool runs from a test bundle");
        // Both names are fixed, so earlier namespaces have to go before new ones can take their
        // place.
        m_space.reset();
        m_peer.reset();
        m_peer = std::make_unique<StandinNamespace>("kxlp", false);
        QVERIFY2(m_peer->isValid(), qPrintable(m_peer->error()));
        m_space = std::make_unique<StandinNamespace>("kxlb", true);
        QVERIFY2(m_space->isValid(), qPrintable(m_space->error()));
        // Creates both ends of the virtual cable in one step and puts the far end straight into
        // the peer's namespace, so it does not have to be moved afterwards.
        QVERIFY(m_space->ip({"link", "add", "name", "kxlan0", "type", "veth", "peer", "name", "kxlanp", "netns",
                             m_peer->name()}));
        // The order matters: the kernel accepts the default route only when the interface is up
        // and has an address in the gateway's network.
        for (const QStringList& step : QList<QStringList>{{"addr", "add", "192.0.2.2/24", "dev", "kxlan0"},
                                                          {"link", "set", "kxlan0", "up"},
                                                          {"route", "add", "default", "via", Lan}})
            QVERIFY2(m_space->ip(step), qPrintable(step.join(' ')));
        // The two far addresses sit on the peer's loopback device. Linux answers for a local
        // address whichever interface the packet came in on, so one namespace can play three
        // hosts.
        for (const QStringList& step : QList<QStringList>{{"addr", "add", "192.0.2.1/24", "dev", "kxlanp"},
                                                          {"link", "set", "kxlanp", "up"},
                                                          {"addr", "add", Server + "/32", "dev", "lo"},
                                                          {"addr", "add", Elsewhere + "/32", "dev", "lo"}})
            QVERIFY2(m_peer->ip(step), qPrintable(step.join(' ')));
        // All three have to answer before any rule is loaded. Otherwise a ping that fails later
        // would prove nothing about the blocker.
        QVERIFY(reaches(Lan) && reaches(Server) && reaches(Elsewhere));
        // Forgets calls made so far, so that tests can compare the list from its beginning.
        m_space->clearCalls();
    }

    QStringList pfCalls() const
    {
        QStringList list;
        // Each call becomes one line with its arguments joined by blanks, oldest first, which lets
        // a test compare whole sequences.
        for (const QStringList& call : m_space->arguments())
            list << call.join(' ');
        return list;
    }

    bool tableInForce() const
    {
        QByteArray tables;
        run("nft", {"list", "tables"}, &tables);
        return tables.contains("standin_pf");
    }

private slots:
    void cleanup()
    {
        m_space.reset();
        m_peer.reset();
        // Two tests redirect temporary files; without this the next test would create its own in a
        // directory that is already deleted.
        qunsetenv("TMPDIR");
    }

    void rulesExceptVpnAndLan()
    {
        QList<Route4Entry> table{route("en0", "0.0.0.0", "0.0.0.0", "192.168.1.1"),
                                 route("en0", "192.168.1.0", "255.255.255.0", nullptr),
                                 route("en0", "0.0.0.0", "0.0.0.0", "192.168.1.1", 2),
                                 route("en0", "192.168.1.7", "255.255.255.255", nullptr, 1, true),
                                 route("lo0", "0.0.0.0", "128.0.0.0", "127.0.0.1"),
                                 route("lo0", "128.0.0.0", "128.0.0.0", "127.0.0.1"),
                                 route("en1", "10.0.0.0", "255.0.0.0", "192.168.1.254"),
                                 route("en1", "172.16.0.0", "255.0.255.0", nullptr),
                                 route("en1", nullptr, "255.255.0.0", nullptr)};
        table += quarters("utun3");
        LogCapture log;
        // The order is part of the result: in pf the last matching rule decides, so the pass lines
        // have to come after the block lines they make exceptions to.
        QCOMPARE(LanBlocker::rulesExceptVpnAndLan(Routes4(table), QHostAddress(Server)),
                 (QStringList{"block out on en0", "block out on en0", "pass out from any to 192.168.1.0/24",
                              "pass out from any to 10.0.0.0/8", "pass out from any to 203.0.113.10",
                              "pass out from any to 127.0.0.1/8"}));
        QCOMPARE(log.matching("FireWall rule: blocking interface "),
                 (QStringList{"FireWall rule: blocking interface en0", "FireWall rule: blocking interface en0"}));
        QCOMPARE(log.matching("Route has no valid mask: "),
                 QStringList{"Warning: skip route while create firewall rules. Route has no valid mask: 33"});
        QCOMPARE(log.matching("Route has no valid destination: ").size(), 1);
        QCOMPARE(log.matching("FireWall rule: allow route ").size(), 3);
    }

    void rulesExceptVpn()
    {
        QList<Route4Entry> table{route("en0", "0.0.0.0", "0.0.0.0", "192.168.1.1"),
                                 route("en0", "192.168.1.0", "255.255.255.0", nullptr),
                                 route("lo0", "127.0.0.0", "255.0.0.0", "127.0.0.1"),
                                 route("en1", "10.0.0.0", "255.0.0.0", "192.168.1.254")};
        table += quarters("utun3");
        // Every interface with a route is blocked, even en1, which has no default route, and en0
        // gets one line for its two rows. The LAN networks get no pass line; loopback and the
        // tunnel are left out of the blocking.
        QCOMPARE(LanBlocker::rulesExceptVpn(Routes4(table), QHostAddress(Server)),
                 (QStringList{"block out on en0", "block out on en1", "pass out from any to 203.0.113.10",
                              "pass out from any to 127.0.0.1/8"}));

        // The tunnel's interface is never blocked, whatever else it carries.
        table += route("utun3", "10.8.0.0", "255.255.255.0", nullptr);
        LogCapture log;
        // Without a server address just the server's pass line is absent. The block lines are
        // still produced, so the result is stricter, not empty.
        QCOMPARE(LanBlocker::rulesExceptVpn(Routes4(table), QHostAddress()),
                 (QStringList{"block out on en0", "block out on en1", "pass out from any to 127.0.0.1/8"}));
        QCOMPARE(log.matching("Warning: remote server IP is null. Firewall rule could not be added.").size(), 1);
    }

    void loaderFile_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("accepted");
        // The path is written between double quotes in the loader file. Blanks are harmless there,
        // but a quote would end the name early and a line end would start a new statement, so the
        // later rows are refused.
        QTest::newRow("plain") << "/tmp/qt_temp.Ab1234" << true;
        QTest::newRow("blanks and letters") << "/Users/Ann Lee/Library/Caches/T/qt_temp.x" << true;
        QTest::newRow("quote") << "/tmp/a\" from \"/etc/master.passwd/qt_temp.x" << false;
        QTest::newRow("line end") << "/tmp/a\nanchor \"x\"/qt_temp.x" << false;
        QTest::newRow("carriage return") << "/tmp/a\r/qt_temp.x" << false;
        QTest::newRow("backslash") << "/tmp/a\\\"/qt_temp.x" << false;
    }

    void loaderFile()
    {
        QFETCH(QString, path);
        QFETCH(bool, accepted);
        if (!accepted) {
            // Refusal uses the same exception type as a failing tool, so a caller handles both in
            // one place.
            QVERIFY_THROWS_EXCEPTION(KalvixFailed, LanBlocker::loaderText("halvoren", path));
            return;
        }
        // Loading a file with pfctl replaces the main ruleset, so the system's own file is
        // included first. The anchor then has to be declared in it, or the rules loaded into it
        // would not be evaluated.
        QCOMPARE(LanBlocker::loaderText("halvoren", path),
                 ("include \"/etc/pf.conf\"\nanchor \"halvoren\"\nload anchor \"halvoren\" from \"" + path + "\"\n")
                     .toUtf8());
    }

    void blocksAllButServerAndLan()
    {
        needsNetwork();
        // The pointer owns the blocker. Its rules are in force when this returns and last until
        // the object is destroyed.
        std::unique_ptr<LanBlokerAbstract> blocker(LanBlocker::getLanBlocker(Server, true));
        QVERIFY(blocker);
        QCOMPARE(m_space->stateFile("pf.anchor.halvoren"),
                 QByteArray("block out on kxlan0\npass out from any to 192.0.2.0/24\n"
                            "pass out from any to 203.0.113.10\npass out from any to 127.0.0.1/8\n"));
        QCOMPARE(m_space->stateFile("pf.status"), QByteArray("Enabled\n"));
        QVERIFY(tableInForce());
        QVERIFY(reaches(Server));
        QVERIFY(reaches(Lan));
        // A drop is expected, so the ping waits one second and not ten.
        QVERIFY(!reaches(Elsewhere, 1));
        QVERIFY(reaches("127.0.0.1"));

        m_space->clearCalls();
        blocker.reset();
        // The anchor is emptied first; pf is then switched off because it was off when the blocker
        // came.
        QCOMPARE(pfCalls(), (QStringList{"-a halvoren -F rules", "-d"}));
        QCOMPARE(m_space->stateFile("pf.status"), QByteArray("Disabled\n"));
        QVERIFY(!tableInForce());
        QVERIFY(reaches(Elsewhere));
    }

    void blocksAllButServer()
    {
        needsNetwork();
        LogCapture log;
        std::unique_ptr<LanBlokerAbstract> blocker(LanBlocker::getLanBlocker(Server, false));
        QVERIFY(blocker);
        QCOMPARE(m_space->stateFile("pf.anchor.halvoren"),
                 QByteArray("block out on kxlan0\npass out from any to 203.0.113.10\n"
                            "pass out from any to 127.0.0.1/8\n"));
        // pf was asked first, loaded with the main ruleset, then enabled.
        QCOMPARE(pfCalls().value(0), QStringLiteral("-s info"));
        // The temporary file's name changes from run to run, so just the option and the start of
        // an absolute path are compared.
        QVERIFY(pfCalls().value(1).startsWith("-f /"));
        QCOMPARE(pfCalls().value(2), QStringLiteral("-e"));
        QVERIFY(reaches(Server));
        // The gateway itself no longer answers, yet the server behind it does: the rules look at a
        // packet's destination, not at the hop it takes.
        QVERIFY(!reaches(Lan, 1));
        QVERIFY(!reaches(Elsewhere, 1));
        blocker.reset();
        QVERIFY(reaches(Lan));
        QVERIFY(reaches(Elsewhere));
    }

    void pfThatWasOnStaysOn()
    {
        needsNetwork();
        // Written before the blocker is made, because the blocker asks for pf's state once at its
        // start and acts on that answer at its end.
        QVERIFY(m_space->writeStateFile("pf.status", "Enabled\n"));
        std::unique_ptr<LanBlokerAbstract> blocker(LanBlocker::getLanBlocker(Server, true));
        QVERIFY(blocker);
        QVERIFY(!reaches(Elsewhere, 1));
        // Recorded for a clean-up after a killed run: pf stays on then too.
        QVERIFY(SystemChangeRecord::read().hasFirewallAnchor());
        QVERIFY(!SystemChangeRecord::read().firewallTurnedOn());
        m_space->clearCalls();
        blocker.reset();
        QVERIFY(!SystemChangeRecord::read().hasFirewallAnchor());
        // The anchor is emptied, and there is no -d, which would have switched off a firewall that
        // was in use before.
        QCOMPARE(pfCalls(), QStringList{"-a halvoren -F rules"});
        QCOMPARE(m_space->stateFile("pf.status"), QByteArray("Enabled\n"));
        QCOMPARE(m_space->stateFile("pf.anchor.halvoren"), QByteArray());
        // Nothing of ours is in force any more.
        QVERIFY(!tableInForce());
        QVERIFY(reaches(Elsewhere));
    }

    // Two blockers share the one anchor: the newer one's rules are in force
    // from its start, the older one's end leaves them alone, and pf goes
    // back off, as the first one found it, only when the last one goes.
    void olderBlockerGoesFirst()
    {
        needsNetwork();
        std::unique_ptr<LanBlokerAbstract> older(LanBlocker::getLanBlocker(Server, false));
        QVERIFY(older);
        // The second blocker allows the address the first one drops and the other way round, so
        // two pings show whose rules are in force.
        std::unique_ptr<LanBlokerAbstract> newer(LanBlocker::getLanBlocker(Elsewhere, false));
        QVERIFY(newer);
        QCOMPARE(m_space->stateFile("pf.anchor.halvoren"),
                 QByteArray("block out on kxlan0\npass out from any to 198.51.100.20\n"
                            "pass out from any to 127.0.0.1/8\n"));
        // The newer one found pf on, but the older one turned it on.
        QVERIFY(SystemChangeRecord::read().firewallTurnedOn());
        QVERIFY(reaches(Elsewhere));
        QVERIFY(!reaches(Server, 1));

        m_space->clearCalls();
        older.reset();
        // The older one's end makes no call at all. Emptying the shared anchor here would remove
        // the newer one's rules.
        QVERIFY(pfCalls().isEmpty());
        QVERIFY(tableInForce());
        QVERIFY(reaches(Elsewhere));
        QVERIFY(!reaches(Server, 1));

        // The record has to outlast the first of the two, since a run killed now would still leave
        // rules behind.
        QVERIFY(SystemChangeRecord::read().hasFirewallAnchor());

        newer.reset();
        // The last one switches pf off although it found it on. What counts is the state before
        // the first blocker, which is kept beyond that object's life.
        QCOMPARE(pfCalls(), (QStringList{"-a halvoren -F rules", "-d"}));
        QCOMPARE(m_space->stateFile("pf.status"), QByteArray("Disabled\n"));
        QVERIFY(!tableInForce());
        QVERIFY(reaches(Server));
        QVERIFY(!SystemChangeRecord::read().hasFirewallAnchor());
    }

    // The rules a killed run left in force, with its record: the clean-up
    // run flushes them, and turns pf off only when that run turned it on.
    void leftoverRules_data()
    {
        QTest::addColumn<bool>("pfWasOn");
        QTest::newRow("pf was off") << false;
        QTest::newRow("pf was on") << true;
    }
    void leftoverRules()
    {
        QFETCH(bool, pfWasOn);
        needsNetwork();
        TestSupport::clearSettings();
        if (pfWasOn)
            QVERIFY(m_space->writeStateFile("pf.status", "Enabled\n"));
        // As a blocker loads its rules, recorded first.
        QTemporaryDir dir;
        // The loader names the rules file by its path, so the path is resolved first, in case the
        // temporary directory is reached through a link.
        const QString rules = QFileInfo(dir.path()).canonicalFilePath() + "/rules";
        const QString loader = QFileInfo(dir.path()).canonicalFilePath() + "/loader";
        QVERIFY(TestSupport::writeFile(rules, "block out on kxlan0\npass out from any to 127.0.0.1/8\n"));
        QVERIFY(TestSupport::writeFile(loader, LanBlocker::loaderText(LanBlocker::AnchorName, rules)));
        // The argument says whether this run turns pf on, the opposite of its having been on. It
        // is noted before loading, so that a run killed in between still leaves a trace.
        SystemChangeRecord::noteFirewallAnchor(!pfWasOn);
        // Loads the rules without a blocker object, so nothing takes them away at the end of a
        // scope, just as after a killed run.
        Kalvix().applyFireWallRules(LanBlocker::AnchorName, loader);
        QVERIFY(!reaches(Lan, 1));
        m_space->clearCalls();

        // The flag is read from the record before the clean-up, which empties that record.
        LanBlocker::removeLeftoverRules(SystemChangeRecord::read().firewallTurnedOn());
        const QStringList reset = pfWasOn ? QStringList{"-a halvoren -F rules"}
                                          : QStringList{"-a halvoren -F rules", "-d"};
        QCOMPARE(pfCalls(), reset);
        QCOMPARE(m_space->stateFile("pf.status"), pfWasOn ? QByteArray("Enabled\n") : QByteArray("Disabled\n"));
        QCOMPARE(m_space->stateFile("pf.anchor.halvoren"), QByteArray());
        QVERIFY(!tableInForce());
        QVERIFY(reaches(Lan));
        // With the record empty, a later start finds nothing to clean up.
        QVERIFY(SystemChangeRecord::read().isEmpty());
    }

    // Should the newer one go first, the older one's rules are in force
    // again for the rest of its life.
    void newerBlockerGoesFirst()
    {
        needsNetwork();
        std::unique_ptr<LanBlokerAbstract> older(LanBlocker::getLanBlocker(Server, true));
        QVERIFY(older);
        std::unique_ptr<LanBlokerAbstract> newer(LanBlocker::getLanBlocker(Elsewhere, false));
        QVERIFY(newer);
        // The older one lets the LAN through, so this drop shows that the newer one's rules have
        // taken over.
        QVERIFY(!reaches(Lan, 1));
        newer.reset();
        // The older one's full text is back, with its LAN line, so its rules have to be kept or
        // computed again for as long as it lives.
        QCOMPARE(m_space->stateFile("pf.anchor.halvoren"),
                 QByteArray("block out on kxlan0\npass out from any to 192.0.2.0/24\n"
                            "pass out from any to 203.0.113.10\npass out from any to 127.0.0.1/8\n"));
        // pf has to stay on here, because a blocker is still alive.
        QCOMPARE(m_space->stateFile("pf.status"), QByteArray("Enabled\n"));
        QVERIFY(reaches(Lan));
        QVERIFY(reaches(Server));
        QVERIFY(!reaches(Elsewhere, 1));
        older.reset();
        QCOMPARE(m_space->stateFile("pf.status"), QByteArray("Disabled\n"));
        QVERIFY(!tableInForce());
        QVERIFY(reaches(Elsewhere));
    }

    void noAddressNoRules_data()
    {
        QTest::addColumn<QString>("address");
        // A name is not looked up; the text has to be an address as it stands, and one with a port
        // after it is not.
        QTest::newRow("host name") << "vpn.example";
        QTest::newRow("empty") << "";
        QTest::newRow("address with port") << "203.0.113.10:1194";
    }

    void noAddressNoRules()
    {
        QFETCH(QString, address);
        needsNetwork();
        LogCapture log;
        // The caller gets a null pointer and no exception, so it has to check the result before
        // relying on a blocker.
        QVERIFY(!LanBlocker::getLanBlocker(address, true));
        QCOMPARE(log.matching("Firewall rules could not be added, vpn server address is invalid:"),
                 QStringList{"Firewall rules could not be added, vpn server address is invalid: " + address});
        // The address is checked before anything else: not even pf's state was asked for.
        QVERIFY(m_space->calls().isEmpty());
    }

    void temporaryDirectoryThroughALink()
    {
        needsNetwork();
        QTemporaryDir real;
        QTemporaryDir links;
        const QString link = links.filePath("tmp");
        QVERIFY(QFile::link(real.path(), link));
        // Set after both directories were made, so they lie in the usual place and just the
        // blocker's own files go through the link.
        qputenv("TMPDIR", QFile::encodeName(link));
        LogCapture log;
        std::unique_ptr<LanBlokerAbstract> blocker(LanBlocker::getLanBlocker(Server, true));
        QVERIFY(blocker);
        const QStringList starts = log.matching("ApplyFireWallRules halvoren ");
        QCOMPARE(starts.size(), 1);
        // The leading blank ties the match to the start of the argument, so the tool must have
        // been given the resolved path and not the one through the link.
        QVERIFY2(starts[0].contains(" " + QFileInfo(real.path()).canonicalFilePath() + "/"), qPrintable(starts[0]));
        blocker.reset();
        // Both files are gone.
        QVERIFY(QDir(real.path()).isEmpty());
    }

    void temporaryDirectoryPfCannotQuote()
    {
        needsNetwork();
        QTemporaryDir parent;
        const QString odd = parent.filePath("a\" from \"b");
        QVERIFY(QDir().mkpath(odd));
        qputenv("TMPDIR", QFile::encodeName(odd));
        LogCapture log;
        // The refusal by loaderText() is caught inside getLanBlocker() and becomes a log line and
        // a null pointer.
        QVERIFY(!LanBlocker::getLanBlocker(Server, true));
        QCOMPARE(log.matching("FireWall could not be enabled! Kalvix failed: ").size(), 1);
        QVERIFY(m_space->calls().isEmpty());
        // Temporary files are removed on the failing path too.
        QVERIFY(QDir(odd).isEmpty());
    }

    void tunInterfaceAsksWithTheRemotesHost()
    {
        needsNetwork();
        MacOSXAbstractionImpl os;
        const QSharedPointer<VpnInterface> tun = os.createOpenVpnTunInterface();
        QVERIFY(!tun->isNullVpnInterface());
        // No remote yet: its host is no address.
        QVERIFY(!tun->getLanBlocker(Server, true));
        QVERIFY(m_space->calls().isEmpty());

        tun->setRemote(Remote(Server, 1194, "udp"));
        std::unique_ptr<LanBlokerAbstract> blocker(tun->getLanBlocker("10.1.1.1", false));
        QVERIFY(blocker);
        QVERIFY(m_space->stateFile("pf.anchor.halvoren").contains("pass out from any to 203.0.113.10\n"));
        QVERIFY(!m_space->stateFile("pf.anchor.halvoren").contains("10.1.1.1"));
        blocker.reset();
        // An interface that stands for no VPN has no blocker to give, even for a valid address.
        QVERIFY(NullVpnInterface().getLanBlocker(Server, true) == nullptr);
    }
};

HALVOREN_BUNDLED_TEST_MAIN(TestLanBlocker)
#include "tst_lanblocker.moc"
