#pragma once

#include "backend/vpnprocess.h"
#include "messaging/vpnstartupresult.h"

#include <QSharedPointer>

class AbstractManagementSocket;
class BlackHoleRoute;

// The tunnel program was started. The state keeps the tunnel controller and
// the connection's kill-switch routes alive while it is current. It counts
// as stopped as soon as the program no longer runs, even before the
// termination report has arrived.
class StartedVpnProcess : public VpnProcess
{
public:
    StartedVpnProcess(VpnStartupResult result, QSharedPointer<AbstractManagementSocket> controller,
                      QSharedPointer<BlackHoleRoute> blackHoleRoutes);

    bool isStopped() override;
    void sendResultTo(VpnFrontend& frontend) override;
    void sendUpdatedStateTo(VpnFrontend& frontend, ConnectedState& state) override;
    void sendUserNamePassword(const QString& user, const QString& password) override;
    void stop() override;
    void sendStartupProgressTo(VpnFrontend&, const VpnStartupProgress&) override {}

    // The running tunnel's controller, for tests that move its timers.
    QSharedPointer<AbstractManagementSocket> controller() const { return m_controller; }

private:
    VpnStartupResult m_result;
    QSharedPointer<AbstractManagementSocket> m_controller;
    QSharedPointer<BlackHoleRoute> m_blackHoleRoutes;
};
