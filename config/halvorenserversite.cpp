/*
 * Describes one place a user can connect to and answers which tunnels, servers, ports and ciphers
 * it offers. Named factories fill the one large constructor; public sites from three sources are
 * then merged by id, and refresh adds what the user's settings hold for that id. Almost every
 * question splits on whether a dedicated IP is set: with one, the stored dedicated values answer,
 * otherwise the installed JSON and OpenVPN files do. Questions that need a JSON file often come in
 * two forms, one building its own reader and one taking a reader, so that toServerSiteDetails can
 * share readers across a whole list.
 */
#include "halvorenserversite.h"

#include "config/backendsettings.h"
#include "config/boundedfile.h"
#include "config/configfilename.h"
#include "config/configjson.h"
#include "config/openconnectjson.h"
#include "config/serversiteportfilter.h"
#include "config/serversiteprotocolfilter.h"
#include "config/wireguardjson.h"
#include "config/wstunneljson.h"
#include "config/zip_archive.h"
#include "engines/openvpn/remote.h"
#include "engines/wireguard/wireguardconfig.h"
#include "model/connectvia.h"
#include "model/countrycode.h"
#include "model/settings.h"
#include "model/tunneltype.h"

#include <QDebug>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <algorithm>

using Protocol = ServerSiteProperties::Protocol;

// This and PORT_NOT_FOUND are placed in a Remote as its host name when a lookup finds nothing. The
// callers get an object and not a null pointer, so they have to compare the host with these texts
// before connecting.
const QString HalvorenServerSite::SERVER_NOT_FOUND = QStringLiteral("SERVERNOTFOUND");
const QString HalvorenServerSite::PORT_NOT_FOUND = QStringLiteral("PORTNOTFOUND");
// Fills the protocol of the Remotes that getWireguardServer builds, since no UDP or TCP choice is
// made there.
const QString HalvorenServerSite::UNDEFINED_PROTOCOL = QStringLiteral("UNDEFINED");
const QString HalvorenServerSite::DEDICATED_UDP_FILE = QStringLiteral("dedicated-udp.conf");
const QString HalvorenServerSite::DEDICATED_TCP_FILE = QStringLiteral("dedicated-tcp.conf");
// Added to a dedicated file name to switch that protocol off: the name then points at a different
// file, and supportedProtocols lists a protocol only when the file named for it exists.
const QString HalvorenServerSite::OFF_SUFFIX = QStringLiteral(".off");
const QString HalvorenServerSite::PUBLIC_UDP_FILE_OFF = QStringLiteral("openvpn-udp.conf.off");
const QString HalvorenServerSite::PUBLIC_TCP_FILE_OFF = QStringLiteral("openvpn-tcp.conf.off");

namespace {
// The default port of the installed "openconnect.json". With no
// configuration installed there is no file to read: the reader's default.
int installedOpenConnectDefaultPort()
{
    // The constructors call this, so building a site can cost a read of the settings and of the
    // JSON file.
    BackendSettings settings;
    if (!settings.hasConfigDir()) {
        return OpenConnectJson::DEFAULT_PORT;
    }
    return OpenConnectJson(settings.configDir()).getOpenConnectDefaultPort();
}

// Readers over the installed configuration, built for one question.
OpenConnectJson installedOpenConnectJson()
{
    BackendSettings settings;
    if (!settings.hasConfigDir()) {
        // Only logged. The caller still gets a reader, built over empty content, so the questions
        // can be asked in the same way with or without a configuration.
        qDebug().noquote() << QStringLiteral("FATAL: can not read ") + OpenConnectJson::CONFIG_FILE;
        return OpenConnectJson(QByteArray());
    }
    return OpenConnectJson(settings.configDir());
}

WireGuardJson installedWireGuardJson()
{
    // This reader and the websocket one take the settings themselves, so the directory is not
    // checked here as it is for OpenConnect.
    BackendSettings settings;
    return WireGuardJson(settings);
}

WsTunnelJson installedWsTunnelJson()
{
    BackendSettings settings;
    return WsTunnelJson(settings);
}

// The list must not be empty, as there would be no valid index to pick; callers test for that
// first. The result refers into the list, which therefore has to outlive it.
template<typename T>
const T& randomElement(const QList<T>& list)
{
    return list.at(static_cast<qsizetype>(QRandomGenerator::global()->bounded(static_cast<quint32>(list.size()))));
}

// The lookup's result is dereferenced at once, so the code passed in must be one that CountryCode
// knows.
GeoLocation countryLocation(const QString& countryCode)
{
    return CountryCode::findByIsoCode(countryCode)->getLocation();
}
} // namespace

// An empty site with no dedicated IP. Even this one looks up the installed OpenConnect port, so
// default-constructing many sites is not free.
HalvorenServerSite::HalvorenServerSite()
    : m_configDir(QString())
    , m_countryCode(QLatin1String(""))
    , m_cityName(QLatin1String(""))
    , m_openVpnUdpFile(QLatin1String(""))
    , m_openVpnTcpFile(QLatin1String(""))
    , m_dedicatedOpenConnectPort(installedOpenConnectDefaultPort())
{
}

