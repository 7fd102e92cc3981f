/*
 * Implements the tracker interface with empty bodies, so code that reports tunnel state can run
 * without checking for a listener. It holds no state, and nothing reported can be read back later.
 */
#pragma once

#include "backend/vpnstatetracker.h"

// Where no back end listens (the clean-up run): every report is dropped.
class NullVpnStateTracker : public VpnStateTracker
{
public:
    void updateState(const QString&, const QString&, const QString&, const QString&) override {}
    void tlsCipherChanged(bool, const QString&, const QString&) override {}
    void clearDetectedPublicIp() override {}
    void updatedDetectedPublicIp(ConnectedState::PublicIpDetectionState, QHostAddress, int) override {}
    void sendStartupProgress(const VpnStartupProgress&) override {}
    void dtlsCipherChanged(const QString&, const QString&) override {}
    // The end of the process is dropped like the rest.
    void onVpnProcessTerminated() override {}
};
