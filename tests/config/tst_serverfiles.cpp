/*
 * Puts the readers of openconnect.json, wireguard.json and wstunnel.json through common tables.
 * Small adapter functions turn a reader's answers into CityAnswers, and the tables carry these
 * adapters as std::function columns, so one test body serves all three. Further tests cover ports
 * and host names that must be dropped, loading from the configuration directory, and the sites
 * built from the city entries. init() clears the settings, so a test that reads files has to set
 * "config/configDir" itself.
 */
#include "support/testsupport.h"

#include "config/backendsettings.h"
#include "config/halvorenserversite.h"
#include "config/openconnectjson.h"
#include "config/wireguardjson.h"
#include "config/wstunneljson.h"
#include "fixtures/logcapture.h"
#include "model/countrycode.h"
#include "model/tunneltype.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <functional>

namespace {
// The questions every reader answers for a city, so one table covers all
// three files.
struct CityAnswers {
    bool present = false;
    QStringList servers;
    QList<int> ports;
};

using CityReader = std::function<CityAnswers(const QByteArray& json, const QString& country, const QString& city)>;
using PortReader = std::function<QList<int>(const QByteArray& json)>;

// The reader is built anew from the JSON on each call, so nothing is carried over from one row to
// the next.
CityAnswers openConnectCity(const QByteArray& json, const QString& country, const QString& city)
{
    const OpenConnectJson reader(json);
    return {reader.supportsOpenConnect(country, city), reader.getServersByCountryCodeAndCity(country, city),
            reader.getPortsByCountryCodeAndCity(country, city)};
}

CityAnswers wireGuardCity(const QByteArray& json, const QString& country, const QString& city)
{
    const WireGuardJson reader(json);
    return {reader.supportsWireGuard(country, city), reader.getServersByCountryCodeAndCity(country, city),
            reader.getPortsByCountryCodeAndCity(country, city)};
}

// The tunnel reader is not asked for servers; the empty list fills that place, and addReaderRows()
// expects it in the matching rows.
CityAnswers wsTunnelCity(const QByteArray& json, const QString& country, const QString& city)
{
    const WsTunnelJson reader(json);
    return {reader.supportsWsTunnel(country, city), QStringList(),
            reader.getPortsByCountryCodeAndCity(country, city)};
}


// Takes the members of the inner object without their braces, for example "USA": {...}. The text
// is inserted unchecked, so a caller can also pass odd values on purpose.
QByteArray sites(const QByteArray& countries)
{
    return "{\"serverSites\": {" + countries + "}}";
}
} // namespace

// QTest needs both function types registered before they can be columns, and the macro must stand
// outside the unnamed namespace.
Q_DECLARE_METATYPE(CityReader)
Q_DECLARE_METATYPE(PortReader)

class TestServerFiles : public QObject
{
    Q_OBJECT

    void addReaderRows(const char* name, const QByteArray& json, const QString& country, const QString& city,
                       bool present, const QStringList& servers, const QList<int>& ports)
    {
        // The explicit CityReader matters: a bare function name would have another type than the
        // column, and QTest rejects such a value. The prefix keeps the three row names apart.
        QTest::addRow("openconnect: %s", name) << CityReader(openConnectCity) << json << country << city << present
                                               << servers << ports;
        QTest::addRow("wireguard: %s", name) << CityReader(wireGuardCity) << json << country << city << present
                                             << servers << ports;
        QTest::addRow("wstunnel: %s", name) << CityReader(wsTunnelCity) << json << country << city << present
                                            << QStringList() << ports;
    }

private slots:
    void init()
    {
        TestSupport::clearSettings();
    }

