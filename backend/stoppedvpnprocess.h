#pragma once

#include "backend/vpnprocess.h"

#include <QObject>

class DisconnectedState;
class LoginAndGetConfig;

// No tunnel runs. Typed credentials go to the account login step; the
// front end hears of the new state as soon as the object exists.
class StoppedVpnProcess : public QObject, public VpnProcess
{
    Q_OBJECT

public:
    // Sends `state` to the front end.
    StoppedVpnProcess(VpnFrontend& frontend, const DisconnectedState& state, LoginAndGetConfig& login);

    bool isStopped() override { return true; }
    void sendResultTo(VpnFrontend&) override {}
    void sendUpdatedStateTo(VpnFrontend&, ConnectedState&) override {}
    void sendUserNamePassword(const QString& user, const QString& password) override;
    void stop() override {}
    void sendStartupProgressTo(VpnFrontend&, const VpnStartupProgress&) override {}

private:
    VpnFrontend& m_frontend;
    LoginAndGetConfig& m_login;
};
