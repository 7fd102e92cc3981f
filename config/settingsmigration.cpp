/*
 * Brings stored settings up to date in steps, each turning the layout of one version into the
 * next. A step reads old keys straight from the store, writes the new form through the store or
 * the settings object, and drops what is obsolete. The steps build on each other and need
 * ascending order: the one from version 9 writes a secure tunnel mode that those from versions 12
 * and 13 read. The store's current group is shared state; RootScope moves it elsewhere for the
 * length of a block. Where a step uses migrateEntry, a failure is logged and the following steps
 * can still run.
 */
#include "settingsmigration.h"

#include "config/backendsettings.h"
#include "config/halvorenconfig.h"
#include "config/halvorenserversiteslist.h"
#include "model/connectionparameters.h"
#include "model/connectionpreferences.h"
#include "model/connectvia.h"
#include "model/dnspreferenceaction.h"
#include "model/dnsrecoverypreference.h"
#include "model/guisettings.h"
#include "model/ipsecconnectionpreferences.h"
#include "model/nullconnectionpreferences.h"
#include "model/openconnectconnectionpreferences.h"
#include "model/openvpnconnectionpreferences.h"
#include "model/tunneltype.h"
#include "model/wireguardconnectionpreferences.h"

#include <QDebug>
#include <QSettings>

#include <exception>

namespace {
// Keys of older layouts, inside "preferences" unless they say otherwise.
const QString RESOLVE_WITH_FALLBACK_IPS_KEY = QStringLiteral("resolve-remote-hostnames-with-fallback-ips");
const QString PREVENT_DNS_LEAK_KEY = QStringLiteral("prevent-dns-leak");
const QString OPENVPN243_ENABLED_KEY = QStringLiteral("openvpn243-enabled");
const QString OPENVPN23_ENABLED_KEY = QStringLiteral("openvpn23-enabled");
const QString PIXEL_RATIO_KEY = QStringLiteral("pixel-ratio");
const QString SERVER_SITE_KEY = QStringLiteral("connect/serverSite");
const QString NETWORK_SERVER_IP_LOOKUP_KEY = QStringLiteral("network-server-ip-lookup");
const QString SEAMLESS_RECONNECT_KEY = QStringLiteral("seamless-reconnect");
const QString OPENCONNECT_ENABLED_KEY = QStringLiteral("openconnect-enabled");
const QString WIREGUARD_PRIVATE_KEY_KEY = QStringLiteral("wireGuard-priKey");
const QString INTERNET_KILL_SWITCH_KEY = QStringLiteral("internet-kill-switch");
const QString ENABLE_INTERFACES_ON_CONNECT_KEY = QStringLiteral("enable-interfaces-on-connect");
const QString KILL_SWITCH_DISABLED_INTERFACES_KEY = QStringLiteral("internet-kill-switch-disabled-interfaces");
const QString REMOVE_KILL_SWITCH_ON_CLOSE_KEY = QStringLiteral("remove-internet-kill-switch-on-close");
// At the root.
const QString REMEMBER_CREDENTIALS_KEY = QStringLiteral("login/rememberCredentials");
const QString USERNAME_KEY = QStringLiteral("login/username");
const QString PASSWORD_KEY = QStringLiteral("login/password");
// Inside "connection-pref".
const QString STUNNEL_KEY = QStringLiteral("stunnel");
const QString SHADOWSOCKS_KEY = QStringLiteral("shadowsocks");
const QString ON_TEXT = QStringLiteral("on");

HalvorenServerSite installedServerSite(const QString& serverSiteId)
{
    return HalvorenConfig::getServerSitesList().getServerSiteById(serverSiteId);
}

// The secure tunnel of the saved OpenVPN connection, the store inside
// "connection-pref". Versions 10 to 12 kept it as two on/off flags. A store
// that came from version 9 or older has no flags: the step from version 9
// wrote the mode in the current form, which must not be lost on the way.
ConnectionParameterInterface::SecureTunnelMode savedSecureTunnelMode(QSettings& store)
{
    // One flag is enough to settle the matter, even if it is off: with stunnel "off" and no
    // shadowsocks key the result is no tunnel, and the mode text is not looked at.
    if (store.contains(STUNNEL_KEY) || store.contains(SHADOWSOCKS_KEY)) {
        // Only the exact text "on" counts as set, and stunnel is asked first, so it wins when both
        // flags are on.
        if (store.value(STUNNEL_KEY).toString() == ON_TEXT) {
            return ConnectionParameterInterface::SECURETUNNEL_STUNNEL;
        }
        if (store.value(SHADOWSOCKS_KEY).toString() == ON_TEXT) {
            return ConnectionParameterInterface::SECURETUNNEL_SHADOWSOCKS;
        }
        return ConnectionParameterInterface::SECURETUNNEL_NONE;
    }
    // Text that the conversion refuses with an exception counts as no secure tunnel, so one bad
    // value does not stop the rest of the connection from being migrated.
    try {
        return ConnectionParameterInterface::convertSecureTunnelModeFromQString(
            store.value(ConnectionPreferences::SECURETUNNEL_MODE_SETTING_KEY).toString());
    } catch (const std::exception&) {
        return ConnectionParameterInterface::SECURETUNNEL_NONE;
    }
}
} // namespace

