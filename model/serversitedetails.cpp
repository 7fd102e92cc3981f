/*
 * Holds one VPN site with its OpenVPN, OpenConnect and WireGuard offers, answers questions about
 * them, and converts the site to and from JSON. Most answers are worked out from the stored offers
 * on each call; supportedCiphers is the base on which the default cipher and the filter by ports
 * are built. fromJsonChecked does the validation and the constructor merely stores, so records
 * from JSON have passed its checks. The pinned IP, its flag and the favourite mark belong to the
 * user and not to the site, and refresh replaces just these from the settings.
 */
#include "serversitedetails.h"

#include "model/connectvia.h"
#include "model/countrycode.h"
#include "model/settings.h"
#include "model/tunneltype.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonValue>

#include <stdexcept>

using Props = ServerSiteProperties;

// Stores its arguments without checking them. Neighbouring parameters often share a type, such as
// the four leading texts, the three support flags and the two port lists, so a wrong order
// compiles unnoticed.
ServerSiteDetails::ServerSiteDetails(const QString& id, const QString& countryCode, const QString& countryName,
                                     const QString& cityName, const OpenVpnConnection& openVpnConnection,
                                     const OpenConnectConnection& openConnectConnection,
                                     const WireGuardConnection& wireGuardConnection, const GeoLocation& location,
                                     ServerSiteProperties::ProxyType proxyType, const QHostAddress& pinnedIp,
                                     bool pinnedIpEnabled, const QString& dedicatedIp, bool openVpnSupported,
                                     bool openConnectSupported, bool wireGuardSupported,
                                     const QList<int>& wsTunnelPorts, const QList<int>& wsTunnelSupportedPorts,
                                     bool favorite)
    : m_id(id)
    , m_countryCode(countryCode)
    , m_countryName(countryName)
    , m_cityName(cityName)
    , m_openVpnConnection(openVpnConnection)
    , m_openConnectConnection(openConnectConnection)
    , m_wireGuardConnection(wireGuardConnection)
    , m_location(location)
    , m_proxyType(proxyType)
    , m_pinnedIp(pinnedIp)
    , m_pinnedIpEnabled(pinnedIpEnabled)
    , m_dedicatedIp(dedicatedIp)
    , m_openVpnSupported(openVpnSupported)
    , m_openConnectSupported(openConnectSupported)
    , m_wireGuardSupported(wireGuardSupported)
    , m_wsTunnelPorts(wsTunnelPorts)
    , m_wsTunnelSupportedPorts(wsTunnelSupportedPorts)
    , m_favorite(favorite)
{
}

bool ServerSiteDetails::isStealth() const
{
    return false;
}

QString ServerSiteDetails::getId() const
{
    return m_id;
}

QString ServerSiteDetails::getCountryCode() const
{
    return m_countryCode;
}

QString ServerSiteDetails::getCityName() const
{
    return m_cityName;
}

QHostAddress ServerSiteDetails::pinnedIp() const
{
    return m_pinnedIp;
}

// A null address means that none is pinned. toJson writes it as the empty text, which reads back
// as a null address.
bool ServerSiteDetails::hasPinnedIp() const
{
    return !m_pinnedIp.isNull();
}

// Kept apart from the address: a JSON record may carry an address together with a false flag, and
// then hasPinnedIp is true while this is false.
bool ServerSiteDetails::isPinnedIpEnabled() const
{
    return m_pinnedIpEnabled;
}

bool ServerSiteDetails::hasDedicatedIp() const
{
    return !m_dedicatedIp.isEmpty();
}

QString ServerSiteDetails::dedicatedIp() const
{
    return m_dedicatedIp;
}

// Compares with the three known tunnel types and returns the flag stored for the match; any other
// type is unsupported.
bool ServerSiteDetails::isTunnelSupported(const TunnelType& tunnelType) const
{
    if (tunnelType == *TunnelType::OPENVPN243()) {
        return m_openVpnSupported;
    }
    if (tunnelType == *TunnelType::OPENCONNECT()) {
        return m_openConnectSupported;
    }
    if (tunnelType == *TunnelType::WIREGUARD()) {
        return m_wireGuardSupported;
    }
    return false;
}

bool ServerSiteDetails::isOpenConnectSupported() const
{
    return m_openConnectSupported;
}

bool ServerSiteDetails::isWireGuardSupported() const
{
    return m_wireGuardSupported;
}

