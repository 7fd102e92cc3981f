#pragma once

#include "backend/vpnstartup.h"

// An attempt that does nothing and leaves the back end in a null state.
class NullVpnStartup : public VpnStartup
{
public:
    explicit NullVpnStartup(QSharedPointer<ConnectionParameters> parameters);

    QSharedPointer<VpnProcess> startVPN(Credentials credentials, BlackHoleRouteManager& blackHoleRouteManager,
                                        ConnectedState& state, LifeCycleClient& lifeCycleClient,
                                        WebConfigSource& webConfigSource, WhatIsMyIp& whatIsMyIp,
                                        std::function<void(QString, QString)> errorSender) override;
};
