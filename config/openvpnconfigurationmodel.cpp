/*
 * Holds one OpenVPN choice and turns it step by step into a way to connect, a selector entry, a
 * cipher and at last connection parameters. The proxy type is taken from the back-end settings
 * when the protocol is set, and from then on it decides whether the protocol text counts at all.
 * Each later step prefers the stored value and falls back when the site or the filter does not
 * offer it. The static functions work on the stored form directly and expect the store outside any
 * group or array.
 */
#include "openvpnconfigurationmodel.h"

#include "config/backendsettings.h"
#include "config/halvorenserversite.h"
#include "frontend/controllers/guiserverfilter.h"
#include "model/connectvia.h"
#include "model/openvpnconfigcipher.h"
#include "model/openvpnconnectionparameters.h"
#include "model/serversiteinterface.h"

#include <QDebug>
#include <QSettings>

const QString OpenVpnConfigurationModel::PORTS_KEY = QStringLiteral("connect/OpenVPN24-ports");
const QString OpenVpnConfigurationModel::PORT_KEY = QStringLiteral("port");
const QString OpenVpnConfigurationModel::CIPHER_KEY = QStringLiteral("connect/OpenVPN24-cipher");
const QString OpenVpnConfigurationModel::PROTOCOL_KEY = QStringLiteral("connect/OpenVPN24-protocol");
const QString OpenVpnConfigurationModel::STUNNEL_KEY = QStringLiteral("connect/OpenVPN24-stunnel");
const QString OpenVpnConfigurationModel::SHADOWSOCKS_KEY = QStringLiteral("connect/OpenVPN24-shadowsocks");
const QString OpenVpnConfigurationModel::SHADOWSOCKS_PORT_KEY = QStringLiteral("connect/OpenVPN24-shadowsocks-port");

namespace {
void warnUnknownProxySettings(int proxySettings)
{
    qWarning().noquote() << QStringLiteral("Unknown switch value (ProxySettings): %1").arg(proxySettings);
}
} // namespace

OpenVpnConfigurationModel::OpenVpnConfigurationModel()
{
    setProxySettingsAndProtocol(ConnectVia::UDP()->getName());
}

OpenVpnConfigurationModel::OpenVpnConfigurationModel(const QString& cipher, const QString& protocol,
                                                     const QList<int>& ports, bool stunnel, bool shadowSocks,
                                                     int shadowSocksPort)
    : m_cipher(cipher)
    , m_ports(ports)
    , m_stunnel(stunnel)
    , m_shadowSocks(shadowSocks)
    , m_shadowSocksPort(shadowSocksPort)
{
    // Set in the body because the protocol that is kept depends on the proxy type, which this call
    // reads first.
    setProxySettingsAndProtocol(protocol);
}

void OpenVpnConfigurationModel::setProxySettingsAndProtocol(const QString& protocol)
{
    // Kept as a snapshot: a proxy chosen later in the settings has no effect on this object until
    // this method runs again.
    m_proxySettings = BackendSettings().getProxySettings();
    switch (m_proxySettings) {
    case ServerSiteProperties::PROXY_DIRECT:
        // The text is kept unchecked; it is interpreted when getProtocol hands it to
        // ConnectVia::fromString.
        m_protocol = protocol;
        break;
    case ServerSiteProperties::PROXY_STEALTH:
    case ServerSiteProperties::PROXY_CUSTOM:
        // Proxies carry TCP only.
        m_protocol = ConnectVia::TCP()->getName();
        break;
    default:
        // The unknown number stays in m_proxySettings, so getProtocol takes its own default
        // branch, warns again and also answers UDP.
        warnUnknownProxySettings(m_proxySettings);
        m_protocol = ConnectVia::UDP()->getName();
        break;
    }
}

const ConnectVia& OpenVpnConfigurationModel::getProtocol() const
{
    // The protocol text matters for a direct connection alone. With a proxy the answer names the
    // kind of proxy, which the kept text "TCP" could not tell.
    switch (m_proxySettings) {
    case ServerSiteProperties::PROXY_CUSTOM:
        return *ConnectVia::TCP_WITH_CUSTOM_PROXY();
    case ServerSiteProperties::PROXY_STEALTH:
        return *ConnectVia::TCP_WITH_STEALTH_PROXY();
    case ServerSiteProperties::PROXY_DIRECT:
        return *ConnectVia::fromString(m_protocol);
    default:
        warnUnknownProxySettings(m_proxySettings);
        return *ConnectVia::UDP();
    }
}

ComboBoxConfigCipher OpenVpnConfigurationModel::getComboBoxConfigCipher(const ServerSiteInterface& site,
                                                                        const GuiServerFilter& filter) const
{
    const ConnectVia& connectVia = getProtocol();
    // The candidates are the site's entries for this way to connect, reduced to what the filter
    // accepts; the fallback for an empty result is the one answer that does not pass the filter.
    const QList<ComboBoxConfigCipher> entries =
        filter.filterCompatibleCiphers(ComboBoxConfigCipher::getComboBoxConfigCipherList(site, connectVia));
    if (entries.isEmpty()) {
        return ComboBoxConfigCipher::getDefaultComboBoxConfigCipher(site, connectVia);
    }
    // The stored ports are no entry by themselves, so one is built from the site's ciphers on
    // these ports. It is returned only if it equals a remaining candidate, which keeps the
    // selector from preselecting something it does not list.
    const ComboBoxConfigCipher wanted(site.getCipherListByProtocolPorts(connectVia, m_ports));
    if (entries.contains(wanted)) {
        return wanted;
    }
    return entries.first();
}

