#pragma once

#include "engines/openvpn/nullhandler.h"

#include <QSharedPointer>
#include <QString>

class ConnectionParameters;
class VpnFrontend;

// Asks the user to check the firewall settings when the tunnel program
// ended without ever reaching the application's management interface.
class FireWallWarningHandler : public NullHandler
{
public:
    static const QString FIREWALL_WARNING;

    FireWallWarningHandler(VpnFrontend& frontend, QSharedPointer<ConnectionParameters> parameters);

    void onManagementSocketConnected() override;
    void onOpenVpnTerminated() override;

    void displayFirewallWarning();

private:
    VpnFrontend& m_frontend;
    QSharedPointer<ConnectionParameters> m_parameters;
    bool m_managementConnected = false;
};
