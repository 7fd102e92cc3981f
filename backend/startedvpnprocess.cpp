/*
 * Represents a started tunnel by passing requests on to its controller and reports to the front
 * end. Whether it is stopped is asked of the controller each time, not remembered.
 */
#include "startedvpnprocess.h"

#include "engines/openvpn/abstractmanagementsocket.h"
#include "messaging/connectedstate.h"
#include "messaging/vpnfrontend.h"

StartedVpnProcess::StartedVpnProcess(VpnStartupResult result, QSharedPointer<AbstractManagementSocket> controller,
                                     QSharedPointer<BlackHoleRoute> blackHoleRoutes)
    : m_result(std::move(result))
    , m_controller(std::move(controller))
    , m_blackHoleRoutes(std::move(blackHoleRoutes))
{
}

bool StartedVpnProcess::isStopped()
{
    // Without a controller nothing can run.
    return m_controller.isNull() || !m_controller->isVPNRunning();
}

void StartedVpnProcess::sendResultTo(VpnFrontend& frontend)
{
    // The stored result is not used up, so it can be sent again.
    frontend.vpnStartupResult(m_result);
}

void StartedVpnProcess::sendUpdatedStateTo(VpnFrontend& frontend, ConnectedState& state)
{
    frontend.vpnConnectionState(state);
}

void StartedVpnProcess::sendUserNamePassword(const QString& user, const QString& password)
{
    // Without a controller the credentials are dropped silently.
    if (m_controller) {
        m_controller->sendUsernamePassword(user, password);
    }
}

void StartedVpnProcess::stop()
{
    if (m_controller) {
        // Only requests the end; isStopped() changes once the controller reports that the program
        // no longer runs.
        m_controller->sendSigTerm();
    }
}
