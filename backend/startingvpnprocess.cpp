/*
 * Hands each progress step straight to the front end, storing nothing.
 */
#include "startingvpnprocess.h"

#include "messaging/vpnfrontend.h"

void StartingVpnProcess::sendStartupProgressTo(VpnFrontend& frontend, const VpnStartupProgress& progress)
{
    frontend.vpnStartupProgress(progress);
}
