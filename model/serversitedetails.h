#pragma once

#include "model/geolocation.h"
#include "model/openconnectconnection.h"
#include "model/openvpnconnection.h"
#include "model/serversiteinterface.h"
#include "model/serversiteproperties.h"
#include "model/wireguardconnection.h"

#include <QHostAddress>
#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QString>

#include <optional>

// The front end's copy of one server site, built by the back end and
// carried to the front end as JSON. It answers the server-site questions
// from plain stored values and never touches the installed configuration.
class ServerSiteDetails : public ServerSiteInterface
{
public:
    ServerSiteDetails() = default;
    ServerSiteDetails(const QString& id, const QString& countryCode, const QString& countryName,
                      const QString& cityName, const OpenVpnConnection& openVpnConnection,
                      const OpenConnectConnection& openConnectConnection,
                      const WireGuardConnection& wireGuardConnection, const GeoLocation& location,
                      ServerSiteProperties::ProxyType proxyType, const QHostAddress& pinnedIp,
                      bool pinnedIpEnabled, const QString& dedicatedIp, bool openVpnSupported,
                      bool openConnectSupported, bool wireGuardSupported, const QList<int>& wsTunnelPorts,
                      const QList<int>& wsTunnelSupportedPorts, bool favorite);
    ServerSiteDetails(const ServerSiteDetails&) = default;
    ServerSiteDetails& operator=(const ServerSiteDetails&) = default;
    ~ServerSiteDetails() override = default;

    // Always false: front-end records are never stealth sites.
    bool isStealth() const override;
    QString getId() const override;
    QString getCountryCode() const override;
    QString getCityName() const override;
    QHostAddress pinnedIp() const override;
    bool hasPinnedIp() const override;
    bool isPinnedIpEnabled() const override;
    bool hasDedicatedIp() const override;
    QString dedicatedIp() const override;
    bool isTunnelSupported(const TunnelType& tunnelType) const override;
    bool isOpenConnectSupported() const override;
    bool isWireGuardSupported() const override;
    bool isWsTunnelSupported() const override;
    int getDedicatedOpenConnectPort() const override;
    int getDedicatedWireGuardPort() const override;
    bool supportObfuscatedTCP() const override;
    GeoLocation getLocation() const override;
    QList<ConnectVia*> supportedOpenVpnConnectVia() const override;
    QList<ServerSiteProperties::Protocol> supportedProtocols() const override;
    QList<ConnectVia*> supportedOpenConnectConnectVia() const override;
    QList<OpenVpnConfigCipher> supportedCiphers(const ConnectVia& connectVia) const override;
    // Offers that would not make a valid OpenVpnConfigCipher are left out.
    QList<OpenVpnConfigCipher> supportedCiphers(ServerSiteProperties::Protocol protocol) const override;
    OpenVpnConfigCipher getDefaultCipherFor(ServerSiteProperties::Protocol protocol) const override;
    bool supportLocalShadowSocks() const override;
    void refresh(Settings& settings) override;
    QSet<int> getSupportedLocalShadowSocksPorts() const override;
    QList<OpenVpnConfigCipher> getCipherListByProtocolPorts(const ConnectVia& connectVia,
                                                            QList<int> ports) const override;
    QList<int> getWireguardRemotePortList() const override;
    QList<int> getWsTunnelRemotePortList() const override;
    bool isWsTunnelSupportedForPort(int port) const override;
    bool hasFavorite() override;

    // Records are the same site when their ids are equal.
    bool operator==(const ServerSiteDetails& other) const { return m_id == other.m_id; }
    bool operator!=(const ServerSiteDetails& other) const { return !(*this == other); }

    // {"server-detail": record object}
    QJsonObject toJson() const;
    // The record read from a record object; the default record when the
    // object is malformed.
    static ServerSiteDetails fromJson(const QJsonObject& object);
    // The same, telling a malformed object apart from a record.
    static std::optional<ServerSiteDetails> fromJsonChecked(const QJsonObject& object);

    const OpenVpnConnection& getOpenVpnConnectionDetails() const { return m_openVpnConnection; }
    const OpenConnectConnection& getOpenConnectConnectionDetails() const { return m_openConnectConnection; }
    const WireGuardConnection& getWireGuardConnectionDetails() const { return m_wireGuardConnection; }
    QHostAddress getPinnedIp() const { return m_pinnedIp; }
    QString getDedicatedIp() const { return m_dedicatedIp; }
    QString getCountryName() const { return m_countryName; }
    ServerSiteProperties::ProxyType getProxyType() const { return m_proxyType; }
    QList<int> getWsTunnelSupportedPorts() const { return m_wsTunnelSupportedPorts; }
    QList<OpenVpnConnectionDetails> getPorts() const;
    // The ciphers of the first offer on the same port as the given one.
    QList<QString> getCiphers(const OpenVpnConnectionDetails& details) const;

private:
    QString m_id;
    QString m_countryCode;
    QString m_countryName;
    QString m_cityName;
    OpenVpnConnection m_openVpnConnection;
    OpenConnectConnection m_openConnectConnection;
    WireGuardConnection m_wireGuardConnection;
    GeoLocation m_location;
    ServerSiteProperties::ProxyType m_proxyType = ServerSiteProperties::PROXY_DIRECT;
    QHostAddress m_pinnedIp;
    bool m_pinnedIpEnabled = false;
    QString m_dedicatedIp;
    bool m_openVpnSupported = false;
    bool m_openConnectSupported = false;
    bool m_wireGuardSupported = false;
    QList<int> m_wsTunnelPorts;
    QList<int> m_wsTunnelSupportedPorts;
    bool m_favorite = false;
};

Q_DECLARE_METATYPE(ServerSiteDetails)
