#pragma once

#include "engines/openvpn/remote.h"
#include "platform/macos/vpninterface.h"

#include <QPointer>

class MacOSXAbstractionImpl;

// The tun device that openvpn and openconnect create: every step goes to
// the macOS layer that made this object. Handlers that hold the interface
// may be released after that layer (they go with deleteLater): once it is
// gone, the steps are logged and skipped.
class MacOSXTunInterface : public VpnInterface
{
public:
    explicit MacOSXTunInterface(MacOSXAbstractionImpl& os);
    ~MacOSXTunInterface() override;

    void setInterfaceName(const QString& name) override;
    void setRemote(const Remote& remote) override;
    void setSecureTunnelPort(int port) override;
    void setNameServers(const QString& key, const QList<QString>& servers) override;
    // For the host of the remote set last; `address` is not used.
    LanBlokerAbstract* getLanBlocker(QString address, bool allowLan) override;
    void setVPNInterfaceIPV4AddressAndGateway(const QString& interfaceName, const QHostAddress& address,
                                              const QHostAddress& netmask, const QHostAddress& gateway) override;
    void deleteVPNInterfaceIPV4Address(const QString& interfaceName, const QHostAddress& address,
                                       const QHostAddress& unused) override;
    void setVPNInterfaceIPV6Address(const QString& interfaceName, const QHostAddress& address) override;
    void deleteVPNInterfaceIPV6Address(const QString& interfaceName, const QHostAddress& address) override;
    void add4SplittedRoutesToVPNInterfaceWithNextHop(const QHostAddress& nextHop) override;
    void add4SplittedRoutesToVPNInterfaceThroughInterface(QString& interfaceName) override;
    void remove4SplittedRoutesFromVPNInterface() override;
    void add4SplittedIPV6RoutesToVPNInterfaceWithNextHop(const QHostAddress& nextHop) override;
    void add4SplittedIPV6RoutesToVPNInterfaceThroughInterface(QString& interfaceName) override;
    void remove4SplittedIPV6RoutesFromVPNInterface() override;
    void setDeviceMayBeGone(const QString& device) override;
    bool setWireGuardPeer(const QString& peerPublicKey, const QString& presharedKey,
                          const QList<QHostAddress>& allowedIps, QList<int> allowedIpsPrefixLengths,
                          const QHostAddress& endpoint, int endpointPort, int keepAlive) override;
    VpnDateTime getWireGuardLatestHandShake() override;
    ByteCount getWireGuardTransferBytes() override;
    QString getInterfaceName() override;

    int getSecureTunnelPort() const { return m_secureTunnelPort; }

private:
    // The layer, or null (logged) once it is gone.
    MacOSXAbstractionImpl* layer(const char* step) const;

    QPointer<MacOSXAbstractionImpl> m_os;
    QString m_interfaceName;
    Remote m_remote;
    int m_secureTunnelPort = 0;
    QString m_deviceMayBeGone;
};