    void cityLookup_data()
    {
        QTest::addColumn<CityReader>("reader");
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("country");
        QTest::addColumn<QString>("city");
        QTest::addColumn<bool>("present");
        QTest::addColumn<QStringList>("servers");
        QTest::addColumn<QList<int>>("ports");

        const QByteArray dallas
            = sites(R"("USA": {"Dallas": {"servers": ["a.example", "b.example"], "ports": [443, 1443]}})");
        addReaderRows("city", dallas, "USA", "Dallas", true, {"a.example", "b.example"}, {443, 1443});
        addReaderRows("names compared with case", dallas, "usa", "dallas", false, {}, {});
        addReaderRows("unknown city", dallas, "USA", "Austin", false, {}, {});
        // A null city counts as absent, while the empty object in the next row counts as present
        // with nothing listed. A value of another type, like the 5 below, is present too.
        addReaderRows("null city", sites(R"("USA": {"Dallas": null})"), "USA", "Dallas", false, {}, {});
        addReaderRows("empty city", sites(R"("USA": {"Dallas": {}})"), "USA", "Dallas", true, {}, {});
        addReaderRows("city not an object", sites(R"("USA": {"Dallas": 5})"), "USA", "Dallas", true, {}, {});
        addReaderRows("country not an object", sites(R"("USA": ["Dallas"])"), "USA", "Dallas", false, {}, {});
        // JSON that breaks off gives a reader without cities, not an error the caller has to
        // handle.
        addReaderRows("not JSON", "{\"serverSites\": ", "USA", "Dallas", false, {}, {});
        // A single string in place of the array is read as a list with one server.
        QTest::newRow("openconnect: lone server") << CityReader(openConnectCity)
                                                  << sites(R"("USA": {"Dallas": {"servers": "a.example"}})")
                                                  << "USA" << "Dallas" << true << QStringList{"a.example"}
                                                  << QList<int>();
        // Entries that are no text keep their place in the list: the number becomes "7" and the
        // object an empty string, so three entries give three results.
        QTest::newRow("wireguard: servers of other types")
            << CityReader(wireGuardCity) << sites(R"("USA": {"Dallas": {"servers": [7, "a.example", {}]}})")
            << "USA" << "Dallas" << true << QStringList{"7", "a.example", ""} << QList<int>();
    }

    void cityLookup()
    {
        QFETCH(CityReader, reader);
        QFETCH(QByteArray, json);
        QFETCH(QString, country);
        QFETCH(QString, city);
        QFETCH(bool, present);
        QFETCH(QStringList, servers);
        QFETCH(QList<int>, ports);
        // Called once, so the three answers compared below come from the same reader object.
        const CityAnswers answers = reader(json, country, city);
        QCOMPARE(answers.present, present);
        QCOMPARE(answers.servers, servers);
        QCOMPARE(answers.ports, ports);
    }

    void invalidPortsAreSkipped_data()
    {
        QTest::addColumn<PortReader>("read");
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("warning");

        // Five of the seven entries are no valid port: 0, 70000, the text "22", 1.5 and -1. That
        // leaves 443 and 65535, the highest port there is.
        const QByteArray ports = R"([443, 0, 70000, "22", 1.5, -1, 65535])";
        // The same list goes under both keys, so each getter meets the same bad entries whichever
        // key it reads, and one expected result fits all rows.
        const QByteArray lists = "{\"ports\": " + ports + ", \"remote-openvpn-ports\": " + ports + "}";
        const QByteArray city = sites("\"USA\": {\"Dallas\": " + lists + "}");
        const QByteArray defaults = "{\"default\": " + lists + "}";
        QTest::newRow("openconnect")
            << PortReader([](const QByteArray& json) {
                   return OpenConnectJson(json).getPortsByCountryCodeAndCity("USA", "Dallas");
               })
            << city << "OpenConnect: invalid argument while parsing the port in JSON for country/city: USA/Dallas";
        QTest::newRow("wireguard")
            << PortReader([](const QByteArray& json) {
                   return WireGuardJson(json).getPortsByCountryCodeAndCity("USA", "Dallas");
               })
            << city << "WireGuard: invalid argument while parsing the port in JSON for country/city: USA/Dallas";
        QTest::newRow("wstunnel city ports")
            << PortReader([](const QByteArray& json) {
                   return WsTunnelJson(json).getPortsByCountryCodeAndCity("USA", "Dallas");
               })
            << city << "WsTunnel: invalid argument while parsing the port in JSON for country/city: USA/Dallas";
        QTest::newRow("wstunnel city openvpn ports")
            << PortReader([](const QByteArray& json) {
                   // Reads the second key of the city, so its warning has to speak of the remote
                   // openvpn port instead of the port.
                   return WsTunnelJson(json).getRemoteOpenVpnPortsByCountryCodeAndCity("USA", "Dallas");
               })
            << city
            << "WsTunnel: invalid argument while parsing the remote openvpn port in JSON for country/city: "
               "USA/Dallas";
        // The default lists belong to no city, so the warning ends in "default" where the others
        // name country and city.
        QTest::newRow("wstunnel default ports")
            << PortReader([](const QByteArray& json) { return WsTunnelJson(json).getDefaultPorts(); }) << defaults
            << "WsTunnel: invalid argument while parsing the port in JSON for default";
        QTest::newRow("wstunnel default openvpn ports")
            << PortReader([](const QByteArray& json) { return WsTunnelJson(json).getDefaultRemoteOpenVpnPorts(); })
            << defaults << "WsTunnel: invalid argument while parsing the remote openvpn port in JSON for default";
    }

