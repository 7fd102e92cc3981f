#pragma once

#include "backend/vpnprocess.h"
#include "messaging/vpnstartupresult.h"

class DisconnectedState;

// A start attempt ended without a tunnel. The front end hears of the
// disconnected state at once; the outcome goes out when asked for.
class AbortedVpnProcess : public VpnProcess
{
public:
    // Sends `state` to the front end; keeps only the result.
    AbortedVpnProcess(VpnStartupResult result, VpnFrontend& frontend, const DisconnectedState& state);

    bool isStopped() override { return true; }
    void sendResultTo(VpnFrontend& frontend) override;
    void sendUpdatedStateTo(VpnFrontend&, ConnectedState&) override {}
    void sendUserNamePassword(const QString&, const QString&) override {}
    void stop() override {}
    void sendStartupProgressTo(VpnFrontend&, const VpnStartupProgress&) override {}

private:
    VpnStartupResult m_result;
};
