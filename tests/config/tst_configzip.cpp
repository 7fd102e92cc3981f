/*
 * Installs real zip archives into the application's local data directory and reads back both the
 * files and the config/ settings. The failure tests first install one configuration, then attempt
 * a second and demand that the files or the settings still belong to the first. Version and MD5
 * are passed in beside the archive, so a test can make them disagree with its bytes. Write
 * failures are provoked with a file size limit on the process.
 */
#include "support/testsupport.h"

#include "buildkeys.h"
#include "config/configzip.h"
#include "config/signedchecksums.h"
#include "fixtures/configbuilder.h"
#include "fixtures/filesizelimit.h"
#include "fixtures/logcapture.h"
#include "tools/zipwriter.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QtEndian>

#include <optional>

using TestSupport::ConfigBuilder;

namespace {
// Gives lower-case hex, the form the installer accepts; the upper-case row of md5Mismatch relies
// on that.
QString md5Of(const QByteArray& data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex());
}

// Maps file names to contents for one directory, without descending into subdirectories. Hidden
// files are included so that a stray one breaks a comparison. A missing directory gives an empty
// map, and a file that cannot be opened is left out.
QMap<QString, QByteArray> readTree(const QString& path)
{
    QMap<QString, QByteArray> files;
    const QDir dir(path);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden)) {
        QFile file(dir.absoluteFilePath(name));
        if (file.open(QIODevice::ReadOnly)) {
            files.insert(name, file.readAll());
        }
    }
    return files;
}

ConfigBuilder firstConfig()
{
    return ConfigBuilder()
        .set("configs2.csv", "USA;Dallas;USA-Dallas-UDP.ovpn;USA-Dallas-TCP.ovpn;no;no\n")
        .set("USA-Dallas-UDP.ovpn", "client\nremote us-dal-01.vpn.halvoren.example 1194\n")
        .set("trusted-tls-certs.pem", "first pins\n");
}

// Shares configs2.csv and trusted-tls-certs.pem with firstConfig() but has its own .ovpn file, so
// a test can tell replaced, added and kept files apart.
ConfigBuilder secondConfig()
{
    return ConfigBuilder()
        .set("configs2.csv", "DEU;Berlin;DEU-Berlin-UDP.ovpn;DEU-Berlin-TCP.ovpn;no;yes\n")
        .set("DEU-Berlin-UDP.ovpn", "client\nremote de-ber-01.vpn.halvoren.example 1194\n")
        .set("trusted-tls-certs.pem", "second pins\n");
}

struct ConfigKeys
{
    QVariant dir;
    QVariant version;
    QVariant md5;
    // Reads through a new QSettings each time, so a call after an install sees the values as they
    // are then.
    static ConfigKeys read()
    {
        QSettings settings;
        return { settings.value("config/configDir"), settings.value("config/version"), settings.value("config/md5sum") };
    }
};
} // namespace

class TestConfigZip : public QObject
{
    Q_OBJECT

    QString installDir() const
    {
        return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + "/configs";
    }

