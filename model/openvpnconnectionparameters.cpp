/*
 * Holds one OpenVPN connection and turns it into a JSON message, a settings group, startup
 * support, a cipher handler, host names, a configuration file and display text. The constructor
 * finds the cipher in the server site by protocol, cipher name, port and digest, and the values
 * sent or stored later are taken from that cipher. fromJsonMessage passes them to the constructor
 * again, so a round trip repeats the look-up in the site as it is configured by then.
 */
#include "openvpnconnectionparameters.h"

#include "backend/openvpnvpnstartupsupport.h"
#include "engines/openvpn/cipherhandler.h"
#include "messaging/vpnstartupprogress.h"
#include "model/connectionpreferences.h"
#include "model/connectvia.h"
#include "model/tunneltype.h"

#include <QJsonArray>
#include <QSettings>

namespace {
// The mode as the connection information names it.
QString secureTunnelModeDisplayName(ConnectionParameterInterface::SecureTunnelMode mode)
{
    // There is no default case, so a compiler can point out a mode that was added but not named
    // here. A value outside the enum ends at "None" instead of failing.
    switch (mode) {
    case ConnectionParameterInterface::SECURETUNNEL_SHADOWSOCKS:
        return QStringLiteral("ShadowSocks");
    case ConnectionParameterInterface::SECURETUNNEL_STUNNEL:
        return QStringLiteral("STunnel");
    case ConnectionParameterInterface::SECURETUNNEL_WSSTUNNEL:
        return QStringLiteral("WssTunnel");
    case ConnectionParameterInterface::SECURETUNNEL_NONE:
        break;
    }
    return QStringLiteral("None");
}
} // namespace

// The cipher is looked up once, here, with connectVia supplying the protocol; cipherName, port and
// authName aren't kept on their own. connectVia is held by address and must outlive this object,
// so a temporary must not be passed.
OpenVpnConnectionParameters::OpenVpnConnectionParameters(const HalvorenServerSite& serverSite,
                                                         const ConnectVia& connectVia, const QString& cipherName,
                                                         int port, QList<int> availablePorts,
                                                         const QString& authName,
                                                         SecureTunnelMode secureTunnelMode, int shadowSocksPort,
                                                         int wsTunnelPort, bool manageRouteProgramCheck)
    : m_serverSite(serverSite)
    , m_connectVia(&connectVia)
    , m_cipher(serverSite.getBackendCipher(connectVia.protocol, cipherName, port, authName))
    , m_availablePorts(std::move(availablePorts))
    , m_secureTunnelMode(secureTunnelMode)
    , m_shadowSocksPort(shadowSocksPort)
    , m_wsTunnelPort(wsTunnelPort)
    , m_manageRouteProgramCheck(manageRouteProgramCheck)
{
}

ServerSiteProperties::Protocol OpenVpnConnectionParameters::getProtocol() const
{
    return m_connectVia->protocol;
}

// Refreshes the site only. m_cipher remains the offer found at construction, because no look-up is
// repeated here.
void OpenVpnConnectionParameters::refreshServerSite(Settings& settings)
{
    m_serverSite.refresh(settings);
}

bool OpenVpnConnectionParameters::isCipherObfuscated() const
{
    return m_cipher.isStealth();
}

QString OpenVpnConnectionParameters::getCipherName() const
{
    return m_cipher.getCipher();
}

bool OpenVpnConnectionParameters::hasCipherAuthName() const
{
    // An offer without a digest still has OpenVPN's default one.
    return true;
}

// The name with the default filled in, meant for readers of the digest; messages, settings and
// copies use the cipher's getAuth instead.
QString OpenVpnConnectionParameters::getCipherAuthName() const
{
    return m_cipher.getAuthName();
}

ConnectionParameterInterface::SecureTunnelMode OpenVpnConnectionParameters::getSecureTunnelMode() const
{
    return m_secureTunnelMode;
}

int OpenVpnConnectionParameters::getShadowSocksPort() const
{
    return m_shadowSocksPort;
}

int OpenVpnConnectionParameters::getWsTunnelPort() const
{
    return m_wsTunnelPort;
}

const TunnelType& OpenVpnConnectionParameters::getTunnelType() const
{
    return *TunnelType::OPENVPN243();
}