// The store is held by reference, as a QSettings cannot be copied: it must outlive this object,
// and a change of its current group is visible to its other users.
SettingsMigration::SettingsMigration(BackendSettings& settings, QSettings& store)
    : m_settings(settings)
    , m_store(store)
{
}

void SettingsMigration::migrateEntry(const QString& entry, const std::function<void()>& work)
{
    // A RootScope opened inside the work is destroyed before the handler runs, so the store is
    // back in its group after a failure too. Writes made before the exception are not undone,
    // which is why work should remove an old key last. Exceptions not derived from std::exception
    // pass through.
    try {
        work();
    } catch (const std::exception& e) {
        qWarning().noquote() << QStringLiteral("Settings migration: %1 left as it was: %2")
                                    .arg(entry, QString::fromLocal8Bit(e.what()));
    }
}

void SettingsMigration::migrateFromVersion1()
{
    qDebug().noquote() << QStringLiteral("Migration Settings: from version 1 to version 2");
    // QSettings ignores the removal of a key that does not exist, so a store holding just some of
    // the old keys needs no checks, here and in the later steps.
    m_store.remove(RESOLVE_WITH_FALLBACK_IPS_KEY);
    m_store.remove(PREVENT_DNS_LEAK_KEY);
}

void SettingsMigration::migrateFromVersion2()
{
    m_store.remove(OPENVPN243_ENABLED_KEY);
    m_store.remove(OPENVPN23_ENABLED_KEY);
    m_store.remove(PIXEL_RATIO_KEY);
}

void SettingsMigration::migrateFromVersion3()
{
    // A missing key and an empty id are treated alike: no server site is set and the current
    // default stays.
    const QString serverSiteId = m_store.value(SERVER_SITE_KEY, QString()).toString();
    if (serverSiteId.isEmpty()) {
        return;
    }
    m_store.remove(SERVER_SITE_KEY);
    m_settings.setDefaultServerSiteConnectionParameters(serverSiteId);
    // The built-in default applies to a store that merely held it.
    if (m_settings.defaultServerSite() == Settings::DEFAULT_SERVER_SITE_ID) {
        m_settings.removeDefaultServerSite();
    }
}

void SettingsMigration::migrateFromVersion4()
{
    m_store.remove(NETWORK_SERVER_IP_LOOKUP_KEY);
    // Without the old key the new one is left alone, so a value already stored under it is not
    // overwritten.
    if (m_store.contains(SEAMLESS_RECONNECT_KEY)) {
        // Absent, the new key reads as true as well.
        if (m_store.value(SEAMLESS_RECONNECT_KEY, true).toBool()) {
            m_store.setValue(BackendSettings::KEY_MANAGE_ROUTES_IN_HOUSE, true);
        }
        m_store.remove(SEAMLESS_RECONNECT_KEY);
    }
}

