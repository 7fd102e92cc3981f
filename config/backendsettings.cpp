/*
 * Translates between typed preferences and the entries of the store m_settings. A getter supplies
 * the default for a missing entry, and enumerations travel as fixed texts. Grouped values and
 * arrays are reached through a RootScope; the store's current group and array position are shared
 * state, so arrays must be closed on every path, and helpers such as readDedicatedSite depend on
 * the position their caller has set. Credentials, token and dedicated-site keys pass through the
 * cipher object of newCrypt in both directions. migrate lifts an older layout one version at a
 * time.
 */
#include "backendsettings.h"

#include "buildkeys.h"
#include "config/halvorenserversite.h"
#include "config/openconnectjson.h"
#include "config/serversiteportfilter.h"
#include "config/serversiteprotocolfilter.h"
#include "config/settingsmigration.h"
#include "engines/wireguard/wireguardconfig.h"
#include "engines/wireguard/wireguardexception.h"
#include "model/connectionparameters.h"
#include "model/dnsmanagerpreference.h"
#include "model/mtupreference.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QOperatingSystemVersion>
#include <QStandardPaths>
#include <QtEndian>

#include <algorithm>
#include <utility>

// Base64 of an 8-byte nonce and a 32-byte key: a build with a pair of the
// wrong size would lose every stored secret, so it does not build.
static_assert(sizeof(HALVOREN_SECRETS_NONCE_B64) - 1 == 12, "HALVOREN_SECRETS_NONCE must encode 8 bytes");
// Base64 writes 4 characters for each started group of 3 bytes: 8 bytes make 3 groups and 12
// characters, 32 bytes make 11 groups and 44 characters. sizeof also counts the closing NUL, hence
// the - 1.
static_assert(sizeof(HALVOREN_SECRETS_KEY_B64) - 1 == 44, "HALVOREN_SECRETS_KEY must encode 32 bytes");

const QString BackendSettings::NEXT_DUE_DATE_FORMAT = QStringLiteral("yyyy-MM-dd");
const int BackendSettings::NEXT_DUE_DATE_WARNING_DAYS_TOLERANCE = 7;

// These texts are the names under which values already lie in users' stores. After a change of
// one, its getter no longer finds the old entry and returns the default, unless a migration step
// moves the value.
const QString BackendSettings::KEY_TLS_MINIMUM_VERSION = QStringLiteral("tls-minimum-version");
const QString BackendSettings::KEY_OPENVPN_DRIVER = QStringLiteral("windows-driver");
const QString BackendSettings::KEY_STUNNEL_VERSION = QStringLiteral("stunnel-version");
const QString BackendSettings::KEY_TERMINATE_PROCESSES_ON_DISCONNECT
    = QStringLiteral("terminate-processes-on-disconnect");
const QString BackendSettings::KEY_PROCESSES_TO_KILL = QStringLiteral("processes-to-kill");
const QString BackendSettings::KEY_EXECUTE_EXTERNAL_SCRIPTS = QStringLiteral("execute-external-scripts");
const QString BackendSettings::KEY_EXTERNAL_SCRIPT_TIMEOUT = QStringLiteral("external-script-timeout");
const QString BackendSettings::KEY_BEFORE_CONNECT_SCRIPT = QStringLiteral("path-to-before-connect-script");
const QString BackendSettings::KEY_AFTER_CONNECT_SCRIPT = QStringLiteral("path-to-after-connect-script");
const QString BackendSettings::KEY_AFTER_DISCONNECT_SCRIPT = QStringLiteral("path-to-after-disconnect-script");
const QString BackendSettings::KEY_PREVENT_WEB_RTC_LEAK = QStringLiteral("prevent-web-rtc-leak");
const QString BackendSettings::KEY_PREVENT_IPV6_LEAK = QStringLiteral("prevent-ipv6-leak");
const QString BackendSettings::KEY_REFRESH_LOCAL_DNS_CACHE = QStringLiteral("refresh-local-dns-cache");
const QString BackendSettings::KEY_LOOKUP_HOSTNAME_BEFORE_CONNECTING
    = QStringLiteral("lookup-hostname-before-connecting");
const QString BackendSettings::KEY_BLOCK_OUTSIDE_DNS = QStringLiteral("block-outside-dns");
const QString BackendSettings::KEY_CHECK_TUNTAP_ON_CONNECT = QStringLiteral("check-tuntap-on-connect");
const QString BackendSettings::KEY_PROXY_SETTINGS = QStringLiteral("proxy-settings");
const QString BackendSettings::KEY_PROXY_STEALTH_PROXY_ID = QStringLiteral("proxy-stealth-proxy-id");
const QString BackendSettings::KEY_PROXY_CUSTOM_PROTOCOL = QStringLiteral("proxy-custom-protocol");
const QString BackendSettings::KEY_PROXY_CUSTOM_ADDRESS = QStringLiteral("proxy-custom-address");
const QString BackendSettings::KEY_PROXY_CUSTOM_PORT = QStringLiteral("proxy-custom-port");
const QString BackendSettings::KEY_ARM_KILLSWITCH_AFTER_FIRST_CONNECTION
    = QStringLiteral("arm-killswitch-after-first-connection");
const QString BackendSettings::KEY_FIREWALL_BLOCKING = QStringLiteral("firewall-blocking");
const QString BackendSettings::KEY_LAN_BYPASS = QStringLiteral("lan-bypass");
const QString BackendSettings::KEY_MANAGE_ROUTES_IN_HOUSE = QStringLiteral("manage-routes-in-house");
const QString BackendSettings::KEY_BLOCK_INTERNET_WHEN_NOT_CONNECTED
    = QStringLiteral("block-internet-when-not-connected");
const QString BackendSettings::KEY_AUTO_LOGIN_ON_CONNECT = QStringLiteral("auto-login-on-connect");
const QString BackendSettings::KEY_AUTO_CONNECT_ON_STARTUP = QStringLiteral("auto-connect-on-startup");
const QString BackendSettings::KEY_WIREGUARD_INTERFACE_NAME = QStringLiteral("wireGuardInterfaceName");
const QString BackendSettings::KEY_WIREGUARD_MTU_SIZE = QStringLiteral("wireGuardMTUSize");
const QString BackendSettings::KEY_CONFIG_DOWNLOAD_DATE = QStringLiteral("config-download-date");
const QString BackendSettings::KEY_NEXT_DUE_DATE = QStringLiteral("next-due-date");
const QString BackendSettings::KEY_WIREGUARD_ENCRYPTED_PRIVATE_KEY = QStringLiteral("wireGuard-encrypted-priKey");

const QString BackendSettings::KEY_USE_TEST_ENVIRONMENT = QStringLiteral("useTestEnvironment");
// The version of the downloaded configuration, inside the "config" group. It is a different number
// from the one under SETTING_VERSION_KEY, which counts the layout of the settings and drives
// migrate.
const QString BackendSettings::KEY_CONFIG_VERSION = QStringLiteral("version");
const QString BackendSettings::KEY_CUSTOM_DNS = QStringLiteral("custom-dns");
const QString BackendSettings::KEY_CUSTOM_DNS_NAME = QStringLiteral("name");
const QString BackendSettings::KEY_CUSTOM_DNS_DNS1 = QStringLiteral("dns1");
const QString BackendSettings::KEY_CUSTOM_DNS_DNS2 = QStringLiteral("dns2");
const QString BackendSettings::KEY_AD_BLOCKING_DNS_PREFERRED = QStringLiteral("ad-blocking-dns-preferred");
const QString BackendSettings::KEY_CURRENT_DNS_STACK = QStringLiteral("current-dns-stack");
const QString BackendSettings::KEY_REFRESH_WIREGUARD_PRIVATE_KEY
    = QStringLiteral("refresh-wireguard-pri-key-before-connecting");
