/*
 * Checks how pushed OpenVPN options and byte counters are turned from text into values and back.
 * The option tests feed name=value strings into a PushedOptions object and read plain values and
 * derived ones from it, such as DNS servers, gateway and device name. The counter tests cover the
 * readable form and the JSON form, in which the numbers travel as decimal strings.
 */
#include "support/testsupport.h"

#include "engines/openvpn/bytecount.h"
#include "engines/openvpn/pushedoptions.h"
#include "model/jsonmessageexception.h"

#include <QJsonObject>

class TestTunnelValues : public QObject
{
    Q_OBJECT

private slots:
    void optionParsing()
    {
        PushedOptions options;
        options.addOption(QStringLiteral("dev=utun5"));
        options.addOption(QStringLiteral("dev=utun6"));
        // The name ends at the first equals sign, so the value here is a=b. A second sign directly
        // after the first is dropped: Y==b gives b.
        options.addOption(QStringLiteral("X=a=b"));
        options.addOption(QStringLiteral("Y==b"));
        QCOMPARE(options.getOptions().size(), 3);
        QCOMPARE(options.getOption("dev"), QStringLiteral("utun6"));
        QCOMPARE(options.getOption("X"), QStringLiteral("a=b"));
        QCOMPARE(options.getOption("Y"), QStringLiteral("b"));
        QVERIFY(options.getOption("absent").isNull());
    }

    void foreignOptionsAndDns()
    {
        PushedOptions options;
        options.addOption(QStringLiteral("foreign_option_1=dhcp-option DNS 10.8.0.1"));
        options.addOption(QStringLiteral("foreign_option_2=dhcp-option DOMAIN halvoren.example"));
        options.addOption(QStringLiteral("foreign_option_4=dhcp-option DNS 10.8.0.9"));
        QCOMPARE(options.getForeignOptions().size(), 2);
        QCOMPARE(options.getDnsServers(), QList<QString>{QStringLiteral("10.8.0.1")});
        QVERIFY(options.hasDnsServers());
        QVERIFY(PushedOptions().getDnsServers().isEmpty());
    }

    void gatewayAndDevice()
    {
        PushedOptions options;
        QVERIFY(options.getRouteVPNGateway().isNull());
        QVERIFY(options.getInterfaceName().isNull());
        options.addOption(QStringLiteral("TUNIDX=7"));
        QCOMPARE(options.getInterfaceName(), QStringLiteral("7"));
        // With both variables present, TUNDEV wins; TUNIDX served only while TUNDEV was absent.
        options.addOption(QStringLiteral("TUNDEV=utun3"));
        QCOMPARE(options.getInterfaceName(), QStringLiteral("utun3"));
        options.addOption(QStringLiteral("route_vpn_gateway=nonsense"));
        QVERIFY(options.getRouteVPNGateway().isNull());
        options.addOption(QStringLiteral("route_vpn_gateway=10.8.0.1"));
        QCOMPARE(options.getRouteVPNGateway(), QHostAddress(QStringLiteral("10.8.0.1")));
    }

    void humanReadable_data()
    {
        QTest::addColumn<qulonglong>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("bytes") << 1023ULL << "1023 B";
        QTest::newRow("one KiB") << 1024ULL << "1.000 KiB";
        QTest::newRow("KiB") << 1536ULL << "1.500 KiB";
        QTest::newRow("just under MiB") << 1048575ULL << "1023.999 KiB";
        QTest::newRow("one MiB") << 1048576ULL << "1.000 MiB";
        // The unit is chosen before rounding: 1073741823 is below 1 GiB, so it is divided by
        // 1048576, and 1023.999999 rounds to 1024.000 at three decimals.
        QTest::newRow("just under GiB") << 1073741823ULL << "1024.000 MiB";
        QTest::newRow("one GiB") << 1073741824ULL << "1.000 GiB";
        QTest::newRow("largest") << ~0ULL << "16.000 EiB";
    }

    void humanReadable()
    {
        QFETCH(qulonglong, bytes);
        QFETCH(QString, text);
        QCOMPARE(ByteCount(bytes, 0).bytesReceived(), text);
    }

    void jsonRoundTrip()
    {
        const ByteCount count(0, 5000000000ULL);
        const QJsonObject json = count.toJsonMessage();
        QCOMPARE(json.value("bytes-received").toString(), QStringLiteral("0"));
        QCOMPARE(json.value("bytes-sent").toString(), QStringLiteral("5000000000"));
        QVERIFY(ByteCount::fromJsonMessage(json) == count);
    }

    void malformedJson_data()
    {
        QTest::addColumn<QJsonObject>("json");
        QTest::newRow("missing key") << QJsonObject{{"bytes-received", "1"}};
        QTest::newRow("number") << QJsonObject{{"bytes-received", "1"}, {"bytes-sent", 5}};
        QTest::newRow("empty") << QJsonObject{{"bytes-received", ""}, {"bytes-sent", "1"}};
        QTest::newRow("sign") << QJsonObject{{"bytes-received", "+1"}, {"bytes-sent", "1"}};
        // This is 2 to the power of 64, one more than an unsigned 64-bit number can hold.
        QTest::newRow("beyond 64 bits") << QJsonObject{{"bytes-received", "18446744073709551616"}, {"bytes-sent", "1"}};
    }

    void malformedJson()
    {
        QFETCH(QJsonObject, json);
        QVERIFY_THROWS_EXCEPTION(JsonMessageException, ByteCount::fromJsonMessage(json));
    }
};

HALVOREN_TEST_MAIN(TestTunnelValues)
#include "tst_tunnelvalues.moc"
