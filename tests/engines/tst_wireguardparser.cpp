// The wg dump parser against dumps captured from the real wireguard-go and
// wg (tests/engines/data, made by capture-wgdumps.sh), and against hand-made
// lines for what wg never prints. Every test fails on a warning it does not
// expect.

#include "support/testsupport.h"

#include "engines/wireguard/cidraddress.h"
#include "engines/wireguard/endpoint.h"
#include "engines/wireguard/wireguardinterfaceinfo.h"
#include "engines/wireguard/wireguardparser.h"
#include "engines/wireguard/wireguardpeer.h"

#include <QFile>
#include <QRegularExpression>

namespace {

// The keys of the captured dumps: made for them, used nowhere else.
const QString PRIVATE_KEY = QStringLiteral("mI4hHXqr7LRTZPWmAp6IVoipFj5GzeG+RC5BtQs7e3X=");
const QString PUBLIC_KEY = QStringLiteral("o6jrrrge83Wh6U1F4FPUbRdchW+0KW++V9sMU4P6mhE=");
const QString PEER1 = QStringLiteral("JmZQ5igV0PQ2hVQhgxx3gq8THbAWTMz2TIP4VPxEzTc=");
// Only the first peer of the two-peer dump has this key; PEER2 there has none, so that one dump
// covers both cases.
const QString PRESHARED = QStringLiteral("VncblHKGEedCvSyL5wlhxmr73YDB+0MAdDeBXdpg+GM=");
const QString PEER2 = QStringLiteral("4RHWJpQLCLSqjfUb+oh6NGIoWPSOzjZv8upUBQLVj3o=");
const QString PEER3 = QStringLiteral("kIJIFTPhf4dqAbyZ0zdA0i7gFPTAndnqqTyP0LGmPF8=");
const QString SERVER = QStringLiteral("R6n+lIKBvlEXYPWnfPt1cHkm8zEykHmEyMD/Ccu4XUY=");

// Reads the fixture as raw bytes, without QIODevice::Text, so the parser gets the line ends just
// as they are stored.
QByteArray capturedDump(const QString& name)
{
    QFile file(TestSupport::sourceDir() + "/tests/engines/data/" + name);
    if (!file.open(QIODevice::ReadOnly)) {
        // Ends the whole test program. Going on with an empty array would feed the parser an empty
        // dump, which it accepts without a warning, and the failure would then point at the wrong
        // place.
        qFatal("missing fixture %s", qPrintable(name));
    }
    return file.readAll();
}

// Builds the four tab-separated fields of an interface line: private key, public key, port, mark.
// The closing '\n' is included, so peer lines can be appended directly. The mark goes in as it is,
// so a tab inside it adds a field: "off\textra" makes five.
QByteArray interfaceLine(const QString& fwMark = QStringLiteral("off"))
{
    return (PRIVATE_KEY + '\t' + PUBLIC_KEY + "\t51821\t" + fwMark + '\n').toUtf8();
}

// Gives the eight fields of a valid peer line in the order of the dump: public key, preshared key,
// endpoint, allowed IPs, handshake, received, sent, keepalive. Tests change single fields by
// index, so the order matters. Received is 1 and sent is 2, so a mix-up of the two shows.
QStringList peerFields(const QString& allowedIps = QStringLiteral("10.0.0.0/8"),
                       const QString& handshake = QStringLiteral("0"))
{
    return {PEER1, QStringLiteral("(none)"), QStringLiteral("10.0.0.1:51820"), allowedIps,
            handshake, QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("off")};
}

QString cidrText(const CidrAddress& cidr)
{
    return cidr.address().toString() + '/' + QString::number(cidr.prefixLength());
}

// Keeps the order of the list, so a comparison with the result checks the order of the allowed IPs
// as well.
QStringList cidrTexts(const QList<CidrAddress>& list)
{
    QStringList texts;
    for (const CidrAddress& cidr : list) {
        texts << cidrText(cidr);
    }
    return texts;
}

// The name of the protocol in the middle is left open; the start and the end of the message are
// fixed. The message does not name the address, so tests with several bad addresses expect this
// pattern once for each.
const QRegularExpression UNKNOWN_PROTOCOL(QStringLiteral("^Unknown network protocol .*CidrAddress is now invalid!$"));

} // namespace

