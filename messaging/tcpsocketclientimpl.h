#pragma once

#include "messaging/messagepassingclient.h"
#include "messaging/vpnbackendjsonprotomessagesender.h"
#include "messaging/vpnfrontenddispatcher.h"
#include "messaging/vpnfrontendjsonprotomessagereceiver.h"

#include <QHostAddress>
#include <QObject>
#include <QTcpSocket>
#include <QTimer>

class BackendMessageFactory;
class FrontendMessageFactory;

// A client end that carries the JSON frames over a TCP connection; frames
// are found by their end byte. No runnable makes one.
class TcpSocketClientImpl : public QObject, public MessagePassingClient
{
    Q_OBJECT

public:
    TcpSocketClientImpl(FrontendMessageFactory& frontendFactory, BackendMessageFactory& backendFactory,
                        const QHostAddress& address, unsigned short port, int connectionTimeoutMsec,
                        QObject* parent = nullptr);
    ~TcpSocketClientImpl() override;

    VpnBackend& getBackend() override { return m_backendSender; }
    VpnFrontendDispatcher& getFrontendDispatcher() override { return m_frontendDispatcher; }
    // Returns at once; a connection not made within the time-out reports
    // an error.
    void connect() override;
    void disconnect();

    static const int CONNECTION_TIMEOUT_MSEC;

signals:
    void connected();
    void disconnected();
    void errorReceived(int socketError);

private:
    void writeFrame(const QByteArray& frame);
    void messageReceived();
    void socketErrorReceived(QAbstractSocket::SocketError error);
    void onConnectionTimeout();

    QHostAddress m_address;
    unsigned short m_port;
    int m_connectionTimeoutMsec;
    QTcpSocket m_socket;
    VpnFrontendDispatcher m_frontendDispatcher;
    VpnFrontendJsonProtoMessageReceiver m_frontendReceiver;
    VpnBackendJsonProtoMessageSender m_backendSender;
    QTimer m_connectionTimer;
};
