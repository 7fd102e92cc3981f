/*
 * Runs table-driven Qt tests over the choice of cipher, ports and key files for an OpenVPN
 * connection, and over the short form of a reported TLS version. Each validation row goes through
 * both the throwing constructor and the factory, so the two have to agree on what is acceptable.
 * An accepted choice is then read back through its getters and its multi-line summary. The tests
 * share no objects, so they can run in any order.
 */
#include "support/testsupport.h"

#include "config/backendopenvpnconfigcipher.h"
#include "config/openvpnconfigtls.h"

#include <stdexcept>

class TestBackendOpenVpnConfigCipher : public QObject
{
    Q_OBJECT

private slots:
    // The error column holds the whole exception text, or is empty for a choice that must be
    // accepted. validation() derives its other expectations from that column alone.
    void validation_data()
    {
        QTest::addColumn<int>("port");
        QTest::addColumn<int>("stunnelPort");
        QTest::addColumn<QString>("tlsCrypt");
        QTest::addColumn<QString>("tlsKey");
        QTest::addColumn<QString>("error");
        QTest::newRow("port 0") << 0 << 0 << "" << "" << "Invalid port: 0";
        QTest::newRow("port 65536") << 65536 << 0 << "" << "" << "Invalid port: 65536";
        // 65535 is the last value accepted for both ports, and the neighbouring rows refuse 65536.
        // The lower ends differ: port 0 is refused, while the rows below pass stunnel port 0 and
        // are accepted.
        QTest::newRow("largest ports") << 65535 << 65535 << "" << "" << "";
        QTest::newRow("stunnel -1") << 443 << -1 << "" << "" << "Invalid STunnelPort: -1";
        QTest::newRow("stunnel 65536") << 443 << 65536 << "" << "" << "Invalid STunnelPort: 65536";
        QTest::newRow("tls-crypt alone") << 443 << 0 << "ta.key" << "" << "";
        QTest::newRow("tls key alone") << 443 << 0 << "" << "ta.key" << "";
        QTest::newRow("both key files") << 443 << 0 << "ta.key" << "tc.key"
                                        << "Invalid parameter combination: tls-crypt and tls-key are mutually exclusive";
        // Port, stunnel port and key file pair are all unacceptable here, yet only the port is
        // reported. Moving the port check behind another one would change the message and fail
        // this row.
        QTest::newRow("checked in order") << 0 << -1 << "a" << "b" << "Invalid port: 0";
        // Key files become path arguments of an engine run as root.
        QTest::newRow("key file up a level") << 443 << 0 << "" << "../../etc/passwd"
                                             << "Invalid key file name: ../../etc/passwd";
        QTest::newRow("absolute tls-crypt") << 443 << 0 << "/tmp/tc.key" << ""
                                            << "Invalid key file name: /tmp/tc.key";
        QTest::newRow("key file like an option") << 443 << 0 << "-ta.key" << ""
                                                 << "Invalid key file name: -ta.key";
        // Qt reads a path with a leading colon as one of the program's built-in resources, not as
        // a file on disk.
        QTest::newRow("key file among the resources") << 443 << 0 << "" << ":ta.key"
                                                      << "Invalid key file name: :ta.key";
    }

    void validation()
    {
        QFETCH(int, port);
        QFETCH(int, stunnelPort);
        QFETCH(QString, tlsCrypt);
        QFETCH(QString, tlsKey);
        QFETCH(QString, error);
        try {
            // A valid row that throws fails in the handler, because its message is then compared
            // with an empty string.
            const BackendOpenVPNConfigCipher cipher("AES-256-GCM", port, "SHA512", tlsCrypt, tlsKey, QString(),
                                                    QString(), stunnelPort);
            QVERIFY2(error.isEmpty(), "accepted an invalid choice");
            QVERIFY(cipher.isValid());
        } catch (const std::invalid_argument& e) {
            QCOMPARE(QString::fromUtf8(e.what()), error);
        }

        // The factory never throws; it logs and gives the invalid choice.
        if (!error.isEmpty()) {
            // The expected message must be registered before the factory call that logs it, and
            // the test fails if it never arrives. The double spaces after scrambleMethod and
            // scrambleMask are where the two empty values are printed.
            QTest::ignoreMessage(QtDebugMsg,
                                 qPrintable(QStringLiteral("Invalid argument while constructing "
                                                           "BackendOpenVpnConfigCipher: cipher AES-256-GCM port %1 "
                                                           "auth SHA512 tlscrypt %2 tlskey %3 scrambleMethod  "
                                                           "scrambleMask  stunnel-port %4")
                                                .arg(port)
                                                .arg(tlsCrypt, tlsKey)
                                                .arg(stunnelPort)));
        }
        const BackendOpenVPNConfigCipher made = BackendOpenVPNConfigCipher::createBackendOpenVpnConfigCipher(
            "AES-256-GCM", port, "SHA512", tlsCrypt, tlsKey, QString(), QString(), stunnelPort);
        QCOMPARE(made.isValid(), error.isEmpty());
        if (!error.isEmpty()) {
            // A refused choice keeps none of its arguments: the row with stunnel port -1 passes
            // port 443 and still reads back port 0 and no cipher name.
            QCOMPARE(made.toInfoString(), QStringLiteral("Invalid Cipher"));
            QCOMPARE(made.getPort(), 0);
            QCOMPARE(made.getCipher(), QString());
        }
    }

