#pragma once

#include "engines/openvpn/nullhandler.h"
#include "engines/openvpn/openvpngenericstate.h"
#include "messaging/connectedstate.h"

#include <QHostAddress>
#include <QObject>

class VpnStateTracker;
class WhatIsMyIp;

// Starts the public-address detection whenever the tunnel reaches
// CONNECTED and forgets the detected address whenever the tunnel leaves
// that state, so the front end never shows an address of an earlier
// connection. A detection still running is not cancelled: its later
// findings are recorded.
class WhatIsMyIpHandler : public QObject, public NullHandler, public OpenVpnStateNullHandler
{
    Q_OBJECT

public:
    WhatIsMyIpHandler(VpnStateTracker& tracker, WhatIsMyIp& whatIsMyIp);

    void onOpenVpnStarted(QProcess* process) override;
    void onOpenVpnFailedToStart() override;
    void onOpenVpnTerminated() override;
    void onFatal(const QString& message) override;
    void onState(const OpenVpnGenericState& state) override;

    using OpenVpnStateNullHandler::on;
    void on(const OpenVpnStateConnected& state) override;
    void on(const OpenVpnStateReconnecting& state) override;
    void on(const OpenVpnStateExiting& state) override;

public slots:
    void onPublicIp(ConnectedState::PublicIpDetectionState state, QHostAddress address, int detectionCycle);

private:
    VpnStateTracker& m_tracker;
    WhatIsMyIp& m_whatIsMyIp;
};
