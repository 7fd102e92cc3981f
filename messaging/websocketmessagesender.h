#pragma once

#include "messaging/vpnbackendjsonprotomessagereceiver.h"
#include "messaging/vpnfrontendjsonprotomessagesender.h"

#include <QAbstractSocket>
#include <QPointer>

class QWebSocket;

// One connected front end of the WebSocket back end: every VpnFrontend call
// becomes one binary message on its socket, and every frame from it reaches
// the back ends. Released with deleteLater, and its socket with it.
class WebSocketMessageSender : public VpnFrontendJsonProtoMessageSender
{
    Q_OBJECT

public:
    // Takes the socket.
    WebSocketMessageSender(QWebSocket* socket, VpnBackend& backend, FrontendMessageFactory& frontendFactory,
                           BackendMessageFactory& backendFactory);
    ~WebSocketMessageSender() override;

    // Closes the socket with the normal close code.
    void disconnect();

signals:
    void clientDisconnected(WebSocketMessageSender* me);
    void errorReceived(int socketError);

private:
    void writeToSocket(const QByteArray& frame);
    void read(const QByteArray& bytes);
    void sendDisconnectedSignal();
    void socketErrorReceived(QAbstractSocket::SocketError error);

    // Guarded: the socket may go with the server that accepted it.
    QPointer<QWebSocket> m_socket;
    VpnBackendJsonProtoMessageReceiver m_backendReceiver;
};
