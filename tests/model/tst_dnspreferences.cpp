/*
 * Checks the DNS preference classes through QtTest: name server entries, the preset list, the
 * actions taken at different connection moments, the recovery preference and the DNS manager
 * choice. Much of it goes through QSettings: a value is written or planted as raw text, read back
 * through the class, and compared with the expected object and sometimes with the stored keys. The
 * settings are shared between tests and are therefore cleared before each one. Functions ending in
 * _data supply the rows for the test function of the same name. Exact stored texts and numbers are
 * pinned because existing settings depend on them.
 */
#include "support/testsupport.h"

#include "model/dnslist.h"
#include "model/dnslistentry.h"
#include "model/dnsmanagerpreference.h"
#include "model/dnspreferenceaction.h"
#include "model/dnsrecoverypreference.h"
#include "model/jsonmessageexception.h"

#include <QJsonObject>
#include <QSet>
#include <QSettings>
#include <QVariant>

namespace {
// Builds an entry from address text. QHostAddress turns empty or unparsable text into a null
// address, so passing an empty string is how the tests leave a server slot unset.
DnsListEntry entry(const QString& name, const QString& dns1, const QString& dns2, bool editable)
{
    return DnsListEntry(name, QHostAddress(dns1), QHostAddress(dns2), editable);
}

// The keys under the root group "dns", as the back end lays them out.
QStringList dnsKeys()
{
    // A separate QSettings object starts at the root, whatever group the caller has open in its
    // own object. The keys come back relative to "dns" and include those of nested groups, such as
    // "dns-action-afterconnect/dnspreference".
    QSettings raw;
    raw.beginGroup(QStringLiteral("dns"));
    QStringList keys = raw.allKeys();
    // Sorting makes the result comparable with a fixed list, whatever order the storage back end
    // reports.
    keys.sort();
    return keys;
}
} // namespace

