#include "websocketclientimpl.h"

#include "messaging/loopbacklistener.h"

#include <QDebug>
#include <QNetworkRequest>
#include <QUrl>

const int WebSocketClientImpl::CONNECTION_TIMEOUT_MSEC = 5000;

WebSocketClientImpl::WebSocketClientImpl(FrontendMessageFactory& frontendFactory,
                                         BackendMessageFactory& backendFactory, const QHostAddress& address,
                                         unsigned short port, int connectionTimeoutMsec,
                                         QWebSocketServer::SslMode sslMode, QObject* parent)
    : QObject(parent)
    // One address for the check, the token and the connection, so that the
    // listener judged is the one reached.
    , m_address(LoopbackListener::reachedAddress(address))
    , m_port(port)
    , m_connectionTimeoutMsec(connectionTimeoutMsec)
    , m_sslMode(sslMode)
    , m_socket(QString(), QWebSocketProtocol::VersionLatest, nullptr)
    , m_frontendReceiver(m_frontendDispatcher, VpnFrontendJsonProtoMessageReceiver::MAX_BUFFER_LENGTH,
                         frontendFactory)
    , m_backendSender(backendFactory)
{
    // Never buffer a message larger than the receiver may hold.
    m_socket.setMaxAllowedIncomingMessageSize(quint64(VpnFrontendJsonProtoMessageReceiver::MAX_BUFFER_LENGTH));
    m_connectionTimer.setSingleShot(true);

    QObject::connect(&m_backendSender, &JsonProtoMessageSender::sendQByteArraySignal, this,
                     &WebSocketClientImpl::writeFrame);
    QObject::connect(&m_socket, &QWebSocket::connected, this, &WebSocketClientImpl::onSocketConnected);
    // Not from inside the socket's own signal: the look may close it.
    QObject::connect(&m_socket, &QWebSocket::bytesWritten, this, &WebSocketClientImpl::onOpeningWritten,
                     Qt::QueuedConnection);
    QObject::connect(&m_socket, &QWebSocket::disconnected, this, [this] {
        m_opening = false;
        m_connectionTimer.stop();
        m_pendingFrames.clear();
    });
    QObject::connect(&m_socket, &QWebSocket::disconnected, this, &WebSocketClientImpl::disconnected);
    QObject::connect(&m_socket, &QWebSocket::binaryMessageReceived, this, &WebSocketClientImpl::messageReceived);
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    QObject::connect(&m_socket, &QWebSocket::errorOccurred, this, &WebSocketClientImpl::socketErrorReceived);
#else
    QObject::connect(&m_socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
                     &WebSocketClientImpl::socketErrorReceived);
#endif
    QObject::connect(&m_frontendReceiver, &VpnFrontendJsonProtoMessageReceiver::closeConnectionSignal, this,
                     &WebSocketClientImpl::disconnect);
    QObject::connect(&m_connectionTimer, &QTimer::timeout, this, &WebSocketClientImpl::onConnectionTimeout);
}

WebSocketClientImpl::~WebSocketClientImpl()
{
    // The socket goes last and may still signal while it goes.
    QObject::disconnect(&m_socket, nullptr, this, nullptr);
}

QUrl WebSocketClientImpl::serverUrl() const
{
    QUrl url;
    url.setScheme(m_sslMode == QWebSocketServer::SecureMode ? QStringLiteral("wss") : QStringLiteral("ws"));
    // QUrl writes an IPv6 host in brackets.
    url.setHost(m_address.toString());
    url.setPort(m_port);
    return url;
}

void WebSocketClientImpl::connect()
{
    const QString scheme = m_sslMode == QWebSocketServer::SecureMode ? QStringLiteral("wss://")
                                                                     : QStringLiteral("ws://");
    qDebug().noquote() << "Try connecting to" << scheme << m_address.toString() << ":" << m_port;
    // On this machine any user may listen on a free port first, at any of
    // its addresses: the listener must be this user's before a byte goes
    // out.
    m_local = LoopbackListener::isOfThisMachine(m_address);
    m_refused = false;
    QString reason;
    if (m_local && !LoopbackListener::belongsToThisUser(m_address, m_port, &reason)) {
        refuseBackEnd(reason);
        return;
    }
    // The token file is that of a back end on this machine, which listens
    // on loopback only (where the unspecified address is taken): another
    // host, or another address of this machine, never sees it.
    if (m_token.isEmpty() && m_address.isLoopback()) {
        m_token = WebSocketAccessToken::readFile(m_port);
    }
    // Nothing secret in the opening request: it goes to whatever socket
    // met the connection, before that can be judged.
    m_opening = true;
    m_peerSeen = false;
    m_connectionTimer.start(m_connectionTimeoutMsec);
    m_socket.open(QNetworkRequest(serverUrl()));
}