    // Out of range, text and fractions are dropped, each with a warning.
    void invalidPortsAreSkipped()
    {
        QFETCH(PortReader, read);
        QFETCH(QByteArray, json);
        QFETCH(QString, warning);
        // Must be in place before the reader is called, since the warnings arise during that call.
        LogCapture log;
        QCOMPARE(read(json), QList<int>({443, 65535}));
        // One warning per dropped entry; a reader that warned once for the whole list would fail
        // here.
        QCOMPARE(log.matching(warning).size(), 5);
    }

    void openConnectDefaultPortAndProtocols()
    {
        // Without a usable entry the port is 22. The text "8443" in the last case is not
        // converted, so it gives 22 as well.
        QCOMPARE(OpenConnectJson(QByteArray("{}")).getOpenConnectDefaultPort(), 22);
        QCOMPARE(OpenConnectJson(QByteArray(R"({"default": {"port": 8443}})")).getOpenConnectDefaultPort(), 8443);
        QCOMPARE(OpenConnectJson(QByteArray(R"({"default": {"port": "8443"}})")).getOpenConnectDefaultPort(), 22);

        // Protocol names are read without regard to case, and an unknown one becomes UDP instead
        // of being dropped: three names give three protocols. Austin shows that a lone string
        // works as a list of one.
        const OpenConnectJson reader(sites(R"("USA": {"Dallas": {"protocols": ["tcp", "UDP", "SCTP"]},
                                                      "Austin": {"protocols": "TCP"}})"));
        QCOMPARE(reader.getProtocolsByCountryCodeAndCity("USA", "Dallas"),
                 QList<ServerSiteProperties::Protocol>(
                     {ServerSiteProperties::TCP, ServerSiteProperties::UDP, ServerSiteProperties::UDP}));
        QCOMPARE(reader.getProtocolsByCountryCodeAndCity("USA", "Austin"),
                 QList<ServerSiteProperties::Protocol>({ServerSiteProperties::TCP}));
    }

    // Host names reach the engines' command lines: one that reads as an
    // option is refused.
    void hostNamesLikeOptionsAreSkipped()
    {
        // Two of the three names begin with a dash, so one server remains and each reader logs two
        // warnings under its own prefix.
        const QByteArray json = sites(R"("USA": {"Dallas": {"servers": ["a.example", "--script=/tmp/x", "-b"]}})");
        LogCapture log;
        QCOMPARE(OpenConnectJson(json).getServersByCountryCodeAndCity("USA", "Dallas"), QStringList{"a.example"});
        QCOMPARE(log.matching("OpenConnect: invalid server in JSON for country/city: USA/Dallas").size(), 2);
        QCOMPARE(WireGuardJson(json).getServersByCountryCodeAndCity("USA", "Dallas"), QStringList{"a.example"});
        QCOMPARE(log.matching("WireGuard: invalid server in JSON for country/city: USA/Dallas").size(), 2);
    }

    void wsTunnelDefaults()
    {
        const WsTunnelJson reader(QByteArray(R"({"default": {"ports": [8080, 443], "remote-openvpn-ports": [1194]},
                                                 "serverSites": {"USA": {"Dallas": {"ports": [80]}}}})"));
        QCOMPARE(reader.getDefaultPorts(), QList<int>({8080, 443}));
        QCOMPARE(reader.getDefaultRemoteOpenVpnPorts(), QList<int>({1194}));
        // The city has no such list, and the getter returns an empty one without falling back to
        // the default of 1194. A caller that wants the default has to ask for it.
        QCOMPARE(reader.getRemoteOpenVpnPortsByCountryCodeAndCity("USA", "Dallas"), QList<int>());
        QVERIFY(WsTunnelJson(QByteArray("{}")).getDefaultPorts().isEmpty());
    }