// Depends on the remote ports alone. With m_wsTunnelPorts {443} and m_wsTunnelSupportedPorts
// {1194} this is true, while isWsTunnelSupportedForPort(443) is false.
bool ServerSiteDetails::isWsTunnelSupported() const
{
    return !m_wsTunnelPorts.isEmpty();
}

int ServerSiteDetails::getDedicatedOpenConnectPort() const
{
    return m_openConnectConnection.getDedicatedOpenConnectPort();
}

int ServerSiteDetails::getDedicatedWireGuardPort() const
{
    return m_wireGuardConnection.getDedicatedWireGuardPort();
}

bool ServerSiteDetails::supportObfuscatedTCP() const
{
    for (const OpenVpnConnectionDetails& details : m_openVpnConnection.getOpenVpnConnectionDetails()) {
        if (details.isObfuscated()) {
            return true;
        }
    }
    return false;
}

GeoLocation ServerSiteDetails::getLocation() const
{
    return m_location;
}

// Lists the ways to connect by OpenVPN. A stealth or custom proxy takes the place of the whole
// list, but only where the site offers TCP: with TCP and UDP offers and PROXY_STEALTH the result
// is the stealth kind alone, and with UDP offers only the proxy type has no effect.
QList<ConnectVia*> ServerSiteDetails::supportedOpenVpnConnectVia() const
{
    if (supportedProtocols().contains(Props::TCP)) {
        if (m_proxyType == Props::PROXY_STEALTH) {
            return {ConnectVia::TCP_WITH_STEALTH_PROXY()};
        }
        if (m_proxyType == Props::PROXY_CUSTOM) {
            return {ConnectVia::TCP_WITH_CUSTOM_PROXY()};
        }
    }
    QList<ConnectVia*> kinds;
    for (const Props::Protocol protocol : m_openVpnConnection.getSupportedProtocols()) {
        // Whatever is not TCP is taken as UDP. The list holds pointers to shared instances, which
        // the caller must not delete.
        kinds.append(protocol == Props::TCP ? ConnectVia::TCP() : ConnectVia::UDP());
    }
    return kinds;
}

QList<ServerSiteProperties::Protocol> ServerSiteDetails::supportedProtocols() const
{
    return m_openVpnConnection.getSupportedProtocols();
}

QList<ConnectVia*> ServerSiteDetails::supportedOpenConnectConnectVia() const
{
    return m_openConnectConnection.getConnectVias();
}

QList<OpenVpnConfigCipher> ServerSiteDetails::supportedCiphers(const ConnectVia& connectVia) const
{
    // Only the protocol of the kind counts, so two kinds with the same protocol get the same
    // offers.
    return supportedCiphers(connectVia.protocol);
}

// Builds one config per offer of the protocol and keeps the site's order, which
// getDefaultCipherFor relies on. The result is empty when the protocol is not offered or none of
// its offers is valid.
QList<OpenVpnConfigCipher> ServerSiteDetails::supportedCiphers(ServerSiteProperties::Protocol protocol) const
{
    QList<OpenVpnConfigCipher> configs;
    for (const OpenVpnConnectionDetails& details : m_openVpnConnection.getOpenVpnConnectionDetails()) {
        if (details.getProtocol() != protocol) {
            continue;
        }
        // Callers are GUI code that expects no exception: an offer that is
        // not a valid OpenVPN offer is left out, not thrown.
        try {
            configs.append(OpenVpnConfigCipher(QString(), details.getCiphers(),
                                               Props::protocolToString(details.getProtocol()), details.getPort(),
                                               details.getAuth(), QString(), QString(), false, QString(),
                                               QString(), details.getStunnelPort(), details.isObfuscated()));
        } catch (const std::invalid_argument& e) {
            qWarning() << "Skipping OpenVPN offer of" << m_id << ":" << e.what();
        }
    }
    return configs;
}

OpenVpnConfigCipher ServerSiteDetails::getDefaultCipherFor(ServerSiteProperties::Protocol protocol) const
{
    const QList<OpenVpnConfigCipher> configs = supportedCiphers(protocol);
    // The first valid offer is the default. Without one the caller gets a default-constructed
    // cipher and has to be ready for it.
    return configs.isEmpty() ? OpenVpnConfigCipher() : configs.first();
}

bool ServerSiteDetails::supportLocalShadowSocks() const
{
    // Both parts are needed: the stealth flag lives in the connection data, while the support flag
    // is stored separately in the site.
    return isTunnelSupported(*TunnelType::OPENVPN243()) && m_openVpnConnection.isStealth();
}

