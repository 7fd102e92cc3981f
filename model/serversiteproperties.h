#pragma once

#include <QString>

// Enumerations and JSON keys of a server site, shared by the front end's
// record and the back end's sites. The keys keep their mixed case and
// spelling: peers compare them exactly.
class ServerSiteProperties
{
public:
    enum Protocol { UDP = 0, TCP = 1 };
    enum ProxyType { PROXY_DIRECT = 0, PROXY_STEALTH = 1, PROXY_CUSTOM = 2 };

    ServerSiteProperties() = delete;

    static QString protocolToString(Protocol protocol);
    // Any case of "UDP" or "TCP"; anything else is UDP.
    static Protocol protocolFromString(const QString& text);
    static QString proxyToString(ProxyType proxyType);
    // Any case of the three names; anything else is PROXY_DIRECT.
    static ProxyType proxyFromString(const QString& text);

    static const QString JSON_ALL_SERVERS_DETAIL;
    static const QString JSON_SERVER_ID;
    static const QString JSON_SERVER_COUNTRY_CODE;
    static const QString JSON_SERVER_COUNTRY;
    static const QString JSON_SERVER_CITY;
    static const QString JSON_TUNNEL_TYPE;
    static const QString JSON_CONNECTVIA;
    static const QString JSON_CIPHER;
    static const QString JSON_CIPHERS;
    static const QString JSON_PORT;
    static const QString JSON_PORTS;
    static const QString JSON_AUTH;
    static const QString JSON_STUNNEL_PORT;
    static const QString JSON_STEALTH_SUPPORT;
    static const QString JSON_OBFUSCATED_SUPPORT;
    static const QString JSON_PINNED_IP;
    static const QString JSON_DEDICATED_IP;
    static const QString JSON_PINNED_IP_ENABLED;
    static const QString JSON_DEDICATED_OPENCONNECT_PORT;
    static const QString JSON_DEDICATED_WIREGUARD_PORT;
    static const QString JSON_ISOPENVPNSUPPORTED;
    static const QString JSON_ISOPENCONNECTSUPPORTED;
    static const QString JSON_ISWIREGUARDSUPPORTED;
    static const QString JSON_OPENVPNCONNECTION;
    static const QString JSON_OPENCONNECTCONNECTION;
    static const QString JSON_WIREGUARDCONNECTION;
    static const QString JSON_SERVER_DETAIL;
    static const QString JSON_LOCAL_SHADOWSOCK_PORTS;
    static const QString JSON_PROXY_TYPE;
    static const QString JSON_WSTUNNELPORTS;
    static const QString JSON_WSTUNNELSUPPORTEDPORTS;
    static const QString JSON_HAS_FAVORITE;
};
