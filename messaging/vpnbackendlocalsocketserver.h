#pragma once

#include "messaging/vpnbackendabstractserver.h"

#include <QList>
#include <QLocalServer>

class QLocalSocket;

// The instance server over a local socket. The socket is user-only, and a
// connection from another user's process is closed unanswered.
class VpnBackendLocalSocketServer : public VpnBackendAbstractServer
{
    Q_OBJECT

public:
    explicit VpnBackendLocalSocketServer(AbstractFactoryProtocolMessageHandler& factory);
    // Says ">BYE" to the listed connections and closes them; the
    // application is not quit from here.
    ~VpnBackendLocalSocketServer() override;

    // Probes the name up to MAXIMUM_PROBES times; true when an instance
    // answers. A stale name is removed on the way.
    bool checkPreviousInstance() override;
    void cleanUpPreviousInstance() override;
    bool startingServer() override;
    bool isStarted() override;
    void sendToConnectedSockets(const QString& message) override;
    void disconnectOneSocket(ServerAbstractSocket* socket) override;
    void disconnectAllSockets() override;

    static const int MAXIMUM_PROBES;
    static const int PROBE_TIMEOUT_MSEC;

public slots:
    void onNewConnectionReceived() override;
    void onConnectionClosed(ServerAbstractSocket* abstractSocket) override;
    void onConnectionAccepted(QLocalSocket* newLocalSocket);

private:
    QLocalServer* m_server;
    QList<ServerAbstractSocket*> m_connectedSockets;
};
