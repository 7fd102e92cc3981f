/*
 * Creates the back end's connection parameters and supplies the answers its members share. A start
 * request goes through the preferences factory, which looks the site up by id and picks the member
 * by tunnel type, while a JSON message is handed to the message factory. The migration is a third
 * way in: it builds a member from older keys and has that member write itself to the store.
 * Position in the store matters, because the migration moves to the root itself, whereas
 * removeSavedConnection() relies on its caller being there.
 */
#include "connectionparameters.h"

#include "config/backendsettings.h"
#include "config/halvorenconfig.h"
#include "config/halvorenserversiteslist.h"
#include "config/openvpnconfigurationmodel.h"
#include "frontend/controllers/guiserverfilter.h"
#include "messaging/backendmessagefactory.h"
#include "model/connectionpreferences.h"
#include "model/connectvia.h"
#include "model/ipsecconnectionparameters.h"
#include "model/nullconnectionparameters.h"
#include "model/openconnectconnectionparameters.h"
#include "model/openvpnconnectionparameters.h"
#include "model/settings.h"
#include "model/tunneltype.h"
#include "model/wireguardconnectionparameters.h"

#include <QSettings>

const QString ConnectionParameters::JSONKEY_MANAGE_ROUTE_PROGRAM_CHECK = QStringLiteral("manage-route-program-check");

namespace {
const QString OPENCONNECT_PROTOCOL_KEY = QStringLiteral("connect/protocol-openconnect");
} // namespace

ServerSiteProperties::Protocol ConnectionParameters::getProtocol() const
{
    return ServerSiteProperties::UDP;
}

bool ConnectionParameters::isCipherObfuscated() const
{
    return false;
}

bool ConnectionParameters::hasCipherAuthName() const
{
    return false;
}

QString ConnectionParameters::getCipherAuthName() const
{
    return QString();
}

ConnectionParameterInterface::SecureTunnelMode ConnectionParameters::getSecureTunnelMode() const
{
    return SECURETUNNEL_NONE;
}

int ConnectionParameters::getShadowSocksPort() const
{
    return 0;
}

int ConnectionParameters::getWsTunnelPort() const
{
    return 0;
}

const ConnectVia& ConnectionParameters::getOpenConnectConnectVia() const
{
    return *ConnectVia::TCP();
}

void ConnectionParameters::writeToSettings(BackendSettings& settings) const
{
    // getTunnelType() resolves to the concrete member, so this one body serves each tunnel type
    // that does not override it.
    settings.setDefaultTunnelType(getTunnelType());
    settings.saveConnectionParameters(this);
}

BackendOpenVPNConfigCipher ConnectionParameters::getCipher() const
{
    return BackendOpenVPNConfigCipher();
}

int ConnectionParameters::getWireGuardPort() const
{
    return 0;
}

QSharedPointer<ConnectionParameters>
ConnectionParameters::createConnectionParametersFromConnectionPreferences(
    QSharedPointer<ConnectionPreferences> preferences)
{
    // This reference is borrowed from the preferences; the shared pointer, passed by value, keeps
    // them alive for the whole call. It must not be null.
    const TunnelType& tunnelType = preferences->getTunnelType();
    // Starting from the null member means that a tunnel type matching no branch below still
    // returns an object.
    QSharedPointer<ConnectionParameters> result(NullConnectionParametersFactory::create());
    // Only the id is taken from the preferences' site. Whatever else that site holds is ignored in
    // favour of the installed configuration.
    const HalvorenServerSite site = lookUpServerSite(preferences->getServerSite().getId());
    if (tunnelType == *TunnelType::OPENVPN243()) {
        // Several neighbouring arguments are plain port numbers, such as the last two before the
        // flag, so swapping them would still compile and must be watched for.
        result.reset(new OpenVpnConnectionParameters(
            site, preferences->getConnectVia(), preferences->getCipherName(), preferences->getOpenVpnPort(),
            preferences->getOpenVpnPorts(), preferences->getCipherAuthName(), preferences->getSecureTunnelMode(),
            preferences->getShadowSocksPort(), preferences->getWsTunnelPort(), true));
    } else if (tunnelType == *TunnelType::OPENCONNECT()) {
        result.reset(new OpenConnectConnectionParameters(site, preferences->getOpenConnectConnectVia(), true));
    } else if (tunnelType == *TunnelType::WIREGUARD()) {
        result.reset(new WireGuardConnectionParameters(site, preferences->getWireGuardPort(), true));
    } else if (tunnelType == *TunnelType::IPSEC()) {
        result.reset(new IpSecConnectionParameters(site, true));
    }
    return result;
}

