/*
 * Checks how the usage counts of servers move between the one shared statistics object in memory
 * and QSettings. Since that object outlives each test function, init() empties the stored settings
 * and then the counts in memory before each test and each data row. The tests count, save, empty
 * the memory and load again, or write the stored map themselves, and then compare the getter's map
 * with the settings.
 */
#include "support/testsupport.h"

#include "fixtures/serversiterecords.h"
#include "model/guisettings.h"
#include "model/userstatistics.h"

#include <QSettings>

namespace {
const QString STORE_KEY = QStringLiteral("preferences/user-statistics");

// A missing key, a map without the counts entry and an empty counts entry all give an empty map
// here, so a test that has to tell them apart also asks contains().
QVariantMap storedCounts()
{
    return QSettings().value(STORE_KEY).toMap().value(QStringLiteral("serverFrequencyUsage")).toMap();
}
} // namespace

class TestUserStatistics : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        TestSupport::clearSettings();
        UserStatistics::initEmptyUserStatistics();
    }

    void countsAreSavedAndLoaded()
    {
        UserStatistics* statistics = UserStatistics::getUserStatistics();
        QCOMPARE(statistics, &UserStatistics::INSTANCE);
        const ServerSiteDetails berlin = ServerSiteRecords::site(QStringLiteral("DEU"), QStringLiteral("Berlin"));
        statistics->addOneUsageToServer(berlin);
        statistics->addOneUsageToServer(berlin);
        statistics->addOneUsageToServer(ServerSiteRecords::site(QStringLiteral("JPN"), QStringLiteral("Tokyo")));
        // Counting alone stores nothing.
        QVERIFY(!QSettings().contains(STORE_KEY));

        statistics->saveUserStatistics();
        QCOMPARE(storedCounts(), (QVariantMap{{QStringLiteral("DEU-Berlin"), 2u}, {QStringLiteral("JPN-Tokyo"), 1u}}));

        // Memory is emptied before loading, so the counts compared below can only come from the
        // settings. The pointer taken at the start stays usable because both calls work on the
        // same static instance.
        UserStatistics::initEmptyUserStatistics();
        UserStatistics::initUserStatistics();
        QCOMPARE(statistics->getServerFrecuencyUsage(),
                 (QMap<QString, uint>{{QStringLiteral("DEU-Berlin"), 2}, {QStringLiteral("JPN-Tokyo"), 1}}));
    }

    void valuesThatAreNoCountAreDropped()
    {
        // The text "7" converts and is kept as 7, while "abc" does not convert and loses its entry
        // instead of showing up as 0.
        QSettings().setValue(STORE_KEY, QVariantMap{{QStringLiteral("serverFrequencyUsage"),
                                                     QVariantMap{{QStringLiteral("A-a"), QStringLiteral("7")},
                                                                 {QStringLiteral("B-b"), QStringLiteral("abc")},
                                                                 {QStringLiteral("C-c"), 3u}}}});
        UserStatistics::initUserStatistics();
        QCOMPARE(UserStatistics::getUserStatistics()->getServerFrecuencyUsage(),
                 (QMap<QString, uint>{{QStringLiteral("A-a"), 7}, {QStringLiteral("C-c"), 3}}));
    }

    void nothingStoredKeepsMemory_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::newRow("no key") << QVariant();
        QTest::newRow("map without counts") << QVariant(QVariantMap{{QStringLiteral("other"), 1}});
    }

    void nothingStoredKeepsMemory()
    {
        QFETCH(QVariant, stored);
        // The invalid variant marks the row in which the key must not exist, so nothing is written
        // for it.
        if (stored.isValid()) {
            QSettings().setValue(STORE_KEY, stored);
        }
        UserStatistics* statistics = UserStatistics::getUserStatistics();
        statistics->addOneUsageToServer(ServerSiteRecords::site(QStringLiteral("FRA"), QStringLiteral("Paris")));
        statistics->fillStatisticsFromSettings();
        QCOMPARE(statistics->getServerFrecuencyUsage(), (QMap<QString, uint>{{QStringLiteral("FRA-Paris"), 1}}));
    }

    void resetAndRestoreDefaults()
    {
        UserStatistics* statistics = UserStatistics::getUserStatistics();
        statistics->addOneUsageToServer(ServerSiteRecords::site(QStringLiteral("FRA"), QStringLiteral("Paris")));
        statistics->resetStatistics();
        QVERIFY(statistics->getServerFrecuencyUsage().isEmpty());
        // The entry has to be there and be empty: a reset stores an empty map and does not remove
        // the key.
        QVERIFY(QSettings().value(STORE_KEY).toMap().contains(QStringLiteral("serverFrequencyUsage")));
        QVERIFY(storedCounts().isEmpty());

        // Restoring the defaults empties the counts in memory as well.
        statistics->addOneUsageToServer(ServerSiteRecords::site(QStringLiteral("FRA"), QStringLiteral("Paris")));
        statistics->saveUserStatistics();
        // Has to come before the call that logs the message; QtTest fails the test if the message
        // never arrives.
        QTest::ignoreMessage(QtDebugMsg, "Settings cleared, install id kept: \"\"");
        GuiSettings().clear();
        QVERIFY(statistics->getServerFrecuencyUsage().isEmpty());
        QVERIFY(QSettings().contains(STORE_KEY));
        QVERIFY(storedCounts().isEmpty());
    }
};

HALVOREN_TEST_MAIN(TestUserStatistics)
#include "tst_userstatistics.moc"
