/*
 * Checks how a ServerSiteDetails record answers questions about its tunnels, offers and ports, and
 * how it survives the trip to JSON and back. The helpers at the top build the records: a small
 * configurable site, a fully populated one, and converters that turn results into plain lists
 * QCOMPARE can compare. The JSON tests start from a record written by toJson, change or remove
 * single keys, and read the result with fromJson. Where a test expects a log message, it must
 * register it before the call that logs it, because QtTest fails the test if the message does not
 * arrive.
 */
#include "support/testsupport.h"

#include "model/connectvia.h"
#include "model/countrycode.h"
#include "model/serversitedetails.h"
#include "model/settings.h"
#include "model/tunneltype.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

using Props = ServerSiteProperties;

namespace {
OpenVpnConnectionDetails ovpn(Props::Protocol protocol, int port, const QString& auth = QString(),
                              int stunnelPort = 0, bool obfuscated = false)
{
    return OpenVpnConnectionDetails(protocol, {QStringLiteral("AES-256-GCM"), QStringLiteral("CHACHA20-POLY1305")},
                                    port, auth, stunnelPort, obfuscated);
}

// The parts of a site that the tests vary. Left as it is, it describes a direct OpenVPN site
// without offers and without stealth support.
struct SiteShape {
    QList<OpenVpnConnectionDetails> offers;
    Props::ProxyType proxy = Props::PROXY_DIRECT;
    bool openVpn = true;
    bool stealthSupported = false;
};

// The id is independent of the country and city, which stay DEU and Frankfurt whatever id is
// passed. Shadowsocks port 8388 is set even when OpenVPN is switched off, which identityAndFlags
// relies on.
ServerSiteDetails site(const SiteShape& shape, const QString& id = QStringLiteral("DEU-Frankfurt"))
{
    return ServerSiteDetails(id, QStringLiteral("DEU"), QStringLiteral("DEU"), QStringLiteral("Frankfurt"),
                             OpenVpnConnection(shape.offers, shape.stealthSupported, {8388}), OpenConnectConnection(),
                             WireGuardConnection(), GeoLocation(), shape.proxy, QHostAddress(), false, QString(),
                             shape.openVpn, false, false, {}, {}, false);
}

// Every field set, every tunnel type supported.
ServerSiteDetails fullSite()
{
    const OpenVpnConnection openVpn({ovpn(Props::UDP, 1194, QStringLiteral("SHA1")),
                                     ovpn(Props::TCP, 443, QStringLiteral("SHA256"), 8443, true)},
                                    true, {8388, 8389});
    const OpenConnectConnection openConnect({ConnectVia::UDP(), ConnectVia::TCP_WITH_STEALTH_PROXY()}, 4443);
    // The dedicated port 51821 is not among the remote ports, so the tests can tell the two apart.
    const WireGuardConnection wireGuard({51820, 1443}, 51821);
    return ServerSiteDetails(QStringLiteral("__A-203.0.113.9"), QStringLiteral("__A"), QStringLiteral("__A"),
                             QStringLiteral("My server"), openVpn, openConnect, wireGuard, GeoLocation(1, 2, {}),
                             Props::PROXY_CUSTOM, QHostAddress(QStringLiteral("203.0.113.10")), true,
                             QStringLiteral("203.0.113.9"), true, true, true, {443, 80}, {443}, true);
}

// toJson wraps the record in an outer object, while fromJson takes the inner one, so tests that
// read a record back go through here.
QJsonObject recordOf(const ServerSiteDetails& details)
{
    return details.toJson().value(Props::JSON_SERVER_DETAIL).toObject();
}

QStringList sortedKeys(const QJsonObject& object)
{
    QStringList keys = object.keys();
    keys.sort();
    return keys;
}

// Casts the enum values to int so that they compare directly with the int lists of the data rows.
QList<int> protocols(const QList<Props::Protocol>& list)
{
    QList<int> result;
    for (const auto p : list) {
        result.append(int(p));
    }
    return result;
}

// Compares kinds by name instead of by pointer, so a failure prints readable text.
QStringList names(const QList<ConnectVia*>& kinds)
{
    QStringList result;
    for (const ConnectVia* kind : kinds) {
        result.append(kind->getName());
    }
    return result;
}

// Keeps the order of the offers, so a comparison also checks their order.
QList<int> ports(const QList<OpenVpnConfigCipher>& configs)
{
    QList<int> result;
    for (const OpenVpnConfigCipher& config : configs) {
        result.append(config.getPort());
    }
    return result;
}
} // namespace