QJsonObject OpenVpnConnectionParameters::toJsonMessage() const
{
    // An empty port list is sent as an empty array and not left out, since fromJsonMessage
    // requires the key.
    QJsonArray ports;
    for (int port : m_availablePorts) {
        ports.append(port);
    }
    QJsonObject json;
    json.insert(JSONKEY_TUNNELTYPE, getTunnelType().getName());
    // Only the id is sent, so the receiver needs a configuration in which that site can be found.
    json.insert(JSONKEY_SERVERSITE, m_serverSite.getId());
    json.insert(JSONKEY_CONNECTVIA, m_connectVia->getName());
    json.insert(JSONKEY_CIPHER, m_cipher.getCipher());
    json.insert(JSONKEY_PORT, m_cipher.getPort());
    json.insert(JSONKEY_AVAILABLE_PORTS, ports);
    // The digest goes out as the offer states it. The constructor uses this text for its look-up,
    // so a filled-in default could miss an offer that names no digest.
    json.insert(JSONKEY_AUTH, m_cipher.getAuth());
    json.insert(JSONKEY_SECURETUNNEL_MODE, convertSecureTunnelModeToQString(m_secureTunnelMode));
    json.insert(JSONKEY_SHADOWSOCKS_PORT, m_shadowSocksPort);
    json.insert(JSONKEY_WSTUNNEL_PORT, m_wsTunnelPort);
    json.insert(JSONKEY_MANAGE_ROUTE_PROGRAM_CHECK, m_manageRouteProgramCheck);
    return json;
}

// Stores the connection under the group and keys shared with ConnectionPreferences. The route
// check flag isn't stored.
void OpenVpnConnectionParameters::writeTo(QSettings& settings) const
{
    // Checked before anything is written, so a bad mode leaves no half group.
    const QString mode = convertSecureTunnelModeToQString(m_secureTunnelMode);
    settings.beginGroup(ConnectionPreferences::CONN_PREFERENCES_SETTINGS_KEY);
    settings.setValue(SERVER_SITE_SETTING_KEY, m_serverSite.getId());
    settings.setValue(ConnectionPreferences::CONNECTVIA_SETTING_KEY, m_connectVia->getName());
    settings.setValue(ConnectionPreferences::CIPHER_SETTING_KEY, m_cipher.getCipher());
    // This key appears again for each array entry below. The two don't clash, because entries get
    // the array's name and their index as a prefix.
    settings.setValue(ConnectionPreferences::PORT_SETTING_KEY, m_cipher.getPort());
    // A longer list written before would leave entries behind.
    settings.remove(ConnectionPreferences::AVAILABLE_PORTS_SETTING_KEY);
    // Without a size: the store counts the entries itself.
    settings.beginWriteArray(ConnectionPreferences::AVAILABLE_PORTS_SETTING_KEY);
    for (int i = 0; i < m_availablePorts.size(); ++i) {
        // QSettings counts stored entries from 1, so i = 0 becomes entry 1. For the ports 443 and
        // 1194, entries 1 and 2 are written and endArray records a size of 2.
        settings.setArrayIndex(i);
        settings.setValue(ConnectionPreferences::PORT_SETTING_KEY, m_availablePorts.at(i));
    }
    // Must come before the remaining values, or they would be stored inside the last array entry
    // instead of the group.
    settings.endArray();
    settings.setValue(ConnectionPreferences::AUTH_SETTING_KEY, m_cipher.getAuth());
    // The text converted at the top is used here, so nothing between beginGroup and endGroup has
    // to convert the mode.
    settings.setValue(ConnectionPreferences::SECURETUNNEL_MODE_SETTING_KEY, mode);
    settings.setValue(ConnectionPreferences::SHADOWSOCKS_PORT_SETTING_KEY, m_shadowSocksPort);
    settings.setValue(ConnectionPreferences::WSTUNNEL_PORT_SETTING_KEY, m_wsTunnelPort);
    settings.endGroup();
}

bool OpenVpnConnectionParameters::getManageRouteProgramCheck() const
{
    return m_manageRouteProgramCheck;
}

QSharedPointer<ConnectionParameters> OpenVpnConnectionParameters::withManageRouteProgramCheck(bool check) const
{
    // The constructor looks the cipher up again, in the current m_serverSite. Passing getAuth, not
    // getAuthName, repeats the digest the offer states, so an unchanged site is asked the same
    // question as before.
    return QSharedPointer<ConnectionParameters>(new OpenVpnConnectionParameters(
        m_serverSite, *m_connectVia, m_cipher.getCipher(), m_cipher.getPort(), m_availablePorts, m_cipher.getAuth(),
        m_secureTunnelMode, m_shadowSocksPort, m_wsTunnelPort, check));
}

// Each call allocates a new object, and no pointer to it is kept here.
VpnStartupSupport* OpenVpnConnectionParameters::createVpnStartupSupport(OsAbstraction& os) const
{
    return new OpenVpnVpnStartupSupport(os, *m_connectVia);
}

HalvorenServerSite OpenVpnConnectionParameters::getServerSite() const
{
    return m_serverSite;
}

