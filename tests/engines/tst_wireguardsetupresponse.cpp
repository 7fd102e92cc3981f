// The reader of the WireGuard setup API's answer, over a table of answers.

#include "support/testsupport.h"

#include "engines/wireguard/wireguardsetupresponse.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

// Feeds JSON objects to WireGuardSetupResponse::parseServerResponse() and checks which are
// refused, with the exact error text, and which are accepted with a fallback value. The tables
// start from this complete answer and derive their rows with without() and with(), which work on
// copies, so a row shows just what differs. The answer itself holds a key with white space around
// it and two DNS entries that are no address, so reading it also covers trimming and filtering.
// The constructors, the copy and the assignment are checked without the parser.
QJsonObject goodAnswer()
{
    return QJsonObject{
        {"server_public_key", "  aGFsdm9yZW4tdGVzdC1zZXJ2ZXIta2V5LTMyYnl0ZXM=\n"},
        {"client_ipv4", "10.128.0.7/16"},
        {"dns", QJsonArray{"10.128.0.1", "not-an-address", "10.128.0.2", 53}},
        {"routes", "0.0.0.0/0"},
        {"server_ipv4", "10.128.0.1/16"},
        {"vpn_server_address", "198.51.100.7"},
        {"vpn_server_port", 1443},
    };
}

// Takes the object by value, so the caller's answer stays whole and can serve the next row.
// Removing a key that is not there changes nothing.
QJsonObject without(QJsonObject object, const QStringList& keys)
{
    for (const QString& key : keys) {
        object.remove(key);
    }
    return object;
}

// Replaces the value if the key exists already. In nested calls the inner change is made first,
// which matters only when both touch the same key.
QJsonObject with(QJsonObject object, const QString& key, const QJsonValue& value)
{
    object.insert(key, value);
    return object;
}

} // namespace

class TestWireGuardSetupResponse : public QObject
{
    Q_OBJECT

private slots:
    void goodAnswerIsRead()
    {
        const WireGuardSetupResponse response = WireGuardSetupResponse::parseServerResponse(goodAnswer());
        QVERIFY(!response.containsErrors());
        QVERIFY(response.getError().isEmpty());
        // The two leading spaces and the trailing line break are gone.
        QCOMPARE(response.getServerPubKey(), QByteArray("aGFsdm9yZW4tdGVzdC1zZXJ2ZXIta2V5LTMyYnl0ZXM="));
        // The answer has no field for a pre-shared key, so it stays empty.
        QVERIFY(response.getServerPreSharedKey().isEmpty());
        QCOMPARE(response.getClientIPv4Address(), QHostAddress("10.128.0.7"));
        // The text after the slash becomes a dotted mask: 16 leading one bits give 255.255.0.0.
        QCOMPARE(response.getClientIPv4Mask(), QHostAddress("255.255.0.0"));
        // Only the part before the slash is kept; the gateway's own /16 has no getter here.
        QCOMPARE(response.getServerIPv4Gateway(), QHostAddress("10.128.0.1"));
        QCOMPARE(response.getServerEndPointAddress(), QStringLiteral("198.51.100.7"));
        QCOMPARE(response.getServerEndPointPort(), 1443);
        // Entries that are no address are dropped; the others keep their order.
        QCOMPARE(response.getDns(), QList<QHostAddress>({QHostAddress("10.128.0.1"), QHostAddress("10.128.0.2")}));
        QCOMPARE(response.getRouteAddress(), QList<QHostAddress>({QHostAddress("0.0.0.0")}));
        QCOMPARE(response.getRouteMask(), QList<int>({0}));
    }

