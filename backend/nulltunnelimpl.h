#pragma once

#include "engines/openvpn/abstractmanagementsocket.h"

#include <QSharedPointer>

class OpenVpnLifeCycleHandler;

// The controller where no tunnel type was chosen: starting it only reports
// that the tunnel program failed to start.
class NullTunnelImpl : public AbstractManagementSocket
{
public:
    explicit NullTunnelImpl(QSharedPointer<OpenVpnLifeCycleHandler> handler);

    void startVPN() override;
    bool isVPNRunning() override { return false; }
    void sendSigTerm() override {}
    void sendUsernamePassword(const QString&, const QString&) override {}

private:
    QSharedPointer<OpenVpnLifeCycleHandler> m_handler;
};
