/*
 * Supplies the QLocalSocket side of a stream client. The constructor creates the socket, hands it
 * to the base and routes its signals to handlers; the overrides translate the base's socket
 * operations into QLocalSocket calls.
 */
#include "localsocketclientimpl.h"

#include <QAbstractSocket>
#include <QDebug>

// The shared time-out reports the stream sockets' code.
static_assert(int(QLocalSocket::SocketTimeoutError) == int(QAbstractSocket::SocketTimeoutError));

// The constructor does not fall back on this value; it uses the time-out it is given.
const int LocalSocketClientImpl::CONNECTION_TIMEOUT_MSEC = 3000;

LocalSocketClientImpl::LocalSocketClientImpl(FrontendMessageFactory& frontendFactory,
                                             BackendMessageFactory& backendFactory, const QString& serverName,
                                             int connectionTimeoutMsec, QObject* parent)
    : StreamSocketClientImpl(new QLocalSocket, "LocalSocket", frontendFactory, backendFactory, connectionTimeoutMsec,
                             parent)
    , m_serverName(serverName)
{
    QLocalSocket* socket = &localSocket();
    // Connected here, ahead of openSocket, because a local connection may succeed or fail before
    // connectToServer returns.
    QObject::connect(socket, &QLocalSocket::connected, this, &LocalSocketClientImpl::socketConnected);
    QObject::connect(socket, &QLocalSocket::disconnected, this, &LocalSocketClientImpl::disconnected);
    QObject::connect(socket, &QLocalSocket::errorOccurred, this, &LocalSocketClientImpl::socketErrorReceived);
}

void LocalSocketClientImpl::openSocket()
{
    localSocket().connectToServer(m_serverName, QIODevice::ReadWrite);
}

void LocalSocketClientImpl::flushSocket()
{
    localSocket().flush();
}

void LocalSocketClientImpl::disconnectSocket()
{
    // Data still waiting to be written goes out first, whereas abort drops it and closes at once.
    localSocket().disconnectFromServer();
}

void LocalSocketClientImpl::abortSocket()
{
    localSocket().abort();
}

bool LocalSocketClientImpl::isSocketConnected() const
{
    // A socket that is still connecting, or closing with data left to write, counts as not
    // connected.
    return localSocket().state() == QLocalSocket::ConnectedState;
}

void LocalSocketClientImpl::socketErrorReceived(QLocalSocket::LocalSocketError error)
{
    qDebug() << "LocalSocket error received, closing connection. Error: " << error;
    socketFailed(int(error));
}
