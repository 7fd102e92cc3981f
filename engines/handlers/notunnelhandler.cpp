/*
 * Passes the name, cause and both addresses of every OpenVPN state straight to the shared tracker,
 * which it borrows and which must outlive it.
 */
#include "notunnelhandler.h"

#include "backend/vpnstatetracker.h"
#include "engines/openvpn/openvpngenericstate.h"

#include <QDebug>

NoTunnelHandler::NoTunnelHandler(VpnStateTracker& tracker)
    : m_tracker(tracker)
{
    qDebug() << Q_FUNC_INFO;
}

NoTunnelHandler::~NoTunnelHandler()
{
    qDebug() << Q_FUNC_INFO;
}

void NoTunnelHandler::onState(const OpenVpnGenericState& state)
{
    m_tracker.updateState(state.getName(), state.getCause(), state.getLocalIp(), state.getRemoteIp());
}
