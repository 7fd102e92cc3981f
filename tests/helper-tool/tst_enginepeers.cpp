// The application's engine listeners against another local user's engine,
// on the installed set-uid tool in a network namespace of the test's own.
// User A runs the application's listeners (a probe process from a fake
// bundle); user B (another plain account) has an engine of its own started
// through the tool and makes it connect to A's port, at the very moment
// A's own engine is due:
// - released onto A's management port: B's engine passed the tool's check
//   with B's own listener on the port, was stopped before it connected,
//   and A's listener took the port meanwhile;
// - as A's HTTP proxy client: B's engine manages through B's own port and
//   names A's port as its proxy;
// - released onto an OpenConnect command port, as in the first case.
// Every round, B's connection is refused, as the helper tool finds, and
// A's own engine, connecting after it, is taken.
//
// "Stopped before it connected" is done by the test as root, by tracing
// the engine's system calls and holding it at the entry of its connect():
// B may stop its engine as well, by a signal, since the engine keeps B as
// its real user.

#include "support/testsupport.h"

#include "fixtures/testpki.h"
#include "helper-tool/kalvixfixture.h"
#include "platform/macos/kalvixsecuritycheck.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScopedPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <csignal>
#include <memory>
#include <netinet/in.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace KalvixFixture;

namespace {

constexpr int Rounds = 20;
constexpr int Limit = 15000;

// A client configuration that openvpn takes through to its connect.
QByteArray clientConfig(const QByteArray& protocol)
{
    return "client\ndev tun\nproto " + protocol + "\nnobind\nremote 192.0.2.1\nauth-user-pass\n<ca>\n"
        + TestPki::serviceCa().toPem() + "</ca>\n";
}
const QString Refused = "log Refused a connection that is not from the started engine: ";
const QString ToolSaysNo = Refused + "the helper tool finds no such socket in it";

// Holds a process at the entry of its connect() to 127.0.0.1:port: seized
// while it waits for its caller proof, followed through the tool's exec
// into the engine, and kept there until release(), when the call goes on.
class ConnectHold
{
public:
    explicit ConnectHold(pid_t pid)
        : m_pid(pid)
    {
        const long options = PTRACE_O_TRACESYSGOOD | PTRACE_O_TRACEEXEC | PTRACE_O_EXITKILL;
        m_traced = ::ptrace(PTRACE_SEIZE, pid, nullptr, reinterpret_cast<void*>(options)) == 0;
        m_stopped = m_traced && ::ptrace(PTRACE_INTERRUPT, pid, nullptr, nullptr) == 0 && next(Limit) > 0;
    }
    ~ConnectHold() { release(); }
    ConnectHold(const ConnectHold&) = delete;
    ConnectHold& operator=(const ConnectHold&) = delete;

    bool runUntilConnect(quint16 port)
    {
        int signal = 0;
        while (m_stopped) {
            m_stopped = ::ptrace(PTRACE_SYSCALL, m_pid, nullptr, reinterpret_cast<void*>(long(signal))) == 0;
            const int status = m_stopped ? next(Limit) : 0;
            m_stopped = status > 0;
            signal = 0;
            if (!m_stopped)
                break;
            const int stop = WSTOPSIG(status);
            if (stop == (SIGTRAP | 0x80)) {
                __ptrace_syscall_info info = {};
                if (::ptrace(PTRACE_GET_SYSCALL_INFO, m_pid, reinterpret_cast<void*>(sizeof info), &info) > 0
                    && info.op == PTRACE_SYSCALL_INFO_ENTRY && info.entry.nr == SYS_connect
                    && reachesLoopback(info.entry.args[1], info.entry.args[2], port))
                    return true;
            } else if ((status >> 16) == 0) {
                // A signal on its way to the process: it gets it.
                signal = stop;
            }
        }
        return false;
    }

    void release()
    {
        if (m_traced && m_stopped)
            ::ptrace(PTRACE_DETACH, m_pid, nullptr, nullptr);
        m_traced = m_stopped = false;
    }

private:
    // The next stop's status; 0 when the process ended or nothing came.
    int next(int timeoutMs) const
    {
        QElapsedTimer clock;
        clock.start();
        int status = 0;
        pid_t got = 0;
        while ((got = ::waitpid(m_pid, &status, __WALL | WNOHANG)) == 0 && !clock.hasExpired(timeoutMs))
            ::usleep(100);
        return got == m_pid && WIFSTOPPED(status) ? status : 0;
    }

