#pragma once

#include "backend/credentials.h"

#include <QObject>
#include <QSharedPointer>
#include <QString>

#include <functional>

class BlackHoleRouteManager;
class ConnectedState;
class ConnectionParameters;
class LifeCycleClient;
class VpnProcess;
class WebConfigSource;
class WhatIsMyIp;

// One connection attempt. The front end's skip and abort requests only set
// the two flags; the attempt reads them between its steps. Nothing here
// clears them again: an attempt object serves one start request.
class VpnStartup : public QObject
{
public:
    explicit VpnStartup(QSharedPointer<ConnectionParameters> parameters);

    void onStartVPNAborted() { abortRequested = true; }
    void onCurrentOperationSkipped() { skipRequested = true; }

    bool isAbortRequested() const { return abortRequested; }
    bool isSkipRequested() const { return skipRequested; }
    QSharedPointer<ConnectionParameters> getConnectionParameters() const { return m_parameters; }

    // Runs the whole attempt, keeping the event loop alive while it waits,
    // and returns the state that is to become current. `state` is the back
    // end's live record; `errorSender` puts a non-fatal error before the
    // user.
    virtual QSharedPointer<VpnProcess> startVPN(Credentials credentials, BlackHoleRouteManager& blackHoleRouteManager,
                                                ConnectedState& state, LifeCycleClient& lifeCycleClient,
                                                WebConfigSource& webConfigSource, WhatIsMyIp& whatIsMyIp,
                                                std::function<void(QString, QString)> errorSender) = 0;

protected:
    bool abortRequested = false;
    bool skipRequested = false;
    QSharedPointer<ConnectionParameters> m_parameters;
};
