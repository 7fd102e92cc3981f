#pragma once

#include "engines/openvpn/abstractmanagementsocket.h"

#include <QSharedPointer>

class OpenVpnLifeCycleHandler;

// The IPsec controller: a connection made of events alone. Started, it
// tells its handler of a management connection that opens and closes, of
// the CONNECTED state 2 s later and of the program's end 2 s after that.
// It never counts as running.
class IpSecTunnelImpl : public AbstractManagementSocket
{
public:
    static constexpr int STEP_MS = 2000;

    explicit IpSecTunnelImpl(QSharedPointer<OpenVpnLifeCycleHandler> handler);

    void startVPN() override;
    bool isVPNRunning() override { return false; }
    void sendSigTerm() override {}
    void sendUsernamePassword(const QString&, const QString&) override {}

private:
    QSharedPointer<OpenVpnLifeCycleHandler> m_handler;
};