    bool reachesLoopback(unsigned long long address, unsigned long long length, quint16 port) const
    {
        sockaddr_in target = {};
        iovec local = {&target, sizeof target};
        iovec remote = {reinterpret_cast<void*>(address), sizeof target};
        return length >= sizeof target && ::process_vm_readv(m_pid, &local, 1, &remote, 1, 0) == sizeof target
            && target.sin_family == AF_INET && ntohs(target.sin_port) == port
            && target.sin_addr.s_addr == htonl(INADDR_LOOPBACK);
    }

    pid_t m_pid;
    bool m_traced = false;
    bool m_stopped = false;
};

} // namespace

class TestEnginePeers : public QObject
{
    Q_OBJECT

private:
    const User m_a = anotherUser();
    const User m_b = nobody();
    FakeBundle* m_bundle = nullptr;
    TestNamespace* m_namespace = nullptr;
    UserDirectory* m_filesA = nullptr;
    UserDirectory* m_filesB = nullptr;
    QTemporaryDir m_scratch;
    QByteArray m_portRange;
    QProcess m_probe;
    QStringList m_said;

    QStringList openVpn(const QString& management, const QString& config, const UserDirectory& files,
                        const QStringList& proxy = {"direct", "", "1"}) const
    {
        return QStringList{"OpenVPN", m_bundle->helpers() + "openvpn", files.path(), config, management, "false",
                           "false", "AES-256-GCM", "", "", "", "", ""}
            + proxy + QStringList{"false", "0", "1.2", "0"};
    }

    QStringList openConnect(const QString& command, const QString& status) const
    {
        return {"OpenConnect", m_bundle->helpers() + "openconnect", "https://vpn.example:443/", "true", command,
                status, m_bundle->script(), "false", "30"};
    }

    // B's engine through the tool, waiting for its caller proof; with its
    // process id.
    QProcess* startAsB(const QStringList& arguments, pid_t& pid) const
    {
        const QString pidFile = m_scratch.filePath("b.pid");
        QFile::remove(pidFile);
        auto* driver = new QProcess;
        driver->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        driver->start(m_bundle->farrowen(), m_b.driverOption()
                                                << "--netns" << m_namespace->name() << "--stdin" << "raw"
                                                << "--pid-file" << pidFile << "--" << arguments);
        pid = 0;
        QFile file(pidFile);
        if (driver->waitForStarted() && QTest::qWaitFor([&] { return file.exists(); }, Limit)
            && file.open(QIODevice::ReadOnly))
            pid = pid_t(file.readAll().trimmed().toInt());
        return driver;
    }

    // Written out at once: the tracing that follows blocks this thread.
    static void prove(QProcess& driver)
    {
        driver.write(KalvixSecurityCheck::challengeFor(QDateTime::currentMSecsSinceEpoch()));
        driver.waitForBytesWritten(Limit);
    }

    // Ends B's engine and its driver; any hold on the engine is gone by then.
    static auto stopping(QProcess* driver, const pid_t& pid)
    {
        return qScopeGuard([driver, &pid] {
            if (pid > 0)
                ::kill(pid, SIGKILL);
            driver->waitForFinished(Limit);
            delete driver;
        });
    }

    void tell(const QByteArray& command)
    {
        m_probe.write(command + '\n');
        m_probe.waitForBytesWritten(Limit);
    }

    // Waits for a line of the probe that starts with `prefix`; all its lines
    // so far are in m_said.
    QString awaitSaid(const QString& prefix, int from = 0)
    {
        QString found;
        (void)QTest::qWaitFor(
            [&] {
                while (m_probe.canReadLine())
                    m_said << QString::fromUtf8(m_probe.readLine()).chopped(1);
                for (int i = from; i < m_said.size() && found.isEmpty(); ++i) {
                    if (m_said.at(i).startsWith(prefix))
                        found = m_said.at(i);
                }
                return !found.isEmpty() || m_probe.state() == QProcess::NotRunning;
            },
            Limit);
        return found;
    }

    bool setPortRange(const QByteArray& range) const
    {
        const QString setting = "net.ipv4.ip_local_port_range=" + QString::fromLatin1(range);
        return m_namespace->exec("sysctl", {"-q", "-w", setting}) == 0;
    }

