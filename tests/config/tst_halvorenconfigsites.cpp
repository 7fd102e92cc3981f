/*
 * Checks how the lists of server sites and of host names are put together from the table, the JSON
 * files and the sites stored in the settings. Most tests first call installGenerated(), which
 * writes a small made-up configuration and records its directory, and then storeUserSites() where
 * the user's own sites matter; that order is needed because the latter reads the recorded
 * directory. The results are compared as lists of ids, so order and duplicates count. The last
 * test repeats this on the shipped configuration, with expectations it works out from the
 * installed files.
 */
#include "support/testsupport.h"

#include "config/backendsettings.h"
#include "config/configjson.h"
#include "config/halvorenconfig.h"
#include "config/halvorenserversite.h"
#include "config/halvorenserversiteslist.h"
#include "config/localconfigsource.h"
#include "config/serversiteportfilter.h"
#include "config/serversiteprotocolfilter.h"
#include "engines/wireguard/wireguardconfig.h"
#include "fixtures/configbuilder.h"
#include "fixtures/logcapture.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>

using Protocol = ServerSiteProperties::Protocol;

namespace {
const Protocol UDP = ServerSiteProperties::UDP;
const Protocol TCP = ServerSiteProperties::TCP;

// A configuration that holds the cases of "configs2.csv": the shipped
// header (whose third and fourth labels are the wrong way round), a header
// in lower case among the rows, rows of six, eight, nine and ten fields, a
// city with a blank after the ";", a decimal comma, file names that lead
// out of the directory or read as an option, a short row and empty lines.
QMap<QString, QByteArray> generatedMembers()
{
    QMap<QString, QByteArray> files;
    files["configs2.csv"] = "COUNTRY;CITY;TCP;UDP;STEALTH;BITTORRENT;LATITUDE;LONGITUDE;SHADOWSOCKS\r\n"
                            "USA;New York;a-UDP.ovpn;a-TCP.ovpn;no;Yes\r\n"
                            "\n"
                            "country;city;udp;tcp;stealth;bittorrent\n"
                            "NLD;Amsterdam;NLD-UDP.ovpn;NLD-TCP.ovpn;TRUE;no;52.37;4.90;YES\n"
                            "DEU; Berlin;DEU-UDP.ovpn;DEU-TCP.ovpn;no;no;52,52;13.40;NO\n"
                            "GBR;London;../GBR-UDP.ovpn;GBR-TCP.ovpn;no;no;51.5;-0.12;yes;ignored\n"
                            "short;row\n"
                            "FRA;Paris;-FRA-UDP.ovpn;FRA-TCP.ovpn;no;no;48.85;2.35\n"
                            "\n";
    // shared.example also stands in the Amsterdam file and in "wireguard.json", to show that a
    // host is listed once. The last line begins like a remote line but names no server.
    files["a-UDP.ovpn"] = "client\nremote shared.example 1194\nremote ny-1.example 1194\nremote-random\n";
    // The TCP files all name this one host, so a single unwanted entry in the host names would
    // show that they were read.
    files["a-TCP.ovpn"] = "client\nremote tcp-only.example 443\n";
    // The capital letter tells sorting by code unit from sorting without regard to case.
    files["NLD-UDP.ovpn"] = "client\nremote Zeta.example 1194\nremote ams.example 1194\nremote shared.example 1194\n";
    files["NLD-TCP.ovpn"] = "client\nremote tcp-only.example 443\n";
    files["DEU-UDP.ovpn"] = "client\nremote ber.example 1194\n";
    files["DEU-TCP.ovpn"] = "client\nremote tcp-only.example 443\n";
    files["GBR-TCP.ovpn"] = "client\nremote tcp-only.example 443\n";
    files["FRA-TCP.ovpn"] = "client\nremote tcp-only.example 443\n";
    // Neither file has a remote line, so they add no host name to the expected list.
    files["dedicated-udp.conf"] = "client\nproto udp\n";
    files["dedicated-tcp.conf"] = "client\nproto tcp\n";
    // Amsterdam has its own Shadowsocks entries and Berlin its own UDP port, 1300. Sites without
    // an entry get the defaults, ports 1194 and 8388, so the port a site ends up with tells which
    // part was used.
    files["config5.json"] = R"({
        "default": {
            "supportedCiphers": [
                {"protocol": "UDP", "port": 1194, "ciphers": ["AES-256-GCM"], "auth": "SHA512"},
                {"protocol": "TCP", "port": 443, "ciphers": ["AES-256-GCM"], "auth": "SHA512"}
            ],
            "supportedShadowShocksConfigs": [{"pass": "", "serverPort": 8388}]
        },
        "serverSites": {
            "NLD": {"Amsterdam": {"supportedShadowShocksConfigs": [{"pass": "", "serverPort": 8001},
                                                                   {"pass": "", "serverPort": 8002}]}},
            "DEU": {"Berlin": {"supportedCiphers": [
                {"protocol": "UDP", "port": 1300, "ciphers": ["AES-256-GCM"], "auth": "SHA512"}]}}
        }
    })";
    // Countries and cities are written out of order, Munich before Berlin and DEU before AUT, so
    // the sorted result can not come from the order in the file. The host must not turn up among
    // the host names.
    files["openconnect.json"] = R"({
        "default": {"port": 8443},
        "serverSites": {
            "DEU": {"Munich": {"servers": ["oc-only.example"]}, "Berlin": {"servers": ["oc-only.example"]}},
            "AUT": {"Vienna": {"servers": ["oc-only.example"]}, "Graz": {"servers": ["oc-only.example"]}},
            "USA": {"New York": {"servers": ["oc-only.example"]}}
        }
    })";
    // New York is in all three sources and has to be merged into one site, while Tokyo is known
    // here alone.
    files["wireguard.json"] = R"({
        "serverSites": {
            "USA": {"New York": {"servers": ["wg-ny.example", "shared.example"]}},
            "JPN": {"Tokyo": {"servers": ["wg-tyo.example"]}}
        }
    })";
    return files;
}

