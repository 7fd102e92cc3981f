#pragma once

#include "model/dnslist.h"
#include "model/dnspreferenceaction.h"
#include "model/dnsrecoverypreference.h"
#include "model/salsa20.h"
#include "model/serversiteproperties.h"
#include "model/settings.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

class ConnectionParameters;
class DnsManagerPreference;
class HalvorenServerSite;
class MtuPreference;
class OsAbstraction;
class WireGuardConfig;

// The back end's typed view of the settings store: the preferences that
// steer the tunnels, the bookkeeping of the account configuration and the
// account's secrets. It keeps nothing in memory; every accessor reads or
// writes the store at once, so build one wherever a value is needed.
//
// Secrets (credentials, security token, WireGuard keys) are stored
// enciphered with the settings-secret cipher of the build, and never
// logged. The user's WireGuard files are the exception: they are stored as
// the base64 text the store's layout fixes, in a file only the owner can
// read.
class BackendSettings : public Settings
{
public:
    enum TlsMinimumVersion : int { TLS_1_0 = 0, TLS_1_2 = 1, TLS_1_3 = 2 };
    enum OpenVPNDriver : int { TAP = 0, WINTUN = 1 };
    enum STunnelVersion : int { STUNNEL_5_42 = 0, STUNNEL_5_57 = 1 };
    enum ProxyProtocol : int { HTTP = 0, SOCKS5 = 1 };

    BackendSettings() = default;

    void clear() override;

    // Brings a store of any older layout up to the current one, step by
    // step; the back end calls it once at every start. Each finished step
    // records its version at once, so a run that stops half-way resumes
    // with the first step not yet recorded. A stored version outside 1 to
    // 13 (absent reads as 1) is left alone. The platform layer is passed
    // for the steps; none uses it yet.
    void migrate(OsAbstraction& os);
    // The steps: step N turns a store of version N into one of version
    // N + 1. Each is called, and returns, with the store inside
    // "preferences"; none records the version itself.
    void migrateFromVersion1();
    void migrateFromVersion2();
    void migrateFromVersion3();
    void migrateFromVersion4();
    void migrateFromVersion5();
    void migrateFromVersion6();
    void migrateFromVersion7();
    void migrateFromVersion8();
    void migrateFromVersion9();
    void migrateFromVersion10();
    void migrateFromVersion11();
    void migrateFromVersion12();
    void migrateFromVersion13();

    // The layout "settingVersion" names once migrate() has run.
    static constexpr int CURRENT_SETTING_VERSION = 14;

    // The saved connection in the root group "connection-pref": the
    // parameters write that group themselves, on the store at its root.
    void saveConnectionParameters(const ConnectionParameters* parameters);
    bool isDefaultServerSiteSavedInConnectionParameters() const;

    // Inside "preferences".
    TlsMinimumVersion getTlsMinimumVersion() const;
    void setTlsMinimumVersion(TlsMinimumVersion version);
    OpenVPNDriver getOpenVpnDriver() const;
    void setOpenVpnDriver(OpenVPNDriver driver);
    STunnelVersion getSTunnelVersion() const;
    void setSTunnelVersion(STunnelVersion version);

    bool terminateProcessesOnDisconnect() const;
    void setTerminateProcessesOnDisconnect(bool terminate);
    QStringList processKillList() const;
    void setProcessKillList(const QStringList& processes);

    bool executeExternalScripts() const;
    void setExecuteExternalScripts(bool execute);
    // Seconds.
    int externalProcessTimeout() const;
    void setExternalProcessTimeout(int seconds);
    QString pathToBeforeConnectScript() const;
    void setPathToBeforeConnectScript(const QString& path);
    QString pathToAfterConnectScript() const;
    void setPathToAfterConnectScript(const QString& path);
    QString pathToAfterDisconnectScript() const;
    void setPathToAfterDisconnectScript(const QString& path);
    // A script runs only when scripts are on and its path is not blank.
    bool executeBeforeConnectScript() const;
    bool executeAfterConnectScript() const;
    bool executeAfterDisconnectScript() const;

    bool preventWebRtcLeak() const;
    void setPreventWebRtcLeak(bool prevent);
    bool preventIPv6Leak() const;
    void setPreventIPv6Leak(bool prevent);
    bool getRefreshDNSCache() const;
    void setRefreshDNSCache(bool refresh);
    bool getLookupHostnameBeforeConnecting() const;
    void setLookupHostnameBeforeConnecting(bool lookup);
    bool blockOutsideDns() const;
    void setBlockOutsideDns(bool block);
    bool getCheckTunTapOnConnect() const;
    void setCheckTunTapOnConnect(bool check);

