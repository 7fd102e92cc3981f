/*
 * Declares the WireGuard answers to the start-up questions that differ between tunnel types. A
 * caller works through the base class: it can ask about device problems, get an interface for the
 * site, build handlers around it and end with the management socket. Steps that WireGuard does not
 * need are answered here in place and do nothing.
 */
#pragma once

#include "backend/vpnstartupsupport.h"

// WireGuard: the interface chosen by the site (the user's own configuration,
// a dedicated key, or the service's setup), the address pools' handler and
// the split default routes, and the WireGuard tunnel controller.
class WireGuardVpnStartupSupport : public VpnStartupSupport
{
public:
    explicit WireGuardVpnStartupSupport(OsAbstraction& os);

    // This tunnel type does not look for a tun device, so it reports no problem; its own check is
    // the next method.
    bool detectTunDeviceProblem() override { return false; }
    bool detectWireguardDeviceProblem() override;
    QSharedPointer<VpnInterface> createVpnInterface(const HalvorenServerSite& site) const override;
    // Leaves the list as it is, as does the next method; callers need not test for the tunnel
    // type.
    void setUpHandler(HandlerList&) const override {}
    void setUpTunnelHandlerIfNecessary(HandlerList&, OsAbstraction&, QSharedPointer<VpnInterface>,
                                       QSharedPointer<ConnectionParameters>, VpnFrontend&, IpPoolList&,
                                       VpnStateTracker&) const override
    {
    }
    QSharedPointer<OpenVpnLifeCycleHandler> createIpPoolHandler(IpPoolList& pools) const override;
    QSharedPointer<OpenVpnLifeCycleHandler> createTunManagerHandler(QSharedPointer<VpnInterface> vpnInterface,
                                                                    QSharedPointer<ConnectionParameters> parameters,
                                                                    IpPoolList& pools,
                                                                    VpnFrontend& frontend) const override;
    AbstractManagementSocket* createManagementSocket(QSharedPointer<VpnInterface> vpnInterface, VpnFrontend& frontend,
                                                     QSharedPointer<ConnectionParameters> parameters,
                                                     QSharedPointer<HandlerList> handlers,
                                                     QNetworkAccessManager* networkAccessManager) const override;

private:
    // Held by reference and handed to the route handler and the controller, so it must outlive
    // this object.
    OsAbstraction& m_os;
};
