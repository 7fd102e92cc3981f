/*
 * Keeps what the user picked for an OpenVPN connection and carries it between the object, a JSON
 * message and a settings group. Both outer forms hold the site only as its id and the connect-via
 * kind only as its name, so reading has to look both up before the object can be built.
 * toJsonMessage pairs with fromJsonMessage and writeTo with readFrom; a field added to one side
 * must be added to the other. Stored settings fall back to defaults, while a message with a
 * missing key or an unknown tunnel mode raises an exception.
 */
#include "openvpnconnectionpreferences.h"

#include "model/connectvia.h"
#include "model/settings.h"
#include "model/tunneltype.h"
#include "model/unexpectedswitchvalueexception.h"

#include <QJsonArray>
#include <QSettings>

// Starting on UDP keeps m_connectVia from being null, so getProtocol, getConnectVia and both
// writers can dereference it without a check.
OpenVpnConnectionPreferences::OpenVpnConnectionPreferences()
    : m_connectVia(ConnectVia::UDP())
{
}

// The address of connectVia is kept, not a copy, so it must outlive this object. cipherName and
// cipherAuthName share a type, as do shadowSocksPort and wsTunnelPort, so swapped arguments would
// compile unnoticed.
OpenVpnConnectionPreferences::OpenVpnConnectionPreferences(ServerSiteDetails serverSite, const ConnectVia& connectVia,
                                                           QString cipherName, QString cipherAuthName,
                                                           int openVpnPort, QList<int> openVpnPorts,
                                                           SecureTunnelMode secureTunnelMode, int shadowSocksPort,
                                                           int wsTunnelPort)
    : m_serverSite(std::move(serverSite))
    , m_connectVia(&connectVia)
    , m_cipherName(std::move(cipherName))
    , m_cipherAuthName(std::move(cipherAuthName))
    , m_openVpnPort(openVpnPort)
    , m_openVpnPorts(std::move(openVpnPorts))
    , m_secureTunnelMode(secureTunnelMode)
    , m_shadowSocksPort(shadowSocksPort)
    , m_wsTunnelPort(wsTunnelPort)
{
}

ServerSiteProperties::Protocol OpenVpnConnectionPreferences::getProtocol() const
{
    // The protocol is not stored on its own; it follows from the connect-via kind, so the two
    // cannot disagree.
    return m_connectVia->protocol;
}

// Rereads the pinned IP, its enabled flag and the favourite mark by the site's id; the chosen
// cipher, ports and tunnel stay as they are.
void OpenVpnConnectionPreferences::refreshServerSite(Settings& settings)
{
    m_serverSite.refresh(settings);
}

bool OpenVpnConnectionPreferences::isCipherObfuscated() const
{
    return true;
}

QString OpenVpnConnectionPreferences::getCipherName() const
{
    return m_cipherName;
}

bool OpenVpnConnectionPreferences::hasCipherAuthName() const
{
    // An empty digest name stands for none, which is also what readFrom yields when the key is
    // absent.
    return !m_cipherAuthName.isEmpty();
}

QString OpenVpnConnectionPreferences::getCipherAuthName() const
{
    return m_cipherAuthName;
}

ConnectionParameterInterface::SecureTunnelMode OpenVpnConnectionPreferences::getSecureTunnelMode() const
{
    return m_secureTunnelMode;
}

int OpenVpnConnectionPreferences::getShadowSocksPort() const
{
    return m_shadowSocksPort;
}

int OpenVpnConnectionPreferences::getWsTunnelPort() const
{
    return m_wsTunnelPort;
}

const TunnelType& OpenVpnConnectionPreferences::getTunnelType() const
{
    return *TunnelType::OPENVPN243();
}

