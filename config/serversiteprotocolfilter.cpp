/*
 * Restricts OpenVPN offers to one protocol and builds the list of such restrictions to choose
 * from. An empty protocol means no restriction, and other names are normalised on entry because
 * the later comparisons are exact.
 */
#include "serversiteprotocolfilter.h"

#include "model/serversiteproperties.h"

#include <algorithm>

const QString ServerSiteProtocolFilter::ANYPROTOCOL = QStringLiteral("Any");

ServerSiteProtocolFilter::ServerSiteProtocolFilter(const QString& protocol)
{
    // The word shown for no restriction is not accepted as input: "Any" would be treated as an
    // unknown protocol name, so pass empty text instead.
    if (!protocol.isEmpty()) {
        m_protocol = ServerSiteProperties::protocolToString(ServerSiteProperties::protocolFromString(protocol));
    }
}

QString ServerSiteProtocolFilter::displayString() const
{
    return isAny() ? ANYPROTOCOL : m_protocol;
}

void ServerSiteProtocolFilter::filterConfigCiphers(QList<OpenVpnConfigCipher>& ciphers) const
{
    if (isAny()) {
        return;
    }
    ciphers.removeIf([this](const OpenVpnConfigCipher& cipher) { return cipher.getProtocol() != m_protocol; });
}

bool ServerSiteProtocolFilter::supportsProtocol(const QString& protocol) const
{
    return isAny() || protocol == m_protocol;
}

QList<ServerSiteProtocolFilter>
ServerSiteProtocolFilter::createProtocolFilterList(const QList<OpenVpnConfigCipher>& ciphers)
{
    QStringList protocols;
    for (const OpenVpnConfigCipher& cipher : ciphers) {
        protocols.append(cipher.getProtocol());
    }
    // Sorting brings equal names together, which std::unique needs: UDP, TCP, UDP becomes TCP,
    // UDP.
    std::sort(protocols.begin(), protocols.end());
    protocols.erase(std::unique(protocols.begin(), protocols.end()), protocols.end());

    QList<ServerSiteProtocolFilter> filters{ServerSiteProtocolFilter()};
    for (const QString& protocol : protocols) {
        filters.append(ServerSiteProtocolFilter(protocol));
    }
    return filters;
}
