#pragma once

#include "model/serversiteproperties.h"

#include <QList>
#include <QSet>
#include <QString>

// One OpenVPN offer of a front-end server-site record.
class OpenVpnConnectionDetails
{
public:
    OpenVpnConnectionDetails() = default;
    OpenVpnConnectionDetails(ServerSiteProperties::Protocol protocol, const QList<QString>& ciphers, int port,
                             const QString& auth, int stunnelPort, bool obfuscated);

    ServerSiteProperties::Protocol getProtocol() const { return m_protocol; }
    QList<QString> getCiphers() const { return m_ciphers; }
    int getPort() const { return m_port; }
    QString getAuth() const { return m_auth; }
    int getStunnelPort() const { return m_stunnelPort; }
    bool isObfuscated() const { return m_obfuscated; }

    void addCipher(const QString& cipher) { m_ciphers.append(cipher); }

private:
    ServerSiteProperties::Protocol m_protocol = ServerSiteProperties::UDP;
    QList<QString> m_ciphers;
    int m_port = 0;
    QString m_auth;
    int m_stunnelPort = 0;
    bool m_obfuscated = false;
};

// The OpenVPN side of a front-end server-site record: its offers, whether
// the site can be reached through a local shadowsocks proxy, and the
// shadowsocks server ports.
class OpenVpnConnection
{
public:
    OpenVpnConnection() = default;
    OpenVpnConnection(const QList<OpenVpnConnectionDetails>& details, bool stealthSupported,
                      const QSet<int>& localShadowSocksPorts);

    QList<OpenVpnConnectionDetails> getOpenVpnConnectionDetails() const { return m_details; }
    // The protocols of the offers, each once, in order of first appearance.
    QList<ServerSiteProperties::Protocol> getSupportedProtocols() const;
    bool isStealth() const { return m_stealthSupported; }
    QSet<int> getLocalShadowSocksPorts() const { return m_localShadowSocksPorts; }

    void addOpenVpnConnectionDetails(const OpenVpnConnectionDetails& details) { m_details.append(details); }
    void setIsStealthSupported(bool supported) { m_stealthSupported = supported; }

private:
    QList<OpenVpnConnectionDetails> m_details;
    bool m_stealthSupported = false;
    QSet<int> m_localShadowSocksPorts;
};
