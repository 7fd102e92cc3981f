/*
 * Gives the IPsec answers to what a connection asks of its parameters: status texts, startup
 * support and what to save. Its state is a server site and the route-check flag; the site can be
 * refreshed or replaced in place, while another flag value comes only with a new object. The
 * cipher name, host names and JSON message are empty.
 */
#include "ipsecconnectionparameters.h"

#include "backend/ipsecvpnstartupsupport.h"
#include "engines/openvpn/nullhandler.h"
#include "messaging/vpnstartupprogress.h"
#include "model/tunneltype.h"

#include <QSettings>

IpSecConnectionParameters::IpSecConnectionParameters(const HalvorenServerSite& serverSite,
                                                     bool manageRouteProgramCheck)
    : m_serverSite(serverSite)
    , m_manageRouteProgramCheck(manageRouteProgramCheck)
{
}

void IpSecConnectionParameters::refreshServerSite(Settings& settings)
{
    m_serverSite.refresh(settings);
}

QString IpSecConnectionParameters::getCipherName() const
{
    return QString();
}

const TunnelType& IpSecConnectionParameters::getTunnelType() const
{
    return *TunnelType::IPSEC();
}

QJsonObject IpSecConnectionParameters::toJsonMessage() const
{
    return QJsonObject();
}

// Sets no value itself: the store goes to removeSavedConnection, so neither the site nor the flag
// is written here.
void IpSecConnectionParameters::writeTo(QSettings& settings) const
{
    removeSavedConnection(settings);
}

bool IpSecConnectionParameters::getManageRouteProgramCheck() const
{
    return m_manageRouteProgramCheck;
}

// Copies the site into a new object with the requested flag; this object keeps its own flag, so
// its other holders see no change.
QSharedPointer<ConnectionParameters> IpSecConnectionParameters::withManageRouteProgramCheck(bool check) const
{
    return QSharedPointer<ConnectionParameters>(new IpSecConnectionParameters(m_serverSite, check));
}

VpnStartupSupport* IpSecConnectionParameters::createVpnStartupSupport(OsAbstraction& os) const
{
    return new IpSecVpnStartupSupport(os);
}

HalvorenServerSite IpSecConnectionParameters::getServerSite() const
{
    return m_serverSite;
}

QString IpSecConnectionParameters::getConnectionInfo() const
{
    return connectionInfoHeader(m_serverSite, getTunnelType());
}

QString IpSecConnectionParameters::getVpnPreparingString() const
{
    return VpnStartupProgress::PREPARE_IPSEC_ENVIRONMENT;
}

QString IpSecConnectionParameters::getVpnStartingString() const
{
    return VpnStartupProgress::IPSEC_STARTING;
}

// NullHandler is built without the tracker, hence the unnamed parameter. Callers get an object,
// not a null pointer.
QSharedPointer<OpenVpnLifeCycleHandler> IpSecConnectionParameters::createCipherHandler(VpnStateTracker&) const
{
    return QSharedPointer<OpenVpnLifeCycleHandler>(new NullHandler());
}

QList<QString> IpSecConnectionParameters::getHostNamesList() const
{
    return {};
}

void IpSecConnectionParameters::changeServer(const HalvorenServerSite& serverSite)
{
    m_serverSite = serverSite;
}