    // The error texts are compared whole, so a change of wording in the parser has to be made here
    // as well.
    void refusedAnswers_data()
    {
        QTest::addColumn<QJsonObject>("answer");
        QTest::addColumn<QString>("error");

        const QJsonObject good = goodAnswer();
        // Everything is missing here, so this row also fixes the server key as the first check.
        QTest::newRow("empty") << QJsonObject() << "Server Public Key missing in Response";
        QTest::newRow("no key") << without(good, {"server_public_key"}) << "Server Public Key missing in Response";
        QTest::newRow("no client") << without(good, {"client_ipv4"}) << "Client IP missing in Response";
        QTest::newRow("no dns") << without(good, {"dns"}) << "DNS missing in Response";
        QTest::newRow("no routes") << without(good, {"routes"}) << "Routes missing in Response";
        QTest::newRow("no gateway") << without(good, {"server_ipv4"}) << "Server Gateway missing in Response";
        QTest::newRow("no address") << without(good, {"vpn_server_address"}) << "Server IP missing in Response";
        QTest::newRow("no port") << without(good, {"vpn_server_port"}) << "Server Port missing in Response";
        // With several keys missing, the first in the order of the checks wins.
        QTest::newRow("first missing wins")
            << without(good, {"vpn_server_port", "routes", "dns"}) << "DNS missing in Response";
        // The client address has no slash and would be refused by itself, yet the port is
        // reported: the missing keys are looked for before the form of a value is.
        QTest::newRow("missing key before a bad one")
            << without(with(good, "client_ipv4", "10.0.0.1"), {"vpn_server_port"})
            << "Server Port missing in Response";

        QTest::newRow("client without slash")
            << with(good, "client_ipv4", "10.128.0.7") << "Client IP is not correct 10.128.0.7";
        QTest::newRow("client with two slashes")
            << with(good, "client_ipv4", "10.128.0.7/16/8") << "Client IP is not correct 10.128.0.7/16/8";
        // A JSON number read as a string gives an empty text, so the message ends with the space
        // after "correct".
        QTest::newRow("client not a string") << with(good, "client_ipv4", 7) << "Client IP is not correct ";
        QTest::newRow("gateway without slash")
            << with(good, "server_ipv4", "10.128.0.1") << "Gateway IP is not correct 10.128.0.1";
        QTest::newRow("route without slash") << with(good, "routes", "0.0.0.0") << "Route IP is not correct 0.0.0.0";
        // The client address is checked before the gateway and the route.
        QTest::newRow("client before gateway")
            << with(with(good, "server_ipv4", "x"), "client_ipv4", "y") << "Client IP is not correct y";
    }

    // A refused answer yields an object that carries the error only: the fields read back here are
    // as empty as if nothing had been parsed, although most rows hold good values for them.
    void refusedAnswers()
    {
        QFETCH(QJsonObject, answer);
        QFETCH(QString, error);
        const WireGuardSetupResponse response = WireGuardSetupResponse::parseServerResponse(answer);
        QVERIFY(response.containsErrors());
        QCOMPARE(response.getError(), error);
        QVERIFY(response.getServerPubKey().isEmpty());
        QVERIFY(response.getClientIPv4Address().isNull());
        QVERIFY(response.getDns().isEmpty());
        QVERIFY(response.getRouteAddress().isEmpty());
    }

    // Accepted answers with odd values: what each field becomes.
    void lenientValues_data()
    {
        QTest::addColumn<QJsonObject>("answer");
        QTest::addColumn<QString>("mask");
        QTest::addColumn<int>("routePrefix");
        QTest::addColumn<int>("port");
        QTest::addColumn<int>("dnsCount");

        const QJsonObject good = goodAnswer();
        // The slash makes two parts, so the form is accepted; the second part is empty, reads as 0
        // and gives the mask 0.0.0.0.
        QTest::newRow("trailing slash: prefix 0") << with(good, "client_ipv4", "10.128.0.7/") << "0.0.0.0" << 0 << 1443 << 2;
        QTest::newRow("prefix 32") << with(good, "client_ipv4", "10.128.0.7/32") << "255.255.255.255" << 0 << 1443 << 2;
        QTest::newRow("prefix 1") << with(good, "client_ipv4", "10.128.0.7/1") << "128.0.0.0" << 0 << 1443 << 2;
        // A prefix above 32 is not cut down to 32 but gives the same mask as prefix 0.
        QTest::newRow("prefix 33") << with(good, "client_ipv4", "10.128.0.7/33") << "0.0.0.0" << 0 << 1443 << 2;
        QTest::newRow("negative prefix") << with(good, "client_ipv4", "10.128.0.7/-1") << "0.0.0.0" << 0 << 1443 << 2;
        // Larger than 2147483647, so the conversion to int fails and yields 0.
        QTest::newRow("prefix beyond int") << with(good, "client_ipv4", "10.128.0.7/99999999999") << "0.0.0.0" << 0 << 1443 << 2;
        QTest::newRow("route prefix") << with(good, "routes", "10.0.0.0/8") << "255.255.0.0" << 8 << 1443 << 2;
        QTest::newRow("route prefix no number") << with(good, "routes", "10.0.0.0/x") << "255.255.0.0" << 0 << 1443 << 2;
        // The key is there, so the answer is not refused, but only a JSON number that is a whole
        // int counts as a port. The result is 0, not the 9443 of an object built without
        // arguments.
        QTest::newRow("port as string") << with(good, "vpn_server_port", "1443") << "255.255.0.0" << 0 << 0 << 2;
        QTest::newRow("port fraction") << with(good, "vpn_server_port", 1443.5) << "255.255.0.0" << 0 << 0 << 2;
        QTest::newRow("port beyond int") << with(good, "vpn_server_port", 1e12) << "255.255.0.0" << 0 << 0 << 2;
        // A single address outside an array is not read as a list of one: the key counts as
        // present and the list stays empty.
        QTest::newRow("dns as string") << with(good, "dns", "10.128.0.1") << "255.255.0.0" << 0 << 1443 << 0;
        QTest::newRow("dns empty") << with(good, "dns", QJsonArray()) << "255.255.0.0" << 0 << 1443 << 0;
    }

