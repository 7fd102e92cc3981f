/*
 * Forwards the tunnel's network setup to the macOS layer and keeps a little state of its own. Each
 * forwarding method asks layer() for the pointer first and does nothing when it is null. The
 * setters for name, remote, port and possibly vanished device only store their value, which later
 * calls read: getLanBlocker needs the remote's host, and the IPv4 route steps with a next hop or
 * for removal need the device. Those setters therefore have to run before the steps that depend on
 * them.
 */
#include "platform/macos/macosxtuninterface.h"

#include "platform/macos/lanblocker.h"
#include "platform/macos/macosxabstractionimpl.h"

#include <QDebug>

MacOSXTunInterface::MacOSXTunInterface(MacOSXAbstractionImpl& os)
    : m_os(&os)
{
}

MacOSXTunInterface::~MacOSXTunInterface()
{
    // Destroying the interface also cleans up the tun device, so the last owner to let go decides
    // when that happens. The lookup keeps a late release from calling into a destroyed layer.
    if (MacOSXAbstractionImpl* os = layer("cleanupTunInterface")) {
        os->cleanupTunInterface();
    }
}

// The step name serves only the log. Callers must test the result each time, because the QPointer
// turns null by itself when the layer is destroyed.
MacOSXAbstractionImpl* MacOSXTunInterface::layer(const char* step) const
{
    if (m_os.isNull()) {
        qWarning().noquote() << QStringLiteral("Tun interface: the platform layer is gone, step skipped: ")
                + QLatin1String(step);
    }
    return m_os.data();
}

void MacOSXTunInterface::setInterfaceName(const QString& name)
{
    m_interfaceName = name;
}

void MacOSXTunInterface::setRemote(const Remote& remote)
{
    // Only host, port and protocol are copied; the rest of m_remote is left as it was.
    m_remote.setHost(remote.getHost());
    m_remote.setPort(remote.getPort());
    m_remote.setProtocol(remote.getProtocol());
}

void MacOSXTunInterface::setSecureTunnelPort(int port)
{
    m_secureTunnelPort = port;
}

void MacOSXTunInterface::setNameServers(const QString& key, const QList<QString>& servers)
{
    if (MacOSXAbstractionImpl* os = layer("setNameServersToVpn")) {
        os->setNameServersToVpn(key, servers);
    }
}

LanBlokerAbstract* MacOSXTunInterface::getLanBlocker(QString, bool allowLan)
{
    // The host comes from setRemote, so that call must come first. This works without the layer,
    // even after it is gone.
    return LanBlocker::getLanBlocker(m_remote.getHost(), allowLan);
}

void MacOSXTunInterface::setVPNInterfaceIPV4AddressAndGateway(const QString& interfaceName,
                                                              const QHostAddress& address,
                                                              const QHostAddress& netmask,
                                                              const QHostAddress& gateway)
{
    if (MacOSXAbstractionImpl* os = layer("setVPNInterfaceIPV4AddressAndGateway")) {
        // The interface name is the caller's argument, not the stored m_interfaceName; the other
        // address steps do the same.
        os->setVPNInterfaceIPV4AddressAndGateway(interfaceName, address, netmask, gateway);
    }
}

void MacOSXTunInterface::deleteVPNInterfaceIPV4Address(const QString& interfaceName, const QHostAddress& address,
                                                       const QHostAddress& unused)
{
    if (MacOSXAbstractionImpl* os = layer("deleteVPNInterfaceIPV4Address")) {
        os->deleteVPNInterfaceIPV4Address(interfaceName, address, unused);
    }
}

void MacOSXTunInterface::setVPNInterfaceIPV6Address(const QString& interfaceName, const QHostAddress& address)
{
    if (MacOSXAbstractionImpl* os = layer("setVPNInterfaceIPV6Address")) {
        os->setVPNInterfaceIPV6Address(interfaceName, address);
    }
}

void MacOSXTunInterface::deleteVPNInterfaceIPV6Address(const QString& interfaceName, const QHostAddress& address)
{
    if (MacOSXAbstractionImpl* os = layer("deleteVPNInterfaceIPV6Address")) {
        os->deleteVPNInterfaceIPV6Address(interfaceName, address);
    }
}

void MacOSXTunInterface::add4SplittedRoutesToVPNInterfaceWithNextHop(const QHostAddress& nextHop)
{
    if (MacOSXAbstractionImpl* os = layer("add4SplittedRoutesToVPNInterfaceWithNextHop")) {
        // The stored device goes along with the next hop. It is a null string until
        // setDeviceMayBeGone has been called.
        os->add4SplittedRoutesToVPNInterfaceWithNextHop(nextHop, m_deviceMayBeGone);
    }
}

void MacOSXTunInterface::add4SplittedRoutesToVPNInterfaceThroughInterface(QString& interfaceName)
{
    if (MacOSXAbstractionImpl* os = layer("add4SplittedRoutesToVPNInterfaceThroughInterface")) {
        // The name is passed on as a modifiable reference, so the layer can change the caller's
        // string. With the layer gone it stays as it was.
        os->add4SplittedRoutesToVPNInterfaceThroughInterface(interfaceName);
    }
}

void MacOSXTunInterface::remove4SplittedRoutesFromVPNInterface()
{
    if (MacOSXAbstractionImpl* os = layer("remove4SplittedRoutesFromVPNInterface")) {
        // Uses the device stored at this moment, so changing it between adding and removing gives
        // the two steps different names.
        os->remove4SplittedRoutesFromVPNInterface(m_deviceMayBeGone);
    }
}

void MacOSXTunInterface::setDeviceMayBeGone(const QString& device)
{
    m_deviceMayBeGone = device;
}

void MacOSXTunInterface::add4SplittedIPV6RoutesToVPNInterfaceWithNextHop(const QHostAddress& nextHop)
{
    if (MacOSXAbstractionImpl* os = layer("add4SplittedIPV6RoutesToVPNInterfaceWithNextHop")) {
        os->add4SplittedIPV6RoutesToVPNInterfaceWithNextHop(nextHop);
    }
}

void MacOSXTunInterface::add4SplittedIPV6RoutesToVPNInterfaceThroughInterface(QString& interfaceName)
{
    if (MacOSXAbstractionImpl* os = layer("add4SplittedIPV6RoutesToVPNInterfaceThroughInterface")) {
        os->add4SplittedIPV6RoutesToVPNInterfaceThroughInterface(interfaceName);
    }
}

void MacOSXTunInterface::remove4SplittedIPV6RoutesFromVPNInterface()
{
    if (MacOSXAbstractionImpl* os = layer("remove4SplittedIPV6RoutesFromVPNInterface")) {
        os->remove4SplittedIPV6RoutesFromVPNInterface();
    }
}

bool MacOSXTunInterface::setWireGuardPeer(const QString&, const QString&, const QList<QHostAddress>&, QList<int>,
                                          const QHostAddress&, int, int)
{
    // A tun device has no WireGuard peer, so the request is refused with false and the arguments
    // are ignored.
    return false;
}

VpnDateTime MacOSXTunInterface::getWireGuardLatestHandShake()
{
    return VpnDateTime();
}

ByteCount MacOSXTunInterface::getWireGuardTransferBytes()
{
    // Zero for both counters means there is no WireGuard traffic to report, not that the tunnel is
    // idle.
    return ByteCount(0, 0);
}

QString MacOSXTunInterface::getInterfaceName()
{
    return m_interfaceName;
}
