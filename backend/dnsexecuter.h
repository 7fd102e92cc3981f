#pragma once

#include <QList>
#include <QSharedPointer>
#include <QString>

class VpnInterface;

// Sets name servers as the after-connect DNS stage: what the DNS guard asks
// for when the servers in force have drifted.
class DnsExecuter
{
public:
    virtual ~DnsExecuter() = default;
    virtual void pushAfterConnect(QSharedPointer<VpnInterface> interface, const QList<QString>& servers) = 0;
};