// Takes the values as given, with one exception: a negative dedicatedOpenConnectPort means "not
// specified" and is replaced by the installed default, while 0 is kept as 0. The factories that
// have no port of their own pass -1. The pinned IP and the favourite mark are not parameters; they
// are set by refresh. Many neighbouring parameters share the types bool, int or QString, so a
// swapped pair of arguments compiles without complaint.
HalvorenServerSite::HalvorenServerSite(
    const QString& countryCode, const QString& cityName, bool serverManaged, const QString& openVpnUdpFile,
    const QString& openVpnTcpFile, bool stealth, bool bitTorrent, const QDir& configDir,
    const QList<OpenVpnConfigCipher>& ciphers, const QList<ShadowSocksConfig>& shadowSocksConfigs,
    const QString& dedicatedIp, const GeoLocation& location, ServerSiteProperties::ProxyType proxyType,
    bool publicOpenVpn, bool publicOpenConnect, bool publicWireGuard, const QString& dedicatedIpProtocol,
    int dedicatedIpOpenVpnPort, bool dedicatedWireGuard, int dedicatedWireGuardPort, bool dedicatedOpenConnect,
    int dedicatedOpenConnectPort, const QList<ServerSiteProperties::Protocol>& dedicatedOpenConnectProtocols,
    bool dedicatedOpenVpn, const QByteArray& dedicatedWireGuardPrivateKey, bool dedicatedWsTunnel)
    : m_configDir(configDir)
    , m_countryCode(countryCode)
    , m_cityName(cityName)
    , m_serverManaged(serverManaged)
    , m_openVpnUdpFile(openVpnUdpFile)
    , m_openVpnTcpFile(openVpnTcpFile)
    , m_bitTorrent(bitTorrent)
    , m_stealth(stealth)
    , m_ciphers(ciphers)
    , m_shadowSocksConfigs(shadowSocksConfigs)
    , m_dedicatedIp(dedicatedIp)
    , m_location(location)
    , m_proxyType(proxyType)
    , m_publicOpenVpn(publicOpenVpn)
    , m_publicOpenConnect(publicOpenConnect)
    , m_publicWireGuard(publicWireGuard)
    , m_dedicatedIpProtocol(dedicatedIpProtocol)
    , m_dedicatedOpenVpn(dedicatedOpenVpn)
    , m_dedicatedIpOpenVpnPort(dedicatedIpOpenVpnPort)
    , m_dedicatedWireGuard(dedicatedWireGuard)
    , m_dedicatedWireGuardPort(dedicatedWireGuardPort)
    , m_dedicatedWireGuardPrivateKey(dedicatedWireGuardPrivateKey)
    , m_dedicatedOpenConnect(dedicatedOpenConnect)
    , m_dedicatedOpenConnectPort(dedicatedOpenConnectPort < 0 ? installedOpenConnectDefaultPort()
                                                              : dedicatedOpenConnectPort)
    , m_dedicatedOpenConnectProtocols(dedicatedOpenConnectProtocols)
    , m_dedicatedWsTunnel(dedicatedWsTunnel)
{
    // The files are handed to an engine run as root: a name that leads out
    // of the configuration directory is never used (getOpenVpnConfigFile).
    for (const QString& name : {m_openVpnUdpFile, m_openVpnTcpFile}) {
        // The rejected name stays in its member and the site is still built; the check is made
        // again each time a path is formed. An empty name is accepted without a warning.
        if (!name.isEmpty() && !ConfigFileName::isPlainFileName(name)) {
            qWarning().noquote() << "Ignoring the OpenVPN configuration file" << name << "of the server site"
                                 << getId() << "(not a plain file name)";
        }
    }
}

// Of the three public flags only the OpenVPN one is set; mergePublicServerSiteLists adds the
// others. Some dedicated flags are passed as true, but with an empty dedicated IP the support
// questions do not look at them.
HalvorenServerSite HalvorenServerSite::publicOpenVpnServerSite(
    const QString& countryCode, const QString& cityName, const QString& openVpnUdpFile, const QString& openVpnTcpFile,
    bool stealth, bool bitTorrent, const QDir& configDir, const QList<OpenVpnConfigCipher>& ciphers,
    const QList<ShadowSocksConfig>& shadowSocksConfigs, const GeoLocation& location, BackendSettings& settings)
{
    HalvorenServerSite site(countryCode, cityName, true, openVpnUdpFile, openVpnTcpFile, stealth, bitTorrent,
                            configDir, ciphers, shadowSocksConfigs, QString(), location, settings.getProxySettings(),
                            true, false, false, QString(), 0, false, DEFAULT_WIREGUARD_PORT, true, -1, {}, true,
                            QByteArray(), true);
    // Has to follow the construction, because the settings are looked up by the id, which is made
    // from the country code and city.
    site.refresh(settings);
    return site;
}

// Makes a site known only from the OpenConnect data. OpenVPN is ruled out by its public flag being
// false, and the location is the one of the country. The pinned IP and favourite are not loaded
// here, so they hold their initial values until refresh is called.
HalvorenServerSite HalvorenServerSite::publicOpenConnectServerSite(const QString& countryCode,
                                                                   const QString& cityName, const QDir& configDir,
                                                                   const GeoLocation&, BackendSettings& settings)
{
    return HalvorenServerSite(countryCode, cityName, true, PUBLIC_UDP_FILE_OFF, PUBLIC_TCP_FILE_OFF, false, false,
                              configDir, {}, {}, QString(), countryLocation(countryCode),
                              settings.getProxySettings(), false, true, false, QString(), 0, false,
                              DEFAULT_WIREGUARD_PORT, true, -1, {}, true, QByteArray(), true);
}

// The WireGuard counterpart of publicOpenConnectServerSite: the same values, except that the
// public WireGuard flag is the one set. Here too, refresh is left to the caller.
HalvorenServerSite HalvorenServerSite::publicWireGuardServerSite(const QString& countryCode, const QString& cityName,
                                                                 const QDir& configDir, const GeoLocation&,
                                                                 BackendSettings& settings)
{
    return HalvorenServerSite(countryCode, cityName, true, PUBLIC_UDP_FILE_OFF, PUBLIC_TCP_FILE_OFF, false, false,
                              configDir, {}, {}, QString(), countryLocation(countryCode),
                              settings.getProxySettings(), false, false, true, QString(), 0, false,
                              DEFAULT_WIREGUARD_PORT, true, -1, {}, true, QByteArray(), true);
}

