/*
 * Checks how dedicated IP entries travel from the service's JSON into the stored list of server
 * sites. The first cases turn one JSON object into a DedicatedIp, flatten it to a line of text and
 * compare that line, also after two records were merged. The later ones pass whole responses
 * through HalvorenAPIClient and read the outcome back from BackendSettings. Those settings are
 * state shared by the tests, so the fixture is installed once at the start and the stored list is
 * emptied before each case.
 */
#include "support/testsupport.h"

#include "fixtures/connectionsites.h"
#include "fixtures/logcapture.h"
#include "config/backendsettings.h"
#include "config/halvorenserversite.h"
#include "config/serversiteportfilter.h"
#include "config/serversiteprotocolfilter.h"
#include "web/dedicatedip.h"
#include "web/halvorenapiclient.h"
#include "web/halvorenapiexception.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>

namespace {

// Text that is not JSON, or whose top level is not an object, gives an empty object here and no
// error. A slip in a test's literal therefore shows up as missing keys further on.
QJsonObject object(const QByteArray& json)
{
    return QJsonDocument::fromJson(json).object();
}

// Every field of a record, for one comparison.
QString describe(const DedicatedIp& ip)
{
    // A single-value arg call fills the lowest marker still open, so the order of the calls must
    // follow the numbering. The call with three strings fills %3 to %5 in one pass. %10 is read as
    // marker ten, not as %1 with a zero behind it, so the first call leaves it alone.
    return QStringLiteral("%1|%2|%3|%4|%5|ovpn=%6|oc=%7|wg=%8:%9|key=%10")
        .arg(ip.getDedicated())
        .arg(ip.getPort())
        .arg(ip.getProtocol(), ip.getServer(), ip.getDedicatedType())
        .arg(ip.isOpenVpnSupported())
        .arg(ip.isOpenConnectSupported())
        .arg(ip.isWireGuardSupported())
        .arg(ip.getWireGuardPort())
        .arg(QString::fromLatin1(ip.getWireGuardPrivateKey()));
}

// An exception from the parser passes straight through to the caller, which refusedEntry relies
// on.
DedicatedIp ip(const QByteArray& json)
{
    return DedicatedIp::getDedicatedIpFromJson(object(json));
}

} // namespace