const QString BackendSettings::KEY_DEDICATED_IP_SITES = QStringLiteral("dedicated-ip");
const QString BackendSettings::KEY_WIREGUARD_CUSTOM_CONFIGS = QStringLiteral("wireguardcustomconfig");
// This key and the next are used by the elements of both arrays, the dedicated-IP sites and the
// WireGuard files, so a change to either touches two stored formats.
const QString BackendSettings::KEY_SITE_COUNTRY_CODE = QStringLiteral("country-code");
const QString BackendSettings::KEY_SITE_COMMENT = QStringLiteral("comment");
const QString BackendSettings::KEY_DEDICATED_SERVER_MANAGED = QStringLiteral("server-managed");
const QString BackendSettings::KEY_DEDICATED_IP_ADDRESS = QStringLiteral("ip-address");
const QString BackendSettings::KEY_DEDICATED_PROTOCOL = QStringLiteral("protocol");
const QString BackendSettings::KEY_DEDICATED_PORT = QStringLiteral("port");
const QString BackendSettings::KEY_DEDICATED_WIREGUARD_SUPPORT = QStringLiteral("dedicatedIpWireGuardSupport");
const QString BackendSettings::KEY_DEDICATED_WIREGUARD_PORT = QStringLiteral("dedicatedWireGuardPort");
const QString BackendSettings::KEY_DEDICATED_OPENCONNECT_SUPPORT = QStringLiteral("dedicatedIpOpenConnectSupport");
const QString BackendSettings::KEY_DEDICATED_OPENCONNECT_PORT = QStringLiteral("dedicatedOpenConnectPort");
const QString BackendSettings::KEY_DEDICATED_OPENVPN_SUPPORT = QStringLiteral("dedicatedIpOpenVpnSupport");
const QString BackendSettings::KEY_DEDICATED_WIREGUARD_PRIVATE_KEY = QStringLiteral("dedicatedIpWireGuardPrivateKey");
const QString BackendSettings::KEY_WIREGUARD_CONFIG = QStringLiteral("wireguard-config");
const QString BackendSettings::DEFAULT_DEDICATED_IP_ADDRESS = QStringLiteral("0.0.0.0");
// The colon is not in the base64 alphabet, so a value stored as bare base64 can never be mistaken
// for one that carries this prefix.
const QByteArray BackendSettings::ENCIPHERED_CONFIG_PREFIX = QByteArrayLiteral("enciphered:");
const QString BackendSettings::KEY_CREDENTIALS = QStringLiteral("credentials");
const QString BackendSettings::KEY_SECURITY_TOKEN = QStringLiteral("security-token");
const QString BackendSettings::KEY_CREDENTIALS_USERNAME = QStringLiteral("username");
const QString BackendSettings::KEY_CREDENTIALS_PASSWORD = QStringLiteral("password");

namespace {
// The stored spellings of the enumerators. The getters compare them exactly, case included, and a
// text they do not know ends in each getter's own fallback.
const QString TLS_1_0_TEXT = QStringLiteral("1.0");
const QString TLS_1_2_TEXT = QStringLiteral("1.2");
const QString TLS_1_3_TEXT = QStringLiteral("1.3");
const QString DRIVER_TAP_TEXT = QStringLiteral("tap0901");
const QString DRIVER_WINTUN_TEXT = QStringLiteral("wintun");
const QString STUNNEL_5_42_TEXT = QStringLiteral("5.42");
const QString STUNNEL_5_57_TEXT = QStringLiteral("5.57");
const QString PROXY_HTTP_TEXT = QStringLiteral("HTTP");
const QString PROXY_SOCKS5_TEXT = QStringLiteral("SOCKS5");
const QString PROXY_DIRECT_TEXT = QStringLiteral("DIRECT");
const QString PROXY_STEALTH_TEXT = QStringLiteral("STEALTH");
const QString PROXY_CUSTOM_TEXT = QStringLiteral("CUSTOM");

// 43200 seconds, compared with an age in seconds by isCurrentConfigExpired.
constexpr qint64 CONFIG_LIFETIME_SECONDS = 12 * 60 * 60;

bool isWindows7()
{
    // Windows 7 reports itself as version 6.1. Both parts are needed, as 6.0, 6.2 and 6.3 are
    // other Windows releases.
    const QOperatingSystemVersion os = QOperatingSystemVersion::current();
    return os.type() == QOperatingSystemVersion::Windows && os.majorVersion() == 6 && os.minorVersion() == 1;
}
} // namespace

void BackendSettings::clear()
{
    Settings::clear();
}

// Runs one step per pass and reads the version afresh each time, until it reaches
// CURRENT_SETTING_VERSION. A store at version 12 thus runs migrateFromVersion12, is marked 13,
// runs migrateFromVersion13, is marked 14 and stops.
void BackendSettings::migrate(OsAbstraction&)
{
    using Step = void (BackendSettings::*)();
    // The order matters: the step for version n must sit at index n - 1, since the loop picks it
    // by that index and not by name.
    static const Step steps[] = {
        &BackendSettings::migrateFromVersion1,  &BackendSettings::migrateFromVersion2,
        &BackendSettings::migrateFromVersion3,  &BackendSettings::migrateFromVersion4,
        &BackendSettings::migrateFromVersion5,  &BackendSettings::migrateFromVersion6,
        &BackendSettings::migrateFromVersion7,  &BackendSettings::migrateFromVersion8,
        &BackendSettings::migrateFromVersion9,  &BackendSettings::migrateFromVersion10,
        &BackendSettings::migrateFromVersion11, &BackendSettings::migrateFromVersion12,
        &BackendSettings::migrateFromVersion13,
    };
    // Thirteen steps belong to a current version of 14. Raising the version without adding a step
    // stops the build here, where the loop would otherwise index past the table.
    static_assert(sizeof(steps) / sizeof(steps[0]) == CURRENT_SETTING_VERSION - 1, "one step per older version");

    for (;;) {
        int version = 1;
        {
            // The enclosing block ends this scope before the step runs, so the step does not start
            // inside it.
            RootScope root(m_settings);
            // A store without the entry counts as version 1, so a new, empty store goes through
            // the whole table too. A text that is no number reads as 0 and is caught by the range
            // check below.
            version = m_settings.value(SETTING_VERSION_KEY, 1).toInt();
        }
        // A newer layout, or a value no version of ours wrote: leave it.
        if (version < 1 || version >= CURRENT_SETTING_VERSION) {
            return;
        }
        (this->*steps[version - 1])();
        qDebug().noquote() << QStringLiteral("Settings updated to version %1").arg(version + 1);
        RootScope root(m_settings);
        // Written after the step, not before it. If the program ends in the middle of a step, the
        // old number is still stored and the same step runs again next time, so a step has to cope
        // with data it has already converted in part.
        m_settings.setValue(SETTING_VERSION_KEY, version + 1);
    }
}

// The steps are implemented by SettingsMigration over this object's store.
void BackendSettings::migrateFromVersion1()
{
    SettingsMigration(*this, m_settings).migrateFromVersion1();
}

void BackendSettings::migrateFromVersion2()
{
    SettingsMigration(*this, m_settings).migrateFromVersion2();
}

void BackendSettings::migrateFromVersion3()
{
    SettingsMigration(*this, m_settings).migrateFromVersion3();
}

void BackendSettings::migrateFromVersion4()
{
    SettingsMigration(*this, m_settings).migrateFromVersion4();
}

void BackendSettings::migrateFromVersion5()
{
    SettingsMigration(*this, m_settings).migrateFromVersion5();
}

void BackendSettings::migrateFromVersion6()
{
    SettingsMigration(*this, m_settings).migrateFromVersion6();
}

void BackendSettings::migrateFromVersion7()
{
    SettingsMigration(*this, m_settings).migrateFromVersion7();
}

void BackendSettings::migrateFromVersion8()
{
    SettingsMigration(*this, m_settings).migrateFromVersion8();
}

void BackendSettings::migrateFromVersion9()
{
    SettingsMigration(*this, m_settings).migrateFromVersion9();
}

void BackendSettings::migrateFromVersion10()
{
    SettingsMigration(*this, m_settings).migrateFromVersion10();
}

void BackendSettings::migrateFromVersion11()
{
    SettingsMigration(*this, m_settings).migrateFromVersion11();
}

void BackendSettings::migrateFromVersion12()
{
    SettingsMigration(*this, m_settings).migrateFromVersion12();
}

void BackendSettings::migrateFromVersion13()
{
    SettingsMigration(*this, m_settings).migrateFromVersion13();
}

void BackendSettings::saveConnectionParameters(const ConnectionParameters* parameters)
{
    // The parameters write themselves relative to the root, which is also where
    // isDefaultServerSiteSavedInConnectionParameters looks for them; the two scopes must stay the
    // same. The pointer must not be null.
    RootScope root(m_settings);
    parameters->writeTo(m_settings);
}

bool BackendSettings::isDefaultServerSiteSavedInConnectionParameters() const
{
    RootScope root(m_settings);
    return ConnectionParameters::isDefaultConnectionSaved(m_settings);
}

// Preferences

BackendSettings::TlsMinimumVersion BackendSettings::getTlsMinimumVersion() const
{
    // Unlike the grouped settings further down, the plain preferences open no RootScope: they use
    // the group the store is in at the moment of the call. Calling one while a scope or an array
    // is open would address a different entry.
    const QString text = m_settings.value(KEY_TLS_MINIMUM_VERSION, TLS_1_3_TEXT).toString();
    if (text == TLS_1_0_TEXT) {
        return TLS_1_0;
    }
    if (text == TLS_1_2_TEXT) {
        return TLS_1_2;
    }
    // Reached for "1.3" and also for a text that matches none of the three, so an unknown entry
    // yields the highest minimum.
    return TLS_1_3;
}

