/*
 * Checks which addresses IpPoolInterface::isValidIpAddress accepts, by a table that Qt Test feeds
 * to the check row by row: the null address and the unspecified ones, in IPv4 and IPv6 alike, must
 * be refused.
 */
#include "support/testsupport.h"

#include "backend/ippoolinterface.h"

class TestIpPoolInterface : public QObject
{
    Q_OBJECT

private slots:
    void isValidIpAddress_data()
    {
        QTest::addColumn<QHostAddress>("address");
        QTest::addColumn<bool>("valid");
        QTest::newRow("null") << QHostAddress() << false;
        QTest::newRow("any") << QHostAddress(QHostAddress::Any) << false;
        QTest::newRow("any IPv4") << QHostAddress(QHostAddress::AnyIPv4) << false;
        QTest::newRow("any IPv6") << QHostAddress(QHostAddress::AnyIPv6) << false;
        QTest::newRow("0.0.0.0") << QHostAddress(QStringLiteral("0.0.0.0")) << false;
        QTest::newRow("address") << QHostAddress(QStringLiteral("192.0.2.1")) << true;
        // Loopback and broadcast pass, so a true answer means that an address is given, not that a
        // server can be found there.
        QTest::newRow("loopback") << QHostAddress(QHostAddress::LocalHost) << true;
        QTest::newRow("broadcast") << QHostAddress(QHostAddress::Broadcast) << true;
        QTest::newRow("IPv6") << QHostAddress(QStringLiteral("2001:db8::1")) << true;
    }

    void isValidIpAddress()
    {
        QFETCH(QHostAddress, address);
        QFETCH(bool, valid);
        QCOMPARE(IpPoolInterface::isValidIpAddress(address), valid);
    }
};

HALVOREN_TEST_MAIN(TestIpPoolInterface)
#include "tst_ippoolinterface.moc"
