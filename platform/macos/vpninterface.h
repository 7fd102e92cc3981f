#pragma once

#include "engines/openvpn/bytecount.h"
#include "model/vpndatetime.h"

#include <QHostAddress>
#include <QList>
#include <QString>

class QNetworkAccessManager;
class Remote;
class WireGuardApiCallbacks;

// Keeps DNS traffic outside the tunnel from leaving; no implementation
// exists, every interface answers null. Released by whoever asked for it.
class OutsideDnsBlokerAbstract
{
public:
    virtual ~OutsideDnsBlokerAbstract();
};

// Holds the LAN blocker's pf rules for as long as it lives.
class LanBlokerAbstract
{
public:
    virtual ~LanBlokerAbstract();
};

// The system's handle on the network interface of one VPN connection. The
// handlers that configure a connection (addresses, split routes, DNS, the
// LAN blocker, the WireGuard steps) go through it, so each kind of
// interface does them its own way. Shared between holders.
class VpnInterface
{
public:
    virtual ~VpnInterface();

    virtual bool isNullVpnInterface();
    virtual void setInterfaceName(const QString& name) = 0;
    virtual void setRemote(const Remote& remote) = 0;
    virtual void setSecureTunnelPort(int port) = 0;
    // Saves every service's servers under `key`, then sets `servers`.
    virtual void setNameServers(const QString& key, const QList<QString>& servers) = 0;
    // The caller owns the result.
    virtual OutsideDnsBlokerAbstract* getOutsideDnsBlocker(QString tunnelProgramPath);
    // The caller owns the result; null when there is none.
    virtual LanBlokerAbstract* getLanBlocker(QString address, bool allowLan) = 0;
    virtual void setVPNInterfaceIPV4AddressAndGateway(const QString& interfaceName, const QHostAddress& address,
                                                      const QHostAddress& netmask,
                                                      const QHostAddress& gateway) = 0;
    virtual void deleteVPNInterfaceIPV4Address(const QString& interfaceName, const QHostAddress& address,
                                               const QHostAddress& unused) = 0;
    virtual void setVPNInterfaceIPV6Address(const QString& interfaceName, const QHostAddress& address) = 0;
    virtual void deleteVPNInterfaceIPV6Address(const QString& interfaceName, const QHostAddress& address) = 0;
    virtual void add4SplittedRoutesToVPNInterfaceWithNextHop(const QHostAddress& nextHop) = 0;
    virtual void add4SplittedRoutesToVPNInterfaceThroughInterface(QString& interfaceName) = 0;
    virtual void remove4SplittedRoutesFromVPNInterface() = 0;
    virtual void add4SplittedIPV6RoutesToVPNInterfaceWithNextHop(const QHostAddress& nextHop) = 0;
    virtual void add4SplittedIPV6RoutesToVPNInterfaceThroughInterface(QString& interfaceName) = 0;
    virtual void remove4SplittedIPV6RoutesFromVPNInterface() = 0;
    // While a tunnel goes down or reconnects, its program may already have
    // closed the device under the split-route steps. With a device named
    // here, a split-route step that fails while that device no longer
    // exists is logged and not reported; an empty name reports every
    // failure again. Interfaces whose split routes cannot fail so ignore it.
    virtual void setDeviceMayBeGone(const QString& device);
    virtual void setWireGuardApi(QNetworkAccessManager* accessManager, WireGuardApiCallbacks* callbacks);
    virtual bool areCredentialsNeeded();
    virtual void tearDownWireGuardConnection();
    virtual void setUpWireGuardConnection(const QString& first, const QString& second);
    virtual void refreshWireGuardConnection(const QString& first, const QString& second);
    virtual void setWireGuardRemote(QString host, int port);
    virtual bool resetWireGuardInterface();
    virtual bool setWireGuardPeer(const QString& peerPublicKey, const QString& presharedKey,
                                  const QList<QHostAddress>& allowedIps, QList<int> allowedIpsPrefixLengths,
                                  const QHostAddress& endpoint, int endpointPort, int keepAlive) = 0;
    virtual bool removeAllWireGuardPeers();
    virtual bool isWireGuardInterfaceUp();
    virtual bool removeWireGuardInterface();
    virtual VpnDateTime getWireGuardLatestHandShake() = 0;
    virtual ByteCount getWireGuardTransferBytes() = 0;
    virtual QString getInterfaceName() = 0;
    virtual bool setWireGuardMtu(int mtu);

protected:
    VpnInterface() = default;
};
