/*
 * Turns the DNS action of one moment into a list of servers, and stores it in a settings group as
 * a text for the kind plus four fields for the entry. The factories pair the built-in kinds with
 * their fixed entries, and readFrom goes back to them for VPN and ad blocking, using the stored
 * fields for a custom action alone. Reading and writing each close the group they open, so the
 * caller's current group is the same afterwards.
 */
#include "dnspreferenceaction.h"

#include <QDebug>
#include <QSettings>

const QString DnsPreferenceAction::GROUP_ON_START = QStringLiteral("dns-action-onstart");
const QString DnsPreferenceAction::GROUP_BEFORE_CONNECT = QStringLiteral("dns-action-beforeconnect");
const QString DnsPreferenceAction::GROUP_AFTER_CONNECT = QStringLiteral("dns-action-afterconnect");
const QString DnsPreferenceAction::KEY_PREFERENCE = QStringLiteral("dnspreference");
const QString DnsPreferenceAction::KEY_ENTRY_NAME = QStringLiteral("dnslistentry-name");
const QString DnsPreferenceAction::KEY_ENTRY_DNS1 = QStringLiteral("dnslistentry-dns1");
const QString DnsPreferenceAction::KEY_ENTRY_DNS2 = QStringLiteral("dnslistentry-dns2");
const QString DnsPreferenceAction::KEY_ENTRY_ISEDITABLE = QStringLiteral("dnslistentry-iseditable");

namespace {
// These texts are the stored form of the kind. Changing one sends existing stores into the last
// branch of readFrom, which yields PUSHED.
const QString TEXT_NONE = QStringLiteral("DNS_PREFERENCE_NONE");
const QString TEXT_CUSTOM = QStringLiteral("DNS_PREFERENCE_CUSTOM");
const QString TEXT_PUSHED = QStringLiteral("DNS_PREFERENCE_PUSHED");
const QString TEXT_VPN = QStringLiteral("DNS_PREFERENCE_VPN");
const QString TEXT_AD_BLOCKING = QStringLiteral("DNS_PREFERENCE_AD_BLOCKING");

const QString VPN_DNS_NAME = QStringLiteral("VPN DNS");
const QString AD_BLOCKING_DNS_NAME = QStringLiteral("Ad Blocking DNS");
} // namespace

DnsPreferenceAction::DnsPreferenceAction() = default;

DnsPreferenceAction::DnsPreferenceAction(DnsPreference preference)
    : m_preference(preference)
{
}

DnsPreferenceAction::DnsPreferenceAction(const DnsListEntry& entry)
    : m_preference(CUSTOM)
    , m_entry(entry)
{
}

DnsPreferenceAction::DnsPreferenceAction(DnsPreference preference, const DnsListEntry& entry)
    : m_preference(preference)
    , m_entry(entry)
{
}

DnsPreferenceAction DnsPreferenceAction::getDnsPreferenceActionNone()
{
    return DnsPreferenceAction(NONE);
}

DnsPreferenceAction DnsPreferenceAction::getDnsPreferenceActionPushed()
{
    return DnsPreferenceAction(PUSHED);
}

DnsPreferenceAction DnsPreferenceAction::getDnsPreferenceActionCustom(const DnsListEntry& entry)
{
    return DnsPreferenceAction(CUSTOM, entry);
}

DnsPreferenceAction DnsPreferenceAction::getDnsPreferenceActionVpn()
{
    // The entry is fixed in code and not editable. Since readFrom calls this factory, a change
    // here also reaches stores written earlier.
    return DnsPreferenceAction(VPN, DnsListEntry(VPN_DNS_NAME, QHostAddress(QStringLiteral("10.9.0.1")),
                                                 QHostAddress(QStringLiteral("10.8.0.1")), false));
}

DnsPreferenceAction DnsPreferenceAction::getDnsPreferenceActionAdBlocking()
{
    // One server fills both slots of the entry.
    const QHostAddress server(QStringLiteral("10.26.0.1"));
    return DnsPreferenceAction(AD_BLOCKING, DnsListEntry(AD_BLOCKING_DNS_NAME, server, server, false));
}

QList<DnsPreferenceAction> DnsPreferenceAction::getAdditionalDnsPreferenceActionForAfterConnected()
{
    return {getDnsPreferenceActionVpn(), getDnsPreferenceActionAdBlocking()};
}

