#pragma once

#include "messaging/vpnbackendjsonprotomessagereceiver.h"
#include "messaging/vpnfrontendjsonprotomessagesender.h"

#include <QLocalSocket>
#include <QPointer>

// One front end connected over a local stream socket, shaped like the
// WebSocket one: every VpnFrontend call becomes one frame on the stream,
// and the frames it sends reach the back ends. The system has no server end
// that makes one. Released with deleteLater, and its socket with it.
class LocalSocketMessageSender : public VpnFrontendJsonProtoMessageSender
{
    Q_OBJECT

public:
    // Takes the socket.
    LocalSocketMessageSender(QLocalSocket* socket, VpnBackend& backend, FrontendMessageFactory& frontendFactory,
                          BackendMessageFactory& backendFactory);
    ~LocalSocketMessageSender() override;

    void disconnect();

signals:
    void clientDisconnected(LocalSocketMessageSender* me);
    void errorReceived(int socketError);

private:
    void writeToSocket(const QByteArray& frame);
    void read();
    void sendDisconnectedSignal();
    void socketErrorReceived(QLocalSocket::LocalSocketError error);

    QPointer<QLocalSocket> m_socket;
    VpnBackendJsonProtoMessageReceiver m_backendReceiver;
};
