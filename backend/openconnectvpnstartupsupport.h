/*
 * Declares the OpenConnect variant of the factory that a connection attempt uses to get its
 * interface, handlers and controller. An attempt works through the base class and need not know
 * the tunnel type. The object's only state is two references, so its methods depend on the OS
 * abstraction and on the chosen way of connecting.
 */
#pragma once

#include "backend/vpnstartupsupport.h"

class ConnectVia;

// OpenConnect: a tun interface, the proxy handlers by the way of connecting,
// the controller of the two command ports. No shuffle of the addresses on a
// reconnection and no split default routes: openconnect keeps its server.
class OpenConnectVpnStartupSupport : public VpnStartupSupport
{
public:
    OpenConnectVpnStartupSupport(OsAbstraction& os, const ConnectVia& connectVia);

    bool detectTunDeviceProblem() override;
    // The tunnel runs over a tun interface, so there is no WireGuard device to report on.
    bool detectWireguardDeviceProblem() override { return false; }
    QSharedPointer<VpnInterface> createVpnInterface(const HalvorenServerSite& site) const override;
    void setUpHandler(HandlerList& list) const override;
    // Does nothing unless the way of connecting is the stealth proxy.
    void setUpTunnelHandlerIfNecessary(HandlerList& list, OsAbstraction& os, QSharedPointer<VpnInterface> vpnInterface,
                                       QSharedPointer<ConnectionParameters> parameters, VpnFrontend& frontend,
                                       IpPoolList& pools, VpnStateTracker& tracker) const override;
    QSharedPointer<OpenVpnLifeCycleHandler> createIpPoolHandler(IpPoolList& pools) const override;
    QSharedPointer<OpenVpnLifeCycleHandler> createTunManagerHandler(QSharedPointer<VpnInterface> vpnInterface,
                                                                    QSharedPointer<ConnectionParameters> parameters,
                                                                    IpPoolList& pools,
                                                                    VpnFrontend& frontend) const override;
    // The network access manager is not used for this type.
    AbstractManagementSocket* createManagementSocket(QSharedPointer<VpnInterface> vpnInterface, VpnFrontend& frontend,
                                                     QSharedPointer<ConnectionParameters> parameters,
                                                     QSharedPointer<HandlerList> handlers,
                                                     QNetworkAccessManager* networkAccessManager) const override;


private:
    // Both members are references, not copies: the objects given to the constructor must outlive
    // this one.
    OsAbstraction& m_os;
    const ConnectVia& m_connectVia;
};
