/*
 * Supplies the TCP half of a client whose connection logic lives in StreamSocketClientImpl: the
 * base gets a new QTcpSocket and calls the small overrides here to open, flush, close or abort it.
 * The socket's own signals are routed back to the base's handlers, errors by way of a log line.
 */
#include "tcpsocketclientimpl.h"

#include <QDebug>

const int TcpSocketClientImpl::CONNECTION_TIMEOUT_MSEC = 5000;

TcpSocketClientImpl::TcpSocketClientImpl(FrontendMessageFactory& frontendFactory,
                                         BackendMessageFactory& backendFactory, const QHostAddress& address,
                                         unsigned short port, int connectionTimeoutMsec, QObject* parent)
    : StreamSocketClientImpl(new QTcpSocket, "TcpSocket", frontendFactory, backendFactory, connectionTimeoutMsec,
                             parent)
    , m_address(address)
    , m_port(port)
{
    // The socket buffers what is written while it connects.
    QTcpSocket* socket = &tcpSocket();
    QObject::connect(socket, &QTcpSocket::connected, this, &TcpSocketClientImpl::socketConnected);
    QObject::connect(socket, &QTcpSocket::disconnected, this, &TcpSocketClientImpl::disconnected);
    QObject::connect(socket, &QTcpSocket::errorOccurred, this, &TcpSocketClientImpl::socketErrorReceived);
}

void TcpSocketClientImpl::openSocket()
{
    qDebug().noquote() << "Try connecting to " + m_address.toString() + "/" + QString::number(m_port);
    // Returns at once; the outcome arrives later as connected or errorOccurred, both wired in the
    // constructor.
    tcpSocket().connectToHost(m_address, m_port, QIODevice::ReadWrite);
}

void TcpSocketClientImpl::flushSocket()
{
    tcpSocket().flush();
}

void TcpSocketClientImpl::disconnectSocket()
{
    // A graceful close: Qt first sends what is still waiting to be written, while abortSocket()
    // drops it.
    tcpSocket().disconnectFromHost();
}

void TcpSocketClientImpl::abortSocket()
{
    tcpSocket().abort();
}

bool TcpSocketClientImpl::isSocketConnected() const
{
    // Host lookup, connecting and closing all count as not connected.
    return tcpSocket().state() == QAbstractSocket::ConnectedState;
}

void TcpSocketClientImpl::socketErrorReceived(QAbstractSocket::SocketError error)
{
    qDebug() << "TcpSocket error received, closing connection. Error: " << error << " - ErrorString: "
             << tcpSocket().errorString();
    socketFailed(int(error));
}
