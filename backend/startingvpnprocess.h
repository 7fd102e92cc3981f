#pragma once

#include "backend/vpnprocess.h"

// A start attempt runs: only its progress steps reach the front end.
class StartingVpnProcess : public VpnProcess
{
public:
    StartingVpnProcess() = default;

    bool isStopped() override { return false; }
    void sendResultTo(VpnFrontend&) override {}
    void sendUpdatedStateTo(VpnFrontend&, ConnectedState&) override {}
    void sendUserNamePassword(const QString&, const QString&) override {}
    void stop() override {}
    void sendStartupProgressTo(VpnFrontend& frontend, const VpnStartupProgress& progress) override;
};
