/*
 * Lets callers run the usual interface steps without testing for a missing device: setters and
 * route steps have empty bodies, and queries return neutral values. Nothing is stored, so no order
 * of calls matters and a value set here cannot be read back.
 */
#include "platform/macos/nullvpninterface.h"

bool NullVpnInterface::isNullVpnInterface()
{
    // The way to tell this object from a working interface, since its other methods fail silently.
    return true;
}

void NullVpnInterface::setInterfaceName(const QString&)
{
}

void NullVpnInterface::setRemote(const Remote&)
{
}

void NullVpnInterface::setSecureTunnelPort(int)
{
}

void NullVpnInterface::setNameServers(const QString&, const QList<QString>&)
{
}

LanBlokerAbstract* NullVpnInterface::getLanBlocker(QString, bool)
{
    // There is no blocker to hand out, so callers must check for null before using the result.
    return nullptr;
}

void NullVpnInterface::setVPNInterfaceIPV4AddressAndGateway(const QString&, const QHostAddress&,
                                                            const QHostAddress&, const QHostAddress&)
{
}

void NullVpnInterface::deleteVPNInterfaceIPV4Address(const QString&, const QHostAddress&, const QHostAddress&)
{
}

void NullVpnInterface::setVPNInterfaceIPV6Address(const QString&, const QHostAddress&)
{
}

void NullVpnInterface::deleteVPNInterfaceIPV6Address(const QString&, const QHostAddress&)
{
}

void NullVpnInterface::add4SplittedRoutesToVPNInterfaceWithNextHop(const QHostAddress&)
{
}

void NullVpnInterface::add4SplittedRoutesToVPNInterfaceThroughInterface(QString&)
{
}

void NullVpnInterface::remove4SplittedRoutesFromVPNInterface()
{
}

void NullVpnInterface::add4SplittedIPV6RoutesToVPNInterfaceWithNextHop(const QHostAddress&)
{
}

void NullVpnInterface::add4SplittedIPV6RoutesToVPNInterfaceThroughInterface(QString&)
{
}

void NullVpnInterface::remove4SplittedIPV6RoutesFromVPNInterface()
{
}

bool NullVpnInterface::setWireGuardPeer(const QString&, const QString&, const QList<QHostAddress>&, QList<int>,
                                        const QHostAddress&, int, int)
{
    // False tells the caller that no peer was configured.
    return false;
}

VpnDateTime NullVpnInterface::getWireGuardLatestHandShake()
{
    return VpnDateTime();
}

ByteCount NullVpnInterface::getWireGuardTransferBytes()
{
    return ByteCount(0, 0);
}

QString NullVpnInterface::getInterfaceName()
{
    // Stays a null string even after setInterfaceName, which discards its argument.
    return QString();
}