// Call this after the user's pins or favourites change, since the object keeps its own copies. The
// site's id is the key for all three lookups, and the offers are left alone.
void ServerSiteDetails::refresh(Settings& settings)
{
    const QString id = getId();
    m_pinnedIp = settings.getPinnedIP(id);
    m_pinnedIpEnabled = settings.hasPinnedIP(id);
    m_favorite = settings.hasFavorite(id);
}

QSet<int> ServerSiteDetails::getSupportedLocalShadowSocksPorts() const
{
    return m_openVpnConnection.getLocalShadowSocksPorts();
}

// The result follows the order of the site's offers, not that of `ports`: offers on 1194, 443 and
// 8080 with ports {443, 1194} give 1194, then 443. An empty port list gives an empty result.
QList<OpenVpnConfigCipher> ServerSiteDetails::getCipherListByProtocolPorts(const ConnectVia& connectVia,
                                                                           QList<int> ports) const
{
    QList<OpenVpnConfigCipher> configs;
    for (const OpenVpnConfigCipher& config : supportedCiphers(connectVia)) {
        if (ports.contains(config.getPort())) {
            configs.append(config);
        }
    }
    return configs;
}

QList<int> ServerSiteDetails::getWireguardRemotePortList() const
{
    return m_wireGuardConnection.getWireGuardPorts();
}

QList<int> ServerSiteDetails::getWsTunnelRemotePortList() const
{
    return m_wsTunnelPorts;
}

bool ServerSiteDetails::isWsTunnelSupportedForPort(int port) const
{
    return m_wsTunnelSupportedPorts.contains(port);
}

bool ServerSiteDetails::hasFavorite()
{
    return m_favorite;
}

QList<OpenVpnConnectionDetails> ServerSiteDetails::getPorts() const
{
    return m_openVpnConnection.getOpenVpnConnectionDetails();
}

QList<QString> ServerSiteDetails::getCiphers(const OpenVpnConnectionDetails& details) const
{
    // Finds the offer by its port alone and returns the ciphers of the first match; a port the
    // site does not offer gives an empty list.
    for (const OpenVpnConnectionDetails& offer : m_openVpnConnection.getOpenVpnConnectionDetails()) {
        if (offer.getPort() == details.getPort()) {
            return offer.getCiphers();
        }
    }
    return {};
}

// JSON form

namespace {
QJsonArray intsToJson(const QList<int>& values)
{
    QJsonArray array;
    for (const int value : values) {
        array.append(value);
    }
    return array;
}

// Never fails: a value that is not an array gives an empty list, and an element that is not a
// whole number becomes 0, so [443, "x"] gives 443 and 0.
QList<int> intsFromJson(const QJsonValue& value)
{
    QList<int> values;
    for (const QJsonValue element : value.toArray()) {
        values.append(element.toInt(0));
    }
    return values;
}

// Tests presence only. A key with a null or wrongly typed value passes, and the later conversions
// turn that value into a default.
bool containsAll(const QJsonObject& object, std::initializer_list<const QString*> keys)
{
    for (const QString* key : keys) {
        if (!object.contains(*key)) {
            return false;
        }
    }
    return true;
}

// Port 0 is refused here, so a missing or wrongly typed port, which reads as 0, fails as well.
bool isPort(int value)
{
    return value >= 1 && value <= 65535;
}
} // namespace

