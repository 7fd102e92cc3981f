/*
 * Holds one OpenConnect connection and turns it into what its users need: a JSON message, a
 * settings group, startup support, a cipher handler, host names and display text. Messages and
 * settings carry just the id of the server site and the name of the ConnectVia, so fromJsonMessage
 * has to look both up again. The site can be refreshed or replaced in place; for another route
 * check flag, withManageRouteProgramCheck builds a new object.
 */
#include "openconnectconnectionparameters.h"

#include "backend/openconnectvpnstartupsupport.h"
#include "engines/openvpn/cipherhandler.h"
#include "messaging/vpnstartupprogress.h"
#include "model/connectionpreferences.h"
#include "model/connectvia.h"
#include "model/tunneltype.h"

#include <QSettings>

// Copies the site but keeps the address of connectVia, so a temporary must not be passed here.
OpenConnectConnectionParameters::OpenConnectConnectionParameters(const HalvorenServerSite& serverSite,
                                                                 const ConnectVia& connectVia,
                                                                 bool manageRouteProgramCheck)
    : m_serverSite(serverSite)
    , m_connectVia(&connectVia)
    , m_manageRouteProgramCheck(manageRouteProgramCheck)
{
}

ServerSiteProperties::Protocol OpenConnectConnectionParameters::getProtocol() const
{
    return m_connectVia->protocol;
}

void OpenConnectConnectionParameters::refreshServerSite(Settings& settings)
{
    m_serverSite.refresh(settings);
}

// These parameters hold no cipher, so a fixed text takes the place of its name; it is for display,
// not for a look-up.
QString OpenConnectConnectionParameters::getCipherName() const
{
    return QStringLiteral("n/a");
}

const ConnectVia& OpenConnectConnectionParameters::getOpenConnectConnectVia() const
{
    return *m_connectVia;
}

const TunnelType& OpenConnectConnectionParameters::getTunnelType() const
{
    return *TunnelType::OPENCONNECT();
}

// The tunnel type is written as well, though fromJsonMessage neither requires nor reads it.
QJsonObject OpenConnectConnectionParameters::toJsonMessage() const
{
    QJsonObject json;
    json.insert(JSONKEY_TUNNELTYPE, getTunnelType().getName());
    json.insert(JSONKEY_SERVERSITE, m_serverSite.getId());
    json.insert(JSONKEY_CONNECTVIA, m_connectVia->getName());
    json.insert(JSONKEY_MANAGE_ROUTE_PROGRAM_CHECK, m_manageRouteProgramCheck);
    return json;
}

// The route check flag is left out here and travels in the JSON message only. beginGroup needs its
// endGroup, or later keys written through the same QSettings would land inside this group.
void OpenConnectConnectionParameters::writeTo(QSettings& settings) const
{
    settings.beginGroup(ConnectionPreferences::CONN_PREFERENCES_SETTINGS_KEY);
    settings.setValue(SERVER_SITE_SETTING_KEY, m_serverSite.getId());
    settings.setValue(ConnectionPreferences::CONNECTVIA_SETTING_KEY, m_connectVia->getName());
    settings.endGroup();
}

bool OpenConnectConnectionParameters::getManageRouteProgramCheck() const
{
    return m_manageRouteProgramCheck;
}

QSharedPointer<ConnectionParameters> OpenConnectConnectionParameters::withManageRouteProgramCheck(bool check) const
{
    return QSharedPointer<ConnectionParameters>(new OpenConnectConnectionParameters(m_serverSite, *m_connectVia, check));
}

// Allocates a new object on each call and keeps no pointer to it.
VpnStartupSupport* OpenConnectConnectionParameters::createVpnStartupSupport(OsAbstraction& os) const
{
    return new OpenConnectVpnStartupSupport(os, *m_connectVia);
}

HalvorenServerSite OpenConnectConnectionParameters::getServerSite() const
{
    return m_serverSite;
}

QString OpenConnectConnectionParameters::getConnectionInfo() const
{
    return connectionInfoHeader(m_serverSite, getTunnelType()) + QStringLiteral("Protocol: ")
           + ServerSiteProperties::protocolToString(getProtocol());
}

QString OpenConnectConnectionParameters::getVpnPreparingString() const
{
    return VpnStartupProgress::PREPARE_OPENCONNECT_ENVIRONMENT;
}

QString OpenConnectConnectionParameters::getVpnStartingString() const
{
    return VpnStartupProgress::OPENCONNECT_STARTING;
}

QSharedPointer<OpenVpnLifeCycleHandler>
OpenConnectConnectionParameters::createCipherHandler(VpnStateTracker& tracker) const
{
    // The handler takes a cipher, so a default-built one fills that place; the OPENCONNECT
    // argument tells the handler which kind of connection it serves.
    return QSharedPointer<OpenVpnLifeCycleHandler>(
        new CipherHandler(BackendOpenVPNConfigCipher(), tracker, CipherHandler::OPENCONNECT));
}

QList<QString> OpenConnectConnectionParameters::getHostNamesList() const
{
    return withDedicatedIp(m_serverSite.getOpenConnectRemoteServersList(), m_serverSite);
}

// Replaces the site alone: the ConnectVia and the route check flag stay as they were.
void OpenConnectConnectionParameters::changeServer(const HalvorenServerSite& serverSite)
{
    m_serverSite = serverSite;
}

QSharedPointer<ConnectionParameters> OpenConnectConnectionParameters::fromJsonMessage(const QJsonObject& json)
{
    // Presence is checked before any value is read, so an incomplete message fails before a site
    // is looked up.
    requireKeys(json, {JSONKEY_SERVERSITE, JSONKEY_CONNECTVIA, JSONKEY_MANAGE_ROUTE_PROGRAM_CHECK});
    const QString serverSiteId = readString(json, JSONKEY_SERVERSITE);
    const ConnectVia& connectVia = *ConnectVia::fromString(readString(json, JSONKEY_CONNECTVIA));
    const bool manageRouteProgramCheck = readBool(json, JSONKEY_MANAGE_ROUTE_PROGRAM_CHECK);
    return QSharedPointer<ConnectionParameters>(
        new OpenConnectConnectionParameters(lookUpServerSite(serverSiteId), connectVia, manageRouteProgramCheck));
}
