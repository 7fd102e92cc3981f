/*
 * Pins the key paths, stored texts, defaults and fallbacks of the persistent settings by working
 * through BackendSettings and looking at the same store through plain QSettings objects. Two
 * tables of member function pointers let the boolean and the text accessors share one test body
 * each, while enumerations, DNS data, dates and directories have tests of their own. A probe
 * subclass shows that the store stands in the "preferences" group between operations, although
 * several keys live in other groups. The store and the custom MTU object are shared by the tests,
 * so init() clears the one before each run and cleanup() resets the other after it.
 */
#include "support/testsupport.h"

#include "config/backendsettings.h"
#include "model/dnsmanagerpreference.h"
#include "model/mtupreference.h"

#include <QDateTime>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {
// Lets a test see where the store stands between two operations.
class ProbeSettings : public BackendSettings
{
public:
    // Gives the group prefix that is open on the store. An accessor that opened another group and
    // did not close it would send each later relative key to the wrong place, and this is how a
    // test notices.
    QString currentGroup() const { return m_settings.group(); }
};

// A new QSettings object stands at the root, so the keys come back as full paths such as
// "dns/custom-dns/size". Sorting makes the comparison with a literal list independent of the order
// in which QSettings gives them.
QStringList storedKeys()
{
    QSettings raw;
    QStringList keys = raw.allKeys();
    keys.sort();
    return keys;
}

// One boolean setting: its full path from the root, the value the getter gives while the key is
// missing, and the accessor pair, called as (settings.*key.get)(). The path also serves as row
// name and failure text.
struct BoolKey
{
    const char* path;
    bool defaultValue;
    bool (BackendSettings::*get)() const;
    void (BackendSettings::*set)(bool);
};

// The defaults must match those in BackendSettings: defaultsOnEmptyStore() checks them directly,
// and boolKeys() writes the opposite so that a stored value can't be mistaken for a missing key.
// The last entry needs qOverload because its getter and setter have the same name. The paths span
// the groups preferences, dns, server-sites and config.
const BoolKey BOOL_KEYS[] = {
    {"preferences/terminate-processes-on-disconnect", false, &BackendSettings::terminateProcessesOnDisconnect,
     &BackendSettings::setTerminateProcessesOnDisconnect},
    {"preferences/execute-external-scripts", false, &BackendSettings::executeExternalScripts,
     &BackendSettings::setExecuteExternalScripts},
    {"preferences/prevent-web-rtc-leak", true, &BackendSettings::preventWebRtcLeak,
     &BackendSettings::setPreventWebRtcLeak},
    {"preferences/prevent-ipv6-leak", true, &BackendSettings::preventIPv6Leak, &BackendSettings::setPreventIPv6Leak},
    {"preferences/refresh-local-dns-cache", true, &BackendSettings::getRefreshDNSCache,
     &BackendSettings::setRefreshDNSCache},
    {"preferences/lookup-hostname-before-connecting", true, &BackendSettings::getLookupHostnameBeforeConnecting,
     &BackendSettings::setLookupHostnameBeforeConnecting},
    {"preferences/block-outside-dns", true, &BackendSettings::blockOutsideDns, &BackendSettings::setBlockOutsideDns},
    {"preferences/check-tuntap-on-connect", true, &BackendSettings::getCheckTunTapOnConnect,
     &BackendSettings::setCheckTunTapOnConnect},
    {"preferences/arm-killswitch-after-first-connection", true, &BackendSettings::armKillswitchAfterFirstConnection,
     &BackendSettings::setArmKillswitchAfterFirstConnection},
    {"preferences/firewall-blocking", true, &BackendSettings::isFirewallBlocking,
     &BackendSettings::setFirewallBlocking},
    {"preferences/lan-bypass", true, &BackendSettings::isLanBypass, &BackendSettings::setLanBypass},
    {"preferences/manage-routes-in-house", true, &BackendSettings::seamlessReconnect,
     &BackendSettings::setSeamlessReconnect},
    {"preferences/block-internet-when-not-connected", false,
     &BackendSettings::isBlockInternetWhenNotConnectedSetInPreference,
     &BackendSettings::setBlockInternetWhenNotConnected},
    {"preferences/auto-login-on-connect", true, &BackendSettings::autoLoginOnConnect,
     &BackendSettings::setAutoLoginOnConnect},
    {"preferences/auto-connect-on-startup", false, &BackendSettings::autoConnectOnStartup,
     &BackendSettings::setAutoConnectOnStartup},
    {"dns/ad-blocking-dns-preferred", false, &BackendSettings::isAdBlockingDnsPreferred,
     &BackendSettings::setAdBlockingDnsPreferred},
    {"server-sites/refresh-wireguard-pri-key-before-connecting", true,
     &BackendSettings::getRefreshWireGuardPriKeyBeforeConnecting,
     &BackendSettings::setRefreshWireGuardPriKeyBeforeConnecting},
    {"config/useTestEnvironment", false, qOverload<>(&BackendSettings::useTestEnvironment),
     qOverload<bool>(&BackendSettings::useTestEnvironment)},
};

