#pragma once

#include "engines/openvpn/nullhandler.h"
#include "engines/openvpn/openvpngenericstate.h"

#include <QObject>

// Kills the applications the user listed (by process name) whenever the
// tunnel drops or ends, so they cannot go on talking outside it. By
// default it is armed only once the connection has been connected.
class AppKillSwitchHandler : public QObject, public NullHandler, public OpenVpnStateNullHandler
{
    Q_OBJECT

public:
    AppKillSwitchHandler();

    void onOpenVpnTerminated() override;
    void onState(const OpenVpnGenericState& state) override;

    using OpenVpnStateNullHandler::on;
    void on(const OpenVpnStateConnected& state) override;
    void on(const OpenVpnStateReconnecting& state) override;

    // Reads the settings at each call: a list changed during the
    // connection counts at the next drop.
    void killall();

private:
    bool m_beforeFirstConnection = true;
};
