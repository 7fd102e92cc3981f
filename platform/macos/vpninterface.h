#pragma once

#include <QHostAddress>
#include <QString>

// Placeholder of the platform layer's VPN interface: the operations the
// in-process vpnc script calls, until the platform layer brings them all.
class VpnInterface
{
public:
    virtual ~VpnInterface() = default;

    virtual void setVPNInterfaceIPV4AddressAndGateway(const QString& device, const QHostAddress& address,
                                                      const QHostAddress& netmask, const QHostAddress& gateway) = 0;
    virtual void deleteVPNInterfaceIPV4Address(const QString& device, const QHostAddress& address,
                                               const QHostAddress& netmask) = 0;
    virtual void add4SplittedRoutesToVPNInterfaceThroughInterface(QString& device) = 0;
    virtual void remove4SplittedRoutesFromVPNInterface() = 0;
};