void BackendSettings::setTlsMinimumVersion(TlsMinimumVersion version)
{
    // This start value survives only for a number outside the three enumerators, which the switch
    // leaves untouched.
    QString text = TLS_1_2_TEXT;
    switch (version) {
    case TLS_1_0: text = TLS_1_0_TEXT; break;
    case TLS_1_2: text = TLS_1_2_TEXT; break;
    case TLS_1_3: text = TLS_1_3_TEXT; break;
    }
    m_settings.setValue(KEY_TLS_MINIMUM_VERSION, text);
}

BackendSettings::OpenVPNDriver BackendSettings::getOpenVpnDriver() const
{
    // The default depends on the system at the time of reading. It is not stored, so it applies
    // until setOpenVpnDriver writes a choice.
    const QString fallback = isWindows7() ? DRIVER_TAP_TEXT : DRIVER_WINTUN_TEXT;
    const QString text = m_settings.value(KEY_OPENVPN_DRIVER, fallback).toString();
    // Only the exact Wintun text selects WINTUN. An unknown stored text gives TAP, even on systems
    // where a missing entry would give WINTUN.
    return text == DRIVER_WINTUN_TEXT ? WINTUN : TAP;
}

void BackendSettings::setOpenVpnDriver(OpenVPNDriver driver)
{
    m_settings.setValue(KEY_OPENVPN_DRIVER, driver == WINTUN ? DRIVER_WINTUN_TEXT : DRIVER_TAP_TEXT);
}

BackendSettings::STunnelVersion BackendSettings::getSTunnelVersion() const
{
    const QString text = m_settings.value(KEY_STUNNEL_VERSION, STUNNEL_5_42_TEXT).toString();
    // Anything but "5.57" counts as 5.42, which is also the default for a missing entry.
    return text == STUNNEL_5_57_TEXT ? STUNNEL_5_57 : STUNNEL_5_42;
}

void BackendSettings::setSTunnelVersion(STunnelVersion version)
{
    m_settings.setValue(KEY_STUNNEL_VERSION, version == STUNNEL_5_57 ? STUNNEL_5_57_TEXT : STUNNEL_5_42_TEXT);
}

bool BackendSettings::terminateProcessesOnDisconnect() const
{
    return m_settings.value(KEY_TERMINATE_PROCESSES_ON_DISCONNECT, false).toBool();
}

void BackendSettings::setTerminateProcessesOnDisconnect(bool terminate)
{
    m_settings.setValue(KEY_TERMINATE_PROCESSES_ON_DISCONNECT, terminate);
}

QStringList BackendSettings::processKillList() const
{
    // A missing entry converts to an empty list, so callers need no separate test for "never set".
    return m_settings.value(KEY_PROCESSES_TO_KILL).toStringList();
}

void BackendSettings::setProcessKillList(const QStringList& processes)
{
    m_settings.setValue(KEY_PROCESSES_TO_KILL, processes);
}

bool BackendSettings::executeExternalScripts() const
{
    return m_settings.value(KEY_EXECUTE_EXTERNAL_SCRIPTS, false).toBool();
}

void BackendSettings::setExecuteExternalScripts(bool execute)
{
    m_settings.setValue(KEY_EXECUTE_EXTERNAL_SCRIPTS, execute);
}

int BackendSettings::externalProcessTimeout() const
{
    // Fifteen seconds when nothing is stored. An entry that is no number converts to 0 and not to
    // this default.
    return m_settings.value(KEY_EXTERNAL_SCRIPT_TIMEOUT, 15).toInt();
}

void BackendSettings::setExternalProcessTimeout(int seconds)
{
    m_settings.setValue(KEY_EXTERNAL_SCRIPT_TIMEOUT, seconds);
}

QString BackendSettings::scriptPath(const QString& key) const
{
    // Shared by the three script getters, so a path that was never set is an empty string in each
    // of them, which the execute... functions below treat as no script.
    return m_settings.value(key, QString()).toString();
}

QString BackendSettings::pathToBeforeConnectScript() const
{
    return scriptPath(KEY_BEFORE_CONNECT_SCRIPT);
}

void BackendSettings::setPathToBeforeConnectScript(const QString& path)
{
    m_settings.setValue(KEY_BEFORE_CONNECT_SCRIPT, path);
}

QString BackendSettings::pathToAfterConnectScript() const
{
    return scriptPath(KEY_AFTER_CONNECT_SCRIPT);
}

void BackendSettings::setPathToAfterConnectScript(const QString& path)
{
    m_settings.setValue(KEY_AFTER_CONNECT_SCRIPT, path);
}

QString BackendSettings::pathToAfterDisconnectScript() const
{
    return scriptPath(KEY_AFTER_DISCONNECT_SCRIPT);
}

void BackendSettings::setPathToAfterDisconnectScript(const QString& path)
{
    m_settings.setValue(KEY_AFTER_DISCONNECT_SCRIPT, path);
}

bool BackendSettings::executeBeforeConnectScript() const
{
    // Two conditions must hold: a path that is more than blanks, and the common switch for
    // external scripts. The trimming serves the test alone; a path with blanks around it is still
    // returned unchanged by its getter. The two functions below follow the same rule for their own
    // scripts.
    return !pathToBeforeConnectScript().trimmed().isEmpty() && executeExternalScripts();
}

bool BackendSettings::executeAfterConnectScript() const
{
    return !pathToAfterConnectScript().trimmed().isEmpty() && executeExternalScripts();
}

bool BackendSettings::executeAfterDisconnectScript() const
{
    return !pathToAfterDisconnectScript().trimmed().isEmpty() && executeExternalScripts();
}

bool BackendSettings::preventWebRtcLeak() const
{
    return m_settings.value(KEY_PREVENT_WEB_RTC_LEAK, true).toBool();
}

void BackendSettings::setPreventWebRtcLeak(bool prevent)
{
    m_settings.setValue(KEY_PREVENT_WEB_RTC_LEAK, prevent);
}

bool BackendSettings::preventIPv6Leak() const
{
    return m_settings.value(KEY_PREVENT_IPV6_LEAK, true).toBool();
}

void BackendSettings::setPreventIPv6Leak(bool prevent)
{
    m_settings.setValue(KEY_PREVENT_IPV6_LEAK, prevent);
}

bool BackendSettings::getRefreshDNSCache() const
{
    return m_settings.value(KEY_REFRESH_LOCAL_DNS_CACHE, true).toBool();
}

void BackendSettings::setRefreshDNSCache(bool refresh)
{
    m_settings.setValue(KEY_REFRESH_LOCAL_DNS_CACHE, refresh);
}

bool BackendSettings::getLookupHostnameBeforeConnecting() const
{
    return m_settings.value(KEY_LOOKUP_HOSTNAME_BEFORE_CONNECTING, true).toBool();
}

void BackendSettings::setLookupHostnameBeforeConnecting(bool lookup)
{
    m_settings.setValue(KEY_LOOKUP_HOSTNAME_BEFORE_CONNECTING, lookup);
}

bool BackendSettings::blockOutsideDns() const
{
    return m_settings.value(KEY_BLOCK_OUTSIDE_DNS, true).toBool();
}

void BackendSettings::setBlockOutsideDns(bool block)
{
    m_settings.setValue(KEY_BLOCK_OUTSIDE_DNS, block);
}

bool BackendSettings::getCheckTunTapOnConnect() const
{
    return m_settings.value(KEY_CHECK_TUNTAP_ON_CONNECT, true).toBool();
}

void BackendSettings::setCheckTunTapOnConnect(bool check)
{
    m_settings.setValue(KEY_CHECK_TUNTAP_ON_CONNECT, check);
}

ServerSiteProperties::ProxyType BackendSettings::getProxySettings() const
{
    const QString text = m_settings.value(KEY_PROXY_SETTINGS, PROXY_DIRECT_TEXT).toString();
    if (text == PROXY_DIRECT_TEXT) {
        return ServerSiteProperties::PROXY_DIRECT;
    }
    if (text == PROXY_STEALTH_TEXT) {
        return ServerSiteProperties::PROXY_STEALTH;
    }
    if (text == PROXY_CUSTOM_TEXT) {
        return ServerSiteProperties::PROXY_CUSTOM;
    }
    // Reached for a stored text that is none of the three spellings. The entry is left as it is,
    // so the message comes again at each read until a setter replaces it.
    qDebug() << "Settings" << "Unexpected switch value: " << text;
    return ServerSiteProperties::PROXY_DIRECT;
}

