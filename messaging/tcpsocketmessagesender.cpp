/*
 * Adapts the shared stream sender to a connected QTcpSocket: it provides the flush and close
 * steps, reports the end of the connection with clientDisconnected, and logs socket errors before
 * the base announces them and closes.
 */
#include "tcpsocketmessagesender.h"

#include <QDebug>

TcpSocketMessageSender::TcpSocketMessageSender(QTcpSocket* socket, VpnBackend& backend,
                                               FrontendMessageFactory& frontendFactory,
                                               BackendMessageFactory& backendFactory)
    : StreamSocketMessageSender(socket, backend, frontendFactory, backendFactory)
{
    // Passes the sender itself, so a listener serving several clients can tell which one has gone.
    QObject::connect(socket, &QTcpSocket::disconnected, this, [this] { emit clientDisconnected(this); });
    QObject::connect(socket, &QTcpSocket::errorOccurred, this, &TcpSocketMessageSender::socketErrorReceived);
}

void TcpSocketMessageSender::flushSocket()
{
    tcpSocket()->flush();
}

void TcpSocketMessageSender::disconnectSocket()
{
    tcpSocket()->disconnectFromHost();
}

void TcpSocketMessageSender::socketErrorReceived(QAbstractSocket::SocketError error)
{
    // Unlike the flush and close steps, this slot has no promise of a live socket, hence the null
    // test.
    qDebug() << "TcpSocket error received, closing connection. Error: " << error << " - ErrorString: "
             << (socket() ? socket()->errorString() : QString());
    socketFailed(int(error));
}
