#pragma once

#include <QSharedPointer>

class AbstractManagementSocket;
class ConnectionParameters;
class HalvorenServerSite;
class HandlerList;
class IpPoolList;
class OpenVpnLifeCycleHandler;
class OsAbstraction;
class QNetworkAccessManager;
class VpnFrontend;
class VpnInterface;
class VpnStateTracker;

// Per tunnel type, what the connect sequence asks for: the device checks,
// the tunnel interface, the handlers only that type needs, the two handlers
// whose flavour depends on the type, and the tunnel controller. Made by the
// connection parameters of the type for one attempt; owned by the caller of
// ConnectionParameters::createVpnStartupSupport.
class VpnStartupSupport
{
public:
    virtual ~VpnStartupSupport() = default;

    // True when the device is unusable.
    virtual bool detectTunDeviceProblem() = 0;
    virtual bool detectWireguardDeviceProblem() = 0;
    // The null interface when none can be made.
    virtual QSharedPointer<VpnInterface> createVpnInterface(const HalvorenServerSite& site) const = 0;
    // The custom proxy's handler, when the type needs one.
    virtual void setUpHandler(HandlerList& list) const = 0;
    // The stealth proxy's handler, when the type needs one.
    virtual void setUpTunnelHandlerIfNecessary(HandlerList& list, OsAbstraction& os,
                                               QSharedPointer<VpnInterface> vpnInterface,
                                               QSharedPointer<ConnectionParameters> parameters,
                                               VpnFrontend& frontend, IpPoolList& pools,
                                               VpnStateTracker& tracker) const = 0;
    // Gives the tunnel program its server address from the pools.
    virtual QSharedPointer<OpenVpnLifeCycleHandler> createIpPoolHandler(IpPoolList& pools) const = 0;
    // The server's host route and the split default routes.
    virtual QSharedPointer<OpenVpnLifeCycleHandler>
    createTunManagerHandler(QSharedPointer<VpnInterface> vpnInterface, QSharedPointer<ConnectionParameters> parameters,
                            IpPoolList& pools, VpnFrontend& frontend) const = 0;
    // The tunnel controller, passing every tunnel event to `handlers`; the
    // caller owns it.
    virtual AbstractManagementSocket* createManagementSocket(QSharedPointer<VpnInterface> vpnInterface,
                                                             VpnFrontend& frontend,
                                                             QSharedPointer<ConnectionParameters> parameters,
                                                             QSharedPointer<HandlerList> handlers,
                                                             QNetworkAccessManager* networkAccessManager) const = 0;
};
