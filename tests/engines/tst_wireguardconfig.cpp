/*
 * Checks how a WireGuard configuration text is split into fields, which texts are refused, and how
 * a refusal reaches the caller. Nearly every case starts from one complete text and swaps a single
 * piece of it, so a changed result points at that piece. The text goes through readConfiguration,
 * which returns false on refusal, or through a constructor, which throws instead. The file cases
 * add the size limit and the decoding, and share one temporary directory.
 */
#include "support/testsupport.h"

#include "engines/wireguard/wireguardconfig.h"
#include "engines/wireguard/wireguardexception.h"

#include <QFile>

namespace {
const QString KEY = QStringLiteral("kM3vZr8mXb0Q1Pq5v1yZf3c5Ljv6s0Nn3mAqKQ0bKk0=");

// Replaces every occurrence of replaceFrom, and an empty replaceTo deletes it. A replaceFrom that
// does not occur leaves the text whole without any notice, so a row must quote the text below
// exactly. The key is filled in before the replacement, which lets a row match on KEY.
QString baseConfig(const QString& replaceFrom = QString(), const QString& replaceTo = QString())
{
    QString text = QStringLiteral(
        "[Interface]\n"
        "PrivateKey = %1\n"
        "Address = 10.0.0.2/32\n"
        "DNS = 10.0.0.1, 2001:db8::53\n"
        "\n"
        "[Peer]\n"
        "PublicKey = peerPublicKey=\n"
        "PresharedKey = psk\n"
        "AllowedIPs = 0.0.0.0/0, ::/0\n"
        "PersistentKeepalive = 25\n"
        "Endpoint = vpn.halvoren.example:51821\n")
                       .arg(KEY);
    if (!replaceFrom.isEmpty()) {
        text.replace(replaceFrom, replaceTo);
    }
    return text;
}

// Takes a new object for each text, because a refused text leaves earlier values standing.
bool isValid(const QString& text)
{
    WireGuardConfig config;
    return config.readConfiguration(text);
}
} // namespace

// Q_OBJECT in a .cpp file needs the .moc include at the end of the file, or the slots are not
// found.
class TestWireGuardConfig : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString writeFile(const QByteArray& content)
    {
        // Each call overwrites the same file, so a returned path stands for the latest content
        // only. QFile flushes and closes as it goes out of scope, before the caller reads the
        // file.
        const QString path = m_dir.filePath(QStringLiteral("wg.conf"));
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(content);
        return path;
    }

