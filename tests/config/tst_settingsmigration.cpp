/*
 * Checks how stored settings are carried from one version to the next, up to version 14. One group
 * of tests seeds the store, runs a single step through a table of member pointers and compares the
 * keys left behind; the other seeds a settingVersion, or none, and runs the whole chain through
 * migrate(). Both work on the default QSettings store, which init() clears before every test
 * function and data row, so seeding has to come first inside the test. Results are read back
 * through separate QSettings or BackendSettings objects, and the chain tests also count the log
 * messages.
 */
#include "support/testsupport.h"

#include "config/backendsettings.h"
#include "fixtures/connectionsites.h"
#include "fixtures/logcapture.h"
#include "fixtures/neutralosabstraction.h"
#include "model/tunneltype.h"
#include "platform/macos/osabstraction.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QVariantMap>

namespace {
// Adds nothing to its base; it is there to give migrate() the operating system object it takes.
class TestOs : public NeutralOsAbstraction
{
};


// Every key of the store with its value as text.
QMap<QString, QString> snapshot()
{
    // Turning values into text drops their type, so the number 14 and the text "14" compare as
    // equal; a test that edits a snapshot has to insert text.
    QSettings settings;
    QMap<QString, QString> values;
    for (const QString& key : settings.allKeys()) {
        values.insert(key, settings.value(key).toString());
    }
    return values;
}

QString enciphered(const QByteArray& plain)
{
    // Builds the expected value of the WireGuard key row in step 5. That row can match only as
    // long as newCrypt() gives the same bytes for the same plain text on each call.
    return QString::fromLatin1(BackendSettings::newCrypt().crypt(plain).toBase64());
}

// What step 9 has to clear away for OpenVPN and WireGuard, even if the old choice could not be
// converted. With OpenConnect the old choice stays.
const QStringList LEGACY_KEYS{"connect/OpenVPN24-ports/1/port", "connect/OpenVPN24-ports/size",
                              "connect/OpenVPN24-cipher",       "connect/OpenVPN24-protocol",
                              "connect/OpenVPN24-stunnel",      "connect/OpenVPN24-shadowsocks",
                              "connect/OpenVPN24-shadowsocks-port"};

// Entries of the second map win over those of the first, which lets a test replace one value of a
// ready-made choice. The first map is taken by value, so the caller's own map stays as it was.
QVariantMap with(QVariantMap map, const QVariantMap& more)
{
    for (auto it = more.cbegin(); it != more.cend(); ++it) {
        map.insert(it.key(), it.value());
    }
    return map;
}

// The steps as the back-end settings offer them.
using Step = void (BackendSettings::*)();
// The step from version n sits at index n - 1, so the order has to follow the version numbers:
// runStep(9) picks STEPS[8], which is migrateFromVersion9. A new step goes at the end.
const Step STEPS[] = {
    &BackendSettings::migrateFromVersion1,  &BackendSettings::migrateFromVersion2,
    &BackendSettings::migrateFromVersion3,  &BackendSettings::migrateFromVersion4,
    &BackendSettings::migrateFromVersion5,  &BackendSettings::migrateFromVersion6,
    &BackendSettings::migrateFromVersion7,  &BackendSettings::migrateFromVersion8,
    &BackendSettings::migrateFromVersion9,  &BackendSettings::migrateFromVersion10,
    &BackendSettings::migrateFromVersion11, &BackendSettings::migrateFromVersion12,
    &BackendSettings::migrateFromVersion13,
};

// Tells where the settings' own store stands after a step.
class ProbeSettings : public BackendSettings
{
public:
    // The open group belongs to one QSettings object, not to the store, so a second QSettings
    // could not tell it; it has to be asked of the inherited member.
    QString currentGroup() const { return m_settings.group(); }
};
} // namespace

class TestSettingsMigration : public QObject
{
    Q_OBJECT

private:
    // One directory serves the whole run and is removed along with the test object; init()
    // installs the sites into it anew each time.
    QTemporaryDir m_config;