QString DnsPreferenceAction::getDisplayName() const
{
    // The custom kind takes its name from the entry, while VPN and ad blocking show their constant
    // even if the constructor was given another entry. The lines after the switch are reached only
    // by a number outside the enum.
    switch (m_preference) {
    case NONE: return QStringLiteral("None");
    case CUSTOM: return m_entry.getName();
    case PUSHED: return QStringLiteral("Pushed DNS");
    case VPN: return VPN_DNS_NAME;
    case AD_BLOCKING: return AD_BLOCKING_DNS_NAME;
    }
    qDebug() << "Error: DnsPreferenceAction with no DisplayName";
    return QString();
}

QStringList DnsPreferenceAction::getNameServerDNSs() const
{
    switch (m_preference) {
    case CUSTOM:
    case VPN:
    case AD_BLOCKING:
        return m_entry.getNameServerList();
    // Both kinds give an empty list, so a caller has to ask getPreference() to tell "leave it
    // alone" from "use what is pushed".
    case NONE:
    case PUSHED:
        break;
    }
    return QStringList();
}

QString DnsPreferenceAction::storedText(DnsPreference preference)
{
    switch (preference) {
    case CUSTOM: return TEXT_CUSTOM;
    case PUSHED: return TEXT_PUSHED;
    case VPN: return TEXT_VPN;
    case AD_BLOCKING: return TEXT_AD_BLOCKING;
    case NONE: break;
    }
    return TEXT_NONE;
}

DnsPreferenceAction DnsPreferenceAction::readFrom(QSettings& settings, const QString& group)
{
    settings.beginGroup(group);
    // This starting value survives only when the stored text is unknown. Unknown text thus gives
    // PUSHED in any group, whereas an absent key gives NONE outside the after-connect group.
    DnsPreferenceAction result(PUSHED);
    const QString fallback = group == GROUP_AFTER_CONNECT ? TEXT_PUSHED : TEXT_NONE;
    const QString text = settings.value(KEY_PREFERENCE, fallback).toString();
    if (text == TEXT_NONE) {
        result = DnsPreferenceAction(NONE);
    } else if (text == TEXT_PUSHED) {
        result = DnsPreferenceAction(PUSHED);
    } else if (text == TEXT_VPN) {
        result = getDnsPreferenceActionVpn();
    } else if (text == TEXT_AD_BLOCKING) {
        result = getDnsPreferenceActionAdBlocking();
    } else if (text == TEXT_CUSTOM) {
        // Each field falls back on its own: a store that has only the first address keeps it and
        // takes the default name and second server. Only the exact text "true" makes the entry
        // editable.
        const DnsListEntry entry(
            settings.value(KEY_ENTRY_NAME, QStringLiteral("OpenDNS")).toString(),
            QHostAddress(settings.value(KEY_ENTRY_DNS1, QStringLiteral("208.67.222.222")).toString()),
            QHostAddress(settings.value(KEY_ENTRY_DNS2, QStringLiteral("208.67.220.220")).toString()),
            settings.value(KEY_ENTRY_ISEDITABLE, QStringLiteral("false")).toString() == QLatin1String("true"));
        result = DnsPreferenceAction(CUSTOM, entry);
    } else {
        qDebug() << "Error: DNS_PREFERENCE not found!";
    }
    settings.endGroup();
    return result;
}

void DnsPreferenceAction::writeTo(QSettings& settings, const QString& group) const
{
    settings.beginGroup(group);
    // All five keys are written whatever the kind, so saving an action without a custom entry
    // replaces one saved earlier in the same group.
    settings.setValue(KEY_PREFERENCE, storedText(m_preference));
    settings.setValue(KEY_ENTRY_NAME, m_entry.getName());
    settings.setValue(KEY_ENTRY_DNS1, m_entry.getDns1().toString());
    settings.setValue(KEY_ENTRY_DNS2, m_entry.getDns2().toString());
    settings.setValue(KEY_ENTRY_ISEDITABLE,
                      m_entry.isEditable() ? QStringLiteral("true") : QStringLiteral("false"));
    settings.endGroup();
}

void DnsPreferenceAction::migrateFromSettingsVersion6(QSettings& settings)
{
    // An absent action already reads as PUSHED here, so only an explicitly stored NONE is
    // rewritten. A second run finds PUSHED and changes nothing.
    if (readFrom(settings, GROUP_AFTER_CONNECT).getPreference() == NONE) {
        getDnsPreferenceActionPushed().writeTo(settings, GROUP_AFTER_CONNECT);
    }
}

bool DnsPreferenceAction::operator==(const DnsPreferenceAction& other) const
{
    // The entry counts too: two CUSTOM actions with different entries are unequal.
    return m_preference == other.m_preference && m_entry == other.m_entry;
}
