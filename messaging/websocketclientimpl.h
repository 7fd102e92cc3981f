#pragma once

#include "messaging/messagepassingclient.h"
#include "messaging/vpnbackendjsonprotomessagesender.h"
#include "messaging/vpnfrontenddispatcher.h"
#include "messaging/vpnfrontendjsonprotomessagereceiver.h"
#include "messaging/websocketaccesstoken.h"

#include <QAbstractSocket>
#include <QByteArrayList>
#include <QHostAddress>
#include <QObject>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>

class BackendMessageFactory;
class FrontendMessageFactory;

// The front-end end of the WebSocket transport. It presents the access
// token of the back end on the port it connects to (WebSocketAccessToken),
// read at connect() unless one was set, as the first message once the
// socket is open. At any address of this machine it talks only to a back
// end of its own user (LoopbackListener): the listeners are judged before
// it connects, and the socket at the other end of the open connection
// before the token goes out, as another user's socket may have met the
// connection instead of the listener. It connects to the unspecified
// address at loopback, and to an IPv4-mapped one in its IPv4 form, as that
// is where the listener is judged. Calls made before the socket is open
// are sent, in order, after the token; a connection that is not open
// within the time-out reports an error. It never reconnects by itself.
class WebSocketClientImpl : public QObject, public MessagePassingClient
{
    Q_OBJECT

public:
    WebSocketClientImpl(FrontendMessageFactory& frontendFactory, BackendMessageFactory& backendFactory,
                        const QHostAddress& address, unsigned short port, int connectionTimeoutMsec,
                        QWebSocketServer::SslMode sslMode, QObject* parent = nullptr);
    ~WebSocketClientImpl() override;

    VpnBackend& getBackend() override { return m_backendSender; }
    VpnFrontendDispatcher& getFrontendDispatcher() override { return m_frontendDispatcher; }
    // Starts opening the socket and returns at once; the outcome arrives as
    // connected(), errorReceived(int) or disconnected().
    void connect() override;
    // Closes the socket with the normal close code.
    void disconnect();

    // Presented instead of the one in the runtime directory.
    void setAccessToken(const WebSocketAccessToken& token) { m_token = token; }
    // The URL connect() opens: scheme, address as reached (IPv6 in
    // brackets), port.
    QUrl serverUrl() const;

    static const int CONNECTION_TIMEOUT_MSEC;

signals:
    void connected();
    void disconnected();
    void errorReceived(int socketError);

private:
    void writeFrame(const QByteArray& frame);
    void messageReceived(const QByteArray& bytes);
    void socketErrorReceived(QAbstractSocket::SocketError error);
    void onSocketConnected();
    // Once the connection is made, before the handshake's answer: a socket
    // of another user at its other end is refused at once.
    void onOpeningWritten();
    // The socket at the other end is this user's; with the reason when not.
    bool peerIsOfThisUser(QString* reason) const;
    // Logs why, sends nothing and reports a connection error.
    void refuseBackEnd(const QString& reason);
    void onConnectionTimeout();

    QHostAddress m_address;
    unsigned short m_port;
    int m_connectionTimeoutMsec;
    QWebSocketServer::SslMode m_sslMode;
    QWebSocket m_socket;
    VpnFrontendDispatcher m_frontendDispatcher;
    VpnFrontendJsonProtoMessageReceiver m_frontendReceiver;
    VpnBackendJsonProtoMessageSender m_backendSender;
    WebSocketAccessToken m_token;
    // Frames written before the socket is open; dropped once it has failed
    // or closed.
    QByteArrayList m_pendingFrames;
    bool m_opening = true;
    // A listener of another user: nothing goes out, nothing comes in.
    bool m_refused = false;
    // The address is one of this machine's: its listener is checked.
    bool m_local = false;
    // The peer was looked at once the connection was made.
    bool m_peerSeen = false;
    QTimer m_connectionTimer;
};
