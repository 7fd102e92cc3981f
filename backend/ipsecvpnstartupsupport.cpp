/*
 * Builds the pieces of an IPsec connection attempt: the interface comes from the OS layer, the two
 * handlers are inert, and the controller drives the handler list it is given. The server site, the
 * pools and the connection parameters go unused.
 */
#include "ipsecvpnstartupsupport.h"

#include "backend/ipsectunnelimpl.h"
#include "engines/openvpn/handlerlist.h"
#include "engines/openvpn/nullhandler.h"
#include "platform/macos/osabstraction.h"
#include "platform/macos/vpninterface.h"

IpSecVpnStartupSupport::IpSecVpnStartupSupport(OsAbstraction& os)
    : m_os(os)
{
}

QSharedPointer<VpnInterface> IpSecVpnStartupSupport::createVpnInterface(const HalvorenServerSite&) const
{
    return m_os.createIpSecInterface();
}

QSharedPointer<OpenVpnLifeCycleHandler> IpSecVpnStartupSupport::createIpPoolHandler(IpPoolList&) const
{
    // An inert object rather than a null pointer, so that a caller can use the result like any
    // other handler.
    return QSharedPointer<OpenVpnLifeCycleHandler>(new NullHandler);
}

QSharedPointer<OpenVpnLifeCycleHandler> IpSecVpnStartupSupport::createTunManagerHandler(
    QSharedPointer<VpnInterface>, QSharedPointer<ConnectionParameters>, IpPoolList&, VpnFrontend&) const
{
    return QSharedPointer<OpenVpnLifeCycleHandler>(new NullHandler);
}

AbstractManagementSocket* IpSecVpnStartupSupport::createManagementSocket(QSharedPointer<VpnInterface>, VpnFrontend&,
                                                                         QSharedPointer<ConnectionParameters>,
                                                                         QSharedPointer<HandlerList> handlers,
                                                                         QNetworkAccessManager*) const
{
    // The list is itself a life-cycle handler, so the controller shares ownership of it and sends
    // its events there.
    return new IpSecTunnelImpl(handlers);
}