void SettingsMigration::migrateFromVersion5()
{
    m_store.remove(OPENCONNECT_ENABLED_KEY);
    if (!m_store.contains(WIREGUARD_PRIVATE_KEY_KEY)) {
        return;
    }
    migrateEntry(QStringLiteral("the WireGuard private key"), [this] {
        const QString key = m_store.value(WIREGUARD_PRIVATE_KEY_KEY).toString();
        if (key.isEmpty()) {
            // Nothing to keep: no key is stored in its place.
            qWarning() << "Settings migration: the stored WireGuard private key is empty or no text, skipped";
        } else {
            m_settings.setWireGuardPrivateKey(key);
        }
        // Reached only when storing the key raised no exception; after a failure the old entry is
        // still there. An empty one is removed as well.
        m_store.remove(WIREGUARD_PRIVATE_KEY_KEY);
    });
}

void SettingsMigration::migrateFromVersion6()
{
    migrateEntry(QStringLiteral("the DNS action after connecting"), [this] {
        // The DNS group becomes the current one for this call, so DnsPreferenceAction finds its
        // keys relative to it.
        Settings::RootScope root(m_store, Settings::DNS_GROUP);
        DnsPreferenceAction::migrateFromSettingsVersion6(m_store);
    });
}

void SettingsMigration::migrateFromVersion7()
{
    migrateEntry(QStringLiteral("the DNS recovery choice"), [this] {
        Settings::RootScope root(m_store);
        // Asked before the migration below, while the store still holds what version 7 left. The
        // marker is written at the root because of the scope above, unlike the one of the step
        // from version 8, which goes into the group the store is already in.
        if (DnsRecoveryPreference::isMigrationFromSettingsVersion7Necessary(m_store)) {
            m_store.setValue(Settings::MIGRATION_FROM_VERSION7_KEY, true);
        }
        DnsRecoveryPreference::migrateFromSettingsVersion7(m_store);
    });
}

void SettingsMigration::migrateFromVersion8()
{
    // The old switch has to be read before it is removed below; the marker is the one trace that
    // it was on. With the switch off or missing no marker is written.
    if (m_store.value(INTERNET_KILL_SWITCH_KEY, false).toBool()) {
        m_store.setValue(Settings::MIGRATION_FROM_VERSION8_KEY, true);
    }
    m_store.remove(INTERNET_KILL_SWITCH_KEY);
    m_store.remove(ENABLE_INTERFACES_ON_CONNECT_KEY);
    m_store.remove(KILL_SWITCH_DISABLED_INTERFACES_KEY);
    m_store.remove(REMOVE_KILL_SWITCH_ON_CLOSE_KEY);
}

void SettingsMigration::migrateFromVersion9()
{
    migrateEntry(QStringLiteral("the saved connection of version 9"), [this] {
        // Tunnel type and server site are looked up first and handed over, so if either look-up
        // throws, the saved connection has not been touched yet.
        const TunnelType& tunnelType = m_settings.getDefaultTunnelType();
        const HalvorenServerSite serverSite = installedServerSite(m_settings.defaultServerSite());
        ConnectionParameters::migrateFromSettingsVersion9(m_store, tunnelType, serverSite);
    });
}

void SettingsMigration::migrateFromVersion10()
{
    bool remember = false;
    QString username;
    QString password;
    {
        // The block ends the root scope before the credentials are stored, so that m_settings
        // works with the store in its usual group. User name and password are read only if they
        // were to be remembered.
        Settings::RootScope root(m_store);
        remember = m_store.value(REMEMBER_CREDENTIALS_KEY, false).toBool();
        if (remember) {
            username = m_store.value(USERNAME_KEY, QString()).toString();
            password = m_store.value(PASSWORD_KEY, QString()).toString();
        }
    }
    if (remember) {
        // Capturing by reference is fine because migrateEntry runs the work at once and does not
        // keep it.
        migrateEntry(QStringLiteral("the remembered credentials"), [&] {
            // Half a login would count as signed in and could never sign in.
            if (username.isEmpty() || password.isEmpty()) {
                qWarning() << "Settings migration: the remembered credentials are incomplete, skipped";
                return;
            }
            m_settings.rememberCredentials(username, password);
        });
    }
    // The old keys hold the password in the clear: they go in every case.
    Settings::RootScope root(m_store);
    // Runs even if storing failed, since migrateEntry has swallowed the exception; in that case
    // the login is gone rather than kept in its old form.
    m_store.remove(USERNAME_KEY);
    m_store.remove(PASSWORD_KEY);
    m_store.remove(REMEMBER_CREDENTIALS_KEY);
}

// Changes nothing: a store of version 11 already fits what the next step reads.
void SettingsMigration::migrateFromVersion11() {}

