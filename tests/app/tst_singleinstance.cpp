// The single-instance link in one process, with socat standing in for the
// other end wherever the bytes on the wire matter.

#include "support/testsupport.h"

#include "fixtures/logcapture.h"
#include "messaging/clientservernegotiator.h"
#include "messaging/clientsimpleprotocolmessagehandler.h"
#include "messaging/localsocketpeer.h"
#include "messaging/privateruntimefolder.h"
#include "messaging/protocollinereader.h"
#include "messaging/simpleprotocolmessagehandlerfactory.h"
#include "messaging/vpnbackendlocalsocketclient.h"
#include "messaging/vpnbackendlocalsocketserver.h"
#include "messaging/websocketaccesstoken.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTimer>

#include <csignal>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <grp.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace {
const int WAIT = 20000;

// socat joined to the instance socket: what it reads arrives on standard
// output, what the test writes to it goes to the socket.
class Socat
{
public:
    explicit Socat(const QStringList& address)
    {
        m_process.start(QStringLiteral("socat"), QStringList{QStringLiteral("-")} + address);
    }
    ~Socat()
    {
        m_process.kill();
        m_process.waitForFinished();
    }
    QProcess& process() { return m_process; }
    // Everything read so far, once it holds `bytes` bytes (or the wait is
    // over).
    QByteArray readAtLeast(qsizetype bytes)
    {
        QElapsedTimer elapsed;
        elapsed.start();
        while (m_read.size() < bytes && elapsed.elapsed() < WAIT) {
            if (!m_process.waitForReadyRead(50)) {
                QCoreApplication::processEvents();
            }
            m_read += m_process.readAllStandardOutput();
        }
        return m_read;
    }
    QByteArray read() const { return m_read; }

private:
    QProcess m_process;
    QByteArray m_read;
};

// True once a socket bound to `path` listens. socat makes the file when it
// binds, a moment before it listens, and a client in between is refused.
bool listening(const QString& path)
{
    QFile table(QStringLiteral("/proc/net/unix"));
    if (!table.open(QIODevice::ReadOnly))
        return false;
    const QByteArray encoded = QFile::encodeName(path);
    for (const QByteArray& line : table.readAll().split('\n')) {
        // Num RefCount Protocol Flags Type St Inode Path; the flag 00010000
        // marks a listening socket.
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() == 8 && fields.at(7) == encoded && fields.at(3) == "00010000")
            return true;
    }
    return false;
}

QStringList connectTo(const QString& path)
{
    return {QStringLiteral("UNIX-CONNECT:") + path};
}

bool makeStaleSocket(const QString& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
}

// Runs `step` inside the application's event loop and gives the loop's exit
// code; -1 when nothing ended it in time.
int runInEventLoop(const std::function<void()>& step)
{
    QTimer::singleShot(0, step);
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, []() { QCoreApplication::exit(-1); });
    guard.start(WAIT);
    return QCoreApplication::exec();
}
} // namespace

class TestSingleInstance : public QObject
{
    Q_OBJECT

private slots:
    void init() { QFile::remove(VpnBackendAbstractServer::instanceServerName()); }

