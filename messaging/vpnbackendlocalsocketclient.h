#pragma once

#include "messaging/protocollinereader.h"
#include "messaging/vpnbackendabstractclient.h"

#include <QLocalSocket>
#include <QPointer>

// The own client over a local socket. It talks only to a server of the
// same user (LocalSocketPeer).
class VpnBackendLocalSocketClient : public VpnBackendAbstractClient
{
    Q_OBJECT

public:
    VpnBackendLocalSocketClient();
    ~VpnBackendLocalSocketClient() override;

    // Up to MAXIMUM_ATTEMPTS connections of CONNECT_TIMEOUT_MSEC each; true
    // once one is up, after the handler's handshake.
    bool startingClient() override;
    void sendToServer(const QString& message) override;
    void disconnectSocket() override;

    static const int MAXIMUM_ATTEMPTS;
    static const int CONNECT_TIMEOUT_MSEC;

public slots:
    void readDataFromLocalSocket();
    void manageError(QLocalSocket::LocalSocketError error);
    void onSocketDisconnected();

private:
    QPointer<QLocalSocket> m_socket;
    ProtocolLineReader m_reader;
};
