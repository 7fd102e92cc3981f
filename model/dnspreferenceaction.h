#pragma once

#include "model/dnslistentry.h"

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

class QSettings;

// What is done with the system's DNS servers at one moment: when the
// application starts, before connecting or after connecting. Each moment
// keeps its action in a group of its own.
class DnsPreferenceAction
{
public:
    enum DnsPreference : int { NONE = 0, CUSTOM = 1, PUSHED = 2, VPN = 3, AD_BLOCKING = 4 };

    // NONE with an empty, editable entry.
    DnsPreferenceAction();
    // That kind with an empty, editable entry.
    explicit DnsPreferenceAction(DnsPreference preference);
    // CUSTOM with that entry.
    explicit DnsPreferenceAction(const DnsListEntry& entry);
    DnsPreferenceAction(DnsPreference preference, const DnsListEntry& entry);

    static DnsPreferenceAction getDnsPreferenceActionNone();
    static DnsPreferenceAction getDnsPreferenceActionPushed();
    static DnsPreferenceAction getDnsPreferenceActionCustom(const DnsListEntry& entry);
    static DnsPreferenceAction getDnsPreferenceActionVpn();
    static DnsPreferenceAction getDnsPreferenceActionAdBlocking();
    // Offered for the after-connect moment besides the DNS list: VPN, then
    // ad blocking.
    static QList<DnsPreferenceAction> getAdditionalDnsPreferenceActionForAfterConnected();

    DnsPreference getPreference() const { return m_preference; }
    QString getDisplayName() const;
    // The servers to set: the entry's for CUSTOM, VPN and AD_BLOCKING,
    // none otherwise.
    QStringList getNameServerDNSs() const;
    DnsListEntry getDnsListEntry() const { return m_entry; }

    // In the given group of the settings' current group. An absent action
    // reads as PUSHED for "dns-action-afterconnect", NONE elsewhere.
    static DnsPreferenceAction readFrom(QSettings& settings, const QString& group);
    void writeTo(QSettings& settings, const QString& group) const;
    // Older stores could switch the after-connect DNS off; it becomes the
    // pushed DNS. The settings must stand in the root group "dns".
    static void migrateFromSettingsVersion6(QSettings& settings);

    bool operator==(const DnsPreferenceAction& other) const;
    bool operator!=(const DnsPreferenceAction& other) const { return !(*this == other); }

    static const QString GROUP_ON_START;
    static const QString GROUP_BEFORE_CONNECT;
    static const QString GROUP_AFTER_CONNECT;
    static const QString KEY_PREFERENCE;
    static const QString KEY_ENTRY_NAME;
    static const QString KEY_ENTRY_DNS1;
    static const QString KEY_ENTRY_DNS2;
    static const QString KEY_ENTRY_ISEDITABLE;

private:
    static QString storedText(DnsPreference preference);

    DnsPreference m_preference = NONE;
    DnsListEntry m_entry;
};

Q_DECLARE_METATYPE(DnsPreferenceAction)
