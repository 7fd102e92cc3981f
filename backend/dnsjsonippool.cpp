/*
 * Looks up one host name in a DNS file and offers one address of the result at a time. The loader
 * function chosen by the factory methods decides which file is read; the subclasses add only a
 * prefix to the text form. Resolving fills m_addresses, and m_position marks the address that
 * getFirstIp() hands out until the next shuffle.
 */
#include "dnsjsonippool.h"

#include <QDebug>
#include <QRandomGenerator64>

DnsJsonIpPool::DnsJsonIpPool(const QString& hostName, Loader loader)
    : IpPoolInterface(LOCAL_LOOKUP)
    , m_hostName(hostName)
    , m_loader(loader)
{
    resolveHostname();
}

void DnsJsonIpPool::resolveHostname()
{
    // A null loader gives an empty list instead of a call through it.
    m_addresses = m_loader ? m_loader().resolve(m_hostName) : QList<QHostAddress>();
}

bool DnsJsonIpPool::hasAddress() const
{
    // Judges the address at the current position, the one getFirstIp() would return, not the rest
    // of the list.
    return !m_addresses.isEmpty() && isValidIpAddress(getFirstIp());
}

QHostAddress DnsJsonIpPool::getFirstIp() const
{
    if (m_addresses.isEmpty()) {
        qDebug() << "DnsJsonIpPool Warning: IpPool list is empty";
        return QHostAddress();
    }
    const QHostAddress address = m_addresses.at(m_position);
    qDebug() << "DnsJsonIpPool: getFirstIp" << address;
    return address;
}

void DnsJsonIpPool::shuffleIps()
{
    resolveHostname();
    // An empty list keeps the position: it is not used while empty.
    if (!m_addresses.isEmpty()) {
        // The draw follows the reload because the list may have shrunk: with three addresses the
        // bound of 3 gives 0, 1 or 2, which keeps m_position a valid index for at().
        m_position = quint32(QRandomGenerator64::global()->bounded(quint64(m_addresses.size())));
    }
}

QString DnsJsonIpPool::getHostName()
{
    return m_hostName;
}

QString DnsJsonIpPool::toString() const
{
    QString text = QStringLiteral("Type: ") + getTypeName() + QLatin1Char('\n');
    for (int i = 0; i < m_addresses.size(); ++i) {
        text += QStringLiteral("Ip %1 : %2\n").arg(i).arg(m_addresses.at(i).toString());
    }
    if (!m_addresses.isEmpty()) {
        text += QStringLiteral("First Ip %1 at position %2\n").arg(m_addresses.at(m_position).toString()).arg(m_position);
    }
    return text;
}

QSharedPointer<IpPoolInterface> DnsJsonIpPool::getLocalLookupIpPoolFromCache(const QString& hostName)
{
    return QSharedPointer<IpPoolInterface>(new DnsJsonCacheIpPool(hostName, &DnsJson::getLocalDnsCache));
}

QSharedPointer<IpPoolInterface> DnsJsonIpPool::getLocalLookupIpPoolFromConfig(const QString& hostName)
{
    return QSharedPointer<IpPoolInterface>(new DnsJsonConfigIpPool(hostName, &DnsJson::getDefaultDnsJson));
}

QString DnsJsonCacheIpPool::toString() const
{
    return QStringLiteral("FROM_CACHE ") + DnsJsonIpPool::toString();
}

QString DnsJsonConfigIpPool::toString() const
{
    return QStringLiteral("FROM_CONFIG ") + DnsJsonIpPool::toString();
}