void BackendSettings::setProxySettings(ServerSiteProperties::ProxyType proxyType)
{
    // Each case returns, so the lines after the switch are reached only by a number outside the
    // enumeration. With no default label, compilers can warn here when an enumerator is added and
    // not handled.
    switch (proxyType) {
    case ServerSiteProperties::PROXY_DIRECT: m_settings.setValue(KEY_PROXY_SETTINGS, PROXY_DIRECT_TEXT); return;
    case ServerSiteProperties::PROXY_STEALTH: m_settings.setValue(KEY_PROXY_SETTINGS, PROXY_STEALTH_TEXT); return;
    case ServerSiteProperties::PROXY_CUSTOM: m_settings.setValue(KEY_PROXY_SETTINGS, PROXY_CUSTOM_TEXT); return;
    }
    qDebug() << "Settings" << "Unexpected switch value: " << int(proxyType);
    m_settings.setValue(KEY_PROXY_SETTINGS, PROXY_DIRECT_TEXT);
}

QString BackendSettings::getStealthProxyId() const
{
    return m_settings.value(KEY_PROXY_STEALTH_PROXY_ID).toString();
}

void BackendSettings::setStealthProxyId(const QString& id)
{
    m_settings.setValue(KEY_PROXY_STEALTH_PROXY_ID, id);
}

BackendSettings::ProxyProtocol BackendSettings::getProxyProtocol() const
{
    const QString text = m_settings.value(KEY_PROXY_CUSTOM_PROTOCOL, PROXY_HTTP_TEXT).toString();
    // HTTP is both the default for a missing entry and the fallback for an unknown text; the
    // unknown text is logged, the missing one is not.
    if (text == PROXY_HTTP_TEXT) {
        return HTTP;
    }
    if (text == PROXY_SOCKS5_TEXT) {
        return SOCKS5;
    }
    qDebug() << "BackendSettings" << "Unexpected switch value: " << text;
    return HTTP;
}

void BackendSettings::setProxyProtocol(ProxyProtocol protocol)
{
    switch (protocol) {
    case HTTP: m_settings.setValue(KEY_PROXY_CUSTOM_PROTOCOL, PROXY_HTTP_TEXT); return;
    case SOCKS5: m_settings.setValue(KEY_PROXY_CUSTOM_PROTOCOL, PROXY_SOCKS5_TEXT); return;
    }
    qDebug() << "BackendSettings" << "Unexpected switch value: " << int(protocol);
    m_settings.setValue(KEY_PROXY_CUSTOM_PROTOCOL, PROXY_HTTP_TEXT);
}

QString BackendSettings::getProxyAddress() const
{
    return m_settings.value(KEY_PROXY_CUSTOM_ADDRESS).toString();
}

void BackendSettings::setProxyAddress(const QString& address)
{
    m_settings.setValue(KEY_PROXY_CUSTOM_ADDRESS, address);
}

QString BackendSettings::getProxyPort() const
{
    // The port stays text from setter to getter, and a missing entry gives an empty string. A
    // caller that needs a number has to convert it.
    return m_settings.value(KEY_PROXY_CUSTOM_PORT).toString();
}

void BackendSettings::setProxyPort(const QString& port)
{
    m_settings.setValue(KEY_PROXY_CUSTOM_PORT, port);
}

bool BackendSettings::armKillswitchAfterFirstConnection() const
{
    return m_settings.value(KEY_ARM_KILLSWITCH_AFTER_FIRST_CONNECTION, true).toBool();
}

void BackendSettings::setArmKillswitchAfterFirstConnection(bool arm)
{
    m_settings.setValue(KEY_ARM_KILLSWITCH_AFTER_FIRST_CONNECTION, arm);
}

bool BackendSettings::isFirewallBlocking() const
{
    return m_settings.value(KEY_FIREWALL_BLOCKING, true).toBool();
}

void BackendSettings::setFirewallBlocking(bool blocking)
{
    m_settings.setValue(KEY_FIREWALL_BLOCKING, blocking);
}

bool BackendSettings::isLanBypass() const
{
    return m_settings.value(KEY_LAN_BYPASS, true).toBool();
}

void BackendSettings::setLanBypass(bool bypass)
{
    m_settings.setValue(KEY_LAN_BYPASS, bypass);
}

bool BackendSettings::seamlessReconnect() const
{
    // The stored key is manage-routes-in-house, so a search for the method's name does not lead to
    // the entry in the store.
    return m_settings.value(KEY_MANAGE_ROUTES_IN_HOUSE, true).toBool();
}

void BackendSettings::setSeamlessReconnect(bool seamless)
{
    m_settings.setValue(KEY_MANAGE_ROUTES_IN_HOUSE, seamless);
}

bool BackendSettings::isBlockInternetWhenNotConnectedSetInPreference() const
{
    return m_settings.value(KEY_BLOCK_INTERNET_WHEN_NOT_CONNECTED, false).toBool();
}

void BackendSettings::setBlockInternetWhenNotConnected(bool block)
{
    m_settings.setValue(KEY_BLOCK_INTERNET_WHEN_NOT_CONNECTED, block);
}

bool BackendSettings::shouldBlockInternetWhenNotConnected() const
{
    // The stored wish takes effect only together with seamlessReconnect. With the wish on and
    // seamlessReconnect off the answer is false, but the wish stays stored and counts again once
    // seamlessReconnect is turned on. Code that shows the user's choice needs
    // isBlockInternetWhenNotConnectedSetInPreference instead.
    return seamlessReconnect() && isBlockInternetWhenNotConnectedSetInPreference();
}

bool BackendSettings::autoLoginOnConnect() const
{
    return m_settings.value(KEY_AUTO_LOGIN_ON_CONNECT, true).toBool();
}

void BackendSettings::setAutoLoginOnConnect(bool autoLogin)
{
    m_settings.setValue(KEY_AUTO_LOGIN_ON_CONNECT, autoLogin);
}

bool BackendSettings::autoConnectOnStartup() const
{
    return m_settings.value(KEY_AUTO_CONNECT_ON_STARTUP, false).toBool();
}

void BackendSettings::setAutoConnectOnStartup(bool autoConnect)
{
    m_settings.setValue(KEY_AUTO_CONNECT_ON_STARTUP, autoConnect);
}

QString BackendSettings::getWireGuardInterfaceName() const
{
    return m_settings.value(KEY_WIREGUARD_INTERFACE_NAME, QString()).toString();
}

void BackendSettings::setWireGuardInterfaceName(const QString& name)
{
    m_settings.setValue(KEY_WIREGUARD_INTERFACE_NAME, name);
}

int BackendSettings::getWireGuardMTUSize() const
{
    // Zero stands for a size that was never stored; this class does not replace it with a usable
    // number.
    return m_settings.value(KEY_WIREGUARD_MTU_SIZE, 0).toInt();
}

void BackendSettings::setWireGuardMTUSize(int size)
{
    m_settings.setValue(KEY_WIREGUARD_MTU_SIZE, size);
}

QDateTime BackendSettings::lastDateConfigWasDownloaded() const
{
    const QDateTime date = m_settings.value(KEY_CONFIG_DOWNLOAD_DATE).toDateTime();
    // A missing or unreadable date becomes the start of 1970, so the subtraction in
    // isCurrentConfigExpired always has a valid operand and finds such a configuration expired.
    return date.isValid() ? date : QDateTime::fromMSecsSinceEpoch(0);
}

void BackendSettings::setConfigDownloadDate(const QDateTime& date)
{
    m_settings.setValue(KEY_CONFIG_DOWNLOAD_DATE, date);
}

bool BackendSettings::isCurrentConfigExpired() const
{
    // The comparison is strict: an age of exactly 43200 seconds is still current, 43201 is
    // expired. A stored date that lies in the future gives a negative age and counts as current.
    return QDateTime::currentSecsSinceEpoch() - lastDateConfigWasDownloaded().toSecsSinceEpoch()
        > CONFIG_LIFETIME_SECONDS;
}

QDate BackendSettings::getNextDueDate() const
{
    // Without a stored date this is a null QDate, which callers can recognise with isValid().
    return m_settings.value(KEY_NEXT_DUE_DATE).toDate();
}

void BackendSettings::setNextDueDate(const QDate& date)
{
    m_settings.setValue(KEY_NEXT_DUE_DATE, date);
}

void BackendSettings::clearNextDueDate()
{
    m_settings.remove(KEY_NEXT_DUE_DATE);
}

MtuPreference* BackendSettings::getMtuPreference() const
{
    return MtuPreference::readFrom(m_settings);
}

void BackendSettings::setMtuPreference(const MtuPreference& preference)
{
    preference.writeTo(m_settings);
}

DnsManagerPreference* BackendSettings::getDnsManagerSettings() const
{
    return DnsManagerPreference::readFrom(m_settings);
}

void BackendSettings::setDnsManagerSettings(const DnsManagerPreference& preference)
{
    preference.writeTo(m_settings);
}

// Root group "config"

