#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

class HalvorenServerSite;

// One dedicated IP address of the account, as the account configuration
// response lists it under "ips": a plain dedicated server or a
// port-forwarding one. It becomes a dedicated-IP server site managed by the
// service.
class DedicatedIp
{
public:
    DedicatedIp(const QString& dedicated, int port, const QString& protocol, const QString& server,
                const QString& dedicatedType, bool openVpnSupported, bool openConnectSupported,
                bool wireGuardSupported, int wireGuardPort, const QByteArray& wireGuardPrivateKey);

    // Throws HalvorenApiException when "Dedicated" or "server" is present
    // but no text.
    static DedicatedIp getDedicatedIpFromJson(const QJsonObject& json);
    // Two entries of one address; throws HalvorenApiException when their
    // addresses or servers differ.
    static DedicatedIp mergeDedicatedIp(const DedicatedIp& a, const DedicatedIp& b);

    // Country "__A" for a dedicated entry, "__B" for a port-forwarding one,
    // "???" for any other; the server's name is the city.
    HalvorenServerSite getHalvorenServerSite() const;
    HalvorenServerSite getHalvorenServerSite(const QString& countryCode, const QString& cityName) const;

    QString getDedicated() const { return m_dedicated; }
    // 0: any port.
    int getPort() const { return m_port; }
    // Empty: any protocol.
    QString getProtocol() const { return m_protocol; }
    QString getServer() const { return m_server; }
    QString getDedicatedType() const { return m_dedicatedType; }
    bool isDedicatedIpType() const;
    bool isPortForwardType() const;
    bool isOpenVpnSupported() const { return m_openVpnSupported; }
    bool isOpenConnectSupported() const { return m_openConnectSupported; }
    bool isWireGuardSupported() const { return m_wireGuardSupported; }
    int getWireGuardPort() const { return m_wireGuardPort; }
    QByteArray getWireGuardPrivateKey() const { return m_wireGuardPrivateKey; }
    bool hasCustomWireGuardPrivateKey() const { return !m_wireGuardPrivateKey.isEmpty(); }

    // The WireGuard port of an entry that names none.
    static constexpr int DEFAULT_WIREGUARD_PORT = 1443;

    static const QString IPS_KEY_DEDICATED;
    static const QString IPS_KEY_PORT;
    static const QString IPS_KEY_PORTS;
    static const QString IPS_KEY_PROTOCOL;
    static const QString IPS_KEY_SERVER;
    static const QString IPS_KEY_TYPE;
    static const QString IPS_KEY_TYPE_DEDICATED;
    static const QString IPS_KEY_TYPE_PORTFORWARD;
    static const QString IPS_TUNNEL_TYPES;
    static const QString IPS_WIREGUARD_PORT;
    static const QString IPS_WIREGUARD_CUSTOM_PRIVATE_KEY;
    static const QString OPENVPN_FIELD_NAME;
    static const QString OPENCONNECT_FIELD_NAME;
    static const QString WIREGUARD_FIELD_NAME;

private:
    QString m_dedicated;
    int m_port;
    QString m_protocol;
    QString m_server;
    QString m_dedicatedType;
    bool m_openVpnSupported;
    bool m_openConnectSupported;
    bool m_wireGuardSupported;
    int m_wireGuardPort;
    QByteArray m_wireGuardPrivateKey;
};
