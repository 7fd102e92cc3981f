/*
 * Takes in front ends over TCP and links each to the back ends once it has passed every check: a
 * loopback peer, a socket of this user, no Origin, and the access token as first message. A
 * connection moves from the listener's queue through takeBatch() into m_handshaking, then as a
 * WebSocket into m_waiting, and at last into m_senders and the front-end dispatcher. Whatever
 * settles a waiting socket takes it out of m_waiting first, so a later signal or timer finds
 * nothing left to do. The constructor throws when it cannot listen or write the token file, and
 * disconnect() empties every stage.
 */
#include "websocketserverimpl.h"

#include "messaging/loopbacklistener.h"
#include "messaging/serverexception.h"
#include "messaging/websocketmessagesender.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QTcpSocket>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketCorsAuthenticator>

#include <utility>

const QString WebSocketServerImpl::WEB_FOLDER_NAME = QStringLiteral("web");
const QString WebSocketServerImpl::PORT_FILE_NAME = QStringLiteral("websocket_server_listening_port.txt");
const int WebSocketServerImpl::TOKEN_WAIT_MSEC = 3000;
const int WebSocketServerImpl::MAX_WAITING = 8;
// Serves twice: as the most connections handled in one takeBatch(), and as the listener's own
// limit of pending ones.
const int WebSocketServerImpl::BATCH = 64;
const int WebSocketServerImpl::LISTEN_BACKLOG = 1024;

namespace {
const QString START_FAILED = QStringLiteral("Error: server cannot be started.");
// Room for the token and no more, until it has been shown.
const quint64 TOKEN_MESSAGE_LIMIT = quint64(WebSocketAccessToken::TEXT_LENGTH) * 2;

bool isLoopback(const QHostAddress& address)
{
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    if (isV4) {
        // Also an IPv4-mapped IPv6 address.
        return (v4 >> 24) == 127;
    }
    // Strict, so that only ::1 itself matches and no other form is converted to make it equal.
    return address.isEqual(QHostAddress::LocalHostIPv6, QHostAddress::StrictConversion);
}
} // namespace

WebSocketServerImpl::WebSocketServerImpl(const QString& serverName, QWebSocketServer::SslMode sslMode,
                                         const QHostAddress& address, unsigned short port, bool writePortFile,
                                         FrontendMessageFactory& frontendFactory,
                                         BackendMessageFactory& backendFactory)
    : m_address(address)
    , m_server(serverName, sslMode)
    , m_frontendFactory(frontendFactory)
    , m_backendFactory(backendFactory)
{
    // A browser always names the page's origin; our own front ends never
    // do. Refused in the handshake, before a socket exists.
    QObject::connect(&m_server, &QWebSocketServer::originAuthenticationRequired, this,
                     [](QWebSocketCorsAuthenticator* authenticator) {
                         authenticator->setAllowed(authenticator->origin().isEmpty());
                     });
    // The server stops taking connections from the kernel at this many not
    // yet handed out, and goes on when they are: one batch per pass.
    m_listener.setMaxPendingConnections(BATCH);
    // Must be set before listen(), as it has no effect on a socket that already listens.
    // Connections the server has not yet accepted wait in this queue of the system.
    m_listener.setListenBacklogSize(LISTEN_BACKLOG);
    if (!m_listener.listen(address, port)) {
        qDebug().noquote() << "Error: WebSocket server cannot listen on" << address.toString() << port << "-"
                           << m_listener.errorString();
        throw ServerException(START_FAILED);
    }
    qDebug().noquote() << QStringLiteral("MessagePassingServer Listening - Address: %1 ,  Port: %2")
                              .arg(m_listener.serverAddress().toString())
                              .arg(m_listener.serverPort());

    // The file is named by the port the listener reports, not by the argument: with port 0 the
    // system picks one, and only the listener knows which.
    m_token = WebSocketAccessToken::generate();
    if (!m_token.writeFile(m_listener.serverPort())) {
        // A front end finds the token through this file, so the server does not run without it.
        // The destructor does not run after a throw from a constructor, hence the close here.
        m_listener.close();
        throw ServerException(START_FAILED);
    }
    // Kept apart because the listener reports port 0 once it is closed, and disconnect() closes it
    // before it removes the file. Zero means there is no file to remove.
    m_tokenPort = m_listener.serverPort();

    if (writePortFile) {
        writePortNumberToFile(m_listener.serverPort());
    }
    QObject::connect(&m_listener, &QTcpServer::newConnection, this, &WebSocketServerImpl::scheduleTaking);
    QObject::connect(&m_server, &QWebSocketServer::newConnection, this,
                     &WebSocketServerImpl::onNewConnectionReceived);
}

