/*
 * Declares the OpenVPN variant of the factory behind a connection attempt, together with the proxy
 * rule it shares with OpenConnect. The virtual methods serve the attempt through the base class.
 * The two static helpers work on their arguments alone, so a change to them alters both tunnel
 * types.
 */
#pragma once

#include "backend/vpnstartupsupport.h"

class ConnectVia;

// OpenVPN: a tun interface, the proxy handlers by the way of connecting, the
// management-interface controller.
class OpenVpnVpnStartupSupport : public VpnStartupSupport
{
public:
    OpenVpnVpnStartupSupport(OsAbstraction& os, const ConnectVia& connectVia);

    bool detectTunDeviceProblem() override;
    // OpenVPN uses a tun interface here, so only the tun check can find a problem.
    bool detectWireguardDeviceProblem() override { return false; }
    QSharedPointer<VpnInterface> createVpnInterface(const HalvorenServerSite& site) const override;
    void setUpHandler(HandlerList& list) const override;
    // The OS abstraction is a parameter although the object holds one; the handler is built with
    // the parameter.
    void setUpTunnelHandlerIfNecessary(HandlerList& list, OsAbstraction& os, QSharedPointer<VpnInterface> vpnInterface,
                                       QSharedPointer<ConnectionParameters> parameters, VpnFrontend& frontend,
                                       IpPoolList& pools, VpnStateTracker& tracker) const override;
    QSharedPointer<OpenVpnLifeCycleHandler> createIpPoolHandler(IpPoolList& pools) const override;
    QSharedPointer<OpenVpnLifeCycleHandler> createTunManagerHandler(QSharedPointer<VpnInterface> vpnInterface,
                                                                    QSharedPointer<ConnectionParameters> parameters,
                                                                    IpPoolList& pools,
                                                                    VpnFrontend& frontend) const override;
    // The parameters must be those of an OpenVPN connection, since they are cast down without a
    // check.
    AbstractManagementSocket* createManagementSocket(QSharedPointer<VpnInterface> vpnInterface, VpnFrontend& frontend,
                                                     QSharedPointer<ConnectionParameters> parameters,
                                                     QSharedPointer<HandlerList> handlers,
                                                     QNetworkAccessManager* networkAccessManager) const override;

    // Shared with the OpenConnect support: the proxy handlers by the way of
    // connecting.
    static void addCustomProxyHandler(const ConnectVia& connectVia, HandlerList& list);
    // Adds at most one handler to the list, and only for the stealth proxy. Calling it twice with
    // the same list adds a second one.
    static void addStealthProxyHandler(const ConnectVia& connectVia, HandlerList& list, OsAbstraction& os,
                                       QSharedPointer<VpnInterface> vpnInterface,
                                       QSharedPointer<ConnectionParameters> parameters, VpnFrontend& frontend,
                                       IpPoolList& pools, VpnStateTracker& tracker);

private:
    // Held by reference: both objects must live longer than this support.
    OsAbstraction& m_os;
    const ConnectVia& m_connectVia;
};
