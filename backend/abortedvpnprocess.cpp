/*
 * Reports the disconnected state during construction and keeps the startup result, which each
 * sendResultTo() call delivers to the front end it is given.
 */
#include "abortedvpnprocess.h"

#include "messaging/disconnectedstate.h"
#include "messaging/vpnfrontend.h"

AbortedVpnProcess::AbortedVpnProcess(VpnStartupResult result, VpnFrontend& frontend, const DisconnectedState& state)
    : m_result(std::move(result))
{
    frontend.vpnDisconnectedState(state);
}

void AbortedVpnProcess::sendResultTo(VpnFrontend& frontend)
{
    frontend.vpnStartupResult(m_result);
}
