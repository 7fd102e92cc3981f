/*
 * Calls killall when the tunnel reconnects or openvpn ends; the first CONNECTED clears the flag
 * that can hold killall back.
 */
#include "engines/handlers/appkillswitchhandler.h"

#include "config/backendsettings.h"
#include "platform/macos/killall.h"

#include <QDebug>

AppKillSwitchHandler::AppKillSwitchHandler()
{
    qDebug() << "AppKillSwitchHandler::AppKillSwitchHandler()";
}

void AppKillSwitchHandler::onOpenVpnTerminated()
{
    killall();
}

void AppKillSwitchHandler::onState(const OpenVpnGenericState& state)
{
    dispatch(state);
}

void AppKillSwitchHandler::on(const OpenVpnStateConnected&)
{
    // Never set again, so a failed retry after a drop still kills.
    m_beforeFirstConnection = false;
}

void AppKillSwitchHandler::on(const OpenVpnStateReconnecting&)
{
    killall();
}

void AppKillSwitchHandler::killall()
{
    const BackendSettings settings;
    // With the setting off, even a first attempt that fails kills.
    if (settings.armKillswitchAfterFirstConnection() && m_beforeFirstConnection) {
        return;
    }
    KillAll(settings.processKillList()).execute();
}
