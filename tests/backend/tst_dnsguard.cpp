// The DNS guard: a check every 30 s that compares, logs, and asks its
// executer; with the DNS stack's null executer nothing is changed.

#include "dnstestdoubles.h"

#include "backend/dnsguard.h"
#include "backend/nulldnsexecuter.h"
#include "fixtures/logcapture.h"
#include "fixtures/manualbackendclock.h"
#include "support/testsupport.h"

// The guard is built from an executer and an operating-system layer only; it is not handed the
// clock. Each test therefore creates the `ManualBackendClock` first, so the guard's timer runs on
// it, and being declared first it also outlives the guard.
class TestDnsGuard : public QObject
{
    Q_OBJECT

private slots:
    // The check runs every 30,000 ms from construction on, connected or not.
    void checksEveryThirtySeconds()
    {
        ManualBackendClock clock;
        DnsAnsweringOs os;
        RecordingDnsExecuter executer;
        DnsGuard guard(executer, os);
        // The timer is active from construction, before any `setConnected()`.
        QCOMPARE(clock.activeTimerCount(), 1);

        // One millisecond short of the interval nothing has been asked; the next millisecond
        // brings the first check.
        clock.advance(29999);
        QVERIFY(os.calls.isEmpty());
        clock.advance(1);
        // The null interface has no name.
        QCOMPARE(os.calls, QStringList{"getCurrentDNSAddressesForInterfaceName "});
        // Two more intervals, at 60,000 and 90,000 ms, make three queries in all.
        clock.advance(60000);
        QCOMPARE(os.calls.size(), 3);
        QVERIFY(executer.pushes.isEmpty());
    }

    void compare_data()
    {
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QStringList>("reported");
        QTest::addColumn<bool>("deviates");
        QTest::newRow("same") << QStringList{"10.8.0.1"} << QStringList{"10.8.0.1"} << false;
        QTest::newRow("other order") << QStringList{"10.8.0.1", "10.8.0.2"} << QStringList{"10.8.0.2", "10.8.0.1"}
                                     << true;
        QTest::newRow("one missing") << QStringList{"10.8.0.1", "10.8.0.2"} << QStringList{"10.8.0.1"} << true;
        QTest::newRow("none in force") << QStringList{"10.8.0.1"} << QStringList() << true;
        QTest::newRow("other server") << QStringList{"10.8.0.1"} << QStringList{"192.0.2.53"} << true;
        QTest::newRow("IPv6 same") << QStringList{"fd00::1"} << QStringList{"fd00::1"} << false;
        // Nothing expected (pushed DNS): only the two lines.
        QTest::newRow("nothing expected") << QStringList() << QStringList{"192.0.2.53"} << false;
    }

    void compare()
    {
        QFETCH(QStringList, expected);
        QFETCH(QStringList, reported);
        QFETCH(bool, deviates);

        ManualBackendClock clock;
        DnsAnsweringOs os;
        // With nothing reported the loop leaves no entry for utun7, and the lookup in
        // `DnsAnsweringOs` then yields an empty list.
        for (const QString& server : reported) {
            os.dnsOfInterface["utun7"].append(QHostAddress(server));
        }
        RecordingDnsExecuter executer;
        DnsGuard guard(executer, os);
        QSharedPointer<VpnInterface> tun(new RecordingTunInterface("utun7"));
        guard.setConnected(tun, expected);

        LogCapture log;
        // One interval gives one check. The single query expected below also shows that
        // `setConnected()` does not ask the system by itself.
        clock.advance(DnsGuard::CHECK_INTERVAL_MS);
        QCOMPARE(os.calls, QStringList{"getCurrentDNSAddressesForInterfaceName utun7"});
        // Comparing whole lists demands that the line appears once. An empty expectation is logged
        // as "unspecified", while an empty report leaves nothing after the colon.
        QCOMPARE(log.matching("Current DNS values should be: "),
                 QStringList{"Current DNS values should be: "
                             + (expected.isEmpty() ? QStringLiteral("unspecified") : expected.join(','))});
        QCOMPARE(log.matching("Current DNS values are: "),
                 QStringList{"Current DNS values are: " + reported.join(',')});
        QCOMPARE(log.matching("Warning: DNS values are not what they should be!").size(), deviates ? 1 : 0);
        QCOMPARE(executer.pushes.size(), deviates ? 1 : 0);
        if (deviates) {
            // Compares pointers: the executer must get the very interface that was passed to
            // `setConnected()`.
            QCOMPARE(executer.pushes.first().interface, tun);
            QCOMPARE(executer.pushes.first().servers, expected);
            // `RecordingDnsExecuter` logs nothing, so this line comes from the guard itself.
            QCOMPARE(log.matching("Set DNS values to: "), QStringList{"Set DNS values to: " + expected.join(',')});
        }
    }

