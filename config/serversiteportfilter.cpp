/*
 * Restricts OpenVPN offers to one port and builds the list of such restrictions to choose from.
 * Port 0 stands for no restriction throughout, so display and filtering both ask isAny first.
 */
#include "serversiteportfilter.h"

#include <QDebug>

#include <algorithm>

const QString ServerSitePortFilter::ANYPORT = QStringLiteral("Any");

ServerSitePortFilter::ServerSitePortFilter(int port)
    : m_port(port)
{
    // 0 passes and makes the same filter as the default constructor.
    if (port < 0 || port > 65535) {
        throw ServerSitePortFilterException(QStringLiteral("Wrong port detected: %1").arg(port));
    }
}

QString ServerSitePortFilter::displayString() const
{
    return isAny() ? ANYPORT : QString::number(m_port);
}

void ServerSitePortFilter::filterConfigCiphers(QList<OpenVpnConfigCipher>& ciphers) const
{
    if (isAny()) {
        return;
    }
    ciphers.removeIf([this](const OpenVpnConfigCipher& cipher) { return cipher.getPort() != m_port; });
}

QList<ServerSitePortFilter> ServerSitePortFilter::createPortFilterList(const QList<OpenVpnConfigCipher>& ciphers)
{
    QList<int> ports;
    for (const OpenVpnConfigCipher& cipher : ciphers) {
        ports.append(cipher.getPort());
    }
    // Sorted first because std::unique drops only neighbouring duplicates: 443, 1194, 443 becomes
    // 443, 1194.
    std::sort(ports.begin(), ports.end());
    ports.erase(std::unique(ports.begin(), ports.end()), ports.end());

    QList<ServerSitePortFilter> filters{ServerSitePortFilter()};
    for (const int port : ports) {
        // Caught per port, so an offer with a port out of range costs its own entry and not the
        // whole list.
        try {
            filters.append(ServerSitePortFilter(port));
        } catch (const ServerSitePortFilterException& e) {
            qDebug().noquote() << "ServerSitePortFilter could not be created: " + e.toString();
        }
    }
    return filters;
}
