#pragma once

#include "messaging/messagepassingserver.h"
#include "messaging/vpnbackenddispatcher.h"
#include "messaging/vpnfrontenddispatcher.h"
#include "messaging/websocketaccesstoken.h"

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTcpServer>
#include <QWebSocketServer>

class BackendMessageFactory;
class FrontendMessageFactory;
class QTcpSocket;
class QWebSocket;
class QWebSocketCorsAuthenticator;
class WebSocketMessageSender;

// The back-end end of the WebSocket transport. It admits only a front end
// of the same user on this machine: a loopback peer whose socket is this
// user's, with no Origin (no web page), that presents the run's access
// token (see WebSocketAccessToken) as its first message within
// TOKEN_WAIT_MSEC. Anything else is closed before a message is sent. A
// leaked token alone admits no other user.
//
// Any local user may also flood the port with connections that never say
// a word. So the server listens itself, takes the connections a bounded
// batch per pass of the event loop, judges their far ends together before
// a byte of theirs is read, and closes other users' at once; only this
// user's go on to the WebSocket handshake.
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
    unsigned short serverPort() const { return m_listener.serverPort(); }

    // "<program folder>/../web/websocket_server_listening_port.txt".
    static void writePortNumberToFile(unsigned short port);

    static const QString WEB_FOLDER_NAME;
    static const QString PORT_FILE_NAME;
    // How long an open connection may be held before it shows the token,
    // and how many may be held at once (the oldest goes for a newer one).
    static const int TOKEN_WAIT_MSEC;
    static const int MAX_WAITING;
    // Connections taken in per pass of the event loop; the kernel's queue
    // holds a burst of strangers' meanwhile, with room for the own one.
    static const int BATCH;
    static const int LISTEN_BACKLOG;

private:
    void scheduleTaking();
    // Takes in the next batch of connections and judges their far ends.
    void takeBatch();
    // Closed at once, unread; the reason logged unless `quiet`.
    void refuseConnection(QTcpSocket* connection, const QString& why, bool quiet);
    void onNewConnectionReceived();
    void removeClientConnectionFromList(WebSocketMessageSender* sender);
    // Why a connection through the handshake is refused; empty when it may
    // show the token.
    QString refusal(QWebSocket& socket) const;
    // Closed for the policy; the reason logged unless `quiet`.
    void refuse(QWebSocket* socket, const QString& why, bool quiet = false);
    // Held, closed for the policy unless it shows the token in time.
    void awaitToken(QWebSocket* socket);
    // A front end that showed the token: it is told the last state.
    void admit(QWebSocket* socket);

    QHostAddress m_address;
    QTcpServer m_listener;
    QWebSocketServer m_server;
    VpnFrontendDispatcher m_frontendDispatcher;
    VpnBackendDispatcher m_backendDispatcher;
    FrontendMessageFactory& m_frontendFactory;
    BackendMessageFactory& m_backendFactory;
    WebSocketAccessToken m_token;
    unsigned short m_tokenPort = 0;
    // The connected front ends, to close them when the server end stops.
    QList<QPointer<WebSocketMessageSender>> m_senders;
    // Open connections that have not shown the token yet, oldest first.
    QList<QPointer<QWebSocket>> m_waiting;
    // This user's connections handed to the WebSocket handshake and not yet
    // through it, to close them when the server end stops.
    QList<QPointer<QTcpSocket>> m_handshaking;
    bool m_takingScheduled = false;
    // Other users whose peers were refused: each is logged once, so that a
    // flood does not flood the log.
    QSet<uint> m_refusedUsers;
    bool m_missingPeerLogged = false;
    bool m_nonLoopbackLogged = false;
};
