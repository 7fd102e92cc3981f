#pragma once

#include "messaging/messagepassingserver.h"
#include "messaging/vpnbackenddispatcher.h"
#include "messaging/vpnfrontenddispatcher.h"
#include "messaging/websocketaccesstoken.h"

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QWebSocketServer>

class BackendMessageFactory;
class FrontendMessageFactory;
class QWebSocket;
class QWebSocketCorsAuthenticator;
class WebSocketMessageSender;

// The back-end end of the WebSocket transport. It admits only a front end
// of the same user on this machine: a loopback peer, with no Origin (no web
// page), that presents the run's access token (see WebSocketAccessToken).
// Anything else is closed before a message is sent.
class WebSocketServerImpl : public QObject, public MessagePassingServer
{
public:
    // Listens at once and writes the access token for the port it got.
    // Throws ServerException "Error: server cannot be started." when it
    // cannot listen or cannot write the token.
    WebSocketServerImpl(const QString& serverName, QWebSocketServer::SslMode sslMode, const QHostAddress& address,
                        unsigned short port, bool writePortFile, FrontendMessageFactory& frontendFactory,
                        BackendMessageFactory& backendFactory);
    ~WebSocketServerImpl() override;

    VpnFrontend& getFrontend() override { return m_frontendDispatcher; }
    void addBackend(VpnBackend* backend) override;

    // Stops listening and drops every connected front end.
    void disconnect();
    bool hasFrontendAttached() const { return !m_frontendDispatcher.isEmpty(); }
    unsigned short serverPort() const { return m_server.serverPort(); }

    // "<program folder>/../web/websocket_server_listening_port.txt".
    static void writePortNumberToFile(unsigned short port);

    static const QString WEB_FOLDER_NAME;
    static const QString PORT_FILE_NAME;

private:
    void onNewConnectionReceived();
    void removeClientConnectionFromList(WebSocketMessageSender* sender);
    // Why a connection is refused; empty when it is admitted.
    QString refusal(QWebSocket& socket) const;

    QHostAddress m_address;
    QWebSocketServer m_server;
    VpnFrontendDispatcher m_frontendDispatcher;
    VpnBackendDispatcher m_backendDispatcher;
    FrontendMessageFactory& m_frontendFactory;
    BackendMessageFactory& m_backendFactory;
    WebSocketAccessToken m_token;
    unsigned short m_tokenPort = 0;
    // The connected front ends, to close them when the server end stops.
    QList<QPointer<WebSocketMessageSender>> m_senders;
};
