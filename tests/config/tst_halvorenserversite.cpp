/*
 * Checks what a server site answers about its tunnels, ports, ciphers and remote servers, and what
 * it puts into the record for the front end. A small configuration is written to a temporary
 * directory and its path is stored in QSettings; the helpers then build sites through the
 * factories of HalvorenServerSite, with a new BackendSettings object in each helper. The link
 * between test and site is therefore the stored settings and the files on disk, so both must be in
 * place before a site is made. Most expectations are literal values that match the generated
 * files, while two tests compare each listed site with the JSON files themselves. A change to the
 * generated files usually means a change to the expected ports, hosts and orders further down.
 */
#include "support/testsupport.h"

#include "config/backendsettings.h"
#include "config/configjson.h"
#include "config/halvorenserversite.h"
#include "config/localconfigsource.h"
#include "config/openconnectjson.h"
#include "config/serversiteportfilter.h"
#include "config/serversiteprotocolfilter.h"
#include "config/wireguardjson.h"
#include "engines/openvpn/remote.h"
#include "engines/wireguard/wireguardconfig.h"
#include "fixtures/configbuilder.h"
#include "fixtures/logcapture.h"
#include "model/connectvia.h"
#include "model/countrycode.h"
#include "model/tunneltype.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QSettings>
#include <QTemporaryDir>

#include <memory>

using Protocol = ServerSiteProperties::Protocol;
// QTest::addColumn() and QFETCH() need types known to Qt's meta-type system. The proxy type is a
// column of openVpnConnectVia_data(), and the cipher is the element type of the list column in
// defaultCipher_data().
Q_DECLARE_METATYPE(ServerSiteProperties::ProxyType)
Q_DECLARE_METATYPE(OpenVpnConfigCipher)

namespace {
// These are protocol values. ConnectVia::UDP() is something else, a pointer that the tests
// dereference, and supportedCiphers() accepts either kind, so the argument decides which overload
// is tested.
const ServerSiteProperties::Protocol UDP = ServerSiteProperties::UDP;
const ServerSiteProperties::Protocol TCP = ServerSiteProperties::TCP;

// The files of a small configuration made by the test. Dallas has
// everything; Austin has a TCP file and an OpenConnect entry without
// servers; Houston has WireGuard ports but no servers; Toronto has
// OpenConnect without ports.
QMap<QString, QByteArray> generatedMembers()
{
    QMap<QString, QByteArray> files;
    // Austin's row names a UDP file that is not among the generated files, which leaves the city
    // with TCP only. Toronto's row stops after six fields, so it also tests reading a row that has
    // no coordinates and no shadowsocks column.
    files["configs2.csv"] = "COUNTRY;CITY;UDP;TCP;STEALTH;BITTORRENT;LATITUDE;LONGITUDE;SHADOWSOCKS\n"
                            "USA;Dallas;USA-Dallas-UDP.ovpn;USA-Dallas-TCP.ovpn;no;yes;32.7767;-96.7970;yes\n"
                            "USA;Austin;USA-Austin-UDP.ovpn;USA-Austin-TCP.ovpn;no;no;30.2672;-97.7431;no\n"
                            "CAN;Toronto;CAN-Toronto-UDP.ovpn;CAN-Toronto-TCP.ovpn;yes;no\n";
    // Only three of these lines count as remote servers in remoteLines(): extra blanks are
    // accepted, while "remote-random", "remote-cert-tls", the upper-case keyword and the commented
    // line are passed over. The first host comes twice, with different ports, to show that
    // repeated hosts are kept.
    files["USA-Dallas-UDP.ovpn"] = "client\n"
                                   "proto udp\n"
                                   "remote udp-dal-1.example 1194\n"
                                   "   remote   udp-dal-2.example   1194  \n"
                                   "remote-random\n"
                                   "remote-cert-tls server\n"
                                   "REMOTE upper.example 1194\n"
                                   "# remote commented.example 1194\n"
                                   "remote udp-dal-1.example 443\n";
    files["USA-Dallas-TCP.ovpn"] = "client\nproto tcp\nremote tcp-dal.example 443\n";
    files["USA-Austin-TCP.ovpn"] = "client\nproto tcp\nremote tcp-aus.example 443\n";
    files["CAN-Toronto-UDP.ovpn"] = "client\nremote udp-tor.example 1194\n";
    files["CAN-Toronto-TCP.ovpn"] = "client\nremote tcp-tor.example 443\n";
    // Dedicated sites use these two fixed names in place of the names from a CSV row. A protocol
    // that is filtered out or switched off gets the same name with ".off" appended, and no such
    // file is generated.
    files["dedicated-udp.conf"] = "client\nproto udp\n";
    files["dedicated-tcp.conf"] = "client\nproto tcp\n";
    files["ta.key"] = "key\n";
    // The defaults hold two UDP offers (1194, 443) and two TCP offers (443, 1443). Dallas has its
    // own list with TCP placed before UDP, so a result in UDP-first order can be told from one in
    // file order. Dallas has no shadowsocks entries of its own, yet the tests expect port 8388 for
    // it, which is the default entry.
    files["config5.json"] = R"({
        "default": {
            "supportedCiphers": [
                {"protocol": "UDP", "port": 1194, "cipher": "AES-256-GCM", "ciphers": ["AES-256-GCM", "AES-128-GCM"],
                 "auth": "SHA512", "tlskey": "ta.key", "default": true},
                {"protocol": "UDP", "port": 443, "cipher": "AES-128-GCM", "ciphers": ["AES-128-GCM"], "auth": "SHA256"},
                {"protocol": "TCP", "port": 443, "cipher": "AES-256-GCM", "ciphers": ["AES-256-GCM"], "auth": "SHA512",
                 "stunnel-port": 8443},
                {"protocol": "TCP", "port": 1443, "ciphers": ["AES-256-GCM"], "auth": "SHA512",
                 "scrambleMethod": "xormask", "scrambleMask": "h"}
            ],
            "supportedShadowShocksConfigs": [{"pass": "", "serverPort": 8388}]
        },
        "serverSites": {"USA": {"Dallas": {"supportedCiphers": [
            {"protocol": "TCP", "port": 80, "ciphers": ["AES-256-GCM"], "auth": "SHA512"},
            {"protocol": "UDP", "port": 1194, "ciphers": ["AES-256-GCM", "CHACHA20-POLY1305"], "auth": "SHA512"}
        ]}}}
    })";
    // Each city covers one case of the server choice: Dallas has two servers and two ports,
    // Toronto has no ports and so gets the default 8443, and Austin has an empty server list and
    // so gets the host SERVERNOTFOUND.
    files["openconnect.json"] = R"({
        "default": {"port": 8443},
        "serverSites": {
            "USA": {"Dallas": {"servers": ["oc-dal-1.example", "oc-dal-2.example"], "protocols": ["UDP", "TCP"],
                               "ports": [443, 4443]},
                    "Austin": {"servers": [], "protocols": ["TCP"]}},
            "CAN": {"Toronto": {"servers": ["oc-tor.example"], "protocols": ["TCP"]}}
        }
    })";
    // Austin has a server but no ports and Houston has ports but no server, which gives the two
    // different error hosts PORTNOTFOUND and SERVERNOTFOUND. Mexico City and Houston appear in no
    // other file, so only the WireGuard list can bring them into the merged result.
    files["wireguard.json"] = R"({
        "serverSites": {
            "USA": {"Dallas": {"servers": ["wg-dal-1.example", "wg-dal-2.example"], "ports": [1443]},
                    "Austin": {"servers": ["wg-aus.example"]},
                    "Houston": {"ports": [1443]}},
            "MEX": {"Mexico City": {"servers": ["wg-mex.example"], "ports": [51820]}}
        }
    })";
    // The defaults and Dallas share no port in either list. A test can therefore tell from a
    // single port whether an answer came from the city entry or from the defaults.
    files["wstunnel.json"] = R"({
        "default": {"ports": [8080], "remote-openvpn-ports": [443]},
        "serverSites": {"USA": {"Dallas": {"ports": [80, 8081], "remote-openvpn-ports": [1194]}}}
    })";
    return files;
}

// Writes the given files into the directory and makes it the configured one. The caller keeps the
// directory alive for as long as its sites are used, because a QTemporaryDir normally deletes its
// files when it is destroyed.
QString installGenerated(const QTemporaryDir& dir, const QMap<QString, QByteArray>& members = generatedMembers())
{
    TestSupport::ConfigBuilder builder;
    for (auto it = members.cbegin(); it != members.cend(); ++it) {
        builder.set(it.key(), it.value());
    }
    // QVERIFY() returns without a value on failure, so it can't be used in a function that returns
    // a string. Ending the program is also reasonable here, since the tests depend on these files.
    if (!builder.writeDirectory(dir.path())) {
        qFatal("Cannot write the test configuration");
    }
    // The path is stored only once the files are complete. BackendSettings objects made afterwards
    // report it as configDir(), which is how the helpers below find the configuration.
    QSettings().setValue("config/configDir", dir.path());
    return dir.path();
}

