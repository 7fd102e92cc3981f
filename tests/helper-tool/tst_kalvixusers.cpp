// Two local users against each other on the installed set-uid tool, in a
// network namespace of the test's own: user A runs its steps, user B (another
// plain account) replays them with A's ports and interface, or with other
// programs of the bundle. B never has an engine taken for A's, never runs a
// program a command is not made for, never reads, re-points or removes A's
// WireGuard interface, and never stops A's DNS change through the
// networksetup stand-in; A keeps every step.

#include "support/testsupport.h"

#include "fixtures/listenercrowd.h"
#include "helper-tool/kalvixfixture.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopedPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <sys/stat.h>
#include <unistd.h>

using namespace KalvixFixture;

namespace {

const QByteArray ClientConfig = "client\ndev tun\nnobind\nremote 192.0.2.1\nauth-user-pass\n<ca>\ncertificate\n</ca>\n";
const QString PeerKey = "hFrg0jyjbMGn37CQBXC6jvsB2E7iCvhWjAn8xD21SGo=";
// A key that A's interface has no peer for: B's attempt with it would add a second peer, while the
// attempt with A's own peer key would re-point the existing one.
const QString OtherPeerKey = "FpCyhws9cxwWoV4xELtfJvjJN+zQVRPISllRWgeopVE=";

// The line break belongs to the report: illegal("ManagementPort", "4000") gives
// "IllegalArgumentException: ManagementPort=4000" and a newline, so a longer port number cannot
// pass for this one when the end of the output is compared.
QByteArray illegal(const QString& name, const QString& value)
{
    return ("IllegalArgumentException: " + name + "=" + value + "\n").toUtf8();
}

} // namespace

class TestKalvixUsers : public QObject
{
    Q_OBJECT

private:
    const User m_a = anotherUser();
    const User m_b = nobody();
    FakeBundle* m_engines = nullptr;   // the real engines
    FakeBundle* m_recorders = nullptr; // engines that only record
    TestNamespace* m_namespace = nullptr;
    UserDirectory* m_filesA = nullptr;
    UserDirectory* m_filesB = nullptr;

    // Puts both the user switch and the namespace in front of a run, so a tool started without
    // these options would look at other ports and interfaces than the listeners of this test.
    // Needs m_namespace, so it cannot be used before initTestCase() is through.
    QStringList options(const User& user) const { return user.driverOption() << "--netns" << m_namespace->name(); }

    // Waits for the tool and returns its exit code and output. Where two runs must overlap, or the
    // test has to talk to a running engine, the tests call start() on the bundle with the same
    // options instead.
    ToolRun as(const User& user, const QStringList& arguments, const FakeBundle& bundle) const
    {
        return bundle.run(arguments, options(user));
    }

    QStringList openVpn(const FakeBundle& bundle, const UserDirectory& files, quint16 port) const
    {
        return {"OpenVPN", bundle.helpers() + "openvpn", files.path(), "client.ovpn", QString::number(port), "false",
                "false", "AES-256-GCM", "", "", "", "", "", "direct", "", "1", "false", "1", "192.0.2.1", "1.2", "0"};
    }

    // Takes the command port first and the status port second; the tool reports them as
    // cmd_fd_port and cmd_fd_write_port. The program is the recorder, so an accepted call leaves
    // its arguments behind and makes no VPN connection.
    QStringList openConnect(quint16 command, quint16 status) const
    {
        return {"OpenConnect", m_recorders->helpers() + "openconnect", "https://vpn.example:443/", "true",
                QString::number(command), QString::number(status), m_recorders->script(), "false", "30"};
    }

