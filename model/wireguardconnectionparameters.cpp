/*
 * Carries one WireGuard connection request: the site, the port and the flag for the route-program
 * check. toJsonMessage() and fromJsonMessage() are a pair for passing it as a message, while
 * writeTo() stores just the site id and the port. In both forms the site is represented by its id,
 * and fromJsonMessage() looks it up again. The remaining methods mostly answer with what is
 * particular to WireGuard, such as the progress texts and the startup support.
 */
#include "wireguardconnectionparameters.h"

#include "engines/openvpn/cipherhandler.h"
#include "engines/wireguard/wireguardvpnstartupsupport.h"
#include "messaging/vpnstartupprogress.h"
#include "model/connectionpreferences.h"
#include "model/tunneltype.h"

#include <QSettings>

WireGuardConnectionParameters::WireGuardConnectionParameters(const HalvorenServerSite& serverSite, int wireGuardPort,
                                                             bool manageRouteProgramCheck)
    : m_serverSite(serverSite)
    , m_wireGuardPort(wireGuardPort)
    , m_manageRouteProgramCheck(manageRouteProgramCheck)
{
}

void WireGuardConnectionParameters::refreshServerSite(Settings& settings)
{
    m_serverSite.refresh(settings);
}

QString WireGuardConnectionParameters::getCipherName() const
{
    // No cipher name is offered for WireGuard; callers get a null text, which also counts as
    // empty.
    return QString();
}

const TunnelType& WireGuardConnectionParameters::getTunnelType() const
{
    return *TunnelType::WIREGUARD();
}

QJsonObject WireGuardConnectionParameters::toJsonMessage() const
{
    QJsonObject json;
    // Not among the keys fromJsonMessage() requires: by then the type must already be known.
    json.insert(JSONKEY_TUNNELTYPE, getTunnelType().getName());
    json.insert(JSONKEY_SERVERSITE, m_serverSite.getId());
    json.insert(JSONKEY_PORT, m_wireGuardPort);
    json.insert(JSONKEY_MANAGE_ROUTE_PROGRAM_CHECK, m_manageRouteProgramCheck);
    return json;
}

void WireGuardConnectionParameters::writeTo(QSettings& settings) const
{
    settings.beginGroup(ConnectionPreferences::CONN_PREFERENCES_SETTINGS_KEY);
    settings.setValue(SERVER_SITE_SETTING_KEY, m_serverSite.getId());
    // Same group and key as WireGuardConnectionPreferences::readFrom() uses, so the port can be
    // read back there. The route-program flag is not stored.
    settings.setValue(ConnectionPreferences::PORT_SETTING_KEY, m_wireGuardPort);
    settings.endGroup();
}

bool WireGuardConnectionParameters::getManageRouteProgramCheck() const
{
    return m_manageRouteProgramCheck;
}

QSharedPointer<ConnectionParameters> WireGuardConnectionParameters::withManageRouteProgramCheck(bool check) const
{
    // This object stays as it is; the new one differs only in the flag.
    return QSharedPointer<ConnectionParameters>(new WireGuardConnectionParameters(m_serverSite, m_wireGuardPort, check));
}

VpnStartupSupport* WireGuardConnectionParameters::createVpnStartupSupport(OsAbstraction& os) const
{
    // A new object on each call; no pointer to it is kept here.
    return new WireGuardVpnStartupSupport(os);
}

HalvorenServerSite WireGuardConnectionParameters::getServerSite() const
{
    return m_serverSite;
}

QString WireGuardConnectionParameters::getConnectionInfo() const
{
    // Adds one line to the common header, such as "Port: 1443"; a port of 0 is printed as 0.
    return connectionInfoHeader(m_serverSite, getTunnelType()) + QStringLiteral("Port: ")
           + QString::number(m_wireGuardPort) + QLatin1Char('\n');
}

QString WireGuardConnectionParameters::getVpnPreparingString() const
{
    return VpnStartupProgress::PREPARE_WIREGUARD_ENVIRONMENT;
}

QString WireGuardConnectionParameters::getVpnStartingString() const
{
    return VpnStartupProgress::WIREGUARD_STARTING;
}

QSharedPointer<OpenVpnLifeCycleHandler> WireGuardConnectionParameters::createCipherHandler(VpnStateTracker& tracker) const
{
    return QSharedPointer<OpenVpnLifeCycleHandler>(
        new CipherHandler(BackendOpenVPNConfigCipher(), tracker, CipherHandler::WIREGUARD));
}

int WireGuardConnectionParameters::getWireGuardPort() const
{
    return m_wireGuardPort;
}

QList<QString> WireGuardConnectionParameters::getHostNamesList() const
{
    // Built from the current site at each call, so it follows refreshServerSite() and
    // changeServer().
    return withDedicatedIp(m_serverSite.getWireguardRemoteServersList(), m_serverSite);
}

void WireGuardConnectionParameters::changeServer(const HalvorenServerSite& serverSite)
{
    // Only the site changes; the port and the flag carry over to the new one.
    m_serverSite = serverSite;
}

QSharedPointer<ConnectionParameters> WireGuardConnectionParameters::fromJsonMessage(const QJsonObject& json)
{
    // Must precede the reads: they turn unusable values into 0, false or empty text, and a port of
    // 0 already means that none is chosen.
    requireKeys(json, {JSONKEY_SERVERSITE, JSONKEY_MANAGE_ROUTE_PROGRAM_CHECK, JSONKEY_PORT});
    const QString serverSiteId = readString(json, JSONKEY_SERVERSITE);
    const int wireGuardPort = readInt(json, JSONKEY_PORT);
    const bool manageRouteProgramCheck = readBool(json, JSONKEY_MANAGE_ROUTE_PROGRAM_CHECK);
    return QSharedPointer<ConnectionParameters>(
        new WireGuardConnectionParameters(lookUpServerSite(serverSiteId), wireGuardPort, manageRouteProgramCheck));
}