// A public OpenVPN site of the installed configuration with its offers and
// shadowsocks entries from "config5.json".
HalvorenServerSite publicOpenVpnSite(const QString& country, const QString& city, const QString& udpFile,
                                     const QString& tcpFile, bool shadowSocks = true)
{
    // The offers are looked up by country and city, independently of the file names, so a test can
    // combine Dallas's offers with a missing file. The location is the same for whichever city is
    // asked for; mergeOfPublicLists() uses it to recognise the fields of the first Dallas.
    BackendSettings settings;
    const ConfigJson json(settings);
    return HalvorenServerSite::publicOpenVpnServerSite(
        country, city, udpFile, tcpFile, false, false, settings.configDir(), json.getCipherListFromJson(country, city),
        shadowSocks ? json.getShadowSocksListConfigFromJson(country, city) : QList<ShadowSocksConfig>(),
        GeoLocation(32.7767, -96.797, QString()), settings);
}

// The site with the most complete data: both OpenVPN files exist, and it has its own offers and a
// websocket-tunnel entry. As with the other helpers, the configuration must be installed before
// the call.
HalvorenServerSite dallas()
{
    return publicOpenVpnSite("USA", "Dallas", "USA-Dallas-UDP.ovpn", "USA-Dallas-TCP.ovpn");
}

// Passes an empty location and makes the site without checking that the city is in
// "openconnect.json".
HalvorenServerSite openConnectSite(const QString& country, const QString& city)
{
    BackendSettings settings;
    return HalvorenServerSite::publicOpenConnectServerSite(country, city, settings.configDir(), GeoLocation(),
                                                           settings);
}

// Makes a site even for a city that "wireguard.json" does not list; the "unknown city" row of
// wireGuardServer_data() depends on that. The empty location lets a test see the country's
// location being used in its place.
HalvorenServerSite wireGuardSite(const QString& country, const QString& city)
{
    BackendSettings settings;
    return HalvorenServerSite::publicWireGuardServerSite(country, city, settings.configDir(), GeoLocation(), settings);
}

// An empty protocol and port 0 mean that nothing is filtered, which the display text shows as
// "Any". The comment takes the place of the city name. The default ports 51821 and 7000 differ on
// purpose from the general defaults 9443 and 8443, so an answer shows which of the two was used.
HalvorenServerSite dedicatedSite(const QString& comment = "Office", const QString& ip = "203.0.113.7",
                                 const QString& protocol = QString(), int port = 0, bool wireGuard = true,
                                 int wireGuardPort = 51821, bool openConnect = true, int openConnectPort = 7000,
                                 bool openVpn = true)
{
    BackendSettings settings;
    return HalvorenServerSite::userCustomDedicatedServerSite(
        "USA", comment, ip, settings.configDir(), ServerSiteProtocolFilter(protocol), ServerSitePortFilter(port),
        wireGuard, wireGuardPort, openConnect, openConnectPort, openVpn, "wg-key");
}

// Builds one offer whose cipher is also the single entry of its cipher list. The last argument
// follows from the mask: it is true exactly when a mask is given, so a test can't make an offer
// where the two disagree.
OpenVpnConfigCipher offer(const QString& protocol, int port, const QString& cipher = "AES-256-GCM",
                          const QString& auth = "SHA512", bool isDefault = false,
                          const QString& scrambleMask = QString())
{
    return OpenVpnConfigCipher(cipher, QList<QString>{cipher}, protocol, port, auth, QString(), QString(), isDefault,
                               QString(), scrambleMask, 0, !scrambleMask.isEmpty());
}

// Takes the offers from the test rather than from "config5.json". The Dallas file names keep both
// protocols available, so the result depends on the offers and not on a missing file.
HalvorenServerSite siteWithOffers(const QList<OpenVpnConfigCipher>& offers,
                                  const QList<ShadowSocksConfig>& shadowSocks = {})
{
    BackendSettings settings;
    return HalvorenServerSite::publicOpenVpnServerSite("USA", "Dallas", "USA-Dallas-UDP.ovpn", "USA-Dallas-TCP.ovpn",
                                                       false, false, settings.configDir(), offers, shadowSocks,
                                                       GeoLocation(), settings);
}

// Keeps order and repetitions, so comparing the port lists also checks the order in which a site
// returns its offers.
QList<int> portsOf(const QList<OpenVpnConfigCipher>& offers)
{
    QList<int> ports;
    for (const OpenVpnConfigCipher& cipher : offers) {
        ports.append(cipher.getPort());
    }
    return ports;
}

// Reads the pointers without taking ownership of them. Comparing names keeps the expected values
// in the tables readable and also checks the order.
QStringList namesOf(const QList<ConnectVia*>& connectVias)
{
    QStringList names;
    for (const ConnectVia* connectVia : connectVias) {
        names.append(connectVia->getName());
    }
    return names;
}

// Keeps repeated ids, which lets mergeOfPublicLists() see that two sites with the same id both
// survive a merge.
QStringList idsOf(const QList<HalvorenServerSite>& sites)
{
    QStringList ids;
    for (const HalvorenServerSite& site : sites) {
        ids.append(site.getId());
    }
    return ids;
}

// A site hands out a Remote without a parent, as wireGuardServer() checks, so nothing else deletes
// it. Wrapping the result at once frees it even when a failing QVERIFY() or QCOMPARE() leaves the
// function early.
std::unique_ptr<Remote> owned(Remote* remote)
{
    return std::unique_ptr<Remote>(remote);
}

// A file that is missing, unreadable or not valid JSON gives an empty object, so to the callers it
// looks the same as a file that lists no cities.
QJsonObject installedJson(const QString& name)
{
    QFile file(BackendSettings().configDir().absoluteFilePath(name));
    return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
}

// A missing key turns into an empty object at each step, so the chain needs no checks. An unknown
// city and a city with an empty entry therefore look the same here; where the difference matters,
// the caller has to use contains().
QJsonObject cityOf(const QJsonObject& root, const QString& country, const QString& city)
{
    return root.value("serverSites").toObject().value(country).toObject().value(city).toObject();
}

// A missing or non-array value gives an empty list, which matches what a site returns for a city
// without ports. An element that is not a number would become 0.
QList<int> intsOf(const QJsonValue& value)
{
    QList<int> ints;
    for (const QJsonValue& element : value.toArray()) {
        ints.append(element.toInt());
    }
    return ints;
}
} // namespace