// Builds a site for a single server of the user's own. The comment is stored as the city name and
// so shows up wherever a city would. The OpenVPN offers are not stored per server but derived from
// the defaults of the installed configuration, narrowed by the two filters. The two public
// wrappers differ only in the serverManaged value.
HalvorenServerSite HalvorenServerSite::dedicatedServerSite(
    const QString& countryCode, const QString& comment, bool serverManaged, const QString& dedicatedIp,
    const QDir& configDir, const ServerSiteProtocolFilter& protocolFilter, const ServerSitePortFilter& portFilter,
    bool wireGuard, int wireGuardPort, bool openConnect, int openConnectPort, bool openVpn,
    const QByteArray& wireGuardPrivateKey)
{
    BackendSettings settings;
    const ConfigJson configJson(settings);
    // A copy, which the two filters then shorten in place. An offer has to pass both, so the list
    // may end up empty even though openVpn is true.
    QList<OpenVpnConfigCipher> ciphers = configJson.getDefaultCiphers();
    protocolFilter.filterConfigCiphers(ciphers);
    portFilter.filterConfigCiphers(ciphers);

    const QString udp = ServerSiteProperties::protocolToString(ServerSiteProperties::UDP);
    const QString tcp = ServerSiteProperties::protocolToString(ServerSiteProperties::TCP);
    // Stays empty when OpenConnect is off, and supportedOpenConnectProtocols returns exactly this
    // list for a dedicated site.
    QList<Protocol> openConnectProtocols;
    if (openConnect) {
        if (protocolFilter.supportsProtocol(udp)) {
            openConnectProtocols.append(ServerSiteProperties::UDP);
        }
        if (protocolFilter.supportsProtocol(tcp)) {
            openConnectProtocols.append(ServerSiteProperties::TCP);
        }
    }

    // A protocol needs both the OpenVPN switch and the filter's consent to keep its real file
    // name. With OpenVPN on and a filter that admits only TCP, the names become
    // "dedicated-udp.conf.off" and "dedicated-tcp.conf".
    const bool udpFile = openVpn && protocolFilter.supportsProtocol(udp);
    const bool tcpFile = openVpn && protocolFilter.supportsProtocol(tcp);
    return HalvorenServerSite(countryCode, comment, serverManaged,
                              udpFile ? DEDICATED_UDP_FILE : DEDICATED_UDP_FILE + OFF_SUFFIX,
                              tcpFile ? DEDICATED_TCP_FILE : DEDICATED_TCP_FILE + OFF_SUFFIX, false, false, configDir,
                              ciphers, configJson.getDefaultShadowSocksConfigs(), dedicatedIp,
                              countryLocation(countryCode), settings.getProxySettings(), openVpn, openConnect,
                              wireGuard, protocolFilter.getProtocol(), portFilter.getPort(), wireGuard, wireGuardPort,
                              openConnect, openConnectPort, openConnectProtocols, openVpn, wireGuardPrivateKey, true);
}

HalvorenServerSite HalvorenServerSite::userCustomDedicatedServerSite(
    const QString& countryCode, const QString& comment, const QString& dedicatedIp, const QDir& configDir,
    const ServerSiteProtocolFilter& protocolFilter, const ServerSitePortFilter& portFilter, bool wireGuard,
    int wireGuardPort, bool openConnect, int openConnectPort, bool openVpn, const QByteArray& wireGuardPrivateKey)
{
    return dedicatedServerSite(countryCode, comment, false, dedicatedIp, configDir, protocolFilter, portFilter,
                               wireGuard, wireGuardPort, openConnect, openConnectPort, openVpn, wireGuardPrivateKey);
}

HalvorenServerSite HalvorenServerSite::serverManagedDedicatedServerSite(
    const QString& countryCode, const QString& comment, const QString& dedicatedIp, const QDir& configDir,
    const ServerSiteProtocolFilter& protocolFilter, const ServerSitePortFilter& portFilter, bool wireGuard,
    int wireGuardPort, bool openConnect, int openConnectPort, bool openVpn, const QByteArray& wireGuardPrivateKey)
{
    return dedicatedServerSite(countryCode, comment, true, dedicatedIp, configDir, protocolFilter, portFilter,
                               wireGuard, wireGuardPort, openConnect, openConnectPort, openVpn, wireGuardPrivateKey);
}

// For a server that speaks WireGuard and nothing else: both OpenVPN names carry the off suffix,
// and the cipher and Shadowsocks lists are empty. The -1 makes the constructor fill in the default
// OpenConnect port, although OpenConnect itself is off.
HalvorenServerSite HalvorenServerSite::dedicatedWireGuardServerSite(const QString& countryCode,
                                                                    const QString& comment, bool serverManaged,
                                                                    const QString& dedicatedIp, int wireGuardPort,
                                                                    const QByteArray& wireGuardPrivateKey)
{
    const BackendSettings settings;
    return HalvorenServerSite(countryCode, comment, serverManaged, DEDICATED_UDP_FILE + OFF_SUFFIX,
                              DEDICATED_TCP_FILE + OFF_SUFFIX, false, false, QDir(QString()), {}, {}, dedicatedIp,
                              countryLocation(countryCode), settings.getProxySettings(), false, false, true,
                              QString(), 0, true, wireGuardPort, false, -1, {}, false, wireGuardPrivateKey, true);
}

// The endpoint host becomes the dedicated IP, so a host name is possible there;
// isDedicatedIpAHostName tells the two apart. The site is marked as not server-managed.
HalvorenServerSite HalvorenServerSite::createFromWireguardConfig(const WireGuardConfig& config)
{
    return dedicatedWireGuardServerSite(config.countryCode, config.comment, false, config.endpointHost,
                                        config.endpointPort, config.privateKey.toLocal8Bit());
}

// Joins the lists by id, keeping the order of the OpenVPN sites and appending unknown ones at the
// end. With OpenVPN sites A and B, OpenConnect sites B and C, and WireGuard sites C and D, the
// result is A, B, C, D, where B has OpenVPN and OpenConnect and C has OpenConnect and WireGuard.
QList<HalvorenServerSite> HalvorenServerSite::mergePublicServerSiteLists(
    const QList<HalvorenServerSite>& openVpnSites, const QList<HalvorenServerSite>& openConnectSites,
    const QList<HalvorenServerSite>& wireGuardSites)
{
    QList<HalvorenServerSite> merged = openVpnSites;
    const auto mergeIn = [&merged](const QList<HalvorenServerSite>& sites, bool HalvorenServerSite::*flag) {
        for (const HalvorenServerSite& site : sites) {
            const QString id = site.getId();
            const auto listed = std::find_if(merged.begin(), merged.end(),
                                             [&id](const HalvorenServerSite& other) { return other.getId() == id; });
            // Only the flag is carried over. The listed site keeps its own files, ciphers,
            // location and pinned IP, and the rest of the merged-in site is dropped. If an id is
            // listed twice, just the first one gets the flag.
            if (listed != merged.end()) {
                (*listed).*flag = true;
            } else {
                merged.append(site);
            }
        }
    };
    mergeIn(openConnectSites, &HalvorenServerSite::m_publicOpenConnect);
    // Runs second and searches the list as the first pass left it, so a city without OpenVPN can
    // still collect both other flags in one entry.
    mergeIn(wireGuardSites, &HalvorenServerSite::m_publicWireGuard);
    return merged;
}

