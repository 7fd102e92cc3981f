/*
 * Turns the service's JSON entries for dedicated addresses into DedicatedIp values, and those into
 * server sites. An entry is read with lenient defaults, except that an address or server of the
 * wrong JSON type is refused. Two entries for the same address and server can be merged into one
 * that supports the tunnel types of both. The site is then built from the merged or single entry,
 * with its country chosen by the entry's type.
 */
#include "dedicatedip.h"

#include "halvorenapiexception.h"

#include "config/halvorenserversite.h"
#include "config/serversiteportfilter.h"
#include "config/serversiteprotocolfilter.h"
#include "model/countrycode.h"

#include <QDebug>
#include <QDir>
#include <QJsonValue>

const QString DedicatedIp::IPS_KEY_DEDICATED = QStringLiteral("Dedicated");
const QString DedicatedIp::IPS_KEY_PORT = QStringLiteral("port");
const QString DedicatedIp::IPS_KEY_PORTS = QStringLiteral("ports");
const QString DedicatedIp::IPS_KEY_PROTOCOL = QStringLiteral("protocol");
const QString DedicatedIp::IPS_KEY_SERVER = QStringLiteral("server");
const QString DedicatedIp::IPS_KEY_TYPE = QStringLiteral("type");
// A value of the "type" key, not a key itself; it differs from the key "Dedicated" above only in
// its first letter, and the comparisons are case-sensitive.
const QString DedicatedIp::IPS_KEY_TYPE_DEDICATED = QStringLiteral("dedicated");
const QString DedicatedIp::IPS_KEY_TYPE_PORTFORWARD = QStringLiteral("portforward");
const QString DedicatedIp::IPS_TUNNEL_TYPES = QStringLiteral("tunnel-type");
const QString DedicatedIp::IPS_WIREGUARD_PORT = QStringLiteral("wireguard-port");
const QString DedicatedIp::IPS_WIREGUARD_CUSTOM_PRIVATE_KEY = QStringLiteral("wireguard-privatekey");
const QString DedicatedIp::OPENVPN_FIELD_NAME = QStringLiteral("OpenVPN");
const QString DedicatedIp::OPENCONNECT_FIELD_NAME = QStringLiteral("OpenConnect");
const QString DedicatedIp::WIREGUARD_FIELD_NAME = QStringLiteral("WireGuard");

namespace {

// The service writes every value as a JSON string. A missing key reads as
// the empty text; a value of another type sets `notText` and reads as the
// empty text too.
QString readText(const QJsonObject& json, const QString& key, bool* notText = nullptr)
{
    const QJsonValue value = json.value(key);
    // An absent key is undefined, whereas an explicit JSON null is not. Null therefore falls
    // through to the next test and sets the flag, so the caller can tell the two apart.
    if (value.isUndefined()) {
        return QString();
    }
    if (!value.isString()) {
        if (notText) {
            *notText = true;
        }
        return QString();
    }
    return value.toString();
}

// A decimal text; a number that is not written as text, or text that is no
// decimal int, gives 0.
int readNumber(const QJsonObject& json, const QString& key, int missing)
{
    const QJsonValue value = json.value(key);
    if (value.isUndefined()) {
        return missing;
    }
    if (!value.isString()) {
        return 0;
    }
    bool ok = false;
    const int number = value.toString().toInt(&ok, 10);
    return ok ? number : 0;
}

} // namespace

DedicatedIp::DedicatedIp(const QString& dedicated, int port, const QString& protocol, const QString& server,
                         const QString& dedicatedType, bool openVpnSupported, bool openConnectSupported,
                         bool wireGuardSupported, int wireGuardPort, const QByteArray& wireGuardPrivateKey)
    : m_dedicated(dedicated)
    , m_port(port)
    , m_protocol(protocol)
    , m_server(server)
    , m_dedicatedType(dedicatedType)
    , m_openVpnSupported(openVpnSupported)
    , m_openConnectSupported(openConnectSupported)
    , m_wireGuardSupported(wireGuardSupported)
    , m_wireGuardPort(wireGuardPort)
    , m_wireGuardPrivateKey(wireGuardPrivateKey)
{
}

// An exact match, so a type that is neither this nor the port-forwarding one answers false to both
// questions.
bool DedicatedIp::isDedicatedIpType() const
{
    return m_dedicatedType == IPS_KEY_TYPE_DEDICATED;
}

bool DedicatedIp::isPortForwardType() const
{
    return m_dedicatedType == IPS_KEY_TYPE_PORTFORWARD;
}