// Each test makes its own parser, so no state passes from one to the next. A slot ending in _data
// fills the table for the slot of the same name, which then runs once for each row.
class TestWireGuardParser : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every test function and every data row. It has to be here and not in
    // initTestCase(), as QTest forgets the pattern when a test function ends. A message announced
    // with ignoreMessage() is let through, and the test fails if that message does not come.
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }

    void capturedNoPeer()
    {
        WireGuardParser parser;
        parser.parseShowInterfaceDump(QStringLiteral("utun705"), capturedDump("wgdump-nopeer.txt"));
        // QCOMPARE leaves the test when the values differ, so first() below is never called on an
        // empty list. The other tests check the size first for the same reason.
        QCOMPARE(parser.interfaces().size(), 1);
        const WireGuardInterfaceInfo* info = parser.interfaces().first();
        QCOMPARE(info->name(), QStringLiteral("utun705"));
        QCOMPARE(info->privateKey(), PRIVATE_KEY);
        QCOMPARE(info->publicKey(), PUBLIC_KEY);
        QCOMPARE(info->port(), 51821);
        // -1 means that no mark is set. It differs from 0, which is what a mark that cannot be
        // read gives; see interfaceFields_data().
        QCOMPARE(info->fwMark(), -1);
        QVERIFY(!info->hasFwMark());
        QVERIFY(info->peers().isEmpty());
    }

    void capturedFwMark()
    {
        WireGuardParser parser;
        parser.parseShowInterfaceDump(QStringLiteral("utun705"), capturedDump("wgdump-fwmark.txt"));
        QCOMPARE(parser.interfaces().size(), 1);
        QVERIFY(parser.interfaces().first()->hasFwMark());
        QCOMPARE(parser.interfaces().first()->fwMark(), 0xca6c);
    }

    void capturedTwoPeers()
    {
        WireGuardParser parser;
        parser.parseShowInterfaceDump(QStringLiteral("utun705"), capturedDump("wgdump-twopeers.txt"));
        QCOMPARE(parser.interfaces().size(), 1);
        const QList<WireGuardPeer*> peers = parser.interfaces().first()->peers();
        QCOMPARE(peers.size(), 2);

        const WireGuardPeer* first = peers.at(0);
        QCOMPARE(first->publicKey(), PEER1);
        QVERIFY(first->hasPresharedKey());
        QCOMPARE(first->presharedKey(), PRESHARED);
        QCOMPARE(first->endpoint().address(), QHostAddress(QStringLiteral("198.51.100.2")));
        QCOMPARE(first->endpoint().port(), 51820);
        // Both address families stand in one list, in the order of the dump.
        QCOMPARE(cidrTexts(first->allowedIps()), QStringList({"10.99.0.0/24", "fd99::/64"}));
        QVERIFY(!first->latestHandshake().isValid());
        QCOMPARE(first->transferRx(), 0ULL);
        QCOMPARE(first->transferTx(), 0ULL);
        QVERIFY(first->hasPersistentKeepalive());
        QCOMPARE(first->persistentKeepalive(), 25);

        const WireGuardPeer* second = peers.at(1);
        QCOMPARE(second->publicKey(), PEER2);
        QVERIFY(!second->hasPresharedKey());
        QVERIFY(second->presharedKey().isEmpty());
        // A peer without an endpoint still returns an Endpoint object, a null one with port 0, so
        // callers need not test a pointer.
        QVERIFY(second->endpoint().isNull());
        QCOMPARE(second->endpoint().port(), 0);
        // A prefix length of 0 alone proves little, since an invalid CidrAddress reports 0 too.
        // The protocol checks show that both entries are real addresses, one of each family.
        const QList<CidrAddress> all = second->allowedIps();
        QCOMPARE(all.size(), 2);
        QCOMPARE(all.at(0).address().protocol(), QAbstractSocket::IPv4Protocol);
        QCOMPARE(all.at(1).address().protocol(), QAbstractSocket::IPv6Protocol);
        QCOMPARE(all.at(0).prefixLength(), 0);
        QCOMPARE(all.at(1).prefixLength(), 0);
        QVERIFY(!second->hasPersistentKeepalive());
        QCOMPARE(second->persistentKeepalive(), 0);
    }

    void capturedIpv6Endpoint()
    {
        WireGuardParser parser;
        parser.parseShowInterfaceDump(QStringLiteral("utun705"), capturedDump("wgdump-ipv6endpoint.txt"));
        QCOMPARE(parser.interfaces().size(), 1);
        const QList<WireGuardPeer*> peers = parser.interfaces().first()->peers();
        QCOMPARE(peers.size(), 1);
        QCOMPARE(peers.first()->publicKey(), PEER3);
        // The brackets that part an IPv6 address from its port are not part of the address, and
        // the colons inside it must not be taken for the one before the port.
        QCOMPARE(peers.first()->endpoint().address(), QHostAddress(QStringLiteral("fd00::1")));
        QCOMPARE(peers.first()->endpoint().port(), 51820);
        QCOMPARE(cidrTexts(peers.first()->allowedIps()), QStringList({"fd00::/64"}));
    }

    void capturedHandshake()
    {
        WireGuardParser parser;
        parser.parseShowInterfaceDump(QStringLiteral("utun705"), capturedDump("wgdump-handshake.txt"));
        QCOMPARE(parser.interfaces().size(), 1);
        const QList<WireGuardPeer*> peers = parser.interfaces().first()->peers();
        QCOMPARE(peers.size(), 1);
        const WireGuardPeer* peer = peers.first();
        QCOMPARE(peer->publicKey(), SERVER);
        QCOMPARE(peer->latestHandshake(), QDateTime::fromSecsSinceEpoch(1797487656, Qt::UTC));
        // Two QDateTime values are equal when they mean the same moment, whatever their time spec.
        // The comparison above would pass for local time as well, so UTC is checked separately.
        QCOMPARE(peer->latestHandshake().timeSpec(), Qt::UTC);
        QCOMPARE(peer->transferRx(), 476ULL);
        QCOMPARE(peer->transferTx(), 564ULL);
        QCOMPARE(peer->persistentKeepalive(), 15);
    }

    // An empty dump is no error: neither entry point may warn, or init() makes the test fail.
    void emptyDumpGivesNothing()
    {
        WireGuardParser parser;
        parser.parseShowInterfaceDump(QStringLiteral("utun705"), QByteArray());
        QVERIFY(parser.interfaces().isEmpty());
        parser.parseShowAllDump(QByteArray());
        QVERIFY(parser.interfaces().isEmpty());
    }

    void crLfLines()
    {
        QByteArray dump = capturedDump("wgdump-twopeers.txt");
        // A '\r' left on a line would stick to its last field: the mark on the interface line, the
        // keepalive on a peer line.
        dump.replace("\n", "\r\n");
        WireGuardParser parser;
        parser.parseShowInterfaceDump(QStringLiteral("utun705"), dump);
        QCOMPARE(parser.interfaces().size(), 1);
        QCOMPARE(parser.interfaces().first()->peers().size(), 2);
        QCOMPARE(parser.interfaces().first()->peers().last()->persistentKeepalive(), 0);
    }

    // A wrong field count ends the parse; what came before stays. No
    // warning shows a key.
    void badLinesEndTheParse_data()
    {
        QTest::addColumn<QByteArray>("dump");
        QTest::addColumn<QStringList>("warnings");
        QTest::addColumn<int>("interfaces");
        QTest::addColumn<int>("peers");

        // A complete, valid line. Where it follows a bad line in the rows below, it must not be
        // read any more.
        const QByteArray peer = peerFields().join('\t').toUtf8() + '\n';
        // Without an interface there is nothing for the peer to belong to, so the valid peer line
        // after it is dropped too and both counts are 0.
        QTest::newRow("interface line of 3 fields")
            << (PRIVATE_KEY + '\t' + PUBLIC_KEY + "\t51821\n").toUtf8() + peer
            << QStringList{"Expected 4 fields but got 3 Bailing out.",
                           "Cannot parse interface, bailing out!"}
            << 0 << 0;
        QTest::newRow("interface line of 5 fields")
            << interfaceLine(QStringLiteral("off\textra"))
            << QStringList{"Expected 4 fields but got 5 Bailing out.",
                           "Cannot parse interface, bailing out!"}
            << 0 << 0;
        // Splitting an empty line gives one empty field, hence "got 1". The peer before it stays
        // and the one after it is not read, so the count is 1 and not 2.
        QTest::newRow("empty line after a peer")
            << interfaceLine() + peer + '\n' + peer
            << QStringList{"Expected 8 fields but got 1 Bailing out.", "Cannot parse peer, bailing out!"}
            << 1 << 1;
        // mid(0, 7) cuts off the keepalive, the last field. The peer read before this line is
        // kept.
        QTest::newRow("peer line of 7 fields")
            << interfaceLine() + peer + peerFields().mid(0, 7).join('\t').toUtf8() + '\n'
            << QStringList{"Expected 8 fields but got 7 Bailing out.", "Cannot parse peer, bailing out!"}
            << 1 << 1;
        // Only the first line is the interface; a second interface line is
        // a peer line of the wrong length.
        QTest::newRow("second interface line") << interfaceLine() + interfaceLine()
                                               << QStringList{"Expected 8 fields but got 4 Bailing out.",
                                                              "Cannot parse peer, bailing out!"}
                                               << 1 << 0;
    }

    void badLinesEndTheParse()
    {
        QFETCH(QByteArray, dump);
        QFETCH(QStringList, warnings);
        QFETCH(int, interfaces);
        QFETCH(int, peers);
        for (const QString& warning : warnings) {
            // Each call covers one message and also demands it, so a row fails if one of its
            // warnings is missing.
            QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));
        }
        WireGuardParser parser;
        parser.parseShowInterfaceDump(QStringLiteral("utun705"), dump);
        QCOMPARE(parser.interfaces().size(), interfaces);
        // With no interface expected, first() would be called on an empty list; the peers column
        // is not used then.
        if (interfaces) {
            QCOMPARE(parser.interfaces().first()->peers().size(), peers);
        }
    }

    void interfaceFields_data()
    {
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("fwMark");
        QTest::addColumn<int>("expectedPort");
        QTest::addColumn<bool>("hasFwMark");
        QTest::addColumn<int>("expectedFwMark");
        QTest::addColumn<QString>("warning");

        // 0xca6c is 12 * 4096 + 10 * 256 + 6 * 16 + 12 = 51820. The next row gives the same digits
        // without 0x and expects the same number.
        QTest::newRow("0x mark") << "51821" << "0xca6c" << 51821 << true << 51820 << QString();
        QTest::newRow("bare hex mark") << "51821" << "ca6c" << 51821 << true << 51820 << QString();
        QTest::newRow("mark off") << "0" << "off" << 0 << false << -1 << QString();
        // Only "off" in small letters means no mark. "OFF" is tried as a number and fails at the
        // letter O; the interface is kept, and counts as having a mark, with the value 0.
        QTest::newRow("OFF is no hex number")
            << "51821" << "OFF" << 51821 << true << 0
            << "Can not parse fwmark of wire guard interface \"utun705\" , value is not an integer: \"OFF\"";
        // 0xffffffff is 4294967295, more than the 2147483647 an int can hold, so the conversion
        // fails and leaves 0.
        QTest::newRow("mark beyond 32 bits signed")
            << "51821" << "0xffffffff" << 51821 << true << 0
            << "Can not parse fwmark of wire guard interface \"utun705\" , value is not an integer: \"0xffffffff\"";
        // An unreadable port does not end the parse, unlike a wrong field count: the interface
        // stays, with port 0 and a warning.
        QTest::newRow("port no number")
            << "none" << "off" << 0 << false << -1
            << "Can not parse port of wire guard interface \"utun705\" , value is not an integer: \"none\"";
    }

    void interfaceFields()
    {
        QFETCH(QString, port);
        QFETCH(QString, fwMark);
        QFETCH(int, expectedPort);
        QFETCH(bool, hasFwMark);
        QFETCH(int, expectedFwMark);
        QFETCH(QString, warning);
        if (!warning.isEmpty()) {
            // The whole text must match, including the space before the comma and the quotes,
            // which come from streaming the values into qWarning().
            QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));
        }
        WireGuardParser parser;
        // This line has no '\n' at its end, so the test also shows that the last line of a dump is
        // read without one.
        parser.parseShowInterfaceDump(QStringLiteral("utun705"),
                                      (PRIVATE_KEY + '\t' + PUBLIC_KEY + '\t' + port + '\t' + fwMark).toUtf8());
        QCOMPARE(parser.interfaces().size(), 1);
        const WireGuardInterfaceInfo* info = parser.interfaces().first();
        QCOMPARE(info->port(), expectedPort);
        QCOMPARE(info->hasFwMark(), hasFwMark);
        QCOMPARE(info->fwMark(), expectedFwMark);
    }

    void noneFieldsGiveEmptyValues()
    {
        WireGuardParser parser;
        const QStringList fields = {PEER1, "(none)", "(none)", "(none)", "0", "0", "0", "off"};
        // parsePeer() can be called by itself, with no interface parsed before. The caller owns
        // the peer it returns, so the unique_ptr must take it.
        std::unique_ptr<WireGuardPeer> peer(parser.parsePeer(fields));
        QVERIFY(peer);
        QVERIFY(!peer->hasPresharedKey());
        QVERIFY(peer->endpoint().isNull());
        // "(none)" stands for an empty list and is not tried as an address, which would bring a
        // warning. An empty entry between two commas does; see invalidAllowedIpsAreSkipped().
        QVERIFY(peer->allowedIps().isEmpty());
        QVERIFY(!peer->latestHandshake().isValid());
    }

    void handshakeAndCounters_data()
    {
        QTest::addColumn<QString>("handshake");
        QTest::addColumn<QString>("rx");
        QTest::addColumn<QString>("keepalive");
        QTest::addColumn<QDateTime>("expectedHandshake");
        // The type must be the same here, in the values of the rows (hence ULL) and in QFETCH, as
        // QTest checks types when the test runs and does not convert integers.
        QTest::addColumn<unsigned long long>("expectedRx");
        QTest::addColumn<int>("expectedKeepalive");

        // A handshake of 0 means there has been none. It gives an invalid QDateTime, not the first
        // second of 1970.
        QTest::newRow("no handshake") << "0" << "0" << "off" << QDateTime() << 0ULL << 0;
        // The expected time is written as a calendar date, so it does not depend on the conversion
        // from seconds under test. The counter is 2^64 - 1, the largest value the type holds.
        QTest::newRow("handshake") << "1700000000" << "18446744073709551615" << "25"
                                   << QDateTime(QDate(2023, 11, 14), QTime(22, 13, 20), Qt::UTC)
                                   << 18446744073709551615ULL << 25;
        QTest::newRow("last 32-bit second") << "2147483647" << "1" << "1"
                                            << QDateTime::fromSecsSinceEpoch(2147483647, Qt::UTC) << 1ULL << 1;
        // A counter of "-1" becomes 0; it must not wrap round to 2^64 - 1.
        QTest::newRow("beyond 32 bits") << "2147483648" << "-1" << "x" << QDateTime() << 0ULL << 0;
        // Counters and keepalives that are no numbers fall back to 0 without a warning, unlike the
        // port and the mark of an interface.
        QTest::newRow("no numbers") << "soon" << "lots" << "" << QDateTime() << 0ULL << 0;
    }

    void handshakeAndCounters()
    {
        QFETCH(QString, handshake);
        QFETCH(QString, rx);
        QFETCH(QString, keepalive);
        QFETCH(QDateTime, expectedHandshake);
        QFETCH(unsigned long long, expectedRx);
        QFETCH(int, expectedKeepalive);
        QStringList fields = peerFields(QStringLiteral("10.0.0.0/8"), handshake);
        // Index 5 is received and 7 is keepalive. Index 6, sent, keeps the "2" from peerFields(),
        // and the check for 2 below shows that the fields are not mixed up.
        fields[5] = rx;
        fields[7] = keepalive;
        WireGuardParser parser;
        std::unique_ptr<WireGuardPeer> peer(parser.parsePeer(fields));
        QVERIFY(peer);
        // Validity is compared first, because the value and the time spec mean something only for
        // a valid time.
        QCOMPARE(peer->latestHandshake().isValid(), expectedHandshake.isValid());
        if (expectedHandshake.isValid()) {
            QCOMPARE(peer->latestHandshake(), expectedHandshake);
            QCOMPARE(peer->latestHandshake().timeSpec(), Qt::UTC);
        }
        QCOMPARE(peer->transferRx(), expectedRx);
        QCOMPARE(peer->transferTx(), 2ULL);
        QCOMPARE(peer->persistentKeepalive(), expectedKeepalive);
    }

    void invalidAllowedIpsAreSkipped()
    {
        // Each bad entry brings two warnings, one from CidrAddress and one about skipping it. /33
        // ends in the unknown-protocol warning here, while CidrAddress::create() with prefix 33
        // warns about the prefix.
        QTest::ignoreMessage(QtWarningMsg, UNKNOWN_PROTOCOL);
        QTest::ignoreMessage(QtWarningMsg, "Skipping invalid CidrAddress \"10.0.0.0/33\"");
        QTest::ignoreMessage(QtWarningMsg, UNKNOWN_PROTOCOL);
        QTest::ignoreMessage(QtWarningMsg, "Skipping invalid CidrAddress \"\"");
        WireGuardParser parser;
        std::unique_ptr<WireGuardPeer> peer(
            parser.parsePeer(peerFields(QStringLiteral("192.168.1.7/24,10.0.0.0/33,,fd00::/64"))));
        QVERIFY(peer);
        // The good entries on both sides of the bad ones stay, in their order. The first lost its
        // host bits: with /24 the last byte, 7, becomes 0.
        QCOMPARE(cidrTexts(peer->allowedIps()), QStringList({"192.168.1.0/24", "fd00::/64"}));
    }

    // An empty address column means that a null endpoint is expected; endpointParse() takes
    // isNull() from it.
    void endpointParse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("warning");

        QTest::newRow("IPv4") << "10.0.0.1:51820" << "10.0.0.1" << 51820 << QString();
        QTest::newRow("bracketed IPv6") << "[fd00::1]:51820" << "fd00::1" << 51820 << QString();
        // A host name gives a null endpoint without a warning, and the port is dropped although it
        // could be read.
        QTest::newRow("host name") << "vpn.halvoren.example:51820" << QString() << 0 << QString();
        QTest::newRow("no colon") << "10.0.0.1" << QString() << 0 << "Skipping invalid Endpoint \"10.0.0.1\"";
        QTest::newRow("port no number")
            << "10.0.0.1:http" << QString() << 0 << "Skipping invalid Endpoint \"10.0.0.1:http\"";
        // "-1" is a number, so it gets past the check that stops "http". The warning is about the
        // port itself, not about skipping the endpoint.
        QTest::newRow("negative port")
            << "10.0.0.1:-1" << QString() << 0 << "Port -1  may not be negative! . Endpoint is now invalid!";
        QTest::newRow("port above 65535") << "10.0.0.1:70000" << "10.0.0.1" << 70000 << QString();
    }

    void endpointParse()
    {
        QFETCH(QString, text);
        QFETCH(QString, address);
        QFETCH(int, port);
        QFETCH(QString, warning);
        if (!warning.isEmpty()) {
            QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));
        }
        const Endpoint endpoint = Endpoint::parse(text);
        QCOMPARE(endpoint.isNull(), address.isEmpty());
        if (!address.isEmpty()) {
            QCOMPARE(endpoint.address(), QHostAddress(address));
        }
        QCOMPARE(endpoint.port(), port);
    }

    void endpointConstruction()
    {
        QVERIFY(Endpoint::createInvalid().isNull());
        QCOMPARE(Endpoint::createInvalid().port(), 0);
        // Without an address the port is not kept: 51820 goes in and 0 comes out. A null endpoint
        // thus has port 0 however it was made.
        QCOMPARE(Endpoint(QHostAddress(), 51820).port(), 0);
        const Endpoint created = Endpoint::create(QStringLiteral("::1"), 1);
        QCOMPARE(created.address(), QHostAddress(QHostAddress::LocalHostIPv6));
        QCOMPARE(created.port(), 1);
    }

    void cidrAddress_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("prefix");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("warning");

        // 32 and 128 are the longest prefixes of the two families and are still valid; the /33 and
        // /129 rows go one beyond. With a full prefix no bit of the address is cleared.
        QTest::newRow("IPv4 /32") << "10.0.0.1" << 32 << "10.0.0.1/32" << QString();
        QTest::newRow("IPv6 /128") << "fd00::1" << 128 << "fd00::1/128" << QString();
        QTest::newRow("IPv4 /33")
            << "10.0.0.0" << 33 << QString()
            << "Prefix 33  is to long for  QHostAddress(\"10.0.0.0\") . CidrAddress is now invalid!";
        QTest::newRow("IPv6 /129")
            << "fd00::" << 129 << QString()
            << "Prefix 129  is to long for  QHostAddress(\"fd00::\") . CidrAddress is now invalid!";
        QTest::newRow("negative") << "10.0.0.0" << -1 << QString()
                                  << "Prefix -1  may not be negative! . CidrAddress is now invalid!";
    }

    void cidrAddress()
    {
        QFETCH(QString, address);
        QFETCH(int, prefix);
        QFETCH(QString, expected);
        QFETCH(QString, warning);
        if (!warning.isEmpty()) {
            QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));
        }
        // An address cleared before its family is looked at ends with the
        // unknown-protocol warning too.
        if (prefix < 0) {
            QTest::ignoreMessage(QtWarningMsg, UNKNOWN_PROTOCOL);
        }
        const CidrAddress cidr = CidrAddress::create(address, prefix);
        if (expected.isEmpty()) {
            // An invalid CidrAddress does not keep the prefix it was given: 33 or -1 goes in, 0
            // comes out.
            QVERIFY(cidr.isNull());
            QCOMPARE(cidr.prefixLength(), 0);
        } else {
            QCOMPARE(cidrText(cidr), expected);
        }
    }

    void cidrParse()
    {
        QCOMPARE(cidrText(CidrAddress::parse(QStringLiteral("192.168.1.7/24"))), QStringLiteral("192.168.1.0/24"));
        // Without a slash the text means a single host, so an IPv4 address gets /32.
        QCOMPARE(cidrText(CidrAddress::parse(QStringLiteral("192.168.1.7"))), QStringLiteral("192.168.1.7/32"));
        QCOMPARE(cidrText(CidrAddress::parse(QStringLiteral("::/0"))), QStringLiteral("::/0"));
        QTest::ignoreMessage(QtWarningMsg, UNKNOWN_PROTOCOL);
        QVERIFY(CidrAddress::parse(QStringLiteral("vpn.halvoren.example/24")).isNull());
    }

    // In this format each line begins with the name of its interface, so an interface line has
    // five fields and a peer line nine. The name decides which interface a peer belongs to.
    void showAllDump()
    {
        const QByteArray peer = peerFields().join('\t').toUtf8();
        // interfaceLine() brings its own '\n', while peer has none here, so it is added by hand.
        // The same peer stands twice under utun7 and once under wg0; repeated keys are not merged,
        // so the counts are 2 and 1.
        const QByteArray dump = "utun7\t" + interfaceLine() + "utun7\t" + peer + "\nutun7\t" + peer + "\n" +
                                "wg0\t" + interfaceLine(QStringLiteral("0x1")) + "wg0\t" + peer + "\n";
        WireGuardParser parser;
        parser.parseShowAllDump(dump);
        const QList<WireGuardInterfaceInfo*> list = parser.interfaces();
        QCOMPARE(list.size(), 2);
        QCOMPARE(list.at(0)->name(), QStringLiteral("utun7"));
        QCOMPARE(list.at(0)->privateKey(), PRIVATE_KEY);
        QCOMPARE(list.at(0)->peers().size(), 2);
        QCOMPARE(list.at(1)->name(), QStringLiteral("wg0"));
        QCOMPARE(list.at(1)->fwMark(), 1);
        QCOMPARE(list.at(1)->peers().size(), 1);
        QCOMPARE(list.at(1)->peers().first()->publicKey(), PEER1);
    }

    // A line of utun70 begins with the name utun7 but is no peer of it.
    void showAllDumpLongerName()
    {
        const QByteArray peer = peerFields().join('\t').toUtf8();
        // The last line is a valid peer of utun7, but the line before it has already ended the
        // parse. That is why the interface has no peers at all.
        const QByteArray dump = "utun7\t" + interfaceLine() + "utun70\t" + peer + "\nutun7\t" + peer + "\n";
        QTest::ignoreMessage(QtWarningMsg,
                             "Peer interface name  \"utun70\" does not match owning interface name  "
                             "\"utun7\" . Bailing out!");
        WireGuardParser parser;
        parser.parseShowAllDump(dump);
        QCOMPARE(parser.interfaces().size(), 1);
        QVERIFY(parser.interfaces().first()->peers().isEmpty());
    }

    // The parser can be used again: a parse replaces the earlier result and does not add to it.
    // The test calls interfaces() anew after each parse and keeps no pointer from the one before.
    void secondParseReplacesTheFirst()
    {
        WireGuardParser parser;
        parser.parseShowInterfaceDump(QStringLiteral("utun705"), capturedDump("wgdump-twopeers.txt"));
        QCOMPARE(parser.interfaces().size(), 1);
        parser.parseShowInterfaceDump(QStringLiteral("utun706"), capturedDump("wgdump-nopeer.txt"));
        QCOMPARE(parser.interfaces().size(), 1);
        QCOMPARE(parser.interfaces().first()->name(), QStringLiteral("utun706"));
        QVERIFY(parser.interfaces().first()->peers().isEmpty());
        QTest::ignoreMessage(QtWarningMsg, "Expected 4 fields but got 1 Bailing out.");
        QTest::ignoreMessage(QtWarningMsg, "Cannot parse interface, bailing out!");
        // The line has no tab, so it counts as one field. A failed parse also drops the earlier
        // result, so old interfaces cannot be taken for the current state.
        parser.parseShowInterfaceDump(QStringLiteral("utun705"), "garbage\n");
        QVERIFY(parser.interfaces().isEmpty());
    }
};

// The .moc file included below is needed because the Q_OBJECT class is defined in this .cpp and
// not in a header; without it the code of its meta-object would be missing when linking.
HALVOREN_TEST_MAIN(TestWireGuardParser)
#include "tst_wireguardparser.moc"