bool HalvorenServerSite::isStealth() const
{
    return m_stealth;
}

// The key for merging and for the settings of a site, so changing its form would orphan stored
// pins and favourites. Country "DE" with city "Berlin" gives "DE-Berlin"; with the dedicated host
// "vpn1" it gives "DE-vpn1", and the user's comment plays no part.
QString HalvorenServerSite::getId() const
{
    return getCountryCode() + QLatin1Char('-') + (hasDedicatedIp() ? dedicatedIp() : getCityName());
}

QString HalvorenServerSite::getCountryCode() const
{
    return m_countryCode;
}

QString HalvorenServerSite::getCityName() const
{
    return m_cityName;
}

QHostAddress HalvorenServerSite::pinnedIp() const
{
    return m_pinnedIp;
}

// Tells whether an address is known, which is separate from isPinnedIpEnabled: that one repeats
// what the settings said at the last refresh.
bool HalvorenServerSite::hasPinnedIp() const
{
    return !m_pinnedIp.isNull();
}

bool HalvorenServerSite::isPinnedIpEnabled() const
{
    return m_pinnedIpEnabled;
}

bool HalvorenServerSite::hasDedicatedIp() const
{
    return !m_dedicatedIp.isEmpty();
}

QString HalvorenServerSite::dedicatedIp() const
{
    return m_dedicatedIp;
}

// True for whatever does not parse as an IPv4 or IPv6 address. An empty text does not parse
// either, so ask hasDedicatedIp first.
bool HalvorenServerSite::isDedicatedIpAHostName() const
{
    return QHostAddress(m_dedicatedIp).isNull();
}

GeoLocation HalvorenServerSite::getLocation() const
{
    return m_location;
}

// For a site without a dedicated IP this is the default port taken from the installed
// configuration at construction.
int HalvorenServerSite::getDedicatedOpenConnectPort() const
{
    return m_dedicatedOpenConnectPort;
}

int HalvorenServerSite::getDedicatedWireGuardPort() const
{
    return m_dedicatedWireGuardPort;
}

bool HalvorenServerSite::hasFavorite()
{
    return m_favorite;
}

// Copies the pin and favourite state for this id into the site. The copy does not follow later
// changes of the settings; call this again after one.
void HalvorenServerSite::refresh(Settings& settings)
{
    const QString id = getId();
    m_pinnedIp = settings.getPinnedIP(id);
    m_pinnedIpEnabled = settings.hasPinnedIP(id);
    m_favorite = settings.hasFavorite(id);
}

// The label for a dedicated site. Comment "Office", host "vpn1", OpenConnect on port 443 and the
// other two tunnels off give "Office (vpn1 / Protocol: ... / OpenConnect Port: 443)", with the
// filter's display text in place of the dots. A stored OpenVPN port of 0 stands for any port and
// is shown as such.
QString HalvorenServerSite::getDedicatedIpDisplayInfo() const
{
    const QString openVpn = m_dedicatedOpenVpn
        ? QStringLiteral(" / OpenVpn Port: %1")
              .arg(m_dedicatedIpOpenVpnPort == 0 ? ServerSitePortFilter::ANYPORT
                                                 : QString::number(m_dedicatedIpOpenVpnPort))
        : QString();
    const QString openConnect = m_dedicatedOpenConnect
        ? QStringLiteral(" / OpenConnect Port: %1").arg(m_dedicatedOpenConnectPort)
        : QString();
    const QString wireGuard
        = m_dedicatedWireGuard ? QStringLiteral(" / WireGuard Port: %1").arg(m_dedicatedWireGuardPort) : QString();
    // These texts bring their own leading separator, so they can be joined in any combination.
    // When all three are empty, " / -" is shown instead.
    const QString ports = openVpn + openConnect + wireGuard;
    // One substitution for all: the comment and the address are the user's
    // text, and a "%3" in them must stay as typed.
    return QStringLiteral("%1 (%2 / Protocol: %3%4)")
        .arg(m_cityName, m_dedicatedIp, ServerSiteProtocolFilter(m_dedicatedIpProtocol).displayString(),
             ports.isEmpty() ? QStringLiteral(" / -") : ports);
}

// Compares the full state, including the pinned IP and the favourite mark. Two objects for the
// same place can therefore differ when only one was refreshed; compare getId to ask whether it is
// the same place. A new member has to be added here by hand.
bool HalvorenServerSite::operator==(const HalvorenServerSite& other) const
{
    return m_configDir == other.m_configDir && m_countryCode == other.m_countryCode
        && m_cityName == other.m_cityName && m_serverManaged == other.m_serverManaged
        && m_openVpnUdpFile == other.m_openVpnUdpFile && m_openVpnTcpFile == other.m_openVpnTcpFile
        && m_bitTorrent == other.m_bitTorrent && m_stealth == other.m_stealth && m_ciphers == other.m_ciphers
        && m_shadowSocksConfigs == other.m_shadowSocksConfigs && m_pinnedIp == other.m_pinnedIp
        && m_pinnedIpEnabled == other.m_pinnedIpEnabled && m_dedicatedIp == other.m_dedicatedIp
        && m_location == other.m_location && m_proxyType == other.m_proxyType
        && m_publicOpenVpn == other.m_publicOpenVpn && m_publicOpenConnect == other.m_publicOpenConnect
        && m_publicWireGuard == other.m_publicWireGuard && m_dedicatedIpProtocol == other.m_dedicatedIpProtocol
        && m_dedicatedOpenVpn == other.m_dedicatedOpenVpn
        && m_dedicatedIpOpenVpnPort == other.m_dedicatedIpOpenVpnPort
        && m_dedicatedWireGuard == other.m_dedicatedWireGuard
        && m_dedicatedWireGuardPort == other.m_dedicatedWireGuardPort
        && m_dedicatedWireGuardPrivateKey == other.m_dedicatedWireGuardPrivateKey
        && m_dedicatedOpenConnect == other.m_dedicatedOpenConnect
        && m_dedicatedOpenConnectPort == other.m_dedicatedOpenConnectPort
        && m_dedicatedOpenConnectProtocols == other.m_dedicatedOpenConnectProtocols
        && m_dedicatedWsTunnel == other.m_dedicatedWsTunnel && m_favorite == other.m_favorite;
}