// QtTest runs the private slots as tests, and a slot ending in _data fills the table for the slot
// it is named after, which then runs once for each row.
class TestDedicatedIp : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        // When a check in initTestCase fails, QtTest skips the tests that follow, so none of them
        // runs without its directory.
        QVERIFY(m_dir.isValid());
        ConnectionSites::install(m_dir);
    }

    // Runs before each row as well as before each plain test, so sites stored by one case are not
    // counted in the next.
    void init() { BackendSettings().setServerSitesWithDedicatedIp({}); }

    void readEntry_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("record");

        // The port expected is the single 1194; the range under "ports" has no influence on it.
        QTest::newRow("complete") << QByteArray(R"({"Dedicated": "203.0.113.7", "port": "1194", "protocol": "udp",
            "server": "Dallas", "type": "dedicated", "tunnel-type": "OpenVPN,OpenConnect,WireGuard",
            "wireguard-port": "51820", "wireguard-privatekey": "cHJpdmF0ZQ==", "ports": "1-9"})")
                                  << "203.0.113.7|1194|udp|Dallas|dedicated|ovpn=1|oc=1|wg=1:51820|key=cHJpdmF0ZQ==";
        // Shows the defaults for absent keys: port 0, no tunnel type, empty texts, but 1443 for
        // the WireGuard port.
        QTest::newRow("nothing but the address")
            << QByteArray(R"({"Dedicated": "203.0.113.7", "server": "Dallas"})")
            << "203.0.113.7|0||Dallas||ovpn=0|oc=0|wg=0:1443|key=";
        // JSON numbers are not converted, so "port": 1194 reads as 0. The WireGuard port becomes 0
        // as well, not 1443: the default stands in for an absent key only, not for one that holds
        // an unusable value. An array of tunnel types likewise enables none.
        QTest::newRow("numbers not written as text")
            << QByteArray(R"({"Dedicated": "a", "server": "b", "port": 1194, "wireguard-port": 51820,
                             "protocol": 6, "type": true, "tunnel-type": ["WireGuard"]})")
            << "a|0||b||ovpn=0|oc=0|wg=0:0|key=";
        // A text must be a number as a whole: "11x" gives 0, not 11. 99999999999 lies above
        // 2147483647, the largest 32-bit int, and gives 0 too.
        QTest::newRow("number text that is no int")
            << QByteArray(R"({"Dedicated": "a", "server": "b", "port": "11x", "wireguard-port": "99999999999"})")
            << "a|0||b||ovpn=0|oc=0|wg=0:0|key=";
        // The names are searched for as parts of the text, so "OpenVPN-udp" enables OpenVPN. The
        // search respects case, so "wireguard" does not enable WireGuard.
        QTest::newRow("tunnel types found anywhere, with case")
            << QByteArray(R"({"Dedicated": "a", "server": "b", "tunnel-type": "wireguard OpenVPN-udp"})")
            << "a|0||b||ovpn=1|oc=0|wg=0:1443|key=";
        // JSON keys are case sensitive, so "dedicated" does not count as "Dedicated". An absent
        // address is accepted as empty, while one of the wrong kind is refused in
        // refusedEntry_data.
        QTest::newRow("no Dedicated key: an empty address")
            << QByteArray(R"({"dedicated": "203.0.113.7", "server": "Dallas"})")
            << "|0||Dallas||ovpn=0|oc=0|wg=0:1443|key=";
    }

    void readEntry()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, record);
        QCOMPARE(describe(ip(json)), record);
    }

    void refusedEntry_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("message");

        QTest::newRow("address a number") << QByteArray(R"({"Dedicated": 203, "server": "b"})")
                                          << "Dedicated IP not found";
        // A JSON null counts as a value of the wrong kind, not as an absent key, and is refused
        // like the number above.
        QTest::newRow("address null") << QByteArray(R"({"Dedicated": null, "server": "b"})")
                                      << "Dedicated IP not found";
        // The address is a valid text here, so the refusal comes from the server value alone.
        QTest::newRow("server an object") << QByteArray(R"({"Dedicated": "a", "server": {}})")
                                          << "Server IP not found";
    }

    void refusedEntry()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, message);
        // QVERIFY_THROWS_EXCEPTION checks just the type of an exception. Catching it by hand gives
        // access to the message, and QFAIL ends the test when nothing was thrown.
        try {
            ip(json);
            QFAIL("no exception");
        } catch (const HalvorenApiException& exception) {
            QCOMPARE(exception.getMessage(), message);
        }
    }

    void merge_data()
    {
        QTest::addColumn<QByteArray>("a");
        QTest::addColumn<QByteArray>("b");
        QTest::addColumn<QString>("merged");

        // Each tunnel type brings its own values along: port and protocol come from the OpenVPN
        // record, WireGuard port and key from the other. The first record's default of 1443 does
        // not win, because that record has no WireGuard.
        QTest::newRow("OpenVPN and WireGuard")
            << QByteArray(R"({"Dedicated": "x", "server": "s", "type": "dedicated", "tunnel-type": "OpenVPN",
                             "port": "1194", "protocol": "udp"})")
            << QByteArray(R"({"Dedicated": "x", "server": "s", "type": "dedicated", "tunnel-type": "WireGuard",
                             "wireguard-port": "51820", "wireguard-privatekey": "k2"})")
            << "x|1194|udp|s|dedicated|ovpn=1|oc=0|wg=1:51820|key=k2";
        // One record has room for one OpenVPN port, so 1194 over udp and 443 over tcp collapse to
        // port 0 and an empty protocol. The tunnel types are united, which is how OpenConnect gets
        // in from the second record.
        QTest::newRow("two OpenVPN ports: any")
            << QByteArray(R"({"Dedicated": "x", "server": "s", "tunnel-type": "OpenVPN", "port": "1194",
                             "protocol": "udp", "type": "portforward"})")
            << QByteArray(R"({"Dedicated": "x", "server": "s", "tunnel-type": "OpenVPN OpenConnect",
                             "port": "443", "protocol": "tcp", "type": "portforward"})")
            << "x|0||s|portforward|ovpn=1|oc=1|wg=0:1443|key=";
        // "dedicated" beats "portforward" although it comes second, whereas port 1000 and key k1
        // win because they come first. The order of the arguments therefore matters for the
        // WireGuard values.
        QTest::newRow("types differ, first WireGuard port and key win")
            << QByteArray(R"({"Dedicated": "x", "server": "s", "type": "portforward", "tunnel-type": "WireGuard",
                             "wireguard-port": "1000", "wireguard-privatekey": "k1"})")
            << QByteArray(R"({"Dedicated": "x", "server": "s", "type": "dedicated", "tunnel-type": "WireGuard",
                             "wireguard-port": "2000", "wireguard-privatekey": "k2"})")
            << "x|0||s|dedicated|ovpn=0|oc=0|wg=1:1000|key=k1";
    }

    void merge()
    {
        QFETCH(QByteArray, a);
        QFETCH(QByteArray, b);
        QFETCH(QString, merged);
        QCOMPARE(describe(DedicatedIp::mergeDedicatedIp(ip(a), ip(b))), merged);
    }

    void mergeRefusesOtherServers()
    {
        // Both entries can be read on their own, so the exception comes from the merge: equal
        // addresses are not enough when the servers are named "s" and "t".
        QVERIFY_THROWS_EXCEPTION(HalvorenApiException,
                                 DedicatedIp::mergeDedicatedIp(ip(R"({"Dedicated": "x", "server": "s"})"),
                                                               ip(R"({"Dedicated": "x", "server": "t"})")));
    }

    // Bad entries are skipped, entries of one address merged in the place
    // of the first, and a merge that fails keeps the first.
    void readList()
    {
        QJsonObject json = object(R"({"security-token": "tok-secret", "ips": [
            {"Dedicated": "10.0.0.1", "server": "A", "tunnel-type": "OpenVPN", "port": "1194", "protocol": "udp"},
            {"Dedicated": 5, "server": "B"},
            "not an object",
            {"Dedicated": "10.0.0.2", "server": "C", "tunnel-type": "WireGuard"},
            {"Dedicated": "10.0.0.1", "server": "A", "tunnel-type": "WireGuard", "wireguard-port": "51820"},
            {"Dedicated": "10.0.0.2", "server": "Other", "tunnel-type": "OpenVPN"}
        ]})");
        LogCapture log;
        const QList<DedicatedIp> list = HalvorenAPIClient::parseDedicatedIpsFromJson(json);
        QStringList described;
        for (const DedicatedIp& entry : list) {
            described << describe(entry);
        }
        QCOMPARE(described, (QStringList{"10.0.0.1|1194|udp|A||ovpn=1|oc=0|wg=1:51820|key=",
                                         "|0||||ovpn=0|oc=0|wg=0:1443|key=",
                                         "10.0.0.2|0||C||ovpn=0|oc=0|wg=1:1443|key="}));
        // One warning is for the numeric address, the other for the failed merge with "Other". The
        // plain text element causes none.
        QCOMPARE(log.matching("Warning, dedicated server could not be parsed properly. Error: ").size(), 2);
    }

    // Without "ips" nothing is stored, and the log names the keys only: the
    // response holds the account's token.
    void missingList()
    {
        QJsonObject json = object(R"({"security-token": "tok-secret", "logo": ""})");
        LogCapture log;
        QVERIFY_THROWS_EXCEPTION(HalvorenApiException, HalvorenAPIClient::parseDedicatedIpsFromJson(json));
        // QJsonObject keeps its keys sorted, so logo is listed before security-token although the
        // response has them the other way round.
        QCOMPARE(log.matching("Dedicated IPs could not be parsed"),
                 QStringList{"Dedicated IPs could not be parsed (keys: logo, security-token)"});
        QVERIFY(log.matching("tok-secret").isEmpty());

        // One site is stored beforehand, so that a list left alone can be told from a list that
        // was emptied. Here the failure arrives as a false return value, not as an exception.
        BackendSettings().setServerSitesWithDedicatedIp({ConnectionSites::dedicatedDallas()});
        QVERIFY(!HalvorenAPIClient::parseJsonForIps(json));
        QCOMPARE(BackendSettings().serverSitesWithDedicatedIp().size(), 1);
    }

    void countryOfType_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("country");
        QTest::newRow("dedicated") << "dedicated" << "__A";
        QTest::newRow("portforward") << "portforward" << "__B";
        // The type is compared with case, so a capital D is enough to end up with the code for
        // unknown types.
        QTest::newRow("other") << "Dedicated" << "???";
    }

    void countryOfType()
    {
        QFETCH(QString, type);
        QFETCH(QString, country);
        const HalvorenServerSite site
            = DedicatedIp("192.0.2.9", 0, QString(), "Lima", type, true, false, false, 1443, {}).getHalvorenServerSite();
        QCOMPARE(site.getCountryCode(), country);
        // The record's server name becomes the city name of the site.
        QCOMPARE(site.getCityName(), QStringLiteral("Lima"));
        QVERIFY(site.isServerManagedServer());
    }

    // A site the user entered for an address the service now names keeps
    // its country and city; every other value comes from the service. Sites
    // the response does not name stay.
    void storeMergesIntoTheUsersSites()
    {
        const HalvorenServerSite userSite = HalvorenServerSite::userCustomDedicatedServerSite(
            "NLD", "Office", "203.0.113.7", BackendSettings().configDir(), ServerSiteProtocolFilter("TCP"),
            ServerSitePortFilter(443), false, 1443, false, 0, true, QByteArray());
        // Its address occurs nowhere in the response.
        const HalvorenServerSite untouched = HalvorenServerSite::userCustomDedicatedServerSite(
            "USA", "Lab", "198.51.100.1", BackendSettings().configDir(), ServerSiteProtocolFilter(),
            ServerSitePortFilter(), false, 1443, true, 0, true, QByteArray());
        BackendSettings().setServerSitesWithDedicatedIp({userSite, untouched});

        QJsonObject json = object(R"({"ips": [
            {"Dedicated": "192.0.2.50", "server": "Vienna", "type": "portforward", "tunnel-type": "OpenVPN"},
            {"Dedicated": "203.0.113.7", "server": "Dallas", "type": "dedicated", "tunnel-type": "WireGuard",
             "wireguard-port": "51820", "wireguard-privatekey": "a2V5"}
        ]})");
        QVERIFY(HalvorenAPIClient::parseJsonForIps(json));

        const QList<HalvorenServerSite> sites = BackendSettings().serverSitesWithDedicatedIp();
        // Two stored sites plus one new one. The stored ones keep their places and the new one is
        // appended, although Vienna comes first in the response.
        QCOMPARE(sites.size(), 3);
        const HalvorenServerSite& refreshed = sites.at(0);
        QCOMPARE(refreshed.dedicatedIp(), QStringLiteral("203.0.113.7"));
        QCOMPARE(refreshed.getCountryCode(), QStringLiteral("NLD"));
        QCOMPARE(refreshed.getCityName(), QStringLiteral("Office"));
        // The refresh also turns the user's own site into a server managed one.
        QVERIFY(refreshed.isServerManagedServer());
        QVERIFY(refreshed.isWireGuardSupported());
        QCOMPARE(refreshed.getDedicatedWireGuardPort(), 51820);
        QVERIFY(!refreshed.isOpenVpnSupported());
        // The key is kept as the text that was sent, without Base64 decoding.
        QCOMPARE(refreshed.getDedicatedWireGuardPrivateKey(), QByteArray("a2V5"));

        QCOMPARE(sites.at(1).dedicatedIp(), QStringLiteral("198.51.100.1"));
        QCOMPARE(sites.at(1).getCityName(), QStringLiteral("Lab"));
        QVERIFY(!sites.at(1).isServerManagedServer());

        QCOMPARE(sites.at(2).dedicatedIp(), QStringLiteral("192.0.2.50"));
        QCOMPARE(sites.at(2).getCountryCode(), QStringLiteral("__B"));
        QCOMPARE(sites.at(2).getCityName(), QStringLiteral("Vienna"));

        // An empty list changes nothing and counts as success.
        QJsonObject empty = object(R"({"ips": []})");
        QVERIFY(HalvorenAPIClient::parseJsonForIps(empty));
        // Compares with the list read before the empty response, so the order of the sites is
        // covered too.
        QCOMPARE(BackendSettings().serverSitesWithDedicatedIp(), sites);
    }

    // A stored element this version cannot read (a port out of range) is
    // in no list the store reads, and stays when the list is written back.
    void storeKeepsWhatItCannotRead()
    {
        BackendSettings().setServerSitesWithDedicatedIp({ConnectionSites::dedicatedDallas()});
        const QString element = QStringLiteral("server-sites/dedicated-ip/2/");
        {
            // The block ends the life of the QSettings object, whose destructor writes pending
            // changes out before the client reads the store. The size has to be raised along with
            // the new element, because it tells how many elements the array has; they count from
            // 1.
            QSettings raw;
            raw.setValue("server-sites/dedicated-ip/size", 2);
            raw.setValue(element + "ip-address", "192.0.2.77");
            raw.setValue(element + "port", 70000);
        }
        QJsonObject json = object(R"({"ips": [
            {"Dedicated": "192.0.2.50", "server": "Vienna", "type": "dedicated", "tunnel-type": "OpenVPN"}]})");
        QVERIFY(HalvorenAPIClient::parseJsonForIps(json));

        // The two readable sites are the one stored at the start and Vienna.
        QCOMPARE(BackendSettings().serverSitesWithDedicatedIp().size(), 2);
        QSettings raw;
        // Two readable sites and the kept element make three. The kept one moves from index 2 to
        // index 3, behind the readable ones.
        QCOMPARE(raw.value("server-sites/dedicated-ip/size").toInt(), 3);
        const QString kept = QStringLiteral("server-sites/dedicated-ip/3/");
        QCOMPARE(raw.value(kept + "ip-address").toString(), QStringLiteral("192.0.2.77"));
        QCOMPARE(raw.value(kept + "port").toString(), QStringLiteral("70000"));
    }
};

// A class with Q_OBJECT in a source file needs its moc output included after the class definition.
HALVOREN_TEST_MAIN(TestDedicatedIp)
#include "tst_dedicatedip.moc"
