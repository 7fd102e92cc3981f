/*
 * Supplies the base answers for a connection choice and the factories that turn stored settings or
 * a JSON message into a concrete member. Loading starts from the default tunnel type, which picks
 * the member class; that class then reads its own values from the same settings. Saving stores the
 * tunnel type first and then the member. The server site is kept only as an id and looked up again
 * in the current list, so its record is as fresh as that list.
 */
#include "connectionpreferences.h"

#include "messaging/backendmessagefactory.h"
#include "model/connectvia.h"
#include "model/ipsecconnectionpreferences.h"
#include "model/nullconnectionpreferences.h"
#include "model/openconnectconnectionpreferences.h"
#include "model/openvpnconnectionpreferences.h"
#include "model/serversitedetailslistsholder.h"
#include "model/settings.h"
#include "model/tunneltype.h"
#include "model/wireguardconnectionpreferences.h"

#include <QSettings>

// These texts name the values in the settings, so after changing one, values saved under the old
// name are no longer found.
const QString ConnectionPreferences::CONN_PREFERENCES_SETTINGS_KEY = QStringLiteral("connection-pref");
const QString ConnectionPreferences::CONNECTVIA_SETTING_KEY = QStringLiteral("connectvia");
const QString ConnectionPreferences::CIPHER_SETTING_KEY = QStringLiteral("cipher");
const QString ConnectionPreferences::PORT_SETTING_KEY = QStringLiteral("port");
const QString ConnectionPreferences::AVAILABLE_PORTS_SETTING_KEY = QStringLiteral("availablePorts");
const QString ConnectionPreferences::AUTH_SETTING_KEY = QStringLiteral("auth");
const QString ConnectionPreferences::SECURETUNNEL_MODE_SETTING_KEY = QStringLiteral("securetunnelmode");
const QString ConnectionPreferences::SHADOWSOCKS_PORT_SETTING_KEY = QStringLiteral("shadowsocks-port");
const QString ConnectionPreferences::WSTUNNEL_PORT_SETTING_KEY = QStringLiteral("wstunnel-port");

ServerSiteProperties::Protocol ConnectionPreferences::getProtocol() const
{
    // Agrees with the protocol of the UDP instance that getConnectVia returns, so a member that
    // overrides neither stays consistent.
    return ServerSiteProperties::UDP;
}

bool ConnectionPreferences::isCipherObfuscated() const
{
    return false;
}

QString ConnectionPreferences::getCipherName() const
{
    return QString();
}

bool ConnectionPreferences::hasCipherAuthName() const
{
    // Goes with the empty text from getCipherAuthName; a member that overrides one should override
    // the other.
    return false;
}

QString ConnectionPreferences::getCipherAuthName() const
{
    return QString();
}

ConnectionParameterInterface::SecureTunnelMode ConnectionPreferences::getSecureTunnelMode() const
{
    return SECURETUNNEL_NONE;
}

int ConnectionPreferences::getShadowSocksPort() const
{
    // Zero stands for no port, as in the other port getters; getOpenVpnPorts returns an empty list
    // instead.
    return 0;
}

int ConnectionPreferences::getWsTunnelPort() const
{
    return 0;
}

const ConnectVia& ConnectionPreferences::getOpenConnectConnectVia() const
{
    // The reference outlives the call because it refers to a static instance, not to a temporary.
    return *ConnectVia::UDP();
}

const TunnelType& ConnectionPreferences::getTunnelType() const
{
    return *TunnelType::WIREGUARD();
}

void ConnectionPreferences::writeToSettings(Settings& settings) const
{
    // The stored type decides which class createConnectionPreferencesFromSettings picks. If only
    // the member were saved, another class could end up reading its values.
    settings.setDefaultTunnelType(getTunnelType());
    settings.saveConnectionPreferences(this);
}

const ConnectVia& ConnectionPreferences::getConnectVia() const
{
    return *ConnectVia::UDP();
}

int ConnectionPreferences::getOpenVpnPort() const
{
    return 0;
}

QList<int> ConnectionPreferences::getOpenVpnPorts() const
{
    return {};
}

int ConnectionPreferences::getWireGuardPort() const
{
    return 0;
}

// Each test hands the whole load to the class for that tunnel type. A new type needs a branch
// here, otherwise it loads as the null member.
QSharedPointer<ConnectionPreferences> ConnectionPreferences::createConnectionPreferencesFromSettings(Settings& settings)
{
    const TunnelType& tunnelType = settings.getDefaultTunnelType();
    if (tunnelType == *TunnelType::OPENVPN243()) {
        return OpenVpnConnectionPreferences::createConnectionPreferencesFromSettings(settings);
    }
    if (tunnelType == *TunnelType::OPENCONNECT()) {
        return OpenConnectConnectionPreferences::createConnectionPreferencesFromSettings(settings);
    }
    if (tunnelType == *TunnelType::WIREGUARD()) {
        return WireGuardConnectionPreferences::createConnectionPreferencesFromSettings(settings);
    }
    if (tunnelType == *TunnelType::IPSEC()) {
        return IpSecConnectionPreferences::createConnectionPreferencesFromSettings(settings);
    }
    return QSharedPointer<ConnectionPreferences>(new NullConnectionPreferences());
}

QSharedPointer<ConnectionPreferences>
ConnectionPreferences::createConnectionPreferencesFromSettingsAndServer(Settings& settings,
                                                                        ServerSiteDetails serverSite)
{
    QSharedPointer<ConnectionPreferences> preferences = createConnectionPreferencesFromSettings(settings);
    // The new site goes only into the freshly loaded object; storing it takes a call to
    // writeToSettings.
    preferences->changeServer(serverSite);
    return preferences;
}

bool ConnectionPreferences::isDefaultConnectionSaved(QSettings& settings)
{
    settings.beginGroup(CONN_PREFERENCES_SETTINGS_KEY);
    // Without a default, value() returns an invalid QVariant for an absent key. Passing the
    // default id, as readServerSite does, would hide whether anything was saved.
    const bool saved = settings.value(SERVER_SITE_SETTING_KEY).isValid();
    // Has to balance beginGroup before returning, or the caller's next keys would be resolved
    // inside the group.
    settings.endGroup();
    return saved;
}

QSharedPointer<ConnectionPreferences> ConnectionPreferences::fromJsonMessage(const QJsonObject& json)
{
    return BackendMessageFactory().connectionPreferencesFromJsonMessage(json);
}

ServerSiteDetails ConnectionPreferences::readServerSite(QSettings& settings)
{
    // The default id steps in only when the key is absent. A stored id that the list no longer has
    // is not replaced by it.
    return lookUpServerSite(settings.value(SERVER_SITE_SETTING_KEY, Settings::DEFAULT_SERVER_SITE_ID).toString());
}

ServerSiteDetails ConnectionPreferences::lookUpServerSite(const QString& serverSiteId)
{
    return ServerSiteDetailsListsHolder::getServerSiteDetailsListsHolder()->getServerSiteDetailsList().getServerSiteById(
        serverSiteId);
}