// Only the endpoint varies. Its host becomes part of the site's id: "wg-file.example:51820" under
// CHE gives "CHE-wg-file.example".
QString wireGuardText(const QString& endpoint)
{
    return QStringLiteral("[Interface]\nPrivateKey = yAup8SN+mJEFao15oed8vzBId+xv2aVTQvLJtJ7mBbs=\n"
                          "Address = 10.7.0.2/32\n[Peer]\nPublicKey = xTIBA5rboUvnH4htodjb6e697QjLERt1NAB4mZqp8Dg=\n"
                          "AllowedIPs = 0.0.0.0/0\nEndpoint = %1\n")
        .arg(endpoint);
}

// Keeps order and duplicates, so one comparison of ids checks the sequence and that no site is
// listed twice.
QStringList idsOf(const QList<HalvorenServerSite>& sites)
{
    QStringList ids;
    for (const HalvorenServerSite& site : sites) {
        ids.append(site.getId());
    }
    return ids;
}

QList<int> portsOf(const QList<OpenVpnConfigCipher>& ciphers)
{
    QList<int> ports;
    for (const OpenVpnConfigCipher& cipher : ciphers) {
        ports.append(cipher.getPort());
    }
    return ports;
}

// An unreadable file, malformed JSON and a missing member all give an empty object, so a caller
// that loops over the result needs another check that there was something to loop over.
QJsonObject serverSitesOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QJsonDocument::fromJson(file.readAll()).object().value("serverSites").toObject();
}
} // namespace