    // A's listener, made on `port`: the only port the kernel then hands out
    // in the namespace, as B can arrange by holding all the others.
    quint16 listenForA(const QByteArray& command, quint16 port = 0)
    {
        const QString prefix = command == "listen" ? "port " : "port2 ";
        const int from = int(m_said.size());
        if (port != 0 && !setPortRange(QByteArray::number(port) + ' ' + QByteArray::number(port)))
            return 0;
        tell(command);
        const QString said = awaitSaid(prefix, from);
        if (port != 0)
            setPortRange(m_portRange);
        return quint16(said.mid(prefix.size()).toUInt());
    }

    // A's engine through the tool, held before it connects to `port`.
    pid_t startAForHold(const QStringList& arguments, std::unique_ptr<ConnectHold>& hold, quint16 port)
    {
        const int from = int(m_said.size());
        tell("start\t" + arguments.join('\t').toUtf8());
        const pid_t pid = pid_t(awaitSaid("engine ", from).mid(7).toInt());
        if (pid <= 0)
            return 0;
        hold = std::make_unique<ConnectHold>(pid);
        tell("proof");
        return hold->runUntilConnect(port) ? pid : 0;
    }

    // B's connection reaches A's listener and is refused as the tool finds;
    // then A's own engine is released and taken. `from`: the probe's first
    // line of the round.
    void refusedThenOwnTaken(ConnectHold& ownEngine, pid_t ownPid, int from, bool asksForPid)
    {
        QVERIFY2(!awaitSaid(Refused, from).isEmpty(), qPrintable(m_said.mid(from).join('\n')));
        QCOMPARE(m_said.mid(from).filter(QRegularExpression("^log Refused")), QStringList(ToolSaysNo));
        QCOMPARE(m_said.mid(from).filter(QRegularExpression("^accepted")), QStringList());
        ownEngine.release();
        QVERIFY2(!awaitSaid("accepted 1", from).isEmpty(), qPrintable(m_said.mid(from).join('\n')));
        if (asksForPid) {
            // openvpn's own answer: the process that was taken.
            const QString pid = awaitSaid("line 1 SUCCESS: pid=", from);
            QCOMPARE(pid, QString("line 1 SUCCESS: pid=%1").arg(ownPid));
        }
    }

    void endRound()
    {
        const int from = int(m_said.size());
        tell("stop");
        QVERIFY(!awaitSaid("stopped", from).isEmpty());
        m_said.clear();
    }

private slots:
    void initTestCase()
    {
        if (!isRoot())
            QSKIP("needs root: runs the set-uid Kalvix as two unprivileged users in a network namespace");
        QVERIFY(m_scratch.isValid());
        m_bundle = new FakeBundle(FakeBundle::RealEngines);
        QVERIFY2(m_bundle->isValid(), qPrintable(m_bundle->error()));
        QVERIFY(m_bundle->installApplication(ENGINE_PEER_PROBE));
        m_namespace = new TestNamespace("epe", false);
        QVERIFY2(m_namespace->isValid(), qPrintable(m_namespace->error()));
        QCOMPARE(m_namespace->exec("sysctl", {"-n", "net.ipv4.ip_local_port_range"}, &m_portRange), 0);
        m_portRange = m_portRange.simplified();
        m_filesA = new UserDirectory(m_a);
        m_filesB = new UserDirectory(m_b);
        QVERIFY(m_filesA->isValid() && m_filesB->isValid());
        for (const UserDirectory* files : {m_filesA, m_filesB}) {
            files->write("udp.ovpn", clientConfig("udp"));
            files->write("tcp.ovpn", clientConfig("tcp-client"));
        }
        m_probe.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_probe.start("ip", {"netns", "exec", m_namespace->name(), "setpriv", QString("--reuid=%1").arg(m_a.uid),
                             QString("--regid=%1").arg(m_a.gid), "--clear-groups", m_bundle->application()});
        QVERIFY(m_probe.waitForStarted());
    }

    void cleanupTestCase()
    {
        if (m_probe.state() != QProcess::NotRunning) {
            m_probe.closeWriteChannel();
            if (!m_probe.waitForFinished(Limit))
                m_probe.kill();
        }
        delete m_filesB;
        delete m_filesA;
        delete m_namespace;
        delete m_bundle;
    }