    void lenientValues()
    {
        QFETCH(QJsonObject, answer);
        QFETCH(QString, mask);
        QFETCH(int, routePrefix);
        QFETCH(int, port);
        QFETCH(int, dnsCount);
        const WireGuardSetupResponse response = WireGuardSetupResponse::parseServerResponse(answer);
        QVERIFY2(!response.containsErrors(), qPrintable(response.getError()));
        QCOMPARE(response.getClientIPv4Mask(), QHostAddress(mask));
        // Route masks are kept as prefix lengths, unlike the client's mask, which is an address.
        QCOMPARE(response.getRouteMask(), QList<int>({routePrefix}));
        QCOMPARE(response.getServerEndPointPort(), port);
        QCOMPARE(response.getDns().size(), dnsCount);
    }

    // Address parts are not checked: a bad one gives a null address.
    void addressesAreNotValidated()
    {
        QJsonObject answer = with(goodAnswer(), "client_ipv4", "nowhere/24");
        // A lone slash splits into two empty parts, which is enough for the check of the form.
        answer = with(answer, "server_ipv4", "/");
        answer = with(answer, "vpn_server_address", "vpn.halvoren.example");
        const WireGuardSetupResponse response = WireGuardSetupResponse::parseServerResponse(answer);
        QVERIFY(!response.containsErrors());
        QVERIFY(response.getClientIPv4Address().isNull());
        // The mask comes from the 24 alone and is right even though the address before it could
        // not be read.
        QCOMPARE(response.getClientIPv4Mask(), QHostAddress("255.255.255.0"));
        QVERIFY(response.getServerIPv4Gateway().isNull());
        // The server's address is kept as text, so a host name comes through unchanged.
        QCOMPARE(response.getServerEndPointAddress(), QStringLiteral("vpn.halvoren.example"));
    }

    void constructionAndCopies()
    {
        const WireGuardSetupResponse empty;
        // The port set by the constructor without arguments; the other fields start empty.
        QCOMPARE(empty.getServerEndPointPort(), 9443);
        QVERIFY(!empty.containsErrors());
        QVERIFY(empty.getClientIPv4Address().isNull());
        QVERIFY(empty.getDns().isEmpty());

        // The constructor with a single string makes an error object, not one with a server key.
        const WireGuardSetupResponse error(QStringLiteral("Routes missing in Response"));
        QVERIFY(error.containsErrors());
        QVERIFY(error.getServerPubKey().isEmpty());

        const WireGuardSetupResponse full(
            "pub", "psk", QHostAddress("10.0.0.2"), QHostAddress("255.255.255.255"), QHostAddress("10.0.0.1"),
            "vpn.halvoren.example", 51820, {QHostAddress("10.0.0.1"), QHostAddress("10.0.0.3")},
            {QHostAddress("0.0.0.0"), QHostAddress("::")}, {0, 0});
        // The target starts with an error, so the assignment has to clear the old error text as
        // well as take over the fields.
        WireGuardSetupResponse assigned = error;
        assigned = full;
        for (const WireGuardSetupResponse& copy : {WireGuardSetupResponse(full), assigned}) {
            QVERIFY(!copy.containsErrors());
            QCOMPARE(copy.getServerPubKey(), QByteArray("pub"));
            QCOMPARE(copy.getServerPreSharedKey(), QByteArray("psk"));
            QCOMPARE(copy.getClientIPv4Address(), QHostAddress("10.0.0.2"));
            QCOMPARE(copy.getClientIPv4Mask(), QHostAddress("255.255.255.255"));
            QCOMPARE(copy.getServerIPv4Gateway(), QHostAddress("10.0.0.1"));
            QCOMPARE(copy.getServerEndPointAddress(), QStringLiteral("vpn.halvoren.example"));
            QCOMPARE(copy.getServerEndPointPort(), 51820);
            QCOMPARE(copy.getDns().size(), 2);
            QCOMPARE(copy.getRouteAddress().size(), 2);
            QCOMPARE(copy.getRouteMask(), QList<int>({0, 0}));
        }
    }
};

HALVOREN_TEST_MAIN(TestWireGuardSetupResponse)
#include "tst_wireguardsetupresponse.moc"