// Returns the record wrapped under JSON_SERVER_DETAIL, while fromJson expects the inner record, so
// a caller must unwrap it before reading it back. The section of a tunnel is written only when its
// support flag is set, which matches what fromJsonChecked demands.
QJsonObject ServerSiteDetails::toJson() const
{
    QJsonObject record;
    record.insert(Props::JSON_PINNED_IP, m_pinnedIp.isNull() ? QString() : m_pinnedIp.toString());
    record.insert(Props::JSON_DEDICATED_IP, m_dedicatedIp);
    record.insert(Props::JSON_PINNED_IP_ENABLED, m_pinnedIpEnabled);
    record.insert(Props::JSON_SERVER_ID, m_id);
    record.insert(Props::JSON_SERVER_COUNTRY_CODE, m_countryCode);
    record.insert(Props::JSON_SERVER_COUNTRY, m_countryName);
    record.insert(Props::JSON_SERVER_CITY, m_cityName);
    record.insert(Props::JSON_ISOPENVPNSUPPORTED, m_openVpnSupported);
    record.insert(Props::JSON_ISOPENCONNECTSUPPORTED, m_openConnectSupported);
    record.insert(Props::JSON_ISWIREGUARDSUPPORTED, m_wireGuardSupported);
    record.insert(Props::JSON_PROXY_TYPE, Props::proxyToString(m_proxyType));
    record.insert(Props::JSON_HAS_FAVORITE, m_favorite);

    if (m_openVpnSupported) {
        // The local ports belong to the connection as a whole, but the JSON form has a place for
        // them only in the offers, so each offer gets the same array. They come from a QSet, so
        // their order is not fixed.
        QJsonArray shadowSocksPorts;
        for (const int port : m_openVpnConnection.getLocalShadowSocksPorts()) {
            shadowSocksPorts.append(port);
        }
        QJsonArray offers;
        for (const OpenVpnConnectionDetails& details : m_openVpnConnection.getOpenVpnConnectionDetails()) {
            const QString protocol = Props::protocolToString(details.getProtocol());
            QJsonObject offer;
            offer.insert(Props::JSON_TUNNEL_TYPE, TunnelType::OPENVPN243()->getName());
            offer.insert(Props::JSON_CONNECTVIA, protocol);
            offer.insert(Props::JSON_OBFUSCATED_SUPPORT, details.isObfuscated());
            // Set on TCP offers only, because the reader takes the flag from those and ignores it
            // on others.
            offer.insert(Props::JSON_STEALTH_SUPPORT,
                         protocol == QLatin1String("TCP") && m_openVpnConnection.isStealth());
            offer.insert(Props::JSON_PORT, details.getPort());
            offer.insert(Props::JSON_AUTH, details.getAuth());
            offer.insert(Props::JSON_STUNNEL_PORT, details.getStunnelPort());
            offer.insert(Props::JSON_CIPHERS, QJsonArray::fromStringList(details.getCiphers()));
            offer.insert(Props::JSON_LOCAL_SHADOWSOCK_PORTS, shadowSocksPorts);
            offers.append(offer);
        }
        record.insert(Props::JSON_OPENVPNCONNECTION, offers);
    }
    if (m_openConnectSupported) {
        QJsonArray connectVias;
        for (const ConnectVia* connectVia : m_openConnectConnection.getConnectVias()) {
            // Stored by name; the reader turns each name back into an instance with
            // ConnectVia::fromString.
            connectVias.append(connectVia->getName());
        }
        QJsonObject openConnect;
        openConnect.insert(Props::JSON_TUNNEL_TYPE, TunnelType::OPENCONNECT()->getName());
        // The reader neither requires nor uses the cipher and port of this section.
        openConnect.insert(Props::JSON_CIPHER, QString());
        openConnect.insert(Props::JSON_PORT, QString());
        openConnect.insert(Props::JSON_STEALTH_SUPPORT, false);
        openConnect.insert(Props::JSON_DEDICATED_OPENCONNECT_PORT,
                           m_openConnectConnection.getDedicatedOpenConnectPort());
        openConnect.insert(Props::JSON_CONNECTVIA, connectVias);
        record.insert(Props::JSON_OPENCONNECTCONNECTION, openConnect);
    }
    if (m_wireGuardSupported) {
        QJsonObject wireGuard;
        wireGuard.insert(Props::JSON_TUNNEL_TYPE, TunnelType::WIREGUARD()->getName());
        // Protocol and cipher are fixed texts here; the reader takes only the port list and the
        // dedicated port from this section.
        wireGuard.insert(Props::JSON_CONNECTVIA, QStringLiteral("UDP"));
        wireGuard.insert(Props::JSON_CIPHER, QStringLiteral("ChaCha20"));
        wireGuard.insert(Props::JSON_PORTS, intsToJson(m_wireGuardConnection.getWireGuardPorts()));
        wireGuard.insert(Props::JSON_STEALTH_SUPPORT, false);
        wireGuard.insert(Props::JSON_DEDICATED_WIREGUARD_PORT, m_wireGuardConnection.getDedicatedWireGuardPort());
        record.insert(Props::JSON_WIREGUARDCONNECTION, wireGuard);
    }
    record.insert(Props::JSON_WSTUNNELPORTS, intsToJson(m_wsTunnelPorts));
    record.insert(Props::JSON_WSTUNNELSUPPORTEDPORTS, intsToJson(m_wsTunnelSupportedPorts));

    QJsonObject wrapper;
    wrapper.insert(Props::JSON_SERVER_DETAIL, record);
    return wrapper;
}

// A refused record becomes a default-constructed site, which the caller cannot tell apart by a
// result code; fromJsonChecked reports the refusal as an empty optional.
ServerSiteDetails ServerSiteDetails::fromJson(const QJsonObject& object)
{
    return fromJsonChecked(object).value_or(ServerSiteDetails());
}