// Writes the nine keys that fromJsonMessage requires, plus the tunnel type, which that method does
// not read.
QJsonObject OpenVpnConnectionPreferences::toJsonMessage() const
{
    QJsonArray ports;
    for (int port : m_openVpnPorts) {
        ports.append(port);
    }
    QJsonObject json;
    json.insert(JSONKEY_TUNNELTYPE, getTunnelType().getName());
    json.insert(JSONKEY_SERVERSITE, m_serverSite.getId());
    json.insert(JSONKEY_CONNECTVIA, m_connectVia->getName());
    json.insert(JSONKEY_CIPHER, m_cipherName);
    json.insert(JSONKEY_PORT, m_openVpnPort);
    json.insert(JSONKEY_AVAILABLE_PORTS, ports);
    json.insert(JSONKEY_AUTH, m_cipherAuthName);
    json.insert(JSONKEY_SECURETUNNEL_MODE, convertSecureTunnelModeToQString(m_secureTunnelMode));
    json.insert(JSONKEY_SHADOWSOCKS_PORT, m_shadowSocksPort);
    json.insert(JSONKEY_WSTUNNEL_PORT, m_wsTunnelPort);
    return json;
}

ServerSiteDetails OpenVpnConnectionPreferences::getServerSite() const
{
    return m_serverSite;
}

void OpenVpnConnectionPreferences::writeTo(QSettings& settings) const
{
    // The same group that readFrom opens. It has to be closed at the end, or later writes through
    // this QSettings would land inside it.
    settings.beginGroup(CONN_PREFERENCES_SETTINGS_KEY);
    settings.setValue(SERVER_SITE_SETTING_KEY, m_serverSite.getId());
    settings.setValue(CONNECTVIA_SETTING_KEY, m_connectVia->getName());
    settings.setValue(CIPHER_SETTING_KEY, m_cipherName);
    settings.setValue(PORT_SETTING_KEY, m_openVpnPort);
    // Without a size: the store counts the entries itself.
    settings.beginWriteArray(AVAILABLE_PORTS_SETTING_KEY);
    // Going from three ports to one leaves the old second and third entries in the store, but the
    // size becomes 1, so readFrom sees one port. An empty list is stored with size 0.
    for (int i = 0; i < m_openVpnPorts.size(); ++i) {
        settings.setArrayIndex(i);
        // The same key as the single port above; the array prefix and index that QSettings puts
        // before it keep the two apart.
        settings.setValue(PORT_SETTING_KEY, m_openVpnPorts.at(i));
    }
    // Has to come before the writes below, which would otherwise go under the last array entry.
    settings.endArray();
    settings.setValue(AUTH_SETTING_KEY, m_cipherAuthName);
    settings.setValue(SECURETUNNEL_MODE_SETTING_KEY, convertSecureTunnelModeToQString(m_secureTunnelMode));
    settings.setValue(SHADOWSOCKS_PORT_SETTING_KEY, m_shadowSocksPort);
    settings.setValue(WSTUNNEL_PORT_SETTING_KEY, m_wsTunnelPort);
    settings.endGroup();
}

const ConnectVia& OpenVpnConnectionPreferences::getConnectVia() const
{
    return *m_connectVia;
}

int OpenVpnConnectionPreferences::getOpenVpnPort() const
{
    return m_openVpnPort;
}

QList<int> OpenVpnConnectionPreferences::getOpenVpnPorts() const
{
    return m_openVpnPorts;
}

// Replaces the site alone. The cipher, digest and ports stay as chosen and are not compared with
// the new site's offers.
void OpenVpnConnectionPreferences::changeServer(ServerSiteDetails serverSite)
{
    m_serverSite = std::move(serverSite);
}

QSharedPointer<ConnectionPreferences> OpenVpnConnectionPreferences::createConnectionPreferencesFromSettings(
    Settings& settings)
{
    return settings.getConnectionPreferences(&OpenVpnConnectionPreferences::readFrom);
}