QString OpenVpnConfigurationModel::getCipher(const ComboBoxConfigCipher& entry) const
{
    // The stored cipher may come from another site or entry, so it counts only if this entry has
    // it.
    if (entry.getCiphers().contains(m_cipher)) {
        return m_cipher;
    }
    const QList<QString> ciphers = entry.getCipherButNotNone();
    if (!ciphers.isEmpty()) {
        return ciphers.first();
    }
    return OpenVpnConfigCipher::defaultCipherStr();
}

QSharedPointer<ConnectionParameters> OpenVpnConfigurationModel::getConnectionParameters(
    const HalvorenServerSite& site, const GuiServerFilter& filter) const
{
    const ConnectVia& connectVia = getProtocol();
    const ComboBoxConfigCipher entry = getComboBoxConfigCipher(site, filter);
    const QString cipher = getCipher(entry);
    // The cipher must be settled first: the offer found through it supplies the port and the auth
    // used below, and another cipher of the same entry may lead to another offer.
    const OpenVpnConfigCipher offer = entry.getConfigByCipher(cipher);
    qDebug().noquote() << QStringLiteral("ConnectionParameters for OpenVPN 2.4: connectVia: ") + connectVia.getName()
                              + QStringLiteral(" - cipher: ") + offer.getDisplayPortAuthStealthName()
                              + QLatin1Char(' ') + cipher;
    // The two flags are independent in the store but the mode is a single value: with both set,
    // stunnel wins. The shadowsocks port is passed on in each mode.
    ConnectionParameterInterface::SecureTunnelMode mode = ConnectionParameterInterface::SECURETUNNEL_NONE;
    if (m_stunnel) {
        mode = ConnectionParameterInterface::SECURETUNNEL_STUNNEL;
    } else if (m_shadowSocks) {
        mode = ConnectionParameterInterface::SECURETUNNEL_SHADOWSOCKS;
    }
    return QSharedPointer<ConnectionParameters>(new OpenVpnConnectionParameters(
        site, connectVia, cipher, offer.getPort(), entry.getPort(), offer.getAuth(), mode, m_shadowSocksPort, 0, true));
}

OpenVpnConfigurationModel OpenVpnConfigurationModel::readFrom(QSettings& settings)
{
    QList<int> ports;
    const int count = settings.beginReadArray(PORTS_KEY);
    for (int i = 0; i < count; ++i) {
        settings.setArrayIndex(i);
        bool ok = false;
        const int port = settings.value(PORT_KEY).toInt(&ok);
        // Both text that is no number and numbers out of range are skipped, and the rest keeps its
        // order: 443, "abc", 70000 gives the list 443 and two warnings.
        if (!ok || port < 1 || port > 65535) {
            // QSettings numbers array entries from 1 in the store, hence i + 1.
            qWarning().noquote() << QStringLiteral("Skipping stored OpenVPN port %1: not a port number").arg(i + 1);
            continue;
        }
        ports.append(port);
    }
    // Must come before the reads below, which would otherwise look for their keys inside the
    // array.
    settings.endArray();
    return OpenVpnConfigurationModel(settings.value(CIPHER_KEY).toString(), settings.value(PROTOCOL_KEY).toString(),
                                     ports, settings.value(STUNNEL_KEY).toBool(),
                                     settings.value(SHADOWSOCKS_KEY, false).toBool(),
                                     settings.value(SHADOWSOCKS_PORT_KEY, 0).toInt());
}

void OpenVpnConfigurationModel::removeFrom(QSettings& settings)
{
    // QSettings::remove also deletes the children of a key, so removing the array's name takes its
    // size and all its entries along.
    for (const QString& key :
         {PORTS_KEY, CIPHER_KEY, PROTOCOL_KEY, STUNNEL_KEY, SHADOWSOCKS_KEY, SHADOWSOCKS_PORT_KEY}) {
        settings.remove(key);
    }
}

bool OpenVpnConfigurationModel::checkIfDefaultValueExists(QSettings& settings)
{
    bool complete = true;
    const int count = settings.beginReadArray(PORTS_KEY);
    // A gap ends the loop through its condition, not through a return, so that endArray is still
    // reached and the caller's store is not left inside the array. An array with no entries passes
    // this part of the check.
    for (int i = 0; i < count && complete; ++i) {
        settings.setArrayIndex(i);
        complete = settings.contains(PORT_KEY);
    }
    settings.endArray();
    // Presence is tested, not content: an empty cipher text still counts as stored.
    for (const QString& key : {CIPHER_KEY, PROTOCOL_KEY, STUNNEL_KEY, SHADOWSOCKS_KEY}) {
        complete = complete && settings.contains(key);
    }
    return complete;
}