    void loadingFromFiles_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("level");
        // A missing openconnect.json is reported as a debug message, a missing file of the other
        // two as a warning. The level is stored as an int and cast back in the test.
        QTest::addRow("openconnect") << "openconnect.json" << int(QtDebugMsg);
        QTest::addRow("wireguard") << "wireguard.json" << int(QtWarningMsg);
        QTest::addRow("wstunnel") << "wstunnel.json" << int(QtWarningMsg);
    }

    // Missing, not JSON, too large, then present: every reader built reads
    // the file as it is at that moment.
    void loadingFromFiles()
    {
        QFETCH(QString, file);
        QFETCH(int, level);
        // A new directory for each row, so the first attempt finds no file.
        QTemporaryDir dir;
        QSettings().setValue("config/configDir", dir.path());
        const QString path = QDir(dir.path()).absoluteFilePath(file);
        // Builds the settings and the reader again on each call. With one reader kept for the
        // whole test, the later steps would not show that the file is read anew.
        const auto present = [&]() {
            BackendSettings settings;
            if (file == "openconnect.json") {
                return OpenConnectJson(settings.configDir()).supportsOpenConnect("USA", "Dallas");
            }
            if (file == "wireguard.json") {
                return WireGuardJson(settings).supportsWireGuard("USA", "Dallas");
            }
            return WsTunnelJson(settings).supportsWsTunnel("USA", "Dallas");
        };

        // Has to be announced before the call. QTest also fails the test if the message does not
        // arrive, so this checks the report as well as silencing it.
        QTest::ignoreMessage(QtMsgType(level), qPrintable("FATAL: can not read " + path));
        QVERIFY(!present());

        QVERIFY(TestSupport::writeFile(path, "{\"serverSites\": "));
        QVERIFY(!present());

        const QByteArray valid = sites(R"("USA": {"Dallas": {}})");
        // The JSON itself is valid, and the 1048576 spaces after it lift the file just over the
        // limit, so its size is the only ground for refusal.
        QVERIFY(TestSupport::writeFile(path, valid + QByteArray(1024 * 1024, ' ')));
        // The text must match exactly, including the two spaces before the number and the quotes
        // around the path.
        QTest::ignoreMessage(QtWarningMsg, qPrintable("File is larger than  1048576 bytes: \"" + path + "\""));
        QVERIFY(!present());

        QVERIFY(TestSupport::writeFile(path, valid));
        // Succeeds with the same path after three failures, so a failed read leaves nothing behind
        // that blocks a later one.
        QVERIFY(present());
    }

    void noConfigurationInstalled()
    {
        BackendSettings settings;
        // Makes sure of the starting point: with no directory set, the messages below carry the
        // bare file name instead of a path.
        QVERIFY(!settings.hasConfigDir());
        QTest::ignoreMessage(QtWarningMsg, "FATAL: can not read wireguard.json");
        QVERIFY(!WireGuardJson(settings).supportsWireGuard("USA", "Dallas"));
        QTest::ignoreMessage(QtWarningMsg, "FATAL: can not read wstunnel.json");
        QVERIFY(WsTunnelJson(settings).getDefaultPorts().isEmpty());
    }

    // One public site per city: countries, then their cities, in ascending
    // order, each placed at its country.
    void publicSites()
    {
        QTemporaryDir dir;
        QSettings().setValue("config/configDir", dir.path());
        BackendSettings settings;
        // Set before the sites are built, because they take the proxy from these settings; the
        // check on Berlin's details relies on it.
        settings.setProxySettings(ServerSiteProperties::PROXY_STEALTH);
        const QByteArray json = sites(R"("DEU": {"Frankfurt": {}, "Berlin": {"servers": ["b.example"]}},
                                         "AUT": {"Vienna": null}, "FRA": "not an object")");

        const QList<HalvorenServerSite> openConnect = OpenConnectJson(json).getServerSites(settings);
        QStringList ids;
        for (const HalvorenServerSite& site : openConnect) {
            ids.append(site.getId());
        }
        // Frankfurt stands before Berlin in the JSON, so the order here comes from sorting. Vienna
        // yields a site although its value is null, which the city lookup treats as absent; France
        // yields none, as its value is no object.
        QCOMPARE(ids, QStringList({"AUT-Vienna", "DEU-Berlin", "DEU-Frankfurt"}));
        HalvorenServerSite berlin = openConnect.at(1);
        QCOMPARE(berlin.getLocation(), CountryCode::findByIsoCode("DEU")->getLocation());
        // The JSON names no OpenVPN file, so the site gets this file name, placed in the
        // configuration directory.
        QCOMPARE(berlin.getOpenVpnConfigFile(ServerSiteProperties::UDP).fileName(), "openvpn-udp.conf.off");
        QCOMPARE(berlin.getOpenVpnConfigFile(ServerSiteProperties::UDP).dir(), QDir(dir.path()));
        QCOMPARE(berlin.toServerSiteDetails().getProxyType(), ServerSiteProperties::PROXY_STEALTH);
        QVERIFY(berlin.isServerManagedServer());
        QVERIFY(!berlin.hasDedicatedIp());

        const QList<HalvorenServerSite> wireGuard = WireGuardJson(json).getServerSites(settings);
        QCOMPARE(wireGuard.size(), 3);
        QCOMPARE(wireGuard.at(2).getId(), "DEU-Frankfurt");
        // Both readers were given the same text, yet a site from the WireGuard reader does not
        // claim OpenConnect: what a site supports depends on the reader that built it.
        QVERIFY(!wireGuard.at(2).isTunnelSupported(*TunnelType::OPENCONNECT()));
    }
};

HALVOREN_TEST_MAIN(TestServerFiles)
#include "tst_serverfiles.moc"
