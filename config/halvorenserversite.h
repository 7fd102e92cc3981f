#pragma once

#include "config/backendopenvpnconfigcipher.h"
#include "config/shadowsocksconfig.h"
#include "model/geolocation.h"
#include "model/openvpnconfigcipher.h"
#include "model/serversitedetails.h"
#include "model/serversiteinterface.h"
#include "model/serversiteproperties.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QList>
#include <QMetaType>
#include <QSet>
#include <QString>
#include <QStringList>

class BackendSettings;
class OpenConnectJson;
class Remote;
class ServerSitePortFilter;
class ServerSiteProtocolFilter;
class WireGuardConfig;
class WireGuardJson;
class WsTunnelJson;

// The back end's record of one selectable server site: a city of the
// service's public list, a dedicated IP address of the user's account, or a
// server of a WireGuard file the user added. A public site answers from the
// installed configuration, read anew for every question; a dedicated-IP
// site (its dedicated IP is not empty) answers from its own flags and ports.
//
// A value type: copies are independent. Only refresh() and the merge of the
// public lists change a site after it is made.
class HalvorenServerSite : public ServerSiteInterface
{
public:
    // WireGuard port of sites that have none of their own, and of the
    // placeholder servers.
    static constexpr int DEFAULT_WIREGUARD_PORT = 9443;
    // Host names of a Remote when the configuration has no server or no
    // port for the site.
    static const QString SERVER_NOT_FOUND;
    static const QString PORT_NOT_FOUND;
    // Protocol text of WireGuard remotes.
    static const QString UNDEFINED_PROTOCOL;

    // OpenVPN files of the dedicated-IP sites. A protocol a site does not
    // offer carries the name with OFF_SUFFIX, which never exists.
    static const QString DEDICATED_UDP_FILE;
    static const QString DEDICATED_TCP_FILE;
    static const QString OFF_SUFFIX;
    // What public OpenConnect and WireGuard sites carry instead.
    static const QString PUBLIC_UDP_FILE_OFF;
    static const QString PUBLIC_TCP_FILE_OFF;

    // The null site: id "-", no tunnel type supported.
    HalvorenServerSite();
    // A negative OpenConnect port stands for the default port of the
    // installed "openconnect.json".
    HalvorenServerSite(const QString& countryCode, const QString& cityName, bool serverManaged,
                       const QString& openVpnUdpFile, const QString& openVpnTcpFile, bool stealth, bool bitTorrent,
                       const QDir& configDir, const QList<OpenVpnConfigCipher>& ciphers,
                       const QList<ShadowSocksConfig>& shadowSocksConfigs, const QString& dedicatedIp,
                       const GeoLocation& location, ServerSiteProperties::ProxyType proxyType, bool publicOpenVpn,
                       bool publicOpenConnect, bool publicWireGuard, const QString& dedicatedIpProtocol,
                       int dedicatedIpOpenVpnPort, bool dedicatedWireGuard, int dedicatedWireGuardPort,
                       bool dedicatedOpenConnect, int dedicatedOpenConnectPort,
                       const QList<ServerSiteProperties::Protocol>& dedicatedOpenConnectProtocols,
                       bool dedicatedOpenVpn, const QByteArray& dedicatedWireGuardPrivateKey,
                       bool dedicatedWsTunnel);
    HalvorenServerSite(const HalvorenServerSite&) = default;
    HalvorenServerSite& operator=(const HalvorenServerSite&) = default;
    ~HalvorenServerSite() override = default;