bool BackendSettings::useTestEnvironment() const
{
    RootScope scope(m_settings, CONFIG_GROUP);
    return m_settings.value(KEY_USE_TEST_ENVIRONMENT, false).toBool();
}

void BackendSettings::useTestEnvironment(bool useTest)
{
    RootScope scope(m_settings, CONFIG_GROUP);
    // Setting the value it already has changes nothing, which keeps the stored configuration
    // version.
    if (m_settings.value(KEY_USE_TEST_ENVIRONMENT, false).toBool() == useTest) {
        return;
    }
    m_settings.setValue(KEY_USE_TEST_ENVIRONMENT, useTest);
    // A switch between the environments resets the configuration version to 0, so the number that
    // belonged to the other environment is not carried over.
    m_settings.setValue(KEY_CONFIG_VERSION, 0);
}

// Root group "dns"

DnsList BackendSettings::getCustomDNS() const
{
    RootScope scope(m_settings, DNS_GROUP);
    QList<DnsListEntry> entries;
    // Returns the number of elements. Each pass must call setArrayIndex before reading, because
    // value() then looks inside that element.
    const int size = m_settings.beginReadArray(KEY_CUSTOM_DNS);
    for (int i = 0; i < size; ++i) {
        m_settings.setArrayIndex(i);
        // Unparsable or empty address text gives a null address.
        entries.append(DnsListEntry(m_settings.value(KEY_CUSTOM_DNS_NAME, QString()).toString(),
                                    QHostAddress(m_settings.value(KEY_CUSTOM_DNS_DNS1, QString()).toString()),
                                    QHostAddress(m_settings.value(KEY_CUSTOM_DNS_DNS2, QString()).toString()),
                                    true));
    }
    m_settings.endArray();
    return DnsList(entries);
}

void BackendSettings::setCustomDNS(const DnsList& list)
{
    RootScope scope(m_settings, DNS_GROUP);
    // Clears the old array first. Without this, a list that shrank from three entries to one would
    // leave the keys of the second and third behind in the store.
    m_settings.remove(KEY_CUSTOM_DNS);
    m_settings.beginWriteArray(KEY_CUSTOM_DNS);
    int index = 0;
    for (const DnsListEntry& entry : list) {
        // Entries that are not editable are not stored, so they do not come back from
        // getCustomDNS.
        if (!entry.isEditable()) {
            continue;
        }
        // Counts the stored entries and not the loop's passes, so skipped ones leave no gap: of
        // three entries with the second not editable, the first goes to index 0 and the third to
        // index 1.
        m_settings.setArrayIndex(index++);
        m_settings.setValue(KEY_CUSTOM_DNS_NAME, entry.getName());
        // A null address becomes an empty text here, which the reader turns back into a null
        // address.
        m_settings.setValue(KEY_CUSTOM_DNS_DNS1, entry.getDns1().toString());
        m_settings.setValue(KEY_CUSTOM_DNS_DNS2, entry.getDns2().toString());
    }
    // Also writes the size entry, taken from the indexes used since beginWriteArray; the reader's
    // loop depends on it.
    m_settings.endArray();
}

bool BackendSettings::isAdBlockingDnsPreferred() const
{
    RootScope scope(m_settings, DNS_GROUP);
    return m_settings.value(KEY_AD_BLOCKING_DNS_PREFERRED, false).toBool();
}

void BackendSettings::setAdBlockingDnsPreferred(bool preferred)
{
    RootScope scope(m_settings, DNS_GROUP);
    m_settings.setValue(KEY_AD_BLOCKING_DNS_PREFERRED, preferred);
}

DnsPreferenceAction BackendSettings::getDnsPreferenceActionOnStart() const
{
    // The three actions share one stored form and differ by the group name handed to readFrom and
    // writeTo. Reader and writer of an action must name the same one, or the action is saved in
    // one place and looked for in another.
    RootScope scope(m_settings, DNS_GROUP);
    return DnsPreferenceAction::readFrom(m_settings, DnsPreferenceAction::GROUP_ON_START);
}

void BackendSettings::setDnsPreferenceActionOnStart(const DnsPreferenceAction& action)
{
    RootScope scope(m_settings, DNS_GROUP);
    action.writeTo(m_settings, DnsPreferenceAction::GROUP_ON_START);
}

DnsPreferenceAction BackendSettings::getDnsPreferenceActionBeforeConnect() const
{
    RootScope scope(m_settings, DNS_GROUP);
    return DnsPreferenceAction::readFrom(m_settings, DnsPreferenceAction::GROUP_BEFORE_CONNECT);
}

void BackendSettings::setDnsPreferenceActionBeforeConnect(const DnsPreferenceAction& action)
{
    RootScope scope(m_settings, DNS_GROUP);
    action.writeTo(m_settings, DnsPreferenceAction::GROUP_BEFORE_CONNECT);
}

DnsPreferenceAction BackendSettings::getDnsPreferenceActionAfterConnect() const
{
    RootScope scope(m_settings, DNS_GROUP);
    return DnsPreferenceAction::readFrom(m_settings, DnsPreferenceAction::GROUP_AFTER_CONNECT);
}

void BackendSettings::setDnsPreferenceActionAfterConnect(const DnsPreferenceAction& action)
{
    RootScope scope(m_settings, DNS_GROUP);
    action.writeTo(m_settings, DnsPreferenceAction::GROUP_AFTER_CONNECT);
}

QStringList BackendSettings::getDnsStackNames() const
{
    RootScope scope(m_settings, DNS_GROUP);
    return m_settings.value(KEY_CURRENT_DNS_STACK).toStringList();
}

void BackendSettings::setDnsStackNames(const QStringList& names)
{
    RootScope scope(m_settings, DNS_GROUP);
    m_settings.setValue(KEY_CURRENT_DNS_STACK, names);
}

DnsRecoveryPreference BackendSettings::recoverDNSStackOnStart() const
{
    // Opens the root itself and not DNS_GROUP, unlike its neighbours; the setter does the same,
    // and moving one of them alone would lose the stored preference.
    RootScope scope(m_settings);
    return DnsRecoveryPreference::readFrom(m_settings);
}

void BackendSettings::setRecoverDNSStackOnStart(const DnsRecoveryPreference& preference)
{
    RootScope scope(m_settings);
    preference.writeTo(m_settings);
}

// Root group "server-sites"

bool BackendSettings::getRefreshWireGuardPriKeyBeforeConnecting() const
{
    RootScope scope(m_settings, SERVER_SITES_GROUP);
    return m_settings.value(KEY_REFRESH_WIREGUARD_PRIVATE_KEY, true).toBool();
}

void BackendSettings::setRefreshWireGuardPriKeyBeforeConnecting(bool refresh)
{
    RootScope scope(m_settings, SERVER_SITES_GROUP);
    m_settings.setValue(KEY_REFRESH_WIREGUARD_PRIVATE_KEY, refresh);
}

// Stored dedicated-IP sites and user WireGuard files. The elements hold
// private keys: neither they nor the configuration texts are ever logged.

std::optional<HalvorenServerSite> BackendSettings::readDedicatedSite(const QDir& configDir,
                                                                     int openConnectDefaultPort,
                                                                     const Salsa20& crypt, int index) const
{
    // The caller must have opened the dedicated-IP array and selected the element, as all reads
    // here are relative to it. The index parameter serves the warning alone and selects nothing.
    const QString countryCode = m_settings.value(KEY_SITE_COUNTRY_CODE, QString()).toString();
    const QString comment = m_settings.value(KEY_SITE_COMMENT, QString()).toString();
    const QString address = m_settings.value(KEY_DEDICATED_IP_ADDRESS, DEFAULT_DEDICATED_IP_ADDRESS).toString();
    const int port = m_settings.value(KEY_DEDICATED_PORT, 0).toInt();
    // An optional, so that the filter can be constructed inside the try block and still be used
    // after it. The constructor throws for a port it does not accept, and such an element is
    // skipped as a whole.
    std::optional<ServerSitePortFilter> portFilter;
    try {
        portFilter.emplace(port);
    } catch (const ServerSitePortFilterException& e) {
        qWarning().noquote() << QStringLiteral("Skipping the stored dedicated-IP site at index %1 (%2-%3): %4")
                                    .arg(QString::number(index), countryCode, address, e.toString());
        return std::nullopt;
    }
    // The defaults decide what an element lacking some keys means: no WireGuard, but OpenConnect
    // and OpenVPN supported. The private key is stored as raw enciphered bytes without base64, so
    // it goes straight into the cipher.
    return HalvorenServerSite::dedicatedServerSite(
        countryCode, comment, m_settings.value(KEY_DEDICATED_SERVER_MANAGED, false).toBool(), address, configDir,
        ServerSiteProtocolFilter(m_settings.value(KEY_DEDICATED_PROTOCOL, QString()).toString()), *portFilter,
        m_settings.value(KEY_DEDICATED_WIREGUARD_SUPPORT, false).toBool(),
        m_settings.value(KEY_DEDICATED_WIREGUARD_PORT, HalvorenServerSite::DEFAULT_WIREGUARD_PORT).toInt(),
        m_settings.value(KEY_DEDICATED_OPENCONNECT_SUPPORT, true).toBool(),
        m_settings.value(KEY_DEDICATED_OPENCONNECT_PORT, openConnectDefaultPort).toInt(),
        m_settings.value(KEY_DEDICATED_OPENVPN_SUPPORT, true).toBool(),
        crypt.crypt(m_settings.value(KEY_DEDICATED_WIREGUARD_PRIVATE_KEY, QByteArray()).toByteArray()));
}