// QtTest runs the private slots as tests. A slot whose name ends in _data fills the table for the
// test of the same name, which then runs once for each row, so the two names must stay in step.
class TestServerSiteDetails : public QObject
{
    Q_OBJECT

private slots:
    void defaultRecord()
    {
        ServerSiteDetails record;
        for (TunnelType* type : TunnelType::tunnelTypes()) {
            QVERIFY(!record.isTunnelSupported(*type));
        }
        QVERIFY(!record.hasPinnedIp());
        QVERIFY(!record.hasDedicatedIp());
        QVERIFY(!record.isStealth());
        QVERIFY(!record.hasFavorite());
        // A default record reports WireGuard port 1443 even though WireGuard is not supported. A
        // record read from JSON without WireGuard reports an empty list instead, as
        // jsonTunnelsNotSupported shows.
        QCOMPARE(record.getWireguardRemotePortList(), QList<int>{1443});
        QVERIFY(record.supportedOpenVpnConnectVia().isEmpty());
        QVERIFY(record.supportedCiphers(Props::UDP).isEmpty());
        QVERIFY(!record.getDefaultCipherFor(Props::TCP).isValid());
        QCOMPARE(record.getProxyType(), Props::PROXY_DIRECT);
    }

    void openVpnConnectVia_data()
    {
        // Protocols and proxy types are stored as int here and cast back to their enums in the
        // test.
        QTest::addColumn<QList<int>>("offerProtocols");
        QTest::addColumn<int>("proxy");
        QTest::addColumn<QStringList>("kinds");
        const QList<int> udpTcp{Props::UDP, Props::TCP};
        // With a TCP offer present, a stealth or custom proxy replaces the plain kinds altogether:
        // UDP and TCP offers together give just the one proxied TCP kind.
        QTest::newRow("stealth proxy") << udpTcp << int(Props::PROXY_STEALTH) << QStringList{"TCP_WITH_STEALTH_PROXY"};
        QTest::newRow("custom proxy") << udpTcp << int(Props::PROXY_CUSTOM) << QStringList{"TCP_WITH_CUSTOM_PROXY"};
        QTest::newRow("direct") << udpTcp << int(Props::PROXY_DIRECT) << QStringList{"UDP", "TCP"};
        // The proxy kinds need a TCP offer. Without one the stealth proxy type has no effect and
        // plain UDP remains.
        QTest::newRow("udp only, stealth") << QList<int>{Props::UDP} << int(Props::PROXY_STEALTH) << QStringList{"UDP"};
        // Kinds follow the first appearance of their protocol and are not repeated: TCP, UDP, TCP
        // gives TCP, UDP.
        QTest::newRow("tcp first") << QList<int>{Props::TCP, Props::UDP, Props::TCP} << int(Props::PROXY_DIRECT)
                                   << QStringList{"TCP", "UDP"};
    }

    void openVpnConnectVia()
    {
        QFETCH(QList<int>, offerProtocols);
        QFETCH(int, proxy);
        QFETCH(QStringList, kinds);
        SiteShape shape;
        shape.proxy = Props::ProxyType(proxy);
        // Raised before use, so the offers get ports 1001, 1002 and so on. Two offers of the same
        // protocol therefore still differ.
        int port = 1000;
        for (const int protocol : offerProtocols) {
            shape.offers.append(ovpn(Props::Protocol(protocol), ++port));
        }
        const ServerSiteDetails record = site(shape);
        QCOMPARE(names(record.supportedOpenVpnConnectVia()), kinds);
        // Builds the expected protocols by keeping first occurrences, so TCP, UDP, TCP becomes
        // TCP, UDP. Unlike the kinds above, this list does not depend on the proxy type.
        QList<int> distinct;
        for (const int p : offerProtocols) {
            if (!distinct.contains(p)) {
                distinct.append(p);
            }
        }
        QCOMPARE(protocols(record.supportedProtocols()), distinct);
    }