    // B listens on a port (on two for OpenConnect), starts its engine for
    // it (the tool's check passes: the listener is B's), stops the engine
    // before it connects, and gives the port up; A's listener gets it. A
    // starts its engine; B releases its own first.
    void releasedOntoTheApplicationsPort_data()
    {
        QTest::addColumn<bool>("commandPort");
        QTest::newRow("OpenVPN management port") << false;
        QTest::newRow("OpenConnect command port") << true;
    }

    void releasedOntoTheApplicationsPort()
    {
        QFETCH(bool, commandPort);
        for (int round = 0; round < Rounds; ++round) {
            QTcpServer listenerB;
            QTcpServer statusB;
            QVERIFY(m_namespace->listenInside(listenerB, 0, &m_b) && m_namespace->listenInside(statusB, 0, &m_b));
            const quint16 port = listenerB.serverPort();
            pid_t pidB = 0;
            const QString portB = QString::number(port);
            QProcess* const b = startAsB(commandPort ? openConnect(portB, QString::number(statusB.serverPort()))
                                                     : openVpn(portB, "udp.ovpn", *m_filesB),
                                         pidB);
            const auto stopB = stopping(b, pidB);
            QVERIFY(pidB > 0);
            ConnectHold holdB(pidB);
            prove(*b);
            QVERIFY2(holdB.runUntilConnect(port), "B's engine never came to connect");
            listenerB.close();

            QCOMPARE(listenForA("listen", port), port);
            if (commandPort)
                QVERIFY(listenForA("listen2") > 0);
            const int from = int(m_said.size());
            std::unique_ptr<ConnectHold> holdA;
            const pid_t pidA = startAForHold(commandPort ? openConnect("@port", "@port2")
                                                         : openVpn("@port", "udp.ovpn", *m_filesA),
                                             holdA, port);
            QVERIFY2(pidA > 0, "A's engine never came to connect");

            holdB.release();
            refusedThenOwnTaken(*holdA, pidA, from, !commandPort);
            // OpenConnect's status port too.
            if (commandPort)
                QVERIFY(!awaitSaid("accepted 2", from).isEmpty());
            holdA->release();
            endRound();
            if (QTest::currentTestFailed())
                return;
        }
    }

    // B's engine, managed through B's own port, names A's port as its HTTP
    // proxy and connects there as soon as B releases its hold, while A's
    // own engine is about to connect.
    void asTheHttpProxyClient()
    {
        for (int round = 0; round < Rounds; ++round) {
            const quint16 port = listenForA("listen");
            QVERIFY(port > 0);
            const int from = int(m_said.size());
            std::unique_ptr<ConnectHold> holdA;
            const pid_t pidA = startAForHold(openVpn("@port", "udp.ovpn", *m_filesA), holdA, port);
            QVERIFY2(pidA > 0, "A's engine never came to connect");

            QTcpServer managementB;
            QVERIFY(m_namespace->listenInside(managementB, 0, &m_b));
            pid_t pidB = 0;
            QProcess* const b = startAsB(openVpn(QString::number(managementB.serverPort()), "tcp.ovpn", *m_filesB,
                                                 {"http", "127.0.0.1", QString::number(port)}),
                                         pidB);
            const auto stopB = stopping(b, pidB);
            prove(*b);
            QVERIFY(managementB.waitForNewConnection(Limit));
            // B lets its engine go on: out of its hold, with B's own
            // credentials when it asks.
            QScopedPointer<QTcpSocket> management(managementB.nextPendingConnection());
            connect(management.data(), &QTcpSocket::readyRead, this, [&management] {
                while (management->canReadLine()) {
                    const QByteArray line = management->readLine();
                    if (line.startsWith(">HOLD:"))
                        management->write("hold release\n");
                    else if (line.startsWith(">PASSWORD:Need 'Auth'"))
                        management->write("username \"Auth\" b\npassword \"Auth\" b\n");
                }
            });

            refusedThenOwnTaken(*holdA, pidA, from, true);
            holdA->release();
            endRound();
            if (QTest::currentTestFailed())
                return;
        }
    }

};

HALVOREN_TEST_MAIN(TestEnginePeers)
#include "tst_enginepeers.moc"
