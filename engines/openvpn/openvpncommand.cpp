/*
 * Collects what one openvpn start needs and turns it into the positional argument list of the
 * helper tool. The constructor takes proxy, TLS, MTU and IPv6 choices from the settings; setters
 * then replace or add to what is stored, and start() builds the list from the values held at that
 * moment. Because items are known by their place, the groups must keep their order and size. One
 * builder serves both the process and the log, with the two key items masked for the latter.
 */
#include "openvpncommand.h"

#include "config/backendopenvpnconfigcipher.h"
#include "config/backendsettings.h"
#include "model/mtupreference.h"
#include "platform/macos/kalvixsecuritycheck.h"
#include "platform/macos/osabstraction.h"

#include <QCoreApplication>
#include <QDebug>
#include <QProcess>

namespace {

QString flag(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Positions of the tls-crypt and tls-auth values among the cipher items.
constexpr int TLS_CRYPT_ITEM = 2;
// Both indexes count from 0 in the list that setCipher() stores and must change along with its
// order, or a key would reach the log.
constexpr int TLS_AUTH_ITEM = 3;
const QString MASK = QStringLiteral("<hidden>");

} // namespace

OpenVpnCommand::OpenVpnCommand(OsAbstraction& os, const QFileInfo& configFile, int managementPort)
    : m_os(os)
    , m_configFile(configFile)
    , m_managementPort(managementPort)
{
    const BackendSettings settings;
    switch (settings.getProxySettings()) {
    case ServerSiteProperties::PROXY_DIRECT:
    case ServerSiteProperties::PROXY_STEALTH:
        // A stealth proxy is wired in later by its own handler.
        setDirectConnection();
        break;
    case ServerSiteProperties::PROXY_CUSTOM: {
        const BackendSettings::ProxyProtocol protocol = settings.getProxyProtocol();
        switch (protocol) {
        case BackendSettings::HTTP:
            setHttpProxy(settings.getProxyAddress(), settings.getProxyPort());
            break;
        case BackendSettings::SOCKS5:
            setSocks5Proxy(settings.getProxyAddress(), settings.getProxyPort());
            break;
        // No proxy items are stored here, so the list stays three items short unless a later
        // setter fills them in.
        default:
            qDebug() << "OpenVPN" << "Unexpected switch value (ProxyProtocol):" << int(protocol);
            break;
        }
        break;
    }
    default:
        qDebug() << "OpenVPN" << "Unexpected switch value (ProxySettings): " << int(settings.getProxySettings());
        break;
    }

    // TLS 1.3 as the minimum would leave out servers that speak 1.2 only.
    m_tlsMinimumVersionItems
        << (settings.getTlsMinimumVersion() == BackendSettings::TLS_1_0 ? QStringLiteral("1.0")
                                                                         : QStringLiteral("1.2"));
    m_openVpnPath = QCoreApplication::applicationDirPath() + QStringLiteral("/../Helpers/openvpn");
    // The number is kept even when the default is on; arguments() then ignores it and passes 0.
    const MtuPreference* mtu = settings.getMtuPreference();
    m_defaultMtu = mtu->isDefaulMtu();
    m_mtu = mtu->getMtu();
    m_preventIPv6Leak = settings.preventIPv6Leak();
}

QString OpenVpnCommand::getProgram()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../Helpers/Kalvix");
}

void OpenVpnCommand::enableManagementUpDown()
{
    m_managementUpDown = true;
}

// Combines the setting as read at construction with the system's state at the time of the call;
// with the setting off, the system is not asked.
bool OpenVpnCommand::isIPv6DisableNeeded()
{
    return m_preventIPv6Leak && m_os.isIPv6Enabled();
}

// Setters called after this have no effect on the running process, as the list is built here.
// QProcess::start() returns without waiting, so a failed launch shows up in the process's signals.
void OpenVpnCommand::start(QProcess& process)
{
    const QString program = getProgram();
    qDebug().noquote() << "Starting " + program + " with arguments" << getLoggableArguments();
    KalvixSecurityCheck::attachSecurityCheckTo(&process);
    process.start(program, getArguments(), QIODevice::ReadWrite);
}

void OpenVpnCommand::enableManagementQuery()
{
    m_managementQuery = true;
}

void OpenVpnCommand::setCipher(const BackendOpenVPNConfigCipher& cipher)
{
    // The assignment replaces an earlier cipher, so a second call still leaves six items and
    // cannot push later ones out of place.
    m_cipherItems = {cipher.getCipher(),     cipher.getAuth(),           cipher.getTlsCrypt(),
                     cipher.getTlskey(),     cipher.getScrambleMethod(), cipher.getScrambleMask()};
}

