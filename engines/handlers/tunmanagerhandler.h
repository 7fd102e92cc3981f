#pragma once

#include "engines/openvpn/nullhandler.h"
#include "engines/openvpn/openvpngenericstate.h"

#include <QHostAddress>
#include <QObject>
#include <QSharedPointer>

class ConnectionParameters;
class IpPoolList;
class OsAbstraction;
class VpnFrontend;
class VpnInterface;

// The routing side of a tunnel. At every endpoint question it pins a host
// route to the chosen server through the computer's own default gateway,
// so that the tunnel's packets never enter the tunnel; while the tunnel is
// up, four split default routes (and the four IPv6 ones when IPv6 leaks
// are prevented) send everything else into it. The split routes go when
// the tunnel reconnects or ends, the host route when the program ends.
class TunManagerHandler : public QObject, public NullHandler, public OpenVpnStateNullHandler
{
    Q_OBJECT

public:
    enum class UseFourSplittedDefaultRoute { YES = 0, NO = 1 };

    // The next hop of the IPv6 split routes.
    static const QHostAddress IPV6_NEXT_HOP;
    static const QString COULD_NOT_RESOLVE_HOSTNAME;

    // The parameters and the front end serve only the report of a server
    // without any address.
    TunManagerHandler(OsAbstraction& os, QSharedPointer<VpnInterface> vpnInterface,
                      QSharedPointer<ConnectionParameters> parameters, IpPoolList& pools,
                      UseFourSplittedDefaultRoute splitRoutes, VpnFrontend& frontend);

    void remove4SplittedRouteIfNecessary();
    void add4SplittedRouteIfNecessary();
    void refresh4SplittedRouteIfNecessary();

    void onRemote(Remote& remote) override;
    void onUp(const PushedOptions& options) override;
    void onDown(const PushedOptions& options) override;
    void onOpenVpnFailedToStart() override;
    void onOpenVpnTerminated() override;
    void onState(const OpenVpnGenericState& state) override;

    using OpenVpnStateNullHandler::on;
    void on(const OpenVpnStateConnected& state) override;
    void on(const OpenVpnStateReconnecting& state) override;

private:
    void tunnelProgramEnded();

    OsAbstraction& m_os;
    QSharedPointer<VpnInterface> m_interface;
    QSharedPointer<ConnectionParameters> m_parameters;
    IpPoolList& m_pools;
    UseFourSplittedDefaultRoute m_splitRoutes;
    VpnFrontend& m_frontend;
    QHostAddress m_protectedServer;
    QHostAddress m_vpnGateway;
    bool m_ipv6;
};
