#pragma once

#include "messaging/messagepassingclient.h"
#include "messaging/vpnbackendjsonprotomessagesender.h"
#include "messaging/vpnfrontenddispatcher.h"
#include "messaging/vpnfrontendjsonprotomessagereceiver.h"

#include <QLocalSocket>
#include <QObject>
#include <QString>
#include <QTimer>

class BackendMessageFactory;
class FrontendMessageFactory;

// A client end that carries the JSON frames over a local socket; frames are
// found by their end byte. No runnable makes one.
class LocalSocketClientImpl : public QObject, public MessagePassingClient
{
    Q_OBJECT

public:
    LocalSocketClientImpl(FrontendMessageFactory& frontendFactory, BackendMessageFactory& backendFactory,
                          const QString& serverName, int connectionTimeoutMsec, QObject* parent = nullptr);
    ~LocalSocketClientImpl() override;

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
    void socketErrorReceived(QLocalSocket::LocalSocketError error);
    void onConnectionTimeout();

    QString m_serverName;
    int m_connectionTimeoutMsec;
    QLocalSocket m_socket;
    VpnFrontendDispatcher m_frontendDispatcher;
    VpnFrontendJsonProtoMessageReceiver m_frontendReceiver;
    VpnBackendJsonProtoMessageSender m_backendSender;
    QTimer m_connectionTimer;
};