// Tunnel support.

bool HalvorenServerSite::isOpenVpnSupported() const
{
    // For a dedicated site the stored flag decides alone and the disk is not consulted. A public
    // site also needs at least one of its two files to exist at the moment of the call.
    if (hasDedicatedIp()) {
        return m_dedicatedOpenVpn;
    }
    return m_publicOpenVpn
        && (getOpenVpnConfigFile(ServerSiteProperties::UDP).isFile()
            || getOpenVpnConfigFile(ServerSiteProperties::TCP).isFile());
}

bool HalvorenServerSite::isOpenConnectSupported() const
{
    if (hasDedicatedIp()) {
        return m_dedicatedOpenConnect;
    }
    // The reader is built only when the flag is set, because && stops at a false left side. For a
    // long list of sites use the overload that takes a reader, or the file is opened once per
    // site.
    return m_publicOpenConnect && isOpenConnectSupported(installedOpenConnectJson());
}

bool HalvorenServerSite::isOpenConnectSupported(const OpenConnectJson& openConnectJson) const
{
    if (hasDedicatedIp()) {
        return m_dedicatedOpenConnect;
    }
    return m_publicOpenConnect && openConnectJson.supportsOpenConnect(getCountryCode(), getCityName());
}

bool HalvorenServerSite::isWireGuardSupported() const
{
    if (hasDedicatedIp()) {
        return m_dedicatedWireGuard;
    }
    return m_publicWireGuard && isWireGuardSupported(installedWireGuardJson());
}

// The public flag says that the city came from the WireGuard data when the lists were built; the
// reader confirms that it is still there now.
bool HalvorenServerSite::isWireGuardSupported(const WireGuardJson& wireGuardJson) const
{
    if (hasDedicatedIp()) {
        return m_dedicatedWireGuard;
    }
    return m_publicWireGuard && wireGuardJson.supportsWireGuard(getCountryCode(), getCityName());
}

bool HalvorenServerSite::isWsTunnelSupported() const
{
    if (hasDedicatedIp()) {
        return m_dedicatedWsTunnel;
    }
    // There is no public flag for the websocket tunnel as there is for the others, so for a public
    // site the JSON file is the sole source.
    return isWsTunnelSupported(installedWsTunnelJson());
}

bool HalvorenServerSite::isWsTunnelSupported(const WsTunnelJson& wsTunnelJson) const
{
    if (hasDedicatedIp()) {
        return m_dedicatedWsTunnel;
    }
    return wsTunnelJson.supportsWsTunnel(getCountryCode(), getCityName());
}

// Compares by value with the known tunnel types; a type that is none of the three counts as not
// supported.
bool HalvorenServerSite::isTunnelSupported(const TunnelType& tunnelType) const
{
    if (tunnelType == *TunnelType::OPENVPN243()) {
        return isOpenVpnSupported();
    }
    if (tunnelType == *TunnelType::OPENCONNECT()) {
        return isOpenConnectSupported();
    }
    if (tunnelType == *TunnelType::WIREGUARD()) {
        return isWireGuardSupported();
    }
    return false;
}

// OpenVPN files, protocols and ways to connect.

QFileInfo HalvorenServerSite::getOpenVpnConfigFile(Protocol protocol) const
{
    // Any protocol other than TCP selects the UDP file.
    const QString& name = protocol == ServerSiteProperties::TCP ? m_openVpnTcpFile : m_openVpnUdpFile;
    const QString path = ConfigFileName::filePath(m_configDir, name);
    if (path.isEmpty()) {
        // A name that yields no path gives an empty QFileInfo, whose isFile is false. The callers
        // need no special case: the protocol simply drops out of their lists.
        return QFileInfo();
    }
    return QFileInfo(path);
}

// Depends on files alone, for dedicated sites too. isOpenVpnSupported can thus be true for a
// dedicated site while this list is empty, so do not take its first element without a check. UDP
// comes before TCP.
QList<Protocol> HalvorenServerSite::supportedProtocols() const
{
    QList<Protocol> protocols;
    if (getOpenVpnConfigFile(ServerSiteProperties::UDP).isFile()) {
        protocols.append(ServerSiteProperties::UDP);
    }
    if (getOpenVpnConfigFile(ServerSiteProperties::TCP).isFile()) {
        protocols.append(ServerSiteProperties::TCP);
    }
    return protocols;
}

QList<ConnectVia*> HalvorenServerSite::supportedOpenVpnConnectVia() const
{
    const QList<Protocol> protocols = supportedProtocols();
    // A custom or stealth proxy works over TCP, so when the TCP file exists it becomes the only
    // way offered and plain UDP and TCP are left out. With just a UDP file the proxy type changes
    // nothing. The type was fixed at construction, so a site built before a settings change still
    // uses the old one.
    if (protocols.contains(ServerSiteProperties::TCP)) {
        if (m_proxyType == ServerSiteProperties::PROXY_CUSTOM) {
            return {ConnectVia::TCP_WITH_CUSTOM_PROXY()};
        }
        if (m_proxyType == ServerSiteProperties::PROXY_STEALTH) {
            return {ConnectVia::TCP_WITH_STEALTH_PROXY()};
        }
    }
    QList<ConnectVia*> connectVias;
    if (protocols.contains(ServerSiteProperties::UDP)) {
        connectVias.append(ConnectVia::UDP());
    }
    if (protocols.contains(ServerSiteProperties::TCP)) {
        connectVias.append(ConnectVia::TCP());
    }
    return connectVias;
}

