/*
 * Supplies the null counterparts of the parts a connection attempt asks for, so that the attempt
 * can run its usual steps without a tunnel type. The interface and both handlers are fresh null
 * objects that take nothing from the arguments.
 */
#include "nullvpnstartupsupport.h"

#include "backend/nulltunnelimpl.h"
#include "engines/openvpn/handlerlist.h"
#include "engines/openvpn/nullhandler.h"
#include "platform/macos/nullvpninterface.h"

QSharedPointer<VpnInterface> NullVpnStartupSupport::createVpnInterface(const HalvorenServerSite&) const
{
    return QSharedPointer<VpnInterface>(new NullVpnInterface);
}

QSharedPointer<OpenVpnLifeCycleHandler> NullVpnStartupSupport::createIpPoolHandler(IpPoolList&) const
{
    return QSharedPointer<OpenVpnLifeCycleHandler>(new NullHandler);
}

QSharedPointer<OpenVpnLifeCycleHandler> NullVpnStartupSupport::createTunManagerHandler(
    QSharedPointer<VpnInterface>, QSharedPointer<ConnectionParameters>, IpPoolList&, VpnFrontend&) const
{
    return QSharedPointer<OpenVpnLifeCycleHandler>(new NullHandler);
}

// Only the handler list is used: it is passed on as a single life-cycle handler, so the failure
// report from startVPN() goes to the list. The raw pointer is not kept here; the caller has to own
// it.
AbstractManagementSocket* NullVpnStartupSupport::createManagementSocket(QSharedPointer<VpnInterface>, VpnFrontend&,
                                                                        QSharedPointer<ConnectionParameters>,
                                                                        QSharedPointer<HandlerList> handlers,
                                                                        QNetworkAccessManager*) const
{
    return new NullTunnelImpl(handlers);
}
