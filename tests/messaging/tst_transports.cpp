/*
 * Drives the message transports between a front end and a back end inside one process: direct
 * calls, serialized frames, WebSocket, TCP and local socket. A typical test pairs a back end that
 * records its calls with a client end whose dispatcher feeds a recording front end, makes calls on
 * one side and compares the recorded operations on the other. Socket traffic moves only while the
 * event loop runs, so results are read after a QSignalSpy wait or a QTRY macro. The TCP and local
 * socket cases share function templates over a stream type, picked at run time by the transport
 * name in a table row. Message factories are declared before the ends that are given them, so that
 * they are destroyed after them.
 */
#include "support/testsupport.h"

#include "samples.h"

#include "fixtures/logcapture.h"
#include "messaging/directclientimpl.h"
#include "messaging/directserverimpl.h"
#include "messaging/localsocketclientimpl.h"
#include "messaging/localsocketmessagesender.h"
#include "messaging/recordmessages.h"
#include "messaging/serializingclientimpl.h"
#include "messaging/serializingserverimpl.h"
#include "messaging/serverexception.h"
#include "messaging/tcpsocketclientimpl.h"
#include "messaging/tcpsocketmessagesender.h"
#include "messaging/websocketaccesstoken.h"
#include "messaging/websocketclientimpl.h"
#include "messaging/websocketserverimpl.h"
#include "model/nullconnectionparameters.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QNetworkInterface>
#include <QNetworkRequest>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QPointer>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QWebSocket>

#include <cstring>
#include <memory>
#include <vector>
#include <stdexcept>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
// Upper bound in milliseconds for one wait. The QTRY macros and QSignalSpy::wait() return as soon
// as their condition holds, so a large value costs time only where a test fails.
const int WAIT = 20000;

// Counts its own destruction, to see who owns it.
class OwnedBackend : public RecordingBackend
{
public:
    explicit OwnedBackend(bool* destroyed)
        : m_destroyed(destroyed)
    {
    }
    ~OwnedBackend() override { *m_destroyed = true; }

private:
    // Points at a flag of the test. The destructor writes through it, so the flag has to outlive
    // the back end.
    bool* m_destroyed;
};

// Keeps the address of each connection state it is handed.
class AddressFrontend : public RecordingFrontend
{
public:
    // An address for comparison, not a copy: it says nothing about whether the object still
    // exists, so it must not be dereferenced later.
    const ConnectedState* last = nullptr;
    void vpnConnectionState(const ConnectedState& state) override
    {
        last = &state;
        RecordingFrontend::vpnConnectionState(state);
    }
};

// Registers a new recording front end and returns it for reading its calls. Registering already
// produces a call: the dispatcher gives a new front end newConfigDownloaded, so the lists expected
// below begin with it unless the calls are cleared first.
QSharedPointer<RecordingFrontend> attach(VpnFrontendDispatcher& dispatcher)
{
    QSharedPointer<RecordingFrontend> frontend(new RecordingFrontend);
    dispatcher.add(frontend);
    return frontend;
}

// A WebSocket back end on a free loopback port, with its token file.
struct WebSocketBackEnd {
    // Members are initialised in this order and destroyed in reverse. The factories must exist
    // before the server that is given them, and the port and the token can be read only from a
    // server that already listens.
    FrontendMessageFactory frontendFactory;
    BackendMessageFactory backendFactory;
    WebSocketServerImpl server{QStringLiteral("HalvorenService"),
                               QWebSocketServer::NonSecureMode,
                               QHostAddress::LocalHost,
                               0,
                               false,
                               frontendFactory,
                               backendFactory};
    // Not deleted here: the constructor hands it to the server with addBackend(), and the pointer
    // is kept for setting onCall and reading the recorded calls.
    RecordingBackend* backend = new RecordingBackend;
    const unsigned short port = server.serverPort();
    // The server has written the token file for its port by the time its constructor returns, so
    // the token can be read back here by port number.
    const WebSocketAccessToken token = WebSocketAccessToken::readFile(port);
    WebSocketBackEnd() { server.addBackend(backend); }
    // Opens `socket` to it and shows the run's token once it is open.
    void open(QWebSocket& socket) const
    {
        // Connected before open(), so that the signal cannot be missed. The socket is the context
        // object, which ends the handler with it; the lambda also captures this object, which
        // therefore has to outlive the handshake.
        QObject::connect(&socket, &QWebSocket::connected, &socket,
                         [this, &socket] { token.presentOn(socket); });
        socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(port)));
    }
};

// A stop-vpn message as it travels: JSON closed by the byte 0x03, which ends a frame. It is
// spelled out by hand, so tests on bare sockets check the decoding without leaning on the encoder.
QByteArray stopFrame()
{
    return QByteArray(R"({"type":"stop-vpn","data":{}})") + '\x03';
}

// The two stream transports side by side, so one table covers both: the
// listener, the two ends, and a bare socket for a peer that speaks nonsense.
struct TcpStream {
    using Client = TcpSocketClientImpl;
    using Sender = TcpSocketMessageSender;
    using Socket = QTcpSocket;
    QTcpServer server;
    // Kept: a closed server forgets its port.
    quint16 port = 0;
    // The connection that jam() leaves waiting. It has to stay open for as long as the queue is
    // meant to be full.
    Socket filler;

    bool listen()
    {
        const bool listening = server.listen(QHostAddress::LocalHost, 0);
        port = server.serverPort();
        return listening;
    }
    // An address where nothing listens any more.
    bool stopListening()
    {
        // The system has just released this port, so a connection to it is refused at once. A port
        // of 0 would mean that listen() had not worked before.
        server.close();
        return port != 0;
    }
    // A listener whose queue one waiting connection fills, so that the next
    // one hangs in its handshake.
    bool jam()
    {
        // Has to come before listen(), which passes the size on to the system. With a backlog of
        // 0, Linux still lets one connection wait, and filler takes that place.
        server.setListenBacklogSize(0);
        if (!listen()) {
            return false;
        }
        // Without this the server would take filler in at the next turn of the event loop and free
        // its place in the queue. There is a listening socket to pause only after listen().
        server.pauseAccepting();
        dial(filler);
        // The system completes the TCP handshake for a queued connection, so filler gets connected
        // although the server does not accept it.
        return filler.waitForConnected(WAIT);
    }
    // Made with a bare new, so the caller owns the result and puts it in a unique_ptr. The port
    // must already be set by listen() or jam().
    Client* client(FrontendMessageFactory& frontendFactory, BackendMessageFactory& backendFactory,
                   int timeoutMsec = Client::CONNECTION_TIMEOUT_MSEC)
    {
        return new Client(frontendFactory, backendFactory, QHostAddress::LocalHost, port, timeoutMsec);
    }
    void dial(Socket& socket) { socket.connectToHost(QHostAddress::LocalHost, port); }
};

// The local socket counterpart of TcpStream, with the same aliases and functions, because the
// templates below use either type by those names. After jam() it also owns a raw descriptor and a
// socket file, which the destructor clears away.
struct LocalStream {
    using Client = LocalSocketClientImpl;
    using Sender = LocalSocketMessageSender;
    using Socket = QLocalSocket;
    QLocalServer server;
    // The process id keeps test programs that run at the same time from using each other's socket.
    const QString name = QStringLiteral("halvoren-stream-%1").arg(QCoreApplication::applicationPid());
    // Descriptor of the bare listener, or -1 while there is none. It is owned here.
    int jammed = -1;
    Socket filler;