WebSocketServerImpl::~WebSocketServerImpl()
{
    // The back ends go first: they may still report to the front ends.
    m_backendDispatcher.clear();
    disconnect();
}

void WebSocketServerImpl::addBackend(VpnBackend* backend)
{
    // Takes ownership: the back end is deleted when the last shared pointer to it goes, so the
    // caller must neither delete it nor add the same pointer twice.
    m_backendDispatcher.add(QSharedPointer<VpnBackend>(backend));
}

// May be called more than once, as the destructor does after an explicit call: the second time the
// lists are empty and m_tokenPort is 0.
void WebSocketServerImpl::disconnect()
{
    // Connections not yet taken in go with the listener.
    m_listener.close();
    m_server.close();
    // The list is moved out before the loop. A slot that runs during abort() then changes the
    // empty member, not the list being walked.
    for (const QPointer<QTcpSocket>& connection : std::exchange(m_handshaking, {})) {
        if (connection) {
            connection->abort();
        }
    }
    if (m_tokenPort != 0) {
        WebSocketAccessToken::removeFile(m_tokenPort);
        m_tokenPort = 0;
    }
    const QList<QPointer<QWebSocket>> waiting = std::exchange(m_waiting, {});
    for (const QPointer<QWebSocket>& socket : waiting) {
        if (socket) {
            QObject::disconnect(socket, nullptr, this, nullptr);
            socket->close(QWebSocketProtocol::CloseCodeNormal, QString());
            socket->deleteLater();
        }
    }
    // Each front end is told, with the normal close code; it no longer
    // reports back, as the dispatcher lets go of it.
    const QList<QPointer<WebSocketMessageSender>> senders = std::exchange(m_senders, {});
    for (const QPointer<WebSocketMessageSender>& sender : senders) {
        if (sender) {
            QObject::disconnect(sender, &WebSocketMessageSender::clientDisconnected, this, nullptr);
            sender->disconnect();
        }
    }
    // Lets go of the shared pointers made in admit(). Their deleter is deleteLater, so the senders
    // and their sockets are destroyed by the event loop, not inside this call.
    m_frontendDispatcher.clear();
}

// Applies the Origin rule again to the finished WebSocket. An empty string means that there is no
// objection.
QString WebSocketServerImpl::refusal(QWebSocket& socket) const
{
    if (!socket.origin().isEmpty()) {
        return QStringLiteral("an Origin was given");
    }
    return QString();
}

// The caller has already taken the socket out of m_waiting, or never put it there. The signals are
// cut before the close, so that the disconnected slot of awaitToken() does not run for a socket
// being released here.
void WebSocketServerImpl::refuse(QWebSocket* socket, const QString& why, bool quiet)
{
    if (!quiet) {
        qDebug().noquote() << "WebSocket connection refused from" << socket->peerAddress().toString() << "-" << why;
    }
    QObject::disconnect(socket, nullptr, this, nullptr);
    socket->close(QWebSocketProtocol::CloseCodePolicyViolated, QString());
    socket->deleteLater();
}

// For a connection that has not begun its handshake: there is no WebSocket to close yet, so the
// TCP connection is dropped without a close code or an HTTP answer. With quiet set nothing is
// logged, which keeps repeated refusals from filling the log.
void WebSocketServerImpl::refuseConnection(QTcpSocket* connection, const QString& why, bool quiet)
{
    if (!quiet) {
        qDebug().noquote() << "WebSocket connection refused from" << connection->peerAddress().toString() << "-"
                           << why;
    }
    connection->abort();
    connection->deleteLater();
}

// Folds many signals into one queued call: ten connections announced before the event loop comes
// round lead to a single takeBatch().
void WebSocketServerImpl::scheduleTaking()
{
    if (m_takingScheduled) {
        return;
    }
    m_takingScheduled = true;
    QMetaObject::invokeMethod(this, &WebSocketServerImpl::takeBatch, Qt::QueuedConnection);
}

