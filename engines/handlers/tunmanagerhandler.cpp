/*
 * Keeps two kinds of route in step with the tunnel's events: a protected host route to the chosen
 * server and the split routes into the tunnel. onRemote picks the server and moves the protection
 * to it; onUp and onDown store device and gateway, then renew the split routes with them. State
 * events go through dispatch to the on overloads, and both ways the program can end meet in
 * tunnelProgramEnded. The up, down, connected and reconnecting handlers tell the interface whether
 * the device may be gone before they touch a split route.
 */
#include "engines/handlers/tunmanagerhandler.h"

#include "backend/ippoollist.h"
#include "config/backendsettings.h"
#include "engines/openvpn/pushedoptions.h"
#include "engines/openvpn/remote.h"
#include "messaging/vpnfrontend.h"
#include "messaging/vpnfrontenderrormessage.h"
#include "platform/macos/osabstraction.h"
#include "platform/macos/vpninterface.h"

#include <QDebug>

const QHostAddress TunManagerHandler::IPV6_NEXT_HOP = QHostAddress(QStringLiteral("FD00:1234::2"));
const QString TunManagerHandler::COULD_NOT_RESOLVE_HOSTNAME = QStringLiteral("Could not resolve hostname");

// The IPv6 leak setting is read once here and kept, so split routes added with their IPv6 part are
// also removed with it, even when the user changes the setting during the connection.
TunManagerHandler::TunManagerHandler(OsAbstraction& os, QSharedPointer<VpnInterface> vpnInterface,
                                     QSharedPointer<ConnectionParameters> parameters, IpPoolList& pools,
                                     UseFourSplittedDefaultRoute splitRoutes, VpnFrontend& frontend)
    : m_os(os)
    , m_interface(std::move(vpnInterface))
    , m_parameters(std::move(parameters))
    , m_pools(pools)
    , m_splitRoutes(splitRoutes)
    , m_frontend(frontend)
    , m_ipv6(BackendSettings().preventIPv6Leak())
{
}

void TunManagerHandler::remove4SplittedRouteIfNecessary()
{
    if (m_splitRoutes == UseFourSplittedDefaultRoute::NO) {
        return;
    }
    m_interface->remove4SplittedRoutesFromVPNInterface();
    if (m_ipv6) {
        m_interface->remove4SplittedIPV6RoutesFromVPNInterface();
    }
}

void TunManagerHandler::add4SplittedRouteIfNecessary()
{
    if (m_splitRoutes == UseFourSplittedDefaultRoute::NO) {
        return;
    }
    // Uses the gateway of the last UP or DOWN event, so onUp and onDown must store it before they
    // refresh.
    m_interface->add4SplittedRoutesToVPNInterfaceWithNextHop(m_vpnGateway);
    if (m_ipv6) {
        m_interface->add4SplittedIPV6RoutesToVPNInterfaceWithNextHop(IPV6_NEXT_HOP);
    }
}

void TunManagerHandler::refresh4SplittedRouteIfNecessary()
{
    // Removing comes first so that routes through an earlier gateway are gone before the same
    // destinations are added again.
    remove4SplittedRouteIfNecessary();
    add4SplittedRouteIfNecessary();
}

void TunManagerHandler::onRemote(Remote& remote)
{
    const QHostAddress server = m_pools.getFirstIp();
    if (server.isNull()) {
        qDebug().noquote() << COULD_NOT_RESOLVE_HOSTNAME;
        // The server-address handlers have aborted the question, so the
        // tunnel program stops; the user learns why.
        m_frontend.error(VpnFrontendErrorMessage::GetErrorMessage(
            m_parameters, COULD_NOT_RESOLVE_HOSTNAME,
            QStringLiteral("No address of the VPN server is known, so the connection was stopped. "
                           "Please check your network connection and try again.")));
        return;
    }
    // A repeated question can bring another server: with A protected and B chosen, A is released
    // before B is protected, so this handler holds at most one protected route.
    if (!m_protectedServer.isNull()) {
        m_os.releaseProtectedHostRoute(m_protectedServer);
    }
    m_protectedServer = server;
    m_os.ensureHostRouteIsProtected(server);
    // The address replaces the host before the interface gets the remote, so both work with the
    // server that is protected.
    remote.setHost(server.toString());
    m_interface->setRemote(remote);
}

QString TunManagerHandler::tunnelDevice() const
{
    return m_device.isEmpty() ? m_interface->getInterfaceName() : m_device;
}

void TunManagerHandler::onUp(const PushedOptions& options)
{
    m_device = options.getInterfaceName();
    m_interface->setDeviceMayBeGone(QString());
    m_vpnGateway = options.getRouteVPNGateway();
    refresh4SplittedRouteIfNecessary();
}

void TunManagerHandler::onDown(const PushedOptions& options)
{
    // openvpn reports DOWN once it has closed the device: adding the routes
    // through it again fails, which is no error of the connection.
    if (!options.getInterfaceName().isEmpty()) {
        m_device = options.getInterfaceName();
    }
    m_interface->setDeviceMayBeGone(tunnelDevice());
    m_vpnGateway = options.getRouteVPNGateway();
    refresh4SplittedRouteIfNecessary();
}

void TunManagerHandler::tunnelProgramEnded()
{
    remove4SplittedRouteIfNecessary();
    if (!m_protectedServer.isNull()) {
        m_os.releaseProtectedHostRoute(m_protectedServer);
    }
}

void TunManagerHandler::onOpenVpnFailedToStart()
{
    tunnelProgramEnded();
}

void TunManagerHandler::onOpenVpnTerminated()
{
    tunnelProgramEnded();
}

void TunManagerHandler::onState(const OpenVpnGenericState& state)
{
    dispatch(state);
}

void TunManagerHandler::on(const OpenVpnStateConnected&)
{
    m_interface->setDeviceMayBeGone(QString());
    refresh4SplittedRouteIfNecessary();
}

void TunManagerHandler::on(const OpenVpnStateReconnecting&)
{
    m_interface->setDeviceMayBeGone(tunnelDevice());
    remove4SplittedRouteIfNecessary();
}