    ~LocalStream()
    {
        // Closing the descriptor leaves the socket file in place, so the file is removed
        // separately. After listen() alone there is no descriptor, and the QLocalServer member
        // does its own closing.
        if (jammed >= 0) {
            close(jammed);
            QLocalServer::removeServer(name);
        }
    }
    bool listen()
    {
        // A socket file left by a run that ended early would make listen() fail with the address
        // in use.
        QLocalServer::removeServer(name);
        return server.listen(name);
    }
    bool stopListening()
    {
        server.close();
        // With the file gone a client finds no server under the name, which is why the local row
        // of streamClientReportsRefusal_data() expects ServerNotFoundError where TCP expects a
        // refusal.
        QLocalServer::removeServer(name);
        return true;
    }
    // A bare listener that never accepts, its queue filled by one waiting
    // connection: the next one is told to try again, and keeps trying. The
    // local server would accept, so it is not used here.
    bool jam()
    {
        QLocalServer::removeServer(name);
        // On Unix, QLocalSocket looks for a plain name in the temporary directory. The bare
        // listener has to bind to that same path to be found by name.
        const QByteArray path = QFile::encodeName(QDir::tempPath() + QLatin1Char('/') + name);
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        // The path must fit with a closing zero byte, so one exactly as long as the array is
        // turned down too. With the 108 bytes of Linux, 107 characters fit and 108 do not. The
        // zeroed structure supplies the terminator.
        if (size_t(path.size()) >= sizeof(address.sun_path)) {
            return false;
        }
        memcpy(address.sun_path, path.constData(), size_t(path.size()));
        jammed = socket(AF_UNIX, SOCK_STREAM, 0);
        // The descriptor is stored before bind() and listen() are tried, so the destructor closes
        // it even if one of them fails. The leading colons select the system call, since a member
        // function here is also named listen.
        if (jammed < 0 || bind(jammed, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0
            || ::listen(jammed, 0) != 0) {
            return false;
        }
        dial(filler);
        // A local connection counts as made once it is in the queue, so filler connects although
        // nothing accepts it, and its place stays taken.
        return filler.waitForConnected(WAIT);
    }
    Client* client(FrontendMessageFactory& frontendFactory, BackendMessageFactory& backendFactory,
                   int timeoutMsec = Client::CONNECTION_TIMEOUT_MSEC)
    {
        return new Client(frontendFactory, backendFactory, name, timeoutMsec);
    }
    void dial(Socket& socket) { socket.connectToServer(name); }
};

// Runs body.operator()<Stream>() with the transport a table row names.
template<typename Body>
void onStream(const QString& transport, Body body)
{
    // A name other than tcp means the local socket; the tables below use just tcp and local.
    if (transport == "tcp") {
        // The lambda takes no argument from which the stream type could be deduced, so the type is
        // given to operator() by name. The word template is needed because Body is itself a
        // template parameter.
        body.template operator()<TcpStream>();
    } else {
        body.template operator()<LocalStream>();
    }
}

// A client end with no server: one error with the transport's code and log
// line, and no connection.
template<typename Stream>
void clientReportsRefusal(int code, const QString& line)
{
    LogCapture log;
    FrontendMessageFactory frontendFactory;
    BackendMessageFactory backendFactory;
    Stream stream;
    // Listening first and stopping again gives an address that really existed and is now unused,
    // rather than a guessed one.
    QVERIFY(stream.listen());
    QVERIFY(stream.stopListening());
    std::unique_ptr<typename Stream::Client> client(stream.client(frontendFactory, backendFactory));
    // The spies are in place before connect(), because a local socket may report its result before
    // that call returns.
    QSignalSpy errors(client.get(), &Stream::Client::errorReceived);
    QSignalSpy connected(client.get(), &Stream::Client::connected);
    client->connect();
    QTRY_COMPARE_WITH_TIMEOUT(errors.count(), 1, WAIT);
    QCOMPARE(errors.constFirst().constFirst().toInt(), code);
    QCOMPARE(log.matching(line).size(), 1);
    // One more turn of the event loop, so that a second error or a late connected signal would
    // show up in the counts below.
    QCoreApplication::processEvents();
    QCOMPARE(connected.count(), 0);
    QCOMPARE(errors.count(), 1);
}

// A connection that is not made within the time-out: one error with the
// time-out code, the log line, and the attempt given up.
template<typename Stream>
void clientTimesOut(const QString& line)
{
    LogCapture log;
    FrontendMessageFactory frontendFactory;
    BackendMessageFactory backendFactory;
    Stream stream;
    // The stream, with filler inside it, is declared before the client and so outlives it: the
    // queue stays full for the whole attempt.
    QVERIFY(stream.jam());
    // The 300 ms also stand in the log lines of streamClientTimesOut_data(), so the two have to
    // change together.
    std::unique_ptr<typename Stream::Client> client(stream.client(frontendFactory, backendFactory, 300));
    QSignalSpy errors(client.get(), &Stream::Client::errorReceived);
    QSignalSpy connected(client.get(), &Stream::Client::connected);
    client->connect();
    QTRY_COMPARE_WITH_TIMEOUT(errors.count(), 1, WAIT);
    // QLocalSocket defines its time-out error by the QAbstractSocket value, so one expectation
    // serves both transports.
    QCOMPARE(errors.constFirst().constFirst().toInt(), int(QAbstractSocket::SocketTimeoutError));
    QCOMPARE(log.matching(line).size(), 1);
    QCoreApplication::processEvents();
    QCOMPARE(connected.count(), 0);
    QCOMPARE(errors.count(), 1);
}

// A frame that is no JSON closes the connection at whichever end reads it;
// nothing of it reaches the back end or the front ends.
template<typename Stream>
void endClosesOnGarbage(bool atClient)
{
    LogCapture log;
    FrontendMessageFactory frontendFactory;
    BackendMessageFactory backendFactory;
    RecordingBackend backend;
    Stream stream;
    QVERIFY(stream.listen());
    // Filled in by the handler below when the back end side is under test. A QPointer turns null
    // if the object is deleted elsewhere, so the check further down would notice.
    QPointer<typename Stream::Sender> sender;
    QObject::connect(&stream.server, &decltype(stream.server)::newConnection, [&] {
        auto* socket = stream.server.nextPendingConnection();
        if (atClient) {
            // Broken JSON with the closing 0x03 behind it. Without that byte the reader would wait
            // for the rest of the frame and not try to parse it.
            socket->write("{oops\x03");
            return;
        }
        // Here the accepted side is the one that reads: the sender is given the socket and would
        // pass calls to the recording back end if the frame could be decoded.
        sender = new typename Stream::Sender(socket, backend, frontendFactory, backendFactory);
    });
    if (atClient) {
        std::unique_ptr<typename Stream::Client> client(stream.client(frontendFactory, backendFactory));
        const auto gui = attach(client->getFrontendDispatcher());
        QSignalSpy disconnected(client.get(), &Stream::Client::disconnected);
        // The front end was attached before this call, so anything that got through from the
        // broken frame would be in its list.
        client->connect();
        QTRY_COMPARE_WITH_TIMEOUT(disconnected.count(), 1, WAIT);
        // Only what the dispatcher replays to a new front end.
        QCOMPARE(gui->operations(), QStringList{"newConfigDownloaded"});
    } else {
        typename Stream::Socket peer;
        QSignalSpy gone(&peer, &Stream::Socket::disconnected);
        stream.dial(peer);
        QVERIFY(peer.waitForConnected(WAIT));
        peer.write("{oops\x03");
        QTRY_VERIFY_WITH_TIMEOUT(gone.count() == 1, WAIT);
        // Shows that the handler ran and a sender was reading, without which the empty call list
        // below would prove nothing. It also shows that the sender is still there after closing
        // its connection.
        QVERIFY(sender);
        QVERIFY(backend.calls.isEmpty());
        // Made with a bare new in the handler, and nothing else in this function deletes it.
        delete sender.data();
    }
    // One end alone read the frame, so there is one log line in either mode.
    QCOMPARE(log.matching("Json could not be parsed, closing connection").size(), 1);
}
} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills the table for the slot
// without that ending, which runs once per row; QFETCH finds a column by name and type, so both
// slots have to agree on these.
class TestTransports : public QObject
{
    Q_OBJECT

private:
    // A member and not a local of initTestCase(), because the folder is deleted with the object
    // and the samples installed in it are meant to last for the whole run.
    QTemporaryDir m_config;

private slots:
    // Qt Test calls this once, before the first test. If a check in it fails, the other tests are
    // not run.
    void initTestCase()
    {
        QVERIFY(m_config.isValid());
        Samples::install(m_config);
    }