// Walks the stored sites in order and hands each readable one to visit, which returns true to go
// on and false to stop. While visit runs, the store is positioned on the element concerned, and
// refreshWireGuardPriKeyFor uses this to write to it.
void BackendSettings::forEachDedicatedSite(const std::function<bool(const HalvorenServerSite&)>& visit) const
{
    // Building a site needs the configuration directory. Without one no element is visited, so
    // serverSitesWithDedicatedIp returns an empty list and refreshWireGuardPriKeyFor changes
    // nothing.
    if (!hasConfigDir()) {
        return;
    }
    const QDir dir = configDir();
    // Fetched once ahead of the loop, since the same default port serves each element that stores
    // none.
    const int openConnectDefaultPort = OpenConnectJson(dir).getOpenConnectDefaultPort();
    // One cipher object serves all the elements, while refreshWireGuardPriKeyFor enciphers a
    // single key with a new one. This works as long as every crypt call starts the key stream from
    // its beginning.
    const Salsa20 crypt = newCrypt();

    RootScope scope(m_settings, SERVER_SITES_GROUP);
    const int size = m_settings.beginReadArray(KEY_DEDICATED_IP_SITES);
    for (int i = 0; i < size; ++i) {
        m_settings.setArrayIndex(i);
        const std::optional<HalvorenServerSite> site = readDedicatedSite(dir, openConnectDefaultPort, crypt, i);
        // An unreadable element is passed over and does not end the walk; only a false from visit
        // does.
        if (site && !visit(*site)) {
            // Leaves the loop and not the function, so that endArray below still runs. Returning
            // here would leave the store inside the array, and later reads would go to the wrong
            // place.
            break;
        }
    }
    m_settings.endArray();
}

QList<HalvorenServerSite> BackendSettings::serverSitesWithDedicatedIp() const
{
    QList<HalvorenServerSite> sites;
    forEachDedicatedSite([&sites](const HalvorenServerSite& site) {
        // Copies the site, because the one passed in lives only for the current pass of the loop.
        sites.append(site);
        return true;
    });
    return sites;
}

// Applies the condition under which readDedicatedSite gives up, without building a site. The two
// must be kept in step: an element that the reader rejects but this function accepts would not be
// carried over by setServerSitesWithDedicatedIp and would be lost at the next save.
bool BackendSettings::isDedicatedElementReadable() const
{
    try {
        (void)ServerSitePortFilter(m_settings.value(KEY_DEDICATED_PORT, 0).toInt());
    } catch (const ServerSitePortFilterException&) {
        return false;
    }
    return true;
}

void BackendSettings::setServerSitesWithDedicatedIp(const QList<HalvorenServerSite>& sites)
{
    const Salsa20 crypt = newCrypt();
    RootScope scope(m_settings, SERVER_SITES_GROUP);

    // What no reader could show (an element of another version, say) the
    // caller could not hand back: keep its keys and values as they are.
    const QList<StoredElement> unreadable =
        unreadableElements(KEY_DEDICATED_IP_SITES, [this] { return isDedicatedElementReadable(); });

    // Must come after the unreadable elements were copied, since it deletes them along with the
    // others.
    m_settings.remove(KEY_DEDICATED_IP_SITES);
    m_settings.beginWriteArray(KEY_DEDICATED_IP_SITES);
    int index = 0;
    for (const HalvorenServerSite& site : sites) {
        // Sites without a dedicated IP may be in the list; they are ignored and take up no index.
        if (!site.hasDedicatedIp()) {
            continue;
        }
        m_settings.setArrayIndex(index++);
        m_settings.setValue(KEY_SITE_COUNTRY_CODE, site.getCountryCode());
        // The city name is stored under the comment key, and readDedicatedSite passes it back as
        // the comment of the new site.
        m_settings.setValue(KEY_SITE_COMMENT, site.getCityName());
        m_settings.setValue(KEY_DEDICATED_SERVER_MANAGED, site.isServerManagedServer());
        m_settings.setValue(KEY_DEDICATED_IP_ADDRESS, site.dedicatedIp());
        m_settings.setValue(KEY_DEDICATED_PROTOCOL, site.getDedicatedIpProtocol());
        m_settings.setValue(KEY_DEDICATED_PORT, site.getDedicatedIpOpenVpnPort());
        m_settings.setValue(KEY_DEDICATED_WIREGUARD_SUPPORT, site.isWireGuardSupported());
        m_settings.setValue(KEY_DEDICATED_WIREGUARD_PORT, site.getDedicatedWireGuardPort());
        m_settings.setValue(KEY_DEDICATED_OPENCONNECT_SUPPORT, site.isOpenConnectSupported());
        m_settings.setValue(KEY_DEDICATED_OPENCONNECT_PORT, site.getDedicatedOpenConnectPort());
        m_settings.setValue(KEY_DEDICATED_OPENVPN_SUPPORT, site.isOpenVpnSupported());
        // Enciphered with the operation that readDedicatedSite uses to decipher, and stored as
        // bytes without base64.
        m_settings.setValue(KEY_DEDICATED_WIREGUARD_PRIVATE_KEY, crypt.crypt(site.getDedicatedWireGuardPrivateKey()));
    }
    // After the loop, index is the number of sites written and so the first free position. With
    // two sites and one kept element, the sites lie at 0 and 1 and the kept element goes to 2,
    // behind them whatever its earlier place.
    appendElements(unreadable, index);
    m_settings.endArray();
}

// Copies the elements of an array that the callback rejects, as bare key and value pairs. The
// callback gets no argument: it reads the store, which is positioned on the element it has to
// judge, and is called once per element in stored order. A RootScope for the array's group must be
// open.
QList<BackendSettings::StoredElement> BackendSettings::unreadableElements(const QString& array,
                                                                          const std::function<bool()>& readable) const
{
    QList<StoredElement> unreadable;
    const int stored = m_settings.beginReadArray(array);
    for (int i = 0; i < stored; ++i) {
        m_settings.setArrayIndex(i);
        if (readable()) {
            continue;
        }
        StoredElement element;
        // Inside an array, allKeys lists the keys of the selected element relative to that
        // element, so appendElements can write them back under another index without change. Keys
        // unknown to this class are included.
        for (const QString& key : m_settings.allKeys()) {
            element.append({key, m_settings.value(key)});
        }
        unreadable.append(element);
    }
    // Closes the array before returning, because both callers go on to remove it and open it for
    // writing.
    m_settings.endArray();
    if (!unreadable.isEmpty()) {
        qDebug().noquote() << "Keeping" << unreadable.size() << "stored elements of" << array << "that cannot be read";
    }
    return unreadable;
}

// Expects an array opened for writing and the first free index in it; a lower index would write
// into elements that are already there. The caller's endArray then counts the added elements in
// the size.
void BackendSettings::appendElements(const QList<StoredElement>& elements, int index)
{
    for (const StoredElement& element : elements) {
        m_settings.setArrayIndex(index++);
        for (const auto& [key, value] : element) {
            m_settings.setValue(key, value);
        }
    }
}

void BackendSettings::refreshWireGuardPriKeyFor(const HalvorenServerSite& site, const QByteArray& newKey)
{
    // The site is recognised by its id and not by its position, as the passed object may come from
    // an earlier read of the list.
    const QString id = site.getId();
    // Enciphered without base64, the form in which readDedicatedSite expects the key.
    const QByteArray stored = newCrypt().crypt(newKey);
    // Returning true moves on to the next element, returning false ends the walk, so the first
    // element with this id is the one changed. If none matches, nothing is written.
    forEachDedicatedSite([this, &id, &stored](const HalvorenServerSite& element) {
        if (element.getId() != id) {
            return true;
        }
        // Writing inside a read array changes this element only; the size
        // entry stays as it is.
        m_settings.setValue(KEY_DEDICATED_WIREGUARD_PRIVATE_KEY, stored);
        return false;
    });
}

