#pragma once

#include "messaging/vpnbackendjsonprotomessagereceiver.h"
#include "messaging/vpnfrontendjsonprotomessagesender.h"

#include <QTcpSocket>
#include <QPointer>

// One front end connected over a tcp stream socket, shaped like the
// WebSocket one: every VpnFrontend call becomes one frame on the stream,
// and the frames it sends reach the back ends. The system has no server end
// that makes one. Released with deleteLater, and its socket with it.
class TcpSocketMessageSender : public VpnFrontendJsonProtoMessageSender
{
    Q_OBJECT

public:
    // Takes the socket.
    TcpSocketMessageSender(QTcpSocket* socket, VpnBackend& backend, FrontendMessageFactory& frontendFactory,
                          BackendMessageFactory& backendFactory);
    ~TcpSocketMessageSender() override;

    void disconnect();

signals:
    void clientDisconnected(TcpSocketMessageSender* me);
    void errorReceived(int socketError);

private:
    void writeToSocket(const QByteArray& frame);
    void read();
    void sendDisconnectedSignal();
    void socketErrorReceived(QAbstractSocket::SocketError error);

    QPointer<QTcpSocket> m_socket;
    VpnBackendJsonProtoMessageReceiver m_backendReceiver;
};