    // --- direct -----------------------------------------------------------

    void directTransport()
    {
        // Declared outside the inner block, so that it can still be read after the server and its
        // back end are gone.
        bool destroyed = false;
        {
            DirectServerImpl server;
            auto* backend = new OwnedBackend(&destroyed);
            server.addBackend(backend);
            DirectClientImpl client(server);

            // No back end yet: calls are dropped, with a log line.
            QVERIFY(!client.hasBackend());
            LogCapture log;
            // getBackend() may be called before connect(): what it returns then takes the call and
            // logs it.
            client.getBackend().stopVPN();
            QVERIFY(backend->calls.isEmpty());
            QCOMPARE(log.matching("no back end is connected yet").size(), 1);

            // The back end reports before the front end is there.
            server.getFrontend().vpnStartupProgress(VpnStartupProgress(
                Samples::parameters(), VpnStartupProgress::INIT_CONNECTION, VpnStartupProgress::ProgressState::Init));
            server.getFrontend().vpnConnectionState(Samples::connectedState());
            client.connect();
            QVERIFY(client.hasBackend());
            // Once connected, the client hands out the server's own dispatcher, with nothing in
            // between. The cast gives both pointers the same type for the comparison.
            QCOMPARE(&client.getBackend(), static_cast<VpnBackend*>(&server.getBackendDispatcher()));
            client.getBackend().stopVPN();
            // Holds just the call made after connect(). The one dropped earlier is not made up
            // for.
            QCOMPARE(backend->operations(), QStringList{"stopVPN"});

            // A GUI front end registering later still gets the replay.
            QSharedPointer<AddressFrontend> gui(new AddressFrontend);
            client.getFrontendDispatcher().add(gui);
            // Both reports were made before this front end existed. They arrive in the order they
            // were made, and the newConfigDownloaded that goes with registering comes last.
            QCOMPARE(gui->operations(), (QStringList{"vpnStartupProgress", "vpnConnectionState", "newConfigDownloaded"}));

            // The message objects themselves pass.
            const ConnectedState live = Samples::connectedState();
            server.getFrontend().vpnConnectionState(live);
            // The same address means that no copy was made on the way. Content alone could not
            // show this, because a rebuilt state would be equal too.
            QCOMPARE(gui->last, &live);
            QVERIFY(!destroyed);
        }
        // The server end owned the back end.
        QVERIFY(destroyed);
    }

    // --- serializing --------------------------------------------------------

    void serializingTransportEncodesEveryCall_data()
    {
        QTest::addColumn<bool>("toFrontend");
        QTest::addColumn<QString>("operation");
        // Rows are made from the keys of the sample calls, so an operation added there is tested
        // here without a change to this function.
        for (const QString& operation : Samples::frontendCalls().keys()) {
            QTest::addRow("to the front end: %s", qPrintable(operation)) << true << operation;
        }
        for (const QString& operation : Samples::backendCalls().keys()) {
            QTest::addRow("to the back end: %s", qPrintable(operation)) << false << operation;
        }
    }

    void serializingTransportEncodesEveryCall()
    {
        QFETCH(bool, toFrontend);
        QFETCH(QString, operation);
        FrontendMessageFactory frontendFactory;
        BackendMessageFactory backendFactory;
        SerializingServerImpl server(frontendFactory, backendFactory);
        SerializingClientImpl client(frontendFactory, server, backendFactory);
        auto* backend = new RecordingBackend;
        server.addBackend(backend);
        // Both directions are watched, so that the test can tell a frame sent the right way from
        // an extra one sent the other way.
        QSignalSpy toClient(&server, &SerializingServerImpl::sendMessageToClient);
        QSignalSpy toServer(&client, &SerializingClientImpl::sendMessageToServer);
        client.connect();
        const auto gui = attach(client.getFrontendDispatcher());
        // Drops the newConfigDownloaded caused by registering, so that the list holds the call
        // under test alone.
        gui->calls.clear();

        if (toFrontend) {
            Samples::frontendCalls().value(operation)(server.getFrontend());
        } else {
            Samples::backendCalls().value(operation)(client.getBackend());
        }
        QSignalSpy& observed = toFrontend ? toClient : toServer;
        QCOMPARE(observed.count(), 1);
        // A call in one direction must not cause a frame in the other.
        QCOMPARE((toFrontend ? toServer : toClient).count(), 0);
        const QByteArray frame = observed.constFirst().constFirst().toByteArray();
        QVERIFY(frame.endsWith('\x03'));
        // chopped(1) takes off the closing 0x03, which is not JSON. The data object of the frame
        // actually sent then serves as the expected content of the call that arrived.
        const QJsonObject data = QJsonDocument::fromJson(frame.chopped(1)).object().value("data").toObject();
        const QList<RecordedCall>& arrived = toFrontend ? gui->calls : backend->calls;
        // A rebuilt copy, equal in content.
        QCOMPARE(arrived, (QList<RecordedCall>{{operation, data}}));
    }

    void serializingTransportKeepsOrderAndGoesOnAfterFailures()
    {
        LogCapture log;
        FrontendMessageFactory frontendFactory;
        BackendMessageFactory backendFactory;
        SerializingServerImpl server(frontendFactory, backendFactory);
        SerializingClientImpl client(frontendFactory, server, backendFactory);
        auto* backend = new RecordingBackend;
        server.addBackend(backend);
        // Frames written before connect() go nowhere.
        client.getBackend().logout();
        client.connect();
        // The second call must change nothing. Were the ends linked twice, a frame would be
        // delivered twice and the lists below would hold duplicates.
        client.connect();
        const auto gui = attach(client.getFrontendDispatcher());

        // The back end answers inside the front end's call.
        backend->onCall = [&](const QString& operation) {
            if (operation == "startVPN") {
                // Thrown while the server end handles the frame. It is caught and logged there, so
                // it must not reach the caller, and the calls that follow must still arrive.
                throw std::runtime_error("cannot start");
            }
            if (operation == "refreshPublicIp") {
                // A nested call: the answer goes out while the front end's own refreshPublicIp()
                // has not returned yet.
                server.getFrontend().byteCount(ByteCount(5, 6));
            }
        };
        Samples::backendCalls().value("startVPN")(client.getBackend());
        client.getBackend().refreshPublicIp();
        client.getBackend().stopVPN();
        // The failed startVPN is in the list as well: it did arrive, and it kept its place before
        // the other two.
        QCOMPARE(backend->operations(), (QStringList{"startVPN", "refreshPublicIp", "stopVPN"}));
        QCOMPARE(gui->operations(), (QStringList{"newConfigDownloaded", "byteCount"}));
        // One failure gives one line with the general text and one with the exception's own words.
        QCOMPARE(log.matching("Error while deserializing").size(), 1);
        QCOMPARE(log.matching("cannot start").size(), 1);
    }

