/*
 * Checks Ed25519 signature verification and the Salsa20 cipher through QtTest. Signatures come
 * from the TestSupport helpers and are verified with the public key compiled into the build, so
 * the first test ties that key to the development seed on which the signature tests depend. The
 * cipher is checked for symmetry, for a known key stream and for the exceptions its factory throws
 * on wrong lengths.
 */
#include "support/testsupport.h"

#include "buildkeys.h"
#include "model/ed25519.h"
#include "model/salsa20.h"

#include <stdexcept>

class TestCrypto : public QObject
{
    Q_OBJECT

private slots:
    void compiledKeyIsTheBuildTreeKey()
    {
        QCOMPARE(QByteArray(HALVOREN_SIGNING_PUBLIC_KEY_B64),
                 TestSupport::publicKeyBase64(TestSupport::devSigningSeed()));
    }

    void signature_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("text") << QByteArray("checksums of the configuration\n");
        QTest::newRow("empty message") << QByteArray();
    }

    void signature()
    {
        QFETCH(QByteArray, data);
        const ED25519 checker(HALVOREN_SIGNING_PUBLIC_KEY_B64);
        const QByteArray signature = TestSupport::signBase64(data);
        // An Ed25519 signature is 64 bytes; Base64 turns each started group of 3 bytes into 4
        // characters, so 22 groups give 88, ending in two padding signs.
        QCOMPARE(signature.size(), 88);
        QVERIFY(checker.checkSignature(signature, data));
        // A trailing line break, as left by reading a signature from a text file, must not spoil
        // verification.
        QVERIFY(checker.checkSignature(signature + "\n", data));

        QByteArray changedData = data + 'x';
        QVERIFY(!checker.checkSignature(signature, changedData));

        QByteArray raw = QByteArray::fromBase64(signature);
        // Flipping one bit keeps the length at 64 bytes, so the rejection has to come from the
        // signature check itself and not from a size test.
        raw[10] = char(raw[10] ^ 0x01);
        QVERIFY(!checker.checkSignature(raw.toBase64(), data));

        QByteArray otherSeed(32, '\x07');
        const ED25519 otherChecker(TestSupport::publicKeyBase64(otherSeed));
        QVERIFY(!otherChecker.checkSignature(signature, data));
    }

    void malformedSignature()
    {
        const ED25519 checker(HALVOREN_SIGNING_PUBLIC_KEY_B64);
        // The expected warning has to be announced before the call that emits it; QtTest also
        // fails the test if it never arrives.
        QTest::ignoreMessage(QtWarningMsg, "Got an invalid value for parameter signatureBase64!");
        QVERIFY(!checker.checkSignature("abc", "x"));
        QVERIFY(!checker.checkSignature("abcd", "x")); // no warning: decodes to 3 bytes
        const QByteArray signature = TestSupport::signBase64("x");
        // The last padding sign is replaced, so the text still has 88 characters but is no longer
        // valid Base64.
        QVERIFY(!checker.checkSignature(signature.left(87) + "*", "x"));
        // 84 characters are 21 full groups and decode to 63 bytes, one short of a signature.
        QVERIFY(!checker.checkSignature(signature.left(84), "x"));
        // This key decodes to 3 bytes. Construction accepts it, and the failure shows only as a
        // rejected signature.
        const ED25519 shortKey("AAAA");
        QVERIFY(!shortKey.checkSignature(signature, "x"));
    }

    void salsa20()
    {
        const Salsa20 cipher(QByteArray(8, 'n'), QByteArray(32, 'k'));
        QCOMPARE(cipher.crypt(QByteArray()), QByteArray());
        const QByteArray plain("account secret");
        const QByteArray enciphered = cipher.crypt(plain);
        QCOMPARE(enciphered.size(), plain.size());
        QVERIFY(enciphered != plain);
        // Enciphering and deciphering are the same XOR with the key stream. Each call must restart
        // that stream, or neither this line nor the next would hold on one shared object.
        QCOMPARE(cipher.crypt(enciphered), plain);
        QCOMPARE(cipher.crypt(plain), enciphered);
    }

    void salsa20KnownStream()
    {
        // Salsa20/20 with an all-zero key and nonce: first key-stream bytes.
        const Salsa20 cipher(QByteArray(8, '\0'), QByteArray(32, '\0'));
        // XOR with zero bytes leaves the key stream unchanged, so the output can be compared with
        // it directly.
        QCOMPARE(cipher.crypt(QByteArray(8, '\0')).toHex(), QByteArray("9a97f65b9b4c721b"));
    }

    void salsa20Lengths_data()
    {
        QTest::addColumn<int>("nonceSize");
        QTest::addColumn<int>("keySize");
        QTest::addColumn<QString>("message");
        QTest::newRow("short nonce") << 7 << 32 << "Invalid nonce! 8 bytes needed but got 7.";
        // With both lengths wrong, the message names the nonce, so the nonce has to be checked
        // before the key.
        QTest::newRow("both wrong") << 9 << 31 << "Invalid nonce! 8 bytes needed but got 9.";
        QTest::newRow("short key") << 8 << 16 << "Invalid key! 32 bytes needed but got 16.";
    }

    void salsa20Lengths()
    {
        QFETCH(int, nonceSize);
        QFETCH(int, keySize);
        QFETCH(QString, message);
        try {
            Salsa20::createSalsa20(QByteArray(nonceSize, 'n'), QByteArray(keySize, 'k'));
            // Without this line a call that throws nothing would pass unnoticed.
            QFAIL("expected std::invalid_argument");
        } catch (const std::invalid_argument& e) {
            QCOMPARE(QString::fromUtf8(e.what()), message);
        }
    }
};

HALVOREN_TEST_MAIN(TestCrypto)
#include "tst_crypto.moc"