    // One step alone, through the operation of the back-end settings; it
    // records no version and leaves the store inside "preferences".
    void runStep(int step)
    {
        // Takes 1 to 13, with no check of the range. A failed comparison in here marks the test as
        // failed but returns only from this helper, so the caller still goes on to its own checks.
        ProbeSettings settings;
        (settings.*STEPS[step - 1])();
        // Steps also work on keys outside this group, such as connection-pref. QSettings resolves
        // keys against the open group, so a step that did not come back would make later relative
        // keys point to the wrong place.
        QCOMPARE(settings.currentGroup(), QStringLiteral("preferences"));
        // For this to hold, rows that go through runStep must not seed a settingVersion
        // themselves.
        QVERIFY(!QSettings().contains("settingVersion"));
    }

    void migrate()
    {
        TestOs os;
        // A new BackendSettings for each call: two calls in one test act like two starts that
        // share nothing but the store.
        BackendSettings().migrate(os);
    }

private slots:
    void initTestCase()
    {
        // A failure here makes QtTest skip all the test functions, which would otherwise run
        // without their connection sites.
        QVERIFY(m_config.isValid());
    }

    void init()
    {
        // Runs before each data row too, so no row sees keys that an earlier one left.
        TestSupport::clearSettings();
        ConnectionSites::install(m_config);
    }

    // "before" is the seeded store, "after" the keys that must exist with the given value, and
    // "absent" the keys that must be gone. A key named in neither of the last two goes unchecked,
    // so whatever a step has to keep must be listed in "after". Step 10 has no row here;
    // credentialsStep covers it.
    void eachStep_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<QVariantMap>("before");
        QTest::addColumn<QVariantMap>("after");
        QTest::addColumn<QStringList>("absent");

        // prevent-ipv6-leak is there to show that the step removes single keys and not the whole
        // group.
        QTest::newRow("1: fallback addresses and DNS leak")
            << 1
            << QVariantMap{{"preferences/resolve-remote-hostnames-with-fallback-ips", true},
                           {"preferences/prevent-dns-leak", true},
                           {"preferences/prevent-ipv6-leak", true}}
            << QVariantMap{{"preferences/prevent-ipv6-leak", true}}
            << QStringList{"preferences/resolve-remote-hostnames-with-fallback-ips", "preferences/prevent-dns-leak"};
        // The keys go whatever they hold: true, false or a number.
        QTest::newRow("2: engine switches and pixel ratio")
            << 2
            << QVariantMap{{"preferences/openvpn243-enabled", true},
                           {"preferences/openvpn23-enabled", false},
                           {"preferences/pixel-ratio", 2}}
            << QVariantMap()
            << QStringList{"preferences/openvpn243-enabled", "preferences/openvpn23-enabled",
                           "preferences/pixel-ratio"};

        QTest::newRow("3: server site") << 3 << QVariantMap{{"preferences/connect/serverSite", "NLD-Amsterdam"}}
                                        << QVariantMap{{"connection-pref/serverSiteid", "NLD-Amsterdam"}}
                                        << QStringList{"preferences/connect/serverSite"};
        // The built-in default applies instead.
        QTest::newRow("3: the default site") << 3 << QVariantMap{{"preferences/connect/serverSite", "USA-Dallas"}}
                                             << QVariantMap()
                                             << QStringList{"preferences/connect/serverSite",
                                                            "connection-pref/serverSiteid"};
        // Nothing saved, so nothing may be written, not even an empty site.
        QTest::newRow("3: no site") << 3 << QVariantMap() << QVariantMap()
                                    << QStringList{"connection-pref/serverSiteid"};

        // The setting lives on under a new name, while the server lookup switch goes without a
        // successor.
        QTest::newRow("4: seamless reconnect on")
            << 4
            << QVariantMap{{"preferences/seamless-reconnect", true}, {"preferences/network-server-ip-lookup", true}}
            << QVariantMap{{"preferences/manage-routes-in-house", true}}
            << QStringList{"preferences/seamless-reconnect", "preferences/network-server-ip-lookup"};
        // Switched off, the old key is removed but no new key with the value false is written; a
        // missing key is the expected result.
        QTest::newRow("4: seamless reconnect off")
            << 4 << QVariantMap{{"preferences/seamless-reconnect", false}} << QVariantMap()
            << QStringList{"preferences/seamless-reconnect", "preferences/manage-routes-in-house"};
        QTest::newRow("4: no seamless reconnect") << 4 << QVariantMap() << QVariantMap()
                                                  << QStringList{"preferences/manage-routes-in-house"};