private slots:
    void fullConfiguration()
    {
        const WireGuardConfig config(QStringLiteral("DE"), QStringLiteral("home"), baseConfig());
        QCOMPARE(config.countryCode, QStringLiteral("DE"));
        QCOMPARE(config.comment, QStringLiteral("home"));
        QCOMPARE(config.privateKey, KEY); // the trailing "=" stays
        QCOMPARE(config.address, QHostAddress(QStringLiteral("10.0.0.2")));
        QCOMPARE(config.addressPrefixLength, 32);
        QCOMPARE(config.dnsServers,
                 (QList<QHostAddress>{QHostAddress(QStringLiteral("10.0.0.1")), QHostAddress(QStringLiteral("2001:db8::53"))}));
        QCOMPARE(config.publicKey, QStringLiteral("peerPublicKey="));
        QCOMPARE(config.presharedKey, QStringLiteral("psk"));
        // Each network is divided between two lists: "::/0" puts "::" in allowedIps and 0 in
        // allowedIpsPrefixLengths.
        QCOMPARE(config.allowedIps,
                 (QList<QHostAddress>{QHostAddress(QStringLiteral("0.0.0.0")), QHostAddress(QStringLiteral("::"))}));
        QCOMPARE(config.allowedIpsPrefixLengths, (QList<int>{0, 0}));
        QCOMPARE(config.persistentKeepalive, 25);
        QCOMPARE(config.endpointHost, QStringLiteral("vpn.halvoren.example"));
        QCOMPARE(config.endpointPort, 51821);
        QCOMPARE(config.configuration, baseConfig());
    }

    void validity_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        // Exactly one peer section is accepted: two are refused here and none in the next row.
        QTest::newRow("two peers") << baseConfig("[Peer]\n", "[Peer]\n[Peer]\n") << false;
        QTest::newRow("no peer") << baseConfig("[Peer]\n", "") << false;
        QTest::newRow("lower-case peer header") << baseConfig("[Peer]", "[peer]") << true;
        QTest::newRow("no public key") << baseConfig("PublicKey = peerPublicKey=\n", "") << false;
        QTest::newRow("no dns") << baseConfig("DNS = 10.0.0.1, 2001:db8::53\n", "") << true;
        // Address takes a single network, while AllowedIPs in the same text takes a
        // comma-separated list.
        QTest::newRow("address with two networks") << baseConfig("10.0.0.2/32", "10.0.0.2/32, fd00::2/128") << false;
        QTest::newRow("address prefix not a number") << baseConfig("10.0.0.2/32", "10.0.0.2/x") << true;
        // The upper limit follows the address family: 32 for IPv4, so 33 fails, and 128 for IPv6,
        // so 129 fails in the next row.
        QTest::newRow("address prefix too long") << baseConfig("10.0.0.2/32", "10.0.0.2/33") << false;
        QTest::newRow("v6 prefix too long") << baseConfig("0.0.0.0/0, ::/0", "::/129") << false;
        QTest::newRow("allowed prefix negative") << baseConfig("0.0.0.0/0, ::/0", "0.0.0.0/-1") << false;
        // A prefix that is no 32-bit number reads as 0.
        QTest::newRow("address prefix beyond int") << baseConfig("10.0.0.2/32", "10.0.0.2/99999999999") << true;
        QTest::newRow("dns trailing comma") << baseConfig("2001:db8::53", "") << false;
        QTest::newRow("private key without equals") << baseConfig("PrivateKey = " + KEY, "PrivateKey abc") << false;
        // A "#" in the first column hides the line, which has no "=" and would otherwise be
        // refused. With a blank before the "#", as in the next row, it no longer counts as a
        // comment.
        QTest::newRow("comment line skipped") << baseConfig("PresharedKey = psk\n", "#PublicKey broken\n") << true;
        QTest::newRow("indented comment is read") << baseConfig("PresharedKey = psk\n", " #PublicKey broken\n") << false;
    }

    void validity()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(isValid(text), valid);
    }

    void caseOfKeyNames()
    {
        // The presence test ignores case, the line pass does not.
        WireGuardConfig config;
        QVERIFY(config.readConfiguration(baseConfig("PrivateKey", "privatekey")));
        // A true result does not promise that the fields are filled: "privatekey" satisfies the
        // check, yet its value is dropped.
        QVERIFY(config.privateKey.isEmpty());
    }

    void repeatedKeys()
    {
        WireGuardConfig config;
        // The extra lines stand in the [Peer] section. A second PublicKey overwrites the first,
        // while a second DNS line appends: two servers and one more make three. The DNS line
        // counts although it is not under [Interface].
        QVERIFY(config.readConfiguration(
            baseConfig("PresharedKey = psk\n", "PublicKey = second\nDNS = 10.0.0.9\n")));
        QCOMPARE(config.publicKey, QStringLiteral("second"));
        QCOMPARE(config.dnsServers.size(), 3);
        QCOMPARE(config.dnsServers.last(), QHostAddress(QStringLiteral("10.0.0.9")));
    }

    // "Endpoint" splits at ":" into exactly a host and a port.
    void endpoint_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        const QString host = QStringLiteral("vpn.halvoren.example");
        QTest::newRow("host name and port") << "Endpoint = vpn.halvoren.example:51821" << true << host << 51821;
        QTest::newRow("address and port") << "Endpoint = 192.0.2.7:443" << true << "192.0.2.7" << 443;
        // Blanks and tabs on either side of both parts are trimmed.
        QTest::newRow("blanks around host and port")
            << "Endpoint =  vpn.halvoren.example \t: 443 " << true << host << 443;
        // A port that does not parse becomes 0 and the text still passes, so a successful read
        // does not guarantee a usable port.
        QTest::newRow("port no number") << "Endpoint = vpn.halvoren.example:https" << true << host << 0;
        QTest::newRow("port beyond int") << "Endpoint = vpn.halvoren.example:99999999999" << true << host << 0;
        QTest::newRow("no host") << "Endpoint = :51821" << true << QString() << 51821;
        // A refused endpoint leaves host and port as they were.
        QTest::newRow("bracketed v6") << "Endpoint = [2001:db8::1]:51821" << false << QString() << 51820;
        // Splitting at each ":" gives five parts here (2001, db8, an empty one, 1 and 51821),
        // where exactly two are required.
        QTest::newRow("bare v6") << "Endpoint = 2001:db8::1:51821" << false << QString() << 51820;
        QTest::newRow("v4 mapped in brackets") << "Endpoint = [::ffff:192.0.2.7]:51821" << false << QString() << 51820;
        QTest::newRow("no port") << "Endpoint = vpn.halvoren.example" << false << QString() << 51820;
        QTest::newRow("two ports") << "Endpoint = vpn.halvoren.example:1:2" << false << QString() << 51820;
    }

    void endpoint()
    {
        QFETCH(QString, line);
        WireGuardConfig config;
        // Reading must come first: the two checks below look at what this call left in the object,
        // also when it returned false.
        QTEST(config.readConfiguration(baseConfig("Endpoint = vpn.halvoren.example:51821", line)), "valid");
        QTEST(config.endpointHost, "host");
        QTEST(config.endpointPort, "port");
    }

    void defaultEndpointPort()
    {
        // The refused rows of endpoint_data expect this same value, so a new default must be
        // changed there too.
        QCOMPARE(WireGuardConfig().endpointPort, 51820);
    }

    void fileLimits()
    {
        QVERIFY(m_dir.isValid());
        const QByteArray text = baseConfig().toUtf8();
        // Pads with a comment line, which the parser skips, so that only the size changes. The 2
        // stands for "#" and the line end: size + 1 + (1024 - size - 2) + 1 = 1024, the largest
        // size accepted.
        QByteArray exact = text + "#" + QByteArray(1024 - text.size() - 2, 'x') + "\n";
        QCOMPARE(exact.size(), 1024);
        QVERIFY(WireGuardConfig::isWireGuardConfigFileValid(writeFile(exact)));
        QVERIFY(!WireGuardConfig::isWireGuardConfigFileValid(writeFile(exact + "x")));
        QVERIFY(!WireGuardConfig::isWireGuardConfigFileValid(writeFile(QByteArray())));
        QVERIFY(!WireGuardConfig::isWireGuardConfigFileValid(m_dir.filePath("missing.conf")));

        // Characters, not bytes, count: multi-byte characters across the
        // old read boundaries decode whole.
        QByteArray wide = text + "# " + QString(300, QChar(0x00E9)).toUtf8() + "\n";
        const QString path = writeFile(wide);
        // The QFileInfo argument selects the constructor that reads a file; a QString in its place
        // is taken as the configuration text itself.
        const WireGuardConfig config{QString(), QString(), QFileInfo(path)};
        QVERIFY(config.configuration.contains(QString(300, QChar(0x00E9))));

        try {
            // The constructors report a refusal by throwing, with a message that tells a bad file
            // from a bad text. The static file check above answers false for the same kind of
            // input.
            WireGuardConfig broken{QString(), QString(), QFileInfo(writeFile("[Peer]\n"))};
            QFAIL("expected WireGuardException");
        } catch (const WireGuardException& e) {
            QCOMPARE(e.message(), QStringLiteral("WireGuard config file is not valid."));
        }
        try {
            WireGuardConfig broken(QString(), QString(), QStringLiteral("[Peer]\n"));
            QFAIL("expected WireGuardException");
        } catch (const WireGuardException& e) {
            QCOMPARE(e.message(), QStringLiteral("WireGuard configuration is not valid."));
        }
    }
};

HALVOREN_TEST_MAIN(TestWireGuardConfig)
#include "tst_wireguardconfig.moc"