bool ConnectionParameters::isDefaultConnectionSaved(QSettings& settings)
{
    // Both families save their choice in the same group.
    return ConnectionPreferences::isDefaultConnectionSaved(settings);
}

void ConnectionParameters::migrateFromSettingsVersion9(QSettings& settings, const TunnelType& tunnelType,
                                                       const HalvorenServerSite& serverSite)
{
    // A failed step still leaves the store where its caller expects it.
    Settings::RootScope root(settings);
    // Without stored OpenVPN defaults there is nothing to convert, and no connection is written
    // for this tunnel type.
    if (tunnelType == *TunnelType::OPENVPN243() && OpenVpnConfigurationModel::checkIfDefaultValueExists(settings)) {
        const OpenVpnConfigurationModel model = OpenVpnConfigurationModel::readFrom(settings);
        model.getConnectionParameters(serverSite, GuiServerFilter())->writeTo(settings);
    }
    // This is a separate test and not an else of the one above, so its else branch runs for
    // OpenVPN too. The old model therefore has to be read and converted before removeFrom() is
    // called on the same store.
    if (tunnelType == *TunnelType::OPENCONNECT()) {
        const ConnectVia& connectVia =
            *ConnectVia::fromString(settings.value(OPENCONNECT_PROTOCOL_KEY, QString()).toString());
        OpenConnectConnectionParameters(serverSite, connectVia, true).writeTo(settings);
    } else {
        OpenVpnConfigurationModel::removeFrom(settings);
    }
}

QSharedPointer<ConnectionParameters> ConnectionParameters::fromJsonMessage(const QJsonObject& json)
{
    // The message factory picks the member here, apart from the branches on tunnel type above, so
    // a new tunnel type has to be handled in both places.
    return BackendMessageFactory().connectionParametersFromJsonMessage(json);
}

HalvorenServerSite ConnectionParameters::lookUpServerSite(const QString& serverSiteId)
{
    return HalvorenConfig::getServerSitesList().getServerSiteById(serverSiteId);
}

QList<QString> ConnectionParameters::withDedicatedIp(const QStringList& hosts, const HalvorenServerSite& serverSite)
{
    // The caller's list stays as it is. Two hosts and a dedicated IP give three entries with the
    // IP last, and no check for duplicates is made.
    QList<QString> result = hosts;
    if (serverSite.hasDedicatedIp()) {
        result.append(serverSite.dedicatedIp());
    }
    return result;
}

QString ConnectionParameters::connectionInfoHeader(const HalvorenServerSite& serverSite,
                                                   const TunnelType& tunnelType)
{
    // Both lines end with a line break, so a member can append its own lines directly.
    return QStringLiteral("ServerSite: ") + serverSite.getId() + QStringLiteral("\nTunnelType: ")
           + tunnelType.getName() + QLatin1Char('\n');
}

void ConnectionParameters::removeSavedConnection(QSettings& settings)
{
    // The name is resolved against the current group, and remove() drops the keys beneath it as
    // well; inside another group it would miss the saved connection.
    settings.remove(ConnectionPreferences::CONN_PREFERENCES_SETTINGS_KEY);
}