        // The key moves to a new name in enciphered form and the plain one has to go;
        // openconnect-enabled is dropped as well.
        QTest::newRow("5: WireGuard key enciphered")
            << 5
            << QVariantMap{{"preferences/wireGuard-priKey", "wg-private-key"},
                           {"preferences/openconnect-enabled", true}}
            << QVariantMap{{"preferences/wireGuard-encrypted-priKey", enciphered("wg-private-key")}}
            << QStringList{"preferences/wireGuard-priKey", "preferences/openconnect-enabled"};
        // An empty key is removed without an enciphered empty text taking its place.
        QTest::newRow("5: empty WireGuard key") << 5 << QVariantMap{{"preferences/wireGuard-priKey", ""}}
                                                << QVariantMap()
                                                << QStringList{"preferences/wireGuard-priKey",
                                                               "preferences/wireGuard-encrypted-priKey"};

        // NONE turns into PUSHED, and the name and first address must then exist with empty
        // values; a missing key would fail the row.
        QTest::newRow("6: no DNS after connecting")
            << 6 << QVariantMap{{"dns/dns-action-afterconnect/dnspreference", "DNS_PREFERENCE_NONE"}}
            << QVariantMap{{"dns/dns-action-afterconnect/dnspreference", "DNS_PREFERENCE_PUSHED"},
                           {"dns/dns-action-afterconnect/dnslistentry-name", ""},
                           {"dns/dns-action-afterconnect/dnslistentry-dns1", ""}}
            << QStringList();
        // Preferences other than NONE are left as they are.
        QTest::newRow("6: VPN DNS after connecting")
            << 6 << QVariantMap{{"dns/dns-action-afterconnect/dnspreference", "DNS_PREFERENCE_VPN"}}
            << QVariantMap{{"dns/dns-action-afterconnect/dnspreference", "DNS_PREFERENCE_VPN"}} << QStringList();

        // The flag records that the value was changed by the step and not chosen as autoRecover by
        // the user; the next row shows that it is not set for other values.
        QTest::newRow("7: ask on start")
            << 7 << QVariantMap{{"dns/recover-dns-stack-on-connect", "askOnStart"}}
            << QVariantMap{{"dns/recover-dns-stack-on-connect", "autoRecover"},
                           {"dns/migrationFromAskOnStartWasDone", true}}
            << QStringList();
        QTest::newRow("7: forget") << 7 << QVariantMap{{"dns/recover-dns-stack-on-connect", "forget"}}
                                   << QVariantMap{{"dns/recover-dns-stack-on-connect", "forget"}}
                                   << QStringList{"dns/migrationFromAskOnStartWasDone"};

        // All four go whether the kill switch was on or off; the two rows differ only in the flag
        // migrationFromIKSWasDone.
        const QStringList killSwitchKeys{"preferences/internet-kill-switch", "preferences/enable-interfaces-on-connect",
                                         "preferences/internet-kill-switch-disabled-interfaces",
                                         "preferences/remove-internet-kill-switch-on-close"};
        QTest::newRow("8: kill switch on")
            << 8
            << QVariantMap{{"preferences/internet-kill-switch", true},
                           {"preferences/enable-interfaces-on-connect", true},
                           {"preferences/internet-kill-switch-disabled-interfaces", "en1"},
                           {"preferences/remove-internet-kill-switch-on-close", true}}
            << QVariantMap{{"preferences/migrationFromIKSWasDone", true}} << killSwitchKeys;
        // No flag here, as there was no active kill switch to replace.
        QTest::newRow("8: kill switch off")
            << 8 << QVariantMap{{"preferences/internet-kill-switch", false}} << QVariantMap()
            << (killSwitchKeys + QStringList{"preferences/migrationFromIKSWasDone"});