    ServerSiteProperties::ProxyType getProxySettings() const;
    void setProxySettings(ServerSiteProperties::ProxyType proxyType);
    QString getStealthProxyId() const;
    void setStealthProxyId(const QString& id);
    ProxyProtocol getProxyProtocol() const;
    void setProxyProtocol(ProxyProtocol protocol);
    QString getProxyAddress() const;
    void setProxyAddress(const QString& address);
    // Kept as the text the user typed.
    QString getProxyPort() const;
    void setProxyPort(const QString& port);

    bool armKillswitchAfterFirstConnection() const;
    void setArmKillswitchAfterFirstConnection(bool arm);
    bool isFirewallBlocking() const;
    void setFirewallBlocking(bool blocking);
    bool isLanBypass() const;
    void setLanBypass(bool bypass);
    bool seamlessReconnect() const;
    void setSeamlessReconnect(bool seamless);
    bool isBlockInternetWhenNotConnectedSetInPreference() const;
    void setBlockInternetWhenNotConnected(bool block);
    // The kill switch needs the routes managed by the application.
    bool shouldBlockInternetWhenNotConnected() const;
    bool autoLoginOnConnect() const;
    void setAutoLoginOnConnect(bool autoLogin);
    bool autoConnectOnStartup() const;
    void setAutoConnectOnStartup(bool autoConnect);

    QString getWireGuardInterfaceName() const;
    void setWireGuardInterfaceName(const QString& name);
    // 0: the default MTU.
    int getWireGuardMTUSize() const;
    void setWireGuardMTUSize(int size);

    // The epoch when never downloaded.
    QDateTime lastDateConfigWasDownloaded() const;
    void setConfigDownloadDate(const QDateTime& date);
    // More than twelve hours since the last download.
    bool isCurrentConfigExpired() const;
    // Invalid when none is stored.
    QDate getNextDueDate() const;
    void setNextDueDate(const QDate& date);
    void clearNextDueDate();

    // A shared choice; reading a custom choice sets its size.
    MtuPreference* getMtuPreference() const;
    void setMtuPreference(const MtuPreference& preference);
    DnsManagerPreference* getDnsManagerSettings() const;
    void setDnsManagerSettings(const DnsManagerPreference& preference);

    // Root group "config".
    bool useTestEnvironment() const;
    // Switching the environment makes the next check download the other
    // environment's configuration.
    void useTestEnvironment(bool useTest);

    // Root group "dns".
    // The presets, then the user's own entries.
    DnsList getCustomDNS() const;
    // Stores the editable entries only; presets are built in.
    void setCustomDNS(const DnsList& list);
    bool isAdBlockingDnsPreferred() const;
    void setAdBlockingDnsPreferred(bool preferred);
    DnsPreferenceAction getDnsPreferenceActionOnStart() const;
    void setDnsPreferenceActionOnStart(const DnsPreferenceAction& action);
    DnsPreferenceAction getDnsPreferenceActionBeforeConnect() const;
    void setDnsPreferenceActionBeforeConnect(const DnsPreferenceAction& action);
    DnsPreferenceAction getDnsPreferenceActionAfterConnect() const;
    void setDnsPreferenceActionAfterConnect(const DnsPreferenceAction& action);
    // The DNS changes now in force, bottom first, for recovery after a crash.
    QStringList getDnsStackNames() const;
    void setDnsStackNames(const QStringList& names);
    DnsRecoveryPreference recoverDNSStackOnStart() const;
    void setRecoverDNSStackOnStart(const DnsRecoveryPreference& preference);

    // Root group "server-sites".
    bool getRefreshWireGuardPriKeyBeforeConnecting() const;
    void setRefreshWireGuardPriKeyBeforeConnecting(bool refresh);

    // The user's dedicated-IP sites, in stored order; empty while no
    // configuration is installed. An element that cannot make a site is
    // logged and left out (and left in the store).
    QList<HalvorenServerSite> serverSitesWithDedicatedIp() const;
    // Replaces the stored list; sites without a dedicated IP are not stored.
    // Stored elements that cannot make a site are not in any list a caller
    // read: they stay, exactly as stored, after the sites.
    void setServerSitesWithDedicatedIp(const QList<HalvorenServerSite>& sites);
    // Replaces the WireGuard private key of the stored site with the id of
    // `site`; nothing is written when none has it.
    void refreshWireGuardPriKeyFor(const HalvorenServerSite& site, const QByteArray& newKey);

