/*
 * Maps the stored text of a DNS manager choice to a static object and back. Every pointer handed
 * out here refers to one of three static instances, so callers may compare pointers and must not
 * delete them.
 */
#include "dnsmanagerpreference.h"

#include <QSettings>

// Constant-initialised: usable from any static initialiser, never destroyed.
constinit DefaultDnsManagerSettings DefaultDnsManagerSettings::INSTANCE;
constinit LinuxResolvConfDnsManagerSettings LinuxResolvConfDnsManagerSettings::INSTANCE;
constinit LinuxSystemDDnsManagerSettings LinuxSystemDDnsManagerSettings::INSTANCE;

const QString DnsManagerPreference::SETTINGS_KEY = QStringLiteral("dns-manager-preference");

QList<DnsManagerPreference*> DnsManagerPreference::ALL_DNSMANAGER_SETTINGS()
{
    // The Linux managers exist for stores written elsewhere; this platform
    // has one way to set DNS servers.
    return {DEFAULT_DNSMANAGER_SETTINGS()};
}

DnsManagerPreference* DnsManagerPreference::DEFAULT_DNSMANAGER_SETTINGS()
{
    return &DefaultDnsManagerSettings::INSTANCE;
}

DnsManagerPreference* DnsManagerPreference::LINUX_RESOLV_CONF_DNSMANAGER_SETTINGS()
{
    return &LinuxResolvConfDnsManagerSettings::INSTANCE;
}

DnsManagerPreference* DnsManagerPreference::LINUX_SYSTEMD_DNSMANAGER_SETTINGS()
{
    return &LinuxSystemDDnsManagerSettings::INSTANCE;
}

DnsManagerPreference* DnsManagerPreference::readFrom(const QSettings& settings)
{
    const QString key = settings.value(SETTINGS_KEY, QString()).toString();
    // Only the offered managers are searched. A store holding "linux_resolv_conf" therefore
    // matches nothing and yields the default, just as an absent key or unknown text does.
    for (DnsManagerPreference* preference : ALL_DNSMANAGER_SETTINGS()) {
        if (preference->getSettingsKey() == key) {
            return preference;
        }
    }
    return DEFAULT_DNSMANAGER_SETTINGS();
}

void DnsManagerPreference::writeTo(QSettings& settings) const
{
    // The text is stored rather than the enum number, so renumbering Type would not disturb
    // existing stores.
    settings.setValue(SETTINGS_KEY, getSettingsKey());
}
