/*
 * Splits remote server names by whether they parse as an IP address and builds the pool list from
 * the two halves. Both public builders share build() and differ only in the lookup function, which
 * fixes the DNS file behind each host's pool.
 */
#include "ippoolutilities.h"

#include "backend/dnsjsonippool.h"
#include "backend/shuffleippoollist.h"
#include "backend/staticippool.h"

namespace {
QSharedPointer<ShuffleIpPoolList> build(const QList<QString>& remotes,
                                        QSharedPointer<IpPoolInterface> (*lookup)(const QString&))
{
    QSharedPointer<ShuffleIpPoolList> list(new ShuffleIpPoolList);
    for (const QString& host : IpPoolUtilities::filterRealHostNameFromRemoteServers(remotes)) {
        list->appendIpPoolInterface(lookup(host));
    }
    list->appendIpPoolInterface(
        QSharedPointer<IpPoolInterface>(new StaticIpPool(IpPoolUtilities::filterIPsFromRemoteServers(remotes))));
    return list;
}
} // namespace

QSharedPointer<ShuffleIpPoolList> IpPoolUtilities::getShuffleIpPoolListFromConfig(const QList<QString>& remotes)
{
    return build(remotes, &DnsJsonIpPool::getLocalLookupIpPoolFromConfig);
}

QSharedPointer<ShuffleIpPoolList> IpPoolUtilities::getShuffleIpPoolListFromCache(const QList<QString>& remotes)
{
    return build(remotes, &DnsJsonIpPool::getLocalLookupIpPoolFromCache);
}

QList<QString> IpPoolUtilities::filterRealHostNameFromRemoteServers(const QList<QString>& remotes)
{
    QList<QString> hosts;
    for (const QString& remote : remotes) {
        // A text that QHostAddress cannot parse becomes a null address and counts as a host name;
        // nothing checks it further, and repeated names stay.
        if (QHostAddress(remote).isNull()) {
            hosts.append(remote);
        }
    }
    return hosts;
}

QList<QHostAddress> IpPoolUtilities::filterIPsFromRemoteServers(const QList<QString>& remotes)
{
    QList<QHostAddress> addresses;
    for (const QString& remote : remotes) {
        const QHostAddress address(remote);
        if (!address.isNull()) {
            addresses.append(address);
        }
    }
    return addresses;
}
