/*
 * Connects to the instance server over a local socket and keeps that link for the life of the
 * process. startingClient() blocks while it tries, and its result tells whether a server of the
 * same user answered. After that the socket's signals drive everything: incoming lines go to the
 * handler, and a lost link informs the handler and then asks the application to quit. The handler
 * should be installed before startingClient(), or no handshake is made.
 */
#include "vpnbackendlocalsocketclient.h"

#include "messaging/abstractprotocolmessagehandler.h"
#include "messaging/localsocketpeer.h"

#include <QDebug>

// With the timeout below, the waits can block the caller for up to 4 * 3000 ms, or 12 seconds.
const int VpnBackendLocalSocketClient::MAXIMUM_ATTEMPTS = 4;
const int VpnBackendLocalSocketClient::CONNECT_TIMEOUT_MSEC = 3000;

VpnBackendLocalSocketClient::VpnBackendLocalSocketClient() = default;

VpnBackendLocalSocketClient::~VpnBackendLocalSocketClient()
{
    if (!m_socket.isNull()) {
        // Going away is no loss of the link: nothing may quit from here.
        QObject::disconnect(m_socket, nullptr, this, nullptr);
        if (m_socket->state() == QLocalSocket::ConnectedState) {
            m_socket->disconnectFromServer();
        }
        m_socket->deleteLater();
    }
}

bool VpnBackendLocalSocketClient::startingClient()
{
    qDebug() << "Starting Client...";
    for (int attempt = 0; attempt < MAXIMUM_ATTEMPTS; ++attempt) {
        // Each attempt gets a fresh socket, so no state or error of a failed one carries over.
        auto* socket = new QLocalSocket;
        socket->setServerName(m_serverName);
        socket->connectToServer(QIODevice::ReadWrite);
        if (socket->waitForConnected(CONNECT_TIMEOUT_MSEC)) {
            if (!LocalSocketPeer::isSameUser(*socket)) {
                // Someone else holds the name: not an instance of ours.
                qWarning() << "Error: the instance server runs as another user";
                socket->abort();
                socket->deleteLater();
                return false;
            }
            qDebug() << "Connection with server established";
            // On a repeated start the old link is cut off first; otherwise its closing would reach
            // onSocketDisconnected() and quit the application.
            if (!m_socket.isNull()) {
                QObject::disconnect(m_socket, nullptr, this, nullptr);
                m_socket->deleteLater();
            }
            m_socket = socket;
            // Connected only after success, so a failed attempt is handled by the loop alone and
            // never triggers the quit in onSocketDisconnected().
            connect(socket, &QLocalSocket::readyRead, this, &VpnBackendLocalSocketClient::readDataFromLocalSocket);
            connect(socket, &QLocalSocket::errorOccurred, this, &VpnBackendLocalSocketClient::manageError);
            connect(socket, &QLocalSocket::disconnected, this, &VpnBackendLocalSocketClient::onSocketDisconnected);
            if (m_handler.isNull()) {
                qDebug() << "Error: Message Handler is Null";
            } else {
                // Comes after the signals are wired, so the reply to the handshake finds its
                // reader in place.
                m_handler->makeHandShake();
            }
            // True even without a handler: the result speaks of the connection, not of the
            // handshake.
            return true;
        }
        const QLocalSocket::LocalSocketError error = socket->error();
        qDebug().noquote() << "Connection with server failed - Error:" << error << "- ErrorString:"
                           << socket->errorString();
        socket->deleteLater();
        switch (error) {
        // A refusal or a timeout may pass, as with a server still starting, so the loop goes on at
        // once, without a pause.
        case QLocalSocket::ConnectionRefusedError:
        case QLocalSocket::SocketTimeoutError:
            qDebug() << "Timeout - Try again...";
            break;
        case QLocalSocket::ServerNotFoundError:
            qDebug() << "Server not found.";
            // No server under this name means waiting will not help, so the remaining attempts are
            // skipped; the same goes for missing permissions.
            return false;
        case QLocalSocket::SocketAccessError:
            qDebug() << "Lack of permissions.";
            return false;
        default:
            qDebug() << "Unexpected situation occurred. Try again...";
            break;
        }
    }
    return false;
}

void VpnBackendLocalSocketClient::sendToServer(const QString& message)
{
    if (m_socket.isNull()) {
        return;
    }
    m_socket->write(ProtocolLineReader::frame(message));
    // Pushes the data out now instead of waiting for the event loop.
    m_socket->flush();
}

void VpnBackendLocalSocketClient::disconnectSocket()
{
    if (!m_socket.isNull()) {
        // The signals stay connected, so a deliberate close also ends in onSocketDisconnected()
        // and asks the application to quit. Only the destructor avoids this.
        m_socket->disconnectFromServer();
    }
}

void VpnBackendLocalSocketClient::readDataFromLocalSocket()
{
    if (m_socket.isNull()) {
        return;
    }
    bool overflow = false;
    const QStringList lines = m_reader.readLines(*m_socket, overflow);
    // The complete lines are handled even when the same read reports an overflow; the link stays
    // open.
    for (const QString& line : lines) {
        handleServerMessage(line);
    }
    if (overflow) {
        qWarning() << "Error: the instance server sent an over-long line; dropped";
    }
}

void VpnBackendLocalSocketClient::manageError(QLocalSocket::LocalSocketError error)
{
    if (!m_socket.isNull()) {
        qDebug().noquote() << "LocalSocker ErrorString:" << m_socket->errorString();
    }
    // Only logs. Quitting is left to the disconnected signal, so an error that does not end the
    // link has no further effect.
    qDebug() << "LocalSocket Error:" << error;
}

void VpnBackendLocalSocketClient::onSocketDisconnected()
{
    qDebug() << "Socket disconnected";
    // Lines still buffered in the socket are handled before the link counts
    // as lost.
    readDataFromLocalSocket();
    // The handler hears of the loss before the quit signal goes out, while the application is
    // still running normally.
    if (!m_handler.isNull()) {
        m_handler->connectionRefused();
    }
    emitQuitApplication();
}
