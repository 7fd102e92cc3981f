/*
 * Turns the installed configuration into the lists the program works with: server sites, their
 * host names and the stealth proxies. The public OpenVPN, OpenConnect and WireGuard sites are read
 * separately and merged, then placed after the dedicated-IP and custom WireGuard sites that come
 * from the settings. Both proxy readers share one helper that deciphers the list in memory and
 * walks its lines. No result is kept between calls, so a change of configuration shows on the next
 * one. remove() takes back what ConfigZip installed and recorded.
 */
#include "halvorenconfig.h"

#include "config/backendsettings.h"
#include "config/boundedfile.h"
#include "config/configfilename.h"
#include "config/configjson.h"
#include "config/halvorenserversite.h"
#include "config/halvorenserversiteslist.h"
#include "config/openconnectjson.h"
#include "config/wireguardjson.h"
#include "configzip.h"
#include "engines/wireguard/wireguardconfig.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include <functional>
#include <stdexcept>

const QString HalvorenConfig::OPENVPN_SITES_FILE = QStringLiteral("configs2.csv");
const QString HalvorenConfig::STEALTH_PROXIES_FILE = QStringLiteral("configs-stealth-proxies.csv");

namespace {
// The full path of the value that ConfigZip::record() writes as "configDir" in the group "config";
// the two have to change together.
const QString CONFIG_DIR_KEY = QStringLiteral("config/configDir");

bool isOwnConfigDirectory(const QString& path)
{
    const QString own = ConfigZip::installDirectory();
    if (own.isEmpty()) {
        return false;
    }
    // canonicalFilePath() resolves symbolic links and ".." parts, so two spellings of one
    // directory compare equal. It is empty for a path that does not exist, and without the
    // emptiness test two missing paths would count as the same directory.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return !canonical.isEmpty() && canonical == QFileInfo(own).canonicalFilePath();
}

// Calls `entry` with the number (from 1) and trimmed text of every line of
// the deciphered stealth-proxy list that is an entry. Header lines and
// blank lines are skipped but counted, so the numbers are those of the
// text. Nothing happens when the list cannot be read.
void forEachStealthProxyLine(const CipherPair& pair, const std::function<void(int, const QString&)>& entry)
{
    const BackendSettings settings;
    if (!settings.hasConfigDir()) {
        qWarning().noquote() << "WARNING: configDir not set";
        return;
    }
    const QString path = settings.configDir().absoluteFilePath(HalvorenConfig::STEALTH_PROXIES_FILE);
    const std::optional<QByteArray> enciphered = BoundedFile::read(path, HalvorenConfig::STEALTH_PROXIES_LIMIT);
    if (!enciphered) {
        qWarning().noquote() << "WARNING: Can't open " + path;
        return;
    }

    QByteArray text;
    try {
        // The deciphered text stays in memory and is not written to disk here.
        text = pair.cipher().crypt(*enciphered);
    } catch (const std::invalid_argument&) {
        // The pair has the wrong length; the list cannot be read.
        qWarning().noquote() << "WARNING: Can't decipher " + path;
        return;
    }

    const QStringList lines = QString::fromUtf8(text).split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = lines.at(i).trimmed();
        // Text is trimmed before this test, so a line of blanks or a lone carriage return counts
        // as empty. The header is known by its prefix in either case, wherever it stands.
        if (line.isEmpty() || line.toUpper().startsWith(QLatin1String("COUNTRY"))) {
            continue;
        }
        // With a header on the first line, the first entry is reported as number 2, which is where
        // an editor shows it in the deciphered text.
        entry(int(i + 1), line);
    }
}

// The line as it may be logged: its password (fifth field) left empty.
QString withoutPassword(const QString& line)
{
    // "a;b;c;d;e;f" becomes "a;b;c;d;;f". The separators stay, so the other fields can still be
    // told apart by position; a line with fewer than five fields is returned whole.
    QStringList fields = line.split(QLatin1Char(';'));
    if (fields.size() > 4) {
        fields[4].clear();
    }
    return fields.join(QLatin1Char(';'));
}

// An OpenVPN file named in "configs2.csv" becomes a path handed to an
// engine that runs as root: only a plain name inside the configuration
// directory is taken. An empty field simply names no file.
QString plainOpenVpnFileName(const QString& name, int lineNumber)
{
    if (name.isEmpty() || ConfigFileName::isPlainFileName(name)) {
        return name;
    }
    qWarning().noquote() << QStringLiteral("%1, line %2: ignoring the OpenVPN file \"%3\" (not a plain file name)")
                                .arg(HalvorenConfig::OPENVPN_SITES_FILE, QString::number(lineNumber), name);
    // The empty name drops just this file. The site itself is still added, as if the field had
    // been empty.
    return QString();
}
} // namespace

QList<HalvorenServerSite> HalvorenConfig::getServerSites()
{
    BackendSettings settings;
    // Without a configuration directory this overload gives no sites at all, not even those that
    // come from the settings alone.
    if (!settings.hasConfigDir()) {
        qDebug().noquote() << "FATAL: configDir not set";
        return {};
    }
    return getServerSites(settings);
}

