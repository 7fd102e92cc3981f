#pragma once

#include "platform/macos/vpninterface.h"

// The interface of tunnel types that have none (IPsec), and what a factory
// gives when it cannot make one: every step does nothing.
class NullVpnInterface : public VpnInterface
{
public:
    // Callers holding a plain VpnInterface pointer can ask this before relying on any effect of
    // the steps below.
    bool isNullVpnInterface() override;
    void setInterfaceName(const QString& name) override;
    void setRemote(const Remote& remote) override;
    void setSecureTunnelPort(int port) override;
    void setNameServers(const QString& key, const QList<QString>& servers) override;
    // Returns null whatever allowLan says.
    LanBlokerAbstract* getLanBlocker(QString address, bool allowLan) override;
    void setVPNInterfaceIPV4AddressAndGateway(const QString& interfaceName, const QHostAddress& address,
                                              const QHostAddress& netmask, const QHostAddress& gateway) override;
    void deleteVPNInterfaceIPV4Address(const QString& interfaceName, const QHostAddress& address,
                                       const QHostAddress& unused) override;
    void setVPNInterfaceIPV6Address(const QString& interfaceName, const QHostAddress& address) override;
    void deleteVPNInterfaceIPV6Address(const QString& interfaceName, const QHostAddress& address) override;
    void add4SplittedRoutesToVPNInterfaceWithNextHop(const QHostAddress& nextHop) override;
    // The name is a modifiable reference because the base signature demands it; here the caller's
    // string is never changed. The IPv6 counterpart behaves alike.
    void add4SplittedRoutesToVPNInterfaceThroughInterface(QString& interfaceName) override;
    void remove4SplittedRoutesFromVPNInterface() override;
    void add4SplittedIPV6RoutesToVPNInterfaceWithNextHop(const QHostAddress& nextHop) override;
    void add4SplittedIPV6RoutesToVPNInterfaceThroughInterface(QString& interfaceName) override;
    void remove4SplittedIPV6RoutesFromVPNInterface() override;
    // Always returns false, so a caller that treats false as an error must not expect a peer on
    // this object.
    bool setWireGuardPeer(const QString& peerPublicKey, const QString& presharedKey,
                          const QList<QHostAddress>& allowedIps, QList<int> allowedIpsPrefixLengths,
                          const QHostAddress& endpoint, int endpointPort, int keepAlive) override;
    // Returns a default-constructed time, as no handshake ever takes place.
    VpnDateTime getWireGuardLatestHandShake() override;
    // Returns zero for both counters on every call.
    ByteCount getWireGuardTransferBytes() override;
    QString getInterfaceName() override;
};
