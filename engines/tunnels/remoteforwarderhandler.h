#pragma once

#include "engines/tunnels/localforwarderhandler.h"

class Remote;

// What the stunnel and websocket-tunnel handlers share: on OpenVPN's first
// server question they start the forwarder to the server, hold that
// question until the forwarder says it listens, and answer it with
// 127.0.0.1 and the forwarder's local port; the forwarder goes with the
// tunnel.
class RemoteForwarderHandler : public LocalForwarderHandler
{
    Q_OBJECT

public:
    void onOpenVpnTerminated() override;
    void onRemote(Remote& remote) override;

protected:
    RemoteForwarderHandler(const QString& name, const QString& routeLogPrefix, OsAbstraction& os,
                           QSharedPointer<VpnInterface> vpnInterface, QSharedPointer<ConnectionParameters> parameters,
                           IpPoolList& ipPoolList, VpnFrontend& frontend, VpnStateTracker& tracker);

    // Starts the forwarder for m_serverAddress on m_localPort; reports its
    // own failures through fail().
    virtual void startForwarder() = 0;
    // The server port the forwarder reaches, for the VPN interface.
    virtual int secureTunnelPort() const = 0;
};
