/*
 * Ties a QLocalSocket to the stream message sender: the base gets the socket, back end and
 * factories, while this class adds flushing, disconnecting and error reporting.
 */
#include "localsocketmessagesender.h"

#include <QDebug>

LocalSocketMessageSender::LocalSocketMessageSender(QLocalSocket* socket, VpnBackend& backend,
                                                   FrontendMessageFactory& frontendFactory,
                                                   BackendMessageFactory& backendFactory)
    : StreamSocketMessageSender(socket, backend, frontendFactory, backendFactory)
{
    // Passes this object along so that a listener with several clients knows which one left; as
    // context object it also ends the connection when destroyed.
    QObject::connect(socket, &QLocalSocket::disconnected, this, [this] { emit clientDisconnected(this); });
    QObject::connect(socket, &QLocalSocket::errorOccurred, this, &LocalSocketMessageSender::socketErrorReceived);
}

void LocalSocketMessageSender::flushSocket()
{
    localSocket()->flush();
}

void LocalSocketMessageSender::disconnectSocket()
{
    localSocket()->disconnectFromServer();
}

void LocalSocketMessageSender::socketErrorReceived(QLocalSocket::LocalSocketError error)
{
    qDebug() << "LocalSocket error received, closing connection. Error: " << error;
    socketFailed(int(error));
}
