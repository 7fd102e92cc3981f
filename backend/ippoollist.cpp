/*
 * Treats several pools as one by passing calls on to the members in list order, so prepending a
 * pool gives it precedence over those already there.
 */
#include "ippoollist.h"

IpPoolList::IpPoolList()
    : IpPoolInterface(POOL_LIST)
{
}

bool IpPoolList::hasAddress() const
{
    for (const auto& pool : m_pools) {
        if (pool->hasAddress()) {
            return true;
        }
    }
    return false;
}

QHostAddress IpPoolList::getFirstIp() const
{
    for (const auto& pool : m_pools) {
        // Asking first lets an empty pool be passed over, so that a later one gets its turn.
        if (pool->hasAddress()) {
            return pool->getFirstIp();
        }
    }
    return QHostAddress();
}

void IpPoolList::shuffleIps()
{
    for (const auto& pool : m_pools) {
        // Each member picks anew within itself; the order of the pools stays.
        pool->shuffleIps();
    }
}

QString IpPoolList::toString() const
{
    QString text = QStringLiteral("List Starting\n");
    for (int i = 0; i < m_pools.size(); ++i) {
        text += QStringLiteral("List %1 : ").arg(i) + m_pools.at(i)->toString();
    }
    text += QStringLiteral("List Complete\n");
    return text;
}

void IpPoolList::prependIpPoolInterface(QSharedPointer<IpPoolInterface> pool)
{
    // The loops dereference the members without a test, so null pools are dropped on entry.
    if (pool) {
        m_pools.prepend(pool);
    }
}

void IpPoolList::appendIpPoolInterface(QSharedPointer<IpPoolInterface> pool)
{
    if (pool) {
        m_pools.append(pool);
    }
}

void IpPoolList::resetIpPoolList()
{
    m_pools.clear();
}
