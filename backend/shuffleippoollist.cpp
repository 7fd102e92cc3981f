/*
 * Shuffles on two levels: first the order of the pools, then the base class's own shuffle.
 */
#include "shuffleippoollist.h"

#include <QRandomGenerator64>

void ShuffleIpPoolList::shuffleIps()
{
    // Fisher-Yates: every order equally likely.
    QRandomGenerator64* random = QRandomGenerator64::global();
    for (qsizetype i = m_pools.size() - 1; i > 0; --i) {
        // The bound is exclusive, so the +1 lets a pool stay in place. With three pools, j is
        // drawn from 0 to 2, then from 0 to 1: 3 * 2 = 6 orders.
        const qsizetype j = qsizetype(random->bounded(quint64(i) + 1));
        m_pools.swapItemsAt(i, j);
    }
    IpPoolList::shuffleIps();
}

QString ShuffleIpPoolList::toString() const
{
    return QStringLiteral("Shuffle ") + IpPoolList::toString();
}