void WebSocketServerImpl::takeBatch()
{
    // Cleared first, so that a connection arriving during this pass, or one left over from it, can
    // schedule the next.
    m_takingScheduled = false;
    QList<QTcpSocket*> batch;
    QList<TcpSocketLookup::Ends> ends;
    // Refused connections count towards the limit too. With at most 64 a pass, 150 connections
    // need at least three passes, and other events get their turn in between.
    for (int taken = 0; taken < BATCH; ++taken) {
        QTcpSocket* const connection = m_listener.nextPendingConnection();
        if (connection == nullptr) {
            break;
        }
        if (!isLoopback(connection->peerAddress())) {
            refuseConnection(connection, QStringLiteral("not a loopback peer"), m_nonLoopbackLogged);
            m_nonLoopbackLogged = true;
            continue;
        }
        batch.append(connection);
        // Grows in step with batch, so that the peer found at index i is that of connection i
        // below.
        ends.append({connection->localAddress(), connection->localPort(), connection->peerAddress(),
                     connection->peerPort()});
    }
    // Done before the early return: a pass in which every connection was refused must still see to
    // the rest of the queue.
    if (m_listener.hasPendingConnections()) {
        scheduleTaking();
    }
    if (batch.isEmpty()) {
        return;
    }
    // Forgets connections destroyed since the last pass, such as those whose handshake failed. The
    // ones that succeed are taken out in onNewConnectionReceived().
    m_handshaking.removeAll(nullptr);
    // Any user of this machine may connect, and may have read a token
    // somewhere: only this user's sockets may show it. One look for the
    // whole batch.
    const QList<LoopbackListener::Peer> peers = LoopbackListener::peersOf(ends);
    for (qsizetype i = 0; i < batch.size(); ++i) {
        QTcpSocket* const connection = batch.at(i);
        const LoopbackListener::Peer peer = peers.value(i);
        switch (peer.kind) {
        case LoopbackListener::Peer::OfThisUser:
            // Listed before it is handed over, so that disconnect() can abort it at any point of
            // the handshake.
            m_handshaking.append(connection);
            m_server.handleConnection(connection);
            break;
        case LoopbackListener::Peer::OfAnotherUser: {
            // Looked up before the insert, so the first refusal of a user is logged and later ones
            // are quiet: five attempts by user 1001 leave one line.
            const bool known = m_refusedUsers.contains(peer.uid);
            m_refusedUsers.insert(peer.uid);
            refuseConnection(connection, QStringLiteral("the peer belongs to user %1").arg(peer.uid), known);
            break;
        }
        case LoopbackListener::Peer::Missing:
            refuseConnection(connection, QStringLiteral("no socket of this machine is the peer"),
                             m_missingPeerLogged);
            m_missingPeerLogged = true;
            break;
        }
    }
}

void WebSocketServerImpl::onNewConnectionReceived()
{
    while (m_server.hasPendingConnections()) {
        QWebSocket* socket = m_server.nextPendingConnection();
        if (socket == nullptr) {
            break;
        }
        // Through the handshake: closed from here on as a WebSocket.
        const quint16 peerPort = socket->peerPort();
        const QHostAddress peerAddress = socket->peerAddress();
        // The WebSocket does not give access to the TCP socket beneath it, so the entry is found
        // by the peer's address and port. Entries already destroyed are dropped on the way.
        m_handshaking.removeIf([&](const QPointer<QTcpSocket>& connection) {
            return !connection || (connection->peerPort() == peerPort && connection->peerAddress() == peerAddress);
        });
        const QString why = refusal(*socket);
        if (!why.isEmpty()) {
            refuse(socket, why);
            continue;
        }
        awaitToken(socket);
    }
}

