/*
 * Remembers whether the management socket ever connected and, when the tunnel program ends without
 * that, sends the front end an error with the firewall hint.
 */
#include "engines/handlers/firewallwarninghandler.h"

#include "messaging/vpnfrontend.h"
#include "messaging/vpnfrontenderrormessage.h"

const QString FireWallWarningHandler::FIREWALL_WARNING =
    QStringLiteral("Could not connect to the VPN management socket.\nPlease check your firewall settings!");

FireWallWarningHandler::FireWallWarningHandler(VpnFrontend& frontend, QSharedPointer<ConnectionParameters> parameters)
    : m_frontend(frontend)
    , m_parameters(std::move(parameters))
{
}

void FireWallWarningHandler::onManagementSocketConnected()
{
    m_managementConnected = true;
}

void FireWallWarningHandler::onOpenVpnTerminated()
{
    // The flag is not cleared again, so one connection silences the warning for the rest of this
    // object's life. A failed start does not come through here.
    if (!m_managementConnected) {
        displayFirewallWarning();
    }
}

void FireWallWarningHandler::displayFirewallWarning()
{
    m_frontend.error(VpnFrontendErrorMessage::GetErrorMessage(m_parameters, FIREWALL_WARNING, QString()));
}
