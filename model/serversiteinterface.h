#pragma once

#include "model/geolocation.h"
#include "model/openvpnconfigcipher.h"
#include "model/serversiteproperties.h"

#include <QHostAddress>
#include <QList>
#include <QSet>
#include <QString>

class ConnectVia;
class Settings;
class TunnelType;

// One selectable server site, as the connect screen, the connection
// preferences and parameters, the server-list filters and the OpenVPN
// selector entries see it. The front end's record and the back end's sites
// implement it; the order of the operations is part of the contract.
class ServerSiteInterface
{
public:
    virtual bool isStealth() const = 0;
    virtual QString getId() const = 0;
    virtual QString getCountryCode() const = 0;
    virtual QString getCityName() const = 0;
    // A null address when the user pinned none.
    virtual QHostAddress pinnedIp() const = 0;
    // pinnedIp() is not null, whatever isPinnedIpEnabled() says.
    virtual bool hasPinnedIp() const = 0;
    virtual bool isPinnedIpEnabled() const = 0;
    virtual bool hasDedicatedIp() const = 0;
    virtual QString dedicatedIp() const = 0;
    virtual bool isTunnelSupported(const TunnelType& tunnelType) const = 0;
    virtual bool isOpenConnectSupported() const = 0;
    virtual bool isWireGuardSupported() const = 0;
    virtual bool isWsTunnelSupported() const = 0;
    // 0 when the site has no fixed port.
    virtual int getDedicatedOpenConnectPort() const = 0;
    virtual int getDedicatedWireGuardPort() const = 0;
    virtual bool supportObfuscatedTCP() const = 0;
    virtual GeoLocation getLocation() const = 0;
    // Pointers to the static ConnectVia instances.
    virtual QList<ConnectVia*> supportedOpenVpnConnectVia() const = 0;
    // Each protocol of the OpenVPN offers once.
    virtual QList<ServerSiteProperties::Protocol> supportedProtocols() const = 0;
    virtual QList<ConnectVia*> supportedOpenConnectConnectVia() const = 0;
    virtual QList<OpenVpnConfigCipher> supportedCiphers(const ConnectVia& connectVia) const = 0;
    virtual QList<OpenVpnConfigCipher> supportedCiphers(ServerSiteProperties::Protocol protocol) const = 0;
    // An invalid offer when the site has none for the protocol.
    virtual OpenVpnConfigCipher getDefaultCipherFor(ServerSiteProperties::Protocol protocol) const = 0;
    virtual bool supportLocalShadowSocks() const = 0;
    // Reloads the user's pinned address, its enabled flag and the favourite flag.
    virtual void refresh(Settings& settings) = 0;
    virtual QSet<int> getSupportedLocalShadowSocksPorts() const = 0;
    // The offers of supportedCiphers(connectVia) whose port is listed, in that order.
    virtual QList<OpenVpnConfigCipher> getCipherListByProtocolPorts(const ConnectVia& connectVia,
                                                                    QList<int> ports) const = 0;
    virtual QList<int> getWireguardRemotePortList() const = 0;
    virtual QList<int> getWsTunnelRemotePortList() const = 0;
    // The websocket tunnel may be used together with that OpenVPN port.
    virtual bool isWsTunnelSupportedForPort(int port) const = 0;
    virtual bool hasFavorite() = 0;
    virtual ~ServerSiteInterface() = default;

protected:
    ServerSiteInterface() = default;
    ServerSiteInterface(const ServerSiteInterface&) = default;
    ServerSiteInterface& operator=(const ServerSiteInterface&) = default;
};
