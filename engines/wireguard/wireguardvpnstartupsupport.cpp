/*
 * Makes the parts of a WireGuard connection: first the device check, then the interface that suits
 * the site, the pool and route handlers and the controller of the tunnel. The one real decision is
 * which interface to create; the other methods pass their arguments on and fix the options
 * WireGuard needs. Interface and parameters come back in as shared pointers, so the route handler
 * and the controller can work on the same objects.
 */
#include "wireguardvpnstartupsupport.h"

#include "config/backendsettings.h"
#include "config/halvorenserversite.h"
#include "engines/handlers/ippoolhandler.h"
#include "engines/handlers/tunmanagerhandler.h"
#include "engines/openvpn/handlerlist.h"
#include "engines/wireguard/wireguardtunnelimpl.h"
#include "platform/macos/osabstraction.h"
#include "platform/macos/vpninterface.h"

#include <QDebug>

WireGuardVpnStartupSupport::WireGuardVpnStartupSupport(OsAbstraction& os)
    : m_os(os)
{
}

bool WireGuardVpnStartupSupport::detectWireguardDeviceProblem()
{
    return m_os.detectWireGuardDeviceProblem();
}

// The first match wins, from the most specific source to the most general. A site with both a
// custom configuration and a dedicated key gets the configuration, and its key is not read.
QSharedPointer<VpnInterface> WireGuardVpnStartupSupport::createVpnInterface(const HalvorenServerSite& site) const
{
    BackendSettings settings;
    if (settings.hasServerSiteCustomWireGuardConfiguration(site)) {
        qDebug() << "Create WireGuard interface with custom configuration";
        return m_os.createWireGuardInterfaceWithCustomConfig(settings.getWireguardCustomConfigForServerSite(site));
    }
    if (site.hasDedicatedIp()) {
        // A dedicated IP without a key of its own ends at the plain interface below, not at the
        // one that forces a dynamic address.
        if (site.hasDedicatedWireGuardPrivateKey()) {
            qDebug() << "Create WireGuard interface with custom WireGuard key";
            return m_os.createWireGuardInterfaceWithCustomKey(site.getDedicatedWireGuardPrivateKey());
        }
        qDebug() << "Create WireGuard interface with Halvoren configuration";
        return m_os.createWireGuardInterface();
    }
    qDebug() << "Create WireGuard interface with Halvoren configuration for public site (always ask for dynamic "
                "local ip)";
    return m_os.createWireGuardInterfaceForceDynamicIp();
}

// The deleter is deleteLater, so dropping the last reference while the handler is still running
// one of its own methods does not destroy it under its feet; the event loop deletes it afterwards.
QSharedPointer<OpenVpnLifeCycleHandler> WireGuardVpnStartupSupport::createIpPoolHandler(IpPoolList& pools) const
{
    return QSharedPointer<OpenVpnLifeCycleHandler>(
        new IpPoolHandler(pools, IpPoolHandler::ShuffleIpsOnReconnect::YES), &QObject::deleteLater);
}

QSharedPointer<OpenVpnLifeCycleHandler>
WireGuardVpnStartupSupport::createTunManagerHandler(QSharedPointer<VpnInterface> vpnInterface,
                                                    QSharedPointer<ConnectionParameters> parameters, IpPoolList& pools,
                                                    VpnFrontend& frontend) const
{
    return QSharedPointer<OpenVpnLifeCycleHandler>(
        new TunManagerHandler(m_os, vpnInterface, parameters, pools,
                              TunManagerHandler::UseFourSplittedDefaultRoute::YES, frontend),
        &QObject::deleteLater);
}

// The handler list is passed where the controller expects a single life cycle handler, so one
// event reaches it as a whole. No parent is given to the controller, which is returned as a plain
// pointer.
AbstractManagementSocket* WireGuardVpnStartupSupport::createManagementSocket(
    QSharedPointer<VpnInterface> vpnInterface, VpnFrontend&, QSharedPointer<ConnectionParameters> parameters,
    QSharedPointer<HandlerList> handlers, QNetworkAccessManager* networkAccessManager) const
{
    return new WireGuardTunnelImpl(m_os, vpnInterface, parameters, handlers, networkAccessManager);
}
