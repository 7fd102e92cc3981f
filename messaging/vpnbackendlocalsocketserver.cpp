/*
 * Lets one instance of the application hold a named local socket and talk over it to a single
 * peer. checkPreviousInstance finds out whether someone already answers under the name and removes
 * a stale name, which could otherwise make the listen in startingServer fail. Once listening,
 * newConnection leads through onNewConnectionReceived to onConnectionAccepted, which greets the
 * first connection and refuses further ones while it lasts. m_connectedSockets holds the greeted
 * connection, and losing it ends the application's event loop.
 */
#include "vpnbackendlocalsocketserver.h"

#include "messaging/abstractfactoryprotocolmessagehandler.h"
#include "messaging/abstractprotocolmessagehandler.h"
#include "messaging/localsocketpeer.h"
#include "messaging/serverlocalsocket.h"

#include <QCoreApplication>
#include <QDebug>
#include <QLocalSocket>

#include <memory>

// Four probes of 3000 ms each: a name that keeps timing out blocks the caller for about 12
// seconds.
const int VpnBackendLocalSocketServer::MAXIMUM_PROBES = 4;
const int VpnBackendLocalSocketServer::PROBE_TIMEOUT_MSEC = 3000;

VpnBackendLocalSocketServer::VpnBackendLocalSocketServer(AbstractFactoryProtocolMessageHandler& factory)
    : VpnBackendAbstractServer(factory)
    , m_server(new QLocalServer(this))
{
    // Has to be set before listen(), since the option is applied when the socket is created.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
}

VpnBackendLocalSocketServer::~VpnBackendLocalSocketServer()
{
    // The listener goes first, so that nobody can join during the farewell.
    m_server->close();
    // Closing our own connections on the way out is no lost link.
    for (ServerAbstractSocket* socket : std::as_const(m_connectedSockets)) {
        // Left connected, onConnectionClosed could run from disconnectAllSockets below and call
        // QCoreApplication::exit.
        QObject::disconnect(socket, &ServerAbstractSocket::connectionClosed, this, nullptr);
    }
    sendToConnectedSockets(AbstractProtocolMessageHandler::BYE);
    disconnectAllSockets();
}

bool VpnBackendLocalSocketServer::checkPreviousInstance()
{
    qDebug() << "Checking if Server instance was running";
    // Only a timeout leads to another pass; every other outcome decides at once. Each pass starts
    // with a fresh socket, so no state of a failed attempt carries over.
    for (int probe = 0; probe < MAXIMUM_PROBES; ++probe) {
        std::unique_ptr<QLocalSocket> socket(new QLocalSocket);
        socket->setServerName(m_serverName);
        socket->connectToServer(QIODevice::ReadWrite);
        if (socket->waitForConnected(PROBE_TIMEOUT_MSEC)) {
            if (LocalSocketPeer::isSameUser(*socket)) {
                return true;
            }
            // Only an instance of this user counts; another user's listener
            // under the name must not keep the application from starting.
            qWarning() << "The instance name is held by another user: no instance of ours, taking the name";
            socket->abort();
            cleanUpPreviousInstance();
            return false;
        }
        const QLocalSocket::LocalSocketError error = socket->error();
        qDebug().noquote() << "No Server Found - Test Result:" << error << "- Test Result String:"
                           << socket->errorString();
        switch (error) {
        case QLocalSocket::SocketTimeoutError:
            qDebug() << "Timeout - Repeating check";
            continue;
        // The name exists but nobody listens on it, as after a crash. The leftover is removed so
        // that startingServer can listen.
        case QLocalSocket::ConnectionRefusedError:
            qDebug() << "Clean up previous server is needed";
            cleanUpPreviousInstance();
            return false;
        case QLocalSocket::ServerNotFoundError:
            qDebug() << "The server can be started safely...";
            return false;
        default:
            qDebug() << "Unexpected situation occurred. Try to cleanup...";
            cleanUpPreviousInstance();
            return false;
        }
    }
    // Reached after four timeouts in a row: this counts as no instance, and the name is left in
    // place.
    return false;
}