QList<Protocol> HalvorenServerSite::supportedOpenConnectProtocols() const
{
    if (hasDedicatedIp()) {
        return m_dedicatedOpenConnectProtocols;
    }
    return supportedOpenConnectProtocols(installedOpenConnectJson());
}

QList<Protocol> HalvorenServerSite::supportedOpenConnectProtocols(const OpenConnectJson& openConnectJson) const
{
    if (hasDedicatedIp()) {
        return m_dedicatedOpenConnectProtocols;
    }
    return openConnectJson.getProtocolsByCountryCodeAndCity(getCountryCode(), getCityName());
}

// Puts UDP before TCP whatever the order in the source list. Unlike the OpenVPN variant, it does
// not consider the proxy type.
QList<ConnectVia*> HalvorenServerSite::supportedOpenConnectConnectVia() const
{
    const QList<Protocol> protocols = supportedOpenConnectProtocols();
    QList<ConnectVia*> connectVias;
    if (protocols.contains(ServerSiteProperties::UDP)) {
        connectVias.append(ConnectVia::UDP());
    }
    if (protocols.contains(ServerSiteProperties::TCP)) {
        connectVias.append(ConnectVia::TCP());
    }
    return connectVias;
}

// OpenVPN offers.

QList<OpenVpnConfigCipher> HalvorenServerSite::supportedCiphers(Protocol protocol) const
{
    // The offers hold their protocol as text, so the enum is converted once and compared by its
    // text. The order of m_ciphers is kept, which getDefaultCipherFor relies on for its last
    // resort.
    const QString text = ServerSiteProperties::protocolToString(protocol);
    QList<OpenVpnConfigCipher> ciphers;
    for (const OpenVpnConfigCipher& cipher : m_ciphers) {
        if (cipher.getProtocol() == text) {
            ciphers.append(cipher);
        }
    }
    return ciphers;
}

QList<OpenVpnConfigCipher> HalvorenServerSite::supportedCiphers(const ConnectVia& connectVia) const
{
    return supportedCiphers(connectVia.protocol);
}

// Three passes in falling priority: an offer marked as default, then one marked as hard-coded
// default, then the first of the protocol. The passes must stay separate loops, or an early
// hard-coded default would win over a later marked one. With no offer for the protocol the result
// is a default-constructed object.
OpenVpnConfigCipher HalvorenServerSite::getDefaultCipherFor(Protocol protocol) const
{
    const QList<OpenVpnConfigCipher> ciphers = supportedCiphers(protocol);
    for (const OpenVpnConfigCipher& cipher : ciphers) {
        if (cipher.isDefault()) {
            return cipher;
        }
    }
    for (const OpenVpnConfigCipher& cipher : ciphers) {
        if (cipher.isHardCodedDefault()) {
            return cipher;
        }
    }
    return ciphers.isEmpty() ? OpenVpnConfigCipher() : ciphers.first();
}

// Returns the first offer that matches on all three values; the comparison of auth respects case.
// No match gives a default-constructed offer, not an error, so the caller has to recognise that.
OpenVpnConfigCipher HalvorenServerSite::getCipherByProtocolPortAuth(Protocol protocol, int port,
                                                                    const QString& auth) const
{
    const QList<OpenVpnConfigCipher> ciphers = supportedCiphers(protocol);
    for (const OpenVpnConfigCipher& cipher : ciphers) {
        if (cipher.getPort() == port && cipher.getAuth() == auth) {
            return cipher;
        }
    }
    return OpenVpnConfigCipher();
}

// Narrows the offers to the wanted ports. An empty port list leaves nothing; it does not mean "any
// port", as 0 does for Shadowsocks.
QList<OpenVpnConfigCipher> HalvorenServerSite::getCipherListByProtocolPorts(const ConnectVia& connectVia,
                                                                            QList<int> ports) const
{
    QList<OpenVpnConfigCipher> ciphers = supportedCiphers(connectVia);
    ciphers.removeIf([&ports](const OpenVpnConfigCipher& cipher) { return !ports.contains(cipher.getPort()); });
    return ciphers;
}

bool HalvorenServerSite::supportObfuscatedTCP() const
{
    return std::any_of(m_ciphers.cbegin(), m_ciphers.cend(),
                       [](const OpenVpnConfigCipher& cipher) { return cipher.isObfuscated(); });
}

// Turns a choice of protocol, cipher, port and auth into the record for the back end. The choice
// merely selects an offer; the TLS key, scramble and stunnel values are taken from that offer. A
// cipher name the offer does not list gives a default-constructed record.
BackendOpenVPNConfigCipher HalvorenServerSite::getBackendCipher(Protocol protocol, const QString& cipher, int port,
                                                                const QString& auth) const
{
    const OpenVpnConfigCipher offer = getCipherByProtocolPortAuth(protocol, port, auth);
    if (!offer.getCiphers().contains(cipher)) {
        return BackendOpenVPNConfigCipher();
    }
    return BackendOpenVPNConfigCipher::createBackendOpenVpnConfigCipher(
        cipher, offer.getPort(), offer.getAuth(), offer.getTlsCrypt(), offer.getTlskey(), offer.getScrambleMethod(),
        offer.getScrambleMask(), offer.getStunnelPort());
}

// Shadowsocks.

bool HalvorenServerSite::supportLocalShadowSocks() const
{
    return !m_shadowSocksConfigs.isEmpty();
}

QList<ShadowSocksConfig> HalvorenServerSite::supportedLocalShadowSocksConfigs(int port) const
{
    // Port 0 asks for the configurations of all ports.
    if (port == 0) {
        return m_shadowSocksConfigs;
    }
    QList<ShadowSocksConfig> configs;
    for (const ShadowSocksConfig& config : m_shadowSocksConfigs) {
        if (config.serverPort == port) {
            configs.append(config);
        }
    }
    return configs;
}