    // The digest comes from the same bytes that are installed, so the MD5 check passes and the
    // caller chooses just the content and the version.
    void install(const ConfigBuilder& builder, int version)
    {
        const QByteArray archive = builder.archive();
        QVERIFY(ConfigZip(archive, md5Of(archive), version).execute());
    }

private slots:
    // Removes the parent of the install directory, not just configs, so leftover staging
    // directories beside it go as well. The tests count on starting with no install and no
    // recorded version.
    void init()
    {
        TestSupport::clearSettings();
        QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)).removeRecursively();
    }

    void installsAndRecords()
    {
        const ConfigBuilder builder = firstConfig();
        const QByteArray archive = builder.archive();
        QVERIFY(ConfigZip(archive, md5Of(archive), 7).execute());

        // Whole maps are compared, so an extra file fails the test just as a missing or altered
        // one does.
        QCOMPARE(readTree(installDir()), builder.files());
        const ConfigKeys keys = ConfigKeys::read();
        QCOMPARE(keys.dir.toString(), QDir(installDir()).absolutePath());
        QCOMPARE(keys.version.toInt(), 7);
        QCOMPARE(keys.md5.toString(), md5Of(archive));

        // The installed list verifies under the compiled-in key.
        const SignedChecksums checksums(QDir(installDir()), HALVOREN_SIGNING_PUBLIC_KEY_B64);
        QCOMPARE(checksums.loadVerified("trusted-tls-certs.pem", 256000), QByteArray("first pins\n"));

        // Nothing of the staging is left beside the install.
        QDir parent(installDir());
        parent.cdUp();
        QCOMPARE(parent.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden), QStringList { "configs" });
    }

    void sameArchiveTwice()
    {
        // Installing over an existing directory with an equal version is not refused; ConfigZip
        // leaves the version comparison to its caller.
        install(firstConfig(), 3);
        const QMap<QString, QByteArray> once = readTree(installDir());
        install(firstConfig(), 3);
        QCOMPARE(readTree(installDir()), once);
        QCOMPARE(ConfigKeys::read().version.toInt(), 3);
    }

    void md5Mismatch_data()
    {
        QTest::addColumn<QString>("expected");
        const QByteArray archive = secondConfig().archive();
        QTest::newRow("other digest") << md5Of("something else");
        // The right digest in the wrong case is a mismatch, so the comparison is case-sensitive.
        QTest::newRow("upper case digest") << md5Of(archive).toUpper();
        // An empty digest does not switch the check off.
        QTest::newRow("empty") << QString();
    }

    void md5Mismatch()
    {
        QFETCH(QString, expected);
        install(firstConfig(), 1);
        const QMap<QString, QByteArray> before = readTree(installDir());

        const QByteArray archive = secondConfig().archive();
        // A wrong digest is reported by returning false, whereas the write failures further down
        // throw ConfigZipWriteException.
        QVERIFY(!ConfigZip(archive, expected, 2).execute());
        QCOMPARE(readTree(installDir()), before);
        QCOMPARE(ConfigKeys::read().version.toInt(), 1);
        // The archive is built anew here, so this relies on the builder giving identical bytes for
        // identical content.
        QCOMPARE(ConfigKeys::read().md5.toString(), md5Of(firstConfig().archive()));
    }

    // A failure part way leaves the earlier install and its keys exactly
    // as they were, not a mix of old and new members.
    void failedInstallKeepsEarlierOne_data()
    {
        QTest::addColumn<QByteArray>("archive");
        QTest::addColumn<QString>("message");
        // Files past this size cannot be written, as on a full disk; 0 for none.
        QTest::addColumn<int>("fileSizeLimit");

        ZipWriter unopenable;
        unopenable.add("configs2.csv", "new\n");
        // The good member comes first, so the failure strikes after part of the archive has been
        // handled. Opening this one fails because its directory does not exist.
        unopenable.add("missing-dir/file.json", "{}");
        QTest::newRow("member cannot be opened") << unopenable.archive() << "FATAL: Can not open file for writing: " << 0;

        ZipWriter bufferedTail;
        bufferedTail.add("configs2.csv", "new\n");
        // Smaller than the file's write buffer: the write itself succeeds,
        // only the flush of its tail can fail.
        bufferedTail.add("USA-Dallas-UDP.ovpn", QByteArray(8000, '#'));
        // With a limit of 4096 bytes the 4-byte configs2.csv fits and the 8000-byte member does
        // not.
        QTest::newRow("disk full") << bufferedTail.archive() << "FATAL: Can not write to file: " << 4096;

        ZipWriter corrupt;
        // Stored members have equal compressed and uncompressed sizes, so both fields can be
        // patched to the same number below.
        corrupt.add("configs2.csv", "new\n", ZipWriter::Stored);
        corrupt.add("trusted-tls-certs.pem", "new pins\n", ZipWriter::Stored);
        QByteArray bytes = corrupt.archive();
        // The second member's central entry claims more data than it has.
        const qint64 directory = qFromLittleEndian<quint32>(bytes.constData() + bytes.size() - 22 + 16);
        // A central entry is 46 fixed bytes plus its name. "configs2.csv" has 12 characters, so
        // the second entry starts 58 bytes into the directory.
        const qint64 second = directory + 46 + QByteArray("configs2.csv").size();
        // Bytes 20 and 24 of the entry hold the compressed and uncompressed size. The member has 9
        // bytes but now claims 4000.
        qToLittleEndian<quint32>(4000, bytes.data() + second + 20);
        qToLittleEndian<quint32>(4000, bytes.data() + second + 24);
        QTest::newRow("last member broken") << bytes << "FATAL: Can not unzip the data" << 0;
    }

    void failedInstallKeepsEarlierOne()
    {
        QFETCH(QByteArray, archive);
        QFETCH(QString, message);
        QFETCH(int, fileSizeLimit);
        install(firstConfig(), 1);
        const QMap<QString, QByteArray> before = readTree(installDir());

        try {
            // Declared inside the try block so that it is destroyed before the checks below, and
            // created after the first install, which must not be limited.
            std::optional<FileSizeLimit> limit;
            if (fileSizeLimit > 0) {
                limit.emplace(rlim_t(fileSizeLimit));
                QVERIFY(limit->isActive());
            }
            // The digest is taken from the damaged bytes, so the MD5 check passes and the failure
            // comes from the unpacking or writing.
            ConfigZip(archive, md5Of(archive), 2).execute();
            QFAIL("the install succeeded");
        } catch (const ConfigZipWriteException& e) {
            QVERIFY2(e.toString().startsWith(message), qPrintable(e.toString()));
        }
        QCOMPARE(readTree(installDir()), before);
        QCOMPARE(ConfigKeys::read().version.toInt(), 1);
        QCOMPARE(ConfigKeys::read().md5.toString(), md5Of(firstConfig().archive()));
    }

    // Files of an earlier install that the new archive lacks stay; the
    // members the archive holds are replaced.
    void earlierFilesStay()
    {
        install(firstConfig(), 1);
        install(secondConfig(), 2);
        const QMap<QString, QByteArray> tree = readTree(installDir());
        QCOMPARE(tree.value("USA-Dallas-UDP.ovpn"), firstConfig().member("USA-Dallas-UDP.ovpn"));
        QCOMPARE(tree.value("DEU-Berlin-UDP.ovpn"), secondConfig().member("DEU-Berlin-UDP.ovpn"));
        QCOMPARE(tree.value("trusted-tls-certs.pem"), QByteArray("second pins\n"));
        QCOMPARE(ConfigKeys::read().version.toInt(), 2);
    }

    // A settings file with lines QSettings cannot read: the install is
    // recorded, and the file is named for what it is, once.
    void recordBesideUnreadableLines_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("cut mid-line") << QByteArray("windowGeome");
        QTest::newRow("no equals sign") << QByteArray("a line of junk\n");
        QTest::newRow("binary junk") << QByteArray("\x01\x02\xff\xfe\n");
    }
    void recordBesideUnreadableLines()
    {
        QFETCH(QByteArray, line);
        const QString store = QSettings().fileName();
        // Writes the file directly, since QSettings itself would not produce such a line. The
        // readable key ahead of it shows later whether good content survives the rewrite.
        QVERIFY(TestSupport::writeFile(store, "[preferences]\nlogHandlerOption=StdErr\n" + line));
        LogCapture log;
        install(firstConfig(), 4);
        install(secondConfig(), 5);
        QCOMPARE(ConfigKeys::read().version.toInt(), 5);
        QCOMPARE(ConfigKeys::read().dir.toString(), QDir(installDir()).absolutePath());
        QVERIFY(log.matching(QStringLiteral("Can not record")).isEmpty());
        // Two installs ran under this capture, so a count of 1 means the second did not repeat the
        // warning.
        QCOMPARE(log.matching(QStringLiteral("The settings file ") + store
                              + QStringLiteral(" has lines that cannot be read"))
                     .size(),
                 1);
        QCOMPARE(QSettings().value(QStringLiteral("preferences/logHandlerOption")).toString(),
                 QStringLiteral("StdErr"));
    }

    // A record that cannot be written is still a failed install, and the
    // settings file keeps the earlier record.
    void recordThatCannotBeWritten()
    {
        install(firstConfig(), 1);
        {
            // The inner scope makes QSettings write the padding to disk before the limit applies.
            // With 8192 characters in it, the settings file can no longer be rewritten within 4096
            // bytes, while the small archive members still can.
            QSettings settings;
            settings.setValue(QStringLiteral("preferences/padding"), QString(8192, QLatin1Char('p')));
        }
        const QString store = QSettings().fileName();
        try {
            FileSizeLimit limit(4096);
            QVERIFY(limit.isActive());
            const QByteArray archive = secondConfig().archive();
            ConfigZip(archive, md5Of(archive), 2).execute();
            QFAIL("the install succeeded");
        } catch (const ConfigZipWriteException& e) {
            QCOMPARE(e.toString(), QStringLiteral("Can not record the installed configuration in the settings"));
        }
        // Reads the raw file because QSettings objects in one process share unsaved values, which
        // could hide what is really on disk.
        QFile file(store);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray content = file.readAll();
        // The newline keeps version=1 from also matching a longer number such as 10.
        QVERIFY2(content.contains("version=1\n"), content.left(200).constData());
        QVERIFY(!content.contains("version=2"));
    }

    void leftoversOfAnInterruptedInstallAreRemoved()
    {
        QDir parent(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation));
        // The nested directory makes a plain rmdir insufficient: the leftover has to be removed
        // with its contents.
        QVERIFY(parent.mkpath("configs.new-abc123/partial"));
        QVERIFY(parent.mkpath("configs.old-def456"));
        install(firstConfig(), 1);
        // The next successful install does the cleanup, for both the configs.new- and the
        // configs.old- prefix.
        QCOMPARE(parent.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden), QStringList { "configs" });
    }
};

HALVOREN_TEST_MAIN(TestConfigZip)
#include "tst_configzip.moc"
