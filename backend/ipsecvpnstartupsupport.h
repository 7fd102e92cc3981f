/*
 * Fills the connection start-up's set of hooks for IPsec. Device checks and handler set-up are
 * answered here with fixed results or empty bodies, while the creating methods return real
 * objects, so a caller can run the same sequence without asking for the kind of connection.
 */
#pragma once

#include "backend/vpnstartupsupport.h"

// IPsec: the OS layer's IPsec interface (the null interface on this system,
// so an attempt ends at the interface step), no handlers of its own, and the
// controller of events alone.
class IpSecVpnStartupSupport : public VpnStartupSupport
{
public:
    // Keeps a reference to the OS layer, which therefore must outlive this object.
    explicit IpSecVpnStartupSupport(OsAbstraction& os);

    // Both device checks report no problem without looking at the system.
    bool detectTunDeviceProblem() override { return false; }
    bool detectWireguardDeviceProblem() override { return false; }
    QSharedPointer<VpnInterface> createVpnInterface(const HalvorenServerSite& site) const override;
    // Leaves the handler list as it was passed in.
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
    // The result comes from a plain new and no pointer to it is kept, so its release is up to the
    // caller.
    AbstractManagementSocket* createManagementSocket(QSharedPointer<VpnInterface> vpnInterface, VpnFrontend& frontend,
                                                     QSharedPointer<ConnectionParameters> parameters,
                                                     QSharedPointer<HandlerList> handlers,
                                                     QNetworkAccessManager* networkAccessManager) const override;

private:
    OsAbstraction& m_os;
};