void SettingsMigration::migrateFromVersion12()
{
    migrateEntry(QStringLiteral("the saved connection of version 12"), [this] {
        const TunnelType& tunnelType = m_settings.getDefaultTunnelType();
        // Stays in place when the tunnel type matches none of the branches below, so there is an
        // object to save in each case.
        QSharedPointer<ConnectionPreferences> preferences(new NullConnectionPreferences());
        {
            // Everything inside this block only reads. An exception here skips both saves and
            // leaves the stored connection as it was, and the scope ends before saving, so the
            // store is then back in its former group.
            Settings::RootScope root(m_store, ConnectionPreferences::CONN_PREFERENCES_SETTINGS_KEY);
            HalvorenServerSite serverSite = installedServerSite(
                m_store.value(ConnectionParameterInterface::SERVER_SITE_SETTING_KEY, Settings::DEFAULT_SERVER_SITE_ID)
                    .toString());
            const ServerSiteDetails details = serverSite.toServerSiteDetails();
            const ConnectVia& connectVia =
                *ConnectVia::fromString(m_store.value(ConnectionPreferences::CONNECTVIA_SETTING_KEY).toString());
            if (tunnelType == *TunnelType::OPENVPN243()) {
                // Every entry counts, as the saved preferences read them: one
                // that is no number is 0.
                QList<int> ports;
                const int count = m_store.beginReadArray(ConnectionPreferences::AVAILABLE_PORTS_SETTING_KEY);
                for (int i = 0; i < count; ++i) {
                    m_store.setArrayIndex(i);
                    ports.append(m_store.value(ConnectionPreferences::PORT_SETTING_KEY, 0).toInt());
                }
                // Needed before the reads that follow: the port key is used twice, inside the
                // array for each available port and directly in the group for the chosen one. With
                // the array still open, the second would be searched in the last entry.
                m_store.endArray();
                preferences.reset(new OpenVpnConnectionPreferences(
                    details, connectVia, m_store.value(ConnectionPreferences::CIPHER_SETTING_KEY).toString(),
                    m_store.value(ConnectionPreferences::AUTH_SETTING_KEY).toString(),
                    m_store.value(ConnectionPreferences::PORT_SETTING_KEY).toInt(), ports,
                    savedSecureTunnelMode(m_store),
                    m_store.value(ConnectionPreferences::SHADOWSOCKS_PORT_SETTING_KEY, 0).toInt(), 0));
            } else if (tunnelType == *TunnelType::OPENCONNECT()) {
                // This branch and the IPsec one take no port from the store, while WireGuard takes
                // the single chosen one.
                preferences.reset(new OpenConnectConnectionPreferences(details, connectVia));
            } else if (tunnelType == *TunnelType::WIREGUARD()) {
                preferences.reset(new WireGuardConnectionPreferences(
                    details, m_store.value(ConnectionPreferences::PORT_SETTING_KEY).toInt()));
            } else if (tunnelType == *TunnelType::IPSEC()) {
                preferences.reset(new IpSecConnectionPreferences(details));
            }
        }
        m_settings.saveConnectionPreferences(preferences.data());
        // Once more as the front end saves it; on the one store of the
        // application this repeats the first write.
        GuiSettings().saveConnectionPreferences(preferences.data());
    });
}

void SettingsMigration::migrateFromVersion13()
{
    // The secure tunnel belongs to OpenVPN; with another tunnel type neither the mode nor the old
    // flags are touched.
    if (m_settings.getDefaultTunnelType() != *TunnelType::OPENVPN243()) {
        return;
    }
    Settings::RootScope root(m_store, ConnectionPreferences::CONN_PREFERENCES_SETTINGS_KEY);
    // The mode is worked out before it is written, and the flags go afterwards: removed first,
    // they could no longer decide and stunnel "on" would be lost. A repeated run finds no flags,
    // reads back the mode text and writes the same mode again.
    m_store.setValue(ConnectionPreferences::SECURETUNNEL_MODE_SETTING_KEY,
                     ConnectionParameterInterface::convertSecureTunnelModeToQString(savedSecureTunnelMode(m_store)));
    m_store.remove(STUNNEL_KEY);
    m_store.remove(SHADOWSOCKS_KEY);
}
