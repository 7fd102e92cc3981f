/*
 * Holds the four shared tunnel-type objects and turns a name back into one of them, so the same
 * kind gives the same pointer every time.
 */
#include "tunneltype.h"

#include <QDebug>

// Constant-initialised: usable from any static initialiser, never destroyed.
constinit TunnelTypeOpenConnect TunnelTypeOpenConnect::INSTANCE;
constinit TunnelTypeOpenVPN243 TunnelTypeOpenVPN243::INSTANCE;
constinit TunnelTypeIpSec TunnelTypeIpSec::INSTANCE;
constinit TunnelTypeWireGuard TunnelTypeWireGuard::INSTANCE;

TunnelType* TunnelType::OPENCONNECT()
{
    return &TunnelTypeOpenConnect::INSTANCE;
}

TunnelType* TunnelType::OPENVPN243()
{
    return &TunnelTypeOpenVPN243::INSTANCE;
}

TunnelType* TunnelType::IPSEC()
{
    return &TunnelTypeIpSec::INSTANCE;
}

TunnelType* TunnelType::WIREGUARD()
{
    return &TunnelTypeWireGuard::INSTANCE;
}

QList<TunnelType*> TunnelType::tunnelTypes()
{
    return {OPENVPN243(), OPENCONNECT(), WIREGUARD(), IPSEC()};
}

TunnelType* TunnelType::fromString(const QString& name)
{
    // Separate from the list in tunnelTypes(): a type missing here would have its own name read
    // back as OpenVPN. The names are distinct, so the order of this loop does not matter.
    for (TunnelType* type : {OPENCONNECT(), OPENVPN243(), IPSEC(), WIREGUARD()}) {
        if (type->getName() == name) {
            return type;
        }
    }
    qDebug() << "TunnelType" << "Unexpected switch value: " << name;
    return OPENVPN243();
}