void WebSocketClientImpl::disconnect()
{
    // A socket that is already going needs no second close.
    if (m_socket.state() == QAbstractSocket::ConnectedState) {
        m_socket.close(QWebSocketProtocol::CloseCodeNormal, QString());
    }
}

void WebSocketClientImpl::writeFrame(const QByteArray& frame)
{
    if (m_socket.state() == QAbstractSocket::ConnectedState) {
        m_socket.sendBinaryMessage(frame);
        m_socket.flush();
        return;
    }
    if (m_opening) {
        m_pendingFrames.append(frame);
        return;
    }
    qDebug() << "Warning: WebSocket is not connected, message dropped";
}

void WebSocketClientImpl::refuseBackEnd(const QString& reason)
{
    qWarning().noquote() << "Refusing the back end on" << m_address.toString() << "port" << m_port << "-" << reason;
    m_refused = true;
    m_opening = false;
    m_connectionTimer.stop();
    m_pendingFrames.clear();
    if (m_socket.state() != QAbstractSocket::UnconnectedState) {
        m_socket.abort();
    }
    // The caller may still be joining its reactions to the signals.
    QMetaObject::invokeMethod(
        this, [this] { emit errorReceived(int(QAbstractSocket::SocketAccessError)); }, Qt::QueuedConnection);
}

bool WebSocketClientImpl::peerIsOfThisUser(QString* reason) const
{
    return LoopbackListener::acceptedByThisUser(m_socket.localAddress(), m_socket.localPort(), m_socket.peerAddress(),
                                                m_socket.peerPort(), reason);
}

void WebSocketClientImpl::onOpeningWritten()
{
    if (!m_local || m_refused || m_peerSeen || !m_opening || m_socket.peerPort() == 0) {
        return;
    }
    m_peerSeen = true;
    // Only a socket of another user is told here; whether the peer is ours
    // is decided once the socket is open.
    const LoopbackListener::Peer peer = LoopbackListener::peersOf(
        {{m_socket.localAddress(), m_socket.localPort(), m_socket.peerAddress(), m_socket.peerPort()}}).constFirst();
    if (peer.kind == LoopbackListener::Peer::OfAnotherUser) {
        refuseBackEnd(QStringLiteral("the connection was met by a socket of user %1").arg(peer.uid));
    }
}

void WebSocketClientImpl::onSocketConnected()
{
    if (m_refused) {
        return;
    }
    // The listener may have gone and been replaced since connect() looked,
    // and another user's socket may have met the connection in its place:
    // the token goes only to a socket of this user.
    QString reason;
    if (m_local && !peerIsOfThisUser(&reason)) {
        refuseBackEnd(reason);
        return;
    }
    m_connectionTimer.stop();
    m_opening = false;
    m_token.presentOn(m_socket);
    // Before the world hears of it, so that nothing newer overtakes them.
    const QByteArrayList pending = std::exchange(m_pendingFrames, {});
    for (const QByteArray& frame : pending) {
        m_socket.sendBinaryMessage(frame);
    }
    m_socket.flush();
    emit connected();
}

void WebSocketClientImpl::onConnectionTimeout()
{
    if (m_socket.state() == QAbstractSocket::ConnectedState) {
        return;
    }
    // A socket that met the connection and never answers may be another
    // user's: that is said.
    QString reason;
    if (m_local && !m_refused && m_socket.peerPort() != 0 && !peerIsOfThisUser(&reason)) {
        refuseBackEnd(reason);
        return;
    }
    qDebug() << "WebSocket connection timed out after" << m_connectionTimeoutMsec << "ms, closing connection";
    m_opening = false;
    m_pendingFrames.clear();
    emit errorReceived(int(QAbstractSocket::SocketTimeoutError));
    m_socket.abort();
}

void WebSocketClientImpl::messageReceived(const QByteArray& bytes)
{
    if (m_refused) {
        return;
    }
    m_frontendReceiver.dataReceived(bytes);
}

void WebSocketClientImpl::socketErrorReceived(QAbstractSocket::SocketError error)
{
    qDebug() << "WebSocket error received, closing connection. Error: " << error << " - ErrorString: "
             << m_socket.errorString();
    m_opening = false;
    m_connectionTimer.stop();
    m_pendingFrames.clear();
    emit errorReceived(int(error));
    // Not from inside the socket's own signal: an error can come while the
    // socket is writing its close frame, and a close then would re-enter it.
    QMetaObject::invokeMethod(this, &WebSocketClientImpl::disconnect, Qt::QueuedConnection);
}