// Checks the common keys first, then the section of each tunnel whose support flag is set. A
// missing key or section refuses the whole record, even when it is missing from just one offer,
// whereas an offer with an impossible port is dropped and the rest kept. Wrongly typed values do
// not refuse a record; they read as empty, 0 or false.
std::optional<ServerSiteDetails> ServerSiteDetails::fromJsonChecked(const QJsonObject& object)
{
    if (!containsAll(object, {&Props::JSON_SERVER_ID, &Props::JSON_SERVER_COUNTRY_CODE, &Props::JSON_SERVER_COUNTRY,
                              &Props::JSON_SERVER_CITY, &Props::JSON_DEDICATED_IP, &Props::JSON_PINNED_IP,
                              &Props::JSON_PINNED_IP_ENABLED, &Props::JSON_ISOPENVPNSUPPORTED,
                              &Props::JSON_ISOPENCONNECTSUPPORTED, &Props::JSON_ISWIREGUARDSUPPORTED,
                              &Props::JSON_WSTUNNELPORTS, &Props::JSON_WSTUNNELSUPPORTEDPORTS,
                              &Props::JSON_HAS_FAVORITE})) {
        qDebug() << "Skipping Json malformed" << object;
        return std::nullopt;
    }

    // An empty or unparsable text gives a null address.
    const QHostAddress pinnedIp(object.value(Props::JSON_PINNED_IP).toString());
    const QString dedicatedIp = object.value(Props::JSON_DEDICATED_IP).toString();
    const bool pinnedIpEnabled = object.value(Props::JSON_PINNED_IP_ENABLED).toBool(false);
    const QString id = object.value(Props::JSON_SERVER_ID).toString();
    const QString countryCode = object.value(Props::JSON_SERVER_COUNTRY_CODE).toString();
    const QString countryName = object.value(Props::JSON_SERVER_COUNTRY).toString();
    const QString cityName = object.value(Props::JSON_SERVER_CITY).toString();
    const bool openVpnSupported = object.value(Props::JSON_ISOPENVPNSUPPORTED).toBool(false);
    const bool openConnectSupported = object.value(Props::JSON_ISOPENCONNECTSUPPORTED).toBool(false);
    const bool wireGuardSupported = object.value(Props::JSON_ISWIREGUARDSUPPORTED).toBool(false);
    const bool favorite = object.value(Props::JSON_HAS_FAVORITE).toBool(false);
    // The proxy type is not among the required keys; when it is absent, proxyFromString is given
    // the empty text.
    const Props::ProxyType proxyType = Props::proxyFromString(object.value(Props::JSON_PROXY_TYPE).toString());

    OpenVpnConnection openVpnConnection;
    // The flag decides: without it a section that is present is ignored and the connection stays
    // default-constructed.
    if (openVpnSupported) {
        if (!object.contains(Props::JSON_OPENVPNCONNECTION)) {
            qDebug() << "OpenVPN: Skipping Json malformed";
            return std::nullopt;
        }
        QList<OpenVpnConnectionDetails> offers;
        // The stealth flag and the local ports stand in every offer but belong to the connection,
        // so they are gathered across the loop and handed over after it.
        bool stealthSupported = false;
        QSet<int> shadowSocksPorts;
        for (const QJsonValue element : object.value(Props::JSON_OPENVPNCONNECTION).toArray()) {
            const QJsonObject offer = element.toObject();
            if (!containsAll(offer, {&Props::JSON_CONNECTVIA, &Props::JSON_CIPHERS, &Props::JSON_PORT,
                                     &Props::JSON_AUTH, &Props::JSON_STUNNEL_PORT, &Props::JSON_STEALTH_SUPPORT,
                                     &Props::JSON_LOCAL_SHADOWSOCK_PORTS})) {
                qDebug() << "OpenVPN: Skipping Json malformed";
                return std::nullopt;
            }
            const QString protocol = offer.value(Props::JSON_CONNECTVIA).toString();
            QList<QString> ciphers;
            for (const QJsonValue cipher : offer.value(Props::JSON_CIPHERS).toArray()) {
                ciphers.append(cipher.toString());
            }
            const int port = offer.value(Props::JSON_PORT).toInt(0);
            const QString auth = offer.value(Props::JSON_AUTH).toString();
            const int stunnelPort = offer.value(Props::JSON_STUNNEL_PORT).toInt(0);
            const bool obfuscated = offer.value(Props::JSON_OBFUSCATED_SUPPORT).toBool(false);
            // An offer no OpenVPN server could listen on is dropped here, so
            // that no question asked of the record later can fail on it.
            if (!isPort(port) || stunnelPort < 0 || stunnelPort > 65535) {
                qWarning() << "OpenVPN: Skipping offer with invalid port of" << id << ":" << port << stunnelPort;
                // Skips the rest of the loop body too, so a dropped offer adds neither its stealth
                // flag nor its local ports. A port of 0 or 70000 ends here, while a stunnel port
                // of 0 passes.
                continue;
            }
            if (protocol == QLatin1String("TCP")) {
                // Assigned and not combined: with several TCP offers the last accepted one
                // decides.
                stealthSupported = offer.value(Props::JSON_STEALTH_SUPPORT).toBool(false);
            }
            for (const QJsonValue shadowSocksPort : offer.value(Props::JSON_LOCAL_SHADOWSOCK_PORTS).toArray()) {
                // The set merges the copies that toJson puts into each offer.
                shadowSocksPorts.insert(shadowSocksPort.toInt(0));
            }
            offers.append(OpenVpnConnectionDetails(Props::protocolFromString(protocol), ciphers, port, auth,
                                                   stunnelPort, obfuscated));
        }
        // When every offer was dropped the record is still accepted, with OpenVPN marked as
        // supported but no offers; supportedCiphers is then empty.
        openVpnConnection = OpenVpnConnection(offers, stealthSupported, shadowSocksPorts);
    }

    OpenConnectConnection openConnectConnection;
    if (openConnectSupported) {
        // Reading before the presence check does no harm, because a missing key gives an empty
        // object. The separate check on `object` tells a missing section apart only for the
        // condition, as both cases end in refusal.
        const QJsonObject openConnect = object.value(Props::JSON_OPENCONNECTCONNECTION).toObject();
        if (!object.contains(Props::JSON_OPENCONNECTCONNECTION)
            || !containsAll(openConnect, {&Props::JSON_CONNECTVIA, &Props::JSON_DEDICATED_OPENCONNECT_PORT})) {
            qDebug() << "OpenConnect: Skipping Json malformed";
            return std::nullopt;
        }
        QList<ConnectVia*> connectVias;
        for (const QJsonValue name : openConnect.value(Props::JSON_CONNECTVIA).toArray()) {
            // The names keep their order, and the instances behind the pointers are not owned by
            // the list.
            connectVias.append(ConnectVia::fromString(name.toString()));
        }
        openConnectConnection =
            OpenConnectConnection(connectVias, openConnect.value(Props::JSON_DEDICATED_OPENCONNECT_PORT).toInt(0));
    }

    // Without WireGuard support the port list is empty, not the default.
    WireGuardConnection wireGuardConnection(QList<int>(), 0);
    // Same pattern as for OpenConnect: a set flag demands the section with both keys, and a
    // cleared flag leaves the empty port list from above.
    if (wireGuardSupported) {
        const QJsonObject wireGuard = object.value(Props::JSON_WIREGUARDCONNECTION).toObject();
        if (!object.contains(Props::JSON_WIREGUARDCONNECTION)
            || !containsAll(wireGuard, {&Props::JSON_PORTS, &Props::JSON_DEDICATED_WIREGUARD_PORT})) {
            qDebug() << "WireGuard: Skipping Json malformed";
            return std::nullopt;
        }
        wireGuardConnection = WireGuardConnection(intsFromJson(wireGuard.value(Props::JSON_PORTS)),
                                                  wireGuard.value(Props::JSON_DEDICATED_WIREGUARD_PORT).toInt(0));
    }

    const QList<int> wsTunnelPorts = intsFromJson(object.value(Props::JSON_WSTUNNELPORTS));
    const QList<int> wsTunnelSupportedPorts = intsFromJson(object.value(Props::JSON_WSTUNNELSUPPORTEDPORTS));
    // The JSON form carries no coordinates: a site lies at its country's capital.
    const GeoLocation location = CountryCode::findByIsoCode(countryCode)->getLocation();

    return ServerSiteDetails(id, countryCode, countryName, cityName, openVpnConnection, openConnectConnection,
                             wireGuardConnection, location, proxyType, pinnedIp, pinnedIpEnabled, dedicatedIp,
                             openVpnSupported, openConnectSupported, wireGuardSupported, wsTunnelPorts,
                             wsTunnelSupportedPorts, favorite);
}
