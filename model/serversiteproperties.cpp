/*
 * Defines the JSON key strings and converts the protocol and proxy enumerations to text and back.
 * Writing gives upper-case names and reading accepts them in any case, so each named value
 * survives the round trip. Reading never reports failure to its caller: unknown text becomes the
 * default value and leaves only a debug message.
 */
#include "serversiteproperties.h"

#include <QDebug>

// These are statics of this file, so initialisers of statics in other files must not count on them
// being set yet.
const QString ServerSiteProperties::JSON_ALL_SERVERS_DETAIL = QStringLiteral("all-servers-details");
const QString ServerSiteProperties::JSON_SERVER_ID = QStringLiteral("ServerId");
const QString ServerSiteProperties::JSON_SERVER_COUNTRY_CODE = QStringLiteral("CountryCode");
const QString ServerSiteProperties::JSON_SERVER_COUNTRY = QStringLiteral("Country");
const QString ServerSiteProperties::JSON_SERVER_CITY = QStringLiteral("City");
const QString ServerSiteProperties::JSON_TUNNEL_TYPE = QStringLiteral("TunnelType");
const QString ServerSiteProperties::JSON_CONNECTVIA = QStringLiteral("ConnectVia");
// The singular and plural keys differ by one letter, here and for the ports, and are separate
// entries; a mix-up compiles and simply finds no value.
const QString ServerSiteProperties::JSON_CIPHER = QStringLiteral("Cipher");
const QString ServerSiteProperties::JSON_CIPHERS = QStringLiteral("Ciphers");
const QString ServerSiteProperties::JSON_PORT = QStringLiteral("Port");
const QString ServerSiteProperties::JSON_PORTS = QStringLiteral("Ports");
const QString ServerSiteProperties::JSON_AUTH = QStringLiteral("auth");
const QString ServerSiteProperties::JSON_STUNNEL_PORT = QStringLiteral("stunnel-Port");
const QString ServerSiteProperties::JSON_STEALTH_SUPPORT = QStringLiteral("Stealth");
const QString ServerSiteProperties::JSON_OBFUSCATED_SUPPORT = QStringLiteral("obfuscated-supported");
// This key ends in "IP" while the two below use "Ip"; JSON object lookup is case-sensitive, so
// "pinnedIp" would not find it.
const QString ServerSiteProperties::JSON_PINNED_IP = QStringLiteral("pinnedIP");
const QString ServerSiteProperties::JSON_DEDICATED_IP = QStringLiteral("dedicatedIp");
const QString ServerSiteProperties::JSON_PINNED_IP_ENABLED = QStringLiteral("pinnedIpEnabled");
const QString ServerSiteProperties::JSON_DEDICATED_OPENCONNECT_PORT = QStringLiteral("dedicatedOpenConnectPort");
const QString ServerSiteProperties::JSON_DEDICATED_WIREGUARD_PORT = QStringLiteral("dedicatedWireGuardPort");
const QString ServerSiteProperties::JSON_ISOPENVPNSUPPORTED = QStringLiteral("isOpenVpnSupported");
const QString ServerSiteProperties::JSON_ISOPENCONNECTSUPPORTED = QStringLiteral("isOpenConnectSupported");
const QString ServerSiteProperties::JSON_ISWIREGUARDSUPPORTED = QStringLiteral("isWireGuardSupported");
const QString ServerSiteProperties::JSON_OPENVPNCONNECTION = QStringLiteral("openVpnConnection");
const QString ServerSiteProperties::JSON_OPENCONNECTCONNECTION = QStringLiteral("openConnectConnection");
const QString ServerSiteProperties::JSON_WIREGUARDCONNECTION = QStringLiteral("wireGuardConnection");
// Wraps a single record: each element of the server array is an object holding the record under
// this key.
const QString ServerSiteProperties::JSON_SERVER_DETAIL = QStringLiteral("server-detail");
const QString ServerSiteProperties::JSON_LOCAL_SHADOWSOCK_PORTS = QStringLiteral("shodowsock-ports");
const QString ServerSiteProperties::JSON_PROXY_TYPE = QStringLiteral("proxy-type");
const QString ServerSiteProperties::JSON_WSTUNNELPORTS = QStringLiteral("wstunnel-ports");
const QString ServerSiteProperties::JSON_WSTUNNELSUPPORTEDPORTS = QStringLiteral("wstunnel-supported-ports");
const QString ServerSiteProperties::JSON_HAS_FAVORITE = QStringLiteral("favorite");

QString ServerSiteProperties::protocolToString(Protocol protocol)
{
    // Any value other than TCP gives "UDP", the same default that protocolFromString() falls back
    // to.
    return protocol == TCP ? QStringLiteral("TCP") : QStringLiteral("UDP");
}

ServerSiteProperties::Protocol ServerSiteProperties::protocolFromString(const QString& text)
{
    // Only case is evened out, not spaces: "Tcp" gives TCP, but " tcp" falls through to UDP.
    const QString upper = text.toUpper();
    if (upper == QLatin1String("UDP")) {
        return UDP;
    }
    if (upper == QLatin1String("TCP")) {
        return TCP;
    }
    qDebug() << "Error: Protocol unknown -> switching back to default value UDP";
    return UDP;
}

QString ServerSiteProperties::proxyToString(ProxyType proxyType)
{
    // There is no default label, so compilers that check enum switches can point out a new proxy
    // type that lacks a case. PROXY_DIRECT shares the final return with values outside the
    // enumeration.
    switch (proxyType) {
    case PROXY_STEALTH: return QStringLiteral("PROXY_STEALTH");
    case PROXY_CUSTOM: return QStringLiteral("PROXY_CUSTOM");
    case PROXY_DIRECT: break;
    }
    return QStringLiteral("PROXY_DIRECT");
}

ServerSiteProperties::ProxyType ServerSiteProperties::proxyFromString(const QString& text)
{
    // QString::toUpper() ignores the user's locale, so the "i" in "proxy_direct" becomes a plain
    // "I" even on a Turkish system.
    const QString upper = text.toUpper();
    // Comparing with proxyToString() keeps the names in one place. For "proxy_custom" the first
    // two types fail and the third matches. A new type must be added to this list as well as to
    // the switch, or its own name would be read back as PROXY_DIRECT.
    for (const ProxyType type : {PROXY_DIRECT, PROXY_STEALTH, PROXY_CUSTOM}) {
        if (upper == proxyToString(type)) {
            return type;
        }
    }
    // Empty text ends here too; the message shows the text as received, before upper-casing.
    qDebug() << "Error: Proxy unknown -> switching back to default value PROXY_DIRECT " << text;
    return PROXY_DIRECT;
}