    // A refusal is more than a failed run: the tool must have ended by itself, with 255 and
    // nothing on standard output, so that no state leaks beside the error. Only the end of
    // standard error is compared, which leaves room for lines before the report.
    static bool refused(const ToolRun& run, const QByteArray& report)
    {
        return run.finished && run.exitCode == 255 && run.out.isEmpty() && run.err.endsWith(report);
    }

private slots:
    void initTestCase()
    {
        // A skip in initTestCase() skips every test function of the class, so none of them meets
        // the null pointers.
        if (!isRoot())
            QSKIP("needs root: runs the set-uid Kalvix as two unprivileged users in a network namespace");
        m_engines = new FakeBundle(FakeBundle::RealEngines);
        // Each fixture is checked before the next is made. A failed check returns at once and
        // leaves the later pointers null, which cleanupTestCase() can cope with.
        QVERIFY2(m_engines->isValid(), qPrintable(m_engines->error()));
        m_recorders = new FakeBundle(FakeBundle::Recorders);
        QVERIFY2(m_recorders->isValid(), qPrintable(m_recorders->error()));
        m_namespace = new TestNamespace("usr", true);
        QVERIFY2(m_namespace->isValid(), qPrintable(m_namespace->error()));
        m_filesA = new UserDirectory(m_a);
        m_filesB = new UserDirectory(m_b);
        QVERIFY(m_filesA->isValid() && m_filesB->isValid());
        // Both users get the same configuration under the same name, so that their OpenVPN
        // commands differ in the directory and, where a test wants it, the port, and a refusal of
        // B cannot come from a missing file.
        m_filesA->write("client.ovpn", ClientConfig);
        m_filesB->write("client.ovpn", ClientConfig);
    }

    // Qt Test calls this after a skipped or failed initTestCase() too; deleting a pointer that is
    // still null does nothing. The order is the reverse of the creation.
    void cleanupTestCase()
    {
        delete m_filesB;
        delete m_filesA;
        delete m_namespace;
        delete m_recorders;
        delete m_engines;
    }

    // B starts its own engine with A's management port at the same moment
    // as A, twenty times over: B's is never started, A's engine is the one
    // and only that reaches A's listener each time. B's own listener serves
    // B as before.
    void managementPortNeverTakenOver()
    {
        QTcpServer listener;
        // Port 0 lets the system choose a free port. The listener is opened as A, since its owner
        // is what the tool's decision turns on.
        QVERIFY(m_namespace->listenInside(listener, 0, &m_a));
        const quint16 port = listener.serverPort();
        for (int round = 0; round < 20; ++round) {
            // start() does not wait, so the tool's checks for A and for B can overlap; twenty
            // rounds give the two runs different timings.
            QScopedPointer<QProcess> a(m_engines->start(openVpn(*m_engines, *m_filesA, port), options(m_a)));
            QScopedPointer<QProcess> b(m_engines->start(openVpn(*m_engines, *m_filesB, port), options(m_b)));

            // B is waited for first, while A's engine is still running: the refusal must not
            // depend on A being finished. A's connection can wait in the listener's queue
            // meanwhile.
            QVERIFY(b->waitForFinished(30000));
            const QByteArray bErr = b->readAllStandardError();
            QCOMPARE(b->exitCode(), 255);
            QVERIFY2(bErr.endsWith(illegal("ManagementPort", QString::number(port))), bErr.constData());
            QCOMPARE(b->readAllStandardOutput(), QByteArray());

            // B's tool has already ended with its refusal here, so the connection taken from the
            // queue is expected to be A's engine.
            QVERIFY2(listener.waitForNewConnection(15000), a->readAll().constData());
            QScopedPointer<QTcpSocket> management(listener.nextPendingConnection());
            QByteArray received;
            // The greeting may arrive in several pieces, so they are collected until the hold
            // notice, at which the engine waits for a command.
            while (!received.contains(">HOLD:") && management->waitForReadyRead(10000))
                received += management->readAll();
            // The first bytes must be OpenVPN's own greeting, which shows that the engine itself
            // is at the other end.
            QVERIFY2(received.startsWith(">INFO:OpenVPN Management Interface"), received.constData());
            management->write("signal SIGTERM\n");
            // No event loop runs here and waiting for the process does not serve this socket, so
            // the command has to be pushed out by hand; otherwise the engine would stay on hold
            // and the wait below would run out.
            management->flush();
            QVERIFY(a->waitForFinished(15000));
            QCOMPARE(a->exitCode(), 0);
            // A second connection in the queue would mean that another engine had reached A's
            // listener in this round.
            QVERIFY(!listener.hasPendingConnections());
        }

        // The counterpart to the rounds: the same command as B, with a port that B listens on
        // itself, must start the engine. Without it a tool that refused B everything would pass.
        QTcpServer own;
        QVERIFY(m_namespace->listenInside(own, 0, &m_b));
        QScopedPointer<QProcess> b(m_engines->start(openVpn(*m_engines, *m_filesB, own.serverPort()), options(m_b)));
        QVERIFY2(own.waitForNewConnection(15000), b->readAll().constData());
        QScopedPointer<QTcpSocket> management(own.nextPendingConnection());
        QVERIFY(management->waitForReadyRead(10000));
        management->write("signal SIGTERM\n");
        management->flush();
        QVERIFY(b->waitForFinished(15000));
        QVERIFY(!listener.hasPendingConnections());
    }