    // Factories.
    static HalvorenServerSite publicOpenVpnServerSite(const QString& countryCode, const QString& cityName,
                                                      const QString& openVpnUdpFile, const QString& openVpnTcpFile,
                                                      bool stealth, bool bitTorrent, const QDir& configDir,
                                                      const QList<OpenVpnConfigCipher>& ciphers,
                                                      const QList<ShadowSocksConfig>& shadowSocksConfigs,
                                                      const GeoLocation& location, BackendSettings& settings);
    // The location given is not used: these sites take their country's.
    static HalvorenServerSite publicOpenConnectServerSite(const QString& countryCode, const QString& cityName,
                                                          const QDir& configDir, const GeoLocation& location,
                                                          BackendSettings& settings);
    static HalvorenServerSite publicWireGuardServerSite(const QString& countryCode, const QString& cityName,
                                                        const QDir& configDir, const GeoLocation& location,
                                                        BackendSettings& settings);
    // The site's OpenVPN offers are the default offers of "config5.json"
    // that pass both filters.
    static HalvorenServerSite dedicatedServerSite(const QString& countryCode, const QString& comment,
                                                  bool serverManaged, const QString& dedicatedIp,
                                                  const QDir& configDir, const ServerSiteProtocolFilter& protocolFilter,
                                                  const ServerSitePortFilter& portFilter, bool wireGuard,
                                                  int wireGuardPort, bool openConnect, int openConnectPort,
                                                  bool openVpn, const QByteArray& wireGuardPrivateKey);
    static HalvorenServerSite userCustomDedicatedServerSite(const QString& countryCode, const QString& comment,
                                                            const QString& dedicatedIp, const QDir& configDir,
                                                            const ServerSiteProtocolFilter& protocolFilter,
                                                            const ServerSitePortFilter& portFilter, bool wireGuard,
                                                            int wireGuardPort, bool openConnect,
                                                            int openConnectPort, bool openVpn,
                                                            const QByteArray& wireGuardPrivateKey);
    static HalvorenServerSite serverManagedDedicatedServerSite(const QString& countryCode, const QString& comment,
                                                               const QString& dedicatedIp, const QDir& configDir,
                                                               const ServerSiteProtocolFilter& protocolFilter,
                                                               const ServerSitePortFilter& portFilter,
                                                               bool wireGuard, int wireGuardPort, bool openConnect,
                                                               int openConnectPort, bool openVpn,
                                                               const QByteArray& wireGuardPrivateKey);
    // A dedicated-IP site for WireGuard alone.
    static HalvorenServerSite dedicatedWireGuardServerSite(const QString& countryCode, const QString& comment,
                                                           bool serverManaged, const QString& dedicatedIp,
                                                           int wireGuardPort, const QByteArray& wireGuardPrivateKey);
    // The site of a user's WireGuard file: its endpoint is the dedicated IP.
    static HalvorenServerSite createFromWireguardConfig(const WireGuardConfig& config);
    // The OpenVPN sites in their order, then each OpenConnect and WireGuard
    // site whose id is not yet listed; a listed id gets the flag of that
    // tunnel type on its first site instead.
    static QList<HalvorenServerSite> mergePublicServerSiteLists(const QList<HalvorenServerSite>& openVpnSites,
                                                                const QList<HalvorenServerSite>& openConnectSites,
                                                                const QList<HalvorenServerSite>& wireGuardSites);

    // ServerSiteInterface.
    bool isStealth() const override;
    // Country code, "-", then the dedicated IP or else the city name.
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
    // With a stealth or custom proxy chosen, a site with a TCP file offers
    // only that proxy.
    QList<ConnectVia*> supportedOpenVpnConnectVia() const override;
    // The protocols whose OpenVPN file exists.
    QList<ServerSiteProperties::Protocol> supportedProtocols() const override;
    QList<ConnectVia*> supportedOpenConnectConnectVia() const override;
    QList<OpenVpnConfigCipher> supportedCiphers(const ConnectVia& connectVia) const override;
    QList<OpenVpnConfigCipher> supportedCiphers(ServerSiteProperties::Protocol protocol) const override;
    // The offer flagged default, else the built-in default, else the first.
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

    // The same answers from readers the caller already holds.
    bool isOpenConnectSupported(const OpenConnectJson& openConnectJson) const;
    bool isWireGuardSupported(const WireGuardJson& wireGuardJson) const;
    bool isWsTunnelSupported(const WsTunnelJson& wsTunnelJson) const;
    QList<int> getWsTunnelRemotePortList(const WsTunnelJson& wsTunnelJson) const;
    QList<int> getWsTunnelSupportedPortList(const WsTunnelJson& wsTunnelJson) const;
    bool isWsTunnelSupportedForPort(int port, const WsTunnelJson& wsTunnelJson) const;
    QList<ServerSiteProperties::Protocol> supportedOpenConnectProtocols(const OpenConnectJson& openConnectJson) const;
    QStringList getOpenConnectRemoteServersList(const OpenConnectJson& openConnectJson) const;
    Remote* getOpenConnectServer(ServerSiteProperties::Protocol protocol,
                                 const OpenConnectJson& openConnectJson) const;