    // The user's WireGuard files, in stored order; empty while no
    // configuration is installed. A stored file that no longer parses is
    // logged and left out (and left in the store), so one bad file never
    // takes the server list with it.
    QList<WireGuardConfig> serverSitesWithWireGuardConfigFile() const;
    // Replaces the stored list: each file as the base64 text of its UTF-8
    // bytes, the form other readers of the store expect. The files hold
    // private keys, so the store is written at once into a file that is
    // the owner's alone.
    void setServerSitesWithWireGuardConfigFile(const QList<WireGuardConfig>& configs);
    bool hasServerSiteCustomWireGuardConfiguration(const HalvorenServerSite& site) const;
    // An empty WireGuardConfig when no stored file makes that site.
    WireGuardConfig getWireguardCustomConfigForServerSite(const HalvorenServerSite& site) const;

    // Writable directories of the application, made when missing. A QDir
    // of the empty path when there is none.
    QDir cacheDir() const;
    QDir qtDataLocation() const;

    // Account secrets.
    // The settings-secret cipher; one call both enciphers and deciphers.
    static Salsa20 newCrypt();
    void rememberCredentials(const QString& username, const QString& password);
    // Empty when none are stored or they cannot be read. Credentials in
    // the older binary form are rewritten in the current form on reading;
    // they read the same afterwards.
    QJsonObject getCredentials() const;
    QString getUsername() const;
    QString getPassword() const;
    bool remembersCredentials() const;
    bool isLoggedIn() const;
    void forgetCredentials();
    void setSecurityToken(const QString& token);
    QString getSecurityToken() const;
    // An empty token counts as none.
    bool hasSecurityToken() const;
    void setWireGuardPrivateKey(const QString& key);
    // Forgets the account: credentials, token, dedicated-IP sites, user
    // WireGuard files and the account's dates. The general WireGuard key
    // and every preference stay.
    void logout();

    static const QString NEXT_DUE_DATE_FORMAT;
    static const int NEXT_DUE_DATE_WARNING_DAYS_TOLERANCE;

    // Keys inside "preferences".
    static const QString KEY_TLS_MINIMUM_VERSION;
    static const QString KEY_OPENVPN_DRIVER;
    static const QString KEY_STUNNEL_VERSION;
    static const QString KEY_TERMINATE_PROCESSES_ON_DISCONNECT;
    static const QString KEY_PROCESSES_TO_KILL;
    static const QString KEY_EXECUTE_EXTERNAL_SCRIPTS;
    static const QString KEY_EXTERNAL_SCRIPT_TIMEOUT;
    static const QString KEY_BEFORE_CONNECT_SCRIPT;
    static const QString KEY_AFTER_CONNECT_SCRIPT;
    static const QString KEY_AFTER_DISCONNECT_SCRIPT;
    static const QString KEY_PREVENT_WEB_RTC_LEAK;
    static const QString KEY_PREVENT_IPV6_LEAK;
    static const QString KEY_REFRESH_LOCAL_DNS_CACHE;
    static const QString KEY_LOOKUP_HOSTNAME_BEFORE_CONNECTING;
    static const QString KEY_BLOCK_OUTSIDE_DNS;
    static const QString KEY_CHECK_TUNTAP_ON_CONNECT;
    static const QString KEY_PROXY_SETTINGS;
    static const QString KEY_PROXY_STEALTH_PROXY_ID;
    static const QString KEY_PROXY_CUSTOM_PROTOCOL;
    static const QString KEY_PROXY_CUSTOM_ADDRESS;
    static const QString KEY_PROXY_CUSTOM_PORT;
    static const QString KEY_ARM_KILLSWITCH_AFTER_FIRST_CONNECTION;
    static const QString KEY_FIREWALL_BLOCKING;
    static const QString KEY_LAN_BYPASS;
    static const QString KEY_MANAGE_ROUTES_IN_HOUSE;
    static const QString KEY_BLOCK_INTERNET_WHEN_NOT_CONNECTED;
    static const QString KEY_AUTO_LOGIN_ON_CONNECT;
    static const QString KEY_AUTO_CONNECT_ON_STARTUP;
    static const QString KEY_WIREGUARD_INTERFACE_NAME;
    static const QString KEY_WIREGUARD_MTU_SIZE;
    static const QString KEY_CONFIG_DOWNLOAD_DATE;
    static const QString KEY_NEXT_DUE_DATE;
    static const QString KEY_WIREGUARD_ENCRYPTED_PRIVATE_KEY;

