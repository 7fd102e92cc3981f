/*
 * Fills the OpenVPN part of a server-site record, storing its offers as given, and works out from
 * them which protocols the site supports.
 */
#include "openvpnconnection.h"

OpenVpnConnectionDetails::OpenVpnConnectionDetails(ServerSiteProperties::Protocol protocol,
                                                   const QList<QString>& ciphers, int port, const QString& auth,
                                                   int stunnelPort, bool obfuscated)
    : m_protocol(protocol)
    , m_ciphers(ciphers)
    , m_port(port)
    , m_auth(auth)
    , m_stunnelPort(stunnelPort)
    , m_obfuscated(obfuscated)
{
}

OpenVpnConnection::OpenVpnConnection(const QList<OpenVpnConnectionDetails>& details, bool stealthSupported,
                                     const QSet<int>& localShadowSocksPorts)
    : m_details(details)
    , m_stealthSupported(stealthSupported)
    , m_localShadowSocksPorts(localShadowSocksPorts)
{
}

// Worked out anew on each call, so offers added later count too; without offers the list is empty.
QList<ServerSiteProperties::Protocol> OpenVpnConnection::getSupportedProtocols() const
{
    QList<ServerSiteProperties::Protocol> protocols;
    for (const OpenVpnConnectionDetails& details : m_details) {
        // Searching the list keeps the order, which a QSet would lose: offers for UDP, TCP and UDP
        // again give UDP, TCP.
        if (!protocols.contains(details.getProtocol())) {
            protocols.append(details.getProtocol());
        }
    }
    return protocols;
}
