#pragma once

#include "engines/openvpn/nullhandler.h"
#include "engines/openvpn/openvpngenericstate.h"

#include <QHostAddress>
#include <QSharedPointer>
#include <QString>

class ConnectionParameters;
class IpPoolList;
class LanBlokerAbstract;
class VpnFrontend;
class VpnInterface;

// Holds the LAN blocker (pf rules that let traffic out only to the VPN
// server and, when allowed, to the local network) from the tunnel
// program's first endpoint question until the program ends. It comes after
// the tun manager handler, which has given the VPN interface the server
// address the blocker is built for.
//
// After repeated reconnects the IP pools may hand a new server. The
// blocker then follows it: the new server's rules are put in place before
// the old blocker goes, so traffic is never left unblocked and the new
// server can be reached.
class FireWallHandler : public NullHandler, public OpenVpnStateNullHandler
{
public:
    // The parameters and the front end are not used.
    FireWallHandler(QSharedPointer<VpnInterface> vpnInterface, QSharedPointer<ConnectionParameters> parameters,
                    IpPoolList& pools, VpnFrontend& frontend);

    void onOpenVpnPrepareArguments(AbstractVpnCommand& command) override;
    void onRemote(Remote& remote) override;
    void onUp(const PushedOptions& options) override;
    void onOpenVpnFailedToStart() override;
    void onOpenVpnTerminated() override;
    void onState(const OpenVpnGenericState& state) override;

    bool holdsBlocker() const { return !m_blocker.isNull(); }

private:
    QSharedPointer<VpnInterface> m_interface;
    IpPoolList& m_pools;
    QString m_programPath;
    QSharedPointer<LanBlokerAbstract> m_blocker;
    // The server the blocker admits: the pools' address it was built for.
    QHostAddress m_blockerServer;
};