    void offersByProtocolAndPort()
    {
        const ServerSiteDetails record =
            site({{ovpn(Props::UDP, 1194), ovpn(Props::TCP, 443, QStringLiteral("SHA256"), 8443, true),
                   ovpn(Props::UDP, 443)}});
        // Offers of one protocol keep the order in which they were given, even with the TCP offer
        // between them: 1194 before 443.
        QCOMPARE(ports(record.supportedCiphers(Props::UDP)), (QList<int>{1194, 443}));
        // A proxied TCP kind selects by its underlying protocol, so it yields the same offers as
        // plain TCP.
        QCOMPARE(record.supportedCiphers(*ConnectVia::TCP_WITH_CUSTOM_PROXY()), record.supportedCiphers(Props::TCP));

        const OpenVpnConfigCipher tcp = record.getDefaultCipherFor(Props::TCP);
        QVERIFY(tcp.isValid());
        QCOMPARE(tcp.getProtocol(), QStringLiteral("TCP"));
        QCOMPARE(tcp.getStunnelPort(), 8443);
        QCOMPARE(tcp.getAuth(), QStringLiteral("SHA256"));
        QVERIFY(tcp.isObfuscated());
        QVERIFY(!tcp.isStealth());
        QVERIFY(!tcp.isHardCodedDefault());
        QCOMPARE(tcp.getCiphers().size(), 2);
        QVERIFY(record.supportObfuscatedTCP());

        // Both protocol and port must match. The TCP offer also uses 443 but is left out, and so
        // is UDP 1194.
        QCOMPARE(ports(record.getCipherListByProtocolPorts(*ConnectVia::UDP(), {443})), QList<int>{443});
        // An empty port list matches nothing; it does not mean any port.
        QVERIFY(record.getCipherListByProtocolPorts(*ConnectVia::UDP(), {}).isEmpty());
        QCOMPARE(record.getCiphers(ovpn(Props::TCP, 443)).first(), QStringLiteral("AES-256-GCM"));
        // An unknown port gives an empty list, not the ciphers of another TCP offer.
        QVERIFY(record.getCiphers(ovpn(Props::TCP, 9999)).isEmpty());
    }

