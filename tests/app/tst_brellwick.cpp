#include "support/testsupport.h"

#include "buildconfig.h"

#include <QFileInfo>
#include <QProcess>
#include <QSettings>

class TestBrellwick : public QObject
{
    Q_OBJECT

private slots:
    // The program from the bundle, in this test's private home: it installs
    // the shipped configuration, migrates the settings and lists the sites.
    void firstStart()
    {
        QProcess brellwick;
        brellwick.start(TestSupport::bundleDir() + QStringLiteral("/Contents/MacOS/Brellwick"), {});
        QVERIFY(brellwick.waitForFinished(60000));
        QCOMPARE(brellwick.exitStatus(), QProcess::NormalExit);
        QCOMPARE(brellwick.exitCode(), 0);

        const QStringList lines = QString::fromUtf8(brellwick.readAllStandardOutput()).split(QLatin1Char('\n'));
        QCOMPARE(lines.value(0), QStringLiteral("Halvoren " HALVOREN_VERSION));
        QVERIFY2(lines.value(1).contains(QStringLiteral(" server sites in ")), qPrintable(lines.value(1)));
        QVERIFY(lines.value(1).endsWith(QStringLiteral("default USA-Dallas")));
        QVERIFY(!lines.value(1).startsWith(QStringLiteral("0 ")));

        QSettings settings;
        settings.sync();
        QCOMPARE(settings.value(QStringLiteral("settingVersion")).toInt(), 14);
        QVERIFY(QFileInfo::exists(settings.value(QStringLiteral("config/configDir")).toString()
                                  + QStringLiteral("/checksums.sha256")));
        QCOMPARE(QFileInfo(settings.fileName()).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
                 QFileDevice::Permissions());
    }
};

HALVOREN_TEST_MAIN(TestBrellwick)
#include "tst_brellwick.moc"