    // Whose listeners a connection to the management port on 127.0.0.1 may
    // reach: A's engine starts only when all of them are A's. B's at
    // 127.0.0.1, at either wildcard ("::" listens on IPv6 alone, "any" on
    // both families) is refused; B's thousands at other loopback addresses
    // (127.0.1.0 upward) count for nothing, neither beside A's listener nor
    // beside B's own.
    void listenersOnTheManagementPort_data()
    {
        QTest::addColumn<bool>("ownedByA");
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("crowd"); // B's listeners at other loopback addresses
        QTest::newRow("A's, B's 5,000 at other loopback addresses") << true << "127.0.0.1" << 5000;
        QTest::newRow("A's dual-stack wildcard") << true << "any" << 0;
        QTest::newRow("B's, beside 5,000 more of B's elsewhere") << false << "127.0.0.1" << 5000;
        QTest::newRow("B's wildcard") << false << "0.0.0.0" << 0;
        QTest::newRow("B's IPv6 wildcard, beside 5,000 of B's elsewhere") << false << "::" << 5000;
        QTest::newRow("B's dual-stack wildcard") << false << "any" << 0;
    }

    void listenersOnTheManagementPort()
    {
        QFETCH(bool, ownedByA);
        QFETCH(QString, address);
        QFETCH(int, crowd);
        QTcpServer listener;
        // "any" is this table's own word and not an address QHostAddress can parse, so it is
        // mapped to the dual-stack wildcard; the other rows are parsed as written.
        const QHostAddress at = address == "any" ? QHostAddress(QHostAddress::Any) : QHostAddress(address);
        QVERIFY(m_namespace->listenInside(listener, 0, ownedByA ? &m_a : &m_b, at));
        const quint16 port = listener.serverPort();
        // The crowd runs with B's user and group ids inside the namespace and uses the port just
        // given to the listener, so it can be started only after the listener and must stand
        // before the tool looks.
        ListenerCrowd others(CONNECTION_FLOOD, m_b.uid, m_b.gid, {"ip", "netns", "exec", m_namespace->name()});
        QVERIFY(others.listen(port, crowd));
        // The rows share the recorders: without this, a refused row would find the arguments of an
        // accepted row before it.
        m_recorders->clearRecords();
        const ToolRun run = as(m_a, openVpn(*m_recorders, *m_filesA, port), *m_recorders);
        if (ownedByA) {
            // Where a command gets as far as running its recorder, these tests expect exit code 7,
            // which tells it apart from a refusal with 255 and from a wrong program with 10.
            QVERIFY2(run.exitCode == 7, run.err.constData());
            QVERIFY(m_recorders->recordedArguments("openvpn").contains(QString::number(port)));
        } else {
            QVERIFY2(refused(run, illegal("ManagementPort", QString::number(port))), run.err.constData());
            QCOMPARE(m_recorders->recordedArguments("openvpn"), QStringList());
        }
    }

    // The two command ports of OpenConnect: either of A's in B's hands is
    // refused and nothing is started; A's own pair starts the engine.
    void openConnectPortsOfAnotherUser()
    {
        QTcpServer commandA;
        QTcpServer statusA;
        QTcpServer commandB;
        QVERIFY(m_namespace->listenInside(commandA, 0, &m_a) && m_namespace->listenInside(statusA, 0, &m_a)
                && m_namespace->listenInside(commandB, 0, &m_b));
        m_recorders->clearRecords();

        // Both ports are A's, and the report names the command port. The next call passes B's own
        // command port, so the check gets as far as the status port and must name that one.
        ToolRun run = as(m_b, openConnect(commandA.serverPort(), statusA.serverPort()), *m_recorders);
        QVERIFY2(refused(run, illegal("cmd_fd_port", QString::number(commandA.serverPort()))), run.err.constData());
        run = as(m_b, openConnect(commandB.serverPort(), statusA.serverPort()), *m_recorders);
        QVERIFY2(refused(run, illegal("cmd_fd_write_port", QString::number(statusA.serverPort()))), run.err.constData());
        // One look after both refusals is enough, as the record was cleared before the first of
        // them.
        QCOMPARE(m_recorders->recordedArguments("openconnect"), QStringList());

        // The same two ports that B was refused, now from their owner, show that the refusals were
        // about the user and not about the ports.
        run = as(m_a, openConnect(commandA.serverPort(), statusA.serverPort()), *m_recorders);
        QCOMPARE(run.exitCode, 7);
        QVERIFY(m_recorders->recordedArguments("openconnect").contains(QString::number(statusA.serverPort())));
    }

