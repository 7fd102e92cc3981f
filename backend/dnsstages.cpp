/*
 * Maps each connection stage to the name servers of the action stored for it in the settings;
 * nothing is kept here, so each call asks the settings again.
 */
#include "dnsstages.h"

#include "config/backendsettings.h"

QList<QString> DnsStages::getStartupDns(BackendSettings& settings)
{
    return settings.getDnsPreferenceActionOnStart().getNameServerDNSs();
}

QList<QString> DnsStages::getOnConnectDns(BackendSettings& settings)
{
    return settings.getDnsPreferenceActionBeforeConnect().getNameServerDNSs();
}

QList<QString> DnsStages::getAfterConnectDns(BackendSettings& settings)
{
    return settings.getDnsPreferenceActionAfterConnect().getNameServerDNSs();
}
