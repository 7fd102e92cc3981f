// The small values of OpenConnect tunnels: the credential sanitizer and the
// strict readers of the addresses openconnect reports.

#include "support/testsupport.h"

#include "engines/openconnect/openconnectusernamepasswordsanitizer.h"
#include "engines/openconnect/tunneladdress.h"

// Feeds tables of text to the credential sanitizer and to the TunnelAddress readers and compares
// the results with exact expected values. Qt Test pairs a slot with the slot of the same name
// ending in _data: that one declares the columns and fills the rows, then the test slot runs once
// per row. QFETCH takes a value out by column name, so names and types have to agree in both
// slots. The class has no fields, so no row depends on an earlier one.
class TestOpenConnectValues : public QObject
{
    Q_OBJECT

private slots:
    // The flag is not the same as "the text changed": trimming turns "  lab user  " into "lab
    // user" with the flag still false, while a tab sets it even at the end, where trimming would
    // have removed it.
    void sanitizer_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("sanitised");
        QTest::addColumn<bool>("illegal");
        QTest::newRow("plain") << "lab-user" << "lab-user" << false;
        QTest::newRow("blanks around, no log") << "  lab user \t" << "lab user" << true;
        QTest::newRow("only spaces around") << "  lab user  " << "lab user" << false;
        QTest::newRow("tab inside") << "lab\tuser" << "labuser" << true;
        QTest::newRow("line feed would end the answer") << "lab\nuser\r" << "labuser" << true;
        // 0x7f, 0x80 and 0x9f have to go; 0xa0, one above 0x9f, has to stay in the last row.
        // Together the two rows pin the upper border of the removed range.
        QTest::newRow("DEL and C1 controls") << QString("a") + QChar(0x7f) + "b" + QChar(0x80) + QChar(0x9f) + "c"
                                             << "abc" << true;
        QTest::newRow("quotes and backslashes stay") << "p\"a\\ss" << "p\"a\\ss" << false;
        QTest::newRow("beyond C1 stays") << QString("pa") + QChar(0xa0) + QChar(0xe9) + "ss"
                                         << QString("pa") + QChar(0xa0) + QChar(0xe9) + "ss" << false;
    }

    void sanitizer()
    {
        QFETCH(QString, text);
        QFETCH(QString, sanitised);
        QFETCH(bool, illegal);
        const OpenConnectUsernamePasswordSanitizer sanitizer(text);
        QCOMPARE(sanitizer.sanitise(), sanitised);
        // The member, the static function and sanitise() must agree, so the escaping form adds
        // nothing: p"a\ss comes back without extra backslashes.
        QCOMPARE(sanitizer.sanitiseEscape(), sanitised);
        QCOMPARE(OpenConnectUsernamePasswordSanitizer::sanitiseEscape(text), sanitised);
        QCOMPARE(sanitizer.containsIllegalChars(), illegal);
    }

    void addresses_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("ipv4");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("netmask");
        QTest::newRow("address") << "10.77.0.130" << "10.77.0.130" << "10.77.0.130" << "";
        QTest::newRow("zero octets") << "10.0.0.1" << "10.0.0.1" << "10.0.0.1" << "";
        QTest::newRow("netmask") << "255.255.255.0" << "255.255.255.0" << "255.255.255.0" << "255.255.255.0";
        QTest::newRow("host netmask") << "255.255.255.255" << "" << "" << "255.255.255.255";
        QTest::newRow("short netmask") << "128.0.0.0" << "128.0.0.0" << "128.0.0.0" << "128.0.0.0";
        // A netmask is a run of one bits followed by zero bits. Here ones come back after zeros,
        // so the netmask reader refuses what the address readers accept.
        QTest::newRow("holes in the mask") << "255.0.255.0" << "255.0.255.0" << "255.0.255.0" << "";
        QTest::newRow("unspecified") << "0.0.0.0" << "" << "" << "";
        QTest::newRow("empty") << "" << "" << "" << "";
        // Some address parsers read 077 as octal 63, so the same text could mean two hosts; it is
        // refused outright.
        QTest::newRow("leading zero") << "10.077.0.1" << "" << "" << "";
        QTest::newRow("three octets") << "10.77.1" << "" << "" << "";
        QTest::newRow("octet too large") << "10.77.0.256" << "" << "" << "";
        QTest::newRow("blank after") << "10.77.0.1 " << "" << "" << "";
        QTest::newRow("line feed after") << "10.77.0.1\n" << "" << "" << "";
        QTest::newRow("prefix length") << "10.77.0.0/24" << "" << "" << "";
        QTest::newRow("multicast") << "239.1.1.1" << "" << "" << "";
        QTest::newRow("host name") << "vpn.example" << "" << "" << "";
        QTest::newRow("IPv6") << "2001:db8::7" << "" << "2001:db8::7" << "";
        // The comparison is with QHostAddress::toString(), which writes IPv6 in lower case.
        QTest::newRow("IPv6 capitals") << "2001:DB8::7" << "" << "2001:db8::7" << "";
        QTest::newRow("IPv6 unspecified") << "::" << "" << "" << "";
        QTest::newRow("IPv6 with scope") << "fe80::1%eth0" << "" << "" << "";
        QTest::newRow("IPv6 multicast") << "ff02::1" << "" << "" << "";
        QTest::newRow("IPv6 in brackets") << "[2001:db8::7]" << "" << "" << "";
    }

    void addresses()
    {
        QFETCH(QString, text);
        QFETCH(QString, ipv4);
        QFETCH(QString, address);
        QFETCH(QString, netmask);
        // Turns a refused text, a null address, into the empty string of the tables.
        auto textOf = [](const QHostAddress& parsed) { return parsed.isNull() ? QString("") : parsed.toString(); };
        QCOMPARE(textOf(TunnelAddress::ipv4(text)), ipv4);
        QCOMPARE(textOf(TunnelAddress::address(text)), address);
        QCOMPARE(textOf(TunnelAddress::netmask(text)), netmask);
    }

    void deviceNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("tun0") << "tun0" << true;
        QTest::newRow("utun12") << "utun12" << true;
        QTest::newRow("no number") << "tun" << false;
        QTest::newRow("other device") << "eth0" << false;
        QTest::newRow("wireguard") << "wg0" << false;
        QTest::newRow("trailing text") << "tun0x" << false;
        QTest::newRow("option") << "-tun0" << false;
        // The whole text has to match: a check that stopped after the last digit would let the
        // line feed through.
        QTest::newRow("line feed") << "tun0\n" << false;
        QTest::newRow("too long") << "utun123456" << false;
    }

    void deviceNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, accepted);
        QCOMPARE(TunnelAddress::isDeviceName(name), accepted);
    }
};

HALVOREN_TEST_MAIN(TestOpenConnectValues)
#include "tst_openconnectvalues.moc"
