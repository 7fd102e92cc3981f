/*
 * Checks when the scheduler refreshes the local DNS cache file and that a run really writes the
 * server's answers into it. Two kinds of time are at work: the scheduler's timers follow a manual
 * clock that the tests advance, while the lookups go to a local DNS server and take real time, so
 * results are polled for. The cache file links the parts: tests write it with a chosen time stamp,
 * the scheduler derives its first delay from that, and its runs rewrite it. Each test begins
 * without a cache and with a new clock.
 */
#include "support/testsupport.h"

#include "backend/dnsjsonrefreshscheduler.h"
#include "backend/unbound.h"
#include "config/dnsjson.h"
#include "fixtures/dnsserverfixture.h"
#include "fixtures/manualbackendclock.h"

#include <QFile>
#include <QPointer>

#include <algorithm>
#include <memory>

namespace {
// Real time allowed for a lookup run; the manual clock stands still meanwhile.
const int RUN_TIMEOUT_MS = 30000;
const int FIRST_DELAY_MS = 180000;
// These are qint64 so that sums with them match the qint64 test columns; QTest insists on the
// exact type, hence the casts around plain int values in the rows.
const qint64 HOUR_MS = 3600000;
const qint64 MINUTE_MS = 60000;

// The order of records as libunbound rotates them is not the zone's.
QList<QHostAddress> sorted(QList<QHostAddress> list)
{
    // Orders by text, not by number. Only the cached side is sorted in the comparisons, so the
    // fixture's own list has to be in this order already.
    std::sort(list.begin(), list.end(),
              [](const QHostAddress& a, const QHostAddress& b) { return a.toString() < b.toString(); });
    return list;
}

QString cachePath()
{
    return DnsJson::getLocalDnsjsonFileInfo().absoluteFilePath();
}

// A cache of one name with a time stamp; an invalid stamp writes none.
bool writeCache(const QString& name, const QString& address, const QDateTime& stamp)
{
    // Starts from an empty cache object, so the file afterwards holds just this one name and any
    // others are gone.
    DnsJson cache;
    cache.updateDnsList(name, { QHostAddress(address) });
    if (stamp.isValid()) {
        cache.json.insert(DnsJson::JSON_LAST_UPDATE, stamp.toString(Qt::ISODate));
    }
    return TestSupport::writeFile(cachePath(), cache.getCurrentData());
}

// Fetches the local cache anew on each call, which lets a polling comparison notice the moment a
// run has written it.
QList<QHostAddress> cached(const QString& name)
{
    return DnsJson::getLocalDnsCache().resolve(name);
}
} // namespace

