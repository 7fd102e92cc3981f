/*
 * Checks how SignedChecksums accepts a signed checksum list and then uses it to vet files read
 * from the same directory. Each test writes a list and its signature into a temporary directory,
 * builds a SignedChecksums on it, and asks loadVerified() for file contents; an empty result means
 * refusal. The directory is shared by the tests, so init() empties it and writes two known files
 * before each one. Signatures from TestSupport::signBase64() must match the public key of the
 * build for a list to load.
 */
#include "support/testsupport.h"

#include "buildkeys.h"
#include "config/signedchecksums.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSettings>
#include <QThread>

namespace {
QByteArray sha256Hex(const QByteArray& data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex();
}

} // namespace

class TestSignedChecksums : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Content that init() writes and standardList() hashes; both must use the same bytes or the
    // positive checks fail.
    QByteArray m_trusted = "-----BEGIN CERTIFICATE-----\nfixture\n-----END CERTIFICATE-----\n";

    QString path(const QString& name) const { return m_dir.filePath(name); }

    // Signs exactly the bytes written as the list. The line feed after the signature is not part
    // of the Base64 text, so loading has to tolerate it.
    void writeSignedList(const QByteArray& list)
    {
        QVERIFY(TestSupport::writeFile(path(SignedChecksums::CHECKSUMS_FILE), list));
        QVERIFY(TestSupport::writeFile(path(SignedChecksums::SIGNATURE_FILE), TestSupport::signBase64(list) + "\n"));
    }

    QByteArray standardList() const
    {
        // Two spaces separate hash and name, as malformedLinesAreSkipped() requires.
        return sha256Hex(m_trusted) + "  trusted-tls-certs.pem\n" + sha256Hex("other") + "  other.csv\n";
    }

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        // Removing the whole directory also drops lists left by the previous test; mkpath() then
        // makes it again under the same path, which m_dir still deletes at the end.
        QDir(m_dir.path()).removeRecursively();
        QDir().mkpath(m_dir.path());
        QVERIFY(TestSupport::writeFile(path("trusted-tls-certs.pem"), m_trusted));
        QVERIFY(TestSupport::writeFile(path("other.csv"), "other"));
    }

    void recordedDirectoryIsUsed()
    {
        writeSignedList(standardList());
        QSettings().setValue("config/configDir", m_dir.path());
        const SignedChecksums checksums;
        QCOMPARE(checksums.loadVerified("trusted-tls-certs.pem", 256000), m_trusted);
        // Qt Test runs slots in order of declaration, and the next test needs settings without a
        // recorded directory.
        QSettings().remove("config");
    }

    void noRecordedDirectoryGivesEmptyList()
    {
        const SignedChecksums checksums;
        QVERIFY(checksums.isEmpty());
    }

    void verifiedFilesAndChangedBytes()
    {
        writeSignedList(standardList());
        const SignedChecksums checksums(QDir(m_dir.path()), HALVOREN_SIGNING_PUBLIC_KEY_B64);
        QCOMPARE(checksums.loadVerified("trusted-tls-certs.pem", 256000), m_trusted);
        QVERIFY(checksums.loadVerified("unlisted.pem", 256000).isEmpty());
        // The file is listed and unchanged, but its 62 bytes exceed the limit of 10.
        QVERIFY(checksums.loadVerified("trusted-tls-certs.pem", 10).isEmpty());

        QByteArray changed = m_trusted;
        // Index 30 is the "x" of "fixture" (28 bytes of header line, then "fi"), so the size stays
        // the same and only the hash can tell.
        changed[30] = 'X';
        QVERIFY(TestSupport::writeFile(path("trusted-tls-certs.pem"), changed));
        QVERIFY(checksums.loadVerified("trusted-tls-certs.pem", 256000).isEmpty());
        QFile::remove(path("other.csv"));
        QVERIFY(checksums.loadVerified("other.csv", 256000).isEmpty());
    }

    void listDifferingFromSignedOne()
    {
        const QByteArray list = standardList();
        writeSignedList(list);
        QByteArray tampered = list;
        // Swaps one hex digit for another, so the line stays well formed and only the signature
        // fails.
        tampered[0] = tampered[0] == 'a' ? 'b' : 'a';
        QVERIFY(TestSupport::writeFile(path(SignedChecksums::CHECKSUMS_FILE), tampered));
        QTest::ignoreMessage(QtWarningMsg, "SignedChecksums: Checksums signature is invalid. Aborting!");
        const SignedChecksums checksums(QDir(m_dir.path()), HALVOREN_SIGNING_PUBLIC_KEY_B64);
        QVERIFY(checksums.isEmpty());
        QVERIFY(checksums.loadVerified("other.csv", 256000).isEmpty());
    }

    void sizeLimits_data()
    {
        QTest::addColumn<int>("listSize");
        QTest::addColumn<int>("signatureSize");
        QTest::addColumn<bool>("loaded");
        QTest::newRow("list at limit") << 256000 << 89 << true;
        QTest::newRow("list over limit") << 256001 << 89 << false;
        // A listSize of 0 leaves the standard list unpadded.
        QTest::newRow("signature over limit") << 0 << 513 << false;
    }

    void sizeLimits()
    {
        QFETCH(int, listSize);
        QFETCH(int, signatureSize);
        QFETCH(bool, loaded);
        QByteArray list = standardList();
        if (listSize > 0) {
            // Pad with skipped lines up to the exact size.
            const QByteArray filler = QByteArray(listSize - list.size() - 1, 'z') + "\n";
            list += filler;
            QCOMPARE(list.size(), listSize);
        }
        QVERIFY(TestSupport::writeFile(path(SignedChecksums::CHECKSUMS_FILE), list));
        QByteArray signature = TestSupport::signBase64(list) + "\n";
        // Extra line feeds bring the file to the exact size without touching the signature text.
        signature += QByteArray(signatureSize - signature.size(), '\n');
        QVERIFY(TestSupport::writeFile(path(SignedChecksums::SIGNATURE_FILE), signature));
        const SignedChecksums checksums(QDir(m_dir.path()), HALVOREN_SIGNING_PUBLIC_KEY_B64);
        QCOMPARE(!checksums.isEmpty(), loaded);
    }

    void malformedLinesAreSkipped()
    {
        const QByteArray hash = sha256Hex("other");
        // In turn: a tab, a single space, a trailing space, an empty line, and 64 characters that
        // are not hex digits.
        const QByteArray list = hash + "\tother.csv\n"
            + hash + " other.csv\n"
            + hash + "  other.csv \n"
            + "\n"
            + QByteArray(64, 'g') + "  other.csv\n"
            + sha256Hex("stale") + "  trusted-tls-certs.pem\n"
            + sha256Hex(m_trusted) + "  trusted-tls-certs.pem\n";
        writeSignedList(list);
        const SignedChecksums checksums(QDir(m_dir.path()), HALVOREN_SIGNING_PUBLIC_KEY_B64);
        QVERIFY(checksums.loadVerified("other.csv", 100).isEmpty());
        QVERIFY(!checksums.verifyChecksum("other.csv ", "other"));
        // The later of two lines for one name counts.
        QCOMPARE(checksums.loadVerified("trusted-tls-certs.pem", 256000), m_trusted);
    }

    void refreshAfterNewList()
    {
        writeSignedList(standardList());
        SignedChecksums checksums(QDir(m_dir.path()), HALVOREN_SIGNING_PUBLIC_KEY_B64);
        QVERIFY(!checksums.refresh());

        // Sets the write times of the new files apart from those of the first load.
        QThread::msleep(20);
        const QByteArray newTrusted = "new trust\n";
        QVERIFY(TestSupport::writeFile(path("trusted-tls-certs.pem"), newTrusted));
        writeSignedList(sha256Hex(newTrusted) + "  trusted-tls-certs.pem\n");
        QVERIFY(checksums.refresh());
        QVERIFY(!checksums.refresh());
        QCOMPARE(checksums.loadVerified("trusted-tls-certs.pem", 256000), newTrusted);
    }
};

HALVOREN_TEST_MAIN(TestSignedChecksums)
#include "tst_signedchecksums.moc"
