#include "platform/macos/macosxtuninterface.h"

#include "platform/macos/lanblocker.h"
#include "platform/macos/macosxabstractionimpl.h"

MacOSXTunInterface::MacOSXTunInterface(MacOSXAbstractionImpl& os)
    : m_os(os)
{
}

MacOSXTunInterface::~MacOSXTunInterface()
{
    m_os.cleanupTunInterface();
}

void MacOSXTunInterface::setInterfaceName(const QString& name)
{
    m_interfaceName = name;
}

void MacOSXTunInterface::setRemote(const Remote& remote)
{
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
    m_os.setNameServersToVpn(key, servers);
}

LanBlokerAbstract* MacOSXTunInterface::getLanBlocker(QString, bool allowLan)
{
    return LanBlocker::getLanBlocker(m_remote.getHost(), allowLan);
}

void MacOSXTunInterface::setVPNInterfaceIPV4AddressAndGateway(const QString& interfaceName,
                                                              const QHostAddress& address,
                                                              const QHostAddress& netmask,
                                                              const QHostAddress& gateway)
{
    m_os.setVPNInterfaceIPV4AddressAndGateway(interfaceName, address, netmask, gateway);
}

void MacOSXTunInterface::deleteVPNInterfaceIPV4Address(const QString& interfaceName, const QHostAddress& address,
                                                       const QHostAddress& unused)
{
    m_os.deleteVPNInterfaceIPV4Address(interfaceName, address, unused);
}

void MacOSXTunInterface::setVPNInterfaceIPV6Address(const QString& interfaceName, const QHostAddress& address)
{
    m_os.setVPNInterfaceIPV6Address(interfaceName, address);
}

void MacOSXTunInterface::deleteVPNInterfaceIPV6Address(const QString& interfaceName, const QHostAddress& address)
{
    m_os.deleteVPNInterfaceIPV6Address(interfaceName, address);
}

void MacOSXTunInterface::add4SplittedRoutesToVPNInterfaceWithNextHop(const QHostAddress& nextHop)
{
    m_os.add4SplittedRoutesToVPNInterfaceWithNextHop(nextHop);
}

void MacOSXTunInterface::add4SplittedRoutesToVPNInterfaceThroughInterface(QString& interfaceName)
{
    m_os.add4SplittedRoutesToVPNInterfaceThroughInterface(interfaceName);
}

void MacOSXTunInterface::remove4SplittedRoutesFromVPNInterface()
{
    m_os.remove4SplittedRoutesFromVPNInterface();
}

void MacOSXTunInterface::add4SplittedIPV6RoutesToVPNInterfaceWithNextHop(const QHostAddress& nextHop)
{
    m_os.add4SplittedIPV6RoutesToVPNInterfaceWithNextHop(nextHop);
}

void MacOSXTunInterface::add4SplittedIPV6RoutesToVPNInterfaceThroughInterface(QString& interfaceName)
{
    m_os.add4SplittedIPV6RoutesToVPNInterfaceThroughInterface(interfaceName);
}

void MacOSXTunInterface::remove4SplittedIPV6RoutesFromVPNInterface()
{
    m_os.remove4SplittedIPV6RoutesFromVPNInterface();
}

bool MacOSXTunInterface::setWireGuardPeer(const QString&, const QString&, const QList<QHostAddress>&, QList<int>,
                                          const QHostAddress&, int, int)
{
    return false;
}

VpnDateTime MacOSXTunInterface::getWireGuardLatestHandShake()
{
    return VpnDateTime();
}

ByteCount MacOSXTunInterface::getWireGuardTransferBytes()
{
    return ByteCount(0, 0);
}

QString MacOSXTunInterface::getInterfaceName()
{
    return m_interfaceName;
}
