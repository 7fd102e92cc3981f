#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

class QSettings;

// Which DNS manager the back end uses. One static instance per kind,
// passed around by pointer and never copied.
class DnsManagerPreference
{
public:
    enum Type : int { DEFAULT = 0, LINUX_RESOLV_CONF = 1, LINUX_SYSTEMD = 2 };

    DnsManagerPreference(const DnsManagerPreference&) = delete;
    DnsManagerPreference& operator=(const DnsManagerPreference&) = delete;

    virtual QString displayName() const = 0;
    virtual QString getSettingsKey() const = 0;

    // The choices this platform offers: the default one alone.
    static QList<DnsManagerPreference*> ALL_DNSMANAGER_SETTINGS();
    static DnsManagerPreference* DEFAULT_DNSMANAGER_SETTINGS();
    static DnsManagerPreference* LINUX_RESOLV_CONF_DNSMANAGER_SETTINGS();
    static DnsManagerPreference* LINUX_SYSTEMD_DNSMANAGER_SETTINGS();

    // The offered choice stored under SETTINGS_KEY in the current group,
    // else the default one. Never null.
    static DnsManagerPreference* readFrom(const QSettings& settings);
    void writeTo(QSettings& settings) const;

    Type getType() const { return type; }

    static const QString SETTINGS_KEY;

protected:
    constexpr explicit DnsManagerPreference(Type managerType) : type(managerType) {}
    ~DnsManagerPreference() = default;

private:
    const Type type;
};

class DefaultDnsManagerSettings final : public DnsManagerPreference
{
public:
    QString displayName() const override { return QStringLiteral("Default"); }
    QString getSettingsKey() const override { return QStringLiteral("default"); }
    static DefaultDnsManagerSettings INSTANCE;

private:
    constexpr DefaultDnsManagerSettings() : DnsManagerPreference(DEFAULT) {}
};

class LinuxResolvConfDnsManagerSettings final : public DnsManagerPreference
{
public:
    QString displayName() const override { return QStringLiteral("/etc/resolv.conf"); }
    QString getSettingsKey() const override { return QStringLiteral("linux_resolv_conf"); }
    static LinuxResolvConfDnsManagerSettings INSTANCE;

private:
    constexpr LinuxResolvConfDnsManagerSettings() : DnsManagerPreference(LINUX_RESOLV_CONF) {}
};

class LinuxSystemDDnsManagerSettings final : public DnsManagerPreference
{
public:
    QString displayName() const override { return QStringLiteral("systemd-resolved"); }
    QString getSettingsKey() const override { return QStringLiteral("linux_system_d"); }
    static LinuxSystemDDnsManagerSettings INSTANCE;

private:
    constexpr LinuxSystemDDnsManagerSettings() : DnsManagerPreference(LINUX_SYSTEMD) {}
};

// Selector items keep the chosen manager in a QVariant.
Q_DECLARE_METATYPE(DnsManagerPreference*)