        // The old choice is rewritten under connection-pref. The port list with the single entry
        // 1194 also supplies the selected port, the secure tunnel becomes one mode text, and the
        // wstunnel port is written as 0. The old keys are gone afterwards.
        QTest::newRow("9: OpenVPN")
            << 9 << with(ConnectionSites::legacyOpenVpnChoice(), {{"connect/tunnelType", "OpenVPN"}})
            << QVariantMap{{"connection-pref/serverSiteid", "USA-Dallas"},
                           {"connection-pref/connectvia", "UDP"},
                           {"connection-pref/cipher", "AES-128-GCM"},
                           {"connection-pref/port", 1194},
                           {"connection-pref/availablePorts/size", 1},
                           {"connection-pref/availablePorts/1/port", 1194},
                           {"connection-pref/auth", "SHA512"},
                           {"connection-pref/securetunnelmode", "securetunnel-shadowsocks"},
                           {"connection-pref/shadowsocks-port", 8388},
                           {"connection-pref/wstunnel-port", 0}}
            << LEGACY_KEYS;
        QVariantMap incomplete = with(ConnectionSites::legacyOpenVpnChoice(), {{"connect/tunnelType", "OpenVPN"}});
        // One missing entry is enough for the whole choice to be given up: nothing is written
        // under connection-pref, yet the old keys are still removed.
        incomplete.remove("connect/OpenVPN24-stunnel");
        QTest::newRow("9: OpenVPN, incomplete choice")
            << 9 << incomplete << QVariantMap() << (LEGACY_KEYS + QStringList{"connection-pref/serverSiteid"});
        // The OpenConnect protocol moves to connectvia, next to the site already saved. The old
        // OpenVPN keys are expected to survive, so they are listed in "after".
        QTest::newRow("9: OpenConnect")
            << 9
            << with(ConnectionSites::legacyOpenVpnChoice(), {{"connect/tunnelType", "OpenConnect"},
                                            {"connect/protocol-openconnect", "TCP"},
                                            {"connection-pref/serverSiteid", "NLD-Amsterdam"}})
            << with(ConnectionSites::legacyOpenVpnChoice(),
                    {{"connection-pref/serverSiteid", "NLD-Amsterdam"}, {"connection-pref/connectvia", "TCP"}})
            << QStringList();
        // The old OpenVPN choice is dropped without being converted, and no site is written.
        QTest::newRow("9: WireGuard")
            << 9 << with(ConnectionSites::legacyOpenVpnChoice(), {{"connect/tunnelType", "WireGuard"}}) << QVariantMap()
            << (LEGACY_KEYS + QStringList{"connection-pref/serverSiteid"});

        // This step changes nothing, but it still needs its place in the table to lead from
        // version 11 to 12; the row also lets runStep check the open group.
        QTest::newRow("11: nothing") << 11 << QVariantMap{{"preferences/prevent-dns-leak", true}}
                                     << QVariantMap{{"preferences/prevent-dns-leak", true}} << QStringList();