// Like BoolKey but without a default, because a text setting listed here has to read as empty
// while its key is missing.
struct TextKey
{
    const char* path;
    QString (BackendSettings::*get)() const;
    void (BackendSettings::*set)(const QString&);
};

// The proxy port is kept as text, just like the address, so it belongs in this table and not with
// the numbers.
const TextKey TEXT_KEYS[] = {
    {"preferences/path-to-before-connect-script", &BackendSettings::pathToBeforeConnectScript,
     &BackendSettings::setPathToBeforeConnectScript},
    {"preferences/path-to-after-connect-script", &BackendSettings::pathToAfterConnectScript,
     &BackendSettings::setPathToAfterConnectScript},
    {"preferences/path-to-after-disconnect-script", &BackendSettings::pathToAfterDisconnectScript,
     &BackendSettings::setPathToAfterDisconnectScript},
    {"preferences/proxy-stealth-proxy-id", &BackendSettings::getStealthProxyId, &BackendSettings::setStealthProxyId},
    {"preferences/proxy-custom-address", &BackendSettings::getProxyAddress, &BackendSettings::setProxyAddress},
    {"preferences/proxy-custom-port", &BackendSettings::getProxyPort, &BackendSettings::setProxyPort},
    {"preferences/wireGuardInterfaceName", &BackendSettings::getWireGuardInterfaceName,
     &BackendSettings::setWireGuardInterfaceName},
};

// A null string gives a null QHostAddress, which is how the tests express a missing server. The
// editable flag decides whether setCustomDNS() stores the entry.
DnsListEntry entry(const QString& name, const QString& dns1, const QString& dns2, bool editable)
{
    return DnsListEntry(name, QHostAddress(dns1), QHostAddress(dns2), editable);
}
} // namespace

class TestBackendSettings : public QObject
{
    Q_OBJECT

private slots:
    // QTest calls this before each data row as well as before each plain test, so no row sees keys
    // written by the one before it.
    void init() { TestSupport::clearSettings(); }
    // The custom MTU object outlives a single test, and a value such as the 1420 set in
    // dnsChoicesLiveAtTheRoot() would leak into the next one. QTest runs this after a failed test
    // too.
    void cleanup() { MtuPreference::CUSTOM_MTUPREFERENCE()->setMtuIfCustom(MtuPreference::MEDIUM_MTU); }

    void defaultsOnEmptyStore()
    {
        BackendSettings settings;
        QCOMPARE(settings.getTlsMinimumVersion(), BackendSettings::TLS_1_3);
        QCOMPARE(settings.getOpenVpnDriver(), BackendSettings::WINTUN);
        QCOMPARE(settings.getSTunnelVersion(), BackendSettings::STUNNEL_5_42);
        QCOMPARE(settings.getProxyProtocol(), BackendSettings::HTTP);
        QCOMPARE(settings.getProxySettings(), ServerSiteProperties::PROXY_DIRECT);
        QCOMPARE(settings.externalProcessTimeout(), 15);
        QCOMPARE(settings.getWireGuardMTUSize(), 0);
        QVERIFY(settings.processKillList().isEmpty());
        for (const BoolKey& key : BOOL_KEYS) {
            // The path is passed as the message because all the entries share this one line, and a
            // failure would otherwise not tell which setting is wrong.
            QVERIFY2((settings.*key.get)() == key.defaultValue, key.path);
        }
        for (const TextKey& key : TEXT_KEYS) {
            QVERIFY2((settings.*key.get)().isEmpty(), key.path);
        }
        // Routes are managed by default, but blocking is not switched on, so the combined answer
        // is false. The script doesn't run because its switch is off and its path is empty.
        QVERIFY(!settings.shouldBlockInternetWhenNotConnected());
        QVERIFY(!settings.executeBeforeConnectScript());

        QCOMPARE(settings.getDnsPreferenceActionOnStart(), DnsPreferenceAction::getDnsPreferenceActionNone());
        QCOMPARE(settings.getDnsPreferenceActionBeforeConnect(), DnsPreferenceAction::getDnsPreferenceActionNone());
        QCOMPARE(settings.getDnsPreferenceActionAfterConnect(), DnsPreferenceAction::getDnsPreferenceActionPushed());
        QCOMPARE(settings.recoverDNSStackOnStart(), DnsRecoveryPreference::getDnsRecoveryPreferenceAutoRecover());
        QCOMPARE(settings.getDnsManagerSettings(), DnsManagerPreference::DEFAULT_DNSMANAGER_SETTINGS());
        // The getter and the factory both give pointers, so this compares identity: reading has to
        // return the shared default object, not an equal copy.
        QCOMPARE(settings.getMtuPreference(), MtuPreference::DEFAULT_MTUPREFERENCE());
        QCOMPARE(settings.getMtuPreference()->getMtu(), 0);
        QCOMPARE(settings.getCustomDNS(), DnsList());
        QVERIFY(settings.getDnsStackNames().isEmpty());

        // A missing date reads as the epoch, which is far more than twelve hours ago. A new
        // installation therefore counts its configuration as expired.
        QCOMPARE(settings.lastDateConfigWasDownloaded(), QDateTime::fromMSecsSinceEpoch(0));
        QVERIFY(settings.isCurrentConfigExpired());
        QVERIFY(!settings.getNextDueDate().isValid());
        QCOMPARE(BackendSettings::NEXT_DUE_DATE_FORMAT, QStringLiteral("yyyy-MM-dd"));

        // Reading writes nothing.
        QCOMPARE(storedKeys(), QStringList());
    }