    // Each command runs its own program and no other of the tool's
    // directory, whoever asks; with its own program it runs for A.
    void onlyTheCommandsOwnProgram_data()
    {
        // The words with "@" stand for values that exist only once the test function runs or that
        // differ between A and B; it replaces them for each run. RemoveWireGuardInterface has no
        // row because it takes no program path.
        QTest::addColumn<QStringList>("command");
        QTest::addColumn<QString>("program");
        QTest::addColumn<QByteArray>("report");
        const QString file = "@files/wg.conf";
        QTest::newRow("OpenVPN") << QStringList{"OpenVPN", "@program", "@files", "client.ovpn", "@port", "false", "false",
                                                "AES-256-GCM", "", "", "", "", "", "direct", "", "1", "false", "0",
                                                "1.2", "0"}
                                 << "openvpn" << QByteArray("OpenVpn: Err 404\n");
        QTest::newRow("OpenConnect") << QStringList{"OpenConnect", "@program", "https://vpn.example/", "true", "@port",
                                                    "@port", "@script", "false", "30"}
                                     << "openconnect" << QByteArray("OpenConnect: Err 404\n");
        const QByteArray wireGuard = "WireGuard: Err 404\n";
        QTest::newRow("AddWireGuardInterface") << QStringList{"AddWireGuardInterface", "@program", "@interface"}
                                               << "wireguard-go" << wireGuard;
        QTest::newRow("SetWireGuardConfFile") << QStringList{"SetWireGuardConfFile", "@program", "@interface", file}
                                              << "wg" << wireGuard;
        QTest::newRow("SetWireGuardPrivateKey") << QStringList{"SetWireGuardPrivateKey", "@program", "@interface", file}
                                                << "wg" << wireGuard;
        QTest::newRow("SetWireGuardPeer") << QStringList{"SetWireGuardPeer", "@program", "@interface", PeerKey, "",
                                                         "0.0.0.0/0", "198.51.100.2", "51820", "25"}
                                          << "wg" << wireGuard;
        for (const char* word : {"GetWireGuardInterfaceInfo", "GetWireGuardTransferInfo", "GetWireGuardHandShakeInfo"})
            QTest::newRow(word) << QStringList{word, "@program", "@interface"} << "wg" << wireGuard;
        QTest::newRow("RemoveWireGuardPeer") << QStringList{"RemoveWireGuardPeer", "@program", "@interface", PeerKey}
                                             << "wg" << wireGuard;
    }