        // Both flags are on and stunnel wins, which gives securetunnel-stunnel. The Shadowsocks
        // and wstunnel ports were not seeded and are written as 0.
        QTest::newRow("12: OpenVPN")
            << 12
            << QVariantMap{{"connect/tunnelType", "OpenVPN"},
                           {"connection-pref/serverSiteid", "USA-Dallas"},
                           {"connection-pref/connectvia", "TCP"},
                           {"connection-pref/cipher", "AES-256-GCM"},
                           {"connection-pref/port", 443},
                           {"connection-pref/auth", "SHA512"},
                           {"connection-pref/stunnel", "on"},
                           {"connection-pref/shadowsocks", "on"},
                           {"connection-pref/availablePorts/1/port", 443},
                           {"connection-pref/availablePorts/2/port", "https"},
                           {"connection-pref/availablePorts/3/port", 1443},
                           {"connection-pref/availablePorts/size", 3}}
            << QVariantMap{{"connection-pref/serverSiteid", "USA-Dallas"},
                           {"connection-pref/connectvia", "TCP"},
                           {"connection-pref/cipher", "AES-256-GCM"},
                           {"connection-pref/port", 443},
                           {"connection-pref/auth", "SHA512"},
                           {"connection-pref/securetunnelmode", "securetunnel-stunnel"},
                           {"connection-pref/shadowsocks-port", 0},
                           {"connection-pref/wstunnel-port", 0},
                           // Every entry counts; the one that is no number reads as 0.
                           {"connection-pref/availablePorts/1/port", 443},
                           {"connection-pref/availablePorts/2/port", 0},
                           {"connection-pref/availablePorts/3/port", 1443},
                           {"connection-pref/availablePorts/size", 3},
                           // Step 13 removes these.
                           {"connection-pref/stunnel", "on"},
                           {"connection-pref/shadowsocks", "on"}}
            << QStringList();
        // Written by the step from version 9, which has no on/off flags.
        QTest::newRow("12: OpenVPN, mode in the current form")
            << 12
            << QVariantMap{{"connect/tunnelType", "OpenVPN"},
                           {"connection-pref/serverSiteid", "USA-Dallas"},
                           {"connection-pref/securetunnelmode", "securetunnel-shadowsocks"},
                           {"connection-pref/shadowsocks-port", 8388}}
            << QVariantMap{{"connection-pref/securetunnelmode", "securetunnel-shadowsocks"},
                           {"connection-pref/shadowsocks-port", 8388}}
            << QStringList();
        // SCTP is not kept as a protocol and falls back to UDP.
        QTest::newRow("12: OpenConnect")
            << 12
            << QVariantMap{{"connect/tunnelType", "OpenConnect"},
                           {"connection-pref/serverSiteid", "NLD-Amsterdam"},
                           {"connection-pref/connectvia", "SCTP"}}
            << QVariantMap{{"connection-pref/serverSiteid", "NLD-Amsterdam"}, {"connection-pref/connectvia", "UDP"}}
            << QStringList();
        // Site and port pass through unchanged.
        QTest::newRow("12: WireGuard")
            << 12
            << QVariantMap{{"connect/tunnelType", "WireGuard"},
                           {"connection-pref/serverSiteid", "USA-Dallas"},
                           {"connection-pref/port", 1443}}
            << QVariantMap{{"connection-pref/serverSiteid", "USA-Dallas"}, {"connection-pref/port", 1443}}
            << QStringList();
        QTest::newRow("12: IPsec")
            << 12 << QVariantMap{{"connect/tunnelType", "IpSec"}, {"connection-pref/serverSiteid", "NLD-Amsterdam"}}
            << QVariantMap{{"connection-pref/serverSiteid", "NLD-Amsterdam"}} << QStringList();
        // Without a saved site the step fills in the default one, USA-Dallas, and writes port 0.
        // The first-start test ends up with the same two values.
        QTest::newRow("12: no site saved")
            << 12 << QVariantMap{{"connect/tunnelType", "WireGuard"}}
            << QVariantMap{{"connection-pref/serverSiteid", "USA-Dallas"}, {"connection-pref/port", 0}}
            << QStringList();

