// The real tool in network namespaces made here, run by a caller without
// rights: routes and interface settings reach the namespace through the
// stand-ins, so traffic follows them; WireGuard interfaces are made, keyed,
// read and removed with the real wireguard-go and wg, which run with root
// only as their effective user and can be stopped by their caller; the
// latency probe measures a peer's answer.

#include "support/testsupport.h"

#include "helper-tool/kalvixfixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

using namespace KalvixFixture;

// Each test slot builds its own network namespaces, drives the tool through run() or runAll(), and
// then compares up to three views: the tool's exit status and text, what the ip command reports,
// and the record that table() returns. Where two namespaces are linked, the client's end is kxa
// and the tool runs there, while the peer only answers. The slots share nothing but the bundle,
// which is made once before them, so they don't depend on each other's order. Within a slot the
// order matters, because later checks rely on earlier settings having been made or undone.
class TestKalvixNetwork : public QObject
{
    Q_OBJECT

private:
    // Stays null when initTestCase skips; otherwise it must be set before any slot calls run().
    FakeBundle* m_bundle = nullptr;

    // Returns the result without judging it, so that a test can also expect a failure. The user
    // and the namespace travel as driver options, apart from the tool's own arguments.
    ToolRun run(const TestNamespace& ns, const QStringList& arguments) const
    {
        return m_bundle->run(arguments, nobody().driverOption() << "--netns" << ns.name());
    }

    // The wireguard-go that serves the interface, found by its command line.
    static pid_t wireGuardGo(const QString& name)
    {
        // The kernel ends each argument in /proc/<pid>/cmdline with a NUL byte, so this tail
        // matches only a whole program name followed by the interface as last argument. For utun42
        // it ends in "utun42" and NUL, which a process serving utun42s doesn't match. The NULs are
        // built with QByteArray(1, '\0') because a "\0" literal would be appended as an empty
        // string.
        const QByteArray tail = "/wireguard-go" + QByteArray(1, '\0') + name.toUtf8() + QByteArray(1, '\0');
        // Directories that are not processes have no cmdline to open, and a process may end
        // between the listing and the open; both are passed over.
        for (const QString& entry : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile cmdline("/proc/" + entry + "/cmdline");
            if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().endsWith(tail))
                return pid_t(entry.toInt());
        }
        return -1;
    }

    // The text is that of "ip route show", one family at a time: IPv6 routes appear only when "-6"
    // is passed.
    QString routes(const TestNamespace& ns, const QString& family = "-4") const
    {
        QByteArray output;
        ns.ip({family, "route", "show"}, &output);
        return QString::fromUtf8(output);
    }

    // Sends one echo request and waits at most a second for the reply, so an expected failure may
    // cost that second.
    bool reaches(const TestNamespace& ns, const QString& address) const
    {
        return ns.exec("ping", {"-c1", "-W1", address}) == 0;
    }

    // Commands run in the given order and the first that fails ends the list; its message carries
    // the command and the tool's error text.
    void runAll(const TestNamespace& ns, const QList<QStringList>& commands) const
    {
        for (const QStringList& command : commands) {
            const ToolRun result = run(ns, command);
            QVERIFY2(result.exitCode == 0, qPrintable(command.join(' ') + ": " + result.err));
        }
    }