    // The socket lies where only this user may go, and is user-only itself.
    void theNameIsPrivate()
    {
        const QString name = VpnBackendAbstractServer::instanceServerName();
        QCOMPARE(name, QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation)
                           + QStringLiteral("/Halvoren-Service"));
        SimpleProtocolMessageHandlerFactory factory;
        VpnBackendLocalSocketServer server(factory);
        QVERIFY(server.startingServer());
        struct stat status = {};
        QCOMPARE(::lstat(QFile::encodeName(name).constData(), &status), 0);
        QVERIFY(S_ISSOCK(status.st_mode));
        QCOMPARE(status.st_uid, ::geteuid());
        QCOMPARE(status.st_mode & 0077, 0u);
    }

    // A runtime folder others may enter is never used as it stands.
    void openRuntimeFolderIsNotUsed()
    {
        const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
        QTemporaryDir open;
        QVERIFY(QFile::setPermissions(open.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                       | QFileDevice::ExeOwner | QFileDevice::ReadOther
                                                       | QFileDevice::ExeOther));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(open.path()));
        const QString name = LocalSocketPeer::privateSocketPath(QStringLiteral("Halvoren-Service"));
        qputenv("XDG_RUNTIME_DIR", saved);
        QVERIFY2(!name.startsWith(open.path() + QLatin1Char('/'))
                     || (QFileInfo(open.path()).permissions() & QFileDevice::ReadOther) == QFileDevice::Permissions(),
                 qPrintable(name));
        struct stat status = {};
        QCOMPARE(::stat(QFile::encodeName(QFileInfo(name).path()).constData(), &status), 0);
        const bool privateFolder = status.st_uid == ::geteuid() && (status.st_mode & 0077) == 0;
        const bool userInName = QFileInfo(name).fileName() == QStringLiteral("Halvoren-Service-%1").arg(::geteuid());
        QVERIFY2(privateFolder || userInName, qPrintable(name));
    }

    void firstInstanceNegotiates()
    {
        LogCapture log;
        ClientServerNegotiator negotiator;
        QVERIFY(negotiator.negotiateServerSide());
        QVERIFY(!log.matching(QStringLiteral("The server can be started safely...")).isEmpty());
        QVERIFY(log.matching(QStringLiteral("Clean up previous server is needed")).isEmpty());
        QVERIFY(negotiator.negotiateClientSide());
        QCOMPARE(log.matching(QStringLiteral("ConnectionAccepted: first instance")).size(), 1);
        QCOMPARE(log.matching(QStringLiteral("Message from server: >HELLO FROM SERVER")).size(), 1);
        QCOMPARE(log.matching(QStringLiteral("Message from server: >FIRST_INSTANCE")).size(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(
            log.matching(QStringLiteral("Message received from connected client: >HELLO FROM CLIENT")).size(), 1,
            WAIT);
        QCOMPARE(negotiator.server().acceptedConnectionCount(), 1);
    }

    void staleNameIsRemoved()
    {
        LogCapture log;
        QVERIFY(makeStaleSocket(VpnBackendAbstractServer::instanceServerName()));
        ClientServerNegotiator negotiator;
        QVERIFY(negotiator.negotiateServerSide());
        QCOMPARE(log.matching(QStringLiteral("Clean up previous server is needed")).size(), 1);
        QVERIFY(negotiator.negotiateClientSide());
    }

    // A second start: its probe is turned away with three lines, and the
    // first instance's own client is asked to show itself.
    void secondInstanceIsTurnedAway()
    {
        LogCapture log;
        ClientServerNegotiator first;
        QVERIFY(first.negotiateServerSide());
        QVERIFY(first.negotiateClientSide());

        ClientServerNegotiator second;
        QVERIFY(!second.negotiateServerSide());
        QCOMPARE(log.matching(QStringLiteral("Another instance was found.")).size(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(log.matching(QStringLiteral("ConnectionAccepted: multiple instances detected")).size(),
                                  1, WAIT);
        QTRY_COMPARE_WITH_TIMEOUT(log.matching(QStringLiteral("Message from server: >GET_VISIBILITY")).size(), 1, WAIT);

        Socat later(connectTo(VpnBackendAbstractServer::instanceServerName()));
        QTRY_COMPARE_WITH_TIMEOUT(later.readAtLeast(50),
                                  QByteArray(">HELLO FROM SERVER\n>SHUTDOWN_MULTIPLE_INSTANCES\n>BYE\n"), WAIT);
        QTRY_COMPARE_WITH_TIMEOUT(log.matching(QStringLiteral("Message from server: >GET_VISIBILITY")).size(), 2, WAIT);
        // Closing a refused connection does not lower the count: only the
        // listed (own) connection can end the instance.
        QCOMPARE(first.server().acceptedConnectionCount(), 3);
    }

    // The server's lines, byte for byte, to a first and a later client;
    // and ">BYE" to the listed one when the server goes.
    void serverLinesOnTheWire()
    {
        LogCapture log;
        SimpleProtocolMessageHandlerFactory factory;
        auto* server = new VpnBackendLocalSocketServer(factory);
        QVERIFY(server->startingServer());
        Socat first(connectTo(server->serverName()));
        QCOMPARE(first.readAtLeast(35), QByteArray(">HELLO FROM SERVER\n>FIRST_INSTANCE\n"));
        first.process().write(">HELLO FROM CLIENT\r\n");
        QTRY_COMPARE_WITH_TIMEOUT(
            log.matching(QStringLiteral("Message received from connected client: >HELLO FROM CLIENT")).size(), 1,
            WAIT);
        {
            Socat later(connectTo(server->serverName()));
            QCOMPARE(later.readAtLeast(50), QByteArray(">HELLO FROM SERVER\n>SHUTDOWN_MULTIPLE_INSTANCES\n>BYE\n"));
        }
        QCOMPARE(first.readAtLeast(51), QByteArray(">HELLO FROM SERVER\n>FIRST_INSTANCE\n>GET_VISIBILITY\n"));
        delete server;
        QCOMPARE(first.readAtLeast(56), QByteArray(">HELLO FROM SERVER\n>FIRST_INSTANCE\n>GET_VISIBILITY\n>BYE\n"));
    }

    // The client's line, byte for byte, to a server that says it is the
    // first instance; losing that server afterwards quits once.
    void clientLinesOnTheWire()
    {
        const QString name = VpnBackendAbstractServer::instanceServerName();
        Socat server({QStringLiteral("UNIX-LISTEN:") + name});
        QTRY_VERIFY_WITH_TIMEOUT(listening(name), WAIT);
        server.process().write(">HELLO FROM SERVER\n>FIRST_INSTANCE trailing words\n");

        SimpleProtocolMessageHandlerFactory factory;
        VpnBackendLocalSocketClient client;
        const auto handler
            = factory.castToClientSimpleProtocolMessageHandler(factory.createClientProtocolMessageHandler(client));
        QVERIFY(client.startingClient());
        QVERIFY(handler->isFirstInstance());
        QCOMPARE(server.readAtLeast(19), QByteArray(">HELLO FROM CLIENT\n"));

        QSignalSpy quit(&client, &VpnBackendAbstractClient::quitApplication);
        server.process().kill();
        QVERIFY(quit.wait(WAIT));
        QTest::qWait(100);
        QCOMPARE(quit.size(), 1);
        QVERIFY(!handler->isFirstInstance());
    }

    // A server that never answers: after the wait the instance counts as
    // the first, with a warning.
    void silentServerCountsAsFirst()
    {
        LogCapture log;
        QLocalServer silent;
        silent.setSocketOptions(QLocalServer::UserAccessOption);
        QVERIFY(silent.listen(VpnBackendAbstractServer::instanceServerName()));
        SimpleProtocolMessageHandlerFactory factory;
        VpnBackendLocalSocketClient client;
        const auto handler
            = factory.castToClientSimpleProtocolMessageHandler(factory.createClientProtocolMessageHandler(client));
        QVERIFY(client.startingClient());
        QElapsedTimer elapsed;
        elapsed.start();
        QVERIFY(handler->isFirstInstance());
        QVERIFY(elapsed.elapsed() >= ClientSimpleProtocolMessageHandler::ANSWER_TIMEOUT_MSEC - 100);
        QCOMPARE(log.matching(QStringLiteral("Warning: First Instance Message not received")).size(), 1);
    }

    void clientWithoutServer()
    {
        LogCapture log;
        VpnBackendLocalSocketClient client;
        QVERIFY(!client.startingClient());
        QCOMPARE(log.matching(QStringLiteral("Server not found.")).size(), 1);
    }

    // The framing: lines split over reads, several in one, CR LF, trailing
    // words, and a peer that never ends its line.
    void lineReader()
    {
        ProtocolLineReader reader;
        bool overflow = true;
        QCOMPARE(reader.append(">HELLO FROM", overflow), QStringList());
        QVERIFY(!overflow);
        QCOMPARE(reader.append(" SERVER\r\n>FIRST_INSTANCE\n>B", overflow),
                 (QStringList{">HELLO FROM SERVER", ">FIRST_INSTANCE"}));
        QCOMPARE(reader.append("YE\n", overflow), QStringList{">BYE"});
        QCOMPARE(reader.append("  >GET_VISIBILITY\t\n\n", overflow), (QStringList{">GET_VISIBILITY", ""}));
        QCOMPARE(reader.append(QByteArray(ProtocolLineReader::MAXIMUM_BUFFERED_BYTES + 1, 'x'), overflow),
                 QStringList());
        QVERIFY(overflow);
        QCOMPARE(reader.append("\n", overflow), QStringList{""});
        QCOMPARE(ProtocolLineReader::frame(QStringLiteral(">BYE")), QByteArray(">BYE\n"));
    }

    void clientHandlerReadsTheAnswer_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("first");
        QTest::newRow("first") << QStringList{">HELLO FROM SERVER", ">FIRST_INSTANCE"} << true;
        QTest::newRow("first with more words") << QStringList{">FIRST_INSTANCE please"} << true;
        QTest::newRow("refused") << QStringList{">HELLO FROM SERVER", ">SHUTDOWN_MULTIPLE_INSTANCES", ">BYE"}
                                 << false;
        QTest::newRow("case matters") << QStringList{">shutdown_multiple_instances", ">FIRST_INSTANCE"} << true;
    }
    void clientHandlerReadsTheAnswer()
    {
        QFETCH(QStringList, lines);
        QFETCH(bool, first);
        VpnBackendLocalSocketClient client;
        ClientSimpleProtocolMessageHandler handler(client);
        for (const QString& line : lines) {
            handler.messageHandler(line);
        }
        QCOMPARE(handler.isFirstInstance(), first);
    }

    // When the own client goes, the server's last connection is lost and
    // the application quits with 0; the own client tells the runnables.
    void losingTheLinkQuits()
    {
        ClientServerNegotiator negotiator;
        QVERIFY(negotiator.negotiateServerSide());
        QVERIFY(negotiator.negotiateClientSide());
        QSignalSpy exit(&negotiator, &ClientServerNegotiator::exitApplication);
        LogCapture log;
        QCOMPARE(runInEventLoop([&]() { negotiator.client().disconnectSocket(); }), 0);
        QTRY_COMPARE_WITH_TIMEOUT(log.matching(QStringLiteral("Last connection lost: shutDown the local server")).size(),
                                  1, WAIT);
        QCOMPARE(exit.size(), 1);
    }

    // Another user's process reaching the socket (here: through a mode
    // widened by hand) is closed unanswered and not counted.
    void anotherUserIsRefused()
    {
        if (::geteuid() != 0) {
            QSKIP("needs root to connect as another user");
        }
        LogCapture log;
        SimpleProtocolMessageHandlerFactory factory;
        VpnBackendLocalSocketServer server(factory);
        QTemporaryDir open(QDir::tempPath() + QStringLiteral("/bwk-open-XXXXXX"));
        QVERIFY(QFile::setPermissions(open.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                       | QFileDevice::ExeOwner | QFileDevice::ExeOther));
        QVERIFY(server.startingServer());
        // The real socket stays private; a hard link in an open folder,
        // with the mode widened, lets the other user knock.
        const QString knock = open.filePath(QStringLiteral("s"));
        QCOMPARE(::link(QFile::encodeName(server.serverName()).constData(), QFile::encodeName(knock).constData()), 0);
        QCOMPARE(::chmod(QFile::encodeName(knock).constData(), 0777), 0);
        QProcess stranger;
        stranger.start(QStringLiteral("setpriv"), {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                                   QStringLiteral("--clear-groups"), QStringLiteral("socat"),
                                                   QStringLiteral("-u"), QStringLiteral("UNIX-CONNECT:") + knock,
                                                   QStringLiteral("STDOUT")});
        QTRY_VERIFY_WITH_TIMEOUT(
            !log.matching(QStringLiteral("Single-instance server: connection from another user closed")).isEmpty(),
            WAIT);
        QVERIFY(stranger.state() == QProcess::NotRunning || stranger.waitForFinished(WAIT));
        QCOMPARE(stranger.exitStatus(), QProcess::NormalExit);
        QCOMPARE(stranger.readAllStandardOutput(), QByteArray());
        QCOMPARE(server.acceptedConnectionCount(), 0);
    }

    // Without a runtime folder of the session, the application's own under
    // its data location: made 0700, narrowed when it is wider, and never
    // used when it is a link.
    void ownRuntimeFolderWithoutTheSessions()
    {
        const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
        const auto restore = qScopeGuard([&saved] { qputenv("XDG_RUNTIME_DIR", saved); });
        qunsetenv("XDG_RUNTIME_DIR");
        const QString own = PrivateRuntimeFolder::fallbackPath();
        QDir(own).removeRecursively();

        QCOMPARE(PrivateRuntimeFolder::path(), own);
        QCOMPARE(LocalSocketPeer::privateSocketPath(QStringLiteral("Halvoren-Service")), own + "/Halvoren-Service");
        QCOMPARE(WebSocketAccessToken::filePath(4711), own + "/halvoren-websocket-4711.token");
        struct stat status = {};
        QCOMPARE(::lstat(QFile::encodeName(own).constData(), &status), 0);
        QCOMPARE(status.st_uid, ::geteuid());
        QCOMPARE(status.st_mode & 0777, 0700u);

        QCOMPARE(::chmod(QFile::encodeName(own).constData(), 0755), 0);
        QCOMPARE(PrivateRuntimeFolder::path(), own);
        QCOMPARE(::lstat(QFile::encodeName(own).constData(), &status), 0);
        QCOMPARE(status.st_mode & 0777, 0700u);

        QTemporaryDir elsewhere;
        QVERIFY(QDir(own).removeRecursively());
        QVERIFY(QFile::link(elsewhere.path(), own));
        QVERIFY(PrivateRuntimeFolder::path().isEmpty());
        QVERIFY(LocalSocketPeer::privateSocketPath(QStringLiteral("Halvoren-Service")).isEmpty());
        QVERIFY(QFile::remove(own));
    }

    // Another user's listener under the instance name is no instance: the
    // name is taken over and the application starts.
    void anotherUsersListenerIsNoInstance()
    {
        if (::geteuid() != 0) {
            QSKIP("needs root to listen as another user");
        }
        const QByteArray name = QFile::encodeName(VpnBackendAbstractServer::instanceServerName());
        int ready[2];
        QCOMPARE(::pipe(ready), 0);
        const pid_t other = ::fork();
        if (other == 0) {
            // Bound by root where nobody else may go, then listening as
            // another user: its peer credentials are that user's.
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address = {};
            address.sun_family = AF_UNIX;
            std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
            char ok = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
                    && ::setgroups(0, nullptr) == 0 && ::setresgid(65534, 65534, 65534) == 0
                    && ::setresuid(65534, 65534, 65534) == 0 && ::listen(fd, 8) == 0;
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::write(ready[1], &ok, 1) != 1) {
                ::_exit(1);
            }
            while (true) {
                const int peer = ::accept(fd, nullptr, nullptr);
                if (peer >= 0 && ::write(peer, ">HELLO FROM SERVER\n>SHUTDOWN_MULTIPLE_INSTANCES\n", 48) < 0) {
                    ::_exit(1);
                }
            }
        }
        const auto stop = qScopeGuard([other] {
            ::kill(other, SIGKILL);
            ::waitpid(other, nullptr, 0);
        });
        ::close(ready[1]);
        char ok = 0;
        QCOMPARE(::read(ready[0], &ok, 1), ssize_t(1));
        ::close(ready[0]);
        QVERIFY(ok);

        LogCapture log;
        ClientServerNegotiator negotiator;
        QVERIFY(negotiator.negotiateServerSide());
        QVERIFY(log.matching(QStringLiteral("Another instance was found.")).isEmpty());
        QCOMPARE(log.matching(QStringLiteral("The instance name is held by another user")).size(), 1);
        QVERIFY(negotiator.negotiateClientSide());
        QCOMPARE(log.matching(QStringLiteral("ConnectionAccepted: first instance")).size(), 1);
    }
};

HALVOREN_TEST_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