    // A row carries only the index into the table, and the key path names the row, so a failure
    // report shows which setting broke.
    void boolKeys_data()
    {
        QTest::addColumn<int>("index");
        for (int i = 0; i < int(std::size(BOOL_KEYS)); ++i) {
            QTest::newRow(BOOL_KEYS[i].path) << i;
        }
    }

    void boolKeys()
    {
        QFETCH(int, index);
        const BoolKey& key = BOOL_KEYS[index];
        {
            // For "preferences/lan-bypass", whose default is true, this stores false and reads
            // false back. The group is looked at after the setter and again after the getter,
            // since either could leave another group open.
            ProbeSettings settings;
            (settings.*key.set)(!key.defaultValue);
            QCOMPARE(settings.currentGroup(), QStringLiteral("preferences"));
            QCOMPARE((settings.*key.get)(), !key.defaultValue);
            QCOMPARE(settings.currentGroup(), QStringLiteral("preferences"));
        }
        QSettings raw;
        QCOMPARE(raw.value(QLatin1String(key.path)), QVariant(!key.defaultValue));
        // Now the other direction: the default is stored under the path by a plain QSettings
        // object and has to reach the getter of a new BackendSettings.
        raw.setValue(QLatin1String(key.path), key.defaultValue);
        raw.sync();
        QCOMPARE((BackendSettings().*key.get)(), key.defaultValue);
    }

    void textKeys_data()
    {
        QTest::addColumn<int>("index");
        for (int i = 0; i < int(std::size(TEXT_KEYS)); ++i) {
            QTest::newRow(TEXT_KEYS[i].path) << i;
        }
    }

    void textKeys()
    {
        QFETCH(int, index);
        const TextKey& key = TEXT_KEYS[index];
        // The blank and the accented letter have to survive the round trip. The same text also
        // goes through the proxy port and the interface name, so those setters must store what
        // they get without checking its form.
        const QString value = QStringLiteral("/Users/ana maría/scripts/up.sh");
        {
            ProbeSettings settings;
            (settings.*key.set)(value);
            QCOMPARE(settings.currentGroup(), QStringLiteral("preferences"));
        }
        QCOMPARE(QSettings().value(QLatin1String(key.path)).toString(), value);
        QCOMPARE((BackendSettings().*key.get)(), value);
    }

    void numbersAndLists()
    {
        {
            BackendSettings settings;
            settings.setExternalProcessTimeout(90);
            settings.setWireGuardMTUSize(1380);
            // The comma inside the second name would split it in two if the list were joined into
            // one plain text. It has to come back as two names, not three.
            settings.setProcessKillList({QStringLiteral("Mail"), QStringLiteral("Web Browser, beta")});
            settings.setDnsStackNames({QStringLiteral("onstart"), QStringLiteral("afterconnect")});
        }
        // QSettings objects on the same store within one process see each other's changes at once,
        // so raw needs no sync here.
        QSettings raw;
        QCOMPARE(raw.value(QStringLiteral("preferences/external-script-timeout")).toInt(), 90);
        QCOMPARE(raw.value(QStringLiteral("preferences/wireGuardMTUSize")).toInt(), 1380);
        BackendSettings settings;
        QCOMPARE(settings.externalProcessTimeout(), 90);
        QCOMPARE(settings.getWireGuardMTUSize(), 1380);
        QCOMPARE(settings.processKillList(), (QStringList{"Mail", "Web Browser, beta"}));
        QCOMPARE(settings.getDnsStackNames(), (QStringList{"onstart", "afterconnect"}));
        // The stack names belong to the "dns" group, not to "preferences", and their order is
        // kept.
        QCOMPARE(raw.value(QStringLiteral("dns/current-dns-stack")).toStringList(),
                 (QStringList{"onstart", "afterconnect"}));

        // One name, also one with a comma, comes back as it went in.
        settings.setProcessKillList({QStringLiteral("a,b")});
        QCOMPARE(settings.processKillList(), QStringList{QStringLiteral("a,b")});
        // An empty list must replace the stored one. If the setter skipped it, "a,b" would still
        // be read on the next line.
        settings.setProcessKillList({});
        QVERIFY(settings.processKillList().isEmpty());
        settings.setDnsStackNames({});
        QVERIFY(settings.getDnsStackNames().isEmpty());
    }