// On Unix this deletes the socket file, even one a live server still uses, which new clients could
// then no longer find. On Windows it does nothing.
void VpnBackendLocalSocketServer::cleanUpPreviousInstance()
{
    QLocalServer::removeServer(m_serverName);
}

bool VpnBackendLocalSocketServer::startingServer()
{
    qDebug() << "Starting the local server...";
    if (!m_server->listen(m_serverName)) {
        qWarning().noquote() << "Unable to start the local server:" << m_server->errorString();
        return false;
    }
    // The unique connection keeps a later successful start from running the slot twice for each
    // signal.
    connect(m_server, &QLocalServer::newConnection, this, &VpnBackendLocalSocketServer::onNewConnectionReceived,
            Qt::UniqueConnection);
    return true;
}

bool VpnBackendLocalSocketServer::isStarted()
{
    return m_server->isListening();
}

void VpnBackendLocalSocketServer::sendToConnectedSockets(const QString& message)
{
    // A copy, because a connectionClosed that arrives during the loop makes onConnectionClosed
    // remove entries from the member list.
    const QList<ServerAbstractSocket*> sockets = m_connectedSockets;
    for (ServerAbstractSocket* socket : sockets) {
        socket->sendMessage(message);
    }
}

void VpnBackendLocalSocketServer::disconnectOneSocket(ServerAbstractSocket* socket)
{
    socket->closeSocket();
}

void VpnBackendLocalSocketServer::disconnectAllSockets()
{
    const QList<ServerAbstractSocket*> sockets = m_connectedSockets;
    for (ServerAbstractSocket* socket : sockets) {
        socket->closeSocket();
    }
}

void VpnBackendLocalSocketServer::onNewConnectionReceived()
{
    // Takes every waiting connection, as several may be queued by the time the slot runs; a null
    // pointer ends the loop.
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        qDebug() << "New connection detected";
        onConnectionAccepted(socket);
    }
}

void VpnBackendLocalSocketServer::onConnectionAccepted(QLocalSocket* newLocalSocket)
{
    if (!LocalSocketPeer::isSameUser(*newLocalSocket)) {
        // Only processes of this user take part; anyone else is neither
        // counted nor answered.
        qWarning() << "Single-instance server: connection from another user closed";
        newLocalSocket->abort();
        // The pending socket is a child of m_server and would otherwise stay until the server is
        // destroyed.
        newLocalSocket->deleteLater();
        return;
    }
    // The count includes refused connections. The first one finds 0, sets 1 and gets the
    // handshake; a second finds 1, sets 2 and is refused without being listed.
    const int previous = m_acceptedConnectionCount;
    m_acceptedConnectionCount = previous + 1;
    auto* socket = new ServerLocalSocket(newLocalSocket);
    if (previous == 0) {
        qDebug() << "ConnectionAccepted: first instance";
        // Listed and connected before the handshake, so that a link lost during it is still
        // noticed.
        m_connectedSockets.append(socket);
        connect(socket, &ServerAbstractSocket::connectionClosed, this,
                &VpnBackendLocalSocketServer::onConnectionClosed);
        m_factory.createServerProtocolMessageHandler(*this, *socket)->makeHandShake();
    } else {
        qDebug() << "ConnectionAccepted: multiple instances detected";
        m_factory.createServerProtocolMessageHandler(*this, *socket)->connectionRefused();
    }
}

void VpnBackendLocalSocketServer::onConnectionClosed(ServerAbstractSocket* abstractSocket)
{
    qDebug() << "Connection closed";
    m_connectedSockets.removeAll(abstractSocket);
    // Recounted from the list, not decremented: with one greeted and two refused connections the
    // count was 3, and losing the greeted one makes it 0, not 2.
    m_acceptedConnectionCount = int(m_connectedSockets.size());
    if (m_acceptedConnectionCount == 0) {
        qDebug() << "Last connection lost: shutDown the local server";
        QCoreApplication::exit(0);
    }
}