    // Questions of the GUI never throw, whatever offers a record holds.
    void invalidOffersAreLeftOut()
    {
        // The first three offers each break one rule: port 0, port 70000, and a valid port with
        // stunnel port 70000. The last one is good, and its stunnel port of 0 is accepted although
        // a port of 0 is not.
        const ServerSiteDetails record = site({{ovpn(Props::UDP, 0), ovpn(Props::UDP, 70000),
                                                ovpn(Props::UDP, 1194, {}, 70000), ovpn(Props::UDP, 1195)}});
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Invalid port: 0")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Invalid port: 70000")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Invalid STunnelPort: 70000")));
        // Declared outside the try block so that it can still be checked after it.
        OpenVpnConfigCipher chosen;
        // A thrown std::exception becomes an ordinary test failure that shows its text.
        try {
            chosen = record.getDefaultCipherFor(Props::UDP);
        } catch (const std::exception& e) {
            QFAIL(e.what());
        }
        // The choice skips the three bad offers and lands on the fourth, not on 1194, whose
        // stunnel port is out of range.
        QCOMPARE(chosen.getPort(), 1195);
    }

    void identityAndFlags()
    {
        const ServerSiteDetails a = site({}, QStringLiteral("FRA-Paris"));
        ServerSiteDetails b = fullSite();
        QVERIFY(a != b);
        // Same id as a, but a different city and no country, offers or connections. The records
        // still compare equal, so equality rests on the id and ignores these other fields.
        b = ServerSiteDetails(QStringLiteral("FRA-Paris"), {}, {}, QStringLiteral("Lyon"), {}, {}, {}, {},
                              Props::PROXY_DIRECT, {}, false, {}, false, false, false, {}, {}, false);
        QCOMPARE(a, b);

        ServerSiteDetails full = fullSite();
        // The record's own isStealth is a different question from the one its OpenVPN connection
        // answers: that connection was built with stealth support, yet this is false.
        QVERIFY(!full.isStealth());
        QVERIFY(full.isWsTunnelSupported());
        // Decided by the list of supported ports, which holds 443. Port 80 is just in the remote
        // port list, so it is refused below.
        QVERIFY(full.isWsTunnelSupportedForPort(443));
        QVERIFY(!full.isWsTunnelSupportedForPort(80));
        QVERIFY(full.supportLocalShadowSocks());
        // Switching on every tunnel flag of the constructor does not add IPsec.
        QVERIFY(!full.isTunnelSupported(*TunnelType::IPSEC()));
        QCOMPARE(full.getDedicatedOpenConnectPort(), 4443);
        QCOMPARE(full.getDedicatedWireGuardPort(), 51821);
        QVERIFY(full.hasDedicatedIp());

        // The shadowsocks path needs OpenVPN.
        SiteShape shape;
        // Stealth support and shadowsocks port 8388 are both present here, so OpenVPN being off is
        // what makes the answer false.
        shape.openVpn = false;
        shape.stealthSupported = true;
        QVERIFY(!site(shape).supportLocalShadowSocks());
        // Websocket ports alone make the tunnel supported.
        const ServerSiteDetails wsOnly(QStringLiteral("X-1"), {}, {}, {}, {}, {}, {}, {}, Props::PROXY_DIRECT, {},
                                       false, {}, false, false, false, {8080}, {}, false);
        QVERIFY(wsOnly.isWsTunnelSupported());
        // Port 8080 is a remote port, but the list of supported ports is empty. The tunnel as a
        // whole is supported while this port is not.
        QVERIFY(!wsOnly.isWsTunnelSupportedForPort(8080));
    }

    void refreshFromSettings()
    {
        // Must come first, so that values left in the settings by another test cannot affect the
        // result.
        TestSupport::clearSettings();
        Settings settings;
        // The id contains a slash, and values stored under it must still be found when refresh
        // looks them up by the same id.
        ServerSiteDetails record = site({}, QStringLiteral("POL/Warsaw"));
        settings.setPinnedIP(QStringLiteral("POL/Warsaw"), QHostAddress(QStringLiteral("198.51.100.4")));
        // The pinned address and the switch that enables it are stored separately, so both are set
        // before the refresh.
        settings.setHasPinnedIP(QStringLiteral("POL/Warsaw"), true);
        settings.setHasFavorite(QStringLiteral("POL/Warsaw"));
        record.refresh(settings);
        QCOMPARE(record.pinnedIp(), QHostAddress(QStringLiteral("198.51.100.4")));
        QVERIFY(record.isPinnedIpEnabled());
        QVERIFY(record.hasFavorite());

        // The enabled switch is not reset by hand. Forgetting the address is enough for the
        // refreshed record to report it as disabled.
        settings.forgetPinnedIP(QStringLiteral("POL/Warsaw"));
        settings.forgetHasFavorite(QStringLiteral("POL/Warsaw"));
        // Refreshing the same record again must also clear what the first refresh set, not just
        // add new values.
        record.refresh(settings);
        QVERIFY(!record.hasPinnedIp());
        QVERIFY(!record.isPinnedIpEnabled());
        QVERIFY(!record.hasFavorite());
    }

    // The exact keys of the wire form, misspellings included.
    void jsonKeys()
    {
        const QJsonObject wrapper = fullSite().toJson();
        QCOMPARE(wrapper.keys(), QStringList{QStringLiteral("server-detail")});
        const QJsonObject record = recordOf(fullSite());
        // The expected names are in sorted order, with uppercase before lowercase, so City comes
        // before dedicatedIp. A new key has to be entered at its sorted place.
        QCOMPARE(sortedKeys(record),
                 (QStringList{"City", "Country", "CountryCode", "ServerId", "dedicatedIp", "favorite",
                              "isOpenConnectSupported", "isOpenVpnSupported", "isWireGuardSupported",
                              "openConnectConnection", "openVpnConnection", "pinnedIP", "pinnedIpEnabled",
                              "proxy-type", "wireGuardConnection", "wstunnel-ports", "wstunnel-supported-ports"}));
        QCOMPARE(record.value("proxy-type").toString(), QStringLiteral("PROXY_CUSTOM"));
        QCOMPARE(record.value("pinnedIP").toString(), QStringLiteral("203.0.113.10"));

        const QJsonArray offers = record.value("openVpnConnection").toArray();
        QCOMPARE(offers.size(), 2);
        const QJsonObject udp = offers.at(0).toObject();
        const QJsonObject tcp = offers.at(1).toObject();
        QCOMPARE(sortedKeys(tcp), (QStringList{"Ciphers", "ConnectVia", "Port", "Stealth", "TunnelType", "auth",
                                               "obfuscated-supported", "shodowsock-ports", "stunnel-Port"}));
        QCOMPARE(tcp.value("TunnelType").toString(), QStringLiteral("OpenVPN"));
        QCOMPARE(tcp.value("ConnectVia").toString(), QStringLiteral("TCP"));
        QCOMPARE(tcp.value("stunnel-Port").toInt(), 8443);
        // Stealth support is set for the whole connection but written as true in the TCP offer and
        // false in the UDP one.
        QVERIFY(tcp.value("Stealth").toBool());
        QVERIFY(!udp.value("Stealth").toBool());
        // The shadowsocks ports of the connection are repeated inside the offers. Here the UDP
        // offer carries both 8388 and 8389.
        QCOMPARE(udp.value("shodowsock-ports").toArray().size(), 2);

        const QJsonObject openConnect = record.value("openConnectConnection").toObject();
        QCOMPARE(sortedKeys(openConnect), (QStringList{"Cipher", "ConnectVia", "Port", "Stealth", "TunnelType",
                                                       "dedicatedOpenConnectPort"}));
        QCOMPARE(openConnect.value("ConnectVia").toArray(),
                 (QJsonArray{QStringLiteral("UDP"), QStringLiteral("TCP_WITH_STEALTH_PROXY")}));
        QCOMPARE(openConnect.value("Port").toString(), QString());

        const QJsonObject wireGuard = record.value("wireGuardConnection").toObject();
        // WireGuard writes its ports as an array under Ports, while OpenConnect uses the key Port.
        QCOMPARE(sortedKeys(wireGuard), (QStringList{"Cipher", "ConnectVia", "Ports", "Stealth", "TunnelType",
                                                     "dedicatedWireGuardPort"}));
        QCOMPARE(wireGuard.value("Cipher").toString(), QStringLiteral("ChaCha20"));
        QCOMPARE(wireGuard.value("Ports").toArray(), (QJsonArray{51820, 1443}));
    }

    void jsonRoundTrip()
    {
        const ServerSiteDetails original = fullSite();
        // Through text, as it travels.
        const QJsonObject record =
            QJsonDocument::fromJson(QJsonDocument(recordOf(original)).toJson(QJsonDocument::Compact)).object();
        // Takes the inner record, which recordOf has already taken out of its wrapper.
        ServerSiteDetails read = ServerSiteDetails::fromJson(record);

        QCOMPARE(read.getId(), original.getId());
        QCOMPARE(read.getCountryCode(), QStringLiteral("__A"));
        QCOMPARE(read.getCountryName(), QStringLiteral("__A"));
        QCOMPARE(read.getCityName(), QStringLiteral("My server"));
        QCOMPARE(read.pinnedIp(), original.pinnedIp());
        QVERIFY(read.isPinnedIpEnabled());
        QCOMPARE(read.dedicatedIp(), QStringLiteral("203.0.113.9"));
        QCOMPARE(read.getProxyType(), Props::PROXY_CUSTOM);
        QVERIFY(read.hasFavorite());
        for (TunnelType* type : {TunnelType::OPENVPN243(), TunnelType::OPENCONNECT(), TunnelType::WIREGUARD()}) {
            QVERIFY(read.isTunnelSupported(*type));
        }
        QCOMPARE(read.getWsTunnelRemotePortList(), (QList<int>{443, 80}));
        QCOMPARE(read.getWsTunnelSupportedPorts(), QList<int>{443});
        QCOMPARE(read.getWireguardRemotePortList(), (QList<int>{51820, 1443}));
        QCOMPARE(read.getDedicatedWireGuardPort(), 51821);
        QCOMPARE(read.getDedicatedOpenConnectPort(), 4443);
        QCOMPARE(names(read.supportedOpenConnectConnectVia()), (QStringList{"UDP", "TCP_WITH_STEALTH_PROXY"}));
        QCOMPARE(read.getSupportedLocalShadowSocksPorts(), (QSet<int>{8388, 8389}));
        // The flag comes back through the TCP offer, as the UDP offer carries false.
        QVERIFY(read.getOpenVpnConnectionDetails().isStealth());
        QCOMPARE(read.supportedCiphers(Props::UDP), original.supportedCiphers(Props::UDP));
        QCOMPARE(read.supportedCiphers(Props::TCP), original.supportedCiphers(Props::TCP));
        // No coordinates travel: the site lies at its country's capital.
        QCOMPARE(read.getLocation(), CountryCode::DedicatedIpCountryCode->getLocation());
        // A second site with an ordinary country code, so the capital is found by ISO code and not
        // just for the dedicated address code. The location given to fullSite is lost on the way.
        const ServerSiteDetails berlin = ServerSiteDetails::fromJson(recordOf(site({{ovpn(Props::UDP, 1194)}})));
        QCOMPARE(berlin.getLocation(), CountryCode::findByIsoCode(QStringLiteral("DEU"))->getLocation());
    }

    void jsonTunnelsNotSupported()
    {
        SiteShape shape;
        shape.openVpn = false;
        // A connection is written when its tunnel is supported. The site still holds an OpenVPN
        // connection with a shadowsocks port, but its key is left out.
        const QJsonObject record = recordOf(site(shape));
        QVERIFY(!record.contains("openVpnConnection"));
        QVERIFY(!record.contains("openConnectConnection"));
        QVERIFY(!record.contains("wireGuardConnection"));
        // Reading accepts the absent connections because the flags in the record say they are not
        // supported. With a flag set, the same absence discards the record, as jsonMalformed
        // checks.
        ServerSiteDetails read = ServerSiteDetails::fromJson(record);
        QCOMPARE(read.getId(), QStringLiteral("DEU-Frankfurt"));
        QVERIFY(read.getWireguardRemotePortList().isEmpty());
        QVERIFY(read.getPinnedIp().isNull());
        // A null address is written as empty text and reads back as a null address, not as a
        // malformed record.
        QCOMPARE(record.value("pinnedIP").toString(), QString());
        QVERIFY(!read.hasPinnedIp());
    }

    void jsonStealthFlag_data()
    {
        QTest::addColumn<QJsonArray>("offers");
        QTest::addColumn<bool>("stealth");
        const auto offer = [](const char* protocol, bool stealth) {
            return QJsonObject{{"ConnectVia", protocol}, {"Ciphers", QJsonArray{"AES-256-GCM"}}, {"Port", 443},
                               {"auth", ""}, {"stunnel-Port", 0}, {"Stealth", stealth},
                               {"shodowsock-ports", QJsonArray{8388}}};
        };
        // The connection's flag is taken from TCP offers. A UDP offer that claims stealth leaves
        // it false.
        QTest::newRow("udp only") << QJsonArray{offer("UDP", true)} << false;
        QTest::newRow("tcp true") << QJsonArray{offer("TCP", true)} << true;
        // The last TCP offer decides: true followed by false gives false. In the next row the UDP
        // offer's false comes last but leaves the true from TCP in place.
        QTest::newRow("later tcp wins") << QJsonArray{offer("TCP", true), offer("TCP", false)} << false;
        QTest::newRow("udp after tcp") << QJsonArray{offer("TCP", true), offer("UDP", false)} << true;
    }

    void jsonStealthFlag()
    {
        QFETCH(QJsonArray, offers);
        QFETCH(bool, stealth);
        QJsonObject record = recordOf(site({{ovpn(Props::UDP, 1)}}));
        // Replaces the offer written by site, so the row's offers are the ones read. The record
        // was built with OpenVPN supported, otherwise they would not count.
        record.insert("openVpnConnection", offers);
        const ServerSiteDetails read = ServerSiteDetails::fromJson(record);
        QCOMPARE(read.getOpenVpnConnectionDetails().isStealth(), stealth);
        // Offers are not merged when protocol and port repeat: two TCP offers on 443 stay two.
        QCOMPARE(read.getPorts().size(), offers.size());
        QVERIFY(!read.getPorts().first().isObfuscated());
    }

    void jsonMalformed_data()
    {
        // The path leads to the key to remove. One element is a key of the record, two are a
        // connection and its key, and three are the offer list, an index and a key of that offer.
        QTest::addColumn<QStringList>("path");
        QTest::addColumn<QString>("message");
        // These keys are required in the record itself. The key proxy-type is not listed because
        // its absence is tolerated, as jsonOptionalKeys shows.
        for (const char* key : {"ServerId", "CountryCode", "Country", "City", "dedicatedIp", "pinnedIP",
                                "pinnedIpEnabled", "isOpenVpnSupported", "isOpenConnectSupported",
                                "isWireGuardSupported", "wstunnel-ports", "wstunnel-supported-ports", "favorite"}) {
            QTest::newRow(key) << QStringList{key} << "^Skipping Json malformed QJsonObject";
        }
        QTest::newRow("openVpnConnection") << QStringList{"openVpnConnection"} << "^OpenVPN: Skipping Json malformed$";
        // Removes the key from the first offer while the second stays complete, so one incomplete
        // offer is enough to discard the whole record. An offer with a bad port value is just
        // skipped instead.
        for (const char* key : {"ConnectVia", "Ciphers", "Port", "auth", "stunnel-Port", "Stealth", "shodowsock-ports"}) {
            QTest::newRow(qPrintable(QStringLiteral("offer %1").arg(key)))
                << QStringList{"openVpnConnection", "0", key} << "^OpenVPN: Skipping Json malformed$";
        }
        QTest::newRow("openConnectConnection")
            << QStringList{"openConnectConnection"} << "^OpenConnect: Skipping Json malformed$";
        QTest::newRow("openConnect ConnectVia")
            << QStringList{"openConnectConnection", "ConnectVia"} << "^OpenConnect: Skipping Json malformed$";
        QTest::newRow("openConnect port") << QStringList{"openConnectConnection", "dedicatedOpenConnectPort"}
                                          << "^OpenConnect: Skipping Json malformed$";
        QTest::newRow("wireGuardConnection")
            << QStringList{"wireGuardConnection"} << "^WireGuard: Skipping Json malformed$";
        QTest::newRow("wireGuard Ports")
            << QStringList{"wireGuardConnection", "Ports"} << "^WireGuard: Skipping Json malformed$";
        QTest::newRow("wireGuard port") << QStringList{"wireGuardConnection", "dedicatedWireGuardPort"}
                                        << "^WireGuard: Skipping Json malformed$";
    }

    // One missing key discards the whole record, with one message.
    void jsonMalformed()
    {
        QFETCH(QStringList, path);
        QFETCH(QString, message);
        QJsonObject record = recordOf(fullSite());
        if (path.size() == 1) {
            record.remove(path.at(0));
        } else if (path.at(0) == QLatin1String("openVpnConnection")) {
            // Qt's JSON values are copies, so the changed offer must be put back into the array
            // and the array back into the record. Without both steps the key would still be there.
            QJsonArray offers = record.value(path.at(0)).toArray();
            QJsonObject offer = offers.at(path.at(1).toInt()).toObject();
            offer.remove(path.at(2));
            offers.replace(path.at(1).toInt(), offer);
            record.insert(path.at(0), offers);
        } else {
            QJsonObject inner = record.value(path.at(0)).toObject();
            inner.remove(path.at(1));
            record.insert(path.at(0), inner);
        }
        // Each registration covers one message. Both reading functions parse the record and log,
        // so the message is registered again before the second call.
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(message));
        QVERIFY(!ServerSiteDetails::fromJsonChecked(record).has_value());
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(message));
        ServerSiteDetails read = ServerSiteDetails::fromJson(record);
        // Where fromJsonChecked returns an empty optional, fromJson returns a record with an empty
        // id and no OpenVPN support, so its callers have to check the id.
        QVERIFY(read.getId().isEmpty());
        QVERIFY(!read.isTunnelSupported(*TunnelType::OPENVPN243()));
    }

    void jsonOptionalKeys()
    {
        QJsonObject record = recordOf(fullSite());
        // The record was written with a custom proxy, so the direct type read below is the
        // fallback and not a leftover. The fallback is also logged.
        record.remove("proxy-type");
        QJsonArray offers = record.value("openVpnConnection").toArray();
        QJsonObject offer = offers.at(1).toObject();
        offer.remove("obfuscated-supported");
        offers.replace(1, offer);
        record.insert("openVpnConnection", offers);
        // The JSON form's own type faults read as defaults.
        record.insert("favorite", "yes");
        // The text "443" reads as 0 and keeps its place in the list, giving 0 and 80. This differs
        // from the port of an OpenVPN offer, where a text value drops the offer.
        record.insert("wstunnel-ports", QJsonArray{"443", 80});

        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^Error: Proxy unknown"));
        ServerSiteDetails read = ServerSiteDetails::fromJson(record);
        QCOMPARE(read.getProxyType(), Props::PROXY_DIRECT);
        QVERIFY(!read.getPorts().at(1).isObfuscated());
        QVERIFY(!read.hasFavorite());
        QCOMPARE(read.getWsTunnelRemotePortList(), (QList<int>{0, 80}));
    }

    // A record from outside with offers no server could listen on keeps its
    // good offers; nothing asked of it later can throw.
    void jsonInvalidOffersDropped()
    {
        QJsonObject record = recordOf(fullSite());
        QJsonArray offers = record.value("openVpnConnection").toArray();
        // The bad offers are copies of the valid TCP offer with one value changed, so that value
        // is the sole reason for dropping them.
        QJsonObject bad = offers.at(1).toObject();
        bad.insert("Port", 0);
        QJsonObject tooHigh = offers.at(1).toObject();
        // One above 65535, the highest port number there is.
        tooHigh.insert("Port", 65536);
        QJsonObject badStunnel = offers.at(1).toObject();
        badStunnel.insert("stunnel-Port", 70000);
        QJsonObject notANumber = offers.at(1).toObject();
        // A port sent as text is not converted but counts as invalid.
        notANumber.insert("Port", "443");
        // The valid TCP offer itself is not put back, so after the four bad ones are dropped just
        // the UDP offer on 1194 remains.
        record.insert("openVpnConnection", QJsonArray{offers.at(0), bad, tooHigh, badStunnel, notANumber});

        // One registration for each of the four dropped offers, as a registration is used up by a
        // single message.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^OpenVPN: Skipping offer with invalid port"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^OpenVPN: Skipping offer with invalid port"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^OpenVPN: Skipping offer with invalid port"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^OpenVPN: Skipping offer with invalid port"));
        const ServerSiteDetails read = ServerSiteDetails::fromJson(record);
        QCOMPARE(read.getId(), fullSite().getId());
        QCOMPARE(read.getPorts().size(), 1);
        QCOMPARE(ports(read.supportedCiphers(Props::UDP)), QList<int>{1194});
        QVERIFY(read.supportedCiphers(Props::TCP).isEmpty());
        // With no TCP offer left, the default is an invalid cipher configuration and not an
        // exception.
        QVERIFY(!read.getDefaultCipherFor(Props::TCP).isValid());
        // The dropped TCP offers said nothing about stealth support.
        QVERIFY(!read.getOpenVpnConnectionDetails().isStealth());
    }
};

// The class uses Q_OBJECT inside a .cpp file, so the moc output has to be included after it.
// Without that include the class's meta object would be undefined at link time.
HALVOREN_TEST_MAIN(TestServerSiteDetails)
#include "tst_serversitedetails.moc"