class TestDnsJsonRefreshScheduler : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        const QString reason = DnsServerFixture::unavailableReason();
        if (!reason.isEmpty()) {
            // Skipping here skips every test of the class.
            QSKIP(qPrintable(reason));
        }
        // The server must be running before its port and address are passed on below.
        QVERIFY2(m_dns.start(), qPrintable(m_dns.error()));
        // The application's scheduler asks the root servers; here it asks
        // the test's server.
        Unbound::setForwarderPort(m_dns.port());
        // Static, like the port, so it holds for all schedulers of this process.
        DnsJsonRefreshScheduler::setForwarders({ m_dns.address() });
    }

    void init()
    {
        QVERIFY(DnsJson::cleanLocalDNSCache());
        // Made before any scheduler, which picks the clock up without being given it. This also
        // runs for each data row, so no timer carries over.
        m_clock = std::make_unique<ManualBackendClock>();
    }

    void cleanup() { m_clock.reset(); }

    // The expected delay is the first delay plus whatever is left of the hour since the last
    // update. Ten minutes ago leaves 50: 180,000 + 3,000,000 = 3,180,000 ms. After an hour or more
    // nothing is added, and a stamp in the future adds at most the full hour, giving 3,780,000 ms.
    void firstRunWaitsForTheHour_data()
    {
        QTest::addColumn<bool>("hasStamp");
        QTest::addColumn<qint64>("sinceLastUpdate");
        QTest::addColumn<qint64>("expectedDelay");

        QTest::newRow("never refreshed") << false << qint64(0) << qint64(FIRST_DELAY_MS);
        QTest::newRow("10 minutes ago") << true << 10 * MINUTE_MS << FIRST_DELAY_MS + 50 * MINUTE_MS;
        QTest::newRow("one second short of an hour") << true << HOUR_MS - 1000 << qint64(FIRST_DELAY_MS + 1000);
        QTest::newRow("an hour ago") << true << HOUR_MS << qint64(FIRST_DELAY_MS);
        QTest::newRow("two hours ago") << true << 2 * HOUR_MS << qint64(FIRST_DELAY_MS);
        // A stamp from the future counts as a refresh just now.
        QTest::newRow("a day ahead") << true << -24 * HOUR_MS << FIRST_DELAY_MS + HOUR_MS;
    }

    void firstRunWaitsForTheHour()
    {
        QFETCH(bool, hasStamp);
        QFETCH(qint64, sinceLastUpdate);
        QFETCH(qint64, expectedDelay);
        QVERIFY(writeCache(DnsServerFixture::ONE_ADDRESS, QStringLiteral("198.51.100.1"),
                           hasStamp ? m_clock->now().addMSecs(-sinceLastUpdate) : QDateTime()));

        DnsJsonRefreshScheduler scheduler;
        scheduler.setHostNames({ DnsServerFixture::ONE_ADDRESS });
        // Setting the names alone starts nothing.
        QVERIFY(!scheduler.isWaitingForFirstRun());
        scheduler.startRefreshing(FIRST_DELAY_MS);
        QVERIFY(scheduler.isWaitingForFirstRun());
        QVERIFY(!scheduler.isRefreshingHourly());
        QCOMPARE(m_clock->activeTimerCount(), 1);
        QCOMPARE(m_clock->nextTimer()->deadline(), m_clock->now().addMSecs(expectedDelay));

        // Stops one millisecond before the deadline to show that the run does not come early; the
        // next one switches from waiting to hourly.
        m_clock->advance(expectedDelay - 1);
        QVERIFY(scheduler.isWaitingForFirstRun());
        QVERIFY(!scheduler.isRefreshingHourly());
        m_clock->advance(1);
        QVERIFY(!scheduler.isWaitingForFirstRun());
        QVERIFY(scheduler.isRefreshingHourly());
        // The run was started by the clock but finishes in real time, so the cache is polled until
        // it holds the server's addresses.
        QTRY_COMPARE_WITH_TIMEOUT(cached(DnsServerFixture::ONE_ADDRESS),
                                  m_dns.addresses(DnsServerFixture::ONE_ADDRESS), RUN_TIMEOUT_MS);
    }

    void runsEveryHourOnAFreshCache()
    {
        DnsJsonRefreshScheduler scheduler;
        scheduler.setHostNames({ DnsServerFixture::ONE_ADDRESS, DnsServerFixture::TWO_ADDRESSES });
        scheduler.startRefreshing(FIRST_DELAY_MS);
        m_clock->advance(FIRST_DELAY_MS);
        QTRY_COMPARE_WITH_TIMEOUT(sorted(cached(DnsServerFixture::TWO_ADDRESSES)),
                                  m_dns.addresses(DnsServerFixture::TWO_ADDRESSES), RUN_TIMEOUT_MS);
        // Needs no waiting of its own: once the second name is in the file, the first is expected
        // there too.
        QCOMPARE(cached(DnsServerFixture::ONE_ADDRESS), m_dns.addresses(DnsServerFixture::ONE_ADDRESS));
        // Measured against the system's time, not the manual clock.
        QVERIFY(DnsJson::getLocalDnsCache().lastUpdate().secsTo(QDateTime::currentDateTimeUtc()) < 60);

        // The next run reads the file again.
        QVERIFY(writeCache(DnsServerFixture::ONE_ADDRESS, QStringLiteral("198.51.100.1"), QDateTime()));
        QCOMPARE(m_clock->nextTimer()->interval(), int(HOUR_MS));
        // Just short of the hour the address written by hand must still be there.
        m_clock->advance(HOUR_MS - 1);
        QCOMPARE(cached(DnsServerFixture::ONE_ADDRESS), QList<QHostAddress>({ QHostAddress("198.51.100.1") }));
        m_clock->advance(1);
        QTRY_COMPARE_WITH_TIMEOUT(cached(DnsServerFixture::ONE_ADDRESS),
                                  m_dns.addresses(DnsServerFixture::ONE_ADDRESS), RUN_TIMEOUT_MS);
        // Rewriting the file above dropped this name, so finding it again shows that the run
        // resolved the whole list.
        QCOMPARE(sorted(cached(DnsServerFixture::TWO_ADDRESSES)), m_dns.addresses(DnsServerFixture::TWO_ADDRESSES));
        QVERIFY(scheduler.isRefreshingHourly());
    }

    void stopWithdrawsTheWaitingFirstRun()
    {
        DnsJsonRefreshScheduler scheduler;
        scheduler.setHostNames({ DnsServerFixture::ONE_ADDRESS });
        scheduler.startRefreshing(FIRST_DELAY_MS);
        scheduler.stopRefreshing();
        QVERIFY(!scheduler.isWaitingForFirstRun());
        QCOMPARE(m_clock->activeTimerCount(), 0);

        // Hours later nothing has started.
        m_clock->advance(5 * HOUR_MS);
        QVERIFY(!scheduler.isRefreshingHourly());
        QCOMPARE(m_clock->activeTimerCount(), 0);
        // `init()` removed the cache and this test writes none, so a file could only come from a
        // run.
        QVERIFY(!QFile::exists(cachePath()));
    }

    void reconnectCountsAgainFromTheLastUpdate()
    {
        DnsJsonRefreshScheduler scheduler;
        scheduler.setHostNames({ DnsServerFixture::ONE_ADDRESS });
        scheduler.startRefreshing(FIRST_DELAY_MS);
        m_clock->advance(FIRST_DELAY_MS);
        QTRY_COMPARE_WITH_TIMEOUT(cached(DnsServerFixture::ONE_ADDRESS),
                                  m_dns.addresses(DnsServerFixture::ONE_ADDRESS), RUN_TIMEOUT_MS);

        // Reconnecting, then connected again ten minutes after the cache
        // was last written.
        scheduler.stopRefreshing();
        QVERIFY(!scheduler.isRefreshingHourly());
        QCOMPARE(m_clock->activeTimerCount(), 0);
        // The stamp is taken from the manual clock, ten minutes back, so 50 minutes of the hour
        // remain and are added to the first delay.
        QVERIFY(writeCache(DnsServerFixture::ONE_ADDRESS, QStringLiteral("192.0.2.1"),
                           m_clock->now().addMSecs(-10 * MINUTE_MS)));
        scheduler.startRefreshing(FIRST_DELAY_MS);
        QCOMPARE(m_clock->nextTimer()->deadline(), m_clock->now().addMSecs(FIRST_DELAY_MS + 50 * MINUTE_MS));
    }

    // The second start comes one minute after the first. A single timer remains, due three minutes
    // after the second call, so four after the first; without a cache no part of an hour is added.
    void startingAgainReplacesTheWaitingFirstRun()
    {
        DnsJsonRefreshScheduler scheduler;
        scheduler.setHostNames({ DnsServerFixture::ONE_ADDRESS });
        scheduler.startRefreshing(FIRST_DELAY_MS);
        m_clock->advance(MINUTE_MS);
        scheduler.startRefreshing(FIRST_DELAY_MS);
        QCOMPARE(m_clock->activeTimerCount(), 1);
        QCOMPARE(m_clock->nextTimer()->deadline(), m_clock->now().addMSecs(FIRST_DELAY_MS));
    }

    // Destruction alone, without `stopRefreshing()`, must remove the timer; otherwise it would
    // fire into a deleted scheduler when the clock moves on.
    void destroyingTheSchedulerWithdrawsEverything()
    {
        auto scheduler = std::make_unique<DnsJsonRefreshScheduler>();
        scheduler->setHostNames({ DnsServerFixture::ONE_ADDRESS });
        scheduler->startRefreshing(FIRST_DELAY_MS);
        QCOMPARE(m_clock->activeTimerCount(), 1);
        scheduler.reset();
        QCOMPARE(m_clock->activeTimerCount(), 0);
        m_clock->advance(5 * HOUR_MS);
        QVERIFY(!QFile::exists(cachePath()));
    }

private:
    // One server serves all tests, whereas the clock below is replaced for each of them.
    DnsServerFixture m_dns;
    std::unique_ptr<ManualBackendClock> m_clock;
};

HALVOREN_TEST_MAIN(TestDnsJsonRefreshScheduler)
#include "tst_dnsjsonrefreshscheduler.moc"
