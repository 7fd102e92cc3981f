#pragma once

#include "messaging/streamsocketmessagesender.h"

#include <QTcpSocket>

// One front end connected over a tcp stream socket, shaped like the
// WebSocket one. The system has no server end that makes one.
class TcpSocketMessageSender : public StreamSocketMessageSender
{
    Q_OBJECT

public:
    // Takes the socket.
    TcpSocketMessageSender(QTcpSocket* socket, VpnBackend& backend, FrontendMessageFactory& frontendFactory,
                           BackendMessageFactory& backendFactory);

signals:
    void clientDisconnected(TcpSocketMessageSender* me);

private:
    void flushSocket() override;
    void disconnectSocket() override;
    void socketErrorReceived(QAbstractSocket::SocketError error);
    // The socket handed in; only while there is one.
    QTcpSocket* tcpSocket() const { return static_cast<QTcpSocket*>(socket()); }
};
