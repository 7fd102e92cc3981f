/*
 * Checks a refresh of the local DNS cache file from start to stored result: a LocalDnsJsonRefresh
 * is given names and a forwarder, and the test reads back what reached the file. A run reports
 * each name it takes from its list and signals once more when the file has been written. The
 * forwarder port and the cache file are shared by the tests, so init() resets both, and the port
 * is set before a run is built. Tests that stop or destroy a run put a DnsTestRelay in front of
 * the server and hold its answers, which keeps a look-up open for as long as they need.
 */
#include "support/testsupport.h"

#include "backend/localdnsjsonrefresh.h"
#include "backend/unbound.h"
#include "config/backendsettings.h"
#include "config/dnsjson.h"
#include "fixtures/dnsserverfixture.h"
#include "fixtures/logcapture.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTimeZone>

#include <algorithm>
#include <memory>

namespace {
// An upper bound only: the waits return as soon as the signal or value they look for is there.
const int RUN_TIMEOUT_MS = 30000;
// Lies years before a test can run, so a stamp written by a refresh cannot be mistaken for this
// one.
const QString STALE_STAMP = QStringLiteral("2020-01-01T00:00:00Z");

using Progress = QList<QVariantList>;

// A text that does not parse stays in the list as a null address, so the result is always as long
// as the input.
QList<QHostAddress> addresses(const QStringList& texts)
{
    QList<QHostAddress> list;
    for (const QString& text : texts) {
        list.append(QHostAddress(text));
    }
    return list;
}

// The order of records as libunbound rotates them is not the zone's.
QList<QHostAddress> sorted(QList<QHostAddress> list)
{
    std::sort(list.begin(), list.end(),
              [](const QHostAddress& a, const QHostAddress& b) { return a.toString() < b.toString(); });
    return list;
}

QString cachePath()
{
    return DnsJson::getLocalDnsjsonFileInfo().absoluteFilePath();
}

DnsJson storedCache()
{
    return DnsJson::getLocalDnsCache();
}

// The names of the cache, as stored.
QStringList storedNames()
{
    // Without a cache or a resolve object this is an empty list, so a check that a name is absent
    // says little unless another check shows that the cache was written.
    return storedCache().json.value(DnsJson::JSON_RESOLVE).toObject().keys();
}

bool writeCache(const QList<QPair<QString, QStringList>>& entries, const QString& stamp = QString())
{
    DnsJson cache;
    for (const auto& entry : entries) {
        cache.updateDnsList(entry.first, addresses(entry.second));
    }
    // Inserted after the entries, so this value is the one stored whatever the calls above did to
    // the stamp. Without a stamp the key is left as they made it.
    if (!stamp.isEmpty()) {
        cache.json.insert(DnsJson::JSON_LAST_UPDATE, stamp);
    }
    return TestSupport::writeFile(cachePath(), cache.getCurrentData());
}

// The progress a run reported: name, index, size.
Progress progressOf(const QSignalSpy& spy)
{
    Progress progress;
    // Copied into a plain list so that one QCOMPARE against a literal covers the number of
    // reports, their order and their values.
    for (const QList<QVariant>& arguments : spy) {
        progress.append(arguments);
    }
    return progress;
}
} // namespace