    // Keys inside their root groups.
    static const QString KEY_USE_TEST_ENVIRONMENT;
    static const QString KEY_CONFIG_VERSION;
    static const QString KEY_CUSTOM_DNS;
    static const QString KEY_CUSTOM_DNS_NAME;
    static const QString KEY_CUSTOM_DNS_DNS1;
    static const QString KEY_CUSTOM_DNS_DNS2;
    static const QString KEY_AD_BLOCKING_DNS_PREFERRED;
    static const QString KEY_CURRENT_DNS_STACK;
    static const QString KEY_REFRESH_WIREGUARD_PRIVATE_KEY;
    static const QString KEY_DEDICATED_IP_SITES;
    static const QString KEY_WIREGUARD_CUSTOM_CONFIGS;
    // Element keys of the two arrays.
    static const QString KEY_SITE_COUNTRY_CODE;
    static const QString KEY_SITE_COMMENT;
    static const QString KEY_DEDICATED_SERVER_MANAGED;
    static const QString KEY_DEDICATED_IP_ADDRESS;
    static const QString KEY_DEDICATED_PROTOCOL;
    static const QString KEY_DEDICATED_PORT;
    static const QString KEY_DEDICATED_WIREGUARD_SUPPORT;
    static const QString KEY_DEDICATED_WIREGUARD_PORT;
    static const QString KEY_DEDICATED_OPENCONNECT_SUPPORT;
    static const QString KEY_DEDICATED_OPENCONNECT_PORT;
    static const QString KEY_DEDICATED_OPENVPN_SUPPORT;
    static const QString KEY_DEDICATED_WIREGUARD_PRIVATE_KEY;
    static const QString KEY_WIREGUARD_CONFIG;
    // "ip-address" of an element that has none.
    static const QString DEFAULT_DEDICATED_IP_ADDRESS;
    // Leads a "wireguard-config" value that earlier builds stored
    // enciphered. Still read; the next write of the list stores the plain
    // base64 form again, which can never contain the ":".
    static const QByteArray ENCIPHERED_CONFIG_PREFIX;
    static const QString KEY_CREDENTIALS;
    static const QString KEY_SECURITY_TOKEN;
    static const QString KEY_CREDENTIALS_USERNAME;
    static const QString KEY_CREDENTIALS_PASSWORD;

private:
    QString scriptPath(const QString& key) const;
    void storeCredentials(const QJsonObject& credentials) const;
    // The site of the current element of "dedicated-ip"; none when the
    // element cannot make one (logged).
    std::optional<HalvorenServerSite> readDedicatedSite(const QDir& configDir, int openConnectDefaultPort,
                                                        const Salsa20& crypt, int index) const;
    // Whether the current element of "dedicated-ip" can make a site: false
    // for a port the port filter refuses.
    bool isDedicatedElementReadable() const;
    // Calls `visit` with the site of each element of "dedicated-ip" that
    // makes one, while that element is the store's current one; stops when
    // `visit` returns false. Visits nothing while no configuration is
    // installed.
    void forEachDedicatedSite(const std::function<bool(const HalvorenServerSite&)>& visit) const;
    // The WireGuard file of the current element of "wireguardcustomconfig";
    // false when it does not parse (logged, without its text).
    bool readWireGuardConfig(int index, WireGuardConfig* config) const;
    // The keys and values of one stored array element.
    using StoredElement = QList<std::pair<QString, QVariant>>;
    // The elements of `array` (in the current group) that `readable` turns
    // down while each is the current one: no reader could show them, so no
    // caller could hand them back, and a rewrite of the array must keep them.
    QList<StoredElement> unreadableElements(const QString& array, const std::function<bool()>& readable) const;
    // Writes `elements` as they were stored, from `index` on, into the array
    // being written.
    void appendElements(const QList<StoredElement>& elements, int index);
    static QDir writableDirectory(const QString& path, const char* noLocationWarning);
};

// The older form of the stored credentials: the string members of an
// object in Qt 5's binary JSON. Anything out of bounds or unexpected gives
// what was read so far, or an empty object.
QJsonObject parseQt5BinaryJsonObject(const QByteArray& data);

Q_DECLARE_METATYPE(BackendSettings::ProxyProtocol)
