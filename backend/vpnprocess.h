#pragma once

#include <QString>

class ConnectedState;
class VpnFrontend;
class VpnStartupProgress;

// What the VPN is doing now. The back end holds exactly one and replaces it
// as a whole on every change; each request or report that depends on the
// VPN's doing is handed to it, and it acts or ignores.
class VpnProcess
{
public:
    virtual ~VpnProcess() = default;

    // Whether a new start request may be accepted.
    virtual bool isStopped() = 0;
    // The outcome of the last start attempt.
    virtual void sendResultTo(VpnFrontend& frontend) = 0;
    virtual void sendUpdatedStateTo(VpnFrontend& frontend, ConnectedState& state) = 0;
    // Credentials the user typed, for whoever needs them now.
    virtual void sendUserNamePassword(const QString& user, const QString& password) = 0;
    // Ends the running tunnel.
    virtual void stop() = 0;
    virtual void sendStartupProgressTo(VpnFrontend& frontend, const VpnStartupProgress& progress) = 0;
};