    void onlyTheCommandsOwnProgram()
    {
        QFETCH(QStringList, command);
        QFETCH(QString, program);
        QFETCH(QByteArray, report);
        // The bundle's other programs, as the application's bundle has them.
        for (const char* other : {"openvpn-engine", "stunnel_5_57", "ss-local", "wstunnel-7_9_2"}) {
            // The bundle is shared by the rows, so the extra programs are installed by the first
            // row and found by the later ones.
            if (!QFile::exists(m_recorders->helpers() + other))
                QVERIFY(m_recorders->installHelper(KALVIX_TEST_RECORDER, other));
        }
        m_filesA->write("wg.conf", "[Interface]\n");
        m_filesB->write("wg.conf", "[Interface]\n");
        QTcpServer listenerA;
        QTcpServer listenerB;
        QVERIFY(m_namespace->listenInside(listenerA, 0, &m_a) && m_namespace->listenInside(listenerB, 0, &m_b));
        // Fills in the given user's own files and listener. B must come with a port of its own, or
        // the refusal could be about the port instead of the program. The process id keeps the
        // interface name short: 1234567 gives "kxp34567", within Linux's limit of 15 characters.
        const auto expanded = [&](const QString& path, const UserDirectory& files, const QTcpServer& listener) {
            QStringList list = command;
            for (QString& argument : list) {
                argument.replace("@program", path);
                argument.replace("@files", files.path());
                argument.replace("@port", QString::number(listener.serverPort()));
                argument.replace("@script", m_recorders->script());
                argument.replace("@interface", QString("kxp%1").arg(::getpid() % 100000));
            }
            return list;
        };

        const QStringList programs = QDir(m_recorders->helpers()).entryList(QDir::Files);
        // Keeps the loop below from passing merely because the directory was empty or nearly so.
        QVERIFY(programs.size() >= 9);
        for (const QString& other : programs) {
            if (other == program)
                continue;
            m_recorders->clearRecords();
            const ToolRun run = as(m_b, expanded(m_recorders->helpers() + other, *m_filesB, listenerB), *m_recorders);
            // Here the whole of standard error must equal the report, unlike in refused(): an
            // additional line would already be a failure.
            QVERIFY2(run.finished && run.exitCode == 10 && run.err == report,
                     qPrintable(other + ": " + QString::number(run.exitCode) + " " + run.err));
            // Looks at the whole record directory rather than at one name, so a start of any other
            // recorder would be noticed too.
            QVERIFY2(QDir(m_recorders->path() + "/records").isEmpty(), qPrintable(other));
        }

        m_recorders->clearRecords();
        const ToolRun run = as(m_a, expanded(m_recorders->helpers() + program, *m_filesA, listenerA), *m_recorders);
        QVERIFY2(run.exitCode == 7, run.err.constData());
        // value(0) gives an empty string when nothing was recorded, so the comparison fails
        // instead of reading past the end. The first entry is the full path the program was
        // started with.
        QCOMPARE(m_recorders->recordedArguments(program).value(0), m_recorders->helpers() + program);
        m_namespace->clearState();
    }

