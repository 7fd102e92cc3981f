/*
 * Builds the parts of an OpenConnect attempt: the tun interface, the life-cycle handlers and the
 * controller. Device check and interface come from the OS abstraction, while the choice of proxy
 * handlers is left to the static helpers of the OpenVPN support, so both types follow the same
 * rule. The object keeps no record of what it creates; each call to a create method asks for or
 * builds its part anew.
 */
#include "openconnectvpnstartupsupport.h"

#include "backend/openvpnvpnstartupsupport.h"
#include "engines/handlers/ippoolhandler.h"
#include "engines/handlers/tunmanagerhandler.h"
#include "engines/openconnect/openconnectmanagementsocket.h"
#include "engines/openvpn/handlerlist.h"
#include "model/openconnectconnectionparameters.h"
#include "platform/macos/osabstraction.h"
#include "platform/macos/vpninterface.h"

OpenConnectVpnStartupSupport::OpenConnectVpnStartupSupport(OsAbstraction& os, const ConnectVia& connectVia)
    : m_os(os)
    , m_connectVia(connectVia)
{
}

bool OpenConnectVpnStartupSupport::detectTunDeviceProblem()
{
    return m_os.detectTunDeviceProblem();
}

QSharedPointer<VpnInterface> OpenConnectVpnStartupSupport::createVpnInterface(const HalvorenServerSite&) const
{
    return m_os.createOpenConnectTunInterface();
}

void OpenConnectVpnStartupSupport::setUpHandler(HandlerList& list) const
{
    // Adds a handler only for the custom proxy; for other ways of connecting the list stays as it
    // is.
    OpenVpnVpnStartupSupport::addCustomProxyHandler(m_connectVia, list);
}

void OpenConnectVpnStartupSupport::setUpTunnelHandlerIfNecessary(HandlerList& list, OsAbstraction& os,
                                                                 QSharedPointer<VpnInterface> vpnInterface,
                                                                 QSharedPointer<ConnectionParameters> parameters,
                                                                 VpnFrontend& frontend, IpPoolList& pools,
                                                                 VpnStateTracker& tracker) const
{
    // The handler gets the OS abstraction passed in by the caller, not m_os.
    OpenVpnVpnStartupSupport::addStealthProxyHandler(m_connectVia, list, os, vpnInterface, parameters, frontend,
                                                     pools, tracker);
}

QSharedPointer<OpenVpnLifeCycleHandler> OpenConnectVpnStartupSupport::createIpPoolHandler(IpPoolList& pools) const
{
    // The deleter is deleteLater, so when the last reference goes, the handler is destroyed from
    // the event loop rather than on the spot. It can therefore be released while one of its own
    // methods is still running.
    return QSharedPointer<OpenVpnLifeCycleHandler>(
        new IpPoolHandler(pools, IpPoolHandler::ShuffleIpsOnReconnect::NO), &QObject::deleteLater);
}

QSharedPointer<OpenVpnLifeCycleHandler>
OpenConnectVpnStartupSupport::createTunManagerHandler(QSharedPointer<VpnInterface> vpnInterface,
                                                      QSharedPointer<ConnectionParameters> parameters,
                                                      IpPoolList& pools, VpnFrontend& frontend) const
{
    // This handler uses m_os, and like the pool handler it is released through deleteLater.
    return QSharedPointer<OpenVpnLifeCycleHandler>(
        new TunManagerHandler(m_os, vpnInterface, parameters, pools,
                              TunManagerHandler::UseFourSplittedDefaultRoute::NO, frontend),
        &QObject::deleteLater);
}

AbstractManagementSocket* OpenConnectVpnStartupSupport::createManagementSocket(
    QSharedPointer<VpnInterface> vpnInterface, VpnFrontend& frontend, QSharedPointer<ConnectionParameters> parameters,
    QSharedPointer<HandlerList> handlers, QNetworkAccessManager*) const
{
    // The static cast is not checked at run time: the parameters must really be OpenConnect ones.
    // The cast pointer shares ownership with the original. The controller itself is returned raw
    // and must be owned by the caller.
    return new OpenConnectManagementSocket(m_os, vpnInterface, frontend,
                                           parameters.staticCast<OpenConnectConnectionParameters>(), handlers);
}