    // Back to the null interface and no expectation: checks only log again.
    void notConnectedAgain()
    {
        ManualBackendClock clock;
        DnsAnsweringOs os;
        RecordingDnsExecuter executer;
        DnsGuard guard(executer, os);
        // The expectation set here would count as a deviation, because this `os` reports no
        // servers for any interface. That no push follows proves `setNotConnected()` dropped it.
        guard.setConnected(QSharedPointer<VpnInterface>(new RecordingTunInterface("utun7")), {"10.8.0.1"});
        guard.setNotConnected();
        QVERIFY(guard.watchedInterface()->isNullVpnInterface());
        QVERIFY(guard.expectedServers().isEmpty());

        LogCapture log;
        clock.advance(DnsGuard::CHECK_INTERVAL_MS);
        QCOMPARE(log.matching("Current DNS values should be: "),
                 QStringList{"Current DNS values should be: unspecified"});
        QVERIFY(executer.pushes.isEmpty());
    }

    // The DNS stack's executer only logs: a deviation changes nothing.
    void nullExecuterChangesNothing()
    {
        ManualBackendClock clock;
        DnsAnsweringOs os;
        os.dnsOfInterface["utun7"] = {QHostAddress("192.0.2.53")};
        NullDnsExecuter executer;
        DnsGuard guard(executer, os);
        // The raw pointer is kept to read `calls` at the end; the object belongs to the shared
        // pointer given to the guard, so it must not be used once the guard is gone.
        auto* tun = new RecordingTunInterface("utun7");
        guard.setConnected(QSharedPointer<VpnInterface>(tun), {"10.8.0.1"});

        LogCapture log;
        clock.advance(DnsGuard::CHECK_INTERVAL_MS);
        QCOMPARE(log.matching("Warning: DNS values are not what they should be!").size(), 1);
        QCOMPARE(log.matching("Set DNS values to: 10.8.0.1").size(), 1);
        // The guard behaves as with any executer, warning and announcing the servers; this further
        // line is what the null executer adds instead of a change.
        QCOMPARE(log.matching("DNS values will not be changed, this implementation is only for logging purpose!").size(),
                 1);
        QCOMPARE(os.calls, QStringList{"getCurrentDNSAddressesForInterfaceName utun7"});
        // `RecordingTunInterface` notes each `setNameServers()`, so an empty list means the tunnel
        // was left alone.
        QVERIFY(tun->calls.isEmpty());
    }

    // The inner scope destroys the guard while clock and `os` live on. A timer left behind would
    // show in the count, or as a query once a full interval has passed.
    void timerGoesWithTheGuard()
    {
        ManualBackendClock clock;
        DnsAnsweringOs os;
        RecordingDnsExecuter executer;
        {
            DnsGuard guard(executer, os);
            QCOMPARE(clock.activeTimerCount(), 1);
        }
        QCOMPARE(clock.activeTimerCount(), 0);
        clock.advance(DnsGuard::CHECK_INTERVAL_MS);
        QVERIFY(os.calls.isEmpty());
    }
};

HALVOREN_TEST_MAIN(TestDnsGuard)
#include "tst_dnsguard.moc"