// Several configurations on one port appear once, and a QSet promises no order.
QSet<int> HalvorenServerSite::getSupportedLocalShadowSocksPorts() const
{
    QSet<int> ports;
    for (const ShadowSocksConfig& config : m_shadowSocksConfigs) {
        ports.insert(config.serverPort);
    }
    return ports;
}

// Servers and ports.

QStringList HalvorenServerSite::getRemoteServers(const QFileInfo& file)
{
    qDebug().noquote() << "Reading the remote servers of" << file.absoluteFilePath();
    QStringList servers;
    if (file.filePath().isEmpty()) {
        return servers;
    }
    // An installed member is never larger than the archive lets it be.
    const QByteArray content
        = BoundedFile::read(file.absoluteFilePath(), zip_archive::MAX_MEMBER_SIZE).value_or(QByteArray());
    // Takes the word after "remote" at the start of a line: "remote vpn1 1194 udp" gives "vpn1".
    // White space must follow the word, so "remote-cert-tls server" does not match, and neither
    // does a line commented out with "#". Being static, the expression is compiled once.
    static const QRegularExpression remoteLine(QStringLiteral("^\\s*remote\\s+([^ ]+)"));
    for (const QByteArray& raw : content.split('\n')) {
        // Trimming also removes the carriage return of files with Windows line ends, which would
        // otherwise stick to a host name that ends its line. A file that could not be read arrives
        // here as empty content and adds no server.
        const QString line = QString::fromUtf8(raw).trimmed();
        const QRegularExpressionMatch match = remoteLine.match(line);
        if (match.hasMatch()) {
            servers.append(match.captured(1));
        }
    }
    return servers;
}

QStringList HalvorenServerSite::getOpenVPNRemoteServersList(Protocol protocol) const
{
    return getRemoteServers(getOpenVpnConfigFile(protocol));
}

QStringList HalvorenServerSite::getOpenConnectRemoteServersList() const
{
    return getOpenConnectRemoteServersList(installedOpenConnectJson());
}

QStringList HalvorenServerSite::getOpenConnectRemoteServersList(const OpenConnectJson& openConnectJson) const
{
    return openConnectJson.getServersByCountryCodeAndCity(getCountryCode(), getCityName());
}

QStringList HalvorenServerSite::getWireguardRemoteServersList() const
{
    return installedWireGuardJson().getServersByCountryCodeAndCity(getCountryCode(), getCityName());
}

QList<int> HalvorenServerSite::getWireguardRemotePortList() const
{
    return getWireguardRemotePortList(installedWireGuardJson());
}

QList<int> HalvorenServerSite::getWireguardRemotePortList(const WireGuardJson& wireGuardJson) const
{
    return wireGuardJson.getPortsByCountryCodeAndCity(getCountryCode(), getCityName());
}

Remote* HalvorenServerSite::getOpenConnectServer(Protocol protocol) const
{
    return getOpenConnectServer(protocol, installedOpenConnectJson());
}

// The Remote is created with new and not kept here, so the caller has to take care of deleting it.
// The result is never null: without a server its host is SERVER_NOT_FOUND.
Remote* HalvorenServerSite::getOpenConnectServer(Protocol protocol, const OpenConnectJson& openConnectJson) const
{
    int port = m_dedicatedOpenConnectPort;
    // A public site picks one of its listed ports at random and falls back to the file's default
    // when none is listed. Server and port are drawn independently, so repeated calls can give
    // different pairs.
    if (!hasDedicatedIp()) {
        const QList<int> ports = openConnectJson.getPortsByCountryCodeAndCity(getCountryCode(), getCityName());
        port = ports.isEmpty() ? openConnectJson.getOpenConnectDefaultPort() : randomElement(ports);
    }
    const QStringList servers = getOpenConnectRemoteServersList(openConnectJson);
    return new Remote(servers.isEmpty() ? SERVER_NOT_FOUND : randomElement(servers), port,
                      ServerSiteProperties::protocolToString(protocol));
}

// Chooses a WireGuard endpoint, with port 0 meaning "any". As with getOpenConnectServer, the
// Remote belongs to the caller and failure shows in its host, not as null.
Remote* HalvorenServerSite::getWireguardServer(int port) const
{
    if (hasDedicatedIp()) {
        // The port of a dedicated site is fixed, so the request is overruled, not refused. A
        // request of 0 is logged as a mismatch too, unless the stored port is 0.
        if (port != m_dedicatedWireGuardPort) {
            qDebug() << "Warning: user selected a port different from the predefined Wireguard port for this "
                        "dedicated server. Taking the predefined port";
        }
        return new Remote(dedicatedIp(), m_dedicatedWireGuardPort, UNDEFINED_PROTOCOL);
    }

    const WireGuardJson wireGuardJson = installedWireGuardJson();
    const QStringList servers = wireGuardJson.getServersByCountryCodeAndCity(getCountryCode(), getCityName());
    if (servers.isEmpty()) {
        qDebug().noquote() << "Error: empty server list for " + getId();
        return new Remote(SERVER_NOT_FOUND, DEFAULT_WIREGUARD_PORT, UNDEFINED_PROTOCOL);
    }
    const QString server = randomElement(servers);
    const QList<int> ports = getWireguardRemotePortList(wireGuardJson);
    // Without a port the server already drawn is given up, and the marker takes the place of the
    // host, so that a failure is not mistaken for a usable endpoint.
    if (ports.isEmpty()) {
        qDebug().noquote() << "Error: empty port list for " + getId();
        return new Remote(PORT_NOT_FOUND, DEFAULT_WIREGUARD_PORT, UNDEFINED_PROTOCOL);
    }
    if (port == 0) {
        return new Remote(server, randomElement(ports), UNDEFINED_PROTOCOL);
    }
    // With the listed ports 1000 and 2000, a request for 2000 is honoured, while 3000 is logged
    // and replaced by 1000 or 2000 at random.
    if (ports.contains(port)) {
        return new Remote(server, port, UNDEFINED_PROTOCOL);
    }
    qDebug() << "Warning: user selected a port not present in the available ports of Wireguard. Taking a random one";
    return new Remote(server, randomElement(ports), UNDEFINED_PROTOCOL);
}

