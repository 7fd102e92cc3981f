// The connection timer on the back end's clock, moved by hand: the times it
// writes into the live connection record across connects, reconnects and
// the end.

#include "support/testsupport.h"

#include "engines/handlers/connectiontimerhandler.h"
#include "engines/openvpn/openvpngenericstate.h"
#include "fixtures/manualbackendclock.h"
#include "messaging/connectedstate.h"
#include "model/nullconnectionparameters.h"

namespace {

// The result is returned as the generic state type, so the handler has to recognise CONNECTED from
// what that type carries.
OpenVpnGenericState connected()
{
    return OpenVpnStateConnected("SUCCESS", "10.8.0.2", "203.0.113.5");
}

} // namespace

// Each test creates its own clock, record and handler. The clock is passed to neither of the
// others, yet the expected times follow it, so it has to exist before them.
class TestConnectionTimerHandler : public QObject
{
    Q_OBJECT

private slots:
    void atConstruction()
    {
        ManualBackendClock clock;
        ConnectedState record(QSharedPointer<NullConnectionParameters>::create(), false);
        // The record is filled with a count of 5 and a time of 1234 first, so the zeros below
        // prove that constructing the handler resets it.
        record.updateConnectionTimes(5, QDateTime(), 1234, clock.now());
        ConnectionTimerHandler handler(record);
        QCOMPARE(record.getConnectionCount(), 0);
        QCOMPARE(record.getStartedAtTimestamp(), clock.now());
        QCOMPARE(record.getConnectionTime(), 0LL);
        QVERIFY(record.getConnectedAtTimestamp().isNull());

        // States before the first CONNECTED leave it so.
        clock.advance(7000);
        // The reconnect in this list comes before any connection, so there is no connected period
        // to close and the time has to stay 0.
        for (const OpenVpnGenericState& state :
             {OpenVpnGenericState(OpenVpnStateWait()), OpenVpnGenericState(OpenVpnStateAuth()),
              OpenVpnGenericState(OpenVpnStateReconnecting("tls-error"))}) {
            handler.onState(state);
        }
        QCOMPARE(record.getConnectionCount(), 0);
        QCOMPARE(record.getConnectionTime(), 0LL);
        QVERIFY(record.getConnectedAtTimestamp().isNull());
        // The clock has moved 7000 ms since construction, so now minus 7000 is the moment the
        // handler was made.
        QCOMPARE(record.getStartedAtTimestamp(), clock.now().addMSecs(-7000));
    }

    // Connected 10 s, reconnecting 20 s, connected 5 s: 15 s in all, the
    // count 2; the start time never moves.
    void timesAddUpAcrossReconnects()
    {
        ManualBackendClock clock;
        ConnectedState record(QSharedPointer<NullConnectionParameters>::create(), false);
        ConnectionTimerHandler handler(record);
        const QDateTime startedAt = clock.now();
        // These 3 seconds lie between the start and the first connection. They separate the two
        // timestamps but must not enter the connection time.
        clock.advance(3000);
        handler.onState(connected());
        QCOMPARE(record.getConnectionCount(), 1);
        QCOMPARE(record.getConnectedAtTimestamp(), clock.now());
        QCOMPARE(record.getConnectionTime(), 0LL);

        clock.advance(10000);
        handler.onState(OpenVpnStateReconnecting("ping-restart"));
        // Leaving CONNECTED adds the finished period to the total and clears the connected-at
        // time.
        QCOMPARE(record.getConnectionTime(), 10000LL);
        QVERIFY(record.getConnectedAtTimestamp().isNull());
        clock.advance(20000);
        handler.onState(OpenVpnStateWait());
        // No period is open during the 20 seconds of reconnecting, so a further state that is not
        // CONNECTED adds nothing.
        QCOMPARE(record.getConnectionTime(), 10000LL);

        handler.onState(connected());
        QCOMPARE(record.getConnectionCount(), 2);
        QCOMPARE(record.getConnectedAtTimestamp(), clock.now());
        clock.advance(5000);
        // Exiting closes the second period just as a reconnect does: 10000 + 5000 = 15000 ms. The
        // count rises only on CONNECTED, so it stays at 2.
        handler.onState(OpenVpnStateExiting());
        QCOMPARE(record.getConnectionCount(), 2);
        QCOMPARE(record.getConnectionTime(), 15000LL);
        QVERIFY(record.getConnectedAtTimestamp().isNull());
        QCOMPARE(record.getStartedAtTimestamp(), startedAt);
    }

    // A second CONNECTED in a row counts and moves the connected-at time,
    // but the period goes on.
    void connectedTwiceInARow()
    {
        ManualBackendClock clock;
        ConnectedState record(QSharedPointer<NullConnectionParameters>::create(), false);
        ConnectionTimerHandler handler(record);
        handler.onState(connected());
        clock.advance(4000);
        handler.onState(connected());
        QCOMPARE(record.getConnectionCount(), 2);
        QCOMPARE(record.getConnectedAtTimestamp(), clock.now());
        clock.advance(1000);
        handler.onState(OpenVpnStateUnknown("GOING_AWAY", "", "", ""));
        // The period runs from the first CONNECTED: 4000 + 1000 = 5000 ms. Had the second one
        // restarted it, the result would be 1000. A state the program does not know closes the
        // period too.
        QCOMPARE(record.getConnectionTime(), 5000LL);
    }
};

HALVOREN_TEST_MAIN(TestConnectionTimerHandler)
#include "tst_connectiontimerhandler.moc"