// The directory is shared by all tests of the class, but init() deletes it before each one, so a
// test that needs a configuration has to install it itself.
class TestHalvorenConfigSites : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // Takes the members as a parameter so that a test can leave one out or change it before
    // anything is written.
    void installGenerated(const QMap<QString, QByteArray>& members = generatedMembers())
    {
        TestSupport::ConfigBuilder builder;
        for (auto it = members.cbegin(); it != members.cend(); ++it) {
            builder.set(it.key(), it.value());
        }
        QVERIFY(builder.writeDirectory(m_dir.path()));
        // From here on BackendSettings finds this directory as the configuration directory.
        QSettings().setValue("config/configDir", m_dir.path());
    }

    // Two dedicated sites and two WireGuard files, the second of which no
    // longer parses.
    void storeUserSites()
    {
        BackendSettings settings;
        // Reads the directory recorded by installGenerated(), which therefore has to run first.
        const QDir dir = settings.configDir();
        settings.setServerSitesWithDedicatedIp(
            {HalvorenServerSite::dedicatedServerSite("NLD", "Office", false, "203.0.113.7", dir,
                                                     ServerSiteProtocolFilter(), ServerSitePortFilter(), false, 9443,
                                                     true, 8443, true, QByteArray()),
             HalvorenServerSite::dedicatedServerSite("USA", "Home", true, "dedicated.example", dir,
                                                     ServerSiteProtocolFilter(), ServerSitePortFilter(), true, 9443,
                                                     true, 8443, true, QByteArray())});
        // Both are stored as valid configurations; the second is spoiled afterwards, beneath the
        // setter.
        settings.setServerSitesWithWireGuardConfigFile(
            {WireGuardConfig("CHE", "My file", wireGuardText("wg-file.example:51820")),
             WireGuardConfig("CHE", "Broken", wireGuardText("wg-broken.example:51820"))});
        // QSettings numbers array entries from 1, so this is the second configuration, the one the
        // log message calls index 1.
        QSettings().setValue("server-sites/wireguardcustomconfig/2/wireguard-config", "bm90IGEgY29uZmln");
    }

    static HalvorenServerSite siteWithId(const QString& id)
    {
        // Searches the complete list, read anew on each call, and so returns the merged site and
        // not the entry of one source.
        return HalvorenServerSitesList(HalvorenConfig::getServerSites()).getServerSiteById(id);
    }