QSharedPointer<ConnectionPreferences> OpenVpnConnectionPreferences::readFrom(QSettings& settings)
{
    settings.beginGroup(CONN_PREFERENCES_SETTINGS_KEY);
    const ServerSiteDetails serverSite = readServerSite(settings);
    // An absent key arrives here as the empty text; fromString must yield an instance for that
    // too, as the result is dereferenced at once.
    const ConnectVia& connectVia = *ConnectVia::fromString(settings.value(CONNECTVIA_SETTING_KEY, QString()).toString());
    const QString cipherName = settings.value(CIPHER_SETTING_KEY, QString()).toString();
    const int openVpnPort = settings.value(PORT_SETTING_KEY, 0).toInt();
    QList<int> openVpnPorts;
    const int count = settings.beginReadArray(AVAILABLE_PORTS_SETTING_KEY);
    for (int i = 0; i < count; ++i) {
        settings.setArrayIndex(i);
        openVpnPorts.append(settings.value(PORT_SETTING_KEY, 0).toInt());
    }
    // Leaves the array before the digest is read, so that its key is looked up in the group and
    // not under an entry.
    settings.endArray();
    const QString cipherAuthName = settings.value(AUTH_SETTING_KEY, QString()).toString();
    // Set before the try, so that this value stands when the conversion throws.
    SecureTunnelMode secureTunnelMode = SECURETUNNEL_NONE;
    try {
        secureTunnelMode =
            convertSecureTunnelModeFromQString(settings.value(SECURETUNNEL_MODE_SETTING_KEY, QString()).toString());
    } catch (const UnexpectedSwitchValueException&) {
        // Absent or unknown: no secure tunnel.
    }
    const int shadowSocksPort = settings.value(SHADOWSOCKS_PORT_SETTING_KEY, 0).toInt();
    const int wsTunnelPort = settings.value(WSTUNNEL_PORT_SETTING_KEY, 0).toInt();
    settings.endGroup();
    return QSharedPointer<ConnectionPreferences>(
        new OpenVpnConnectionPreferences(serverSite, connectVia, cipherName, cipherAuthName, openVpnPort,
                                         openVpnPorts, secureTunnelMode, shadowSocksPort, wsTunnelPort));
}

QSharedPointer<ConnectionPreferences> OpenVpnConnectionPreferences::fromJsonMessage(const QJsonObject& json)
{
    // Checked before any value is read, so a message lacking a key is refused before the site is
    // looked up.
    requireKeys(json, {JSONKEY_SERVERSITE, JSONKEY_CONNECTVIA, JSONKEY_CIPHER, JSONKEY_PORT, JSONKEY_AVAILABLE_PORTS,
                       JSONKEY_AUTH, JSONKEY_SECURETUNNEL_MODE, JSONKEY_SHADOWSOCKS_PORT, JSONKEY_WSTUNNEL_PORT});
    const ServerSiteDetails serverSite = lookUpServerSite(readString(json, JSONKEY_SERVERSITE));
    const ConnectVia& connectVia = *ConnectVia::fromString(readString(json, JSONKEY_CONNECTVIA));
    const QString cipherName = readString(json, JSONKEY_CIPHER);
    const int openVpnPort = readInt(json, JSONKEY_PORT);
    const QList<int> openVpnPorts = readAvailablePorts(json.value(JSONKEY_AVAILABLE_PORTS));
    const QString cipherAuthName = readString(json, JSONKEY_AUTH);
    // An unknown mode leaves as UnexpectedSwitchValueException; the receiver
    // of the start request catches it.
    const SecureTunnelMode secureTunnelMode = readSecureTunnelMode(json, JSONKEY_SECURETUNNEL_MODE);
    const int shadowSocksPort = readInt(json, JSONKEY_SHADOWSOCKS_PORT);
    const int wsTunnelPort = readInt(json, JSONKEY_WSTUNNEL_PORT);
    return QSharedPointer<ConnectionPreferences>(
        new OpenVpnConnectionPreferences(serverSite, connectVia, cipherName, cipherAuthName, openVpnPort,
                                         openVpnPorts, secureTunnelMode, shadowSocksPort, wsTunnelPort));
}
