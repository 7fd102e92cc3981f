/*
 * Announces the disconnected state on construction, then passes typed credentials to the login
 * step; the other operations are answered in the class itself.
 */
#include "stoppedvpnprocess.h"

#include "messaging/disconnectedstate.h"
#include "messaging/vpnfrontend.h"
#include "web/loginandgetconfig.h"

StoppedVpnProcess::StoppedVpnProcess(VpnFrontend& frontend, const DisconnectedState& state, LoginAndGetConfig& login)
    : m_frontend(frontend)
    , m_login(login)
{
    m_frontend.vpnDisconnectedState(state);
}

void StoppedVpnProcess::sendUserNamePassword(const QString& user, const QString& password)
{
    m_login.check(user, password);
}