    bool isServerManagedServer() const { return m_serverManaged; }
    bool isDedicatedIpAHostName() const;
    QString getDedicatedIpProtocol() const { return m_dedicatedIpProtocol; }
    // 0 for any port.
    int getDedicatedIpOpenVpnPort() const { return m_dedicatedIpOpenVpnPort; }
    bool hasDedicatedWireGuardPrivateKey() const { return !m_dedicatedWireGuardPrivateKey.isEmpty(); }
    QByteArray getDedicatedWireGuardPrivateKey() const { return m_dedicatedWireGuardPrivateKey; }
    // The text of a dedicated entry in the settings' list, e.g.
    // "Office (203.0.113.7 / Protocol: Any / OpenVpn Port: Any)".
    QString getDedicatedIpDisplayInfo() const;

    bool isOpenVpnSupported() const;
    // The site's OpenVPN file of the protocol in the configuration
    // directory; an empty QFileInfo when its name is not a plain file name.
    QFileInfo getOpenVpnConfigFile(ServerSiteProperties::Protocol protocol) const;
    QList<ServerSiteProperties::Protocol> supportedOpenConnectProtocols() const;
    OpenVpnConfigCipher getCipherByProtocolPortAuth(ServerSiteProperties::Protocol protocol, int port,
                                                    const QString& auth) const;
    // The invalid choice when the site has no such offer or the offer does
    // not list the cipher (compared with case).
    BackendOpenVPNConfigCipher getBackendCipher(ServerSiteProperties::Protocol protocol, const QString& cipher,
                                                int port, const QString& auth) const;
    // All entries for port 0.
    QList<ShadowSocksConfig> supportedLocalShadowSocksConfigs(int port) const;

    // Host names of the "remote" lines of an OpenVPN file, ports left out.
    static QStringList getRemoteServers(const QFileInfo& file);
    QStringList getOpenVPNRemoteServersList(ServerSiteProperties::Protocol protocol) const;
    QStringList getOpenConnectRemoteServersList() const;
    QStringList getWireguardRemoteServersList() const;
    // A random server of the site with a port for it; the caller owns the
    // Remote. Its host is SERVER_NOT_FOUND when the site lists no server.
    Remote* getOpenConnectServer(ServerSiteProperties::Protocol protocol) const;
    // The port given when the site offers it (0: none chosen), else a
    // random one of the site; a dedicated-IP site always takes its own.
    Remote* getWireguardServer(int port) const;
    QList<int> getWsTunnelSupportedPortList() const;

    ServerSiteDetails toServerSiteDetails();
    // The front end's copy of each site, with the installed configuration's
    // files read once for all of them.
    static QList<ServerSiteDetails> toServerSiteDetails(QList<HalvorenServerSite> sites);

    bool operator==(const HalvorenServerSite& other) const;
    bool operator!=(const HalvorenServerSite& other) const { return !(*this == other); }

private:
    ServerSiteDetails toServerSiteDetails(const OpenConnectJson& openConnectJson, const WireGuardJson& wireGuardJson,
                                          const WsTunnelJson& wsTunnelJson);
    QList<int> getWireguardRemotePortList(const WireGuardJson& wireGuardJson) const;

    QDir m_configDir;
    QString m_countryCode;
    QString m_cityName;
    bool m_serverManaged = false;
    QString m_openVpnUdpFile;
    QString m_openVpnTcpFile;
    bool m_bitTorrent = false;
    bool m_stealth = false;
    QList<OpenVpnConfigCipher> m_ciphers;
    QList<ShadowSocksConfig> m_shadowSocksConfigs;
    QHostAddress m_pinnedIp;
    bool m_pinnedIpEnabled = false;
    QString m_dedicatedIp;
    GeoLocation m_location;
    ServerSiteProperties::ProxyType m_proxyType = ServerSiteProperties::PROXY_DIRECT;
    bool m_publicOpenVpn = false;
    bool m_publicOpenConnect = false;
    bool m_publicWireGuard = false;
    QString m_dedicatedIpProtocol;
    bool m_dedicatedOpenVpn = true;
    int m_dedicatedIpOpenVpnPort = 0;
    bool m_dedicatedWireGuard = false;
    int m_dedicatedWireGuardPort = DEFAULT_WIREGUARD_PORT;
    QByteArray m_dedicatedWireGuardPrivateKey;
    bool m_dedicatedOpenConnect = true;
    int m_dedicatedOpenConnectPort = 0;
    QList<ServerSiteProperties::Protocol> m_dedicatedOpenConnectProtocols;
    bool m_dedicatedWsTunnel = true;
    bool m_favorite = false;
};

Q_DECLARE_METATYPE(HalvorenServerSite)
