/*
 * Stands in for a tunnel controller by turning a start request into an immediate failure report to
 * its handler.
 */
#include "nulltunnelimpl.h"

#include "engines/openvpn/openvpnlifecyclehandler.h"

NullTunnelImpl::NullTunnelImpl(QSharedPointer<OpenVpnLifeCycleHandler> handler)
    : m_handler(std::move(handler))
{
}

void NullTunnelImpl::startVPN()
{
    // The report is made before startVPN() returns, and the handler is used unchecked, so it must
    // not be null.
    m_handler->onOpenVpnFailedToStart();
}