        // Step 13 rewrites the secure tunnel only for OpenVPN, so its rows need this tunnel type;
        // the last row shows WireGuard left alone.
        const QVariantMap openVpn{{"connect/tunnelType", "OpenVPN"}};
        // With both flags on, stunnel comes first, the same order as in step 12.
        QTest::newRow("13: stunnel")
            << 13 << with(openVpn, {{"connection-pref/stunnel", "on"}, {"connection-pref/shadowsocks", "on"}})
            << QVariantMap{{"connection-pref/securetunnelmode", "securetunnel-stunnel"}}
            << QStringList{"connection-pref/stunnel", "connection-pref/shadowsocks"};
        // The text "off" counts as off, so the flag's value decides and not its mere presence.
        QTest::newRow("13: shadowsocks")
            << 13 << with(openVpn, {{"connection-pref/stunnel", "off"}, {"connection-pref/shadowsocks", "on"}})
            << QVariantMap{{"connection-pref/securetunnelmode", "securetunnel-shadowsocks"}}
            << QStringList{"connection-pref/stunnel", "connection-pref/shadowsocks"};
        // Only the exact text "on" switches a tunnel on; "ON" gives securetunnel-none, and the
        // flag is removed all the same.
        QTest::newRow("13: texts compared with case")
            << 13 << with(openVpn, {{"connection-pref/stunnel", "ON"}})
            << QVariantMap{{"connection-pref/securetunnelmode", "securetunnel-none"}}
            << QStringList{"connection-pref/stunnel"};
        // Without flags a known mode has to stay, or the result of the earlier steps would be lost
        // on the way to version 14.
        QTest::newRow("13: mode in the current form")
            << 13 << with(openVpn, {{"connection-pref/securetunnelmode", "securetunnel-stunnel"}})
            << QVariantMap{{"connection-pref/securetunnelmode", "securetunnel-stunnel"}} << QStringList();
        // A mode that is not known becomes securetunnel-none instead of being carried on.
        QTest::newRow("13: no secure tunnel saved")
            << 13 << with(openVpn, {{"connection-pref/securetunnelmode", "securetunnel-tor"}})
            << QVariantMap{{"connection-pref/securetunnelmode", "securetunnel-none"}} << QStringList();
        // The old flag remains and no mode is written, as the step does nothing for this tunnel
        // type.
        QTest::newRow("13: WireGuard")
            << 13 << QVariantMap{{"connect/tunnelType", "WireGuard"}, {"connection-pref/stunnel", "on"}}
            << QVariantMap{{"connection-pref/stunnel", "on"}} << QStringList{"connection-pref/securetunnelmode"};
    }

    void eachStep()
    {
        QFETCH(int, step);
        QFETCH(QVariantMap, before);
        QFETCH(QVariantMap, after);
        QFETCH(QStringList, absent);

        // The seed must be in the store before runStep creates its settings object and runs the
        // step on it.
        ConnectionSites::store(before);
        runStep(step);

        QSettings settings;
        for (auto it = after.cbegin(); it != after.cend(); ++it) {
            // Checked apart from the value because a missing key reads as empty text, which would
            // pass for the empty DNS entries that step 6 must write.
            QVERIFY2(settings.contains(it.key()), qPrintable(it.key()));
            // Compared as text, since a store may give back numbers and booleans as strings: 1194
            // and "1194", or true and "true", count as equal.
            QCOMPARE(settings.value(it.key()).toString(), it.value().toString());
        }
        for (const QString& key : absent) {
            QVERIFY2(!settings.contains(key), qPrintable(key));
        }
    }

    // Each row gives the stored login and what the getters must return after step 10. Only a set
    // flag together with both name and password yields a login; the other rows expect two empty
    // texts.
    void credentialsStep_data()
    {
        QTest::addColumn<QVariantMap>("before");
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("password");

        const QVariantMap login{{"login/username", "alice"}, {"login/password", "s3cret"}};
        QTest::newRow("remembered") << with(login, {{"login/rememberCredentials", true}}) << "alice" << "s3cret";
        QTest::newRow("not remembered") << with(login, {{"login/rememberCredentials", false}}) << "" << "";
        // A missing flag counts the same as false.
        QTest::newRow("no flag") << login << "" << "";
        // Half a login is no login: it is dropped, not stored.
        QTest::newRow("remembered without a name")
            << QVariantMap{{"login/rememberCredentials", true}, {"login/password", "s3cret"}} << "" << "";
        QTest::newRow("remembered without a password")
            << QVariantMap{{"login/rememberCredentials", true}, {"login/username", "alice"}} << "" << "";
    }

    void credentialsStep()
    {
        QFETCH(QVariantMap, before);
        ConnectionSites::store(before);
        runStep(10);

        // A new object, so the getters can only return what the step has put into the store.
        const BackendSettings settings;
        // QTEST compares with the column of that name in the current row, which is why username
        // and password are not fetched above.
        QTEST(settings.getUsername(), "username");
        QTEST(settings.getPassword(), "password");
        // Being logged in has to go along with having a name, so the rows without a login must
        // also report false.
        QCOMPARE(settings.isLoggedIn(), !settings.getUsername().isEmpty());
        // The password never stays in the clear.
        QSettings raw;
        // These keys have to go in every row, also where the login is dropped.
        for (const char* key : {"login/username", "login/password", "login/rememberCredentials"}) {
            QVERIFY2(!raw.contains(key), key);
        }
        // Looks through the values of all keys, as a check of the known names would miss a plain
        // copy stored under another one.
        for (const QString& key : raw.allKeys()) {
            QVERIFY2(!raw.value(key).toString().contains("s3cret"), qPrintable(key));
        }
    }

    // Versions 1 to 13 have a step; 14 is the goal. Anything else, be it 0, a negative number, a
    // later version or a text, must leave the store untouched rather than be treated like a first
    // start.
    void otherVersionsAreLeftAlone_data()
    {
        QTest::addColumn<QVariant>("version");
        QTest::newRow("current") << QVariant(14);
        QTest::newRow("zero") << QVariant(0);
        QTest::newRow("negative") << QVariant(-3);
        QTest::newRow("newer") << QVariant(20);
        QTest::newRow("no number") << QVariant("twelve");
    }

    void otherVersionsAreLeftAlone()
    {
        QFETCH(QVariant, version);
        // prevent-dns-leak would be removed by step 1 and the login keys by step 10, so either
        // step running by mistake would show in the snapshot.
        ConnectionSites::store({{"settingVersion", version},
               {"preferences/prevent-dns-leak", true},
               {"login/rememberCredentials", true},
               {"login/username", "alice"},
               {"connection-pref/stunnel", "on"}});
        const QMap<QString, QString> before = snapshot();

        LogCapture log;
        migrate();
        QCOMPARE(snapshot(), before);
        // The unchanged store is not enough: a step that found nothing to do would still have
        // logged its version.
        QVERIFY(log.matching("Settings updated").isEmpty());
    }

    void firstStartRunsEveryStep()
    {
        {
            // The inner block ends this capture before the one for the second start begins.
            LogCapture log;
            migrate();
            QStringList expected;
            // Thirteen steps lead from 1 to 14, so the messages run from 2 to 14. Comparing whole
            // lists also proves the order and that no step ran twice.
            for (int version = 2; version <= 14; ++version) {
                expected.append(QStringLiteral("Settings updated to version %1").arg(version));
            }
            QCOMPARE(log.matching("Settings updated to version"), expected);
            // A store without settingVersion is taken as version 1, which is where the chain has
            // to begin.
            QCOMPARE(log.matching("Migration Settings: from version 1 to version 2").size(), 1);
        }
        QSettings settings;
        QCOMPARE(settings.value("settingVersion").toInt(), 14);
        // The saved connection: WireGuard, the default tunnel type, at the
        // default site.
        QCOMPARE(settings.value("connection-pref/serverSiteid").toString(), QStringLiteral("USA-Dallas"));
        QCOMPARE(settings.value("connection-pref/port").toInt(), 0);
        QCOMPARE(BackendSettings().getDefaultTunnelType().getName(), QStringLiteral("WireGuard"));

        // A second start has nothing left to do.
        const QMap<QString, QString> after = snapshot();
        // Version 14 is now in the store, so the second run must neither change a key nor log a
        // step.
        LogCapture again;
        migrate();
        QCOMPARE(snapshot(), after);
        QVERIFY(again.matching("Settings updated").isEmpty());
    }

    void fromVersion13()
    {
        ConnectionSites::store({{"settingVersion", 13},
               {"connect/tunnelType", "OpenVPN"},
               {"connection-pref/serverSiteid", "USA-Dallas"},
               {"connection-pref/stunnel", "on"}});
        LogCapture log;
        migrate();

        QSettings settings;
        // Just the last step runs, so there is a single message for version 14.
        QCOMPARE(log.matching("Settings updated to version"), QStringList{"Settings updated to version 14"});
        QCOMPARE(settings.value("settingVersion").toInt(), 14);
        QCOMPARE(settings.value("connection-pref/securetunnelmode").toString(), QStringLiteral("securetunnel-stunnel"));
        QVERIFY(!settings.contains("connection-pref/stunnel"));
        // Never seeded here; this makes sure that the step does not create the second flag either.
        QVERIFY(!settings.contains("connection-pref/shadowsocks"));
    }

    void fromVersion13WithWireGuardOnlyRaisesTheVersion()
    {
        ConnectionSites::store({{"settingVersion", 13},
               {"connect/tunnelType", "WireGuard"},
               {"connection-pref/serverSiteid", "USA-Dallas"},
               {"connection-pref/stunnel", "on"}});
        // Taken before the run, then changed in one entry: the version is the only difference
        // allowed, so the stunnel flag has to be still there.
        QMap<QString, QString> expected = snapshot();
        expected.insert("settingVersion", "14");
        migrate();
        QCOMPARE(snapshot(), expected);
    }

    void fromVersion10()
    {
        // Starts at the step that takes over the login, so the checks below also show that steps
        // 11 to 13 leave it intact.
        ConnectionSites::store({{"settingVersion", 10},
               {"login/rememberCredentials", true},
               {"login/username", "alice"},
               {"login/password", "s3cret"}});
        migrate();

        QCOMPARE(BackendSettings().getUsername(), QStringLiteral("alice"));
        QCOMPARE(BackendSettings().getPassword(), QStringLiteral("s3cret"));
        QSettings settings;
        QCOMPARE(settings.value("settingVersion").toInt(), 14);
        QVERIFY(!settings.contains("login/username"));
        QVERIFY(!settings.contains("login/password"));
        QVERIFY(!settings.contains("login/rememberCredentials"));
    }

    void fromVersion4WithoutSeamlessReconnect()
    {
        // Step 4 writes no manage-routes-in-house when reconnect was off, and no later step on the
        // way to 14 may add it.
        ConnectionSites::store({{"settingVersion", 4}, {"preferences/seamless-reconnect", false}});
        migrate();
        QSettings settings;
        QCOMPARE(settings.value("settingVersion").toInt(), 14);
        QVERIFY(!settings.contains("preferences/seamless-reconnect"));
        QVERIFY(!settings.contains("preferences/manage-routes-in-house"));
    }

    void badEntriesAreSkipped()
    {
        // From version 5: a WireGuard key that is no text, an OpenVPN choice
        // with a port that is no number, and credentials without a name.
        ConnectionSites::store(with(ConnectionSites::legacyOpenVpnChoice(), {{"settingVersion", 5},
                                           {"preferences/wireGuard-priKey", QVariantList{1, 2}},
                                           {"connect/tunnelType", "OpenVPN"},
                                           {"connect/OpenVPN24-ports/1/port", "https"},
                                           {"connect/OpenVPN24-ports/2/port", 443},
                                           {"connect/OpenVPN24-ports/size", 2},
                                           {"login/rememberCredentials", true},
                                           {"login/password", "s3cret"},
                                           {"preferences/internet-kill-switch", true}}));
        LogCapture log;
        migrate();

        QSettings settings;
        QCOMPARE(settings.value("settingVersion").toInt(), 14);
        // From version 5 the steps 5 to 13 run, which makes nine messages, for versions 6 to 14; a
        // bad entry must not end the chain.
        QCOMPARE(log.matching("Settings updated to version").size(), 9);
        // Each of the three bad entries is reported exactly once, by steps 5, 9 and 10.
        QCOMPARE(log.matching("WireGuard private key is empty or no text").size(), 1);
        QCOMPARE(log.matching("Skipping stored OpenVPN port 1").size(), 1);
        QCOMPARE(log.matching("remembered credentials are incomplete").size(), 1);
        // Everything else went on.
        QVERIFY(!settings.contains("preferences/wireGuard-encrypted-priKey"));
        // Comes from step 8, which lies between the steps that meet the bad entries.
        QCOMPARE(settings.value("preferences/migrationFromIKSWasDone").toBool(), true);
        // The first stored port, "https", is skipped, so 443 moves up from entry 2 to entry 1 and,
        // being the first usable port, becomes the selected one too.
        QCOMPARE(settings.value("connection-pref/port").toInt(), 443);
        QCOMPARE(settings.value("connection-pref/availablePorts/1/port").toInt(), 443);
        // Written by step 9 and carried through steps 12 and 13, which have to accept a mode that
        // is already in the current form.
        QCOMPARE(settings.value("connection-pref/securetunnelmode").toString(),
                 QStringLiteral("securetunnel-shadowsocks"));
        // Bad entries are removed as well, not left behind for a later start; the name was never
        // seeded and so is not listed.
        for (const QString& key : LEGACY_KEYS + QStringList{"login/password", "login/rememberCredentials"}) {
            QVERIFY2(!settings.contains(key), qPrintable(key));
        }
        // A password without a name must not count as a login.
        QVERIFY(!BackendSettings().isLoggedIn());
    }
};

HALVOREN_TEST_MAIN(TestSettingsMigration)
#include "tst_settingsmigration.moc"