    // A's WireGuard interface: B can neither read its state, nor re-point
    // or remove its peer, nor key, configure, take or remove the interface;
    // A's own dump carries no private key. Once A's interface is gone its
    // record binds no one.
    void wireGuardInterfaceOfAnotherUser()
    {
        // The prefix differs from the "kxp" and "kxg" of the other tests, which use the same
        // process id in the same namespace.
        const QString name = QString("kxu%1").arg(::getpid() % 100000);
        const QString helpers = m_engines->helpers();
        const QString privateKey = wg({"genkey"});
        const QString peerKey = wg({"pubkey"}, wg({"genkey"}).toUtf8());
        m_filesA->write("private.key", privateKey.toUtf8());
        m_filesB->write("private.key", wg({"genkey"}).toUtf8());
        m_filesB->write("wg.conf", "[Interface]\nListenPort = 51998\n");
        const auto runA = [&](const QStringList& command) {
            const ToolRun run = as(m_a, command, *m_engines);
            QVERIFY2(run.exitCode == 0, qPrintable(command.join(' ') + ": " + run.err));
        };
        runA({"AddWireGuardInterface", helpers + "wireguard-go", name});
        const QString socket = "/var/run/wireguard/" + name + ".sock";
        // wireguard-go opens this socket on its own time and wg reaches the interface through it,
        // so the steps that follow have to wait for it.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(socket), 10000);
        runA({"SetWireGuardPrivateKey", helpers + "wg", name, m_filesA->filePath("private.key")});
        runA({"SetWireGuardPeer", helpers + "wg", name, peerKey, "", "10.99.0.0/24", "10.77.0.2", "51820", "25"});

        // The record: A's, where only root reaches it.
        const QString record = m_namespace->wireGuardRecords() + "/" + name + ".owner";
        struct stat info = {};
        // lstat() does not follow a symbolic link, so a link in the record's place would be judged
        // by itself and not by its target.
        QCOMPARE(::lstat(QFile::encodeName(record).constData(), &info), 0);
        QCOMPARE(int(info.st_uid), 0);
        QCOMPARE(int(info.st_mode & 0777), 0600);
        QCOMPARE(::lstat(QFile::encodeName(m_namespace->wireGuardRecords()).constData(), &info), 0);
        QCOMPARE(int(info.st_mode & 0777), 0700);
        QFile recorded(record);
        QVERIFY(recorded.open(QIODevice::ReadOnly));
        // A is named in the content, while the file belongs to root. The space is part of the
        // comparison: without it a uid of 1000 would also match a record for 10001.
        QVERIFY(recorded.readAll().startsWith(QByteArray::number(m_a.uid) + " "));

        // All the attempts must fail with this one report, whether they read, change, take or
        // remove. They use B's own key and configuration files, so that access to a file is not
        // what stops them.
        const QByteArray refusal = illegal("interface_name", name);
        const QList<QStringList> attempts = {
            {"GetWireGuardInterfaceInfo", helpers + "wg", name},
            {"GetWireGuardTransferInfo", helpers + "wg", name},
            {"GetWireGuardHandShakeInfo", helpers + "wg", name},
            {"SetWireGuardPeer", helpers + "wg", name, peerKey, "", "0.0.0.0/0", "192.0.2.66", "51820", "25"},
            {"SetWireGuardPeer", helpers + "wg", name, OtherPeerKey, "", "0.0.0.0/0", "192.0.2.66", "51820", "25"},
            {"RemoveWireGuardPeer", helpers + "wg", name, peerKey},
            {"SetWireGuardPrivateKey", helpers + "wg", name, m_filesB->filePath("private.key")},
            {"SetWireGuardConfFile", helpers + "wg", name, m_filesB->filePath("wg.conf")},
            {"AddWireGuardInterface", helpers + "wireguard-go", name},
            {"RemoveWireGuardInterface", name},
        };
        for (const QStringList& attempt : attempts) {
            const ToolRun run = as(m_b, attempt, *m_engines);
            QVERIFY2(refused(run, refusal), qPrintable(attempt.first() + ": " + QString::number(run.exitCode) + " " + run.err));
        }
        QVERIFY(QFile::exists(socket));

        // A's interface as A left it, and A's dump without the key.
        const ToolRun dump = as(m_a, {"GetWireGuardInterfaceInfo", helpers + "wg", name}, *m_engines);
        QCOMPARE(dump.exitCode, 0);
        QVERIFY(!dump.out.contains(privateKey.toUtf8()));
        const QStringList lines = QString::fromUtf8(dump.out).split('\n', Qt::SkipEmptyParts);
        // One line for the interface and one for its peer: a peer added with OtherPeerKey would
        // make a third, a removed one would leave a single line.
        QCOMPARE(lines.size(), 2);
        const QStringList interface = lines[0].split('\t');
        QCOMPARE(interface.size(), 4); // the listen port is wireguard-go's choice
        QCOMPARE(interface[0], QString("(hidden)"));
        // The public key follows from the private key, so this shows that A's key is still set
        // although the private key itself is hidden.
        QCOMPARE(interface[1], wg({"pubkey"}, privateKey.toUtf8()));
        QCOMPARE(lines[1], peerKey + "\t(none)\t10.77.0.2:51820\t10.99.0.0/24\t0\t0\t0\t25");
        QCOMPARE(as(m_a, {"GetWireGuardTransferInfo", helpers + "wg", name}, *m_engines).out,
                 (peerKey + "\t0\t0\n").toUtf8());

        // Gone with A's removal: its record too, and the name is free.
        runA({"RemoveWireGuardInterface", name});
        QVERIFY(!QFile::exists(record));
        // The interface may outlast the command for a moment. B must not ask for the name before
        // it is gone.
        QTRY_VERIFY_WITH_TIMEOUT(!m_namespace->ip({"link", "show", name}), 10000);
        ToolRun run = as(m_b, {"AddWireGuardInterface", helpers + "wireguard-go", name}, *m_engines);
        QCOMPARE(run.exitCode, 0);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(socket), 10000);
        // The roles are now reversed: the name belongs to B, and A is refused with the same
        // report.
        run = as(m_a, {"GetWireGuardTransferInfo", helpers + "wg", name}, *m_engines);
        QVERIFY2(refused(run, refusal), run.err.constData());
        QCOMPARE(as(m_b, {"RemoveWireGuardInterface", name}, *m_engines).exitCode, 0);
    }

    // A record whose interface does not exist binds nobody once the start
    // of wireguard-go is over; during it, it does.
    void recordOfAnInterfaceThatIsGone()
    {
        const QString name = QString("kxg%1").arg(::getpid() % 100000);
        // The directory may not exist yet when this test runs alone; mkpath() also succeeds when
        // it does.
        QVERIFY(QDir().mkpath(m_namespace->wireGuardRecords()));
        const QString record = m_namespace->wireGuardRecords() + "/" + name + ".owner";
        const QStringList command = {"GetWireGuardTransferInfo", m_engines->helpers() + "wg", name};

        const qint64 now = QDateTime::currentSecsSinceEpoch();
        // A record holds the owner's uid and a time in seconds. One that is 60 seconds old counts
        // as past the start, so B's command goes through to wg, whose own complaint about the
        // missing interface is the proof.
        writeFile(record, QByteArray::number(m_a.uid) + " " + QByteArray::number(now - 60) + "\n", 0600);
        ToolRun run = as(m_b, command, *m_engines);
        QVERIFY2(run.exitCode != 255 && run.err.contains("Unable to access interface"), run.err.constData());

        // The same record with the present time falls within the start, when the interface may not
        // be there yet, and so B is refused.
        writeFile(record, QByteArray::number(m_a.uid) + " " + QByteArray::number(now) + "\n", 0600);
        run = as(m_b, command, *m_engines);
        QVERIFY2(refused(run, illegal("interface_name", name)), run.err.constData());
        QFile::remove(record);
    }

    // B's DNS lists of some 38,000 addresses each would push the stand-in's
    // table past what it reads back: refused, nothing changed, and A's
    // change works after it. Its record of calls stays bounded.
    void networkSetupTableOfTwoUsers()
    {
        // The sums below and the row positions hold only for a table that starts afresh.
        m_namespace->clearState();
        QStringList servers;
        for (int i = 0; i < 38000; ++i)
            servers << QString("2001:db8:aaaa:bbbb:cccc:dddd:%1:%2").arg(i / 0x1000 + 0x1000, 0, 16).arg(i % 0x1000 + 0x1000, 0, 16);
        const auto set = [&](const User& user, const QString& service, const QStringList& list) {
            return m_recorders->run(QStringList{"SetNameServers", service} + list, options(user), QByteArray(), QString(),
                                    60000);
        };
        QCOMPARE(set(m_b, "Ethernet", servers).exitCode, 0);
        QCOMPARE(set(m_b, "Wi-Fi", servers).exitCode, 0);
        // Taken between the last accepted change and the refused one, to compare byte for byte
        // afterwards.
        const QByteArray before = m_namespace->stateFile("services");
        const ToolRun tooMuch = set(m_b, "Thunderbolt Bridge", servers);
        QCOMPARE(tooMuch.exitCode, 4);
        QVERIFY2(tooMuch.err.contains("would grow past 4194304 bytes") && tooMuch.err.contains("nothing was changed"),
                 tooMuch.err.constData());
        QCOMPARE(m_namespace->stateFile("services"), before);

        // A's short list replaces B's long one for the same service, so the table shrinks and the
        // change fits.
        QCOMPARE(set(m_a, "Wi-Fi", {"10.0.0.1", "10.0.0.2"}).exitCode, 0);
        const QList<QStringList> services = m_namespace->table("services");
        QCOMPARE(services.size(), 3);
        QCOMPARE(services[1], (QStringList{"Wi-Fi", "Enabled", "10.0.0.1,10.0.0.2"}));

        // Every call long, many calls: the record keeps the newest, cut.
        for (int i = 0; i < 70; ++i)
            QCOMPARE(set(m_b, "Ethernet", servers.mid(0, 600)).exitCode, 0);
        QCOMPARE(set(m_a, "Wi-Fi", {"10.0.0.3"}).exitCode, 0);
        const QByteArray calls = m_namespace->stateFile("calls");
        // The margin of 16 KiB lets the record exceed 1 MiB by about one line.
        QVERIFY2(calls.size() <= 1024 * 1024 + 16 * 1024, QByteArray::number(calls.size()).constData());
        for (const QByteArray& line : calls.split('\n'))
            QVERIFY(line.size() <= 16 * 1024 + 3);
        // A's last call is short and the newest, so it must stand at the end uncut. Either
        // spelling of the command is accepted.
        QVERIFY(calls.endsWith("\tSetNameServers\tWi-Fi\t10.0.0.3\n") || calls.endsWith("\tsetdnsservers\tWi-Fi\t10.0.0.3\n"));
    }
};

HALVOREN_TEST_MAIN(TestKalvixUsers)
#include "tst_kalvixusers.moc"
