#include "ippoolutilities.h"

#include "backend/shuffleippoollist.h"
#include "backend/staticippool.h"

namespace {
// Placeholder: the pools of the local DNS files come with the back-end
// core; host names give no address until then.
QSharedPointer<ShuffleIpPoolList> build(const QList<QString>& remotes, int)
{
    QSharedPointer<ShuffleIpPoolList> list(new ShuffleIpPoolList);
    list->appendIpPoolInterface(
        QSharedPointer<IpPoolInterface>(new StaticIpPool(IpPoolUtilities::filterIPsFromRemoteServers(remotes))));
    return list;
}
} // namespace

QSharedPointer<ShuffleIpPoolList> IpPoolUtilities::getShuffleIpPoolListFromConfig(const QList<QString>& remotes)
{
    return build(remotes, 0);
}

QSharedPointer<ShuffleIpPoolList> IpPoolUtilities::getShuffleIpPoolListFromCache(const QList<QString>& remotes)
{
    return build(remotes, 1);
}

QList<QString> IpPoolUtilities::filterRealHostNameFromRemoteServers(const QList<QString>& remotes)
{
    QList<QString> hosts;
    for (const QString& remote : remotes) {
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