QString OpenVpnConnectionParameters::getConnectionInfo() const
{
    // Join needs texts, so the numbers are converted first. The ports 443 and 1194 give the line
    // "Available ports: 443, 1194"; an empty list leaves nothing after the colon.
    QStringList ports;
    for (int port : m_availablePorts) {
        ports.append(QString::number(port));
    }
    return connectionInfoHeader(m_serverSite, getTunnelType()) + QStringLiteral("Protocol: ")
           + ServerSiteProperties::protocolToString(getProtocol()) + QStringLiteral("\nAvailable ports: ")
           + ports.join(QStringLiteral(", ")) + QStringLiteral("\nSecureTunnel active: ")
           + secureTunnelModeDisplayName(m_secureTunnelMode) + QLatin1Char('\n') + m_cipher.toInfoString();
}

QString OpenVpnConnectionParameters::getVpnPreparingString() const
{
    return VpnStartupProgress::PREPARE_OPENVPN_ENVIRONMENT;
}

QString OpenVpnConnectionParameters::getVpnStartingString() const
{
    return VpnStartupProgress::OPENVPN_STARTING;
}

QSharedPointer<OpenVpnLifeCycleHandler> OpenVpnConnectionParameters::createCipherHandler(VpnStateTracker& tracker) const
{
    // Hands over the cipher found at construction, so the handler works with the same offer that
    // toJsonMessage and writeTo report.
    return QSharedPointer<OpenVpnLifeCycleHandler>(new CipherHandler(m_cipher, tracker, CipherHandler::OPENVPN));
}

BackendOpenVPNConfigCipher OpenVpnConnectionParameters::getCipher() const
{
    return m_cipher;
}

// The protocol decides which of the site's server lists is used, so two connections to one site
// can have different host names.
QList<QString> OpenVpnConnectionParameters::getHostNamesList() const
{
    return withDedicatedIp(m_serverSite.getOpenVPNRemoteServersList(getProtocol()), m_serverSite);
}

// The ConnectVia, the cipher and the ports stay as they were, while host names and the
// configuration file come from the new site from now on.
void OpenVpnConnectionParameters::changeServer(const HalvorenServerSite& serverSite)
{
    m_serverSite = serverSite;
}

// The site has its configuration file chosen by protocol, so the result follows the ConnectVia
// and, after changeServer, the new site.
QFileInfo OpenVpnConnectionParameters::getConfigFile() const
{
    return m_serverSite.getOpenVpnConfigFile(getProtocol());
}

QSharedPointer<ConnectionParameters> OpenVpnConnectionParameters::fromJsonMessage(const QJsonObject& json)
{
    // The keys that toJsonMessage writes, except the tunnel type. All must be present before a
    // value is read, even those for a tunnel mode that isn't in use.
    requireKeys(json, {JSONKEY_SERVERSITE, JSONKEY_CONNECTVIA, JSONKEY_CIPHER, JSONKEY_PORT, JSONKEY_AVAILABLE_PORTS,
                       JSONKEY_AUTH, JSONKEY_SECURETUNNEL_MODE, JSONKEY_SHADOWSOCKS_PORT, JSONKEY_WSTUNNEL_PORT,
                       JSONKEY_MANAGE_ROUTE_PROGRAM_CHECK});
    const QString serverSiteId = readString(json, JSONKEY_SERVERSITE);
    const QList<int> availablePorts = readAvailablePorts(json.value(JSONKEY_AVAILABLE_PORTS));
    const ConnectVia& connectVia = *ConnectVia::fromString(readString(json, JSONKEY_CONNECTVIA));
    const QString cipherName = readString(json, JSONKEY_CIPHER);
    const QString authName = readString(json, JSONKEY_AUTH);
    // This port takes part in the constructor's cipher look-up; the list of available ports is
    // only carried along.
    const int port = readInt(json, JSONKEY_PORT);
    const int shadowSocksPort = readInt(json, JSONKEY_SHADOWSOCKS_PORT);
    const int wsTunnelPort = readInt(json, JSONKEY_WSTUNNEL_PORT);
    // An unknown mode leaves as UnexpectedSwitchValueException.
    const SecureTunnelMode secureTunnelMode = readSecureTunnelMode(json, JSONKEY_SECURETUNNEL_MODE);
    // The last value to be read; from here on the message itself is no longer needed.
    const bool manageRouteProgramCheck = readBool(json, JSONKEY_MANAGE_ROUTE_PROGRAM_CHECK);
    // Looked up last: only a complete object costs a read of the configuration.
    return QSharedPointer<ConnectionParameters>(new OpenVpnConnectionParameters(
        lookUpServerSite(serverSiteId), connectVia, cipherName, port, availablePorts, authName, secureTunnelMode,
        shadowSocksPort, wsTunnelPort, manageRouteProgramCheck));
}