// Four events compete for a waiting socket: a text message, a binary one, its disconnection and
// the time-out. The one whose removeAll() takes it out of m_waiting decides what happens; the
// others then get 0 and leave it alone.
void WebSocketServerImpl::awaitToken(QWebSocket* socket)
{
    // Remembered so that admission can restore it. The message limit is not, as admit() sets its
    // own.
    const quint64 frameLimit = socket->maxAllowedIncomingFrameSize();
    socket->setMaxAllowedIncomingFrameSize(TOKEN_MESSAGE_LIMIT);
    socket->setMaxAllowedIncomingMessageSize(TOKEN_MESSAGE_LIMIT);
    m_waiting.append(socket);
    // Only this user's own connections get here; still, none of them holds
    // more than its share.
    while (m_waiting.size() > MAX_WAITING) {
        // With a limit of 8, the ninth waiting socket pushes out the one that has waited longest,
        // not itself. An entry whose socket is already gone is just dropped.
        const QPointer<QWebSocket> oldest = m_waiting.takeFirst();
        if (oldest) {
            refuse(oldest, QStringLiteral("too many connections without the access token"));
        }
    }
    QObject::connect(socket, &QWebSocket::textMessageReceived, this, [this, socket, frameLimit](const QString& text) {
        if (m_waiting.removeAll(socket) == 0) {
            return;
        }
        // One attempt only: a wrong text closes the connection, and another try needs a new one.
        if (!m_token.isPresentedIn(text)) {
            refuse(socket, QStringLiteral("no valid access token"));
            return;
        }
        // Removes the waiting slots, this one included, before the sender joins its own to the
        // same socket. The captured values stay usable, as Qt keeps a running slot object until it
        // returns.
        QObject::disconnect(socket, nullptr, this, nullptr);
        socket->setMaxAllowedIncomingFrameSize(frameLimit);
        admit(socket);
    });
    QObject::connect(socket, &QWebSocket::binaryMessageReceived, this, [this, socket](const QByteArray&) {
        if (m_waiting.removeAll(socket) > 0) {
            refuse(socket, QStringLiteral("no valid access token before a message"));
        }
    });
    QObject::connect(socket, &QWebSocket::disconnected, this, [this, socket] {
        if (m_waiting.removeAll(socket) > 0) {
            QObject::disconnect(socket, nullptr, this, nullptr);
            socket->deleteLater();
        }
    });
    // The timer is not stopped on admission or refusal. It holds a guarded pointer because the
    // socket may be gone after 3000 ms, and for an admitted one removeAll() returns 0.
    QTimer::singleShot(TOKEN_WAIT_MSEC, this, [this, socket = QPointer<QWebSocket>(socket)] {
        if (socket && m_waiting.removeAll(socket) > 0) {
            refuse(socket, QStringLiteral("no valid access token within %1 ms").arg(TOKEN_WAIT_MSEC));
        }
    });
}

void WebSocketServerImpl::admit(QWebSocket* socket)
{
    // Never frames beyond what the receiver may buffer.
    socket->setMaxAllowedIncomingMessageSize(quint64(VpnBackendJsonProtoMessageReceiver::MAX_BUFFER_LENGTH));
    // Deleted through the event loop, because the last reference may go while the sender is still
    // emitting a signal.
    QSharedPointer<WebSocketMessageSender> sender(
        new WebSocketMessageSender(socket, m_backendDispatcher, m_frontendFactory, m_backendFactory),
        &QObject::deleteLater);
    QObject::connect(sender.data(), &WebSocketMessageSender::clientDisconnected, this,
                     &WebSocketServerImpl::removeClientConnectionFromList);
    // Only a guarded pointer, for disconnect() to walk. The reference that keeps the sender alive
    // is the one given to the dispatcher, as the local one ends with this method.
    m_senders.append(sender.data());
    // Replays the last state to it before anything newer.
    m_frontendDispatcher.add(sender);
}

// Runs inside the sender's own clientDisconnected signal. Removing it from the dispatcher may drop
// the last reference, but the deferred deletion lets the emit return first.
void WebSocketServerImpl::removeClientConnectionFromList(WebSocketMessageSender* sender)
{
    m_senders.removeAll(sender);
    m_frontendDispatcher.remove(static_cast<VpnFrontend*>(sender));
}

// Writes the port where the web folder beside the binary folder can offer it. Every failure here
// is only logged, and the server goes on without the file; a missing folder is not created.
void WebSocketServerImpl::writePortNumberToFile(unsigned short port)
{
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../") + WEB_FOLDER_NAME;
    const QString fileName = folder + QStringLiteral("/") + PORT_FILE_NAME;
    if (!QDir(folder).exists()) {
        qDebug().noquote() << "Warning: directory '<binary_folder>/../" + WEB_FOLDER_NAME
                                  + "' does not exists. Port file will not be written";
        return;
    }
    QFile file(fileName);
    // When the old file cannot be removed it stays as it was, and may then name the port of an
    // earlier run.
    if (file.exists() && !file.remove()) {
        qDebug().noquote() << "Warning: port file in current directory already exists and can not be removed. "
                              "File name: "
                                  + fileName;
        return;
    }
    if (!file.open(QIODevice::WriteOnly)) {
        qDebug().noquote() << "Warning: port file in current directory can not be written. File name: " + fileName;
        return;
    }
    // Two lines, the second being listening_port:8080 for port 8080. The time is in UTC, and its Z
    // is added by hand because the pattern holds no zone.
    const QString content = QStringLiteral("last_update:")
                            + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"))
                            + QStringLiteral("Z\nlistening_port:") + QString::number(port);
    file.write(content.toUtf8());
    file.close();
    if (!QFile::exists(fileName)) {
        qDebug() << "Warning: it seems the port file could not be properly written.";
    }
}