// Qt Test runs each private slot as a test, and a slot named like a test plus "_data" fills its
// table. The tests share one temporary directory whose path stays the same, so sites stored in
// table rows still point to existing files after init() has written the configuration again.
class TestHalvorenServerSite : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // Every public site of the installed configuration as the back end
    // lists them: the rows of "configs2.csv", then the OpenConnect and
    // WireGuard cities merged in.
    QList<HalvorenServerSite> installedPublicSites()
    {
        BackendSettings settings;
        QFile csv(settings.configDir().absoluteFilePath("configs2.csv"));
        // An empty list does not hide the failure, because both callers check the ids or the
        // number of sites before they look at single sites.
        if (!csv.open(QIODevice::ReadOnly)) {
            return {};
        }
        const ConfigJson json(settings);
        QList<HalvorenServerSite> openVpn;
        // Trimming removes a carriage return left by Windows line ends. The text after the last
        // newline is empty and splits into a single empty field, so the size check below drops it.
        for (const QByteArray& line : csv.readAll().split('\n')) {
            const QStringList fields = QString::fromUtf8(line).trimmed().split(';');
            // Fields 0 to 5 are read below without further checks, so a shorter line has to be
            // skipped here. The heading has enough fields and is recognised by its first one.
            if (fields.size() < 6 || fields.at(0).toUpper() == "COUNTRY") {
                continue;
            }
            // The ninth field is optional. Toronto's row has six fields and gets no shadowsocks
            // entries, while Dallas's row has nine and ends in "yes".
            const bool shadowSocks = fields.size() >= 9 && fields.at(8).toUpper() == "YES";
            openVpn.append(HalvorenServerSite::publicOpenVpnServerSite(
                fields.at(0), fields.at(1), fields.at(2), fields.at(3), fields.at(4).toUpper() == "YES",
                fields.at(5).toUpper() == "YES", settings.configDir(),
                json.getCipherListFromJson(fields.at(0), fields.at(1)),
                shadowSocks ? json.getShadowSocksListConfigFromJson(fields.at(0), fields.at(1))
                            : QList<ShadowSocksConfig>(),
                GeoLocation(), settings));
        }
        // The OpenVPN sites go first and decide the order of the result. With the generated files
        // the OpenConnect list adds no new city, because its three cities already have CSV rows,
        // and the WireGuard list adds Mexico City and Houston.
        return HalvorenServerSite::mergePublicServerSiteLists(
            openVpn, OpenConnectJson(settings.configDir()).getServerSites(settings),
            WireGuardJson(settings).getServerSites(settings));
    }

    // What each site answers, against the files themselves.
    void checkSiteAgainstFiles(HalvorenServerSite site)
    {
        // The expected values are read from the JSON files here, separately from the site, so the
        // check works for the generated and the shipped configuration alike. A failing check only
        // leaves this function; the caller has to ask QTest::currentTestFailed() to stop its loop.
        const QDir dir = BackendSettings().configDir();
        const QString country = site.getCountryCode();
        const QString city = site.getCityName();
        const QString context = site.getId();
        const QJsonObject openConnect = installedJson("openconnect.json");
        const QJsonObject wireGuard = installedJson("wireguard.json");
        const QJsonObject wsTunnel = installedJson("wstunnel.json");
        // Being listed is what counts, even with an empty entry: Austin has no OpenConnect servers
        // and still supports the tunnel. cityOf() could not show this, since it returns an empty
        // object for an unlisted city too.
        const bool inOpenConnect = openConnect.value("serverSites").toObject().value(country).toObject().contains(city);
        const bool inWireGuard = wireGuard.value("serverSites").toObject().value(country).toObject().contains(city);

        // Built in the order UDP, TCP, because supportedProtocols() is compared as a list and must
        // return them in that order.
        QList<Protocol> protocols;
        if (site.getOpenVpnConfigFile(UDP).isFile()) {
            protocols.append(UDP);
        }
        if (site.getOpenVpnConfigFile(TCP).isFile()) {
            protocols.append(TCP);
        }
        // An empty name is allowed because a refused file name leaves an empty QFileInfo.
        // Otherwise the file has to lie directly in the configuration directory, not below or
        // beside it.
        QVERIFY2(site.getOpenVpnConfigFile(UDP).fileName().isEmpty()
                     || site.getOpenVpnConfigFile(UDP).absolutePath() == dir.absolutePath(),
                 qPrintable(context));
        QCOMPARE(site.supportedProtocols(), protocols);
        // One existing file is enough for OpenVPN. Austin, for example, has only its TCP file and
        // still counts as supported.
        QCOMPARE(site.isTunnelSupported(*TunnelType::OPENVPN243()), !protocols.isEmpty());
        QCOMPARE(site.isTunnelSupported(*TunnelType::OPENCONNECT()), inOpenConnect);
        QCOMPARE(site.isTunnelSupported(*TunnelType::WIREGUARD()), inWireGuard);
        QVERIFY(!site.isTunnelSupported(*TunnelType::IPSEC()));

        // The plain protocol names are right only for a direct connection, which is what the
        // cleared settings give. With a proxy set, a site that has a TCP file would answer with
        // one of the proxy names.
        QStringList connectVias;
        for (const Protocol protocol : protocols) {
            connectVias.append(ServerSiteProperties::protocolToString(protocol));
        }
        QCOMPARE(namesOf(site.supportedOpenVpnConnectVia()), connectVias);

        // The offers of each protocol in file order.
        // Sites of the OpenConnect and WireGuard lists have no offers.
        BackendSettings settings;
        // The name "openvpn-udp.conf.off" marks a site that was made from the OpenConnect or
        // WireGuard list. Such a site is expected to have no offers, so the lookup in
        // "config5.json" is skipped for it.
        const QList<OpenVpnConfigCipher> offers = site.getOpenVpnConfigFile(UDP).fileName() == "openvpn-udp.conf.off"
            ? QList<OpenVpnConfigCipher>()
            : ConfigJson(settings).getCipherListFromJson(country, city);
        for (const Protocol protocol : {UDP, TCP}) {
            QList<int> expected;
            for (const OpenVpnConfigCipher& cipher : offers) {
                if (cipher.getProtocol() == ServerSiteProperties::protocolToString(protocol)) {
                    expected.append(cipher.getPort());
                }
            }
            QCOMPARE(portsOf(site.supportedCiphers(protocol)), expected);
        }

        const QJsonObject openConnectCity = cityOf(openConnect, country, city);
        // The connect ways must follow the order of the "protocols" array, so Dallas gives UDP and
        // then TCP.
        if (inOpenConnect) {
            QStringList ways;
            for (const QJsonValue& protocol : openConnectCity.value("protocols").toArray()) {
                ways.append(protocol.toString());
            }
            QCOMPARE(namesOf(site.supportedOpenConnectConnectVia()), ways);
            const auto remote = owned(site.getOpenConnectServer(TCP));
            const QJsonArray servers = openConnectCity.value("servers").toArray();
            // Which server is returned can change from call to call, so membership in the list is
            // checked and not one host. An empty list has one fixed answer, the host
            // SERVERNOTFOUND.
            QVERIFY2(servers.isEmpty() ? remote->getHost() == "SERVERNOTFOUND"
                                       : servers.contains(remote->getHost()),
                     qPrintable(context));
            // Without ports of its own a city uses the default port of the file. For Toronto that
            // is 8443, while for Dallas either 443 or 4443 is right.
            const QList<int> ports = intsOf(openConnectCity.value("ports"));
            QVERIFY(ports.isEmpty() ? remote->getPort() == OpenConnectJson(dir).getOpenConnectDefaultPort()
                                    : ports.contains(remote->getPort()));
            QCOMPARE(remote->getProtocol(), "TCP");
        }

        const QJsonObject wireGuardCity = cityOf(wireGuard, country, city);
        // This is compared for each site, with or without WireGuard: a city missing from the file
        // gives an empty list on both sides.
        QCOMPARE(site.getWireguardRemotePortList(), intsOf(wireGuardCity.value("ports")));
        if (inWireGuard) {
            // Port 0 asks for any of the city's ports, so no warning about an unlisted port is
            // expected here.
            const auto remote = owned(site.getWireguardServer(0));
            const QJsonArray servers = wireGuardCity.value("servers").toArray();
            const QList<int> ports = intsOf(wireGuardCity.value("ports"));
            // A missing server list takes precedence: a city with neither servers nor ports is
            // expected to give SERVERNOTFOUND. In both error cases the port is 9443.
            if (servers.isEmpty() || ports.isEmpty()) {
                QCOMPARE(remote->getHost(), servers.isEmpty() ? "SERVERNOTFOUND" : "PORTNOTFOUND");
                QCOMPARE(remote->getPort(), 9443);
            } else {
                QVERIFY2(servers.contains(remote->getHost()), qPrintable(context));
                QVERIFY(ports.contains(remote->getPort()));
            }
            QCOMPARE(remote->getProtocol(), "UNDEFINED");
        }

        const QJsonObject wsTunnelCity = cityOf(wsTunnel, country, city);
        // The two lists answer different questions: "ports" are the ports of the websocket tunnel
        // itself, and "remote-openvpn-ports" are the OpenVPN ports that can be used through it.
        QCOMPARE(site.getWsTunnelRemotePortList(), intsOf(wsTunnelCity.value("ports")));
        QCOMPARE(site.getWsTunnelSupportedPortList(), intsOf(wsTunnelCity.value("remote-openvpn-ports")));

        const ServerSiteDetails details = site.toServerSiteDetails();
        QCOMPARE(details.getId(), context);
        QCOMPARE(details.isTunnelSupported(*TunnelType::OPENVPN243()), !protocols.isEmpty());
        QCOMPARE(details.isOpenConnectSupported(), inOpenConnect);
        QCOMPARE(details.isWireGuardSupported(), inWireGuard);
        // contains() counts as 0 or 1 here, so the offers of a protocol without a file drop out.
        // With two UDP offers, two TCP offers and only a TCP file, the record must hold 2 * 0 + 2
        // * 1 = 2 entries.
        QCOMPARE(details.getOpenVpnConnectionDetails().getOpenVpnConnectionDetails().size(),
                 protocols.isEmpty() ? 0 : site.supportedCiphers(UDP).size() * protocols.contains(UDP)
                         + site.supportedCiphers(TCP).size() * protocols.contains(TCP));
    }

    // Each test and each table starts from the generated configuration
    // and otherwise empty settings.
    void fresh()
    {
        // The settings are cleared first because installGenerated() stores the directory in them.
        // In the other order the path would be lost again.
        TestSupport::clearSettings();
        installGenerated(m_dir);
    }