private slots:
    // Qt Test runs this before the other slots, and a skip or failure here keeps all of them from
    // running.
    void initTestCase()
    {
        if (!isRoot())
            QSKIP("needs root: runs the set-uid Kalvix and makes network namespaces");
        m_bundle = new FakeBundle(FakeBundle::RealEngines);
        QVERIFY2(m_bundle->isValid(), qPrintable(m_bundle->error()));
    }

    // This runs after a skip too; deleting the null pointer then does nothing.
    void cleanupTestCase() { delete m_bundle; }

    // Each kind of route is added, checked and removed before the next, so that reachability
    // depends on one kind at a time and the final comparison with the starting state can hold.
    void hostAndQuarterRoutes()
    {
        // True goes to the namespaces where the tool reads or changes routes and interfaces; the
        // peers and both latency namespaces get false.
        TestNamespace client("rt", true);
        TestNamespace peer("rtp", false);
        QVERIFY2(client.isValid() && peer.isValid(), qPrintable(client.error() + peer.error()));
        QVERIFY(client.linkTo(peer, "10.77.0.1/24", "10.77.0.2/24"));
        QVERIFY(peer.ip({"addr", "add", "203.0.113.7/32", "dev", "lo"}));
        QVERIFY(peer.ip({"addr", "add", "198.51.100.9/32", "dev", "lo"}));
        // Taken after the link is up, so it already holds the link's own route.
        const QString before = routes(client);

        // The VPN server keeps its way out through the gateway.
        QVERIFY(!reaches(client, "203.0.113.7"));
        runAll(client, {{"ProtectHost", "203.0.113.7", "10.77.0.2"}});
        QVERIFY(routes(client).contains("203.0.113.7 via 10.77.0.2 dev kxa"));
        // The host was given as a bare address and is recorded with its full prefix, /32.
        QCOMPARE(client.table("routes"), (QList<QStringList>{{"inet", "203.0.113.7/32", "10.77.0.2", "kxa", "unicast"}}));
        QVERIFY(reaches(client, "203.0.113.7"));
        runAll(client, {{"ReleaseHost", "203.0.113.7"}});
        QVERIFY(!reaches(client, "203.0.113.7"));

        // The four quarters draw everything to the gateway, and go again.
        runAll(client, {{"Add4SplittedRouteToGateway", "10.77.0.2", "1"}, {"Add4SplittedRouteToGateway", "10.77.0.2", "2"},
                        {"Add4SplittedRouteToGateway", "10.77.0.2", "3"}, {"Add4SplittedRouteToGateway", "10.77.0.2", "4"}});
        for (const QString quarter : {"0.0.0.0/2", "64.0.0.0/2", "128.0.0.0/2", "192.0.0.0/2"})
            QVERIFY2(routes(client).contains(quarter + " via 10.77.0.2 dev kxa"), qPrintable(routes(client)));
        // 198 is above 192, so it is the fourth quarter that carries this address.
        QVERIFY(reaches(client, "198.51.100.9"));
        runAll(client, {{"Remove4SplittedRoute", "1"}, {"Remove4SplittedRoute", "2"}, {"Remove4SplittedRoute", "3"},
                        {"Remove4SplittedRoute", "4"}});
        QVERIFY(!reaches(client, "198.51.100.9"));

        // The interface form has no gateway, hence no "via" in the listing; the same removal
        // command serves both forms.
        runAll(client, {{"Add4SplittedRouteToInterface", "kxa", "2"}});
        QVERIFY(routes(client).contains("64.0.0.0/2 dev kxa"));
        runAll(client, {{"Remove4SplittedRoute", "2"}});

        // The kill switch's halves.
        runAll(client, {{"AddSimpleSplittedRouteToBlackhole", "1"}, {"AddSimpleSplittedRouteToBlackhole", "2"},
                        {"AddSimpleSplittedIPV6RouteToUnreachable", "1"},
                        {"AddSimpleSplittedIPV6RouteToUnreachable", "2"}});
        // A blackhole route drops packets silently, while an unreachable route reports an error to
        // the sender.
        QVERIFY(routes(client).contains("blackhole 0.0.0.0/1"));
        QVERIFY(routes(client).contains("blackhole 128.0.0.0/1"));
        QVERIFY(routes(client, "-6").contains("unreachable ::/1"));
        QVERIFY(routes(client, "-6").contains("unreachable 8000::/1"));
        // Two halves for each family and nothing else: the host and quarter routes removed above
        // must have left the record as well.
        QCOMPARE(client.table("routes").size(), 4);
        runAll(client, {{"RemoveSimpleSplittedRouteToBlackhole", "1"}, {"RemoveSimpleSplittedRouteToBlackhole", "2"},
                        {"RemoveSimpleSplittedIPV6RouteToUnreachable", "1"},
                        {"RemoveSimpleSplittedIPV6RouteToUnreachable", "2"}});
        QVERIFY(!routes(client, "-6").contains("unreachable"));

        // IPv6 host and quarter routes.
        QVERIFY(client.ip({"-6", "addr", "add", "fd77::1/64", "dev", "kxa", "nodad"}));
        // The gateway fd77::2 is on the link only because of the fd77::1/64 address just added,
        // and nodad lets that address be used at once instead of after duplicate address
        // detection. Quarter 4 has both top bits set, which gives c000::/2.
        runAll(client, {{"ProtectHostIPv6", "2001:db8::7", "fd77::2"}, {"Add4SplittedIPv6RouteToInterface", "kxa", "4"}});
        QVERIFY(routes(client, "-6").contains("2001:db8::7 via fd77::2 dev kxa"));
        QVERIFY(routes(client, "-6").contains("c000::/2 dev kxa"));
        runAll(client, {{"ReleaseHostIPv6", "2001:db8::7"}, {"Remove4SplittedIPv6Route", "4"}});
        QVERIFY(!routes(client, "-6").contains("2001:db8::7"));

        // What the namespace had, it has again, and the record is empty.
        QCOMPARE(routes(client), before);
        // The route listing compared above is IPv4 only; the record covers both families.
        QCOMPARE(client.table("routes"), QList<QStringList>());

        // A route that is not there cannot go twice.
        const ToolRun again = run(client, {"ReleaseHost", "203.0.113.7"});
        // run() is used directly here because runAll() would take the expected status 1 as a
        // failure.
        QCOMPARE(again.exitCode, 1);
        QVERIFY(again.err.contains("not in table"));
    }

    void defaultRoute()
    {
        TestNamespace client("dr", true);
        TestNamespace peer("drp", false);
        QVERIFY2(client.isValid() && peer.isValid(), qPrintable(client.error() + peer.error()));
        QVERIFY(client.linkTo(peer, "10.76.0.1/24", "10.76.0.2/24"));
        // The link's own subnet route exists already, but it must not count as a default route.
        ToolRun result = run(client, {"CheckDefaultRoute"});
        QCOMPARE(result.exitCode, 1);
        QCOMPARE(result.err, QByteArray("route: writing to routing socket: not in table\n"));
        // Added with ip and not by the tool, so the check has to find a route it did not make.
        QVERIFY(client.ip({"route", "add", "default", "via", "10.76.0.2"}));
        result = run(client, {"CheckDefaultRoute"});
        QCOMPARE(result.exitCode, 0);
        // Only the opening lines are compared, including their exact spacing; whatever follows the
        // interface line is left open.
        QVERIFY(result.out.startsWith("   route to: default\ndestination: default\n       mask: default\n"
                                      "    gateway: 10.76.0.2\n  interface: kxa\n"));
    }

    void interfaceSettings()
    {
        TestNamespace client("if", true);
        TestNamespace peer("ifp", false);
        QVERIFY2(client.isValid() && peer.isValid(), qPrintable(client.error() + peer.error()));
        QVERIFY(client.linkTo(peer, "10.55.0.1/24", "10.55.0.2/24"));
        QVERIFY(peer.ip({"addr", "add", "10.88.0.2/32", "dev", "kxb"}));
        QVERIFY(peer.ip({"route", "add", "10.88.0.1/32", "dev", "kxb"}));
        QByteArray output;

        // A point-to-point address: the far end is reached through it.
        QVERIFY(!reaches(client, "10.88.0.2"));
        runAll(client, {{"SetIPv4Address", "kxa", "10.88.0.1", "255.255.255.255", "10.88.0.2"}});
        client.ip({"-4", "addr", "show", "dev", "kxa"}, &output);
        QVERIFY2(output.contains("inet 10.88.0.1 peer 10.88.0.2/32"), output.constData());
        QVERIFY(reaches(client, "10.88.0.2"));
        // Only the local address is named; the route to the far end goes with it.
        runAll(client, {{"DeleteIPv4Address", "kxa", "10.88.0.1"}});
        QVERIFY(!reaches(client, "10.88.0.2"));
        client.ip({"-4", "addr", "show", "dev", "kxa"}, &output);
        QVERIFY(!output.contains("10.88.0.1"));

        // IPv6 takes a prefix length where the IPv4 command takes a dotted mask.
        runAll(client, {{"SetIPv6Address", "kxa", "fd88::1", "64"}});
        client.ip({"-6", "addr", "show", "dev", "kxa"}, &output);
        QVERIFY(output.contains("inet6 fd88::1/64"));
        runAll(client, {{"DeleteIPv6Address", "kxa", "fd88::1"}});
        client.ip({"-6", "addr", "show", "dev", "kxa"}, &output);
        QVERIFY(!output.contains("fd88::1"));

        runAll(client, {{"setInterfaceMtu", "kxa", "1300"}});
        client.ip({"link", "show", "kxa"}, &output);
        QVERIFY(output.contains("mtu 1300"));
        // Taken down first, so that SetInterfaceUp has something to change.
        QVERIFY(client.ip({"link", "set", "kxa", "down"}));
        runAll(client, {{"SetInterfaceUp", "kxa"}});
        client.ip({"link", "show", "kxa"}, &output);
        // The comma ties the match to the flag list; "state UP" and LOWER_UP don't contain it.
        QVERIFY(output.contains(",UP"));

        // The addresses set and deleted above leave no entry, so only the MTU and the up state
        // remain.
        QCOMPARE(client.table("interfaces"), (QList<QStringList>{{"kxa", "mtu", "1300"}, {"kxa", "up"}}));

        ToolRun result = run(client, {"SetInterfaceUp", "nosuch0"});
        QCOMPARE(result.exitCode, 1);
        QCOMPARE(result.err, QByteArray("ifconfig: interface nosuch0 does not exist\n"));
        result = run(client, {"DeleteIPv4Address", "kxa", "10.99.9.9"});
        QCOMPARE(result.exitCode, 1);
        QCOMPARE(result.err, QByteArray("ifconfig: ioctl (SIOCDIFADDR): Can't assign requested address\n"));
    }

    void wireGuardInterface()
    {
        TestNamespace client("wg", true);
        QVERIFY2(client.isValid(), qPrintable(client.error()));
        // The control sockets lie in a directory that network namespaces don't separate, so the
        // process id keeps parallel runs apart. The remainder keeps the name short: process 123456
        // gives utun23456, and even with the "s" added later it is within Linux's 15 characters.
        const QString name = QString("utun%1").arg(::getpid() % 100000);
        const QString socket = "/var/run/wireguard/" + name + ".sock";
        const UserDirectory files(nobody());
        QVERIFY(files.isValid());
        // firstKey goes in with the configuration file and must later give way to ownKey. The
        // peer's private key is thrown away once its public key is derived, so no real peer
        // exists.
        const QString firstKey = wg({"genkey"});
        const QString ownKey = wg({"genkey"});
        const QString peerKey = wg({"pubkey"}, wg({"genkey"}).toUtf8());
        const QString presharedKey = wg({"genpsk"});
        files.write("wg.conf", ("[Interface]\nPrivateKey = " + firstKey + "\nListenPort = 51999\n").toUtf8());
        files.write("private.key", ownKey.toUtf8());
        files.write("psk", presharedKey.toUtf8());
        const QString helpers = m_bundle->helpers();

        runAll(client, {{"AddWireGuardInterface", helpers + "wireguard-go", name}});
        // Checked without waiting: the command may return only once the interface and its socket
        // exist.
        QVERIFY(client.ip({"link", "show", name}));
        QVERIFY(QFile::exists(socket));

        // The file comes first and the separate key after it. The readout below proves both: the
        // public key belongs to ownKey, while port 51999 still comes from the file.
        runAll(client, {{"SetWireGuardConfFile", helpers + "wg", name, files.filePath("wg.conf")},
                        {"SetWireGuardPrivateKey", helpers + "wg", name, files.filePath("private.key")},
                        {"SetWireGuardPeer", helpers + "wg", name, peerKey, files.filePath("psk"), "10.99.0.0/24,fd99::/64",
                         "10.77.0.2", "51820", "25"},
                        {"SetIPv4Address", name, "10.99.0.2", "255.255.255.255", "10.99.0.2"},
                        {"setInterfaceMtu", name, "1380"}});

        ToolRun result = run(client, {"GetWireGuardInterfaceInfo", helpers + "wg", name});
        QCOMPARE(result.exitCode, 0);
        const QStringList lines = QString::fromUtf8(result.out).split('\n', Qt::SkipEmptyParts);
        // One line for the interface and one for its single peer, with fields separated by tabs.
        QCOMPARE(lines.size(), 2);
        // The key itself never leaves the tool.
        QCOMPARE(lines[0], "(hidden)\t" + wg({"pubkey"}, ownKey.toUtf8()) + "\t51999\toff");
        QCOMPARE(lines[1], peerKey + "\t" + presharedKey + "\t10.77.0.2:51820\t10.99.0.0/24,fd99::/64\t0\t0\t0\t25");

        result = run(client, {"GetWireGuardTransferInfo", helpers + "wg", name});
        QCOMPARE(result.out, (peerKey + "\t0\t0\n").toUtf8());
        result = run(client, {"GetWireGuardHandShakeInfo", helpers + "wg", name});
        QCOMPARE(result.out, (peerKey + "\t0\n").toUtf8());

        QByteArray output;
        client.ip({"addr", "show", "dev", name}, &output);
        QVERIFY(output.contains("inet 10.99.0.2") && output.contains("mtu 1380"));

        runAll(client, {{"RemoveWireGuardPeer", helpers + "wg", name, peerKey}});
        result = run(client, {"GetWireGuardInterfaceInfo", helpers + "wg", name});
        // Only the interface's own line is left once the peer is gone.
        QCOMPARE(result.out.count('\n'), 1);

        // Without its control socket wireguard-go ends and the interface goes.
        runAll(client, {{"RemoveWireGuardInterface", name}});
        QVERIFY(!QFile::exists(socket));
        // The socket is gone when the command returns, but wireguard-go ends in its own time, so
        // the interface is polled for up to five seconds. The loop also stops on timeout, which is
        // why the check is repeated after it.
        QElapsedTimer waited;
        waited.start();
        while (client.ip({"link", "show", name}) && waited.elapsed() < 5000)
            QThread::msleep(50);
        QVERIFY(!client.ip({"link", "show", name}));
        QFile::remove(socket);

        // The caller can stop the wireguard-go it started; nobody else can.
        const QString second = name + "s";
        runAll(client, {{"AddWireGuardInterface", helpers + "wireguard-go", second}});
        QVERIFY(client.ip({"link", "show", second}));
        const pid_t daemon = wireGuardGo(second);
        // Must come before the kills: wireGuardGo() returns -1 when it finds nothing, and kill()
        // takes -1 as every process the sender may signal.
        QVERIFY(daemon > 0);
        QFile status(QString("/proc/%1/status").arg(daemon));
        QVERIFY(status.open(QIODevice::ReadOnly));
        const QByteArray ids = status.readAll();
        // The four numbers are the real, effective, saved and file system user ids. An
        // unprivileged sender may signal a process only if its own real or effective id equals the
        // target's real or saved one, so the real id 65534 is what lets the caller stop a program
        // that otherwise acts as root.
        QVERIFY2(ids.contains("\nUid:\t65534\t0\t0\t0\n"), ids.constData());
        // The refused attempt comes first, while the process is surely still there to refuse it.
        QCOMPARE(killAs(anotherUser(), daemon, SIGTERM), EPERM);
        QCOMPARE(killAs(nobody(), daemon, SIGTERM), 0);
        // It ends by itself: the interface and its control socket go, in
        // either order.
        const QString secondSocket = "/var/run/wireguard/" + second + ".sock";
        // The timer still counts from the first wait, so it has to start over.
        waited.restart();
        // Generous: a loaded machine may keep the ending program waiting.
        while ((client.ip({"link", "show", second}) || QFile::exists(secondSocket)) && waited.elapsed() < 30000)
            QThread::msleep(50);
        QVERIFY(!client.ip({"link", "show", second}));
        QVERIFY(!QFile::exists(secondSocket));
    }

    void latencyCheck()
    {
        TestNamespace client("lat", false);
        TestNamespace peer("latp", false);
        QVERIFY2(client.isValid() && peer.isValid(), qPrintable(client.error() + peer.error()));
        QVERIFY(client.linkTo(peer, "10.66.0.1/24", "10.66.0.2/24"));

        // Both rounds expect the same result, whether or not the responder gets --foreign-first.
        for (const bool foreignFirst : {false, true}) {
            QProcess responder;
            responder.start(KALVIX_TEST_RESPONDER, QStringList{"--netns", peer.name(), "--delay", "25"}
                                                       << (foreignFirst ? QStringList{"--foreign-first"} : QStringList()));
            // The probe must not start before the responder reports that it is ready, or its
            // request could go unanswered.
            QVERIFY(responder.waitForReadyRead(5000));
            QCOMPARE(responder.readLine(), QByteArray("ready\n"));

            const ToolRun result = run(client, {"LatencyCheck", "10.66.0.2", "2000000"});
            // Stopped and waited for before the checks, so that no responder is left for the next
            // round or for the unanswered probe after the loop.
            responder.kill();
            responder.waitForFinished();
            QCOMPARE(result.exitCode, 0);
            const QRegularExpressionMatch line = QRegularExpression("^Ping time:(\\d+)\n$").match(QString::fromUtf8(result.out));
            QVERIFY2(line.hasMatch(), result.out.constData());
            const int milliseconds = line.captured(1).toInt();
            // The responder is told to delay by 25, so a smaller figure could not be its answer.
            // The upper bound is loose to allow for a slow machine, yet well below the timeout of
            // 2000000 microseconds, or two seconds.
            QVERIFY2(milliseconds >= 25 && milliseconds < 1000, result.out.constData());
            // The same figure must appear here and on standard output.
            QCOMPARE(result.err, ("Sending 32 bytes to 10.66.0.2...52 bytes from 10.66.0.2, icmp_seq 0, 1 hop, time: "
                                  + QString::number(milliseconds) + " ms.LatencyCheck cleanup")
                                     .toUtf8());
        }

        // Nobody answers now: no result line, and still status 0.
        ToolRun result = run(client, {"LatencyCheck", "10.66.0.2", "300000"});
        QCOMPARE(result.exitCode, 0);
        // Since the status is 0 either way, the empty standard output is what tells a caller that
        // there was no answer.
        QCOMPARE(result.out, QByteArray());
        QCOMPARE(result.err, QByteArray("Sending 32 bytes to 10.66.0.2...Server not reachable (300000microsec timeout "
                                        "expired)LatencyCheck cleanup"));

        // The .invalid domain is reserved and never resolves, so the probe ends before it sends
        // anything.
        result = run(client, {"LatencyCheck", "nonexistent.invalid", "300000"});
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.out, QByteArray());
        QCOMPARE(result.err, QByteArray("Failed to resolve nonexistent.invalidLatencyCheck cleanup"));
    }
};

// The class is declared in a .cpp file, so its moc file has to be included after it, or the
// Q_OBJECT parts would be undefined at link time.
HALVOREN_TEST_MAIN(TestKalvixNetwork)
#include "tst_kalvixnetwork.moc"
