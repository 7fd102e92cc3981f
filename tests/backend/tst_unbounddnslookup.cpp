/*
 * Checks DNS look-ups through libunbound at three levels: a single UnboundAsyncQuery on a bare
 * context, the Unbound object that owns queries and polls for their answers, and the
 * UnboundDnsLookup that callers use. A query is submitted at once, but its answer arrives only
 * when the context is processed, so the tests let the event loop run or poll the context
 * themselves. What they check throughout is that a query signals its end exactly once, whether it
 * was answered, cancelled or refused. The forwarder port is a static setting shared by the tests
 * and is set again before each one.
 */
#include "support/testsupport.h"

#include "backend/unbound.h"
#include "backend/unboundasyncquery.h"
#include "backend/unbounddnslookup.h"
#include "fixtures/dnsserverfixture.h"
#include "fixtures/logcapture.h"

#include <QDeadlineTimer>
#include <QMetaEnum>
#include <QPointer>
#include <QSignalSpy>
#include <QTimer>
#include <QtEndian>

#include <algorithm>

#include <fcntl.h>
#include <sys/resource.h>
#include <unbound.h>
#include <unistd.h>

namespace {
const int ANSWER_TIMEOUT_MS = 20000;

QList<QHostAddress> addresses(const QStringList& texts)
{
    QList<QHostAddress> list;
    for (const QString& text : texts) {
        list.append(QHostAddress(text));
    }
    return list;
}

QByteArray ipv4(const char* text)
{
    const quint32 value = QHostAddress(QString::fromLatin1(text)).toIPv4Address();
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

// Qt already keeps the 16 bytes of an IPv6 address in network order, so they are copied as they
// are.
QByteArray ipv6(const char* text)
{
    const Q_IPV6ADDR value = QHostAddress(QString::fromLatin1(text)).toIPv6Address();
    return QByteArray(reinterpret_cast<const char*>(value.c), 16);
}

// While it lives the process cannot open another file descriptor, so
// libunbound can neither make a context nor start its resolver thread.
class DescriptorsExhausted
{
public:
    DescriptorsExhausted()
    {
        getrlimit(RLIMIT_NOFILE, &m_saved);
        // F_DUPFD with 0 takes the lowest free number, so every descriptor below it is open. The
        // copy is closed again, as only its number is wanted.
        const int lowestFree = ::fcntl(0, F_DUPFD, 0);
        ::close(lowestFree);
        rlimit limited = m_saved;
        // The limit is one more than the highest number allowed. If 9 is the lowest free one, a
        // limit of 9 allows 0 to 8, all of them in use. The hard limit stays, so the destructor
        // may raise the soft one again without privileges.
        limited.rlim_cur = static_cast<rlim_t>(lowestFree);
        // If no number could be found, lowestFree is -1 and the limit is left alone. A test has to
        // ask isActive() before it relies on the shortage.
        m_active = lowestFree > 0 && setrlimit(RLIMIT_NOFILE, &limited) == 0;
    }
    // Runs also when a failed check leaves the scope early, so the shortage cannot spread to later
    // tests.
    ~DescriptorsExhausted() { setrlimit(RLIMIT_NOFILE, &m_saved); }
    bool isActive() const { return m_active; }

private:
    rlimit m_saved {};
    bool m_active = false;
};

// A context of the test's own, for queries collected by polling it here.
// libunbound hands out the records of an answer rotated by a random offset;
// this context does not, so its answers keep the order the server gave.
struct OwnContext
{
    explicit OwnContext(const QString& forwarder)
        : ctx(ub_ctx_create())
    {
        // Answers are worked out in a thread instead of a forked process. This and the options
        // below have to come before the first query, because libunbound fixes the configuration of
        // a context then.
        ub_ctx_async(ctx, 1);
        ub_ctx_set_option(ctx, "rrset-roundrobin:", "no");
        // An empty text leaves the context without a forwarder, for a test that never gets as far
        // as sending a query.
        if (!forwarder.isEmpty()) {
            ub_ctx_set_fwd(ctx, forwarder.toUtf8().constData());
        }
    }
    // Queries hold the context pointer, so they must go first. The tests declare the context
    // before its queries, and the reverse order of destruction takes care of it.
    ~OwnContext() { ub_ctx_delete(ctx); }
    OwnContext(const OwnContext&) = delete;
    OwnContext& operator=(const OwnContext&) = delete;

    // Returns false when the time is up, and true at once for a query that has already finished.
    // ub_process() runs the callbacks of finished queries in this thread, so without this loop no
    // answer would ever reach the query.
    bool waitFor(const UnboundAsyncQuery& query)
    {
        const QDeadlineTimer deadline(ANSWER_TIMEOUT_MS);
        while (!query.isFinished() && !deadline.hasExpired()) {
            QTest::qWait(20);
            ub_process(ctx);
        }
        return query.isFinished();
    }
    ub_ctx* ctx;
};

QList<QHostAddress> sorted(QList<QHostAddress> list)
{
    std::sort(list.begin(), list.end(),
              [](const QHostAddress& a, const QHostAddress& b) { return a.toString() < b.toString(); });
    return list;
}
} // namespace

class TestUnboundDnsLookup : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        const QString reason = DnsServerFixture::unavailableReason();
        if (!reason.isEmpty()) {
            QSKIP(qPrintable(reason));
        }
        QVERIFY2(m_dns.start(), qPrintable(m_dns.error()));
    }

    // Some tests point the port at a relay of their own. Without this, the next test would ask a
    // relay that no longer exists.
    void init() { Unbound::setForwarderPort(m_dns.port()); }

    void answers_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<QHostAddress>>("expected");

        QTest::newRow("two A records") << DnsServerFixture::TWO_ADDRESSES << int(Unbound::ERROR_NONE) << "NONE"
                                       << addresses({ "192.0.2.11", "192.0.2.12" });
        QTest::newRow("one A record") << DnsServerFixture::ONE_ADDRESS << int(Unbound::ERROR_NONE) << "NONE"
                                      << addresses({ "192.0.2.1" });
        // The name exists but has no A record. That counts as a success with an empty list, unlike
        // the missing name below, which is an error.
        QTest::newRow("AAAA only: A records only are asked for")
            << DnsServerFixture::IPV6_ONLY << int(Unbound::ERROR_NONE) << "NONE" << QList<QHostAddress>();
        QTest::newRow("missing") << DnsServerFixture::MISSING << int(Unbound::ERROR_RESOLVER)
                                 << "RESOLVER Non-Existent Domain" << QList<QHostAddress>();
        // libunbound reports these as internal errors, without an answer.
        QTest::newRow("empty label") << "pool..vpn.halvoren.example" << int(Unbound::ERROR_INVALID_REQUEST)
                                     << "INVALID REQUEST" << QList<QHostAddress>();
        QTest::newRow("empty name") << "" << int(Unbound::ERROR_INVALID_REQUEST) << "INVALID REQUEST"
                                    << QList<QHostAddress>();
        // A DNS label holds at most 63 bytes, so 64 letters are one too many.
        QTest::newRow("label too long") << QString(64, QLatin1Char('a')) + ".vpn.halvoren.example"
                                        << int(Unbound::ERROR_INVALID_REQUEST) << "INVALID REQUEST"
                                        << QList<QHostAddress>();
    }

    void answers()
    {
        QFETCH(QString, name);
        QFETCH(int, error);
        QFETCH(QString, text);
        QFETCH(QList<QHostAddress>, expected);

        UnboundDnsLookup lookup({ m_dns.address() });
        lookup.setName(name);
        QCOMPARE(lookup.getName(), name);
        QVERIFY(lookup.isFinished()); // nothing asked yet
        QSignalSpy finished(&lookup, &UnboundDnsLookup::finished);
        lookup.lookup();
        // Holds for the rows with a malformed name too: their refusal is not reported from within
        // lookup(), so a caller sees the same order of events for each name.
        QVERIFY(!lookup.isFinished());
        QVERIFY(finished.wait(ANSWER_TIMEOUT_MS));
        QCOMPARE(finished.count(), 1);
        QVERIFY(lookup.isFinished());
        QCOMPARE(int(lookup.error()), error);
        QCOMPARE(lookup.errorString(), text);
        // In whatever order libunbound's rotation gave them; that the order
        // of an answer is kept is checked on a context that does not rotate.
        QCOMPARE(sorted(lookup.hostAddressRecords()), sorted(expected));
    }

    void recordsKeepTheAnswersOrder_data()
    {
        QTest::addColumn<QString>("name");
        // Two rows, because addresses that came out sorted would satisfy the ascending one by
        // themselves.
        QTest::newRow("ascending") << DnsServerFixture::TWO_ADDRESSES;
        QTest::newRow("descending") << DnsServerFixture::TWO_ADDRESSES_DESCENDING;
    }

    void recordsKeepTheAnswersOrder()
    {
        QFETCH(QString, name);
        // The form address@port is how libunbound takes a forwarder on a port other than the
        // default.
        OwnContext own(QStringLiteral("%1@%2").arg(m_dns.address().toString()).arg(m_dns.port()));
        // With two records, a random rotation would look right half of the time. Three rounds
        // bring that down to one in eight.
        for (int i = 0; i < 3; ++i) {
            UnboundAsyncQuery query(own.ctx, name, Unbound::A, nullptr);
            QVERIFY(own.waitFor(query));
            QCOMPARE(query.error(), int(Unbound::ERROR_NONE));
            QCOMPARE(query.getAddresses(), m_dns.addresses(name));
        }
    }

    void abortFinishesOnceAsCancelled()
    {
        UnboundDnsLookup lookup({ m_dns.address() });
        lookup.setName(DnsServerFixture::TWO_ADDRESSES);
        QSignalSpy finished(&lookup, &UnboundDnsLookup::finished);

        lookup.abort(); // nothing open: nothing happens
        QCOMPARE(finished.count(), 0);

        lookup.lookup();
        lookup.abort();
        // Checked without a wait: abort() itself emits the signal, before it returns.
        QCOMPARE(finished.count(), 1);
        QVERIFY(lookup.isFinished());
        QCOMPARE(lookup.error(), Unbound::ERROR_OPERATION_CANCELLED);
        QCOMPARE(lookup.errorString(), QStringLiteral("CANCELLED"));
        QVERIFY(lookup.hostAddressRecords().isEmpty());
        lookup.abort();
        QCOMPARE(finished.count(), 1);

        // The cancelled answer never arrives; the next look-up is answered.
        lookup.lookup();
        QVERIFY(finished.wait(ANSWER_TIMEOUT_MS));
        // Two in all, one for the cancelled look-up and one for this one. A late answer to the
        // first would have made it three, or have ended the wait too early.
        QCOMPARE(finished.count(), 2);
        QCOMPARE(lookup.error(), Unbound::ERROR_NONE);
        QCOMPARE(sorted(lookup.hostAddressRecords()), m_dns.addresses(DnsServerFixture::TWO_ADDRESSES));
    }

    void secondLookupFinishesTheFirstAsCancelled()
    {
        UnboundDnsLookup lookup({ m_dns.address() });
        // Error and addresses are copied while the signal is being handled, because the next
        // look-up on the same object replaces them.
        QList<QPair<Unbound::Error, QList<QHostAddress>>> seen;
        connect(&lookup, &UnboundDnsLookup::finished, this,
                [&] { seen.append({ lookup.error(), lookup.hostAddressRecords() }); });

        lookup.setName(DnsServerFixture::TWO_ADDRESSES);
        lookup.lookup();
        lookup.setName(DnsServerFixture::ONE_ADDRESS);
        lookup.lookup();
        // The first look-up is ended from within the second lookup() call, so its signal is here
        // before the event loop has run.
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen.at(0).first, Unbound::ERROR_OPERATION_CANCELLED);
        QVERIFY(seen.at(0).second.isEmpty());
        // The object is already busy with the second name. The cancellation of the first must not
        // make it look idle.
        QVERIFY(!lookup.isFinished());

        QTRY_COMPARE_WITH_TIMEOUT(seen.size(), 2, ANSWER_TIMEOUT_MS);
        QCOMPARE(seen.at(1).first, Unbound::ERROR_NONE);
        QCOMPARE(seen.at(1).second, m_dns.addresses(DnsServerFixture::ONE_ADDRESS));
    }

    void pollRunsOnlyWhileQueriesArePending()
    {
        // The polling object on its own, without a look-up around it, so that its timer and its
        // count of open queries can be watched.
        Unbound unbound;
        unbound.setForwarders({ m_dns.address() });
        auto* timer = unbound.findChild<QTimer*>();
        QVERIFY(timer);
        QCOMPARE(timer->interval(), 100);
        QVERIFY(!unbound.isPolling());

        // The queries belong to the Unbound object, which deletes them after they finish. A
        // QPointer turns null at that moment, so the test can see it without touching a deleted
        // object.
        QList<QPointer<UnboundAsyncQuery>> queries;
        QHash<QString, int> finishedCount;
        for (const QString& name : { DnsServerFixture::TWO_ADDRESSES, DnsServerFixture::MISSING }) {
            UnboundAsyncQuery* query = unbound.asyncResolve(name);
            QCOMPARE(query->getName(), name);
            QVERIFY(query->getStartedAt().isValid());
            // Connecting after asyncResolve() has returned is early enough, since finished answers
            // are only collected by the timer, and that needs the event loop.
            connect(query, &UnboundAsyncQuery::finished, this,
                    [&](const UnboundAsyncQuery& q) { ++finishedCount[q.getName()]; });
            queries.append(query);
        }
        QVERIFY(unbound.isPolling());
        QCOMPARE(unbound.pendingCount(), 2);

        // Both answers collected, the queries deleted, and the poll stopped.
        QTRY_VERIFY_WITH_TIMEOUT(!unbound.isPolling(), ANSWER_TIMEOUT_MS);
        QCOMPARE(unbound.pendingCount(), 0);
        QVERIFY(queries.at(0).isNull());
        QVERIFY(queries.at(1).isNull());
        QCOMPARE(finishedCount.value(DnsServerFixture::TWO_ADDRESSES), 1);
        QCOMPARE(finishedCount.value(DnsServerFixture::MISSING), 1);

        // A cancelled query goes on the next poll; cancelling again does
        // nothing.
        QPointer<UnboundAsyncQuery> cancelled = unbound.asyncResolve(DnsServerFixture::ONE_ADDRESS);
        int count = 0;
        connect(cancelled, &UnboundAsyncQuery::finished, this, [&] { ++count; });
        cancelled->cancel();
        cancelled->cancel();
        // The signal comes from the first cancel() at once and is not repeated by the second.
        QCOMPARE(count, 1);
        QCOMPARE(cancelled->errorString(), QStringLiteral("CANCELLED"));
        // The query has finished but is still in the list until the poll clears it out, so the
        // timer has to go on. This also keeps the pointer usable right after cancel().
        QVERIFY(unbound.isPolling());
        QTRY_VERIFY_WITH_TIMEOUT(cancelled.isNull(), ANSWER_TIMEOUT_MS);
        QVERIFY(!unbound.isPolling());
        QCOMPARE(count, 1);
    }

    void aaaaAnswerCollectsIpv6Addresses()
    {
        OwnContext own(QStringLiteral("%1@%2").arg(m_dns.address().toString()).arg(m_dns.port()));
        UnboundAsyncQuery v6(own.ctx, DnsServerFixture::IPV6_ONLY, Unbound::AAAA, nullptr);
        QVERIFY(own.waitFor(v6));
        QCOMPARE(v6.error(), int(Unbound::ERROR_NONE));
        QCOMPARE(v6.getAddresses(), m_dns.addresses(DnsServerFixture::IPV6_ONLY, QAbstractSocket::IPv6Protocol));

        // Success with an empty list again, this time for a name that has A records when AAAA is
        // asked for.
        UnboundAsyncQuery none(own.ctx, DnsServerFixture::TWO_ADDRESSES, Unbound::AAAA, nullptr);
        QVERIFY(own.waitFor(none));
        QCOMPARE(none.error(), int(Unbound::ERROR_NONE));
        QVERIFY(none.getAddresses().isEmpty());
    }

    void recordsOfTheWrongLengthAreSkipped()
    {
        DnsTestRelay relay(m_dns.address(), m_dns.port());
        QVERIFY(relay.listen());
        const QString odd = QStringLiteral("odd.vpn.halvoren.example");
        // The same five records answer both questions below, with lengths of 4, 5, 3, 16 and 4
        // bytes. As A records only the two of 4 bytes count, as AAAA only the one of 16. A bad
        // record is passed over and does not end the list: the last address comes after three of
        // them.
        relay.answer(odd, 0,
                     { ipv4("192.0.2.31"), QByteArray(5, '\x01'), QByteArray(3, '\x02'), ipv6("2001:db8::9"),
                       ipv4("192.0.2.32") });
        OwnContext own(QStringLiteral("%1@%2").arg(relay.address().toString()).arg(relay.port()));

        UnboundAsyncQuery a(own.ctx, odd, Unbound::A, nullptr);
        QVERIFY(own.waitFor(a));
        QCOMPARE(a.error(), int(Unbound::ERROR_NONE));
        QCOMPARE(a.getAddresses(), addresses({ "192.0.2.31", "192.0.2.32" }));

        UnboundAsyncQuery aaaa(own.ctx, odd, Unbound::AAAA, nullptr);
        QVERIFY(own.waitFor(aaaa));
        QCOMPARE(aaaa.error(), int(Unbound::ERROR_NONE));
        QCOMPARE(aaaa.getAddresses(), addresses({ "2001:db8::9" }));
    }

    void serverFailureOfTheForwarder()
    {
        DnsTestRelay relay(m_dns.address(), m_dns.port());
        QVERIFY(relay.listen());
        // The relay replies itself, with response code 2 and no records.
        relay.answer(DnsServerFixture::ONE_ADDRESS, 2, {});
        Unbound::setForwarderPort(relay.port());

        UnboundDnsLookup lookup({ relay.address() });
        lookup.setName(DnsServerFixture::ONE_ADDRESS);
        QSignalSpy finished(&lookup, &UnboundDnsLookup::finished);
        lookup.lookup();
        QVERIFY(finished.wait(ANSWER_TIMEOUT_MS));
        // A failing server gives the same error value as a missing name. Only the text, made from
        // the response code, tells the two apart.
        QCOMPARE(lookup.error(), Unbound::ERROR_RESOLVER);
        QCOMPARE(lookup.errorString(), QStringLiteral("RESOLVER Server Failure"));
        QVERIFY(lookup.hostAddressRecords().isEmpty());
    }

    void errorTexts_data()
    {
        QTest::addColumn<int>("error");
        QTest::addColumn<int>("rcode");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << int(Unbound::ERROR_NONE) << 0 << "NONE";
        // The response code decides the text for ERROR_RESOLVER. Code 0 has a text as well,
        // although it stands for no error.
        QTest::newRow("rcode 0") << int(Unbound::ERROR_RESOLVER) << 0 << "RESOLVER No Error";
        QTest::newRow("rcode 1") << int(Unbound::ERROR_RESOLVER) << 1 << "RESOLVER Format Error";
        QTest::newRow("rcode 2") << int(Unbound::ERROR_RESOLVER) << 2 << "RESOLVER Server Failure";
        QTest::newRow("rcode 3") << int(Unbound::ERROR_RESOLVER) << 3 << "RESOLVER Non-Existent Domain";
        QTest::newRow("rcode 4") << int(Unbound::ERROR_RESOLVER) << 4 << "RESOLVER Not Implemented";
        QTest::newRow("rcode 5") << int(Unbound::ERROR_RESOLVER) << 5 << "RESOLVER Query Refused";
        // A code without a text of its own is shown by its number, so that it is not lost.
        QTest::newRow("rcode 9") << int(Unbound::ERROR_RESOLVER) << 9 << "RESOLVER RCODE=9";
        QTest::newRow("cancelled") << int(Unbound::ERROR_OPERATION_CANCELLED) << 0 << "CANCELLED";
        QTest::newRow("invalid") << int(Unbound::ERROR_INVALID_REQUEST) << 0 << "INVALID REQUEST";
        // An error value outside the known ones still gives a readable text.
        QTest::newRow("unknown") << 7 << 0 << "Unknown error code: 7";
    }

    void errorTexts()
    {
        QFETCH(int, error);
        QFETCH(int, rcode);
        QFETCH(QString, text);
        QCOMPARE(UnboundAsyncQuery::errorText(error, rcode), text);
        // The key comes from the meta-object of the enum, so log lines can name an error by its
        // identifier, as in "error code: ERROR_RESOLVER".
        QCOMPARE(QMetaEnum::fromType<Unbound::Error>().valueToKey(Unbound::ERROR_OPERATION_CANCELLED),
                 "ERROR_OPERATION_CANCELLED");
    }

    void refusedSubmissionFinishesOnceWhenAsked()
    {
        // A context whose configuration cannot be completed takes no query.
        OwnContext broken { QString() };
        // The option itself is accepted, since the file is not opened yet. That happens when the
        // first query completes the configuration, and there it fails.
        QCOMPARE(ub_ctx_set_option(broken.ctx, "root-hints:", "/nonexistent/root.hints"), 0);
        LogCapture log;
        UnboundAsyncQuery query(broken.ctx, DnsServerFixture::ONE_ADDRESS, Unbound::A, nullptr);
        QCOMPARE(log.matching(QStringLiteral("UnboundAsyncQuery: invalid request: ")).size(), 1);
        QCOMPARE(query.error(), int(Unbound::ERROR_INVALID_REQUEST));
        // The error is known and logged in the constructor, but the query does not count as
        // finished. Nobody can be connected to it yet, so a signal sent from there would be lost.
        QVERIFY(!query.isFinished());

        int count = 0;
        connect(&query, &UnboundAsyncQuery::finished, this, [&] { ++count; });
        // Delivers the end that the constructor held back. The second call and the cancel() find
        // the query finished and must neither signal again nor turn the error into a cancellation.
        query.finishIfRefused();
        query.finishIfRefused();
        query.cancel();
        QCOMPARE(count, 1);
        QVERIFY(query.isFinished());
        QCOMPARE(query.errorString(), QStringLiteral("INVALID REQUEST"));
    }

    void withoutContextTheLookupFinishesOnTheNextPoll()
    {
        LogCapture log;
        // Declared outside the block so that it outlives the shortage. From then on descriptors
        // are available again and only the context is missing.
        std::unique_ptr<UnboundDnsLookup> lookup;
        {
            // libunbound cannot make its context.
            DescriptorsExhausted exhausted;
            QVERIFY(exhausted.isActive());
            lookup = std::make_unique<UnboundDnsLookup>(QList<QHostAddress> { m_dns.address() });
        }
        QCOMPARE(log.matching(QStringLiteral("Unbound: Error: could not create unbound context")).size(), 1);

        lookup->setName(DnsServerFixture::ONE_ADDRESS);
        QSignalSpy finished(lookup.get(), &UnboundDnsLookup::finished);
        lookup->lookup();
        // Not yet: the owner connects after lookup() returns.
        QCOMPARE(finished.count(), 0);
        QVERIFY(!lookup->isFinished());
        // The end still arrives through the event loop, although there is no context to process.
        QVERIFY(finished.wait(ANSWER_TIMEOUT_MS));
        QCOMPARE(finished.count(), 1);
        QCOMPARE(lookup->error(), Unbound::ERROR_INVALID_REQUEST);
        QCOMPARE(lookup->errorString(), QStringLiteral("INVALID REQUEST"));
        QVERIFY(lookup->isFinished());

        // Each later look-up ends the same way, once.
        lookup->lookup();
        QVERIFY(finished.wait(ANSWER_TIMEOUT_MS));
        QCOMPARE(finished.count(), 2);
        QCOMPARE(lookup->error(), Unbound::ERROR_INVALID_REQUEST);
    }

private:
    DnsServerFixture m_dns;
};

HALVOREN_TEST_MAIN(TestUnboundDnsLookup)
#include "tst_unbounddnslookup.moc"
