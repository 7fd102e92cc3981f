#include "engines/handlers/firewallhandler.h"

#include "backend/ippoollist.h"
#include "config/backendsettings.h"
#include "engines/openvpn/abstractvpncommand.h"
#include "engines/openvpn/pushedoptions.h"
#include "platform/macos/vpninterface.h"

#include <QDebug>

FireWallHandler::FireWallHandler(QSharedPointer<VpnInterface> vpnInterface, QSharedPointer<ConnectionParameters>,
                                 IpPoolList& pools, VpnFrontend&)
    : m_interface(std::move(vpnInterface))
    , m_pools(pools)
{
}

void FireWallHandler::onOpenVpnPrepareArguments(AbstractVpnCommand& command)
{
    m_programPath = command.getProgram();
}

void FireWallHandler::onRemote(Remote&)
{
    const BackendSettings settings;
    // The tun manager handler gave the interface this address just before.
    const QHostAddress server = m_pools.getFirstIp();
    if (m_blocker) {
        if (server.isNull() || server == m_blockerServer) {
            return;
        }
        qDebug().noquote() << "The tunnel changes to the server" << server.toString()
                           << "- the firewall rules follow it";
        const QSharedPointer<LanBlokerAbstract> next(
            m_interface->getLanBlocker(m_programPath, settings.isLanBypass()));
        if (!next) {
            // Blocking the old server's way out is still better than none.
            qDebug() << "Keeping the firewall rules of the previous server";
            return;
        }
        // Assigned only now: the old rules go after the new ones are in force.
        m_blocker = next;
        m_blockerServer = server;
        return;
    }
    m_blocker.reset(m_interface->getLanBlocker(m_programPath, settings.isLanBypass()));
    m_blockerServer = m_blocker ? server : QHostAddress();
}

void FireWallHandler::onUp(const PushedOptions& options)
{
    m_interface->setInterfaceName(options.getInterfaceName());
}

void FireWallHandler::onOpenVpnFailedToStart()
{
    m_blocker.reset();
    m_blockerServer = QHostAddress();
}

void FireWallHandler::onOpenVpnTerminated()
{
    m_blocker.reset();
    m_blockerServer = QHostAddress();
}

void FireWallHandler::onState(const OpenVpnGenericState& state)
{
    // CONNECTED and RECONNECTING change nothing: a reconnect keeps the
    // blocker.
    dispatch(state);
}