// Reads the selected element of the WireGuard array, which the caller must have opened. On failure
// it warns, returns false and leaves *config as it was, since the exception comes before the
// assignment.
bool BackendSettings::readWireGuardConfig(int index, WireGuardConfig* config) const
{
    const QString countryCode = m_settings.value(KEY_SITE_COUNTRY_CODE, QString()).toString();
    const QString comment = m_settings.value(KEY_SITE_COMMENT, QString()).toString();
    // Two stored forms are understood: the prefix followed by base64 of enciphered text, and bare
    // base64 of the text itself. mid() cuts off the 11 characters of the prefix before decoding.
    const QByteArray stored = m_settings.value(KEY_WIREGUARD_CONFIG, QByteArray()).toByteArray();
    // Deciphered before the text is checked: earlier builds stored it so.
    const QByteArray text = stored.startsWith(ENCIPHERED_CONFIG_PREFIX)
        ? newCrypt().crypt(QByteArray::fromBase64(stored.mid(ENCIPHERED_CONFIG_PREFIX.size())))
        : QByteArray::fromBase64(stored);
    try {
        *config = WireGuardConfig(countryCode, comment, QString::fromUtf8(text));
    } catch (const WireGuardException& e) {
        qWarning().noquote() << QStringLiteral("Skipping the stored WireGuard configuration at index %1 (%2, %3): %4")
                                    .arg(QString::number(index), countryCode, comment, e.message());
        return false;
    }
    return true;
}

QList<WireGuardConfig> BackendSettings::serverSitesWithWireGuardConfigFile() const
{
    QList<WireGuardConfig> configs;
    // The same condition as for the dedicated-IP sites: without a configuration directory the
    // result is an empty list, whatever is stored.
    if (!hasConfigDir()) {
        return configs;
    }
    RootScope scope(m_settings, SERVER_SITES_GROUP);
    const int size = m_settings.beginReadArray(KEY_WIREGUARD_CUSTOM_CONFIGS);
    for (int i = 0; i < size; ++i) {
        m_settings.setArrayIndex(i);
        WireGuardConfig config;
        // A configuration that does not parse is left out and the loop goes on, so the returned
        // list can be shorter than the stored array and its positions need not match the stored
        // indexes.
        if (readWireGuardConfig(i, &config)) {
            configs.append(config);
        }
    }
    m_settings.endArray();
    return configs;
}

void BackendSettings::setServerSitesWithWireGuardConfigFile(const QList<WireGuardConfig>& configs)
{
    {
        RootScope scope(m_settings, SERVER_SITES_GROUP);
        // A file no reader accepts (one of another version, say) stays as
        // it was stored, as in the dedicated-IP list.
        int index = 0;
        // The reader itself serves as the test here, so the two cannot disagree about what is
        // readable. The counter relies on one call per element in stored order; it only puts the
        // right index into the reader's warning.
        const QList<StoredElement> unreadable = unreadableElements(KEY_WIREGUARD_CUSTOM_CONFIGS, [this, &index] {
            WireGuardConfig config;
            return readWireGuardConfig(index++, &config);
        });
        m_settings.remove(KEY_WIREGUARD_CUSTOM_CONFIGS);
        m_settings.beginWriteArray(KEY_WIREGUARD_CUSTOM_CONFIGS);
        for (qsizetype i = 0; i < configs.size(); ++i) {
            const WireGuardConfig& config = configs.at(i);
            // No entry is skipped in this loop, so the position in the list can serve as the array
            // index directly.
            m_settings.setArrayIndex(int(i));
            m_settings.setValue(KEY_SITE_COUNTRY_CODE, config.countryCode);
            m_settings.setValue(KEY_SITE_COMMENT, config.comment);
            m_settings.setValue(KEY_WIREGUARD_CONFIG, config.configuration.toUtf8().toBase64());
        }
        // The written configurations occupy 0 to size() - 1, so the kept elements start at size().
        appendElements(unreadable, int(configs.size()));
        m_settings.endArray();
    }
    // Placed after the inner block so that the array and the scope are closed before it runs.
    syncPrivately();
}

bool BackendSettings::hasServerSiteCustomWireGuardConfiguration(const HalvorenServerSite& site) const
{
    const QString id = site.getId();
    const QList<WireGuardConfig> configs = serverSitesWithWireGuardConfigFile();
    // A configuration carries no id of its own: a site is built from each one and the ids are
    // compared. getWireguardCustomConfigForServerSite uses the same comparison, so a true here
    // means that it finds a match as long as the store does not change in between.
    return std::any_of(configs.cbegin(), configs.cend(), [&id](const WireGuardConfig& config) {
        return HalvorenServerSite::createFromWireguardConfig(config).getId() == id;
    });
}

WireGuardConfig BackendSettings::getWireguardCustomConfigForServerSite(const HalvorenServerSite& site) const
{
    const QString id = site.getId();
    for (const WireGuardConfig& config : serverSitesWithWireGuardConfigFile()) {
        if (HalvorenServerSite::createFromWireguardConfig(config).getId() == id) {
            return config;
        }
    }
    // A default-constructed configuration means that nothing matched; ask
    // hasServerSiteCustomWireGuardConfiguration first to tell the cases apart.
    return WireGuardConfig();
}

// Directories

QDir BackendSettings::writableDirectory(const QString& path, const char* noLocationWarning)
{
    // QStandardPaths returns an empty string when it cannot determine a location, and the warning
    // from the caller says which one was wanted.
    if (path.isEmpty()) {
        qWarning() << noLocationWarning;
        return QDir(QString());
    }
    // Creates missing parent directories as well and also succeeds when the directory exists
    // already, so repeated calls do no harm.
    if (!QDir().mkpath(path)) {
        qWarning().noquote() << QStringLiteral("Warning: Can not create %1").arg(path);
        return QDir(QString());
    }
    return QDir(path);
}

QDir BackendSettings::cacheDir() const
{
    QString path = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (path.isEmpty()) {
        const QString dataPath = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
        // Without this test an empty data path would turn into "/cache", a directory at the root
        // of the file system.
        if (!dataPath.isEmpty()) {
            path = dataPath + QStringLiteral("/cache");
        }
    }
    return writableDirectory(path, "Warning: Can not determine path to a writeable cache location");
}

QDir BackendSettings::qtDataLocation() const
{
    return writableDirectory(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation),
                             "Warning: Can not determine path to a writeable user additional config location");
}

// Account secrets. Nothing here logs: neither the secrets nor what is
// stored for them.

Salsa20 BackendSettings::newCrypt()
{
    // Salsa20 combines the data with a key stream by exclusive or, so the same crypt call
    // enciphers and deciphers; this is why readers and writers in this class look alike. Nonce and
    // key are fixed at build time, and a build with another pair cannot read what this one has
    // stored.
    return Salsa20::createSalsa20(QByteArray::fromBase64(QByteArrayLiteral(HALVOREN_SECRETS_NONCE_B64)),
                                  QByteArray::fromBase64(QByteArrayLiteral(HALVOREN_SECRETS_KEY_B64)));
}

// Const although it writes, because getCredentials, itself const, calls it to replace an older
// stored form.
void BackendSettings::storeCredentials(const QJsonObject& credentials) const
{
    const QByteArray json = QJsonDocument(credentials).toJson(QJsonDocument::Compact);
    // The order is compact JSON, cipher, base64, and getCredentials undoes it from the back.
    // Base64 is plain ASCII, so the Latin-1 conversion loses nothing.
    const QString stored = QString::fromLatin1(newCrypt().crypt(json).toBase64());
    RootScope scope(m_settings, LOGIN_GROUP);
    m_settings.setValue(KEY_CREDENTIALS, stored);
}

void BackendSettings::rememberCredentials(const QString& username, const QString& password)
{
    storeCredentials(QJsonObject{{KEY_CREDENTIALS_USERNAME, username}, {KEY_CREDENTIALS_PASSWORD, password}});
}

QJsonObject BackendSettings::getCredentials() const
{
    QString stored;
    {
        // The inner block closes the scope before storeCredentials can open one of its own further
        // down.
        RootScope scope(m_settings, LOGIN_GROUP);
        stored = m_settings.value(KEY_CREDENTIALS, QString()).toString();
    }
    // Nothing is stored, so there is nothing to decipher; the empty object is what
    // remembersCredentials and isLoggedIn take as no.
    if (stored.isEmpty()) {
        return QJsonObject();
    }
    // Characters outside the base64 alphabet are skipped.
    const QByteArray plain = newCrypt().crypt(QByteArray::fromBase64(stored.toUtf8()));

    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(plain, &error);
    // Valid JSON ends the search, even if it is not an object; object() is then empty. Only text
    // that does not parse is tried as the older binary form.
    if (error.error == QJsonParseError::NoError) {
        return document.object();
    }
    const QJsonObject older = parseQt5BinaryJsonObject(plain);
    // An empty result means that neither form matched. The stored entry is then left alone and not
    // overwritten with empty credentials.
    if (!older.isEmpty()) {
        // Read the older form once only.
        storeCredentials(older);
    }
    return older;
}