class TestLocalDnsJsonRefresh : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A skip here skips every test of the class, not just this function.
        const QString reason = DnsServerFixture::unavailableReason();
        if (!reason.isEmpty()) {
            QSKIP(qPrintable(reason));
        }
        QVERIFY2(m_dns.start(), qPrintable(m_dns.error()));
        QVERIFY(!cachePath().isEmpty());
    }

    void init()
    {
        // The port is a static setting that outlives a test. Tests with a relay point it at the
        // relay, so it has to be set back to the server before the next one.
        Unbound::setForwarderPort(m_dns.port());
        // With the file gone, a cache found later can only come from the test itself, which is
        // what the checks for an existing or missing file rely on.
        QVERIFY(DnsJson::cleanLocalDNSCache());
    }

    void namesAreSortedAndTakenOnce()
    {
        // B, A, B: looked up as A, B; the size counts what was given.
        LocalDnsJsonRefresh run({ DnsServerFixture::ONE_ADDRESS, DnsServerFixture::TWO_ADDRESSES,
                                  DnsServerFixture::ONE_ADDRESS },
                                { m_dns.address() }, true);
        QSignalSpy progress(&run, &LocalDnsJsonRefresh::lookingUpHostname);
        QSignalSpy finished(&run, &LocalDnsJsonRefresh::dnslookupfinished);
        // The server is shared by the whole class and its log keeps growing, so only the lines
        // after this position belong to this run.
        const qsizetype askedBefore = m_dns.queries().size();
        run.startDnsLookUp();
        QVERIFY(finished.wait(RUN_TIMEOUT_MS));
        QCOMPARE(finished.count(), 1);
        // Three names were given and two are left after the repeat is dropped, so the last report
        // is 2 of 3: the index need not reach the size.
        QCOMPARE(progressOf(progress),
                 Progress({ { DnsServerFixture::TWO_ADDRESSES, 1, 3 }, { DnsServerFixture::ONE_ADDRESS, 2, 3 } }));

        // The server logs a query after it answers, so its last line may
        // still be on its way.
        const auto asked = [&] {
            QStringList list = m_dns.queries().mid(askedBefore);
            // A resolver may send the same question again. Only the first of each is kept, in the
            // order of arrival, so a repeat cannot fail the comparison.
            list.removeDuplicates();
            return list;
        };
        QTRY_COMPARE_WITH_TIMEOUT(
            asked(), QStringList({ DnsServerFixture::TWO_ADDRESSES + " A", DnsServerFixture::ONE_ADDRESS + " A" }),
            RUN_TIMEOUT_MS);

        const DnsJson cache = storedCache();
        QCOMPARE(sorted(cache.resolve(DnsServerFixture::TWO_ADDRESSES)), m_dns.addresses(DnsServerFixture::TWO_ADDRESSES));
        QCOMPARE(cache.resolve(DnsServerFixture::ONE_ADDRESS), m_dns.addresses(DnsServerFixture::ONE_ADDRESS));
        // The temporary file must not be left beside the cache once the run has finished.
        QVERIFY(!QFile::exists(cachePath() + DnsJson::TEMP_SUFFIX));
    }

    void eachAnswerDecidesItsEntry_data()
    {
        QTest::addColumn<bool>("updateTimestamp");
        QTest::newRow("with time stamp") << true;
        QTest::newRow("without time stamp") << false;
    }

    void eachAnswerDecidesItsEntry()
    {
        QFETCH(bool, updateTimestamp);
        const QString literal = QStringLiteral("203.0.113.9");
        const QString notAsked = QStringLiteral("not-asked.vpn.halvoren.example");
        // Each entry starts with a different address, so an address found after the run tells
        // which entry it came from and whether the run touched it.
        QVERIFY(writeCache({ { DnsServerFixture::TWO_ADDRESSES, { "198.51.100.5" } },
                             { DnsServerFixture::MISSING, { "198.51.100.1" } },
                             { DnsServerFixture::IPV6_ONLY, { "198.51.100.2" } },
                             { DnsServerFixture::UNUSABLE_ADDRESS, { "198.51.100.3" } },
                             { literal, { "198.51.100.4" } },
                             { notAsked, { "198.51.100.6" } } },
                           STALE_STAMP));

        LogCapture log;
        LocalDnsJsonRefresh run({ DnsServerFixture::TWO_ADDRESSES, DnsServerFixture::MISSING,
                                  DnsServerFixture::IPV6_ONLY, DnsServerFixture::UNUSABLE_ADDRESS, literal, QString() },
                                { m_dns.address() }, updateTimestamp);
        // The stamp of the stored cache is known as soon as the run is built, before it is
        // started.
        QCOMPARE(run.lastUpdate(), QDateTime::fromString(STALE_STAMP, Qt::ISODate));
        QSignalSpy progress(&run, &LocalDnsJsonRefresh::lookingUpHostname);
        QSignalSpy finished(&run, &LocalDnsJsonRefresh::dnslookupfinished);
        // One second of slack for a stamp kept in whole seconds: a run started at 12:00:00.700
        // could store 12:00:00, which is earlier than its own start.
        const QDateTime started = QDateTime::currentDateTimeUtc().addSecs(-1);
        run.startDnsLookUp();
        QVERIFY(finished.wait(RUN_TIMEOUT_MS));
        // All six names are reported, the IP literal and the empty name included, although those
        // two cause no query.
        QCOMPARE(progress.count(), 6);

        const DnsJson cache = storedCache();
        // A fresh answer replaces the entry.
        QCOMPARE(sorted(cache.resolve(DnsServerFixture::TWO_ADDRESSES)), m_dns.addresses(DnsServerFixture::TWO_ADDRESSES));
        // A failed look-up keeps the old addresses.
        QCOMPARE(cache.resolve(DnsServerFixture::MISSING), addresses({ "198.51.100.1" }));
        QCOMPARE(log.matching(QStringLiteral("LocalDnsJsonRefresh Warning: DNS Lookup failed for: ")
                              + DnsServerFixture::MISSING
                              + QStringLiteral(" errorStr: RESOLVER Non-Existent Domain error code: ERROR_RESOLVER"))
                     .size(),
                 1);
        // An answer without a usable IPv4 address empties the entry, which
        // removes the name.
        QVERIFY(!storedNames().contains(DnsServerFixture::IPV6_ONLY));
        QVERIFY(!storedNames().contains(DnsServerFixture::UNUSABLE_ADDRESS));
        QCOMPARE(log.matching(QStringLiteral("Ignoring additional record for hostname: ")
                              + DnsServerFixture::UNUSABLE_ADDRESS + QStringLiteral(" IP: 0.0.0.0"))
                     .size(),
                 1);
        // IP literals and empty names are not looked up; their entries and
        // names not asked about stay.
        QVERIFY(!m_dns.queries().contains(literal + " A"));
        // Read from the JSON itself, so the check sees the stored text and does not depend on how
        // resolve() treats a name that is already an address.
        QCOMPARE(cache.json.value(DnsJson::JSON_RESOLVE).toObject().value(literal).toArray(),
                 QJsonArray({ "198.51.100.4" }));
        QCOMPARE(cache.resolve(notAsked), addresses({ "198.51.100.6" }));

        if (updateTimestamp) {
            QVERIFY(cache.lastUpdate() >= started);
            QVERIFY(cache.lastUpdate() <= QDateTime::currentDateTimeUtc());
        } else {
            // The entries above have changed, yet the stamp must still be the seeded one, to the
            // letter.
            QCOMPARE(cache.json.value(DnsJson::JSON_LAST_UPDATE).toString(), STALE_STAMP);
        }
    }

    void emptyListCompletesAtOnce_data()
    {
        QTest::addColumn<bool>("updateTimestamp");
        QTest::newRow("with time stamp") << true;
        QTest::newRow("without time stamp") << false;
    }

    void emptyListCompletesAtOnce()
    {
        QFETCH(bool, updateTimestamp);
        LocalDnsJsonRefresh run({}, { m_dns.address() }, updateTimestamp);
        // init() removed the cache, so there is no stored stamp and the run reports the start of
        // the epoch instead.
        QCOMPARE(run.lastUpdate(), QDateTime::fromMSecsSinceEpoch(0, QTimeZone::utc()));
        QSignalSpy finished(&run, &LocalDnsJsonRefresh::dnslookupfinished);
        run.startDnsLookUp();
        // There is no wait in between: with no name to look up, the signal comes from within
        // startDnsLookUp() itself.
        QCOMPARE(finished.count(), 1);
        QVERIFY(QFile::exists(cachePath()));
        // The file is written even when there was nothing to ask, but it carries a stamp only when
        // the run was told to update it.
        QCOMPARE(storedCache().json.contains(DnsJson::JSON_LAST_UPDATE), updateTimestamp);
    }

    void nothingRunsBeforeStart()
    {
        LocalDnsJsonRefresh run({ DnsServerFixture::ONE_ADDRESS }, { m_dns.address() }, true);
        QSignalSpy progress(&run, &LocalDnsJsonRefresh::lookingUpHostname);
        // Taking the next name is a public step, but it has no effect until startDnsLookUp() has
        // set the run going: no report, no file.
        run.doLookUp();
        QCOMPARE(progress.count(), 0);
        QVERIFY(!QFile::exists(cachePath()));
    }

    void abortDuringTheLastNameStillWrites()
    {
        // The relay passes queries on to the real server. It is declared before the run, so it
        // still exists whenever the run's signal calls the lambda below.
        DnsTestRelay relay(m_dns.address(), m_dns.port());
        QVERIFY(relay.listen());
        Unbound::setForwarderPort(relay.port());

        LocalDnsJsonRefresh run({ DnsServerFixture::ONE_ADDRESS, DnsServerFixture::TWO_ADDRESSES },
                                { relay.address() }, true);
        // The names are taken in sorted order, so TWO_ADDRESSES is number 1 and gets its answer,
        // while ONE_ADDRESS is number 2 and is held.
        connect(&run, &LocalDnsJsonRefresh::lookingUpHostname, this,
                [&](const QString&, int index, int) { relay.setHolding(index == 2); });
        QSignalSpy finished(&run, &LocalDnsJsonRefresh::dnslookupfinished);
        run.startDnsLookUp();
        // Only once the relay has seen the query is the look-up certain to be open. An abort
        // before that would test something else.
        QVERIFY(relay.waitForQuery(DnsServerFixture::ONE_ADDRESS));
        run.abortDnsLookUp();
        relay.release();

        QVERIFY(finished.wait(RUN_TIMEOUT_MS));
        QCOMPARE(finished.count(), 1);
        const DnsJson cache = storedCache();
        QCOMPARE(sorted(cache.resolve(DnsServerFixture::TWO_ADDRESSES)), m_dns.addresses(DnsServerFixture::TWO_ADDRESSES));
        QCOMPARE(cache.resolve(DnsServerFixture::ONE_ADDRESS), m_dns.addresses(DnsServerFixture::ONE_ADDRESS));
    }

    void abortBeforeTheLastNameWritesNothing()
    {
        DnsTestRelay relay(m_dns.address(), m_dns.port());
        QVERIFY(relay.listen());
        Unbound::setForwarderPort(relay.port());
        // Holding from the start keeps the first name, TWO_ADDRESSES, open, so one name is still
        // waiting in the list when the abort comes.
        relay.setHolding(true);

        LocalDnsJsonRefresh run({ DnsServerFixture::ONE_ADDRESS, DnsServerFixture::TWO_ADDRESSES },
                                { relay.address() }, true);
        QSignalSpy progress(&run, &LocalDnsJsonRefresh::lookingUpHostname);
        QSignalSpy finished(&run, &LocalDnsJsonRefresh::dnslookupfinished);
        run.startDnsLookUp();
        QVERIFY(relay.waitForQuery(DnsServerFixture::TWO_ADDRESSES));
        run.abortDnsLookUp();
        relay.release();

        // The open answer is taken in, the next name is taken and not looked
        // up, and nothing is written.
        QTRY_COMPARE_WITH_TIMEOUT(progress.count(), 2, RUN_TIMEOUT_MS);
        QCOMPARE(finished.count(), 0);
        QVERIFY(!QFile::exists(cachePath()));
        QVERIFY(!relay.queriedNames().contains(DnsServerFixture::ONE_ADDRESS));

        // Started again, the run carries on after the name it stopped at
        // (whose old entry stays) and writes what it collected.
        run.startDnsLookUp();
        // Checked without a wait: the list is used up, so the second start has only the writing
        // left to do, as with an empty list.
        QCOMPARE(finished.count(), 1);
        const DnsJson cache = storedCache();
        QCOMPARE(sorted(cache.resolve(DnsServerFixture::TWO_ADDRESSES)), m_dns.addresses(DnsServerFixture::TWO_ADDRESSES));
        QVERIFY(!storedNames().contains(DnsServerFixture::ONE_ADDRESS));
    }

    void startWhileALookUpIsOpenWaitsForItsAnswer()
    {
        DnsTestRelay relay(m_dns.address(), m_dns.port());
        QVERIFY(relay.listen());
        Unbound::setForwarderPort(relay.port());
        relay.setHolding(true);

        LocalDnsJsonRefresh run({ DnsServerFixture::ONE_ADDRESS, DnsServerFixture::TWO_ADDRESSES },
                                { relay.address() }, true);
        QSignalSpy progress(&run, &LocalDnsJsonRefresh::lookingUpHostname);
        QSignalSpy finished(&run, &LocalDnsJsonRefresh::dnslookupfinished);
        run.startDnsLookUp();
        QVERIFY(relay.waitForQuery(DnsServerFixture::TWO_ADDRESSES));
        run.abortDnsLookUp();
        // Stopped and started again before the answer came: the answer still
        // belongs to its own name, and the run goes on from there.
        run.startDnsLookUp();
        // The second start must not take the next name while the first answer is outstanding, so
        // there is still just one report.
        QCOMPARE(progress.count(), 1);
        relay.release();

        QVERIFY(finished.wait(RUN_TIMEOUT_MS));
        QCOMPARE(progress.count(), 2);
        const DnsJson cache = storedCache();
        QCOMPARE(sorted(cache.resolve(DnsServerFixture::TWO_ADDRESSES)), m_dns.addresses(DnsServerFixture::TWO_ADDRESSES));
        QCOMPARE(cache.resolve(DnsServerFixture::ONE_ADDRESS), m_dns.addresses(DnsServerFixture::ONE_ADDRESS));
    }

    void destroyingARunWritesNothing()
    {
        DnsTestRelay relay(m_dns.address(), m_dns.port());
        QVERIFY(relay.listen());
        Unbound::setForwarderPort(relay.port());
        relay.setHolding(true);

        // Held by pointer so that the test can destroy the run while its query is open.
        auto run = std::make_unique<LocalDnsJsonRefresh>(QList<QString> { DnsServerFixture::ONE_ADDRESS },
                                                         QList<QHostAddress> { relay.address() }, true);
        QSignalSpy finished(run.get(), &LocalDnsJsonRefresh::dnslookupfinished);
        run->startDnsLookUp();
        QVERIFY(relay.waitForQuery(DnsServerFixture::ONE_ADDRESS));
        run.reset();
        // The answer is let go only after the run is gone, so nothing of the run may be needed to
        // deal with it.
        relay.release();
        QCOMPARE(finished.count(), 0);
        QVERIFY(!QFile::exists(cachePath()));
    }

private:
    DnsServerFixture m_dns;
};

HALVOREN_TEST_MAIN(TestLocalDnsJsonRefresh)
#include "tst_localdnsjsonrefresh.moc"
