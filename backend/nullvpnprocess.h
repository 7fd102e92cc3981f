#pragma once

#include "backend/vpnprocess.h"

// Before the back end has finished starting: stopped, and deaf to the rest.
class NullVpnProcess : public VpnProcess
{
public:
    NullVpnProcess() = default;

    bool isStopped() override { return true; }
    void sendResultTo(VpnFrontend&) override {}
    void sendUpdatedStateTo(VpnFrontend&, ConnectedState&) override {}
    void sendUserNamePassword(const QString&, const QString&) override {}
    void stop() override {}
    void sendStartupProgressTo(VpnFrontend&, const VpnStartupProgress&) override {}
};