DedicatedIp DedicatedIp::getDedicatedIpFromJson(const QJsonObject& json)
{
    bool dedicatedNotText = false;
    bool serverNotText = false;
    const QString dedicated = readText(json, IPS_KEY_DEDICATED, &dedicatedNotText);
    const QString server = readText(json, IPS_KEY_SERVER, &serverNotText);
    const QString tunnelTypes = readText(json, IPS_TUNNEL_TYPES);

    // Set by a present value that is no string, such as null. An absent key leaves the flag false,
    // and the entry is built with an empty address.
    if (dedicatedNotText) {
        qDebug() << "Warning, dedicated server with null dedicated ip found";
        throw HalvorenApiException(QStringLiteral("Dedicated IP not found"));
    }
    if (serverNotText) {
        qDebug() << "Warning, dedicated server with null server ip found";
        throw HalvorenApiException(QStringLiteral("Server IP not found"));
    }
    // The tunnel types are found by a case-sensitive substring search: "OpenVPN,WireGuard" sets
    // those two flags and leaves OpenConnect off. Without the key all three are off.
    return DedicatedIp(dedicated, readNumber(json, IPS_KEY_PORT, 0), readText(json, IPS_KEY_PROTOCOL), server,
                       readText(json, IPS_KEY_TYPE), tunnelTypes.contains(OPENVPN_FIELD_NAME),
                       tunnelTypes.contains(OPENCONNECT_FIELD_NAME), tunnelTypes.contains(WIREGUARD_FIELD_NAME),
                       readNumber(json, IPS_WIREGUARD_PORT, DEFAULT_WIREGUARD_PORT),
                       readText(json, IPS_WIREGUARD_CUSTOM_PRIVATE_KEY).toLocal8Bit());
}

// The order of the arguments matters for the WireGuard port and the private key, where the first
// entry takes precedence. The result is an ordinary entry and can be merged again with a further
// one of the same address and server.
DedicatedIp DedicatedIp::mergeDedicatedIp(const DedicatedIp& a, const DedicatedIp& b)
{
    if (a.m_dedicated != b.m_dedicated || a.m_server != b.m_server) {
        throw HalvorenApiException(QStringLiteral("DedicatedIp Merge failed: can not compare different ips"));
    }

    // One OpenVPN entry keeps its port and protocol; two of them (or none)
    // allow any.
    int port = 0;
    QString protocol;
    // True when exactly one entry supports OpenVPN. If that one has port 1194 and protocol "udp",
    // the result keeps both; if both entries support it, the port stays 0 and the protocol empty,
    // even where their values agree.
    if (a.m_openVpnSupported != b.m_openVpnSupported) {
        const DedicatedIp& openVpn = a.m_openVpnSupported ? a : b;
        port = openVpn.m_port;
        protocol = openVpn.m_protocol;
    }

    // Entries of different types count as plain dedicated: "portforward" merged with "dedicated"
    // gives "dedicated".
    const QString type = a.m_dedicatedType == b.m_dedicatedType ? a.m_dedicatedType : IPS_KEY_TYPE_DEDICATED;

    bool wireGuard = false;
    int wireGuardPort = DEFAULT_WIREGUARD_PORT;
    // The port follows the entry that supports WireGuard. With ports 1443 in the first and 51820
    // in the second, both supporting it, 1443 is kept; if only the second supports it, 51820 is.
    if (a.m_wireGuardSupported) {
        wireGuard = true;
        wireGuardPort = a.m_wireGuardPort;
    } else if (b.m_wireGuardSupported) {
        wireGuard = true;
        wireGuardPort = b.m_wireGuardPort;
    }

    return DedicatedIp(a.m_dedicated, port, protocol, a.m_server, type,
                       a.m_openVpnSupported || b.m_openVpnSupported,
                       a.m_openConnectSupported || b.m_openConnectSupported, wireGuard, wireGuardPort,
                       a.m_wireGuardPrivateKey.isEmpty() ? b.m_wireGuardPrivateKey : a.m_wireGuardPrivateKey);
}

HalvorenServerSite DedicatedIp::getHalvorenServerSite() const
{
    // The starting value serves entries whose type is neither of the two known ones, so there is a
    // country to ask for its code in every case.
    const CountryCode* country = CountryCode::DummyCountryCode;
    if (isDedicatedIpType()) {
        country = CountryCode::DedicatedIpCountryCode;
    } else if (isPortForwardType()) {
        country = CountryCode::PortForwardIpCountryCode;
    }
    return getHalvorenServerSite(country->getIsoAlpha3Code(), m_server);
}

// Takes country and city from the caller, and address, filters and tunnel support from the entry.
// Port 0 and an empty protocol, as a merge can leave them, go into the filters as "any".
HalvorenServerSite DedicatedIp::getHalvorenServerSite(const QString& countryCode, const QString& cityName) const
{
    // The site is only stored; the stored list is read back against the
    // installed configuration.
    return HalvorenServerSite::serverManagedDedicatedServerSite(
        countryCode, cityName, m_dedicated, QDir(), ServerSiteProtocolFilter(m_protocol),
        ServerSitePortFilter(m_port), m_wireGuardSupported, m_wireGuardPort, m_openConnectSupported, -1,
        m_openVpnSupported, m_wireGuardPrivateKey);
}
