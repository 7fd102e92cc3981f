/*
 * Keeps a WireGuard choice, a site and a port, and converts it to and from settings and JSON. Each
 * direction has its partner: writeTo() with readFrom(), toJsonMessage() with fromJsonMessage().
 * Both forms hold the site as its id alone, which is turned back into full details on reading.
 */
#include "wireguardconnectionpreferences.h"

#include "model/settings.h"
#include "model/tunneltype.h"

#include <QSettings>

WireGuardConnectionPreferences::WireGuardConnectionPreferences(ServerSiteDetails serverSite, int wireGuardPort)
    : m_serverSite(std::move(serverSite))
    , m_wireGuardPort(wireGuardPort)
{
}

void WireGuardConnectionPreferences::refreshServerSite(Settings& settings)
{
    m_serverSite.refresh(settings);
}

const TunnelType& WireGuardConnectionPreferences::getTunnelType() const
{
    return *TunnelType::WIREGUARD();
}

QJsonObject WireGuardConnectionPreferences::toJsonMessage() const
{
    QJsonObject json;
    // fromJsonMessage() does not ask for this key; the class must be chosen before it is called.
    json.insert(JSONKEY_TUNNELTYPE, getTunnelType().getName());
    json.insert(JSONKEY_SERVERSITE, m_serverSite.getId());
    json.insert(JSONKEY_PORT, m_wireGuardPort);
    return json;
}

ServerSiteDetails WireGuardConnectionPreferences::getServerSite() const
{
    return m_serverSite;
}

void WireGuardConnectionPreferences::writeTo(QSettings& settings) const
{
    settings.beginGroup(CONN_PREFERENCES_SETTINGS_KEY);
    settings.setValue(SERVER_SITE_SETTING_KEY, m_serverSite.getId());
    // The OpenVPN member shares this key.
    settings.setValue(PORT_SETTING_KEY, m_wireGuardPort);
    settings.endGroup();
}

int WireGuardConnectionPreferences::getWireGuardPort() const
{
    return m_wireGuardPort;
}

void WireGuardConnectionPreferences::changeServer(ServerSiteDetails serverSite)
{
    // Replaces the site alone; the port chosen before is kept.
    m_serverSite = std::move(serverSite);
}

QSharedPointer<ConnectionPreferences>
WireGuardConnectionPreferences::createConnectionPreferencesFromSettings(Settings& settings)
{
    // readFrom() goes in as a callback, so Settings provides the QSettings object that it reads.
    return settings.getConnectionPreferences(&WireGuardConnectionPreferences::readFrom);
}

QSharedPointer<ConnectionPreferences> WireGuardConnectionPreferences::readFrom(QSettings& settings)
{
    settings.beginGroup(CONN_PREFERENCES_SETTINGS_KEY);
    const ServerSiteDetails serverSite = readServerSite(settings);
    // A missing or non-numeric port gives 0: after writeTo() with 1443 this reads 1443, with no
    // port stored it reads 0.
    const int wireGuardPort = settings.value(PORT_SETTING_KEY, 0).toInt();
    // Balances beginGroup(); without it, later reads by the caller would still be inside this
    // group.
    settings.endGroup();
    return QSharedPointer<ConnectionPreferences>(new WireGuardConnectionPreferences(serverSite, wireGuardPort));
}

QSharedPointer<ConnectionPreferences> WireGuardConnectionPreferences::fromJsonMessage(const QJsonObject& json)
{
    requireKeys(json, {JSONKEY_SERVERSITE, JSONKEY_PORT});
    const ServerSiteDetails serverSite = lookUpServerSite(readString(json, JSONKEY_SERVERSITE));
    const int wireGuardPort = readInt(json, JSONKEY_PORT);
    return QSharedPointer<ConnectionPreferences>(new WireGuardConnectionPreferences(serverSite, wireGuardPort));
}
