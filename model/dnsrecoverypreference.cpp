/*
 * Keeps a choice between two kinds of recovery as text under one key, treating everything but the
 * forget text as automatic recovery. A third, older text is known only to the migration, which
 * replaces it.
 */
#include "dnsrecoverypreference.h"

#include <QSettings>

const QString DnsRecoveryPreference::SETTINGS_KEY = QStringLiteral("dns/recover-dns-stack-on-connect");

namespace {
const QString TEXT_AUTO_RECOVER = QStringLiteral("autoRecover");
const QString TEXT_FORGET = QStringLiteral("forget");
const QString TEXT_ASK_ON_START = QStringLiteral("askOnStart");
} // namespace

DnsRecoveryPreference::DnsRecoveryPreference(RecoverDNSSettings preference)
    : m_preference(preference)
{
}

DnsRecoveryPreference DnsRecoveryPreference::getDnsRecoveryPreferenceAutoRecover()
{
    return DnsRecoveryPreference(AUTO_RECOVER);
}

DnsRecoveryPreference DnsRecoveryPreference::getDnsRecoveryPreferenceForget()
{
    return DnsRecoveryPreference(FORGET);
}

QString DnsRecoveryPreference::getDisplayName() const
{
    switch (m_preference) {
    case AUTO_RECOVER: return QStringLiteral("Auto recover");
    case FORGET: return QStringLiteral("No (forget information)");
    }
    return QString();
}

DnsRecoveryPreference DnsRecoveryPreference::readFrom(QSettings& settings)
{
    const QString text = settings.value(SETTINGS_KEY, TEXT_AUTO_RECOVER).toString();
    // Absent, unknown and "askOnStart" texts all become AUTO_RECOVER. The old choice cannot be
    // seen in the result, which is why the migration check compares the raw text instead.
    return DnsRecoveryPreference(text == TEXT_FORGET ? FORGET : AUTO_RECOVER);
}

void DnsRecoveryPreference::writeTo(QSettings& settings) const
{
    settings.setValue(SETTINGS_KEY, m_preference == FORGET ? TEXT_FORGET : TEXT_AUTO_RECOVER);
}

bool DnsRecoveryPreference::isMigrationFromSettingsVersion7Necessary(const QSettings& settings)
{
    return settings.value(SETTINGS_KEY, TEXT_AUTO_RECOVER).toString() == TEXT_ASK_ON_START;
}

void DnsRecoveryPreference::migrateFromSettingsVersion7(QSettings& settings)
{
    // Without this test a stored "forget" would be overwritten. After the rewrite the test fails,
    // so calling this again does nothing.
    if (isMigrationFromSettingsVersion7Necessary(settings)) {
        settings.setValue(SETTINGS_KEY, TEXT_AUTO_RECOVER);
    }
}