    void recorderWritesOneLinePerMessage()
    {
        QTemporaryDir dir;
        const QString trace = dir.filePath("trace.json");
        FrontendMessageFactory frontendFactory;
        BackendMessageFactory backendFactory;
        SerializingServerImpl server(frontendFactory, backendFactory);
        SerializingClientImpl client(frontendFactory, server, backendFactory);
        server.addBackend(new RecordingBackend);
        {
            // The recorder has a block of its own, so that it is gone and its file complete before
            // the trace is read back.
            RecordMessages recorder(&server, &client, trace);
            client.connect();
            Samples::backendCalls().value("startVPN")(client.getBackend());
            Samples::frontendCalls().value("vpnDisconnectedState")(server.getFrontend());
            client.getBackend().stopVPN();
        }
        QFile file(trace);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // A trace holds what users sent, so group and others must have neither read nor write
        // access. The mask leaves the owner's bits out of the comparison.
        QCOMPARE(file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup
                                       | QFileDevice::WriteOther),
                 QFileDevice::Permissions());
        const QString text = QString::fromUtf8(file.readAll());
        // Looks through the whole text, so a password in an unexpected place would be found too.
        // The known fields are checked one by one further down.
        QVERIFY(!text.contains("s3cret"));
        const QStringList lines = text.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 3);
        for (const QString& line : lines) {
            QVERIFY2(line.endsWith(")\" );"), qPrintable(line));
        }
        // F marks a frame written by the front end and B one written by the back end. Start,
        // disconnected and stop therefore give F, B, F.
        QVERIFY(lines.at(0).startsWith("sendF( R\"({"));
        QVERIFY(lines.at(1).startsWith("sendB( R\"({"));
        QVERIFY(lines.at(2).startsWith("sendF( R\"({"));
        const auto dataOf = [](const QString& line) {
            // Cuts the JSON out of a line that reads as a C++ call with a raw string. The lead-in
            // up to the second opening parenthesis is 10 characters and the tail, from the closing
            // parenthesis to the semicolon, is 5, so a line of 100 characters leaves 85 of JSON.
            const QString json = line.mid(10, line.size() - 10 - 5);
            return QJsonDocument::fromJson(json.toUtf8()).object().value("data").toObject();
        };
        // The key has to be there with an empty string. If it were missing, value() would give an
        // undefined value, which is not equal to that.
        QCOMPARE(dataOf(lines.at(0)).value("password"), QJsonValue(QString()));
        QCOMPARE(dataOf(lines.at(0)).value("username"), QJsonValue("alice"));
        // The frame from the back end repeats the connection parameters, so its password must be
        // blanked as well.
        QCOMPARE(dataOf(lines.at(1)).value("password"), QJsonValue(QString()));
    }

    void recorderFrameForms()
    {
        QTemporaryDir dir;
        const QString trace = dir.filePath("trace.json");
        FrontendMessageFactory frontendFactory;
        BackendMessageFactory backendFactory;
        SerializingServerImpl server(frontendFactory, backendFactory);
        SerializingClientImpl client(frontendFactory, server, backendFactory);
        {
            RecordMessages recorder(&server, &client, trace);
            // Called directly, to feed in forms that the two ends do not produce: JSON with a line
            // break inside, and a piece without the closing 0x03.
            recorder.recordMessage("B", "{\"a\":\n1}\x03");
            recorder.recordMessage("F", "partial");
        }
        QFile file(trace);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The frame with the line break comes out with its letter and a colon before it, the
        // unfinished piece bare. Nothing is added between them, so they run together.
        QCOMPARE(file.readAll(), QByteArray("B:{\"a\":\n1}\x03partial"));

        // A raw string cannot hold an escape, so the closing 0x03 stands in an ordinary literal
        // that the compiler joins on. The keys are in alphabetical order, as QJsonDocument writes
        // them, so the comparison holds even for text that was parsed and written again.
        const QByteArray withPassword(R"({"data":{"id":"1","password":"pw"},"type":"password-reply-message"})" "\x03");
        QCOMPARE(RecordMessages::withoutPassword(withPassword),
                 QByteArray(R"({"data":{"id":"1","password":""},"type":"password-reply-message"})" "\x03"));
        // What cannot be parsed comes back unchanged, closing byte included.
        QCOMPARE(RecordMessages::withoutPassword("no json\x03"), QByteArray("no json\x03"));
    }

    void recorderThatCannotOpenItsFile()
    {
        LogCapture log;
        FrontendMessageFactory frontendFactory;
        BackendMessageFactory backendFactory;
        SerializingServerImpl server(frontendFactory, backendFactory);
        SerializingClientImpl client(frontendFactory, server, backendFactory);
        auto* backend = new RecordingBackend;
        server.addBackend(backend);
        // A trace that cannot be written costs one log line. The constructor does not throw, and
        // traffic between the ends goes on as if there were no recorder.
        RecordMessages recorder(&server, &client, "/nonexistent-folder/trace.json");
        QCOMPARE(log.matching("Can not open log file").size(), 1);
        client.connect();
        client.getBackend().stopVPN();
        QCOMPARE(backend->operations(), QStringList{"stopVPN"});
    }

    // --- WebSocket ------------------------------------------------------------

    void webSocketRoundTripInOneProcess()
    {
        // Has to exist before the back end, because the line about listening is logged while the
        // server is constructed.
        LogCapture log;
        WebSocketBackEnd end;
        const unsigned short port = end.server.serverPort();
        QVERIFY(port != 0);
        QCOMPARE(log.matching(QStringLiteral("MessagePassingServer Listening - Address: 127.0.0.1 ,  Port: %1").arg(port))
                     .size(),
                 1);
        // The token file: owner-only, in the runtime directory.
        QFile token(WebSocketAccessToken::filePath(port));
        QVERIFY(token.exists());
        // The ReadUser and WriteUser bits are taken out too: Qt reports the rights of the current
        // user next to those of the owner, and here they are the same person.
        QCOMPARE(token.permissions() & ~(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
                                         | QFileDevice::WriteUser),
                 QFileDevice::Permissions());
        // The token's text and nothing else, so no line end either.
        QCOMPARE(token.size(), 64);

        // Kept for the replay.
        end.server.getFrontend().vpnStartupProgress(VpnStartupProgress(
            Samples::parameters(), VpnStartupProgress::INIT_CONNECTION, VpnStartupProgress::ProgressState::Init));
        // The back end answers from within the call, so the result is sent while the startVPN
        // frame is still being handled.
        end.backend->onCall = [&](const QString& operation) {
            if (operation == "startVPN") {
                end.server.getFrontend().vpnStartupResult(
                    VpnStartupResult(Samples::parameters(), VpnStartupResult::ResultType::Running, "VPN started", 0));
            }
        };

        // No token is set on the client. For a loopback address it finds the token file by the
        // port, which is why the server had to be started first.
        WebSocketClientImpl client(end.frontendFactory, end.backendFactory, QHostAddress::LocalHost, port,
                                   WebSocketClientImpl::CONNECTION_TIMEOUT_MSEC, QWebSocketServer::NonSecureMode);
        // Attaching gives the first newConfigDownloaded of the list expected below. The second one
        // comes from the server, as the last item of its replay.
        const auto gui = attach(client.getFrontendDispatcher());
        QSignalSpy connected(&client, &WebSocketClientImpl::connected);
        // Written before the socket is open: sent once it is, in order.
        Samples::backendCalls().value("startVPN")(client.getBackend());
        client.getBackend().refreshPublicIp();
        client.connect();
        QVERIFY(connected.wait(WAIT));
        QTRY_COMPARE_WITH_TIMEOUT(end.backend->operations(), (QStringList{"startVPN", "refreshPublicIp"}), WAIT);
        QVERIFY(end.server.hasFrontendAttached());
        // Replay first, then the answer.
        QTRY_COMPARE_WITH_TIMEOUT(gui->operations(),
                                  (QStringList{"newConfigDownloaded", "vpnStartupProgress", "newConfigDownloaded",
                                               "vpnStartupResult"}),
                                  WAIT);

        // The token file goes with the server end.
        end.server.disconnect();
        QVERIFY(!token.exists());
    }

    void webSocketFramesAndMessages()
    {
        WebSocketBackEnd end;
        // A plain QWebSocket instead of the client class, so that the test decides how frames are
        // cut into messages.
        QWebSocket raw;
        QSignalSpy connected(&raw, &QWebSocket::connected);
        end.open(raw);
        // The handler set up in open() runs on this same signal, so the token has been sent by the
        // time wait() returns, and the frames below follow it.
        QVERIFY(connected.wait(WAIT));
        // Two frames in one message: two calls, in order.
        const QByteArray logout = QByteArray(R"({"type":"logout-requested","data":{}})") + '\x03';
        raw.sendBinaryMessage(stopFrame() + logout);
        QTRY_COMPARE_WITH_TIMEOUT(end.backend->operations(), (QStringList{"stopVPN", "logout"}), WAIT);
        // One frame over two messages: one call after the second.
        raw.sendBinaryMessage(stopFrame().left(10));
        // The cut after 10 bytes falls inside the type: the first message is {"type":"s and has no
        // closing 0x03. The server has to keep it until the rest comes.
        raw.sendBinaryMessage(stopFrame().mid(10));
        QTRY_COMPARE_WITH_TIMEOUT(end.backend->operations(), (QStringList{"stopVPN", "logout", "stopVPN"}), WAIT);
    }

    void webSocketFrontendsComeAndGo()
    {
        WebSocketBackEnd end;
        QVERIFY(!end.server.hasFrontendAttached());
        {
            QWebSocket first;
            QSignalSpy connected(&first, &QWebSocket::connected);
            end.open(first);
            QVERIFY(connected.wait(WAIT));
            // An open connection does not count as attached yet. The token arrives after the
            // handshake and has to be checked first, hence the wait.
            QTRY_VERIFY_WITH_TIMEOUT(end.server.hasFrontendAttached(), WAIT);
            // Sent while a front end is attached, and kept by the server after that one has left.
            end.server.getFrontend().vpnConnectionState(Samples::connectedState());
            first.close();
            QTRY_VERIFY_WITH_TIMEOUT(!end.server.hasFrontendAttached(), WAIT);
        }
        // A later one gets the replay of the last state first.
        QWebSocket second;
        QByteArrayList received;
        QObject::connect(&second, &QWebSocket::binaryMessageReceived,
                         [&](const QByteArray& bytes) { received.append(bytes); });
        end.open(second);
        QTRY_COMPARE_WITH_TIMEOUT(received.size(), 2, WAIT);
        // QJsonObject writes its keys in alphabetical order, so data comes before type.
        QVERIFY(received.at(0).startsWith("{\"data\":") && received.at(0).contains("\"type\":\"connection-state\""));
        QVERIFY(received.at(1).contains("\"type\":\"new-config-downloaded\""));

        // After disconnect(): the front end is dropped, and so is one still
        // in the handshake, well before the handshake's own time-out; no new
        // one gets in.
        QTcpSocket handshaking;
        // A bare TCP connection that sends no upgrade request, so on the server's side it stays in
        // the handshake.
        handshaking.connectToHost(QHostAddress::LocalHost, end.port);
        QVERIFY(handshaking.waitForConnected(WAIT));
        // Gives the server time to take the connection in. Otherwise it might still be in the
        // system's queue, and the test would not reach the handshake case.
        QTest::qWait(200);
        QSignalSpy dropped(&second, &QWebSocket::disconnected);
        QSignalSpy handshakeDropped(&handshaking, &QTcpSocket::disconnected);
        end.server.disconnect();
        // Checked without another turn of the event loop: disconnect() detaches the front end
        // before it returns.
        QVERIFY(!end.server.hasFrontendAttached());
        QVERIFY(dropped.wait(WAIT));
        // The drop may already have happened during the wait above, and wait() returns true only
        // for a new signal, so the count is looked at first. The 3000 ms are well short of the 10
        // seconds that QWebSocketServer allows a handshake by default.
        QVERIFY(handshakeDropped.count() == 1 || handshakeDropped.wait(3000));
        QWebSocket third;
        QSignalSpy thirdGone(&third, &QWebSocket::disconnected);
        end.open(third);
        QVERIFY(thirdGone.wait(WAIT));
        QVERIFY(!end.server.hasFrontendAttached());
    }

    // Closed before a message goes out: what the peer shows once the socket
    // is open, in place of the token alone, and a peer refused before that.
    void webSocketRefusesStrangers_data()
    {
        QTest::addColumn<QString>("kind");
        // The WebSocket close code: 1008 is a policy violation, 1009 a message that is too big.
        // With 0 the code is not compared.
        QTest::addColumn<int>("closeCode");
        QTest::newRow("no token") << "no token" << 1008;
        QTest::newRow("wrong token") << "wrong token" << 1008;
        QTest::newRow("token of another length") << "short token" << 1008;
        QTest::newRow("a message before the token") << "binary first" << 1008;
        QTest::newRow("the token as a binary message") << "binary token" << 1008;
        QTest::newRow("a text longer than a token") << "long text" << 1009;
        QTest::newRow("an Origin") << "origin" << 0;
        // Closed as it comes, before the handshake.
        QTest::newRow("a non-loopback peer") << "peer" << 0;
    }

    void webSocketRefusesStrangers()
    {
        QFETCH(QString, kind);
        QFETCH(int, closeCode);
        FrontendMessageFactory frontendFactory;
        BackendMessageFactory backendFactory;
        // For this row the server listens on all IPv4 addresses and the stranger connects to one
        // of the machine's own outside addresses. The connection then comes from an address that
        // is not loopback, without a second machine.
        const bool any = kind == "peer";
        QHostAddress peer = QHostAddress::LocalHost;
        if (any) {
            for (const QHostAddress& address : QNetworkInterface::allAddresses()) {
                if (address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback()) {
                    peer = address;
                    break;
                }
            }
            if (peer == QHostAddress(QHostAddress::LocalHost)) {
                QSKIP("This machine has no address but loopback");
            }
        }
        LogCapture log;
        WebSocketServerImpl server("HalvorenService", QWebSocketServer::NonSecureMode,
                                   any ? QHostAddress(QHostAddress::AnyIPv4) : QHostAddress(QHostAddress::LocalHost), 0,
                                   false, frontendFactory, backendFactory);
        auto* backend = new RecordingBackend;
        server.addBackend(backend);
        QFile tokenFile(WebSocketAccessToken::filePath(server.serverPort()));
        QVERIFY(tokenFile.open(QIODevice::ReadOnly));
        const QString token = QString::fromLatin1(tokenFile.readAll());
        // The rows below change or repeat this text, so it must be the full token to begin with.
        QCOMPARE(token.size(), WebSocketAccessToken::TEXT_LENGTH);
        // The argument is sent as the Origin header, as a browser does for the page that opens a
        // socket. With a null string no such header is sent.
        QWebSocket stranger(kind == "origin" ? QStringLiteral("http://page.example") : QString());
        QByteArrayList received;
        QObject::connect(&stranger, &QWebSocket::binaryMessageReceived,
                         [&](const QByteArray& bytes) { received.append(bytes); });
        QObject::connect(&stranger, &QWebSocket::textMessageReceived,
                         [&](const QString& text) { received.append(text.toUtf8()); });
        QObject::connect(&stranger, &QWebSocket::connected, [&] {
            if (kind == "wrong token") {
                // Replaces the last character by a different one: an a becomes b, and anything
                // else becomes a. The length stays right, so only the content can give it away.
                stranger.sendTextMessage(token.chopped(1) + (token.back() == 'a' ? 'b' : 'a'));
            } else if (kind == "short token") {
                stranger.sendTextMessage(token.chopped(1));
            } else if (kind == "binary first") {
                stranger.sendBinaryMessage(stopFrame());
                // The right token comes too late here: the first message decides.
                stranger.sendTextMessage(token);
            } else if (kind == "binary token") {
                // The right text in the wrong kind of message. Only a text message counts as
                // showing the token.
                stranger.sendBinaryMessage(token.toLatin1());
            } else if (kind == "long text") {
                // Eight times 64 is 512 characters, more than the server takes from a connection
                // that has not shown its token, so it is closed for size before any comparison.
                stranger.sendTextMessage(token.repeated(8));
            } else if (kind != "no token") {
                // Left for the Origin and the non-loopback peer: they have the right token, so the
                // refusal cannot be down to that. The row without a token sends nothing at all and
                // is closed when its time is up.
                stranger.sendTextMessage(token);
            }
        });
        QSignalSpy gone(&stranger, &QWebSocket::disconnected);
        stranger.open(QUrl(QStringLiteral("ws://%1:%2").arg(peer.toString()).arg(server.serverPort())));
        QVERIFY(gone.wait(WAIT));
        QVERIFY(received.isEmpty());
        QVERIFY(!server.hasFrontendAttached());
        if (closeCode > 0) {
            QCOMPARE(int(stranger.closeCode()), closeCode);
        }
        // The rows for the long text and the Origin are closed in another way, so this log line is
        // not asked of them.
        if (closeCode == 1008 || kind == "peer") {
            QCOMPARE(log.matching("WebSocket connection refused from").size(), 1);
        }
        // Nothing it may have sent reached the back end.
        stranger.sendBinaryMessage(stopFrame());
        QCoreApplication::processEvents();
        QVERIFY(backend->calls.isEmpty());
    }

    // Connections that never show the token are held for a short while
    // and a few at a time: the oldest goes for a newer one, and the own
    // front end still gets in beside them.
    void webSocketHoldsConnectionsWithoutTheTokenBriefly()
    {
        LogCapture log;
        WebSocketBackEnd end;
        std::vector<std::unique_ptr<QWebSocket>> silent;
        int closed = 0;
        // Two more than may wait at a time, so the two that came first have to go.
        for (int i = 0; i < WebSocketServerImpl::MAX_WAITING + 2; ++i) {
            silent.push_back(std::make_unique<QWebSocket>());
            QObject::connect(silent.back().get(), &QWebSocket::disconnected, [&closed] { ++closed; });
            QSignalSpy connected(silent.back().get(), &QWebSocket::connected);
            silent.back()->open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(end.port)));
            // Each one is open before the next starts, so the order of arrival is the order in the
            // list and the first two entries are the oldest.
            QVERIFY(connected.wait(WAIT));
        }
        QTRY_COMPARE_WITH_TIMEOUT(closed, 2, WAIT);
        QCOMPARE(silent.at(0)->state(), QAbstractSocket::UnconnectedState);
        QCOMPARE(silent.at(1)->state(), QAbstractSocket::UnconnectedState);
        QCOMPARE(log.matching("too many connections without the access token").size(), 2);
        // The own one, the newest, takes the place of the oldest held.
        QWebSocket own;
        QByteArrayList received;
        QObject::connect(&own, &QWebSocket::binaryMessageReceived,
                         [&](const QByteArray& bytes) { received.append(bytes); });
        end.open(own);
        // The own front end starts out as one more connection without a token and pushes out a
        // third silent one. It counts as attached once its token has been read.
        QTRY_VERIFY_WITH_TIMEOUT(end.server.hasFrontendAttached(), WAIT);
        QTRY_VERIFY_WITH_TIMEOUT(!received.isEmpty(), WAIT);
        // The rest go once their time is up; the own one stays.
        QElapsedTimer clock;
        clock.start();
        QTRY_COMPARE_WITH_TIMEOUT(closed, WebSocketServerImpl::MAX_WAITING + 2, WAIT);
        // The last silent connection was made before the clock started, so a single
        // TOKEN_WAIT_MSEC covers it. The rest is room for a slow machine.
        QVERIFY(clock.elapsed() < 2 * WebSocketServerImpl::TOKEN_WAIT_MSEC + 2000);
        // Two went at first and one more for the own front end. Of MAX_WAITING + 2 silent
        // connections that leaves MAX_WAITING - 1 to run out of time, which is the count checked
        // next.
        QCOMPARE(log.matching("too many connections without the access token").size(), 3);
        QCOMPARE(log.matching(QStringLiteral("no valid access token within %1 ms").arg(WebSocketServerImpl::TOKEN_WAIT_MSEC))
                     .size(),
                 WebSocketServerImpl::MAX_WAITING - 1);
        QCOMPARE(own.state(), QAbstractSocket::ConnectedState);
        QVERIFY(end.backend->calls.isEmpty());
    }

    void webSocketPortInUse()
    {
        // Stays open to the end of the test, so the port is taken both when the server tries it
        // and when the token file is looked for.
        QTcpServer holder;
        QVERIFY(holder.listen(QHostAddress::LocalHost, 0));
        FrontendMessageFactory frontendFactory;
        BackendMessageFactory backendFactory;
        try {
            WebSocketServerImpl server("HalvorenService", QWebSocketServer::NonSecureMode, QHostAddress::LocalHost,
                                       holder.serverPort(), false, frontendFactory, backendFactory);
            QFAIL("listening on a held port succeeded");
        } catch (const ServerException& e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Error: server cannot be started."));
        }
        // A server that did not get the port must not leave a token file for it: the file is found
        // by port number alone and would be taken for the token of whoever does listen there.
        QVERIFY(!QFile::exists(WebSocketAccessToken::filePath(holder.serverPort())));
    }

    void webSocketPortFile()
    {
        const QString folder = QCoreApplication::applicationDirPath() + "/../web";
        const QString file = folder + "/websocket_server_listening_port.txt";
        // The test creates this folder and later deletes it with all its contents, so it stops
        // here if one exists already. The first part also needs the folder to be absent.
        QVERIFY2(!QDir(folder).exists(), "the build tree has a web folder of its own");
        {
            LogCapture log;
            WebSocketServerImpl::writePortNumberToFile(4321);
            QCOMPARE(log.matching("Warning: directory '<binary_folder>/../web' does not exists. Port file will not be "
                                  "written")
                         .size(),
                     1);
            QVERIFY(!QFile::exists(file));
        }
        QVERIFY(QDir().mkpath(folder));
        // Set as soon as the folder exists, because a failed check returns from the function early
        // and the folder would otherwise stay behind.
        const auto removeFolder = qScopeGuard([&] { QDir(folder).removeRecursively(); });
        // Earlier content, to see that the file is replaced and not added to.
        QVERIFY(TestSupport::writeFile(file, "old"));

        // Port 0 given: the file names the port actually listened on.
        FrontendMessageFactory frontendFactory;
        BackendMessageFactory backendFactory;
        // A stamp in whole seconds can lie before the moment the test began: started at 05.7, it
        // may read 05. Going back one second, to 04.7 here, allows for that.
        const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
        WebSocketServerImpl server("HalvorenService", QWebSocketServer::NonSecureMode, QHostAddress::LocalHost, 0,
                                   true, frontendFactory, backendFactory);
        QFile written(file);
        QVERIFY(written.open(QIODevice::ReadOnly));
        const QString content = QString::fromUtf8(written.readAll());
        const QStringList lines = content.split('\n');
        // Two parts mean one line break between the lines and none at the end.
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines.at(0).startsWith("last_update:") && lines.at(0).endsWith('Z'));
        // The label last_update: is 12 characters long, and what follows is the time in UTC,
        // marked by the Z.
        const QDateTime stamp = QDateTime::fromString(lines.at(0).mid(12), Qt::ISODate);
        QVERIFY(stamp >= before && stamp <= QDateTime::currentDateTimeUtc().addSecs(1));
        QCOMPARE(lines.at(1), QStringLiteral("listening_port:%1").arg(server.serverPort()));
    }

    void webSocketClientUrlsAndTimeout()
    {
        FrontendMessageFactory frontendFactory;
        BackendMessageFactory backendFactory;
        // Not connected, since only the URL is looked at; nothing has to listen on 8080. An IPv6
        // address must appear in brackets in a URL, to keep its colons apart from the one before
        // the port.
        WebSocketClientImpl secure(frontendFactory, backendFactory, QHostAddress("::1"), 8080, 5000,
                                   QWebSocketServer::SecureMode);
        QCOMPARE(secure.serverUrl().toString(), QStringLiteral("wss://[::1]:8080"));
        WebSocketClientImpl plain(frontendFactory, backendFactory, QHostAddress("127.0.0.1"), 8080, 5000,
                                  QWebSocketServer::NonSecureMode);
        QCOMPARE(plain.serverUrl().toString(), QStringLiteral("ws://127.0.0.1:8080"));
        // The address connected to is the one the listener is judged at:
        // loopback of its family for the unspecified address, the IPv4
        // form of a mapped one, any other as given.
        for (const auto& [given, url] :
             {std::pair{"0.0.0.0", "ws://127.0.0.1:8080"}, std::pair{"::", "ws://[::1]:8080"},
              std::pair{"::ffff:0.0.0.0", "ws://127.0.0.1:8080"}, std::pair{"::ffff:127.0.0.1", "ws://127.0.0.1:8080"},
              std::pair{"::1", "ws://[::1]:8080"}}) {
            WebSocketClientImpl client(frontendFactory, backendFactory, QHostAddress(QString::fromLatin1(given)), 8080,
                                       5000, QWebSocketServer::NonSecureMode);
            QCOMPARE(client.serverUrl().toString(), QString::fromLatin1(url));
        }

        // A peer that takes the connection and never answers the handshake.
        QTcpServer silent;
        // The system completes the TCP connection by itself, so the client gets as far as the
        // handshake and waits there. Only its own limit of 300 ms ends the attempt.
        QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
        WebSocketClientImpl client(frontendFactory, backendFactory, QHostAddress::LocalHost, silent.serverPort(), 300,
                                   QWebSocketServer::NonSecureMode);
        QSignalSpy errors(&client, &WebSocketClientImpl::errorReceived);
        QSignalSpy connected(&client, &WebSocketClientImpl::connected);
        // A frame is already waiting to be sent. That must not keep the attempt from ending with
        // an error.
        client.getBackend().stopVPN();
        client.connect();
        QVERIFY(errors.wait(WAIT));
        QCOMPARE(errors.constFirst().constFirst().toInt(), int(QAbstractSocket::SocketTimeoutError));
        QCOMPARE(connected.count(), 0);
    }

    // The token file belongs to a back end on this machine, which listens
    // on loopback only: it is presented to a loopback address and to the
    // unspecified one (which is reached at loopback), also in the IPv4-mapped
    // form, and to no other; never in the opening request, which goes out
    // before the peer can be judged, only as the first message once the
    // socket at the other end is seen to be this user's.
    void webSocketClientPresentsLocalTokenOnlyToLoopback_data()
    {
        // The address text handed to the client. An empty one means the first IPv4 address besides
        // loopback, which is looked up at run time because it differs from machine to machine.
        QTest::addColumn<QString>("given");
        QTest::addColumn<bool>("presented");
        QTest::newRow("loopback") << "127.0.0.1" << true;
        QTest::newRow("unspecified") << "0.0.0.0" << true;
        QTest::newRow("IPv4-mapped loopback") << "::ffff:127.0.0.1" << true;
        QTest::newRow("another address of this machine") << "" << false;
    }

    void webSocketClientPresentsLocalTokenOnlyToLoopback()
    {
        QFETCH(QString, given);
        QFETCH(bool, presented);
        // An empty text gives a null address. If it is still null after the search, the machine
        // has no address that fits.
        QHostAddress address(given);
        QHostAddress listening(QHostAddress::LocalHost);
        if (given.isEmpty()) {
            for (const QHostAddress& candidate : QNetworkInterface::allAddresses()) {
                if (candidate.protocol() == QAbstractSocket::IPv4Protocol && !candidate.isLoopback()) {
                    address = candidate;
                    break;
                }
            }
            if (address.isNull())
                QSKIP("this machine has no IPv4 address besides loopback");
            listening = address;
        }
        // A plain Qt server takes the back end's place, so that the request headers and the
        // messages can be looked at as they come.
        QWebSocketServer peer(QStringLiteral("peer"), QWebSocketServer::NonSecureMode);
        QVERIFY(peer.listen(listening, 0));
        const WebSocketAccessToken token = WebSocketAccessToken::generate();
        // The file exists in the last row too, where the token must not be shown. Its absence from
        // the messages there is the client's decision and not for want of a file.
        QVERIFY(token.writeFile(peer.serverPort()));
        const auto removeToken = qScopeGuard([&] { WebSocketAccessToken::removeFile(peer.serverPort()); });
        QByteArrayList headers;
        // In the order they came: a text as "text <it>", a binary as itself.
        QByteArrayList messages;
        // Owns the accepted sockets, which are children of peer as well. Being declared after
        // peer, the list is destroyed first, and a deleted child leaves its parent's list, so no
        // socket is deleted twice.
        std::vector<std::unique_ptr<QWebSocket>> accepted;
        QObject::connect(&peer, &QWebSocketServer::newConnection, [&] {
            accepted.emplace_back(peer.nextPendingConnection());
            QWebSocket* socket = accepted.back().get();
            for (const QByteArray& name : socket->request().rawHeaderList()) {
                headers.append(name + ": " + socket->request().rawHeader(name));
            }
            QObject::connect(socket, &QWebSocket::textMessageReceived,
                             [&messages](const QString& text) { messages.append("text " + text.toLatin1()); });
            QObject::connect(socket, &QWebSocket::binaryMessageReceived,
                             [&messages](const QByteArray& bytes) { messages.append(bytes); });
        });

        FrontendMessageFactory frontendFactory;
        BackendMessageFactory backendFactory;
        WebSocketClientImpl client(frontendFactory, backendFactory, address, peer.serverPort(),
                                   WebSocketClientImpl::CONNECTION_TIMEOUT_MSEC, QWebSocketServer::NonSecureMode);
        // Written before connect(), so it has to wait in the client until the token has gone out
        // or been left out.
        client.getBackend().stopVPN();
        QSignalSpy connected(&client, &WebSocketClientImpl::connected);
        client.connect();
        QVERIFY(connected.wait(WAIT));
        const auto isStop = [](const QByteArray& message) {
            return message.contains("\"stop-vpn\"") && !message.startsWith("text ");
        };
        // The stop frame is the last thing the client sends. Once it is here, a token sent before
        // it has arrived too, and the number of messages is final.
        QTRY_VERIFY_WITH_TIMEOUT(!messages.isEmpty() && isStop(messages.constLast()), WAIT);
        QVERIFY(!headers.isEmpty());
        for (const QByteArray& header : std::as_const(headers)) {
            // Header names do not depend on case, so they are compared in lower case.
            QVERIFY2(!header.toLower().startsWith("authorization"), header.constData());
        }
        // The token first, then what was written before the socket was open.
        QCOMPARE(messages.size(), presented ? 2 : 1);
        if (presented) {
            QVERIFY(messages.constFirst().startsWith("text "));
            // mid(5) takes off the mark "text " that the handler put in front.
            QVERIFY(token.isPresentedIn(QString::fromLatin1(messages.constFirst().mid(5))));
        }
    }

    // A frame the client end cannot read closes its own connection.
    void webSocketClientClosesOnGarbage()
    {
        QWebSocketServer fake("fake", QWebSocketServer::NonSecureMode);
        QVERIFY(fake.listen(QHostAddress::LocalHost, 0));
        QObject::connect(&fake, &QWebSocketServer::newConnection, [&] {
            QWebSocket* socket = fake.nextPendingConnection();
            // Sent as soon as the connection is taken in, without waiting for anything from the
            // client.
            socket->sendBinaryMessage("{oops\x03");
        });
        FrontendMessageFactory frontendFactory;
        BackendMessageFactory backendFactory;
        WebSocketClientImpl client(frontendFactory, backendFactory, QHostAddress::LocalHost, fake.serverPort(),
                                   WebSocketClientImpl::CONNECTION_TIMEOUT_MSEC, QWebSocketServer::NonSecureMode);
        // No token of its own there: presented anyway, the fake does not care.
        client.setAccessToken(WebSocketAccessToken::generate());
        QSignalSpy disconnected(&client, &WebSocketClientImpl::disconnected);
        client.connect();
        // The fake does not close the connection itself, so this signal means that the client did.
        QVERIFY(disconnected.wait(WAIT));
    }

    // --- stream sockets ---------------------------------------------------------

    void tcpSocketClient()
    {
        FrontendMessageFactory frontendFactory;
        BackendMessageFactory backendFactory;
        RecordingBackend backend;
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        QPointer<TcpSocketMessageSender> sender;
        QObject::connect(&server, &QTcpServer::newConnection, [&] {
            sender = new TcpSocketMessageSender(server.nextPendingConnection(), backend, frontendFactory,
                                                backendFactory);
            // Sent unasked, right after the connection is taken in, so the way to the front end is
            // tested apart from any request.
            sender->byteCount(ByteCount(7, 8));
        });
        TcpSocketClientImpl client(frontendFactory, backendFactory, QHostAddress::LocalHost, server.serverPort(),
                                   TcpSocketClientImpl::CONNECTION_TIMEOUT_MSEC);
        const auto gui = attach(client.getFrontendDispatcher());
        QSignalSpy connected(&client, &TcpSocketClientImpl::connected);
        client.connect();
        QTRY_COMPARE_WITH_TIMEOUT(connected.count(), 1, WAIT);
        client.getBackend().stopVPN();
        QTRY_COMPARE_WITH_TIMEOUT(backend.operations(), QStringList{"stopVPN"}, WAIT);
        QTRY_COMPARE_WITH_TIMEOUT(gui->operations(), (QStringList{"newConfigDownloaded", "byteCount"}), WAIT);
        // The sender is set by now: the stopVPN just recorded came through it.
        QSignalSpy gone(sender.data(), &TcpSocketMessageSender::clientDisconnected);
        client.disconnect();
        QVERIFY(gone.wait(WAIT));
        // Deleted only after its signal was seen. It was made with a bare new in the handler and
        // is not freed elsewhere in this test.
        delete sender.data();
    }

    void localSocketClient()
    {
        FrontendMessageFactory frontendFactory;
        BackendMessageFactory backendFactory;
        RecordingBackend backend;
        QLocalServer server;
        // Differs from the name that LocalStream uses, so the tests do not touch each other's
        // socket file.
        const QString name = QStringLiteral("halvoren-test-%1").arg(QCoreApplication::applicationPid());
        QLocalServer::removeServer(name);
        QVERIFY(server.listen(name));
        QPointer<LocalSocketMessageSender> sender;
        QObject::connect(&server, &QLocalServer::newConnection, [&] {
            sender = new LocalSocketMessageSender(server.nextPendingConnection(), backend, frontendFactory,
                                                  backendFactory);
            sender->dismissFrontendMessage(9);
        });
        LocalSocketClientImpl client(frontendFactory, backendFactory, name,
                                     LocalSocketClientImpl::CONNECTION_TIMEOUT_MSEC);
        const auto gui = attach(client.getFrontendDispatcher());
        QSignalSpy connected(&client, &LocalSocketClientImpl::connected);
        client.connect();
        // A local socket may connect before connect() returns.
        QTRY_COMPARE_WITH_TIMEOUT(connected.count(), 1, WAIT);
        client.getBackend().logout();
        QTRY_COMPARE_WITH_TIMEOUT(backend.operations(), QStringList{"logout"}, WAIT);
        QTRY_COMPARE_WITH_TIMEOUT(gui->operations(), (QStringList{"newConfigDownloaded", "dismissFrontendMessage"}),
                                  WAIT);
        QSignalSpy gone(sender.data(), &LocalSocketMessageSender::clientDisconnected);
        // Closed from the client's side. The sender has to notice and report it, so it is kept
        // until the wait is over.
        client.disconnect();
        QVERIFY(gone.wait(WAIT));
        delete sender.data();
    }

    void streamClientReportsRefusal_data()
    {
        QTest::addColumn<QString>("transport");
        QTest::addColumn<int>("code");
        // The text looked for in the log. For tcp it includes the system's own words for the
        // error, while the local text ends at the code.
        QTest::addColumn<QString>("line");
        QTest::newRow("tcp") << "tcp" << int(QAbstractSocket::ConnectionRefusedError)
                             << "TcpSocket error received, closing connection. Error:  "
                                "QAbstractSocket::ConnectionRefusedError  - ErrorString:  \"Connection refused\"";
        QTest::newRow("local") << "local" << int(QLocalSocket::ServerNotFoundError)
                               << "LocalSocket error received, closing connection. Error:  "
                                  "QLocalSocket::ServerNotFoundError";
    }

    void streamClientReportsRefusal()
    {
        QFETCH(QString, transport);
        QFETCH(int, code);
        QFETCH(QString, line);
        // onStream() calls this with TcpStream or LocalStream before it returns, so capturing by
        // reference is enough. A failed check in the helper returns from the helper alone, but Qt
        // Test has recorded it and the row fails.
        onStream(transport, [&]<typename Stream>() { clientReportsRefusal<Stream>(code, line); });
    }

    void streamClientTimesOut_data()
    {
        QTest::addColumn<QString>("transport");
        QTest::addColumn<QString>("line");
        // The 300 ms are the limit that clientTimesOut() gives its client.
        QTest::newRow("tcp") << "tcp" << "TcpSocket connection timed out after 300 ms, closing connection";
        QTest::newRow("local") << "local" << "LocalSocket connection timed out after 300 ms, closing connection";
    }

    void streamClientTimesOut()
    {
        QFETCH(QString, transport);
        QFETCH(QString, line);
        onStream(transport, [&]<typename Stream>() { clientTimesOut<Stream>(line); });
    }

    void streamEndClosesOnGarbage_data()
    {
        QTest::addColumn<QString>("transport");
        // True if the client reads the broken frame and the accepted side writes it, false for the
        // other way round.
        QTest::addColumn<bool>("atClient");
        QTest::newRow("tcp client") << "tcp" << true;
        QTest::newRow("tcp back end") << "tcp" << false;
        QTest::newRow("local client") << "local" << true;
        QTest::newRow("local back end") << "local" << false;
    }

    void streamEndClosesOnGarbage()
    {
        QFETCH(QString, transport);
        QFETCH(bool, atClient);
        onStream(transport, [&]<typename Stream>() { endClosesOnGarbage<Stream>(atClient); });
    }
};

// The moc output is included after this, at the very end, because the class is defined in a source
// file and the generated code needs the whole definition before it.
HALVOREN_TEST_MAIN(TestTransports)
#include "tst_transports.moc"
