#pragma once

#include <QMetaType>
#include <QString>

class QSettings;

// What to do, at the next start, with DNS settings that were saved before
// a tunnel changed them and are still saved (the tunnel ended abnormally).
class DnsRecoveryPreference
{
public:
    enum RecoverDNSSettings : int { AUTO_RECOVER = 0, FORGET = 1 };

    DnsRecoveryPreference() = default;
    explicit DnsRecoveryPreference(RecoverDNSSettings preference);

    static DnsRecoveryPreference getDnsRecoveryPreferenceAutoRecover();
    static DnsRecoveryPreference getDnsRecoveryPreferenceForget();

    RecoverDNSSettings getRecoverDnsSettingsPreference() const { return m_preference; }
    QString getDisplayName() const;

    // The key SETTINGS_KEY, relative to the root of the store.
    static DnsRecoveryPreference readFrom(QSettings& settings);
    void writeTo(QSettings& settings) const;

    // Older stores could ask the user at start; that choice is gone and
    // reads as automatic recovery.
    static bool isMigrationFromSettingsVersion7Necessary(const QSettings& settings);
    static void migrateFromSettingsVersion7(QSettings& settings);

    bool operator==(const DnsRecoveryPreference& other) const { return m_preference == other.m_preference; }
    bool operator!=(const DnsRecoveryPreference& other) const { return !(*this == other); }

    static const QString SETTINGS_KEY;

private:
    RecoverDNSSettings m_preference = AUTO_RECOVER;
};

Q_DECLARE_METATYPE(DnsRecoveryPreference)
