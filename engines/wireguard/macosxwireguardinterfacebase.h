#pragma once

#include "engines/openvpn/remote.h"
#include "engines/wireguard/wireguardparser.h"
#include "platform/macos/vpninterface.h"

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QSharedPointer>
#include <QString>

class MacOSXAbstractionImpl;
class WireGuardApi;
class WireGuardInterfaceInfo;
class WireGuardUtility;

// What the two WireGuard interfaces share: the one WireGuard network
// interface of the system, "utun705", made, keyed, read back and removed
// through the WireGuard utility, and the operations a tunnel's handlers run
// on it through the platform layer. Every operation works on "utun705",
// whatever interface name a caller passes.
//
// Several objects may live for a while one after the other (the back end
// lets go of an old connection's interface late), so the interface is
// removed only by the object that made it last. A tunnel's handlers hold
// the interface and may be released after the platform layer (they go with
// deleteLater): the steps through the layer are then logged and skipped,
// and the interface is removed through the utility alone.
class MacOSXWireGuardInterfaceBase : public VpnInterface
{
public:
    static const QString HALVOREN_WIREGUARD_NAME;

    ~MacOSXWireGuardInterfaceBase() override;

    void setInterfaceName(const QString& name) override;
    void setRemote(const Remote& remote) override;
    void setSecureTunnelPort(int port) override;
    void setNameServers(const QString& key, const QList<QString>& servers) override;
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

    bool resetWireGuardInterface() override;
    bool setWireGuardPeer(const QString& peerPublicKey, const QString& presharedKey,
                          const QList<QHostAddress>& allowedIps, QList<int> allowedIpsPrefixLengths,
                          const QHostAddress& endpoint, int endpointPort, int keepAlive) override;
    bool removeAllWireGuardPeers() override;
    bool isWireGuardInterfaceUp() override;
    // Only while this object made the interface last; answers true either way.
    bool removeWireGuardInterface() override;
    VpnDateTime getWireGuardLatestHandShake() override;
    ByteCount getWireGuardTransferBytes() override;
    QString getInterfaceName() override;
    bool setWireGuardMtu(int mtu) override;

    // Reads the interface's state anew: the records of this read, owned by
    // this object until the next read.
    QList<WireGuardInterfaceInfo*> getWireGuardInterface();
    // Whether this object made the interface that exists now.
    bool ownsInterface() const;

protected:
    // Throws WireGuardException when the bundle lacks wg or wireguard-go.
    explicit MacOSXWireGuardInterfaceBase(MacOSXAbstractionImpl& os);

    // Removes leftovers, makes "utun705" anew, records its name for the
    // clean-up after a crash and gives it its key; throws WireGuardException.
    void resetWireGuardInterfaceInternal();
    // The key the interface gets, as base64 text; throws WireGuardException.
    virtual QByteArray privateKeyForInterface() = 0;

    // The layer, or null (logged) once it is gone.
    MacOSXAbstractionImpl* layer(const char* step) const;
    // Removes "utun705", through the layer while it lives.
    void removeOwnInterface();

    QPointer<MacOSXAbstractionImpl> m_os;
    QSharedPointer<WireGuardUtility> m_utility;
    WireGuardParser m_parser;
    QSharedPointer<WireGuardApi> m_api;
    Remote m_remote;
    int m_secureTunnelPort = 0;
};
