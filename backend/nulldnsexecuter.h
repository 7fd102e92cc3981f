#pragma once

#include "backend/dnsexecuter.h"

// Logs the request and changes nothing.
class NullDnsExecuter : public DnsExecuter
{
public:
    void pushAfterConnect(QSharedPointer<VpnInterface> interface, const QList<QString>& servers) override;
};