private slots:
    void init()
    {
        TestSupport::clearSettings();
        QVERIFY(m_dir.isValid());
        // Deletes the directory itself and not just its content, so writeDirectory() has to make
        // it again.
        QDir(m_dir.path()).removeRecursively();
    }

    // Dedicated sites, then WireGuard files, then the public sites: the
    // rows of the table, then the OpenConnect cities not yet listed (AUT
    // before DEU, cities ascending), then the WireGuard ones.
    void serverSitesInFixedOrder()
    {
        installGenerated();
        storeUserSites();
        LogCapture capture;

        const QStringList ids = idsOf(HalvorenConfig::getServerSites());
        // "DEU- Berlin" and "DEU-Berlin" are two sites, since the blank in the table is part of
        // the id. New York keeps its place in the table although both server files name it too,
        // and the spoiled WireGuard entry is left out.
        QCOMPARE(ids, QStringList({"NLD-203.0.113.7", "USA-dedicated.example", "CHE-wg-file.example",
                                   "USA-New York", "NLD-Amsterdam", "DEU- Berlin", "GBR-London", "FRA-Paris",
                                   "AUT-Graz", "AUT-Vienna", "DEU-Berlin", "DEU-Munich", "JPN-Tokyo"}));
        QCOMPARE(capture.matching("Skipping the stored WireGuard configuration at index 1").size(), 1);
        QCOMPARE(capture.matching("line 8: skipped, fewer than six fields").size(), 1);
        QCOMPARE(capture.matching("fewer than six fields").size(), 1);

        // The same through the caller's settings and as a list.
        BackendSettings settings;
        QCOMPARE(idsOf(HalvorenConfig::getServerSites(settings)), ids);
        QCOMPARE(idsOf(HalvorenConfig::getServerSitesList().getAllServers()), ids);
        QCOMPARE(idsOf(HalvorenConfig::getDedicatedIpSites(settings)), ids.mid(0, 2));
        QCOMPARE(idsOf(HalvorenConfig::getWireguardCustomConfigSites(settings)), ids.mid(2, 1));
        // Taken alone, the OpenConnect list does hold New York. It is the combined list that
        // leaves out a second entry for it.
        QCOMPARE(idsOf(HalvorenConfig::getOpenConnectServerSites(settings)),
                 QStringList({"AUT-Graz", "AUT-Vienna", "DEU-Berlin", "DEU-Munich", "USA-New York"}));

        // A public site in both the table and a server file is listed once
        // and supports both.
        const HalvorenServerSite newYork = siteWithId("USA-New York");
        QVERIFY(newYork.isOpenVpnSupported());
        QVERIFY(newYork.isOpenConnectSupported());
        QVERIFY(newYork.isWireGuardSupported());
    }

    void openVpnRows_data()
    {
        QTest::addColumn<QString>("country");
        QTest::addColumn<QString>("city");
        // The file names the site carries: a refused one is none.
        QTest::addColumn<QString>("udpFile");
        QTest::addColumn<QString>("tcpFile");
        QTest::addColumn<bool>("stealth");
        QTest::addColumn<bool>("bitTorrent");
        QTest::addColumn<double>("latitude");
        QTest::addColumn<double>("longitude");
        QTest::addColumn<QList<int>>("shadowSocksPorts");
        QTest::addColumn<QList<Protocol>>("protocols");
        QTest::addColumn<QList<int>>("udpOfferPorts");

        // Without the optional fields the coordinates are 0 and Shadowsocks is off.
        QTest::newRow("six fields") << "USA" << "New York" << "a-UDP.ovpn" << "a-TCP.ovpn" << false << true << 0.0
                                    << 0.0 << QList<int>() << QList<Protocol>{UDP, TCP} << QList<int>{1194};
        // The site's own ports, 8001 and 8002, replace the default 8388 and are not added to it.
        QTest::newRow("nine fields, own shadowsocks")
            << "NLD" << "Amsterdam" << "NLD-UDP.ovpn" << "NLD-TCP.ovpn" << true << false << 52.37 << 4.90
            << QList<int>{8001, 8002} << QList<Protocol>{UDP, TCP} << QList<int>{1194};
        // The blank stays part of the city, which then matches no site
        // object of "config5.json": the default offers.
        QTest::newRow("leading blank, decimal comma, NO")
            << "DEU" << " Berlin" << "DEU-UDP.ovpn" << "DEU-TCP.ovpn" << false << false << 0.0 << 0.0
            << QList<int>() << QList<Protocol>{UDP, TCP} << QList<int>{1194};
        // The refused UDP file leaves TCP as the one protocol. The UDP offer on port 1194 remains,
        // because offers come from "config5.json" and not from the file names. The tenth field is
        // ignored.
        QTest::newRow("file out of the directory, ten fields, default shadowsocks")
            << "GBR" << "London" << "" << "GBR-TCP.ovpn" << false << false << 51.5 << -0.12 << QList<int>{8388}
            << QList<Protocol>{TCP} << QList<int>{1194};
        // The coordinates are there but the ninth field is not, which means no Shadowsocks.
        QTest::newRow("file read as an option, eight fields")
            << "FRA" << "Paris" << "" << "FRA-TCP.ovpn" << false << false << 48.85 << 2.35 << QList<int>()
            << QList<Protocol>{TCP} << QList<int>{1194};
    }

    void openVpnRows()
    {
        QFETCH(QString, country);
        QFETCH(QString, city);
        QFETCH(QString, udpFile);
        QFETCH(QString, tcpFile);
        QFETCH(bool, stealth);
        QFETCH(bool, bitTorrent);
        QFETCH(double, latitude);
        QFETCH(double, longitude);
        QFETCH(QList<int>, shadowSocksPorts);
        QFETCH(QList<Protocol>, protocols);
        QFETCH(QList<int>, udpOfferPorts);
        installGenerated();

        LogCapture capture;
        BackendSettings settings;
        const HalvorenServerSitesList sites(HalvorenConfig::getOpenVpnServerSites(settings));
        // The six rows less the short one. The header lines, the lower case one included, are no
        // sites.
        QCOMPARE(sites.size(), 5);
        const QString id = country + "-" + city;
        QVERIFY(sites.isServerSiteWithIdPresent(id));
        const HalvorenServerSite site = sites.getServerSiteById(id);

        // What the site answers...
        QCOMPARE(site.isStealth(), stealth);
        QCOMPARE(site.getLocation().getLatitude(), latitude);
        QCOMPARE(site.getLocation().getLongitude(), longitude);
        QCOMPARE(site.getLocation().getCountryCode(), QString());
        QList<int> ports;
        for (const ShadowSocksConfig& entry : site.supportedLocalShadowSocksConfigs(0)) {
            ports.append(entry.serverPort);
        }
        QCOMPARE(ports, shadowSocksPorts);
        QCOMPARE(site.supportedProtocols(), protocols);
        QCOMPARE(portsOf(site.supportedCiphers(UDP)), udpOfferPorts);

        // ...and all it holds, the BitTorrent flag and file names included.
        const ConfigJson json(settings);
        // Builds the site by hand from the row's expected values and compares it whole, which
        // covers what has no check of its own above. The Shadowsocks list is passed only where the
        // row expects ports, as "config5.json" would otherwise supply the default for a site that
        // has it turned off.
        const HalvorenServerSite expected = HalvorenServerSite::publicOpenVpnServerSite(
            country, city, udpFile, tcpFile, stealth, bitTorrent, settings.configDir(),
            json.getCipherListFromJson(country, city),
            shadowSocksPorts.isEmpty() ? QList<ShadowSocksConfig>()
                                       : json.getShadowSocksListConfigFromJson(country, city),
            GeoLocation(latitude, longitude, QString()), settings);
        QVERIFY(site == expected);

        // Each refused name is logged once, by the reader.
        QCOMPARE(capture.matching("\"../GBR-UDP.ovpn\" (not a plain file name)").size(), 1);
        QCOMPARE(capture.matching("\"-FRA-UDP.ovpn\" (not a plain file name)").size(), 1);
        QCOMPARE(capture.matching("Invalid value for latitude: 52,52").size(), 1);
        QCOMPARE(capture.matching("Invalid value for longitude").size(), 0);
    }

    void toBool_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("value");
        // Only the words "yes" and "true" count, in any mix of upper and lower case.
        for (const char* text : {"YES", "yes", "Yes", "TRUE", "true", "tRuE"}) {
            QTest::newRow(text) << QString::fromLatin1(text) << true;
        }
        // Everything else is false, including "1", "Y" and a "yes" with a blank around it, as the
        // text is not trimmed. The brackets make blanks visible in the row's name and give the
        // empty text a name at all.
        for (const char* text : {"", "no", "NO", "1", "Y", " yes", "yes ", "false"}) {
            QTest::newRow(qPrintable(QStringLiteral("[%1]").arg(text))) << QString::fromLatin1(text) << false;
        }
    }

    void toBool()
    {
        QFETCH(QString, text);
        QFETCH(bool, value);
        QCOMPARE(HalvorenConfig::toBool(text), value);
    }

    void toGeoLocation_data()
    {
        QTest::addColumn<QString>("latitude");
        QTest::addColumn<QString>("longitude");
        QTest::addColumn<double>("expectedLatitude");
        QTest::addColumn<double>("expectedLongitude");
        QTest::addColumn<QStringList>("logged");

        QTest::newRow("valid") << "-33.8688" << "151.2093" << -33.8688 << 151.2093 << QStringList();
        // Blanks and tabs around a number are accepted, unlike in toBool().
        QTest::newRow("surrounding blanks") << " 1.5 " << "\t-2.25" << 1.5 << -2.25 << QStringList();
        // One bad value voids the pair: the longitude 13.40 is valid but is dropped as well, so a
        // site does not end up at a half correct place.
        QTest::newRow("decimal comma in latitude")
            << "52,52" << "13.40" << 0.0 << 0.0 << QStringList{"Invalid value for latitude: 52,52"};
        QTest::newRow("bad longitude") << "52.5" << "east" << 0.0 << 0.0
                                       << QStringList{"Invalid value for longitude: east"};
        // The longitude is examined even after the latitude has failed, so both are reported.
        QTest::newRow("both empty") << "" << "" << 0.0 << 0.0
                                    << QStringList{"Invalid value for latitude: ", "Invalid value for longitude: "};
    }

    void toGeoLocation()
    {
        QFETCH(QString, latitude);
        QFETCH(QString, longitude);
        QFETCH(double, expectedLatitude);
        QFETCH(double, expectedLongitude);
        QFETCH(QStringList, logged);

        LogCapture capture;
        const GeoLocation location = HalvorenConfig::toGeoLocation(latitude, longitude);
        QCOMPARE(location.getLatitude(), expectedLatitude);
        QCOMPARE(location.getLongitude(), expectedLongitude);
        QCOMPARE(location.getCountryCode(), QString());
        // The total is compared first, so a message the row does not expect fails the test as
        // well.
        QCOMPARE(capture.matching("Invalid value for").size(), logged.size());
        for (const QString& line : logged) {
            QCOMPARE(capture.matching(line).size(), 1);
        }
    }

    // UDP servers, WireGuard servers and dedicated addresses, sorted by
    // code unit (upper case first) and once each; TCP files and OpenConnect
    // servers do not count.
    void hostNames()
    {
        installGenerated();
        storeUserSites();
        // A digit sorts before "Z" and "Z" before "a". shared.example comes from two UDP files and
        // a WireGuard entry and is listed once. tcp-only.example, oc-only.example and the host of
        // the spoiled WireGuard entry must be absent.
        QCOMPARE(HalvorenConfig::getHostNamesFromHalvorenServerSites(),
                 QStringList({"203.0.113.7", "Zeta.example", "ams.example", "ber.example", "dedicated.example",
                              "ny-1.example", "shared.example", "wg-file.example", "wg-ny.example",
                              "wg-tyo.example"}));
    }

    void missingTable()
    {
        QMap<QString, QByteArray> members = generatedMembers();
        members.remove("configs2.csv");
        installGenerated(members);

        LogCapture capture;
        // The server files still count without the table. New York is now listed where the sorted
        // OpenConnect sites put it, last after DEU, instead of first.
        QCOMPARE(idsOf(HalvorenConfig::getServerSites()),
                 QStringList({"AUT-Graz", "AUT-Vienna", "DEU-Berlin", "DEU-Munich", "USA-New York", "JPN-Tokyo"}));
        QCOMPARE(capture.matching("FATAL: can not read configs2.csv").size(), 1);
    }

    // A table larger than any installed member can be is not read.
    void oversizedTable()
    {
        QMap<QString, QByteArray> members = generatedMembers();
        // Empty lines are passed over, so the table still has its five good rows and its size
        // alone can be the reason for the empty result.
        members["configs2.csv"].append(QByteArray(HalvorenConfig::OPENVPN_SITES_LIMIT, '\n'));
        installGenerated(members);
        BackendSettings settings;
        QVERIFY(HalvorenConfig::getOpenVpnServerSites(settings).isEmpty());
    }

    // Without a configuration directory nothing is listed, even when the
    // working directory holds a table.
    void withoutConfiguration()
    {
        installGenerated();
        storeUserSites();
        // The user's sites stay stored and the files stay on disk; just the record of the
        // directory is gone. The stored sites must not be listed on their own either.
        QSettings().remove("config/configDir");
        const QString previous = QDir::currentPath();
        // The directory holds a valid "configs2.csv", which a path falling back to a bare file
        // name would find.
        QDir::setCurrent(m_dir.path());

        LogCapture capture;
        BackendSettings settings;
        const QList<HalvorenServerSite> sites = HalvorenConfig::getServerSites();
        const QList<HalvorenServerSite> withSettings = HalvorenConfig::getServerSites(settings);
        const QStringList hostNames = HalvorenConfig::getHostNamesFromHalvorenServerSites();
        // Put back before the checks, because a failed one returns at once and would leave the
        // changed directory to the tests that follow.
        QDir::setCurrent(previous);
        QVERIFY(sites.isEmpty());
        QVERIFY(withSettings.isEmpty());
        QVERIFY(hostNames.isEmpty());
        QVERIFY(!capture.matching("FATAL: configDir not set").isEmpty());
    }

    // The configuration that ships with the program, installed as on a
    // first start: the rows of its table in order, then the cities that
    // only its OpenConnect file names, then those only its WireGuard file
    // names; the host names of its UDP files and WireGuard servers.
    void shippedConfiguration()
    {
        // Installs the shipped files and records their directory, which init() had cleared.
        LocalConfigSource().execute();
        BackendSettings settings;
        QVERIFY(settings.hasConfigDir());
        const QDir dir = settings.configDir();

        QStringList expectedIds;
        QStringList udpFiles;
        QFile table(dir.absoluteFilePath("configs2.csv"));
        QVERIFY(table.open(QIODevice::ReadOnly));
        // Reads the table with a plain split, apart from the reader under test, so that the two
        // can be compared. Trimming also takes off the carriage return of a line that ends in one.
        for (const QByteArray& line : table.readAll().split('\n')) {
            const QStringList fields = QString::fromUtf8(line).trimmed().split(';');
            // Leaves out the header, which is in upper case here, and short rows.
            if (fields.size() >= 6 && fields.at(0) != "COUNTRY") {
                expectedIds.append(fields.at(0) + "-" + fields.at(1));
                udpFiles.append(fields.at(2));
            }
        }
        // Without this an empty table would give empty expectations, and the comparisons could
        // pass without testing anything.
        QVERIFY(expectedIds.size() > 30);
        QStringList expectedHosts;
        for (const QString& file : udpFiles) {
            // Uses the class's own reader for the remote lines, so this checks which files are
            // read rather than how a line is parsed. The fixed names below are the check that does
            // not depend on it.
            expectedHosts += HalvorenServerSite::getRemoteServers(QFileInfo(dir, file));
        }
        // The order of the two names matters: cities known from OpenConnect are listed before
        // those that only WireGuard adds.
        for (const QString& name : QStringList{"openconnect.json", "wireguard.json"}) {
            const QJsonObject countries = serverSitesOf(dir.absoluteFilePath(name));
            // QJsonObject gives its keys in ascending order, the order expected of the list.
            for (const QString& country : countries.keys()) {
                const QJsonObject cities = countries.value(country).toObject();
                for (const QString& city : cities.keys()) {
                    // A city already listed by the table or by the first file keeps its place and
                    // is not added again.
                    if (!expectedIds.contains(country + "-" + city)) {
                        expectedIds.append(country + "-" + city);
                    }
                    // OpenConnect servers add sites but no host names.
                    if (name == QLatin1String("wireguard.json")) {
                        for (const QJsonValue& server : cities.value(city).toObject().value("servers").toArray()) {
                            expectedHosts.append(server.toString());
                        }
                    }
                }
            }
        }
        QCOMPARE(idsOf(HalvorenConfig::getServerSites()), expectedIds);

        // Sorted by code unit, as the result is; a host named by several files is then reduced to
        // one entry.
        expectedHosts.sort();
        expectedHosts.removeDuplicates();
        const QStringList hostNames = HalvorenConfig::getHostNamesFromHalvorenServerSites();
        // One known host of each kind: from a UDP file, from WireGuard, and from OpenConnect,
        // which must be missing.
        QVERIFY(hostNames.contains("us-dal-01.vpn.halvoren.example"));
        QVERIFY(hostNames.contains("us-dal-wg-01.vpn.halvoren.example"));
        QVERIFY(!hostNames.contains("us-dal-oc-01.vpn.halvoren.example"));
        QCOMPARE(hostNames, expectedHosts);

        // The user's sites come first on the shipped configuration too.
        settings.setServerSitesWithWireGuardConfigFile(
            {WireGuardConfig("CHE", "My file", wireGuardText("wg-file.example:51820"))});
        const QStringList withFile = idsOf(HalvorenConfig::getServerSites());
        QCOMPARE(withFile.first(), QStringLiteral("CHE-wg-file.example"));
        // Behind the user's site the list is unchanged, so storing one neither moves nor hides a
        // public site.
        QCOMPARE(withFile.mid(1), expectedIds);
    }
};

HALVOREN_TEST_MAIN(TestHalvorenConfigSites)
#include "tst_halvorenconfigsites.moc"