class TestDnsPreferences : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs this before each test function and again before each data row, so a row cannot
    // see values stored by the one before it.
    void init() { TestSupport::clearSettings(); }

    void nameServerList_data()
    {
        QTest::addColumn<QString>("dns1");
        QTest::addColumn<QString>("dns2");
        QTest::addColumn<QStringList>("servers");
        QTest::newRow("both") << "1.1.1.1" << "1.0.0.1" << QStringList{"1.1.1.1", "1.0.0.1"};
        QTest::newRow("first only") << "9.9.9.9" << "" << QStringList{"9.9.9.9"};
        // An unset first server must not hide the second: the list then starts with the second
        // address instead of containing an empty item.
        QTest::newRow("second only") << "" << "2001:db8::53" << QStringList{"2001:db8::53"};
        QTest::newRow("none") << "" << "" << QStringList{};
        // A host name is not an address, and 300 exceeds the 255 an IPv4 part can hold. Both slots
        // become null and drop out of the list.
        QTest::newRow("unparsable") << "dns.example" << "10.0.0.300" << QStringList{};
    }

    void nameServerList()
    {
        QFETCH(QString, dns1);
        QFETCH(QString, dns2);
        QFETCH(QStringList, servers);
        const DnsListEntry e = entry(QStringLiteral("mine"), dns1, dns2, true);
        QCOMPARE(e.getNameServerList(), servers);
        // An action built straight from an entry is a custom one, so it has to hand out exactly
        // the servers of that entry.
        QCOMPARE(DnsPreferenceAction(e).getNameServerDNSs(), servers);
    }

    void entryEqualityAndHash()
    {
        const DnsListEntry a = entry(QStringLiteral("A"), QStringLiteral("1.2.3.4"), QString(), true);
        QVERIFY(a == entry(QStringLiteral("A"), QStringLiteral("1.2.3.4"), QString(), true));
        // Names are compared with regard to case.
        QVERIFY(a != entry(QStringLiteral("a"), QStringLiteral("1.2.3.4"), QString(), true));
        QVERIFY(a != entry(QStringLiteral("A"), QStringLiteral("1.2.3.5"), QString(), true));
        // Repeating the first address in the second slot differs from leaving that slot unset,
        // even though both name the same single server.
        QVERIFY(a != entry(QStringLiteral("A"), QStringLiteral("1.2.3.4"), QStringLiteral("1.2.3.4"), true));
        QVERIFY(a != entry(QStringLiteral("A"), QStringLiteral("1.2.3.4"), QString(), false));
        // The first two elements are equal, so three insertions leave two members. This needs a
        // hash that agrees with equality: if equal entries hashed differently, the set could keep
        // both.
        const QSet<DnsListEntry> set{a, entry(QStringLiteral("A"), QStringLiteral("1.2.3.4"), QString(), true),
                                     DnsListEntry::DHCPDEFAULT};
        QCOMPARE(set.size(), 2);

        QCOMPARE(DnsListEntry::DHCPDEFAULT.getName(), QStringLiteral("Set DNS to automatic (DHCP)"));
        QVERIFY(DnsListEntry::DHCPDEFAULT.getDns1().isNull());
        QVERIFY(DnsListEntry::DHCPDEFAULT.getDns2().isNull());
        QVERIFY(!DnsListEntry::DHCPDEFAULT.isEditable());
        // Differing only in the flag is a static entry, not DHCP.
        QVERIFY(DnsListEntry::DHCPDEFAULT
                != DnsListEntry(DnsListEntry::DHCPDEFAULT.getName(), QHostAddress(), QHostAddress(), true));
        // A default-constructed entry is editable while the DHCP entry is not, so the two cannot
        // be equal.
        QVERIFY(DnsListEntry().isEditable());

        // Selector items find their entries through QVariant equality.
        QCOMPARE(QVariant::fromValue(a), QVariant::fromValue(DnsListEntry(a)));
        QVERIFY(QVariant::fromValue(a) != QVariant::fromValue(DnsListEntry::DHCPDEFAULT));
    }

    void entryJsonRoundTrip_data()
    {
        QTest::addColumn<DnsListEntry>("original");
        QTest::newRow("two servers") << entry(QStringLiteral("Home"), QStringLiteral("192.168.1.1"),
                                              QStringLiteral("2001:db8::1"), true);
        // The unset second server travels as empty text and has to come back as a null address.
        QTest::newRow("one server") << entry(QStringLiteral("Quad9"), QStringLiteral("9.9.9.9"), QString(), false);
        QTest::newRow("dhcp") << DnsListEntry::DHCPDEFAULT;
        QTest::newRow("non-ASCII name") << entry(QStringLiteral("Büro ДНС"), QStringLiteral("10.0.0.53"),
                                                 QString(), true);
    }

    void entryJsonRoundTrip()
    {
        QFETCH(DnsListEntry, original);
        const QJsonObject json = original.toJsonMessage();
        // QJsonObject returns its keys sorted, so the order here is alphabetical. All four are
        // present even when an address is null, which matters because reading treats a missing key
        // as an error.
        QCOMPARE(json.keys(), (QStringList{"dns-1", "dns-2", "editable", "name"}));
        // The flag has to be a real JSON boolean; the reader rejects the text "true" in its place.
        QVERIFY(json.value(QStringLiteral("editable")).isBool());
        QCOMPARE(json.value(QStringLiteral("dns-2")).toString(), original.getDns2().toString());
        QCOMPARE(DnsListEntry::fromJsonMessage(json), original);
    }

    void entryJsonMalformed_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        // An undefined value is used as a marker: the test function takes it as an instruction to
        // misplace the key instead of storing a value.
        QTest::newRow("name missing") << "name" << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("dns-1 missing") << "dns-1" << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("dns-2 missing") << "dns-2" << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("editable missing") << "editable" << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("name not text") << "name" << QJsonValue(5);
        QTest::newRow("dns-1 not text") << "dns-1" << QJsonValue(true);
        // Text that is not empty but cannot be parsed is an error here, whereas empty text is a
        // valid unset server, as the round trip shows. 256 is one above the largest IPv4 part.
        QTest::newRow("dns-1 no address") << "dns-1" << QJsonValue(QStringLiteral("8.8.8.256"));
        QTest::newRow("dns-2 no address") << "dns-2" << QJsonValue(QStringLiteral("dns.example"));
        QTest::newRow("editable as text") << "editable" << QJsonValue(QStringLiteral("true"));
    }

    void entryJsonMalformed()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        // Each row spoils one key of an otherwise valid object, so the exception can be traced to
        // that key alone.
        const QJsonObject valid
            = entry(QStringLiteral("x"), QStringLiteral("8.8.8.8"), QStringLiteral("8.8.4.4"), true).toJsonMessage();
        QJsonObject json = valid;
        if (value.isUndefined()) {
            // Keys match exactly: the same key in another case is no key.
            json.remove(key);
            // The value is kept under, for example, "NAME" instead of "name". A lookup that
            // ignored case would find it and the expected exception would not come.
            json.insert(key.toUpper(), valid.value(key));
        } else {
            json.insert(key, value);
        }
        try {
            DnsListEntry::fromJsonMessage(json);
            // Reached only if the malformed object was accepted; without it such a row would pass
            // silently.
            QFAIL("no exception");
        } catch (const JsonMessageException& e) {
            QCOMPARE(e.message(), QStringLiteral("Json malformed"));
        }
    }

    void presets()
    {
        const QList<DnsListEntry> expected{
            entry(QStringLiteral("Level3"), QStringLiteral("4.2.2.2"), QStringLiteral("4.2.2.3"), false),
            entry(QStringLiteral("Google"), QStringLiteral("8.8.8.8"), QStringLiteral("8.8.4.4"), false),
            entry(QStringLiteral("OpenDNS"), QStringLiteral("208.67.222.222"), QStringLiteral("208.67.220.220"), false),
            entry(QStringLiteral("Cloudflare"), QStringLiteral("1.1.1.1"), QStringLiteral("1.0.0.1"), false),
            entry(QStringLiteral("Quad9"), QStringLiteral("9.9.9.9"), QString(), false),
            entry(QStringLiteral("China DNS"), QStringLiteral("159.65.37.178"), QStringLiteral("142.93.66.45"), false),
        };
        // Comparing as a plain list covers order as well as content. The presets are all marked as
        // not editable.
        QCOMPARE(QList<DnsListEntry>(DnsList()), expected);
        // Index 4 is Quad9, the preset with a single server, so its list has one element and no
        // empty second one.
        QCOMPARE(DnsList()[4].getNameServerList(), QStringList{QStringLiteral("9.9.9.9")});

        const QList<DnsListEntry> own{
            entry(QStringLiteral("one"), QStringLiteral("10.0.0.1"), QString(), true),
            entry(QStringLiteral("two"), QStringLiteral("10.0.0.2"), QString(), true),
            entry(QStringLiteral("three"), QStringLiteral("10.0.0.3"), QString(), true),
        };
        const DnsList list(own);
        // Six presets plus three own entries make nine. The presets come first, so own entries
        // start at index 6 and keep their given order.
        QCOMPARE(list.size(), 9);
        QCOMPARE(list.mid(0, 6), expected);
        QCOMPARE(list.mid(6), own);
    }

    void actionKinds_data()
    {
        QTest::addColumn<DnsPreferenceAction>("action");
        // The numeric values of the kinds are pinned from 0 to 4, so reordering the enum would
        // make these rows fail.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("displayName");
        QTest::addColumn<DnsListEntry>("entry");
        QTest::addColumn<QStringList>("servers");
        // Kinds without servers of their own still carry an entry: no name, two null addresses and
        // the editable flag set. The flag counts in equality, so it has to match too.
        const DnsListEntry empty(QString(), QHostAddress(), QHostAddress(), true);
        const DnsListEntry own = entry(QStringLiteral("Office"), QStringLiteral("10.1.1.1"), QString(), true);
        QTest::newRow("none") << DnsPreferenceAction::getDnsPreferenceActionNone() << 0 << "None" << empty
                              << QStringList{};
        // Default construction has to give the same result as the factory for NONE.
        QTest::newRow("default") << DnsPreferenceAction() << 0 << "None" << empty << QStringList{};
        QTest::newRow("custom") << DnsPreferenceAction::getDnsPreferenceActionCustom(own) << 1 << "Office" << own
                                << QStringList{"10.1.1.1"};
        QTest::newRow("pushed") << DnsPreferenceAction::getDnsPreferenceActionPushed() << 2 << "Pushed DNS" << empty
                                << QStringList{};
        QTest::newRow("vpn") << DnsPreferenceAction::getDnsPreferenceActionVpn() << 3 << "VPN DNS"
                             << entry(QStringLiteral("VPN DNS"), QStringLiteral("10.9.0.1"),
                                      QStringLiteral("10.8.0.1"), false)
                             << QStringList{"10.9.0.1", "10.8.0.1"};
        // Both slots hold the same address and the list keeps both: duplicates are not removed, so
        // two items are expected.
        QTest::newRow("ad blocking") << DnsPreferenceAction::getDnsPreferenceActionAdBlocking() << 4
                                     << "Ad Blocking DNS"
                                     << entry(QStringLiteral("Ad Blocking DNS"), QStringLiteral("10.26.0.1"),
                                              QStringLiteral("10.26.0.1"), false)
                                     << QStringList{"10.26.0.1", "10.26.0.1"};
        // Servers of NONE and PUSHED are never used, even when present.
        QTest::newRow("pushed with entry") << DnsPreferenceAction(DnsPreferenceAction::PUSHED, own) << 2
                                           << "Pushed DNS" << own << QStringList{};
    }

    void actionKinds()
    {
        QFETCH(DnsPreferenceAction, action);
        QFETCH(int, kind);
        QFETCH(QString, displayName);
        QFETCH(DnsListEntry, entry);
        QFETCH(QStringList, servers);
        QCOMPARE(int(action.getPreference()), kind);
        QCOMPARE(action.getDisplayName(), displayName);
        QCOMPARE(action.getDnsListEntry(), entry);
        QCOMPARE(action.getNameServerDNSs(), servers);
    }

    void actionFactoriesAndEquality()
    {
        // The order is part of the result: VPN comes before ad blocking.
        QCOMPARE(DnsPreferenceAction::getAdditionalDnsPreferenceActionForAfterConnected(),
                 (QList<DnsPreferenceAction>{DnsPreferenceAction::getDnsPreferenceActionVpn(),
                                             DnsPreferenceAction::getDnsPreferenceActionAdBlocking()}));
        const DnsListEntry own = entry(QStringLiteral("Office"), QStringLiteral("10.1.1.1"), QString(), true);
        QCOMPARE(DnsPreferenceAction(own), DnsPreferenceAction::getDnsPreferenceActionCustom(own));
        // The kind alone does not make two actions equal. The constructor does not fill in the VPN
        // servers as the factory does, so the entries differ.
        QVERIFY(DnsPreferenceAction(DnsPreferenceAction::VPN) != DnsPreferenceAction::getDnsPreferenceActionVpn());
        QVERIFY(DnsPreferenceAction::getDnsPreferenceActionNone()
                != DnsPreferenceAction::getDnsPreferenceActionPushed());
        QCOMPARE(QVariant::fromValue(DnsPreferenceAction(own)),
                 QVariant::fromValue(DnsPreferenceAction::getDnsPreferenceActionCustom(own)));

        // 9 lies outside the defined kinds 0 to 4. The cast forces the fallback branches, which
        // have to cope even though a usable entry is present.
        const DnsPreferenceAction odd(static_cast<DnsPreferenceAction::DnsPreference>(9), own);
        // The message belongs to the display name call and has to be announced before it. The
        // server list falls back to empty without an expected message of its own.
        QTest::ignoreMessage(QtDebugMsg, "Error: DnsPreferenceAction with no DisplayName");
        QVERIFY(odd.getDisplayName().isNull());
        QVERIFY(odd.getNameServerDNSs().isEmpty());
    }

    void actionDefaultsOnEmptyStore_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addColumn<int>("kind");
        QTest::newRow("on start") << "dns-action-onstart" << int(DnsPreferenceAction::NONE);
        QTest::newRow("before connect") << "dns-action-beforeconnect" << int(DnsPreferenceAction::NONE);
        // With nothing stored, the group name decides the default: after connecting, the pushed
        // servers apply, and at the other moments nothing is done.
        QTest::newRow("after connect") << "dns-action-afterconnect" << int(DnsPreferenceAction::PUSHED);
        // The group name is compared with regard to case, so this spelling misses the special
        // default and falls back to NONE.
        QTest::newRow("after connect, other case") << "DNS-action-afterconnect" << int(DnsPreferenceAction::NONE);
    }

    void actionDefaultsOnEmptyStore()
    {
        QFETCH(QString, group);
        QFETCH(int, kind);
        QSettings settings;
        settings.beginGroup(QStringLiteral("dns"));
        const DnsPreferenceAction action = DnsPreferenceAction::readFrom(settings, group);
        // Whole actions are compared, so the entry that comes with the default is checked together
        // with the kind.
        QCOMPARE(action, DnsPreferenceAction(static_cast<DnsPreferenceAction::DnsPreference>(kind)));
        // Reading opens a nested group and has to close it again; otherwise the caller's next
        // access would land in the wrong place.
        QCOMPARE(settings.group(), QStringLiteral("dns"));
    }

    void actionReadsStoredText_data()
    {
        QTest::addColumn<QVariantMap>("stored");
        QTest::addColumn<DnsPreferenceAction>("expected");
        const QString key = QStringLiteral("dnspreference");
        // A custom action stored without any entry keys is filled from the OpenDNS values, one
        // default for each missing key.
        QTest::newRow("custom, keys absent")
            << QVariantMap{{key, "DNS_PREFERENCE_CUSTOM"}}
            << DnsPreferenceAction(entry(QStringLiteral("OpenDNS"), QStringLiteral("208.67.222.222"),
                                         QStringLiteral("208.67.220.220"), false));
        // The second server is present but empty. That counts as a stored value and gives a null
        // address, not the OpenDNS default used for a missing key.
        QTest::newRow("custom, stored entry")
            << QVariantMap{{key, "DNS_PREFERENCE_CUSTOM"},
                           {"dnslistentry-name", "Mine"},
                           {"dnslistentry-dns1", "10.2.2.2"},
                           {"dnslistentry-dns2", ""},
                           {"dnslistentry-iseditable", "true"}}
            << DnsPreferenceAction(entry(QStringLiteral("Mine"), QStringLiteral("10.2.2.2"), QString(), true));
        QTest::newRow("custom, editable flag in other case")
            << QVariantMap{{key, "DNS_PREFERENCE_CUSTOM"},
                           {"dnslistentry-name", "Mine"},
                           {"dnslistentry-dns1", "not an address"},
                           {"dnslistentry-iseditable", "True"}}
            << DnsPreferenceAction(entry(QStringLiteral("Mine"), QString(), QStringLiteral("208.67.220.220"), false));
        // For VPN the stored name and address are disregarded, and the result equals the factory's
        // action with its fixed servers.
        QTest::newRow("vpn ignores stored entry")
            << QVariantMap{{key, "DNS_PREFERENCE_VPN"}, {"dnslistentry-name", "Mine"}, {"dnslistentry-dns1", "1.1.1.1"}}
            << DnsPreferenceAction::getDnsPreferenceActionVpn();
        QTest::newRow("ad blocking") << QVariantMap{{key, "DNS_PREFERENCE_AD_BLOCKING"}}
                                     << DnsPreferenceAction::getDnsPreferenceActionAdBlocking();
        QTest::newRow("none") << QVariantMap{{key, "DNS_PREFERENCE_NONE"}, {"dnslistentry-name", "Mine"}}
                              << DnsPreferenceAction::getDnsPreferenceActionNone();
    }

    void actionReadsStoredText()
    {
        QFETCH(QVariantMap, stored);
        QFETCH(DnsPreferenceAction, expected);
        QSettings settings;
        // One group call with a slash opens both levels at once, so the single endGroup() below
        // closes both. After that, "dns" is opened alone, because readFrom() adds the action's
        // group itself.
        settings.beginGroup(QStringLiteral("dns/dns-action-beforeconnect"));
        for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
            settings.setValue(it.key(), it.value());
        }
        settings.endGroup();
        settings.beginGroup(QStringLiteral("dns"));
        QCOMPARE(DnsPreferenceAction::readFrom(settings, QStringLiteral("dns-action-beforeconnect")), expected);
    }

    void unknownActionTextReadsAsPushed()
    {
        QSettings settings;
        // The stored text differs from a known one only in case and must not match. Unknown text
        // reads as PUSHED, even at the start moment, where a missing key would give NONE.
        settings.setValue(QStringLiteral("dns/dns-action-onstart/dnspreference"), QStringLiteral("dns_preference_vpn"));
        settings.beginGroup(QStringLiteral("dns"));
        QTest::ignoreMessage(QtDebugMsg, "Error: DNS_PREFERENCE not found!");
        QCOMPARE(DnsPreferenceAction::readFrom(settings, QStringLiteral("dns-action-onstart")),
                 DnsPreferenceAction::getDnsPreferenceActionPushed());
        QCOMPARE(settings.group(), QStringLiteral("dns"));
    }

    void actionWriteReadRoundTrip_data()
    {
        QTest::addColumn<DnsPreferenceAction>("written");
        QTest::addColumn<DnsPreferenceAction>("read");
        QTest::addColumn<QString>("storedText");
        const DnsListEntry own = entry(QStringLiteral("Office"), QStringLiteral("10.1.1.1"),
                                       QStringLiteral("fd00::53"), true);
        // This entry is not editable, so the round trip also covers a false flag and an unset
        // second server.
        const DnsListEntry locked = entry(QStringLiteral("Locked"), QStringLiteral("10.1.1.2"), QString(), false);
        QTest::newRow("custom") << DnsPreferenceAction(own) << DnsPreferenceAction(own) << "DNS_PREFERENCE_CUSTOM";
        QTest::newRow("custom, not editable")
            << DnsPreferenceAction(locked) << DnsPreferenceAction(locked) << "DNS_PREFERENCE_CUSTOM";
        QTest::newRow("vpn") << DnsPreferenceAction::getDnsPreferenceActionVpn()
                             << DnsPreferenceAction::getDnsPreferenceActionVpn() << "DNS_PREFERENCE_VPN";
        QTest::newRow("ad blocking") << DnsPreferenceAction::getDnsPreferenceActionAdBlocking()
                                     << DnsPreferenceAction::getDnsPreferenceActionAdBlocking()
                                     << "DNS_PREFERENCE_AD_BLOCKING";
        // The entry is written to the store but not taken up on reading, so what comes back equals
        // the plain default action.
        QTest::newRow("none drops its entry") << DnsPreferenceAction(DnsPreferenceAction::NONE, own)
                                              << DnsPreferenceAction() << "DNS_PREFERENCE_NONE";
        QTest::newRow("pushed drops its entry") << DnsPreferenceAction(DnsPreferenceAction::PUSHED, locked)
                                                << DnsPreferenceAction::getDnsPreferenceActionPushed()
                                                << "DNS_PREFERENCE_PUSHED";
        // 7 is no defined kind. Writing stores it as NONE, and reading then yields the default
        // action.
        QTest::newRow("kind out of range")
            << DnsPreferenceAction(static_cast<DnsPreferenceAction::DnsPreference>(7), own)
            << DnsPreferenceAction() << "DNS_PREFERENCE_NONE";
    }

    void actionWriteReadRoundTrip()
    {
        QFETCH(DnsPreferenceAction, written);
        QFETCH(DnsPreferenceAction, read);
        QFETCH(QString, storedText);
        {
            // The inner block destroys this object before the checks, which makes QSettings write
            // out pending changes. What follows therefore looks at stored values through new
            // objects.
            QSettings settings;
            settings.beginGroup(QStringLiteral("dns"));
            written.writeTo(settings, QStringLiteral("dns-action-afterconnect"));
            QCOMPARE(settings.group(), QStringLiteral("dns"));
        }
        // The same five keys are expected for every row, including the kinds that ignore the entry
        // on reading. The list is in sorted order, as dnsKeys() returns it.
        QCOMPARE(dnsKeys(), (QStringList{
                                QStringLiteral("dns-action-afterconnect/dnslistentry-dns1"),
                                QStringLiteral("dns-action-afterconnect/dnslistentry-dns2"),
                                QStringLiteral("dns-action-afterconnect/dnslistentry-iseditable"),
                                QStringLiteral("dns-action-afterconnect/dnslistentry-name"),
                                QStringLiteral("dns-action-afterconnect/dnspreference"),
                            }));
        QSettings settings;
        settings.beginGroup(QStringLiteral("dns/dns-action-afterconnect"));
        QCOMPARE(settings.value(QStringLiteral("dnspreference")).toString(), storedText);
        // The store is compared with the written action, not with the one expected on reading: for
        // NONE and PUSHED the entry is in the store although reading drops it.
        QCOMPARE(settings.value(QStringLiteral("dnslistentry-name")).toString(), written.getDnsListEntry().getName());
        QCOMPARE(settings.value(QStringLiteral("dnslistentry-dns2")).toString(),
                 written.getDnsListEntry().getDns2().toString());
        // The flag has to appear as lower-case text, since the reader accepts only that spelling
        // as true.
        QCOMPARE(settings.value(QStringLiteral("dnslistentry-iseditable")).toString(),
                 QLatin1String(written.getDnsListEntry().isEditable() ? "true" : "false"));
        settings.endGroup();
        settings.beginGroup(QStringLiteral("dns"));
        QCOMPARE(DnsPreferenceAction::readFrom(settings, QStringLiteral("dns-action-afterconnect")), read);
    }

    void migrationFromVersion6_data()
    {
        QTest::addColumn<DnsPreferenceAction>("before");
        QTest::addColumn<DnsPreferenceAction>("after");
        const DnsListEntry own = entry(QStringLiteral("Office"), QStringLiteral("10.1.1.1"), QString(), true);
        // The own entry is stored along with NONE, yet the migrated action has to equal the
        // factory's PUSHED action, without that entry.
        QTest::newRow("none becomes pushed") << DnsPreferenceAction(DnsPreferenceAction::NONE, own)
                                             << DnsPreferenceAction::getDnsPreferenceActionPushed();
        QTest::newRow("custom stays") << DnsPreferenceAction(own) << DnsPreferenceAction(own);
        QTest::newRow("vpn stays") << DnsPreferenceAction::getDnsPreferenceActionVpn()
                                   << DnsPreferenceAction::getDnsPreferenceActionVpn();
    }

    void migrationFromVersion6()
    {
        QFETCH(DnsPreferenceAction, before);
        QFETCH(DnsPreferenceAction, after);
        QSettings settings;
        settings.beginGroup(QStringLiteral("dns"));
        // The same action is stored for two moments. The second copy is the control that shows
        // whether the migration reaches further than it may.
        before.writeTo(settings, QStringLiteral("dns-action-afterconnect"));
        before.writeTo(settings, QStringLiteral("dns-action-onstart"));
        // The migration runs with the "dns" group already open and has to leave it open for the
        // caller.
        DnsPreferenceAction::migrateFromSettingsVersion6(settings);
        QCOMPARE(settings.group(), QStringLiteral("dns"));
        QCOMPARE(DnsPreferenceAction::readFrom(settings, QStringLiteral("dns-action-afterconnect")), after);
        // Only the after-connect moment is touched.
        QCOMPARE(DnsPreferenceAction::readFrom(settings, QStringLiteral("dns-action-onstart")).getPreference(),
                 before.getPreference());
    }

    void migrationFromVersion6LeavesEmptyStore()
    {
        QSettings settings;
        settings.beginGroup(QStringLiteral("dns"));
        // With nothing stored, the after-connect action already reads as PUSHED. The migration
        // must therefore not write anything, or an untouched store would gain keys.
        DnsPreferenceAction::migrateFromSettingsVersion6(settings);
        QVERIFY(dnsKeys().isEmpty());
    }

    void recovery_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("expected");
        QTest::addColumn<bool>("migrationNecessary");
        // An invalid variant means that the test function stores nothing, so this row covers the
        // default.
        QTest::newRow("absent") << QVariant() << int(DnsRecoveryPreference::AUTO_RECOVER) << false;
        QTest::newRow("autoRecover") << QVariant("autoRecover") << int(DnsRecoveryPreference::AUTO_RECOVER) << false;
        QTest::newRow("forget") << QVariant("forget") << int(DnsRecoveryPreference::FORGET) << false;
        // Case matters here as well: this spelling is not recognised and falls back to automatic
        // recovery.
        QTest::newRow("Forget") << QVariant("Forget") << int(DnsRecoveryPreference::AUTO_RECOVER) << false;
        // This is the one row that needs migration. It already reads as AUTO_RECOVER, just like
        // unknown text, so the need can be seen only from the raw stored value, not from the
        // preference that was read.
        QTest::newRow("askOnStart") << QVariant("askOnStart") << int(DnsRecoveryPreference::AUTO_RECOVER) << true;
        QTest::newRow("garbage") << QVariant("sometimes") << int(DnsRecoveryPreference::AUTO_RECOVER) << false;
    }

    void recovery()
    {
        QFETCH(QVariant, stored);
        QFETCH(int, expected);
        QFETCH(bool, migrationNecessary);
        QSettings settings;
        if (stored.isValid()) {
            // No group is open here. Unlike the action functions, the recovery functions take
            // settings at the root and reach the key by its full path.
            settings.setValue(QStringLiteral("dns/recover-dns-stack-on-connect"), stored);
        }
        QCOMPARE(int(DnsRecoveryPreference::readFrom(settings).getRecoverDnsSettingsPreference()), expected);
        QCOMPARE(DnsRecoveryPreference::isMigrationFromSettingsVersion7Necessary(settings), migrationNecessary);

        DnsRecoveryPreference::migrateFromSettingsVersion7(settings);
        // Once migrated, the check must report false, so running the migration again has nothing
        // left to do.
        QVERIFY(!DnsRecoveryPreference::isMigrationFromSettingsVersion7Necessary(settings));
        const QVariant afterMigration = settings.value(QStringLiteral("dns/recover-dns-stack-on-connect"));
        // Only "askOnStart" is replaced. Other values stay as stored, even an unknown one such as
        // "sometimes", and an absent key stays absent, which shows as an invalid variant on both
        // sides.
        QCOMPARE(afterMigration, migrationNecessary ? QVariant(QStringLiteral("autoRecover")) : stored);
    }

    void recoveryWriteAndNames()
    {
        QSettings settings;
        const DnsRecoveryPreference forget = DnsRecoveryPreference::getDnsRecoveryPreferenceForget();
        forget.writeTo(settings);
        QCOMPARE(settings.value(QStringLiteral("dns/recover-dns-stack-on-connect")).toString(),
                 QStringLiteral("forget"));
        QCOMPARE(DnsRecoveryPreference::readFrom(settings), forget);
        // 5 is no defined setting. Writing it has to overwrite the earlier "forget" with the
        // automatic choice instead of leaving the old value or storing an unknown one.
        DnsRecoveryPreference(static_cast<DnsRecoveryPreference::RecoverDNSSettings>(5)).writeTo(settings);
        QCOMPARE(settings.value(QStringLiteral("dns/recover-dns-stack-on-connect")).toString(),
                 QStringLiteral("autoRecover"));

        QCOMPARE(DnsRecoveryPreference(), DnsRecoveryPreference::getDnsRecoveryPreferenceAutoRecover());
        QVERIFY(DnsRecoveryPreference() != forget);
        QCOMPARE(DnsRecoveryPreference().getDisplayName(), QStringLiteral("Auto recover"));
        QCOMPARE(forget.getDisplayName(), QStringLiteral("No (forget information)"));
        // The name lookup has no such fallback: an undefined value gives a null string, while
        // writing one stores "autoRecover".
        QVERIFY(DnsRecoveryPreference(static_cast<DnsRecoveryPreference::RecoverDNSSettings>(2))
                    .getDisplayName()
                    .isNull());
    }

    void dnsManagers()
    {
        // Only the default manager is offered for selection here. The Linux managers below can
        // still be obtained by their own functions, so being defined and being offered are
        // separate matters.
        QCOMPARE(DnsManagerPreference::ALL_DNSMANAGER_SETTINGS(),
                 QList<DnsManagerPreference*>{DnsManagerPreference::DEFAULT_DNSMANAGER_SETTINGS()});
        const QList<DnsManagerPreference*> all{DnsManagerPreference::DEFAULT_DNSMANAGER_SETTINGS(),
                                               DnsManagerPreference::LINUX_RESOLV_CONF_DNSMANAGER_SETTINGS(),
                                               DnsManagerPreference::LINUX_SYSTEMD_DNSMANAGER_SETTINGS()};
        QStringList names;
        QStringList keys;
        QList<int> types;
        for (const DnsManagerPreference* preference : all) {
            names << preference->displayName();
            keys << preference->getSettingsKey();
            types << preference->getType();
        }
        QCOMPARE(names, (QStringList{"Default", "/etc/resolv.conf", "systemd-resolved"}));
        // These texts are what goes into the settings, so changing one would orphan stored
        // choices. They are independent of the display names above.
        QCOMPARE(keys, (QStringList{"default", "linux_resolv_conf", "linux_system_d"}));
        QCOMPARE(types, (QList<int>{0, 1, 2}));
        // The variant carries the pointer itself, so the same instance comes out again and
        // selections can be compared by identity.
        QCOMPARE(QVariant::fromValue(all[1]).value<DnsManagerPreference*>(), all[1]);
    }

    void dnsManagerReadFrom_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::newRow("absent") << QVariant();
        QTest::newRow("default") << QVariant("default");
        // The key is a known one, but its manager is not in the offered list, so reading falls
        // back to the default just as it does for unknown text.
        QTest::newRow("resolv.conf, not offered here") << QVariant("linux_resolv_conf");
        QTest::newRow("systemd, not offered here") << QVariant("linux_system_d");
        // The default's key is all lower case. This spelling gives the same result through the
        // fallback.
        QTest::newRow("other case") << QVariant("Default");
    }

    void dnsManagerReadFrom()
    {
        QFETCH(QVariant, stored);
        QSettings settings;
        // The caller opens the group; reading and writing use the key relative to it.
        settings.beginGroup(QStringLiteral("preferences"));
        if (stored.isValid()) {
            settings.setValue(QStringLiteral("dns-manager-preference"), stored);
        }
        // Both sides are pointers, so reading has to return the shared default instance and not an
        // equal copy.
        QCOMPARE(DnsManagerPreference::readFrom(settings), DnsManagerPreference::DEFAULT_DNSMANAGER_SETTINGS());

        // Writing does not check whether the manager is offered here: the key is stored as it is,
        // although reading it back would give the default, as the systemd row shows.
        DnsManagerPreference::LINUX_SYSTEMD_DNSMANAGER_SETTINGS()->writeTo(settings);
        QCOMPARE(settings.value(QStringLiteral("dns-manager-preference")).toString(),
                 QStringLiteral("linux_system_d"));
    }
};

HALVOREN_TEST_MAIN(TestDnsPreferences)
#include "tst_dnspreferences.moc"
