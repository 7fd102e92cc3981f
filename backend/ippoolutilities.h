#pragma once

#include <QHostAddress>
#include <QList>
#include <QSharedPointer>
#include <QString>

class ShuffleIpPoolList;

// Turns a list of remote server names (host names or address literals) into
// pools: one DNS-file pool per host name, then one static pool of the
// literals. Nothing is shuffled yet; the caller calls shuffleIps().
class IpPoolUtilities
{
public:
    static QSharedPointer<ShuffleIpPoolList> getShuffleIpPoolListFromConfig(const QList<QString>& remotes);
    static QSharedPointer<ShuffleIpPoolList> getShuffleIpPoolListFromCache(const QList<QString>& remotes);
    static QList<QString> filterRealHostNameFromRemoteServers(const QList<QString>& remotes);
    static QList<QHostAddress> filterIPsFromRemoteServers(const QList<QString>& remotes);
};
