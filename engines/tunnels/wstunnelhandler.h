#pragma once

#include "engines/tunnels/remoteforwarderhandler.h"

#include <QHostAddress>
#include <QStringList>

class ConnectionParameters;
class IpPoolList;
class OsAbstraction;
class VpnFrontend;
class VpnInterface;
class VpnStateTracker;

// Carries OpenVPN inside a TLS websocket connection: on the first server
// question it starts the bundle's websocket tunnel client, which listens on
// 127.0.0.1 and forwards to the OpenVPN port on the server's own loopback
// through "wss" to the server's websocket-tunnel port, and answers OpenVPN
// with 127.0.0.1 and that local port once the client says it listens.
// States are reported with the real server address; the client goes with
// the tunnel.
class WsTunnelHandler : public RemoteForwarderHandler
{
    Q_OBJECT

public:
    WsTunnelHandler(OsAbstraction& os, QSharedPointer<VpnInterface> vpnInterface,
                    QSharedPointer<ConnectionParameters> parameters, IpPoolList& ipPoolList, VpnFrontend& frontend,
                    VpnStateTracker& tracker);
    ~WsTunnelHandler() override;

    static int randomPortBetween10000and20000();
    // The client's arguments for one connection: "client", "-L", the local
    // listener and its target, the server's "wss" address (an IPv6 address
    // in brackets).
    static QStringList clientArguments(const QString& protocol, int localPort, int openVpnPort,
                                       const QHostAddress& server, int wsTunnelPort);

    // Whether one line of the client's output says that it listens for
    // `protocol` ("TCP" or "UDP") connections.
    static bool isListeningLine(const QByteArray& line, const QString& protocol);

public slots:
    void processBuffer(const QByteArray& buffer) override;

protected:
    void startForwarder() override;
    int secureTunnelPort() const override;
};
