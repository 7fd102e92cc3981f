#pragma once

#include <QList>
#include <QString>

class BackendSettings;

// The name servers the user chose for each DNS stage: at the back end's
// start, before a tunnel program starts, and once the tunnel is up.
class DnsStages
{
public:
    static QList<QString> getStartupDns(BackendSettings& settings);
    static QList<QString> getOnConnectDns(BackendSettings& settings);
    static QList<QString> getAfterConnectDns(BackendSettings& settings);
};