QList<HalvorenServerSite> HalvorenConfig::getServerSites(BackendSettings& settings)
{
    // This overload does not test for a configuration directory itself. The OpenVPN and
    // OpenConnect readers each do so and return an empty list without one, so the sites from the
    // settings are still delivered.
    QList<HalvorenServerSite> sites = getDedicatedIpSites(settings);
    sites += getWireguardCustomConfigSites(settings);
    // Only the three public lists are merged with each other. Dedicated-IP and custom sites are
    // joined as they are and come first in the result.
    sites += HalvorenServerSite::mergePublicServerSiteLists(
        getOpenVpnServerSites(settings), getOpenConnectServerSites(settings), getWireGuardServerSites(settings));
    return sites;
}

HalvorenServerSitesList HalvorenConfig::getServerSitesList()
{
    return HalvorenServerSitesList(getServerSites());
}

QList<HalvorenServerSite> HalvorenConfig::getDedicatedIpSites(BackendSettings& settings)
{
    return settings.serverSitesWithDedicatedIp();
}

QList<HalvorenServerSite> HalvorenConfig::getWireguardCustomConfigSites(BackendSettings& settings)
{
    QList<HalvorenServerSite> sites;
    for (const WireGuardConfig& config : settings.serverSitesWithWireGuardConfigFile()) {
        sites.append(HalvorenServerSite::createFromWireguardConfig(config));
    }
    return sites;
}

QList<HalvorenServerSite> HalvorenConfig::getOpenVpnServerSites(BackendSettings& settings)
{
    QList<HalvorenServerSite> sites;
    // Without a configuration directory the name would be looked up in the
    // working directory.
    const std::optional<QByteArray> content = settings.hasConfigDir()
        ? BoundedFile::read(settings.configDir().absoluteFilePath(OPENVPN_SITES_FILE), OPENVPN_SITES_LIMIT)
        : std::nullopt;
    if (!content) {
        qDebug().noquote() << "FATAL: can not read " + OPENVPN_SITES_FILE;
        return sites;
    }

    const QDir configDir = settings.configDir();
    // Built once before the loop, so "config5.json" is loaded a single time and each line is
    // answered from the same content.
    const ConfigJson configJson(settings);
    const QList<QByteArray> lines = content->split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const int lineNumber = int(i + 1);
        // Trimming the whole line removes the carriage return of a CRLF file, which would
        // otherwise stick to the last field and make a final "yes" fail in toBool().
        const QString line = QString::fromUtf8(lines.at(i)).trimmed();
        // A header wherever it stands; its labels mean nothing.
        if (line.toUpper().startsWith(QLatin1String("COUNTRY"))) {
            continue;
        }
        // Fields are taken as they stand, without trimming.
        const QStringList fields = line.split(QLatin1Char(';'));
        // A blank line splits into one empty field and ends up here too, but it is skipped without
        // a warning. Empty fields count: "a;b;;;;" has six.
        if (fields.size() < 6) {
            if (!line.isEmpty()) {
                qWarning().noquote() << QStringLiteral("%1, line %2: skipped, fewer than six fields")
                                            .arg(OPENVPN_SITES_FILE, QString::number(lineNumber));
            }
            continue;
        }
        const QString& countryCode = fields.at(0);
        const QString& city = fields.at(1);
        // Later fields are optional. Six or seven give the location 0, 0, since a latitude without
        // a longitude is of no use; eight give a location, and the ninth switches shadowsocks on.
        const GeoLocation location
            = fields.size() >= 8 ? toGeoLocation(fields.at(6), fields.at(7)) : GeoLocation(0, 0, QString());
        // The shadowsocks entries are asked for only when the ninth field says yes. Otherwise the
        // site gets an empty list, even if the JSON file has defaults.
        const QList<ShadowSocksConfig> shadowSocks = fields.size() >= 9 && toBool(fields.at(8))
            ? configJson.getShadowSocksListConfigFromJson(countryCode, city)
            : QList<ShadowSocksConfig>();
        sites.append(HalvorenServerSite::publicOpenVpnServerSite(
            countryCode, city, plainOpenVpnFileName(fields.at(2), lineNumber),
            plainOpenVpnFileName(fields.at(3), lineNumber), toBool(fields.at(4)), toBool(fields.at(5)), configDir,
            configJson.getCipherListFromJson(countryCode, city), shadowSocks, location, settings));
    }
    return sites;
}

QList<HalvorenServerSite> HalvorenConfig::getOpenConnectServerSites(BackendSettings& settings)
{
    // The reader below is built on the directory itself, so the test has to come before
    // configDir() is used.
    if (!settings.hasConfigDir()) {
        return {};
    }
    return OpenConnectJson(settings.configDir()).getServerSites(settings);
}

QList<HalvorenServerSite> HalvorenConfig::getWireGuardServerSites(BackendSettings& settings)
{
    return WireGuardJson(settings).getServerSites(settings);
}

bool HalvorenConfig::toBool(const QString& text)
{
    // Case does not matter, but blanks do: "Yes" and "true" are true, while "1", " yes" and an
    // empty field are false.
    const QString upper = text.toUpper();
    return upper == QLatin1String("YES") || upper == QLatin1String("TRUE");
}

