/*
 * Keeps an OpenConnect choice, a server site and a ConnectVia, and moves it between memory,
 * QSettings and JSON. Both outward forms hold the site's id and the ConnectVia's name, which
 * readFrom and fromJsonMessage resolve again. Each writer and its reader must keep to the same
 * keys, and for the settings also to the same group.
 */
#include "openconnectconnectionpreferences.h"

#include "model/connectvia.h"
#include "model/settings.h"
#include "model/tunneltype.h"

#include <QSettings>

// Starts on UDP so that m_connectVia has a target from the start: getProtocol and toJsonMessage
// dereference it without asking.
OpenConnectConnectionPreferences::OpenConnectConnectionPreferences()
    : m_connectVia(ConnectVia::UDP())
{
}

OpenConnectConnectionPreferences::OpenConnectConnectionPreferences(ServerSiteDetails serverSite,
                                                                   const ConnectVia& connectVia)
    : m_serverSite(std::move(serverSite))
    , m_connectVia(&connectVia)
{
}

ServerSiteProperties::Protocol OpenConnectConnectionPreferences::getProtocol() const
{
    return m_connectVia->protocol;
}

void OpenConnectConnectionPreferences::refreshServerSite(Settings& settings)
{
    m_serverSite.refresh(settings);
}

const ConnectVia& OpenConnectConnectionPreferences::getOpenConnectConnectVia() const
{
    return *m_connectVia;
}

const TunnelType& OpenConnectConnectionPreferences::getTunnelType() const
{
    return *TunnelType::OPENCONNECT();
}

QJsonObject OpenConnectConnectionPreferences::toJsonMessage() const
{
    QJsonObject json;
    json.insert(JSONKEY_TUNNELTYPE, getTunnelType().getName());
    json.insert(JSONKEY_SERVERSITE, m_serverSite.getId());
    json.insert(JSONKEY_CONNECTVIA, m_connectVia->getName());
    return json;
}

ServerSiteDetails OpenConnectConnectionPreferences::getServerSite() const
{
    return m_serverSite;
}

void OpenConnectConnectionPreferences::writeTo(QSettings& settings) const
{
    settings.beginGroup(CONN_PREFERENCES_SETTINGS_KEY);
    settings.setValue(SERVER_SITE_SETTING_KEY, m_serverSite.getId());
    settings.setValue(CONNECTVIA_SETTING_KEY, m_connectVia->getName());
    settings.endGroup();
}

// The ConnectVia stays as chosen when the site changes.
void OpenConnectConnectionPreferences::changeServer(ServerSiteDetails serverSite)
{
    m_serverSite = std::move(serverSite);
}

QSharedPointer<ConnectionPreferences>
OpenConnectConnectionPreferences::createConnectionPreferencesFromSettings(Settings& settings)
{
    // Passes readFrom along as a function, so Settings supplies the QSettings and this class
    // supplies the knowledge of the keys.
    return settings.getConnectionPreferences(&OpenConnectConnectionPreferences::readFrom);
}

QSharedPointer<ConnectionPreferences> OpenConnectConnectionPreferences::readFrom(QSettings& settings)
{
    // writeTo puts both entries inside this group, so both must be read before endGroup.
    settings.beginGroup(CONN_PREFERENCES_SETTINGS_KEY);
    const ServerSiteDetails serverSite = readServerSite(settings);
    // With no stored entry, fromString receives an empty text.
    const ConnectVia& connectVia = *ConnectVia::fromString(settings.value(CONNECTVIA_SETTING_KEY, QString()).toString());
    settings.endGroup();
    return QSharedPointer<ConnectionPreferences>(new OpenConnectConnectionPreferences(serverSite, connectVia));
}

QSharedPointer<ConnectionPreferences> OpenConnectConnectionPreferences::fromJsonMessage(const QJsonObject& json)
{
    // The tunnel type that toJsonMessage adds isn't required here.
    requireKeys(json, {JSONKEY_SERVERSITE, JSONKEY_CONNECTVIA});
    const ServerSiteDetails serverSite = lookUpServerSite(readString(json, JSONKEY_SERVERSITE));
    const ConnectVia& connectVia = *ConnectVia::fromString(readString(json, JSONKEY_CONNECTVIA));
    return QSharedPointer<ConnectionPreferences>(new OpenConnectConnectionPreferences(serverSite, connectVia));
}