// Websocket tunnel.

QList<int> HalvorenServerSite::getWsTunnelRemotePortList() const
{
    return getWsTunnelRemotePortList(installedWsTunnelJson());
}

QList<int> HalvorenServerSite::getWsTunnelRemotePortList(const WsTunnelJson& wsTunnelJson) const
{
    // A dedicated server has no entry by country and city, so the defaults of the file apply to
    // it.
    if (hasDedicatedIp()) {
        return wsTunnelJson.getDefaultPorts();
    }
    return wsTunnelJson.getPortsByCountryCodeAndCity(getCountryCode(), getCityName());
}

QList<int> HalvorenServerSite::getWsTunnelSupportedPortList() const
{
    return getWsTunnelSupportedPortList(installedWsTunnelJson());
}

// Reads a different list from getWsTunnelRemotePortList: the OpenVPN ports behind the tunnel,
// which isWsTunnelSupportedForPort checks a port against. Do not swap the two.
QList<int> HalvorenServerSite::getWsTunnelSupportedPortList(const WsTunnelJson& wsTunnelJson) const
{
    if (hasDedicatedIp()) {
        return wsTunnelJson.getDefaultRemoteOpenVpnPorts();
    }
    return wsTunnelJson.getRemoteOpenVpnPortsByCountryCodeAndCity(getCountryCode(), getCityName());
}

bool HalvorenServerSite::isWsTunnelSupportedForPort(int port) const
{
    return isWsTunnelSupportedForPort(port, installedWsTunnelJson());
}

bool HalvorenServerSite::isWsTunnelSupportedForPort(int port, const WsTunnelJson& wsTunnelJson) const
{
    return getWsTunnelSupportedPortList(wsTunnelJson).contains(port);
}

// Conversion.

ServerSiteDetails HalvorenServerSite::toServerSiteDetails()
{
    // One reader of each file for the whole record.
    return toServerSiteDetails(installedOpenConnectJson(), installedWireGuardJson(), installedWsTunnelJson());
}

// Takes the list by value because converting a site is not a const operation. The three readers
// are built once and shared, so 100 sites need 3 readers and not 300; for an empty list none is
// built.
QList<ServerSiteDetails> HalvorenServerSite::toServerSiteDetails(QList<HalvorenServerSite> sites)
{
    QList<ServerSiteDetails> details;
    details.reserve(sites.size());
    if (sites.isEmpty()) {
        return details;
    }
    const OpenConnectJson openConnectJson = installedOpenConnectJson();
    const WireGuardJson wireGuardJson = installedWireGuardJson();
    const WsTunnelJson wsTunnelJson = installedWsTunnelJson();
    for (HalvorenServerSite& site : sites) {
        details.append(site.toServerSiteDetails(openConnectJson, wireGuardJson, wsTunnelJson));
    }
    return details;
}

// Flattens a site into the record for the user's side. A tunnel that is not supported keeps its
// default-constructed connection, and the flags passed along tell which connections count. The
// websocket port lists are filled in either way.
ServerSiteDetails HalvorenServerSite::toServerSiteDetails(const OpenConnectJson& openConnectJson,
                                                          const WireGuardJson& wireGuardJson,
                                                          const WsTunnelJson& wsTunnelJson)
{
    const bool openVpnSupported = isOpenVpnSupported();
    const bool openConnectSupported = isOpenConnectSupported(openConnectJson);
    const bool wireGuardSupported = isWireGuardSupported(wireGuardJson);

    OpenVpnConnection openVpnConnection;
    if (openVpnSupported) {
        QList<OpenVpnConnectionDetails> details;
        bool stealthSupported = false;
        for (const Protocol protocol : supportedProtocols()) {
            // Stealth is reported only when the TCP file exists and there are Shadowsocks
            // configurations. The Shadowsocks ports are passed on regardless, so the flag has to
            // be read along with them.
            if (protocol == ServerSiteProperties::TCP) {
                stealthSupported = supportLocalShadowSocks();
            }
            // One entry per offer, not per cipher name: three UDP offers and two TCP offers give
            // five entries, as long as both files exist. An offer whose protocol has no file is
            // left out.
            for (const OpenVpnConfigCipher& cipher : supportedCiphers(protocol)) {
                details.append(OpenVpnConnectionDetails(protocol, cipher.getCiphers(), cipher.getPort(),
                                                        cipher.getAuth(), cipher.getStunnelPort(),
                                                        cipher.isObfuscated()));
            }
        }
        openVpnConnection = OpenVpnConnection(details, stealthSupported, getSupportedLocalShadowSocksPorts());
    }

    OpenConnectConnection openConnectConnection;
    if (openConnectSupported) {
        QList<ConnectVia*> connectVias;
        for (const Protocol protocol : supportedOpenConnectProtocols(openConnectJson)) {
            // Goes through the protocol's text, since ConnectVia is looked up by string.
            connectVias.append(ConnectVia::fromString(ServerSiteProperties::protocolToString(protocol)));
        }
        openConnectConnection = OpenConnectConnection(connectVias, getDedicatedOpenConnectPort());
    }

    WireGuardConnection wireGuardConnection;
    if (wireGuardSupported) {
        wireGuardConnection
            = WireGuardConnection(getWireguardRemotePortList(wireGuardJson), getDedicatedWireGuardPort());
    }

    return ServerSiteDetails(getId(), getCountryCode(), getCountryCode(), getCityName(), openVpnConnection,
                             openConnectConnection, wireGuardConnection, getLocation(), m_proxyType, pinnedIp(),
                             isPinnedIpEnabled(), dedicatedIp(), openVpnSupported, openConnectSupported,
                             wireGuardSupported, getWsTunnelRemotePortList(wsTunnelJson),
                             getWsTunnelSupportedPortList(wsTunnelJson), hasFavorite());
}
