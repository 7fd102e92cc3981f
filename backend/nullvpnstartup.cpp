/*
 * Ignores everything it is given and returns a new null process, which counts as stopped from the
 * beginning. The error sender is not called, so no error is reported this way.
 */
#include "nullvpnstartup.h"

#include "backend/nullvpnprocess.h"
#include "model/connectionparameters.h"

NullVpnStartup::NullVpnStartup(QSharedPointer<ConnectionParameters> parameters)
    : VpnStartup(std::move(parameters))
{
}

QSharedPointer<VpnProcess> NullVpnStartup::startVPN(Credentials, BlackHoleRouteManager&, ConnectedState&,
                                                    LifeCycleClient&, WebConfigSource&, WhatIsMyIp&,
                                                    std::function<void(QString, QString)>)
{
    return QSharedPointer<VpnProcess>(new NullVpnProcess);
}
