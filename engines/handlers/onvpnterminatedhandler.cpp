/*
 * Forwards the end of the VPN process to a borrowed tracker, unchanged.
 */
#include "onvpnterminatedhandler.h"

#include "backend/vpnstatetracker.h"

OnVpnTerminatedHandler::OnVpnTerminatedHandler(VpnStateTracker& tracker)
    : m_tracker(tracker)
{
}

void OnVpnTerminatedHandler::onOpenVpnTerminated()
{
    m_tracker.onVpnProcessTerminated();
}
