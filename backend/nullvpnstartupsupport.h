#pragma once

#include "backend/vpnstartupsupport.h"

// No tunnel type chosen: the null interface (so an attempt ends at the
// interface step), no handlers of its own, and a controller that reports at
// once that the program failed to start.
class NullVpnStartupSupport : public VpnStartupSupport
{
public:
    NullVpnStartupSupport() = default;

    bool detectTunDeviceProblem() override { return false; }
    bool detectWireguardDeviceProblem() override { return false; }
    QSharedPointer<VpnInterface> createVpnInterface(const HalvorenServerSite& site) const override;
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
};