    // The read column holds the number of the enumerator, for example 2 for TLS 1.3, and logs
    // tells whether the unknown text also has to produce a debug message. Only the two proxy
    // settings log.
    void enumerationTexts_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("read");
        QTest::addColumn<bool>("logs");
        QTest::newRow("tls 1.0") << "tls-minimum-version" << "1.0" << 0 << false;
        QTest::newRow("tls 1.2") << "tls-minimum-version" << "1.2" << 1 << false;
        QTest::newRow("tls 1.3") << "tls-minimum-version" << "1.3" << 2 << false;
        // A version text that isn't known reads as 1.3, the same as a missing key, and not as the
        // nearest known version.
        QTest::newRow("tls 1.1") << "tls-minimum-version" << "1.1" << 2 << false;
        QTest::newRow("driver tap") << "windows-driver" << "tap0901" << 0 << false;
        QTest::newRow("driver wintun") << "windows-driver" << "wintun" << 1 << false;
        // The match is case sensitive. An unknown driver text falls back to 0, the TAP driver,
        // whereas a missing key gives WINTUN, so the two cases must not be merged.
        QTest::newRow("driver other") << "windows-driver" << "WinTun" << 0 << false;
        QTest::newRow("stunnel 5.57") << "stunnel-version" << "5.57" << 1 << false;
        QTest::newRow("stunnel 5.42") << "stunnel-version" << "5.42" << 0 << false;
        QTest::newRow("stunnel other") << "stunnel-version" << "5.60" << 0 << false;
        QTest::newRow("proxy protocol SOCKS5") << "proxy-custom-protocol" << "SOCKS5" << 1 << false;
        // The fallback is HTTP, which is 0, and unlike the settings above it is logged.
        QTest::newRow("proxy protocol socks5") << "proxy-custom-protocol" << "socks5" << 0 << true;
        QTest::newRow("proxy STEALTH") << "proxy-settings" << "STEALTH" << 1 << false;
        QTest::newRow("proxy CUSTOM") << "proxy-settings" << "CUSTOM" << 2 << false;
        // Lower case "direct" gives the same result as "DIRECT" would, but only by way of the
        // fallback, which is why a message is expected.
        QTest::newRow("proxy direct") << "proxy-settings" << "direct" << 0 << true;
        QTest::newRow("proxy of the JSON form") << "proxy-settings" << "PROXY_STEALTH" << 0 << true;
    }

    void enumerationTexts()
    {
        QFETCH(QString, key);
        QFETCH(QString, stored);
        QFETCH(int, read);
        QFETCH(bool, logs);
        QSettings().setValue(QStringLiteral("preferences/") + key, stored);
        BackendSettings settings;
        // No row expects -1, so a branch that failed to assign a value would show up in the final
        // comparison.
        int value = -1;
        if (key == QLatin1String("tls-minimum-version")) {
            value = settings.getTlsMinimumVersion();
        } else if (key == QLatin1String("windows-driver")) {
            value = settings.getOpenVpnDriver();
        } else if (key == QLatin1String("stunnel-version")) {
            value = settings.getSTunnelVersion();
        } else if (key == QLatin1String("proxy-custom-protocol")) {
            if (logs) {
                // The text is fixed because "socks5" is the only logging row for this key. A
                // second one would need the message built from the stored text, as in the last
                // branch. The quotes are those that qDebug puts around a QString.
                QTest::ignoreMessage(QtDebugMsg, "BackendSettings Unexpected switch value:  \"socks5\"");
            }
            value = settings.getProxyProtocol();
        } else {
            // Keys not named above end up here and are read as proxy-settings, so a new key in the
            // table needs a branch of its own.
            if (logs) {
                QTest::ignoreMessage(QtDebugMsg,
                                     qPrintable(QStringLiteral("Settings Unexpected switch value:  \"%1\"").arg(stored)));
            }
            value = settings.getProxySettings();
        }
        QCOMPARE(value, read);
    }

    void enumerationWrites()
    {
        BackendSettings settings;
        QSettings raw;
        raw.beginGroup(QStringLiteral("preferences"));
        // Keys passed in are relative to the "preferences" group, which stays open on raw for the
        // whole test.
        const auto stored = [&raw](const char* key) {
            raw.sync();
            return raw.value(QLatin1String(key)).toString();
        };

        // 7 and -1 are no enumerators and are stored as "1.2". This differs from reading, where an
        // unknown text gives 1.3, so the fallbacks of setter and getter have to be kept apart.
        const QList<QPair<int, QString>> tls{{0, "1.0"}, {1, "1.2"}, {2, "1.3"}, {7, "1.2"}, {-1, "1.2"}};
        for (const auto& [value, text] : tls) {
            settings.setTlsMinimumVersion(static_cast<BackendSettings::TlsMinimumVersion>(value));
            QCOMPARE(stored("tls-minimum-version"), text);
        }
        // The out-of-range 2 is stored as "tap0901", which agrees with the fallback on reading. It
        // follows "wintun" in the list, so a setter that ignored the value would leave the wrong
        // text behind.
        const QList<QPair<int, QString>> drivers{{0, "tap0901"}, {1, "wintun"}, {2, "tap0901"}};
        for (const auto& [value, text] : drivers) {
            settings.setOpenVpnDriver(static_cast<BackendSettings::OpenVPNDriver>(value));
            QCOMPARE(stored("windows-driver"), text);
        }
        const QList<QPair<int, QString>> stunnels{{0, "5.42"}, {1, "5.57"}, {2, "5.42"}};
        for (const auto& [value, text] : stunnels) {
            settings.setSTunnelVersion(static_cast<BackendSettings::STunnelVersion>(value));
            QCOMPARE(stored("stunnel-version"), text);
        }
        settings.setProxyProtocol(BackendSettings::SOCKS5);
        QCOMPARE(stored("proxy-custom-protocol"), QStringLiteral("SOCKS5"));
        QCOMPARE(settings.getProxyProtocol(), BackendSettings::SOCKS5);
        // The value is logged as a bare number here, without the quotes seen when a text is
        // refused on reading. SOCKS5 was stored just before, so finding HTTP shows that the
        // fallback was really written.
        QTest::ignoreMessage(QtDebugMsg, "BackendSettings Unexpected switch value:  4");
        settings.setProxyProtocol(static_cast<BackendSettings::ProxyProtocol>(4));
        QCOMPARE(stored("proxy-custom-protocol"), QStringLiteral("HTTP"));

        // These texts have no PROXY_ prefix, unlike the enumerator PROXY_DIRECT. Each is also read
        // back, so writer and reader must agree on the spelling.
        const QList<QPair<int, QString>> proxies{{0, "DIRECT"}, {1, "STEALTH"}, {2, "CUSTOM"}};
        for (const auto& [value, text] : proxies) {
            settings.setProxySettings(static_cast<ServerSiteProperties::ProxyType>(value));
            QCOMPARE(stored("proxy-settings"), text);
            QCOMPARE(int(settings.getProxySettings()), value);
        }
        QTest::ignoreMessage(QtDebugMsg, "Settings Unexpected switch value:  3");
        // The loop ended with "CUSTOM" in the store, so the setter has to overwrite it with
        // "DIRECT" and not merely leave the key alone.
        settings.setProxySettings(static_cast<ServerSiteProperties::ProxyType>(3));
        QCOMPARE(stored("proxy-settings"), QStringLiteral("DIRECT"));
    }

    // A script runs only when external scripts are enabled and its path holds something other than
    // white space. The rows with blanks, or with a tab and a newline, fail the second condition
    // although the path isn't empty.
    void scripts_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("runs");
        QTest::newRow("path, enabled") << "/opt/vpn/up.sh" << true << true;
        QTest::newRow("path, disabled") << "/opt/vpn/up.sh" << false << false;
        QTest::newRow("blanks, enabled") << "   " << true << false;
        QTest::newRow("tab and newline, enabled") << "\t\n" << true << false;
        QTest::newRow("empty, enabled") << "" << true << false;
    }

    void scripts()
    {
        QFETCH(QString, path);
        QFETCH(bool, enabled);
        QFETCH(bool, runs);
        BackendSettings settings;
        settings.setExecuteExternalScripts(enabled);
        settings.setPathToBeforeConnectScript(path);
        QCOMPARE(settings.executeBeforeConnectScript(), runs);
        // Scripts are enabled by now in most rows, but this one has no path yet. Asking before the
        // path is set shows that each of the three scripts depends on its own path and not on that
        // of another.
        QVERIFY(!settings.executeAfterConnectScript());
        settings.setPathToAfterConnectScript(path);
        QCOMPARE(settings.executeAfterConnectScript(), runs);
        QVERIFY(!settings.executeAfterDisconnectScript());
        settings.setPathToAfterDisconnectScript(path);
        QCOMPARE(settings.executeAfterDisconnectScript(), runs);
        // The path is kept as typed.
        QCOMPARE(settings.pathToAfterDisconnectScript(), path);
    }

    // All four combinations are listed, because the effective answer is the AND of two settings
    // that are stored separately.
    void killSwitchNeedsManagedRoutes_data()
    {
        QTest::addColumn<bool>("managedRoutes");
        QTest::addColumn<bool>("block");
        QTest::newRow("managed, block") << true << true;
        QTest::newRow("managed, no block") << true << false;
        QTest::newRow("unmanaged, block") << false << true;
        QTest::newRow("unmanaged, no block") << false << false;
    }

    void killSwitchNeedsManagedRoutes()
    {
        QFETCH(bool, managedRoutes);
        QFETCH(bool, block);
        BackendSettings settings;
        settings.setSeamlessReconnect(managedRoutes);
        settings.setBlockInternetWhenNotConnected(block);
        // The stored wish is reported unchanged even when it has no effect. With unmanaged routes
        // and block set, this getter gives true while shouldBlockInternetWhenNotConnected() gives
        // false.
        QCOMPARE(settings.isBlockInternetWhenNotConnectedSetInPreference(), block);
        QCOMPARE(settings.shouldBlockInternetWhenNotConnected(), managedRoutes && block);
    }

    void customDns()
    {
        {
            QSettings raw;
            raw.beginGroup(QStringLiteral("dns"));
            // QSettings numbers array entries from 1 in the key, so index 0 is stored under
            // "dns/custom-dns/1", and endArray() writes the size, here 2. The second entry has an
            // unreadable dns1 and no dns2 at all.
            raw.beginWriteArray(QStringLiteral("custom-dns"));
            raw.setArrayIndex(0);
            raw.setValue(QStringLiteral("name"), QStringLiteral("Office"));
            raw.setValue(QStringLiteral("dns1"), QStringLiteral("10.1.1.1"));
            raw.setValue(QStringLiteral("dns2"), QStringLiteral("fd00::53"));
            raw.setArrayIndex(1);
            raw.setValue(QStringLiteral("name"), QStringLiteral("Home"));
            raw.setValue(QStringLiteral("dns1"), QStringLiteral("not an address"));
            raw.endArray();
        }
        ProbeSettings settings;
        const DnsList list = settings.getCustomDNS();
        QCOMPARE(settings.currentGroup(), QStringLiteral("preferences"));
        // Six presets come first, at 0 to 5, and the two stored entries follow at 6 and 7, which
        // makes 8.
        QCOMPARE(list.size(), 8);
        QCOMPARE(list.mid(0, 6), DnsList::presets());
        QCOMPARE(list[6], entry(QStringLiteral("Office"), QStringLiteral("10.1.1.1"), QStringLiteral("fd00::53"), true));
        // An unreadable and a missing address both turn into a null address, and the entry itself
        // is kept. Entries from the store come back as editable, although no key records that
        // flag.
        QCOMPARE(list[7], entry(QStringLiteral("Home"), QString(), QString(), true));

        // Written back: only the two, at indexes 0 and 1.
        settings.setCustomDNS(list);
        QCOMPARE(settings.currentGroup(), QStringLiteral("preferences"));
        // All eight entries were passed in and only two were written, so the presets are filtered
        // out. "Home" now has a dns2 key that the raw data lacked, since both addresses are
        // written even when null.
        QCOMPARE(storedKeys(), (QStringList{
                                   "dns/custom-dns/1/dns1",
                                   "dns/custom-dns/1/dns2",
                                   "dns/custom-dns/1/name",
                                   "dns/custom-dns/2/dns1",
                                   "dns/custom-dns/2/dns2",
                                   "dns/custom-dns/2/name",
                                   "dns/custom-dns/size",
                               }));
        QCOMPARE(settings.getCustomDNS(), list);

        // A shorter list leaves nothing of the longer one behind; entries
        // that are not the user's are never stored.
        DnsList shorter;
        // "Locked" stands before "Lab" but is skipped, and "Lab" must still take the first stored
        // slot. The array index therefore counts stored entries, not positions in the list.
        shorter.append(entry(QStringLiteral("Locked"), QStringLiteral("10.3.3.3"), QString(), false));
        shorter.append(entry(QStringLiteral("Lab"), QStringLiteral("10.2.2.2"), QString(), true));
        settings.setCustomDNS(shorter);
        QCOMPARE(settings.getCustomDNS(),
                 DnsList({entry(QStringLiteral("Lab"), QStringLiteral("10.2.2.2"), QString(), true)}));
        QCOMPARE(QSettings().value(QStringLiteral("dns/custom-dns/size")).toInt(), 1);
        // Writing a smaller size alone would hide the old second entry but leave its keys in the
        // store, so the setter has to remove the old array first.
        QVERIFY(!QSettings().contains(QStringLiteral("dns/custom-dns/2/name")));

        settings.setCustomDNS(DnsList());
        QCOMPARE(settings.getCustomDNS(), DnsList());
    }

    void dnsChoicesLiveAtTheRoot()
    {
        const DnsPreferenceAction office(entry(QStringLiteral("Office"), QStringLiteral("10.1.1.1"), QString(), true));
        {
            ProbeSettings settings;
            settings.setDnsPreferenceActionOnStart(office);
            settings.setDnsPreferenceActionBeforeConnect(DnsPreferenceAction::getDnsPreferenceActionPushed());
            settings.setDnsPreferenceActionAfterConnect(DnsPreferenceAction::getDnsPreferenceActionAdBlocking());
            settings.setRecoverDNSStackOnStart(DnsRecoveryPreference::getDnsRecoveryPreferenceForget());
            settings.setDnsManagerSettings(*DnsManagerPreference::DEFAULT_DNSMANAGER_SETTINGS());
            // The custom object must hold 1420 before it is handed to setMtuPreference(), because
            // its current value is what gets stored.
            MtuPreference::CUSTOM_MTUPREFERENCE()->setMtuIfCustom(1420);
            settings.setMtuPreference(*MtuPreference::CUSTOM_MTUPREFERENCE());
            QCOMPARE(settings.currentGroup(), QStringLiteral("preferences"));
        }
        QSettings raw;
        // The DNS choices sit in the "dns" group at the root, not below "preferences". An action
        // takes several keys, and a custom one also stores the name of its list entry.
        QCOMPARE(raw.value(QStringLiteral("dns/dns-action-onstart/dnspreference")).toString(),
                 QStringLiteral("DNS_PREFERENCE_CUSTOM"));
        QCOMPARE(raw.value(QStringLiteral("dns/dns-action-onstart/dnslistentry-name")).toString(),
                 QStringLiteral("Office"));
        QCOMPARE(raw.value(QStringLiteral("dns/dns-action-beforeconnect/dnspreference")).toString(),
                 QStringLiteral("DNS_PREFERENCE_PUSHED"));
        QCOMPARE(raw.value(QStringLiteral("dns/dns-action-afterconnect/dnspreference")).toString(),
                 QStringLiteral("DNS_PREFERENCE_AD_BLOCKING"));
        // The key says on-connect while the accessors say OnStart. The text of the key is what
        // counts for values already stored, so it can't simply be renamed to match.
        QCOMPARE(raw.value(QStringLiteral("dns/recover-dns-stack-on-connect")).toString(), QStringLiteral("forget"));
        QCOMPARE(raw.value(QStringLiteral("preferences/dns-manager-preference")).toString(), QStringLiteral("default"));
        QCOMPARE(raw.value(QStringLiteral("preferences/mtu-type")).toString(), QStringLiteral("custom-mtu"));
        QCOMPARE(raw.value(QStringLiteral("preferences/mtu-value")).toInt(), 1420);

        // Moves the shared object away from 1420. When 1420 is seen again below, it can only have
        // come from the store.
        MtuPreference::CUSTOM_MTUPREFERENCE()->setMtuIfCustom(24000);
        ProbeSettings settings;
        QCOMPARE(settings.getDnsPreferenceActionOnStart(), office);
        QCOMPARE(settings.getDnsPreferenceActionBeforeConnect(), DnsPreferenceAction::getDnsPreferenceActionPushed());
        QCOMPARE(settings.getDnsPreferenceActionAfterConnect(),
                 DnsPreferenceAction::getDnsPreferenceActionAdBlocking());
        QCOMPARE(settings.recoverDNSStackOnStart(), DnsRecoveryPreference::getDnsRecoveryPreferenceForget());
        // This read does two things: it returns the shared custom object and loads the stored
        // value into it. The next line depends on that and must stay after it.
        QCOMPARE(settings.getMtuPreference(), MtuPreference::CUSTOM_MTUPREFERENCE());
        QCOMPARE(MtuPreference::CUSTOM_MTUPREFERENCE()->getMtu(), 1420);
        QCOMPARE(settings.currentGroup(), QStringLiteral("preferences"));
    }

    void switchingEnvironmentResetsConfigVersion()
    {
        {
            QSettings raw;
            raw.setValue(QStringLiteral("config/useTestEnvironment"), false);
            raw.setValue(QStringLiteral("config/version"), 5);
        }
        BackendSettings settings;
        // Going from false to true is a change, so the stored version 5 has to drop to 0. A
        // removed key would pass as well, since toInt() gives 0 for a missing value.
        settings.useTestEnvironment(true);
        QVERIFY(settings.useTestEnvironment());
        QCOMPARE(QSettings().value(QStringLiteral("config/version")).toInt(), 0);

        // The version is set to 7 and the same environment chosen again. As nothing changes, 7 has
        // to stay; a setter that always reset it would give 0.
        QSettings().setValue(QStringLiteral("config/version"), 7);
        settings.useTestEnvironment(true);
        QCOMPARE(QSettings().value(QStringLiteral("config/version")).toInt(), 7);

        settings.useTestEnvironment(false);
        QVERIFY(!settings.useTestEnvironment());
        QCOMPARE(QSettings().value(QStringLiteral("config/version")).toInt(), 0);
    }

    // False is what a missing key reads as, so the call is no change and must store neither the
    // environment nor a version.
    void sameEnvironmentOnEmptyStoreWritesNothing()
    {
        BackendSettings().useTestEnvironment(false);
        QCOMPARE(storedKeys(), QStringList());
    }

    void downloadDateAndExpiry()
    {
        BackendSettings settings;
        const QDateTime when = QDateTime::fromSecsSinceEpoch(1700000000);
        settings.setConfigDownloadDate(when);
        QCOMPARE(BackendSettings().lastDateConfigWasDownloaded(), when);

        // Exactly twelve hours is not yet expired; a second more is. The
        // clock may tick between storing and asking: try again then.
        for (int attempt = 0; attempt < 5; ++attempt) {
            const qint64 now = QDateTime::currentSecsSinceEpoch();
            // 43200 is 12 times 3600 seconds. The second date lies one second further back, so the
            // two calls stand on either side of the limit.
            settings.setConfigDownloadDate(QDateTime::fromSecsSinceEpoch(now - 43200));
            const bool atLimit = settings.isCurrentConfigExpired();
            settings.setConfigDownloadDate(QDateTime::fromSecsSinceEpoch(now - 43201));
            const bool pastLimit = settings.isCurrentConfigExpired();
            // The answers count only if the clock still shows the same second. If it ticked, the
            // age of 43200 may have been seen as 43201, so the attempt is dropped before anything
            // is verified.
            if (QDateTime::currentSecsSinceEpoch() != now) {
                continue;
            }
            QVERIFY(!atLimit);
            QVERIFY(pastLimit);
            // Leaves after the first usable attempt; otherwise the loop would go on to the failure
            // below.
            return;
        }
        QFAIL("the clock kept ticking");
    }

    // A text that can't be read as a date is treated like a missing key, with the same result that
    // the configuration counts as expired.
    void unreadableDownloadDateIsTheEpoch()
    {
        QSettings().setValue(QStringLiteral("preferences/config-download-date"), QStringLiteral("yesterday"));
        BackendSettings settings;
        QCOMPARE(settings.lastDateConfigWasDownloaded(), QDateTime::fromMSecsSinceEpoch(0));
        QVERIFY(settings.isCurrentConfigExpired());
    }

    void nextDueDate()
    {
        BackendSettings settings;
        settings.setNextDueDate(QDate(2031, 2, 28));
        QCOMPARE(BackendSettings().getNextDueDate(), QDate(2031, 2, 28));
        QVERIFY(QSettings().contains(QStringLiteral("preferences/next-due-date")));
        // Clearing has to remove the key itself. Storing an invalid date would satisfy the next
        // check but not the one after it.
        settings.clearNextDueDate();
        QVERIFY(!settings.getNextDueDate().isValid());
        QVERIFY(!QSettings().contains(QStringLiteral("preferences/next-due-date")));
    }

    void directories()
    {
        BackendSettings settings;
        const QDir cache = settings.cacheDir();
        QCOMPARE(cache.path(), QStandardPaths::writableLocation(QStandardPaths::CacheLocation));
        // writableLocation() only names a path and doesn't create it, so cacheDir() has to make
        // the directory. The check after this one makes sure the run works below the temporary
        // directory and not in the user's own cache.
        QVERIFY(cache.exists());
        QVERIFY(cache.path().startsWith(QDir::tempPath()));
        const QDir data = settings.qtDataLocation();
        QCOMPARE(data.path(), QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation));
        QVERIFY(data.exists());
    }

    void directoryThatCannotBeMade()
    {
        // A file where the cache directory's parent should be.
        QTemporaryDir scratch;
        QVERIFY(scratch.isValid());
        // Nothing can be created below a plain file, whoever runs the test, whereas a directory
        // without write permission would not stop root.
        const QString blocker = scratch.filePath(QStringLiteral("not-a-dir"));
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        const QByteArray oldCache = qgetenv("XDG_CACHE_HOME");
        // QStandardPaths looks the variable up on each call, so the path for the expected warning
        // has to be computed after this line.
        qputenv("XDG_CACHE_HOME", QFile::encodeName(blocker));
        const QString path = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
        QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("Warning: Can not create %1").arg(path)));
        const QDir cache = BackendSettings().cacheDir();
        // The variable is restored before the comparison, because a failing QCOMPARE leaves the
        // function at once and later tests would inherit the blocked path.
        qputenv("XDG_CACHE_HOME", oldCache);
        QCOMPARE(cache, QDir(QString()));
    }

    void clearKeepsWhatSettingsKeeps()
    {
        {
            QSettings raw;
            // These two keys are placed directly in the store. They are the ones that have to
            // survive clear().
            raw.setValue(QStringLiteral("settingVersion"), 15);
            raw.setValue(QStringLiteral("config/configDir"), QStringLiteral("/var/configs"));
        }
        BackendSettings settings;
        // Both values are the opposite of their defaults, true for firewall blocking and false for
        // the ad-blocking DNS, so a return to the defaults shows that clear() removed them.
        settings.setFirewallBlocking(false);
        settings.setAdBlockingDnsPreferred(true);
        settings.rememberCredentials(QStringLiteral("user"), QStringLiteral("pw"));
        settings.clear();
        QVERIFY(settings.isFirewallBlocking());
        QVERIFY(!settings.isAdBlockingDnsPreferred());
        QVERIFY(!settings.isLoggedIn());
        QCOMPARE(QSettings().value(QStringLiteral("settingVersion")).toInt(), 15);
        // configDir() is read through the same object that did the clearing, so the directory must
        // be available again right after clear(), without a new BackendSettings.
        QCOMPARE(settings.configDir(), QDir(QStringLiteral("/var/configs")));
    }
};

HALVOREN_TEST_MAIN(TestBackendSettings)
#include "tst_backendsettings.moc"
