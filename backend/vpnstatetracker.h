#pragma once

#include "messaging/connectedstate.h"

#include <QHostAddress>
#include <QString>

class VpnStartupProgress;

// What the handlers of a tunnel and the connect sequence report to the back
// end. The back end implements it; nothing is ever deleted through it.
class VpnStateTracker
{
public:
    virtual void updateState(const QString& state, const QString& cause, const QString& localIp,
                             const QString& remoteIp) = 0;
    virtual void tlsCipherChanged(bool perfectForwardSecrecy, const QString& tlsVersion, const QString& cipher) = 0;
    virtual void clearDetectedPublicIp() = 0;
    virtual void updatedDetectedPublicIp(ConnectedState::PublicIpDetectionState state, QHostAddress address,
                                         int detectionCycle) = 0;
    virtual void sendStartupProgress(const VpnStartupProgress& progress) = 0;
    virtual void dtlsCipherChanged(const QString& dtlsVersion, const QString& cipher) = 0;
    virtual void onVpnProcessTerminated() = 0;

protected:
    VpnStateTracker() = default;
    VpnStateTracker(const VpnStateTracker&) = default;
    VpnStateTracker& operator=(const VpnStateTracker&) = default;
    ~VpnStateTracker() = default;
};
