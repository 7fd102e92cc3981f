#include "ipsectunnelimpl.h"

#include "engines/openvpn/openvpngenericstate.h"
#include "engines/openvpn/openvpnlifecyclehandler.h"

#include <QTimer>

IpSecTunnelImpl::IpSecTunnelImpl(QSharedPointer<OpenVpnLifeCycleHandler> handler)
    : m_handler(std::move(handler))
{
}

void IpSecTunnelImpl::startVPN()
{
    m_handler->onManagementSocketConnected();
    m_handler->onManagementSocketDisconnected();
    // Bound to the controller: once it is released (an aborted attempt, a
    // replaced state) neither step reaches it or its handler.
    QTimer::singleShot(STEP_MS, Qt::CoarseTimer, this, [this] {
        m_handler->onState(OpenVpnStateConnected(QString(), QString(), QString()));
        QTimer::singleShot(STEP_MS, Qt::CoarseTimer, this, [this] { m_handler->onOpenVpnTerminated(); });
    });
}
