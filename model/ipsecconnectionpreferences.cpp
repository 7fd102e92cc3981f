/*
 * Carries the chosen IPsec site between memory, the settings store and JSON messages. Both outward
 * paths write the site's id, not its details, and both inward paths build a new object from what a
 * lookup by the stored data returns. The settings reader and writer must agree on the group they
 * open.
 */
#include "ipsecconnectionpreferences.h"

#include "model/settings.h"
#include "model/tunneltype.h"

#include <QSettings>

IpSecConnectionPreferences::IpSecConnectionPreferences(ServerSiteDetails serverSite)
    : m_serverSite(std::move(serverSite))
{
}

void IpSecConnectionPreferences::refreshServerSite(Settings& settings)
{
    m_serverSite.refresh(settings);
}

const TunnelType& IpSecConnectionPreferences::getTunnelType() const
{
    return *TunnelType::IPSEC();
}

// The tunnel type's name travels with the id, but fromJsonMessage does not read it, so its caller
// must already know that the message is for IPsec.
QJsonObject IpSecConnectionPreferences::toJsonMessage() const
{
    QJsonObject json;
    json.insert(JSONKEY_TUNNELTYPE, getTunnelType().getName());
    json.insert(JSONKEY_SERVERSITE, m_serverSite.getId());
    return json;
}

ServerSiteDetails IpSecConnectionPreferences::getServerSite() const
{
    return m_serverSite;
}

void IpSecConnectionPreferences::writeTo(QSettings& settings) const
{
    // QSettings groups nest, so each beginGroup needs its endGroup; otherwise the caller's later
    // keys would land inside this group.
    settings.beginGroup(CONN_PREFERENCES_SETTINGS_KEY);
    settings.setValue(SERVER_SITE_SETTING_KEY, m_serverSite.getId());
    settings.endGroup();
}

void IpSecConnectionPreferences::changeServer(ServerSiteDetails serverSite)
{
    m_serverSite = std::move(serverSite);
}

QSharedPointer<ConnectionPreferences> IpSecConnectionPreferences::createConnectionPreferencesFromSettings(
    Settings& settings)
{
    // Passes readFrom as a callback, since it needs the QSettings underneath.
    return settings.getConnectionPreferences(&IpSecConnectionPreferences::readFrom);
}

QSharedPointer<ConnectionPreferences> IpSecConnectionPreferences::readFrom(QSettings& settings)
{
    settings.beginGroup(CONN_PREFERENCES_SETTINGS_KEY);
    const ServerSiteDetails serverSite = readServerSite(settings);
    settings.endGroup();
    return QSharedPointer<ConnectionPreferences>(new IpSecConnectionPreferences(serverSite));
}

QSharedPointer<ConnectionPreferences> IpSecConnectionPreferences::fromJsonMessage(const QJsonObject& json)
{
    requireKeys(json, {JSONKEY_SERVERSITE});
    const ServerSiteDetails serverSite = lookUpServerSite(readString(json, JSONKEY_SERVERSITE));
    return QSharedPointer<ConnectionPreferences>(new IpSecConnectionPreferences(serverSite));
}
