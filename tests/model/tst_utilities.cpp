/*
 * Checks small helpers: version text, duration text, a stopwatch, a time difference and an
 * exception's message. For versions and durations, the function ending in _data fills a table
 * whose rows QtTest hands one by one to the function of the same name. The stopwatch test is one
 * sequence in which each step builds on the state the previous one left.
 */
#include "support/testsupport.h"

#include "model/abstractexception.h"
#include "model/formatsecondtohhmmss.h"
#include "model/semver.h"
#include "model/stopwatch.h"
#include "model/vpndatetime.h"

#include <QThread>

class TestUtilities : public QObject
{
    Q_OBJECT

private slots:
    void semVer_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("written");
        QTest::addColumn<int>("preReleaseCount");

        QTest::newRow("plain") << "1.2.3" << "v1.2.3" << 0;
        QTest::newRow("leading v") << "v1.2.3" << "v1.2.3" << 0;
        QTest::newRow("pre and build") << "v2.0.1-beta.1+b7.x" << "v2.0.1-beta.1+b7.x" << 2;
        // Splitting "rc..2" at its dots gives "rc", an empty identifier and "2", hence a count of
        // 3.
        QTest::newRow("empty identifier kept") << "1.0.0-rc..2" << "v1.0.0-rc..2" << 3;
        // Text that does not fit the form as a whole, even by one space, gives 0.0.0 and no error.
        QTest::newRow("two numbers") << "1.2" << "v0.0.0" << 0;
        QTest::newRow("dangling dash") << "1.2.3-" << "v0.0.0" << 0;
        QTest::newRow("leading space") << " 1.2.3" << "v0.0.0" << 0;
        QTest::newRow("trailing space") << "1.2.3 " << "v0.0.0" << 0;
        // The form fits here, so only the number that overflows becomes 0 and the 1 and 2 after it
        // survive.
        QTest::newRow("too large") << "99999999999.1.2" << "v0.1.2" << 0;
    }

    void semVer()
    {
        QFETCH(QString, text);
        QFETCH(QString, written);
        QFETCH(int, preReleaseCount);
        const SemVer version(text);
        QCOMPARE(version.toString(), written);
        QCOMPARE(version.preRelease().size(), preReleaseCount);
    }

    void duration_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("text");
        // 3723999 ms are 3600000 + 120000 + 3000 + 999: one hour, two minutes, three seconds, and
        // a rest that is cut off, not rounded up.
        QTest::newRow("h m s and ms dropped") << qint64(3723999) << "01:02:03";
        QTest::newRow("hundred hours") << qint64(100) * 3600000 << "100:00:00";
        QTest::newRow("under a second") << qint64(999) << "00:00:00";
        QTest::newRow("59 min 59 s") << qint64(3599000) << "00:59:59";
    }

    void duration()
    {
        QFETCH(qint64, ms);
        QFETCH(QString, text);
        QCOMPARE(FormatSecondToHHMMSS(ms).toString(), text);
    }

    void stopWatch()
    {
        StopWatch watch;
        QVERIFY(!watch.isStarted());
        watch.stop();
        QCOMPARE(watch.elapsed(), 0);

        watch.start();
        QVERIFY(watch.isStarted());
        QThread::msleep(30);
        const qint64 first = watch.elapsed();
        // The bound lies below the 30 ms slept to leave room for coarse timers. There is no upper
        // bound, as a busy machine may sleep longer.
        QVERIFY(first >= 25);
        watch.start(); // running: no restart
        QVERIFY(watch.elapsed() >= first);

        watch.stop();
        const qint64 stopped = watch.elapsed();
        QThread::msleep(20);
        QCOMPARE(watch.elapsed(), stopped);
        // This value covers only the current run, so it is 0 while stopped; elapsed() keeps the
        // sum of the finished runs.
        QCOMPARE(watch.elapsedSinceStarted(), 0);

        watch.start();
        QThread::msleep(20);
        // A start after a stop adds to the kept time instead of beginning again at 0.
        QVERIFY(watch.elapsed() >= stopped + 15);
        watch.reset();
        QVERIFY(!watch.isStarted());
        QCOMPARE(watch.elapsed(), 0);
        QCOMPARE(watch.format(), QStringLiteral("00:00:00"));
    }

    void dateTime()
    {
        VpnDateTime time;
        QVERIFY(!time.isValid());
        time.setDate(QDateTime::currentDateTime().addSecs(-90));
        QVERIFY(time.isValid());
        // The clock may pass a second boundary between the two readings, so one second of
        // difference is allowed.
        QVERIFY(qAbs(time.getTimeInSecSinceNow() - 90) <= 1);
    }

    void exceptionMessage()
    {
        try {
            throw AbstractException(QStringLiteral("Größe"));
        } catch (const std::exception& e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Größe"));
        }
    }
};

HALVOREN_TEST_MAIN(TestUtilities)
#include "tst_utilities.moc"