private slots:
    // Qt Test calls this before each test and each table row, but only after the table has been
    // filled. A table that builds sites therefore calls fresh() itself.
    void init()
    {
        fresh();
    }

    void nullSite()
    {
        HalvorenServerSite site;
        // Country and city are both empty, so only the separator of the id remains.
        QCOMPARE(site.getId(), "-");
        for (const TunnelType* type : TunnelType::tunnelTypes()) {
            QVERIFY2(!site.isTunnelSupported(*type), qPrintable(type->getName()));
        }
        QVERIFY(site.supportedOpenVpnConnectVia().isEmpty());
        QVERIFY(site.supportedOpenConnectConnectVia().isEmpty());
        // Even an empty site reads the installed default from "openconnect.json", here 8443. The
        // second half of the test shows the value used when no configuration is installed.
        QCOMPARE(site.getDedicatedOpenConnectPort(), 8443);
        QCOMPARE(site.getDedicatedWireGuardPort(), 9443);
        QVERIFY(site == HalvorenServerSite());

        // With nothing installed nothing is read from the working directory.
        TestSupport::clearSettings();
        LogCapture log;
        // The capture is already active when the site is made and asked, so a message about a
        // missing directory or an unreadable file would be seen.
        QCOMPARE(HalvorenServerSite().getDedicatedOpenConnectPort(), 22);
        QVERIFY(log.matching("configDir").isEmpty());
        QVERIFY(log.matching("can not read").isEmpty());
    }

    // The id is the country code followed by the city for public sites and by the address for
    // dedicated ones. The comment "Office" does not become part of it, so renaming a dedicated
    // site leaves its id as it was.
    void ids_data()
    {
        fresh();
        QTest::addColumn<HalvorenServerSite>("site");
        QTest::addColumn<QString>("id");
        QTest::newRow("public") << dallas() << "USA-Dallas";
        QTest::newRow("openconnect") << openConnectSite("CAN", "Toronto") << "CAN-Toronto";
        QTest::newRow("dedicated") << dedicatedSite("Office", "203.0.113.7") << "USA-203.0.113.7";
        QTest::newRow("dedicated host name") << dedicatedSite("Office", "vpn.example") << "USA-vpn.example";
    }

    void ids()
    {
        QFETCH(HalvorenServerSite, site);
        QFETCH(QString, id);
        QCOMPARE(site.getId(), id);
    }

    // Only the public OpenVPN sites take the pin and the favourite when they
    // are made; the others wait for refresh().
    void pinsAndFavourites()
    {
        // The pin and the favourite are stored under the site id. dallas() makes its own
        // BackendSettings object, so it sees these values only because they are stored before the
        // call.
        BackendSettings settings;
        settings.setPinnedIP("USA-Dallas", QHostAddress("198.51.100.4"));
        settings.setHasPinnedIP("USA-Dallas", true);
        settings.setHasFavorite("USA-Dallas");

        HalvorenServerSite openVpn = dallas();
        QCOMPARE(openVpn.pinnedIp(), QHostAddress("198.51.100.4"));
        QVERIFY(openVpn.isPinnedIpEnabled());
        QVERIFY(openVpn.hasFavorite());

        // This site has the same id as the OpenVPN one, so the stored pin applies to it as well.
        // The checks before refresh() make sure that the values really arrive with that call.
        HalvorenServerSite wireGuard = wireGuardSite("USA", "Dallas");
        QVERIFY(wireGuard.pinnedIp().isNull());
        QVERIFY(!wireGuard.hasPinnedIp());
        QVERIFY(!wireGuard.isPinnedIpEnabled());
        QVERIFY(!wireGuard.hasFavorite());
        wireGuard.refresh(settings);
        QCOMPARE(wireGuard.pinnedIp(), QHostAddress("198.51.100.4"));
        QVERIFY(wireGuard.isPinnedIpEnabled());
        QVERIFY(wireGuard.hasFavorite());

        // The same site but for the favourite is another site.
        HalvorenServerSite other = openVpn;
        QVERIFY(other == openVpn);
        // Only the copy is refreshed after the favourite is removed. The first site keeps the
        // value it took when it was made, so the two now differ in this one field.
        settings.forgetHasFavorite("USA-Dallas");
        other.refresh(settings);
        QVERIFY(other != openVpn);
    }

    void dedicatedSites()
    {
        BackendSettings settings;
        // Stored before the sites are built, so that the first one offers TCP_WITH_CUSTOM_PROXY
        // although it has files for both protocols.
        settings.setProxySettings(ServerSiteProperties::PROXY_CUSTOM);

        // Both protocols, every default offer and the default shadowsocks entry.
        HalvorenServerSite any = dedicatedSite();
        QCOMPARE(any.supportedProtocols(), QList<Protocol>({UDP, TCP}));
        QCOMPARE(portsOf(any.supportedCiphers(UDP)), QList<int>({1194, 443}));
        QCOMPARE(any.supportedOpenConnectProtocols(), QList<Protocol>({UDP, TCP}));
        QCOMPARE(any.getSupportedLocalShadowSocksPorts(), QSet<int>({8388}));
        // The factory for dedicated sites is given no location, so the site uses that of its
        // country.
        QCOMPARE(any.getLocation(), CountryCode::findByIsoCode("USA")->getLocation());
        QCOMPARE(namesOf(any.supportedOpenVpnConnectVia()), QStringList({"TCP_WITH_CUSTOM_PROXY"}));
        QVERIFY(!any.isServerManagedServer());
        QCOMPARE(any.getDedicatedWireGuardPrivateKey(), QByteArray("wg-key"));
        QCOMPARE(any.getDedicatedOpenConnectPort(), 7000);

        // Filters narrow files, offers and OpenConnect protocols alike.
        HalvorenServerSite tcp443 = dedicatedSite("Office", "203.0.113.7", "TCP", 443);
        // The default offers are UDP 1194, UDP 443, TCP 443 and TCP 1443. The protocol filter
        // removes the UDP offer on port 443 even though its port fits, and the port filter removes
        // TCP 1443, which leaves one offer.
        QCOMPARE(tcp443.supportedProtocols(), QList<Protocol>({TCP}));
        QCOMPARE(tcp443.getOpenVpnConfigFile(UDP).fileName(), "dedicated-udp.conf.off");
        QCOMPARE(portsOf(tcp443.supportedCiphers(TCP)), QList<int>({443}));
        QVERIFY(tcp443.supportedCiphers(UDP).isEmpty());
        QCOMPARE(tcp443.supportedOpenConnectProtocols(), QList<Protocol>({TCP}));
        QCOMPARE(tcp443.getDedicatedIpProtocol(), "TCP");
        QCOMPARE(tcp443.getDedicatedIpOpenVpnPort(), 443);

        // OpenVPN off: both names switched off whatever the filter says.
        HalvorenServerSite noOpenVpn = dedicatedSite("Office", "203.0.113.7", QString(), 0, false, 51821, false, 7000,
                                                     false);
        // With OpenVPN, OpenConnect and WireGuard off, the unfiltered protocol setting must not
        // bring a protocol back. The websocket tunnel still counts as supported, because a
        // dedicated site answers that from the defaults of "wstunnel.json".
        QVERIFY(!noOpenVpn.isTunnelSupported(*TunnelType::OPENVPN243()));
        QVERIFY(noOpenVpn.supportedProtocols().isEmpty());
        QCOMPARE(noOpenVpn.getOpenVpnConfigFile(TCP).fileName(), "dedicated-tcp.conf.off");
        QVERIFY(!noOpenVpn.isOpenConnectSupported());
        QVERIFY(noOpenVpn.supportedOpenConnectProtocols().isEmpty());
        QVERIFY(!noOpenVpn.isWireGuardSupported());
        QVERIFY(noOpenVpn.isWsTunnelSupported());

        // A negative OpenConnect port is the installed default port.
        const HalvorenServerSite defaultPort
            = dedicatedSite("Office", "203.0.113.7", QString(), 0, true, 51821, true, -1);
        // The default 8443 comes from "openconnect.json", so this check depends on the generated
        // file being installed.
        QCOMPARE(defaultPort.getDedicatedOpenConnectPort(), 8443);
        QVERIFY(HalvorenServerSite::serverManagedDedicatedServerSite(
                    "USA", "Office", "203.0.113.7", settings.configDir(), ServerSiteProtocolFilter(),
                    ServerSitePortFilter(), true, 1, true, 2, true, {})
                    .isServerManagedServer());
    }

    // The text names a port only for a tunnel that is switched on, with OpenConnect before
    // WireGuard. With no tunnel a single dash takes the place of the ports, which is why the port
    // numbers of those rows do not appear in the text.
    void displayInfo_data()
    {
        fresh();
        QTest::addColumn<HalvorenServerSite>("site");
        QTest::addColumn<QString>("text");
        QTest::newRow("example") << dedicatedSite("Office", "203.0.113.7", QString(), 0, true, 51820, false)
                                 << "Office (203.0.113.7 / Protocol: Any / OpenVpn Port: Any / WireGuard Port: 51820)";
        QTest::newRow("every tunnel")
            << dedicatedSite("Home", "vpn.example", "TCP", 443, true, 51820, true, 8443)
            << "Home (vpn.example / Protocol: TCP / OpenVpn Port: 443 / OpenConnect Port: 8443 / WireGuard Port: "
               "51820)";
        QTest::newRow("no tunnel") << dedicatedSite("Office", "203.0.113.7", QString(), 0, false, 1, false, 1, false)
                                   << "Office (203.0.113.7 / Protocol: Any / -)";
        // Placeholders in the user's text stay as typed.
        QTest::newRow("placeholders in the comment")
            << dedicatedSite("50%3 of %1", "203.0.113.7", QString(), 0, false, 1, false, 1, false)
            << "50%3 of %1 (203.0.113.7 / Protocol: Any / -)";
        // QString::arg() replaces the lowest-numbered marker in the whole string, including text
        // inserted earlier. Filling in the values one call after another could therefore replace
        // "%4" inside the address with a later value.
        QTest::newRow("placeholders in the address")
            << dedicatedSite("Office", "%4.example", QString(), 0, false, 1, false, 1, false)
            << "Office (%4.example / Protocol: Any / -)";
    }

    void displayInfo()
    {
        QFETCH(HalvorenServerSite, site);
        QFETCH(QString, text);
        QCOMPARE(site.getDedicatedIpDisplayInfo(), text);
    }

    // Whatever does not read as an IPv4 or IPv6 address counts as a host name. The rows hold only
    // plain values, so this table needs no installed configuration.
    void dedicatedIpAHostName_data()
    {
        QTest::addColumn<QString>("ip");
        QTest::addColumn<bool>("hostName");
        QTest::newRow("IPv4") << "203.0.113.7" << false;
        QTest::newRow("IPv6") << "2001:db8::7" << false;
        QTest::newRow("host name") << "vpn.example" << true;
        QTest::newRow("empty") << "" << true;
    }

    void dedicatedIpAHostName()
    {
        QFETCH(QString, ip);
        QFETCH(bool, hostName);
        QCOMPARE(dedicatedSite("Office", ip).isDedicatedIpAHostName(), hostName);
    }

    void mergeOfPublicLists()
    {
        // The second Dallas has the same id but names files that don't exist. It shows that the
        // merge does not drop repeated OpenVPN sites and that only the first match receives the
        // flags of the other lists.
        HalvorenServerSite secondDallas = publicOpenVpnSite("USA", "Dallas", "missing-UDP.ovpn", "missing-TCP.ovpn");
        const QList<HalvorenServerSite> merged = HalvorenServerSite::mergePublicServerSiteLists(
            {dallas(), secondDallas,
             publicOpenVpnSite("CAN", "Toronto", "CAN-Toronto-UDP.ovpn", "CAN-Toronto-TCP.ovpn")},
            {openConnectSite("CAN", "Toronto"), openConnectSite("USA", "Austin"), openConnectSite("USA", "Dallas")},
            {wireGuardSite("MEX", "Mexico City"), wireGuardSite("USA", "Austin"), wireGuardSite("USA", "Dallas")});
        // The OpenVPN sites keep their order and come first. Austin is new in the OpenConnect list
        // and is appended; the WireGuard list then finds that Austin and only adds its flag, so
        // Mexico City is the one new entry from there.
        QCOMPARE(idsOf(merged),
                 QStringList({"USA-Dallas", "USA-Dallas", "CAN-Toronto", "USA-Austin", "MEX-Mexico City"}));

        // The first Dallas takes both flags and keeps its own fields.
        const HalvorenServerSite& first = merged.at(0);
        QVERIFY(first.isTunnelSupported(*TunnelType::OPENVPN243()));
        QVERIFY(first.isOpenConnectSupported());
        QVERIFY(first.isWireGuardSupported());
        // The merged-in sites have an empty location, so these coordinates show that the first
        // site's own fields were not overwritten.
        QCOMPARE(first.getLocation(), GeoLocation(32.7767, -96.797, QString()));
        // Equality with the site from before the merge shows that nothing in it was changed.
        QVERIFY(merged.at(1) == secondDallas);
        QVERIFY(!merged.at(1).isOpenConnectSupported());

        QVERIFY(merged.at(2).isOpenConnectSupported());
        QVERIFY(!merged.at(2).isWireGuardSupported());

        // An OpenConnect city keeps its switched-off OpenVPN files even
        // where the configuration has a file for it.
        const HalvorenServerSite& austin = merged.at(3);
        QVERIFY(austin.isOpenConnectSupported());
        QVERIFY(austin.isWireGuardSupported());
        QVERIFY(!austin.isTunnelSupported(*TunnelType::OPENVPN243()));

        QVERIFY(HalvorenServerSite::mergePublicServerSiteLists({}, {}, {}).isEmpty());
    }

    void userWireGuardFile()
    {
        // The site is made from the text of a WireGuard file alone: the endpoint gives the address
        // in the id and the port, the interface section gives the private key, and the name takes
        // the place of the city.
        const WireGuardConfig config("USA", "My server",
                                     "[Interface]\nPrivateKey = cHJpdmF0ZQ==\nAddress = 10.0.0.2/32\n\n"
                                     "[Peer]\nPublicKey = cHVibGlj\nAllowedIPs = 0.0.0.0/0\n"
                                     "Endpoint = 203.0.113.9:51821\n");
        HalvorenServerSite site = HalvorenServerSite::createFromWireguardConfig(config);
        QCOMPARE(site.getId(), "USA-203.0.113.9");
        QCOMPARE(site.getCityName(), "My server");
        QVERIFY(!site.isServerManagedServer());
        // The key is handed on as the text in the file, without decoding it.
        QCOMPARE(site.getDedicatedWireGuardPrivateKey(), QByteArray("cHJpdmF0ZQ=="));
        QVERIFY(site.isWireGuardSupported());
        QVERIFY(!site.isOpenConnectSupported());
        QVERIFY(!site.isTunnelSupported(*TunnelType::OPENVPN243()));

        // The expected message has to be announced before the call that writes it. Qt Test also
        // fails the test when an announced message does not come, so this checks the warning as
        // well.
        QTest::ignoreMessage(QtDebugMsg, "Warning: user selected a port different from the predefined Wireguard port "
                                         "for this dedicated server. Taking the predefined port");
        const auto remote = owned(site.getWireguardServer(7777));
        // Port 7777 was asked for, but a dedicated site has just one WireGuard port, so 51821 from
        // the endpoint is returned.
        QCOMPARE(remote->getHost(), "203.0.113.9");
        QCOMPARE(remote->getPort(), 51821);
        QCOMPARE(remote->getProtocol(), "UNDEFINED");

        const ServerSiteDetails details = site.toServerSiteDetails();
        QVERIFY(details.isWireGuardSupported());
        QCOMPARE(details.getWireGuardConnectionDetails().getDedicatedWireGuardPort(), 51821);
        QCOMPARE(details.getDedicatedIp(), "203.0.113.9");
    }

    // A proxy applies to TCP only. With a proxy set and a TCP file present, the proxy way is the
    // single choice and UDP drops out; without a TCP file the site stays with plain UDP whatever
    // proxy is set.
    void openVpnConnectVia_data()
    {
        QTest::addColumn<QString>("udpFile");
        QTest::addColumn<QString>("tcpFile");
        QTest::addColumn<ServerSiteProperties::ProxyType>("proxy");
        QTest::addColumn<QStringList>("connectVias");

        const QString udp = "USA-Dallas-UDP.ovpn";
        const QString tcp = "USA-Dallas-TCP.ovpn";
        const QString none = "missing.ovpn";
        QTest::newRow("both, direct") << udp << tcp << ServerSiteProperties::PROXY_DIRECT << QStringList{"UDP", "TCP"};
        QTest::newRow("both, stealth") << udp << tcp << ServerSiteProperties::PROXY_STEALTH
                                       << QStringList{"TCP_WITH_STEALTH_PROXY"};
        QTest::newRow("both, custom") << udp << tcp << ServerSiteProperties::PROXY_CUSTOM
                                      << QStringList{"TCP_WITH_CUSTOM_PROXY"};
        QTest::newRow("TCP, direct") << none << tcp << ServerSiteProperties::PROXY_DIRECT << QStringList{"TCP"};
        QTest::newRow("TCP, stealth") << none << tcp << ServerSiteProperties::PROXY_STEALTH
                                      << QStringList{"TCP_WITH_STEALTH_PROXY"};
        QTest::newRow("UDP, stealth") << udp << none << ServerSiteProperties::PROXY_STEALTH << QStringList{"UDP"};
        QTest::newRow("UDP, custom") << udp << none << ServerSiteProperties::PROXY_CUSTOM << QStringList{"UDP"};
        QTest::newRow("no file") << none << none << ServerSiteProperties::PROXY_DIRECT << QStringList();
    }

    void openVpnConnectVia()
    {
        QFETCH(QString, udpFile);
        QFETCH(QString, tcpFile);
        QFETCH(ServerSiteProperties::ProxyType, proxy);
        QFETCH(QStringList, connectVias);
        // The proxy is stored before the site is made, because publicOpenVpnSite() creates its own
        // settings object and can only see stored values.
        BackendSettings().setProxySettings(proxy);
        const HalvorenServerSite site = publicOpenVpnSite("USA", "Dallas", udpFile, tcpFile);
        QCOMPARE(namesOf(site.supportedOpenVpnConnectVia()), connectVias);
        QCOMPARE(site.isTunnelSupported(*TunnelType::OPENVPN243()), !connectVias.isEmpty());
    }

    // The choice goes in three steps, all within the protocol asked for: an offer flagged as
    // default, then the built-in combination of port 443, AES-128-GCM and SHA256, then the first
    // offer. The first row holds candidates for each step and puts the flagged one last, so its
    // position can't explain the result.
    void defaultCipher_data()
    {
        QTest::addColumn<QList<OpenVpnConfigCipher>>("offers");
        QTest::addColumn<int>("port");
        const OpenVpnConfigCipher builtIn = offer("UDP", 443, "AES-128-GCM", "SHA256");
        QTest::newRow("flagged over built-in")
            << QList<OpenVpnConfigCipher>{offer("UDP", 1194), builtIn, offer("UDP", 53, "AES-256-GCM", "SHA512", true)}
            << 53;
        QTest::newRow("built-in over first") << QList<OpenVpnConfigCipher>{offer("UDP", 1194), builtIn} << 443;
        QTest::newRow("first") << QList<OpenVpnConfigCipher>{offer("UDP", 1194), offer("UDP", 53)} << 1194;
        QTest::newRow("flag of the other protocol")
            << QList<OpenVpnConfigCipher>{offer("TCP", 443, "AES-256-GCM", "SHA512", true), offer("UDP", 53)} << 53;
        // With only a TCP offer there is nothing to choose for UDP. The result is an invalid
        // cipher with port 0, and the test reads a port of 0 as "not valid".
        QTest::newRow("none") << QList<OpenVpnConfigCipher>{offer("TCP", 443)} << 0;
    }

    void defaultCipher()
    {
        QFETCH(QList<OpenVpnConfigCipher>, offers);
        QFETCH(int, port);
        // The question is put for UDP in each row, so the TCP offers in the table serve as entries
        // that must be ignored.
        const OpenVpnConfigCipher cipher = siteWithOffers(offers).getDefaultCipherFor(UDP);
        QCOMPARE(cipher.getPort(), port);
        QCOMPARE(cipher.isValid(), port != 0);
    }

    void offers()
    {
        const HalvorenServerSite site = siteWithOffers(
            {offer("UDP", 1194), offer("TCP", 443), offer("UDP", 443, "AES-128-GCM", "SHA256"), offer("TCP", 80)});
        QCOMPARE(portsOf(site.supportedCiphers(*ConnectVia::UDP())), QList<int>({1194, 443}));
        // Both proxy ways run over TCP and so have the same offers as plain TCP.
        QCOMPARE(portsOf(site.supportedCiphers(*ConnectVia::TCP_WITH_CUSTOM_PROXY())),
                 portsOf(site.supportedCiphers(TCP)));
        QCOMPARE(portsOf(site.supportedCiphers(*ConnectVia::TCP_WITH_STEALTH_PROXY())), QList<int>({443, 80}));
        // In the order of the offers, not of the ports asked for.
        QCOMPARE(portsOf(site.getCipherListByProtocolPorts(*ConnectVia::UDP(), {443, 1194, 443})),
                 QList<int>({1194, 443}));
        // Port and authentication must both match. The UDP offer on port 443 uses SHA256, so
        // asking for SHA512 on the same port gives an invalid cipher and not the nearest offer.
        QCOMPARE(site.getCipherByProtocolPortAuth(UDP, 443, "SHA256").getCipher(), "AES-128-GCM");
        QVERIFY(!site.getCipherByProtocolPortAuth(UDP, 443, "SHA512").isValid());
        // This site has TCP offers, but none with a scramble mask. A single TCP offer with a mask
        // is enough for the opposite answer in the next check.
        QVERIFY(!site.supportObfuscatedTCP());
        QVERIFY(siteWithOffers({offer("UDP", 1194), offer("TCP", 1443, "AES-256-GCM", "SHA512", false, "h")})
                    .supportObfuscatedTCP());
    }

    void backendCipher()
    {
        BackendSettings settings;
        const ConfigJson json(settings);
        const HalvorenServerSite site = siteWithOffers(json.getDefaultCiphers());

        // AES-128-GCM is not the main cipher of the UDP offer on port 1194 but the second entry of
        // its cipher list. The result must carry the cipher that was asked for, together with the
        // other values of that offer.
        const BackendOpenVPNConfigCipher udp = site.getBackendCipher(UDP, "AES-128-GCM", 1194, "SHA512");
        QVERIFY(udp.isValid());
        QCOMPARE(udp.getCipher(), "AES-128-GCM");
        QCOMPARE(udp.getPort(), 1194);
        QCOMPARE(udp.getTlskey(), "ta.key");
        const BackendOpenVPNConfigCipher tcp = site.getBackendCipher(TCP, "AES-256-GCM", 443, "SHA512");
        QCOMPARE(tcp.getStunnelPort(), 8443);
        // The offer on port 1443 has no "cipher" value, only a "ciphers" list, so it can be found
        // only through the list.
        const BackendOpenVPNConfigCipher obfuscated = site.getBackendCipher(TCP, "AES-256-GCM", 1443, "SHA512");
        QCOMPARE(obfuscated.getScrambleMask(), "h");

        // Each of these requests differs from the matching offer: the cipher name is compared with
        // its case, 1195 is no offered port, and 1194 is offered for UDP but not for TCP.
        QVERIFY(!site.getBackendCipher(UDP, "aes-128-gcm", 1194, "SHA512").isValid());
        QVERIFY(!site.getBackendCipher(UDP, "AES-128-GCM", 1195, "SHA512").isValid());
        QVERIFY(!site.getBackendCipher(TCP, "AES-128-GCM", 1194, "SHA512").isValid());
    }

    void shadowSocks()
    {
        // The first and third entries share a port but differ in cipher, so a filter by port has
        // to return both, in their given order.
        const QList<ShadowSocksConfig> entries{{"aes-256-cfb", 8388, 60, "a"}, {"aes-256-cfb", 443, 60, "b"},
                                               {"aes-256-gcm", 8388, 60, "c"}};
        const HalvorenServerSite site = siteWithOffers({}, entries);
        QVERIFY(site.supportLocalShadowSocks());
        // Port 0 stands for any port and returns the whole list. A port without an entry, such as
        // 21, gives an empty list and does not fall back to the others.
        QCOMPARE(site.supportedLocalShadowSocksConfigs(0), entries);
        QCOMPARE(site.supportedLocalShadowSocksConfigs(8388), QList<ShadowSocksConfig>({entries.at(0), entries.at(2)}));
        QVERIFY(site.supportedLocalShadowSocksConfigs(21).isEmpty());
        // The set holds 8388 once although two entries use it. The site has no cipher offers at
        // all, so shadowsocks support does not depend on them.
        QCOMPARE(site.getSupportedLocalShadowSocksPorts(), QSet<int>({8388, 443}));
        QVERIFY(!siteWithOffers({}).supportLocalShadowSocks());
    }

    void remoteLines()
    {
        const HalvorenServerSite site = dallas();
        // The first host is listed for port 1194 and again for port 443. Only host names are
        // returned, so it appears twice and the order of the file is kept.
        QCOMPARE(site.getOpenVPNRemoteServersList(UDP),
                 QStringList({"udp-dal-1.example", "udp-dal-2.example", "udp-dal-1.example"}));
        QCOMPARE(site.getOpenVPNRemoteServersList(TCP), QStringList({"tcp-dal.example"}));
        // A missing file gives an empty list, not an error. The OpenConnect site in the next check
        // gives the same result because its OpenVPN file name is switched off.
        QVERIFY(HalvorenServerSite::getRemoteServers(QFileInfo(m_dir.filePath("missing.ovpn"))).isEmpty());
        QVERIFY(openConnectSite("USA", "Dallas").getOpenVPNRemoteServersList(UDP).isEmpty());
    }

    void fileNamesOutsideTheDirectory_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("parent directory") << "../outside.ovpn";
        QTest::newRow("subdirectory") << "sub/inside.ovpn";
        // This is only a marker. The real absolute path depends on the temporary directory, which
        // exists once the test itself runs.
        QTest::newRow("absolute") << "ABSOLUTE";
        QTest::newRow("like an option") << "--config.ovpn";
        QTest::newRow("embedded resource") << ":x.ovpn";
    }

    // The files are handed to an engine run as root: only plain names of
    // the configuration directory count, even when the file is there.
    void fileNamesOutsideTheDirectory()
    {
        QFETCH(QString, name);
        // The configuration directory sits one level down, so that "../outside.ovpn" still ends
        // inside this temporary directory and is removed with it.
        QTemporaryDir outer;
        QDir(outer.path()).mkpath("configs/sub");
        const QString configDir = outer.filePath("configs");
        TestSupport::ConfigBuilder builder;
        const QMap<QString, QByteArray> members = generatedMembers();
        for (auto it = members.cbegin(); it != members.cend(); ++it) {
            builder.set(it.key(), it.value());
        }
        QVERIFY(builder.writeDirectory(configDir));
        // These files really exist and contain a remote line. Without them a site would find
        // nothing anyway, and the test would pass even if the names were accepted.
        for (const QString& path : {configDir + "/--config.ovpn", configDir + "/sub/inside.ovpn",
                                    outer.filePath("outside.ovpn"), configDir + "/:x.ovpn"}) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("remote stolen.example 1194\n");
        }
        // Replaces the directory that init() has set, for this row only; the next init() clears
        // the settings and installs the shared one again.
        QSettings().setValue("config/configDir", configDir);
        if (name == "ABSOLUTE") {
            name = outer.filePath("outside.ovpn");
        }
        if (name.startsWith(':')) {
            // Qt reads such a name among the application's embedded
            // resources, whatever the directory.
            QCOMPARE(QFileInfo(QDir(configDir), name).filePath(), name);
        } else {
            // Checks the starting point: the name does lead to an existing file, so the refusal
            // below is due to the form of the name.
            QVERIFY(QFileInfo(QDir(configDir), name).isFile());
        }

        LogCapture log;
        const HalvorenServerSite site = publicOpenVpnSite("USA", "Dallas", name, name);
        // The same name is given for UDP and for TCP, so the message has to come once for each.
        QCOMPARE(log.matching("Ignoring the OpenVPN configuration file").size(), 2);
        QVERIFY(!site.isTunnelSupported(*TunnelType::OPENVPN243()));
        QVERIFY(site.supportedProtocols().isEmpty());
        // A refused name leaves an empty path, unlike a switched-off file, which keeps its name
        // with ".off" appended.
        QVERIFY(site.getOpenVpnConfigFile(UDP).filePath().isEmpty());
        QVERIFY(site.getOpenVPNRemoteServersList(TCP).isEmpty());
    }

    // The message column holds the expected log text, and an empty value means that no warning may
    // appear. Where a city has several servers the host column lists them all, since either may be
    // returned.
    void wireGuardServer_data()
    {
        fresh();
        QTest::addColumn<HalvorenServerSite>("site");
        QTest::addColumn<int>("port");
        QTest::addColumn<QStringList>("hosts");
        QTest::addColumn<int>("expectedPort");
        QTest::addColumn<QString>("message");

        const QStringList dallasServers{"wg-dal-1.example", "wg-dal-2.example"};
        QTest::newRow("any port") << wireGuardSite("USA", "Dallas") << 0 << dallasServers << 1443 << "";
        QTest::newRow("listed port") << wireGuardSite("USA", "Dallas") << 1443 << dallasServers << 1443 << "";
        // An unlisted port does not fail the request. Dallas has only port 1443, so the random
        // replacement has one possible value and the row can name it.
        QTest::newRow("port not listed")
            << wireGuardSite("USA", "Dallas") << 51820 << dallasServers << 1443
            << "Warning: user selected a port not present in the available ports of Wireguard. Taking a random one";
        QTest::newRow("no ports") << wireGuardSite("USA", "Austin") << 0 << QStringList{"PORTNOTFOUND"} << 9443
                                  << "Error: empty port list for USA-Austin";
        QTest::newRow("no servers") << wireGuardSite("USA", "Houston") << 0 << QStringList{"SERVERNOTFOUND"} << 9443
                                    << "Error: empty server list for USA-Houston";
        QTest::newRow("unknown city") << wireGuardSite("USA", "Boston") << 1443 << QStringList{"SERVERNOTFOUND"}
                                      << 9443 << "Error: empty server list for USA-Boston";
        // A dedicated site returns its own address and port without looking for a city. Another
        // port is replaced by its own one with a warning.
        QTest::newRow("dedicated, its port") << dedicatedSite() << 51821 << QStringList{"203.0.113.7"} << 51821 << "";
        QTest::newRow("dedicated, another port")
            << dedicatedSite() << 7777 << QStringList{"203.0.113.7"} << 51821
            << "Warning: user selected a port different from the predefined Wireguard port for this dedicated "
               "server. Taking the predefined port";
    }

    void wireGuardServer()
    {
        QFETCH(HalvorenServerSite, site);
        QFETCH(int, port);
        QFETCH(QStringList, hosts);
        QFETCH(int, expectedPort);
        QFETCH(QString, message);
        // Capturing starts before the request, since the message is written while the server is
        // chosen.
        LogCapture log;
        const auto remote = owned(site.getWireguardServer(port));
        QVERIFY2(hosts.contains(remote->getHost()), qPrintable(remote->getHost()));
        QCOMPARE(remote->getPort(), expectedPort);
        QCOMPARE(remote->getProtocol(), "UNDEFINED");
        QVERIFY(remote->parent() == nullptr);
        // With no expected message the log is searched for the common beginning of both port
        // warnings, which must not occur. Otherwise the given message must occur exactly once.
        QCOMPARE(log.matching(message.isEmpty() ? "Warning: user selected" : message).size(),
                 message.isEmpty() ? 0 : 1);
    }

    void openConnectServer_data()
    {
        fresh();
        QTest::addColumn<HalvorenServerSite>("site");
        // The protocol is stored as an int because its enum is not declared as a meta type here;
        // the test converts it back.
        QTest::addColumn<int>("protocol");
        QTest::addColumn<QStringList>("hosts");
        QTest::addColumn<QList<int>>("ports");

        QTest::newRow("UDP") << openConnectSite("USA", "Dallas") << int(UDP)
                             << QStringList{"oc-dal-1.example", "oc-dal-2.example"} << QList<int>{443, 4443};
        QTest::newRow("TCP") << openConnectSite("USA", "Dallas") << int(TCP)
                             << QStringList{"oc-dal-1.example", "oc-dal-2.example"} << QList<int>{443, 4443};
        QTest::newRow("no ports: the default port") << openConnectSite("CAN", "Toronto") << int(TCP)
                                                    << QStringList{"oc-tor.example"} << QList<int>{8443};
        QTest::newRow("no servers") << openConnectSite("USA", "Austin") << int(TCP) << QStringList{"SERVERNOTFOUND"}
                                    << QList<int>{8443};
        // A dedicated site takes its own port; the servers still come from
        // the file, where its city is not.
        QTest::newRow("dedicated") << dedicatedSite() << int(UDP) << QStringList{"SERVERNOTFOUND"}
                                   << QList<int>{7000};
    }

    // Each server and port of the city comes up when asked often enough.
    void openConnectServer()
    {
        QFETCH(HalvorenServerSite, site);
        QFETCH(int, protocol);
        QFETCH(QStringList, hosts);
        QFETCH(QList<int>, ports);
        QSet<QString> seenHosts;
        QSet<int> seenPorts;
        // Server and port are picked anew in each call. If two servers are equally likely, the
        // chance that one of them is missing after 64 calls is 2 / 2^64, so a failure points to
        // the choice and not to bad luck.
        for (int i = 0; i < 64; ++i) {
            const auto remote = owned(site.getOpenConnectServer(Protocol(protocol)));
            QCOMPARE(remote->getProtocol(), ServerSiteProperties::protocolToString(Protocol(protocol)));
            seenHosts.insert(remote->getHost());
            seenPorts.insert(remote->getPort());
        }
        // Comparing whole sets checks both directions: each listed value came up, and no value
        // outside the list did.
        QCOMPARE(seenHosts, QSet<QString>(hosts.cbegin(), hosts.cend()));
        QCOMPARE(seenPorts, QSet<int>(ports.cbegin(), ports.cend()));
    }

    void wsTunnel()
    {
        const HalvorenServerSite publicSite = dallas();
        QVERIFY(publicSite.isWsTunnelSupported());
        QCOMPARE(publicSite.getWsTunnelRemotePortList(), QList<int>({80, 8081}));
        QCOMPARE(publicSite.getWsTunnelSupportedPortList(), QList<int>({1194}));
        QVERIFY(publicSite.isWsTunnelSupportedForPort(1194));
        // Port 443 is in the default list but not in Dallas's list, so a city entry replaces the
        // defaults and is not added to them.
        QVERIFY(!publicSite.isWsTunnelSupportedForPort(443));

        // A dedicated site answers from the defaults, not from its city.
        const HalvorenServerSite dedicated = dedicatedSite("Dallas");
        // The comment is "Dallas" so that country and city name match an entry of the file.
        // Getting 8080 and not 80 and 8081 shows that the entry is not used for a dedicated site.
        QVERIFY(dedicated.isWsTunnelSupported());
        QCOMPARE(dedicated.getWsTunnelRemotePortList(), QList<int>({8080}));
        QVERIFY(dedicated.isWsTunnelSupportedForPort(443));
        QVERIFY(!dedicated.isWsTunnelSupportedForPort(1194));

        const HalvorenServerSite toronto = openConnectSite("CAN", "Toronto");
        // A public site without an entry does not fall back to the defaults; it has no websocket
        // tunnel at all.
        QVERIFY(!toronto.isWsTunnelSupported());
        QVERIFY(toronto.getWsTunnelRemotePortList().isEmpty());
    }

    void frontEndRecord()
    {
        BackendSettings settings;
        // The address is stored but not enabled. The record must carry the two separately: the
        // pinned address is there while isPinnedIpEnabled() stays false.
        settings.setPinnedIP("USA-Dallas", QHostAddress("198.51.100.4"));
        settings.setHasFavorite("USA-Dallas");
        // The three lists are merged so that one site supports OpenVPN, OpenConnect and WireGuard,
        // and each part of the record has something to show.
        const QList<HalvorenServerSite> merged = HalvorenServerSite::mergePublicServerSiteLists(
            {dallas()}, {openConnectSite("USA", "Dallas")}, {wireGuardSite("USA", "Dallas")});
        HalvorenServerSite site = merged.first();

        const ServerSiteDetails details = site.toServerSiteDetails();
        QCOMPARE(details.getId(), "USA-Dallas");
        QCOMPARE(details.getCountryCode(), "USA");
        QCOMPARE(details.getCountryName(), "USA");
        QCOMPARE(details.getCityName(), "Dallas");
        QCOMPARE(details.getLocation(), GeoLocation(32.7767, -96.797, QString()));
        QCOMPARE(details.getProxyType(), ServerSiteProperties::PROXY_DIRECT);
        QCOMPARE(details.getPinnedIp(), QHostAddress("198.51.100.4"));
        QVERIFY(!details.isPinnedIpEnabled());
        QVERIFY(details.getDedicatedIp().isEmpty());
        QVERIFY(details.isTunnelSupported(*TunnelType::OPENVPN243()));
        QVERIFY(details.isOpenConnectSupported());
        QVERIFY(details.isWireGuardSupported());
        QCOMPARE(details.getWsTunnelRemotePortList(), QList<int>({80, 8081}));
        QCOMPARE(details.getWsTunnelSupportedPorts(), QList<int>({1194}));
        QVERIFY(ServerSiteDetails(details).hasFavorite());

        // UDP offers, then TCP offers, of the city's own list.
        const OpenVpnConnection openVpn = details.getOpenVpnConnectionDetails();
        const QList<OpenVpnConnectionDetails> offers = openVpn.getOpenVpnConnectionDetails();
        // In "config5.json" Dallas lists TCP 80 before UDP 1194. The record puts the UDP offer
        // first, so its order is by protocol and not that of the file.
        QCOMPARE(offers.size(), 2);
        QCOMPARE(offers.at(0).getProtocol(), UDP);
        QCOMPARE(offers.at(0).getCiphers(), QList<QString>({"AES-256-GCM", "CHACHA20-POLY1305"}));
        QCOMPARE(offers.at(0).getPort(), 1194);
        QCOMPARE(offers.at(0).getAuth(), "SHA512");
        QCOMPARE(offers.at(1).getProtocol(), TCP);
        QCOMPARE(offers.at(1).getPort(), 80);
        // The helper passes false for both of the yes/no columns, so this answer does not come
        // from the CSV flag. The site has a TCP file and shadowsocks entries; the next test takes
        // the TCP file away and gets the opposite answer.
        QVERIFY(openVpn.isStealth());
        QCOMPARE(openVpn.getLocalShadowSocksPorts(), QSet<int>({8388}));

        QCOMPARE(namesOf(details.getOpenConnectConnectionDetails().getConnectVias()), QStringList({"UDP", "TCP"}));
        // A public site has no dedicated port of its own, so the record holds the defaults: 8443
        // for OpenConnect here and 9443 for WireGuard below.
        QCOMPARE(details.getOpenConnectConnectionDetails().getDedicatedOpenConnectPort(), 8443);
        QCOMPARE(details.getWireGuardConnectionDetails().getWireGuardPorts(), QList<int>({1443}));
        QCOMPARE(details.getWireGuardConnectionDetails().getDedicatedWireGuardPort(), 9443);
    }

    void frontEndRecordOfLesserSites()
    {
        // Shadowsocks entries without a TCP file: no stealth.
        HalvorenServerSite udpOnly = publicOpenVpnSite("USA", "Dallas", "USA-Dallas-UDP.ovpn", "missing.ovpn");
        QVERIFY(udpOnly.supportLocalShadowSocks());
        const ServerSiteDetails udpDetails = udpOnly.toServerSiteDetails();
        QVERIFY(!udpDetails.getOpenVpnConnectionDetails().isStealth());
        // Dallas has one UDP and one TCP offer. Without a TCP file only the UDP one reaches the
        // record.
        QCOMPARE(udpDetails.getOpenVpnConnectionDetails().getOpenVpnConnectionDetails().size(), 1);
        QVERIFY(!udpDetails.isOpenConnectSupported());
        QVERIFY(udpDetails.getOpenConnectConnectionDetails().getConnectVias().isEmpty());
        // The ports are looked up by country and city, whether or not the site supports WireGuard.
        // The dedicated port does depend on that support, so it is 0 here and 9443 in the merged
        // site of the test above.
        QCOMPARE(udpDetails.getWireGuardConnectionDetails().getWireGuardPorts(), QList<int>({1443}));
        QCOMPARE(udpDetails.getWireGuardConnectionDetails().getDedicatedWireGuardPort(), 0);

        // Without OpenVPN there are no offers in the record.
        HalvorenServerSite wireGuard = wireGuardSite("MEX", "Mexico City");
        const ServerSiteDetails wireGuardDetails = wireGuard.toServerSiteDetails();
        QVERIFY(!wireGuardDetails.isTunnelSupported(*TunnelType::OPENVPN243()));
        QVERIFY(wireGuardDetails.getOpenVpnConnectionDetails().getOpenVpnConnectionDetails().isEmpty());
        // The helper gave this site an empty location, so the record shows that of the country.
        QCOMPARE(wireGuardDetails.getLocation(), CountryCode::findByIsoCode("MEX")->getLocation());
        QCOMPARE(wireGuardDetails.getWireGuardConnectionDetails().getWireGuardPorts(), QList<int>({51820}));

        // A dedicated site: its flags, protocols and ports, and the default
        // websocket-tunnel lists.
        HalvorenServerSite dedicated = dedicatedSite("Office", "203.0.113.7", "TCP", 0, false, 1, true, 7000);
        const ServerSiteDetails dedicatedDetails = dedicated.toServerSiteDetails();
        QCOMPARE(dedicatedDetails.getId(), "USA-203.0.113.7");
        QCOMPARE(dedicatedDetails.getCityName(), "Office");
        QCOMPARE(dedicatedDetails.getDedicatedIp(), "203.0.113.7");
        QVERIFY(!dedicatedDetails.isWireGuardSupported());
        // The TCP filter applies to OpenConnect too, which leaves one of its two protocols.
        QCOMPARE(namesOf(dedicatedDetails.getOpenConnectConnectionDetails().getConnectVias()), QStringList({"TCP"}));
        QCOMPARE(dedicatedDetails.getOpenConnectConnectionDetails().getDedicatedOpenConnectPort(), 7000);
        // Port 0 sets no port filter, so both default TCP offers stay, and the record holds the
        // same two.
        QCOMPARE(portsOf(dedicated.supportedCiphers(TCP)), QList<int>({443, 1443}));
        QCOMPARE(dedicatedDetails.getOpenVpnConnectionDetails().getOpenVpnConnectionDetails().size(), 2);
        QCOMPARE(dedicatedDetails.getWsTunnelRemotePortList(), QList<int>({8080}));
        QCOMPARE(dedicatedDetails.getWsTunnelSupportedPorts(), QList<int>({443}));
    }

    void generatedConfiguration()
    {
        const QList<HalvorenServerSite> sites = installedPublicSites();
        // The three CSV rows come first in file order, then the cities that only WireGuard has.
        // Mexico City precedes Houston although "wireguard.json" lists USA first, so the order
        // within that list is not the order in the file.
        QCOMPARE(idsOf(sites), QStringList({"USA-Dallas", "USA-Austin", "CAN-Toronto", "MEX-Mexico City",
                                            "USA-Houston"}));
        for (const HalvorenServerSite& site : sites) {
            checkSiteAgainstFiles(site);
            // A failed check inside the helper returns only from the helper. Without this test the
            // loop would go on and report further failures for later sites.
            if (QTest::currentTestFailed()) {
                return;
            }
        }
    }

    // The configuration that ships with the program, installed as on a
    // first start.
    void shippedConfiguration()
    {
        // Removes the directory that init() has just set, so the configuration source starts
        // without an installed one.
        TestSupport::clearSettings();
        LocalConfigSource().execute();
        QVERIFY(BackendSettings().hasConfigDir());

        // Capturing starts before the sites are built and stays active to the end, so the password
        // check below covers the messages of the whole loop.
        LogCapture log;
        const QList<HalvorenServerSite> sites = installedPublicSites();
        // Guards the loop below, which would pass without checking anything if the list were
        // empty. The exact number is left open so that the shipped list can change.
        QVERIFY(sites.size() > 30);
        for (const HalvorenServerSite& site : sites) {
            checkSiteAgainstFiles(site);
            if (QTest::currentTestFailed()) {
                return;
            }
        }

        HalvorenServerSite site = sites.first();
        QCOMPARE(site.getId(), "USA-Dallas");
        QCOMPARE(site.getOpenVPNRemoteServersList(UDP), QStringList({"us-dal-01.vpn.halvoren.example",
                                                                     "us-dal-02.vpn.halvoren.example"}));
        QVERIFY(site.supportLocalShadowSocks());
        // The shipped default is 443, whereas the generated file has 8443. This confirms that the
        // answers now come from the shipped files.
        QCOMPARE(site.getDedicatedOpenConnectPort(), 443);
        QVERIFY(!site.isWsTunnelSupported());

        // The shadowsocks passwords are secrets of the configuration: none
        // reaches the log, whatever was asked of the sites.
        const QList<ShadowSocksConfig> entries = site.supportedLocalShadowSocksConfigs(0);
        // Without entries the loop would check nothing and the test would pass for no reason.
        QVERIFY(!entries.isEmpty());
        for (const ShadowSocksConfig& entry : entries) {
            // Searching the log for an empty text would say nothing about passwords, so each entry
            // must have one before the search counts.
            QVERIFY(!entry.password.isEmpty());
            QVERIFY(log.matching(entry.password).isEmpty());
        }
    }
};

// The test class is declared in a .cpp file, so the code that moc generates for Q_OBJECT has to be
// included below, after the class is complete.
HALVOREN_TEST_MAIN(TestHalvorenServerSite)
#include "tst_halvorenserversite.moc"
