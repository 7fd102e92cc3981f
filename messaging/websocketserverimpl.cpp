#include "websocketserverimpl.h"

#include "messaging/serverexception.h"
#include "messaging/websocketmessagesender.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QWebSocket>
#include <QWebSocketCorsAuthenticator>

#include <utility>

const QString WebSocketServerImpl::WEB_FOLDER_NAME = QStringLiteral("web");
const QString WebSocketServerImpl::PORT_FILE_NAME = QStringLiteral("websocket_server_listening_port.txt");

namespace {
const QString START_FAILED = QStringLiteral("Error: server cannot be started.");

bool isLoopback(const QHostAddress& address)
{
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    if (isV4) {
        // Also an IPv4-mapped IPv6 address.
        return (v4 >> 24) == 127;
    }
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
    if (!m_server.listen(address, port)) {
        qDebug().noquote() << "Error: WebSocket server cannot listen on" << address.toString() << port << "-"
                           << m_server.errorString();
        throw ServerException(START_FAILED);
    }
    qDebug().noquote() << QStringLiteral("MessagePassingServer Listening - Address: %1 ,  Port: %2")
                              .arg(m_server.serverAddress().toString())
                              .arg(m_server.serverPort());

    m_token = WebSocketAccessToken::generate();
    if (!m_token.writeFile(m_server.serverPort())) {
        m_server.close();
        throw ServerException(START_FAILED);
    }
    m_tokenPort = m_server.serverPort();

    if (writePortFile) {
        writePortNumberToFile(m_server.serverPort());
    }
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
    m_backendDispatcher.add(QSharedPointer<VpnBackend>(backend));
}

void WebSocketServerImpl::disconnect()
{
    if (m_server.isListening()) {
        m_server.close();
    }
    if (m_tokenPort != 0) {
        WebSocketAccessToken::removeFile(m_tokenPort);
        m_tokenPort = 0;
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
    m_frontendDispatcher.clear();
}

QString WebSocketServerImpl::refusal(QWebSocket& socket) const
{
    if (!isLoopback(socket.peerAddress())) {
        return QStringLiteral("not a loopback peer");
    }
    if (!socket.origin().isEmpty()) {
        return QStringLiteral("an Origin was given");
    }
    if (!m_token.isPresentedIn(socket.request())) {
        return QStringLiteral("no valid access token");
    }
    return QString();
}

void WebSocketServerImpl::onNewConnectionReceived()
{
    while (m_server.hasPendingConnections()) {
        QWebSocket* socket = m_server.nextPendingConnection();
        if (socket == nullptr) {
            return;
        }
        const QString why = refusal(*socket);
        if (!why.isEmpty()) {
            qDebug().noquote() << "WebSocket connection refused from" << socket->peerAddress().toString() << "-"
                               << why;
            socket->close(QWebSocketProtocol::CloseCodePolicyViolated, QString());
            socket->deleteLater();
            continue;
        }
        // Never frames beyond what the receiver may buffer.
        socket->setMaxAllowedIncomingMessageSize(quint64(VpnBackendJsonProtoMessageReceiver::MAX_BUFFER_LENGTH));
        QSharedPointer<WebSocketMessageSender> sender(
            new WebSocketMessageSender(socket, m_backendDispatcher, m_frontendFactory, m_backendFactory),
            &QObject::deleteLater);
        QObject::connect(sender.data(), &WebSocketMessageSender::clientDisconnected, this,
                         &WebSocketServerImpl::removeClientConnectionFromList);
        m_senders.append(sender.data());
        // Replays the last state to it before anything newer.
        m_frontendDispatcher.add(sender);
    }
}

void WebSocketServerImpl::removeClientConnectionFromList(WebSocketMessageSender* sender)
{
    m_senders.removeAll(sender);
    m_frontendDispatcher.remove(static_cast<VpnFrontend*>(sender));
}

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
    const QString content = QStringLiteral("last_update:")
                            + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"))
                            + QStringLiteral("Z\nlistening_port:") + QString::number(port);
    file.write(content.toUtf8());
    file.close();
    if (!QFile::exists(fileName)) {
        qDebug() << "Warning: it seems the port file could not be properly written.";
    }
}