GeoLocation HalvorenConfig::toGeoLocation(const QString& latitude, const QString& longitude)
{
    // QString::toDouble reads the C number format and ignores surrounding
    // white space.
    bool latitudeValid = false;
    bool longitudeValid = false;
    const double latitudeValue = latitude.toDouble(&latitudeValid);
    const double longitudeValue = longitude.toDouble(&longitudeValid);
    if (!latitudeValid) {
        qDebug().noquote() << "Invalid value for latitude: " + latitude;
    }
    if (!longitudeValid) {
        qDebug().noquote() << "Invalid value for longitude: " + longitude;
    }
    // A location needs both numbers. "59.9" with "x" gives 0, 0 and not a point with one real
    // coordinate. Both values are checked before this, so two bad fields give two messages.
    if (latitudeValid && longitudeValid) {
        return GeoLocation(latitudeValue, longitudeValue, QString());
    }
    return GeoLocation(0, 0, QString());
}

QStringList HalvorenConfig::getHostNamesFromHalvorenServerSites()
{
    QStringList hostNames;
    const QList<HalvorenServerSite> sites = getServerSitesList().getAllServers();
    for (const HalvorenServerSite& site : sites) {
        // Sites of every kind are asked for both lists, and a dedicated address is added on top,
        // so one name can turn up several times before the duplicates are removed.
        hostNames += site.getOpenVPNRemoteServersList(ServerSiteProperties::UDP);
        hostNames += site.getWireguardRemoteServersList();
        if (site.hasDedicatedIp()) {
            hostNames.append(site.dedicatedIp());
        }
    }
    // UTF-16 code units, with case.
    hostNames.sort(Qt::CaseSensitive);
    // Sorting has already put equal names next to each other; the result is in a stable order that
    // does not depend on the order of the sites.
    hostNames.removeDuplicates();
    return hostNames;
}

bool HalvorenConfig::hasValidConfig()
{
    // Only the recorded path and the existence of the directory are tested. The files inside are
    // not opened, so true does not mean that they can be read.
    const QString path = QSettings().value(CONFIG_DIR_KEY).toString();
    return !path.isEmpty() && QFileInfo(path).isDir();
}

void HalvorenConfig::remove()
{
    QSettings settings;
    const QString path = settings.value(CONFIG_DIR_KEY).toString();
    // When nothing is recorded or the directory is gone, the function ends here and leaves the
    // keys as they are.
    if (path.isEmpty() || !QFileInfo(path).isDir()) {
        return;
    }
    // The path comes from the settings and may lead anywhere, and the deletion is recursive. Hence
    // only the directory ConfigZip installs into is deleted; for another one just the keys are
    // dropped.
    if (isOwnConfigDirectory(path)) {
        // A failed deletion is not fatal: the keys are forgotten anyway and
        // the next install replaces the tree.
        QDir(QFileInfo(path).canonicalFilePath()).removeRecursively();
    } else {
        qWarning() << "HalvorenConfig/remove: not deleting" << path
                   << "as it is not the application's configuration directory";
    }
    // These are the three keys ConfigZip::record() writes. With "version" gone,
    // ConfigTxt::isNewVersion() reads 0, so a version file naming 1 or more leads to a new
    // download.
    settings.beginGroup(QStringLiteral("config"));
    settings.remove(QStringLiteral("configDir"));
    settings.remove(QStringLiteral("version"));
    settings.remove(QStringLiteral("md5sum"));
    settings.endGroup();
    settings.sync();
}

QList<StealthProxy> HalvorenConfig::getStealthProxies(const CipherPair& pair)
{
    QList<StealthProxy> proxies;
    forEachStealthProxyLine(pair, [&proxies](int number, const QString& line) {
        // value() returns an empty string for a missing field where at() would assert, so a short
        // line reaches the StealthProxy constructor, whose exception is caught for this line
        // alone. The lines after it are still read.
        const QStringList fields = line.split(QLatin1Char(';'));
        try {
            proxies.append(StealthProxy(fields.value(0), fields.value(1), fields.value(2), fields.value(3),
                                        fields.value(4), fields.value(5)));
        } catch (const std::exception& e) {
            // The line is logged to help find the entry, so its password field is emptied first.
            qWarning().noquote() << QStringLiteral("Can't parse %1, line %2: %3; context: %4")
                                        .arg(STEALTH_PROXIES_FILE, QString::number(number),
                                             QString::fromUtf8(e.what()), withoutPassword(line));
        }
    });
    return proxies;
}

StealthProxyInfoList HalvorenConfig::getStealthProxiesInfo(const CipherPair& pair)
{
    StealthProxyInfoList infos;
    forEachStealthProxyLine(pair, [&infos](int, const QString& line) {
        // Only the first two fields are used and the rest is not checked. A line that
        // getStealthProxies() rejects can still appear here, so entries of the two lists should
        // not be matched by position.
        const QStringList fields = line.split(QLatin1Char(';'));
        infos.append(StealthProxyInfo(fields.value(0), fields.value(1)));
    });
    return infos;
}