// Keeps the order of the calls and any duplicates; the count passed to the tool includes them.
void OpenVpnCommand::addRemote(const QHostAddress& address)
{
    m_remotes << address.toString();
}

void OpenVpnCommand::setPersistTun()
{
    m_persistTun = true;
}

void OpenVpnCommand::clearPersistTun()
{
    m_persistTun = false;
}

void OpenVpnCommand::setDirectConnection()
{
    m_proxyItems = {QStringLiteral("direct"), QString(""), QStringLiteral("1")};
}

void OpenVpnCommand::setHttpProxy(const QString& address, const QString& port)
{
    setProxy(QStringLiteral("http"), address, port);
}

void OpenVpnCommand::setSocks5Proxy(const QString& address, const QString& port)
{
    setProxy(QStringLiteral("socks5"), address, port);
}

// The last proxy call decides: a refused address also discards a proxy or direct choice stored
// before.
void OpenVpnCommand::setProxy(const QString& protocol, const QString& address, const QString& port)
{
    if (!isAcceptableProxyAddress(address)) {
        // Without proxy items the list is short and the tool refuses to
        // start openvpn: the user asked for a proxy, so no direct
        // connection in its place.
        qWarning() << "OpenVPN" << "Proxy address refused, not an IP address or host name:" << address;
        m_proxyItems.clear();
        return;
    }
    // The tool reads the port as a number; it takes nothing else from it.
    m_proxyItems = {protocol, address, port};
}

bool OpenVpnCommand::isAcceptableProxyAddress(const QString& address)
{
    // A host name cannot hold a colon, so this must be a plain IPv6 address: "::1" passes, while
    // "proxy:8080" does not parse and is refused.
    if (address.contains(QLatin1Char(':'))) {
        // Scoped addresses ("fe80::1%en0") are for links, not for proxies.
        QHostAddress parsed;
        return !address.contains(QLatin1Char('%')) && parsed.setAddress(address)
            && parsed.protocol() == QAbstractSocket::IPv6Protocol;
    }
    // Dotted IPv4 addresses pass as names of digits.
    if (address.isEmpty() || address.size() > 253) {
        return false;
    }
    int labelLength = 0;
    for (const QChar c : address) {
        // A dot closes a label, which must not be empty: "a..b" fails at the second dot and ".a"
        // at the first, while one trailing dot, as in "a.b.", passes.
        if (c == QLatin1Char('.')) {
            if (labelLength == 0) {
                return false;
            }
            labelLength = 0;
            continue;
        }
        // Spelled out as ASCII ranges, since QChar::isLetterOrNumber() would also let in letters
        // of other scripts.
        const bool letterOrDigit = (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
        if (!letterOrDigit && c != QLatin1Char('-') && c != QLatin1Char('_')) {
            return false;
        }
        if (labelLength == 0 && c == QLatin1Char('-')) {
            return false;
        }
        if (++labelLength > 63) {
            return false;
        }
    }
    return true;
}

QList<QString> OpenVpnCommand::getArguments() const
{
    return arguments(false);
}

QList<QString> OpenVpnCommand::getLoggableArguments() const
{
    return arguments(true);
}

// With six cipher and three proxy items, places 0 to 6 hold the fixed head, 7 to 12 the cipher, 13
// to 15 the proxy, 16 the persist flag and 17 the number of remotes. Two remotes then take 18 and
// 19, the TLS version 20 and the MTU 21. The count comes before the addresses because their number
// varies and their end could not be found otherwise.
QList<QString> OpenVpnCommand::arguments(bool masked) const
{
    QList<QString> cipherItems = m_cipherItems;
    if (masked && cipherItems.size() > TLS_AUTH_ITEM) {
        for (const int item : {TLS_CRYPT_ITEM, TLS_AUTH_ITEM}) {
            // An empty item stays empty, so the log still shows that no key was set.
            if (!cipherItems.at(item).isEmpty()) {
                cipherItems[item] = MASK;
            }
        }
    }
    QList<QString> list;
    list << QStringLiteral("OpenVPN") << QFileInfo(m_openVpnPath).canonicalFilePath()
         << m_configFile.absolutePath() << m_configFile.fileName() << QString::number(m_managementPort)
         << flag(m_managementQuery) << flag(m_managementUpDown);
    list << cipherItems << m_proxyItems;
    list << flag(m_persistTun) << QString::number(m_remotes.size()) << m_remotes;
    list << m_tlsMinimumVersionItems;
    list << (m_defaultMtu ? QStringLiteral("0") : QString::number(m_mtu));
    return list;
}
