/*
 * Checks when a recorded configuration directory counts as valid and what HalvorenConfig::remove()
 * deletes. A directory installed through ConfigZip goes together with its settings, while a
 * directory elsewhere loses just its settings. init() clears the settings and the install
 * directory, so each test sets up the state it needs.
 */
#include "support/testsupport.h"

#include "config/configzip.h"
#include "config/halvorenconfig.h"
#include "fixtures/configbuilder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>

// The temporary directory lives as long as the test object and is not emptied between tests, so
// the tests use different names in it.
class TestHalvorenConfig : public QObject
{
    Q_OBJECT

    QTemporaryDir m_elsewhere;

    // Installs a minimal archive, with the checksum taken from the same bytes. A failed QVERIFY
    // returns from this helper alone, and the calling test runs on.
    void installOwn()
    {
        const QByteArray archive = TestSupport::ConfigBuilder().set("dns.json", "{}").archive();
        const QString md5 = QString::fromLatin1(QCryptographicHash::hash(archive, QCryptographicHash::Md5).toHex());
        QVERIFY(ConfigZip(archive, md5, 4).execute());
    }

    static bool hasConfigKeys()
    {
        QSettings settings;
        // True when all three keys are there. Its negation holds as soon as one is missing, so a
        // test that needs a certain key gone asks for that key itself.
        return settings.contains("config/configDir") && settings.contains("config/version")
            && settings.contains("config/md5sum");
    }

private slots:
    void init()
    {
        TestSupport::clearSettings();
        QDir(ConfigZip::installDirectory()).removeRecursively();
    }

    void hasValidConfig_data()
    {
        QTest::addColumn<QString>("configDir");
        QTest::addColumn<bool>("valid");
        // The null string stands for a key that is not written at all.
        QTest::newRow("nothing recorded") << QString() << false;
        QTest::newRow("existing directory") << m_elsewhere.path() << true;
        QTest::newRow("missing directory") << m_elsewhere.filePath("gone") << false;
        QTest::newRow("a file") << m_elsewhere.filePath("file") << false;
    }

    void hasValidConfig()
    {
        QFETCH(QString, configDir);
        QFETCH(bool, valid);
        // Opening for writing creates the file that the last row points at. A path that exists but
        // is no directory must not count as valid.
        QFile file(m_elsewhere.filePath("file"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        if (!configDir.isNull()) {
            QSettings().setValue("config/configDir", configDir);
        }
        QCOMPARE(HalvorenConfig::hasValidConfig(), valid);
    }

    void removeDeletesOwnDirectory()
    {
        installOwn();
        QVERIFY(HalvorenConfig::hasValidConfig());
        // Not part of the installed configuration, so remove() has to leave it in place.
        QSettings().setValue("config/last-check", "01.01.2024 10:00:00");

        HalvorenConfig::remove();
        QVERIFY(!QFileInfo::exists(ConfigZip::installDirectory()));
        QVERIFY(!QSettings().contains("config/configDir"));
        QVERIFY(!QSettings().contains("config/version"));
        QVERIFY(!QSettings().contains("config/md5sum"));
        QVERIFY(QSettings().contains("config/last-check"));
        QVERIFY(!HalvorenConfig::hasValidConfig());
    }

    // A recorded directory that is not the application's own is only
    // forgotten, never deleted.
    void removeLeavesForeignDirectory()
    {
        QVERIFY(TestSupport::ConfigBuilder().set("dns.json", "{}").writeDirectory(m_elsewhere.filePath("config")));
        QSettings settings;
        settings.setValue("config/configDir", m_elsewhere.filePath("config"));
        settings.setValue("config/version", 3);
        settings.setValue("config/md5sum", "ab");
        settings.sync();

        HalvorenConfig::remove();
        // The file inside is checked, not just the directory, since emptying the directory would
        // be as bad as deleting it.
        QVERIFY(QFileInfo::exists(m_elsewhere.filePath("config/dns.json")));
        QVERIFY(!hasConfigKeys());
        QVERIFY(!QSettings().contains("config/version"));
    }

    // When the recorded directory is already gone, remove() leaves all three keys as they are. The
    // configuration is still not valid, because that depends on the directory being there and not
    // on the key alone.
    void removeWithMissingDirectoryKeepsKeys()
    {
        installOwn();
        QVERIFY(QDir(ConfigZip::installDirectory()).removeRecursively());
        HalvorenConfig::remove();
        QVERIFY(hasConfigKeys());
        QVERIFY(!HalvorenConfig::hasValidConfig());
    }
};

HALVOREN_TEST_MAIN(TestHalvorenConfig)
#include "tst_halvorenconfig.moc"