QString BackendSettings::getUsername() const
{
    // Each call reads, deciphers and parses the entry anew, so a change is seen at once. Without
    // credentials the missing member converts to an empty string.
    return getCredentials().value(KEY_CREDENTIALS_USERNAME).toString();
}

QString BackendSettings::getPassword() const
{
    return getCredentials().value(KEY_CREDENTIALS_PASSWORD).toString();
}

bool BackendSettings::remembersCredentials() const
{
    return !getCredentials().isEmpty();
}

bool BackendSettings::isLoggedIn() const
{
    // Being logged in means that credentials are stored, the same test as in remembersCredentials.
    // The security token plays no part in it.
    return !getCredentials().isEmpty();
}

void BackendSettings::forgetCredentials()
{
    RootScope scope(m_settings, LOGIN_GROUP);
    m_settings.remove(KEY_CREDENTIALS);
}

void BackendSettings::setSecurityToken(const QString& token)
{
    // A stream cipher keeps the length of its input, so an empty token is stored as an empty
    // array. logout makes use of this, and hasSecurityToken then reports no token.
    const QByteArray stored = newCrypt().crypt(token.toLocal8Bit());
    RootScope scope(m_settings, LOGIN_GROUP);
    m_settings.setValue(KEY_SECURITY_TOKEN, stored);
}

QString BackendSettings::getSecurityToken() const
{
    QByteArray stored;
    {
        RootScope scope(m_settings, LOGIN_GROUP);
        stored = m_settings.value(KEY_SECURITY_TOKEN, QByteArray()).toByteArray();
    }
    // Must use the same local 8-bit encoding as setSecurityToken, as the bytes are stored without
    // a note of their encoding.
    return QString::fromLocal8Bit(newCrypt().crypt(stored));
}

bool BackendSettings::hasSecurityToken() const
{
    RootScope scope(m_settings, LOGIN_GROUP);
    // The length is enough to answer, so the token is not deciphered here.
    return !m_settings.value(KEY_SECURITY_TOKEN, QByteArray()).toByteArray().isEmpty();
}

void BackendSettings::setWireGuardPrivateKey(const QString& key)
{
    // Stored as base64 text, like the credentials, while the keys of the dedicated-IP sites are
    // raw enciphered bytes. The two forms cannot be exchanged. The entry goes to the store's
    // current group, as no scope is opened.
    m_settings.setValue(KEY_WIREGUARD_ENCRYPTED_PRIVATE_KEY,
                        QString::fromLatin1(newCrypt().crypt(key.toUtf8()).toBase64()));
}

void BackendSettings::logout()
{
    forgetCredentials();
    // Overwrites the token with an empty one and does not remove the entry; hasSecurityToken
    // answers false either way.
    setSecurityToken(QString());
    {
        // Every element goes, also those this version cannot read, which
        // the two setters keep.
        RootScope scope(m_settings, SERVER_SITES_GROUP);
        for (const QString& array : {KEY_DEDICATED_IP_SITES, KEY_WIREGUARD_CUSTOM_CONFIGS}) {
            m_settings.remove(array);
            // Opening and closing the array without writing an element leaves a size of 0, which
            // readers see as an empty list.
            m_settings.beginWriteArray(array);
            m_settings.endArray();
        }
    }
    syncPrivately();
    // Outside the scope above, because the date getters and setters use the group the method was
    // called in; inside the block these calls would look for the keys in the server-sites group.
    // With the download date gone, isCurrentConfigExpired returns true.
    m_settings.remove(KEY_CONFIG_DOWNLOAD_DATE);
    m_settings.remove(KEY_NEXT_DUE_DATE);
}

// Qt 5 binary JSON, the subset the older credentials use. All integers are
// little-endian; offsets count from the root value at byte 8. The data
// decipher from the settings file, so every offset and length is checked
// against the data before it is followed.
QJsonObject parseQt5BinaryJsonObject(const QByteArray& data)
{
    constexpr qint64 ROOT = 8;
    constexpr quint32 MAX_MEMBERS = 64;
    constexpr quint32 TYPE_STRING = 3;

    QJsonObject result;
    const qint64 size = data.size();
    const char* bytes = data.constData();
    // Compares the length with the space that is left and does not add it to the position, so the
    // sum cannot overflow. With 20 bytes of data, position 18 and length 2 pass, length 3 fails,
    // and position 20 passes with length 0 only.
    const auto inside = [size](qint64 position, qint64 length) {
        return position >= 0 && length >= 0 && position <= size && length <= size - position;
    };
    // These three read without a check of their own, so the range must have been tested with
    // inside, or be covered by the minimum size, before each call. qFromLittleEndian accepts any
    // address, so the fields need not be aligned.
    const auto u16 = [bytes](qint64 position) { return qFromLittleEndian<quint16>(bytes + position); };
    const auto u32 = [bytes](qint64 position) { return qFromLittleEndian<quint32>(bytes + position); };
    const auto i32 = [bytes](qint64 position) { return qFromLittleEndian<qint32>(bytes + position); };
    const auto utf16 = [bytes](qint64 position, qint64 units) {
        // The text is created without initial contents, as the loop fills each unit. The caller
        // has to check that 2 * units bytes are there.
        QString text(units, Qt::Uninitialized);
        for (qint64 i = 0; i < units; ++i) {
            text[i] = QChar(qFromLittleEndian<quint16>(bytes + position + 2 * i));
        }
        return text;
    };
    // A Latin-1 text has a 16-bit length, a UTF-16 one a signed 32-bit
    // length in code units. False when it does not lie wholly inside.
    const auto readText = [&](qint64 position, bool latin1, QString* text) {
        // The length field comes first and is checked before it is read, then the text behind it.
        // "username" in Latin-1 takes 2 + 8 = 10 bytes; in UTF-16 it takes 4 + 16 = 20.
        if (latin1) {
            if (!inside(position, 2)) {
                return false;
            }
            const qint64 length = u16(position);
            if (!inside(position + 2, length)) {
                return false;
            }
            *text = QString::fromLatin1(bytes + position + 2, length);
            return true;
        }
        if (!inside(position, 4)) {
            return false;
        }
        const qint64 units = i32(position);
        // The negative case is refused before the multiplication. units is a 64-bit number holding
        // a 32-bit value, so doubling it cannot overflow.
        if (units < 0 || !inside(position + 4, 2 * units)) {
            return false;
        }
        *text = utf16(position + 4, units);
        return true;
    };

    // The last fixed field is read at byte 16 and ends at byte 19, so 20 bytes cover all the fixed
    // reads below. The size is tested first, which keeps u32(4) from reading past shorter data.
    if (size < 20 || data.left(4) != "qbjs" || u32(4) != 1) {
        return result;
    }
    // The lowest bit must be set and the others hold the number of members. For two members the
    // word is 5: 5 & 1 is 1 and 5 >> 1 is 2.
    const quint32 header = u32(12);
    const quint32 count = header >> 1;
    if ((header & 1) == 0 || count < 1 || count > MAX_MEMBERS) {
        return result;
    }
    // The offset is signed and not checked here: a negative or too large table position is refused
    // by the first inside test in the loop. An offset of 60 puts the table at byte 68 and its
    // second entry at 72.
    const qint64 table = ROOT + i32(16);
    for (quint32 i = 0; i < count; ++i) {
        const qint64 entry = table + 4 * qint64(i);
        // A table entry, member or key that lies outside the data ends the loop, but the members
        // read before it are still returned.
        if (!inside(entry, 4)) {
            break;
        }
        const qint64 member = ROOT + i32(entry);
        if (!inside(member, 4)) {
            break;
        }
        // One word describes key and value. In 0x31B the low three bits are 3, a string; 0x8 marks
        // the value as Latin-1 and 0x10 the key; 0x31B >> 5 is 24, so the value's text starts at
        // byte 8 + 24 = 32. The key's text follows this word directly.
        const quint32 valueWord = u32(member);
        QString key;
        if (!readText(member + 4, (valueWord & 0x10) != 0, &key)) {
            break;
        }
        // A member of another type is skipped and the loop goes on, as the next table entry does
        // not depend on it.
        if ((valueWord & 0x7) != TYPE_STRING) {
            continue;
        }
        QString value;
        // An unreadable value costs this one member only, whereas an unreadable key above ends the
        // loop.
        if (!readText(ROOT + qint64(valueWord >> 5), (valueWord & 0x8) != 0, &value)) {
            continue;
        }
        // insert replaces an existing member, so of two entries with the same key the later one
        // counts.
        result.insert(key, value);
    }
    return result;
}
