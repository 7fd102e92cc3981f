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
//
// From ">UPDOWN:DOWN" or RECONNECTING until the next UP or CONNECTED the
// tunnel program may already have closed its device, so the split routes
// through it cannot be set: a split-route step that fails only because
// the device is gone is logged, not reported. A disconnect or a reconnect
// is routine and shows no error; a failure at UP or CONNECTED does.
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
    // The device the tunnel program named last, or the interface's own.
    QString tunnelDevice() const;

    OsAbstraction& m_os;
    QSharedPointer<VpnInterface> m_interface;
    QSharedPointer<ConnectionParameters> m_parameters;
    IpPoolList& m_pools;
    UseFourSplittedDefaultRoute m_splitRoutes;
    VpnFrontend& m_frontend;
    QHostAddress m_protectedServer;
    QHostAddress m_vpnGateway;
    // The tunnel device of the last UP or DOWN event.
    QString m_device;
    bool m_ipv6;
};