    void choiceReadsBack()
    {
        // An absent auth stays empty in getAuth(), while getAuthName() and the summary put SHA1 in
        // its place. Stunnel port 0 is shown as not available.
        const BackendOpenVPNConfigCipher plain("AES-128-GCM", 1194, QString(), "tc.key", QString(), QString(),
                                               QString(), 0);
        QCOMPARE(plain.getAuth(), QString());
        QCOMPARE(plain.getAuthName(), QStringLiteral("SHA1"));
        QCOMPARE(plain.getTlsCrypt(), QStringLiteral("tc.key"));
        QVERIFY(!plain.isStealth());
        QCOMPARE(plain.toInfoString(), QStringLiteral("Cipher: AES-128-GCM\nPort: 1194\nAuth: SHA1\n"
                                                      "STunnel available: false\nStealth available: false"));

        const BackendOpenVPNConfigCipher stealth("AES-256-GCM", 443, "SHA512", QString(), "ta.key", "xormask", "h",
                                                 8443);
        QCOMPARE(stealth.getTlskey(), QStringLiteral("ta.key"));
        QCOMPARE(stealth.getScrambleMethod(), QStringLiteral("xormask"));
        QCOMPARE(stealth.getScrambleMask(), QStringLiteral("h"));
        QCOMPARE(stealth.getStunnelPort(), 8443);
        QCOMPARE(stealth.toInfoString(), QStringLiteral("Cipher: AES-256-GCM\nPort: 443\nAuth: SHA512\n"
                                                        "STunnel available: true\nStealth available: true"));

        // A default-constructed object is the same kind of invalid choice that the factory gives
        // on failure.
        const BackendOpenVPNConfigCipher none;
        QVERIFY(!none.isValid());
        QCOMPARE(none.toInfoString(), QStringLiteral("Invalid Cipher"));
    }

    void tlsVersion_data()
    {
        QTest::addColumn<QString>("reported");
        QTest::addColumn<QString>("version");
        // A known text loses its TLS prefix, so "TLSv1.3" becomes "v1.3". The match is case
        // sensitive, and everything else in the table gives "n/a".
        QTest::newRow("TLS 1.3") << "TLSv1.3" << "v1.3";
        QTest::newRow("TLS 1.2") << "TLSv1.2" << "v1.2";
        QTest::newRow("lower case") << "tlsv1.3" << "n/a";
        QTest::newRow("empty") << "" << "n/a";
        QTest::newRow("null") << QString() << "n/a";
        QTest::newRow("other protocol") << "SSLv3" << "n/a";
    }

    void tlsVersion()
    {
        QFETCH(QString, reported);
        QFETCH(QString, version);
        OpenVpnConfigTls tls;
        QCOMPARE(tls.getTlsVersion(), QStringLiteral("n/a"));
        tls.setTls(reported);
        QCOMPARE(tls.getTlsVersion(), version);
        // Only the two rows with a known version prove anything here, as the others already read
        // "n/a" before the call.
        tls.clearTls();
        QCOMPARE(tls.getTlsVersion(), QStringLiteral("n/a"));
    }
};

// The moc include after this line is needed because the Q_OBJECT class is defined in a .cpp file.
HALVOREN_TEST_MAIN(TestBackendOpenVpnConfigCipher)
#include "tst_backendopenvpnconfigcipher.moc"
