/*
 * Builds the parts of an OpenVPN attempt and holds the rule that picks the proxy handlers. That
 * rule sits in two static helpers that get the way of connecting as an argument, so the
 * OpenConnect support can call them without an instance of this class. The member methods pass in
 * their own m_connectVia. A handler takes effect by being added to the caller's list, which shares
 * its ownership.
 */
#include "openvpnvpnstartupsupport.h"

#include "engines/handlers/ippoolhandler.h"
#include "engines/handlers/proxyconfigurator.h"
#include "engines/handlers/tunmanagerhandler.h"
#include "engines/openvpn/handlerlist.h"
#include "engines/openvpn/managementsocket.h"
#include "engines/tunnels/shadowsockshandler.h"
#include "model/connectvia.h"
#include "model/openvpnconnectionparameters.h"
#include "platform/macos/osabstraction.h"
#include "platform/macos/vpninterface.h"

OpenVpnVpnStartupSupport::OpenVpnVpnStartupSupport(OsAbstraction& os, const ConnectVia& connectVia)
    : m_os(os)
    , m_connectVia(connectVia)
{
}

bool OpenVpnVpnStartupSupport::detectTunDeviceProblem()
{
    return m_os.detectTunDeviceProblem();
}

QSharedPointer<VpnInterface> OpenVpnVpnStartupSupport::createVpnInterface(const HalvorenServerSite&) const
{
    return m_os.createOpenVpnTunInterface();
}

void OpenVpnVpnStartupSupport::addCustomProxyHandler(const ConnectVia& connectVia, HandlerList& list)
{
    // The constant is dereferenced so that the two objects are compared, not their pointers.
    // Without a match nothing is added.
    if (connectVia == *ConnectVia::TCP_WITH_CUSTOM_PROXY()) {
        // This handler has the default deleter, so it is destroyed at once when its last reference
        // goes, unlike the pool and tun handlers below.
        list.add(QSharedPointer<OpenVpnLifeCycleHandler>(new ProxyConfigurator));
    }
}

void OpenVpnVpnStartupSupport::addStealthProxyHandler(const ConnectVia& connectVia, HandlerList& list,
                                                      OsAbstraction& os, QSharedPointer<VpnInterface> vpnInterface,
                                                      QSharedPointer<ConnectionParameters> parameters,
                                                      VpnFrontend& frontend, IpPoolList& pools,
                                                      VpnStateTracker& tracker)
{
    // Tested apart from the custom proxy because this handler needs the interface, the parameters
    // and the pools, which setUpHandler() does not receive.
    if (connectVia == *ConnectVia::TCP_WITH_STEALTH_PROXY()) {
        list.add(ShadowSocksHandler::getLegacyShadowSocksHandler(os, vpnInterface, parameters, frontend, pools,
                                                                 tracker));
    }
}

void OpenVpnVpnStartupSupport::setUpHandler(HandlerList& list) const
{
    addCustomProxyHandler(m_connectVia, list);
}

void OpenVpnVpnStartupSupport::setUpTunnelHandlerIfNecessary(HandlerList& list, OsAbstraction& os,
                                                             QSharedPointer<VpnInterface> vpnInterface,
                                                             QSharedPointer<ConnectionParameters> parameters,
                                                             VpnFrontend& frontend, IpPoolList& pools,
                                                             VpnStateTracker& tracker) const
{
    addStealthProxyHandler(m_connectVia, list, os, vpnInterface, parameters, frontend, pools, tracker);
}

QSharedPointer<OpenVpnLifeCycleHandler> OpenVpnVpnStartupSupport::createIpPoolHandler(IpPoolList& pools) const
{
    // Asks for a shuffle of the addresses on a reconnection, where the OpenConnect support passes
    // NO. deleteLater postpones the destruction to the event loop, so the handler may be released
    // from within its own call.
    return QSharedPointer<OpenVpnLifeCycleHandler>(
        new IpPoolHandler(pools, IpPoolHandler::ShuffleIpsOnReconnect::YES), &QObject::deleteLater);
}

QSharedPointer<OpenVpnLifeCycleHandler>
OpenVpnVpnStartupSupport::createTunManagerHandler(QSharedPointer<VpnInterface> vpnInterface,
                                                  QSharedPointer<ConnectionParameters> parameters, IpPoolList& pools,
                                                  VpnFrontend& frontend) const
{
    // Asks for the split default routes, the second setting in which this type differs from
    // OpenConnect. The handler is given the same kind of pool list as the pool handler.
    return QSharedPointer<OpenVpnLifeCycleHandler>(
        new TunManagerHandler(m_os, vpnInterface, parameters, pools,
                              TunManagerHandler::UseFourSplittedDefaultRoute::YES, frontend),
        &QObject::deleteLater);
}

// The interface, the front end and the network access manager are not needed here. The cast is
// unchecked and relies on the rule stated below; the new controller belongs to the caller.
AbstractManagementSocket* OpenVpnVpnStartupSupport::createManagementSocket(
    QSharedPointer<VpnInterface>, VpnFrontend&, QSharedPointer<ConnectionParameters> parameters,
    QSharedPointer<HandlerList> handlers, QNetworkAccessManager*) const
{
    // The parameters of a type always make the support of that type.
    return new ManagementSocket(m_os, parameters.staticCast<OpenVpnConnectionParameters>(), handlers);
}
