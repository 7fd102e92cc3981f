/*
 * Exercises the OpenVPN event types in one process, without a server: the handler list that passes
 * states and fatal messages on, the parsing of state lines, and the hold and remote objects that
 * wait for their locks. The handlers defined here write what they receive into string lists, which
 * the tests compare with the expected entries, while lock results are counted with QSignalSpy. The
 * lock tests take all their locks before settling the first, because the outcome is signalled as
 * soon as no lock is outstanding.
 */
#include "support/testsupport.h"

#include "engines/openvpn/handlerlist.h"
#include "engines/openvpn/hold.h"
#include "engines/openvpn/nullhandler.h"
#include "engines/openvpn/openvpngenericstate.h"
#include "engines/openvpn/remote.h"

#include <QPointer>
#include <QSignalSpy>

namespace {

// Records the events it sees in a shared journal.
class RecordingHandler : public NullHandler
{
public:
    // The journal is borrowed, so it has to outlive the handler. Several handlers share one
    // journal, which makes their order relative to each other visible.
    RecordingHandler(QString name, QStringList* journal)
        : m_name(std::move(name))
        , m_journal(journal)
    {
    }

    void onState(const OpenVpnGenericState& state) override
    {
        // The entry is written before the hook runs, so a hook that changes the list cannot
        // disturb the record of the call that triggered it.
        m_journal->append(m_name + ":" + state.getName());
        if (onStateHook) {
            onStateHook();
        }
    }
    void onFatal(const QString& message) override { m_journal->append(m_name + ":fatal:" + message); }

    // Runs in the middle of a list's pass, so a test can add or clear handlers while the pass is
    // under way. Empty means no action.
    std::function<void()> onStateHook;

private:
    QString m_name;
    QStringList* m_journal;
};

// Sends each state through dispatch() to the overload for its kind. Three overloads are
// overridden, not just the one for CONNECTED; another state, such as EXITING in the test below,
// leaves no entry.
class ConnectedOnly : public NullHandler, public OpenVpnStateNullHandler
{
public:
    void onState(const OpenVpnGenericState& state) override { dispatch(state); }
    void on(const OpenVpnStateConnected& state) override { seen.append(state.getLocalIp()); }
    void on(const OpenVpnStateResolve&) override { seen.append(QStringLiteral("resolve")); }
    void on(const OpenVpnStateWait&) override { seen.append(QStringLiteral("wait")); }
    QStringList seen;
};

} // namespace

class TestTunnelEvents : public QObject
{
    Q_OBJECT

private slots:
    void orderAndSnapshot()
    {
        QStringList journal;
        HandlerList list;
        list.onState(OpenVpnStateWait()); // empty list: nothing happens

        auto h1 = QSharedPointer<RecordingHandler>::create("h1", &journal);
        auto h2 = QSharedPointer<RecordingHandler>::create("h2", &journal);
        auto h3 = QSharedPointer<RecordingHandler>::create("h3", &journal);
        list.add(h1);
        list.add(h2);
        list.add(h3);

        list.onState(OpenVpnStateConnecting());
        QCOMPARE(journal, QStringList({"h1:CONNECTING", "h2:CONNECTING", "h3:CONNECTING"}));

        // A handler added during a pass sees the next event only.
        journal.clear();
        auto late = QSharedPointer<RecordingHandler>::create("late", &journal);
        h1->onStateHook = [&] {
            list.add(late);
            // Disarms the hook so that later states do not add the handler again. It has to stay
            // the last statement, because the assignment destroys the closure that is running.
            h1->onStateHook = nullptr;
        };
        list.onState(OpenVpnStateAuth());
        QCOMPARE(journal, QStringList({"h1:AUTH", "h2:AUTH", "h3:AUTH"}));
        list.onFatal("x");
        QCOMPARE(journal.last(), QStringLiteral("late:fatal:x"));

        // Clearing from inside a pass: the rest of the pass still runs,
        // the next event reaches nobody.
        journal.clear();
        // h3 and late come after h2 in the pass, so their entries show that clearing the list does
        // not cut the pass short.
        h2->onStateHook = [&] { list.clear(); };
        h1.reset(); // the snapshot keeps handlers alive until the pass ends
        list.onState(OpenVpnStateExiting());
        QCOMPARE(journal, QStringList({"h1:EXITING", "h2:EXITING", "h3:EXITING", "late:EXITING"}));
        journal.clear();
        list.onFatal("y");
        QVERIFY(journal.isEmpty());
    }

    void nestedListsAndNullHandler()
    {
        QStringList journal;
        auto inner = QSharedPointer<HandlerList>::create();
        inner->add(QSharedPointer<RecordingHandler>::create("inner", &journal));
        HandlerList outer;
        outer.add(QSharedPointer<NullHandler>::create());
        // A list is itself a handler, so it can be registered in another list and hands the event
        // on to its own members.
        outer.add(inner);
        outer.add(inner); // no duplicate test: twice added, twice called
        outer.onState(OpenVpnStateAddRoutes());
        QCOMPARE(journal, QStringList({"inner:ADD_ROUTES", "inner:ADD_ROUTES"}));
    }

    void stateDispatchByNumber()
    {
        ConnectedOnly handler;
        handler.onState(OpenVpnStateResolve());
        handler.onState(OpenVpnStateWait());
        handler.onState(OpenVpnGenericState(QStringLiteral("CONNECTED"), CONNECTED, "SUCCESS", "10.8.0.6", "x"));
        handler.onState(OpenVpnStateExiting());
        QCOMPARE(handler.seen, QStringList({"resolve", "wait", "10.8.0.6"}));
    }

    void stateLines_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("text");
        // The fields after the prefix are time, name, cause, local address and remote address,
        // separated by commas. The time does not appear in the text form.
        QTest::newRow("connected") << QByteArray(">STATE:1700000000,CONNECTED,SUCCESS,10.8.0.6,203.0.113.5")
                                   << int(CONNECTED)
                                   << "CONNECTED[cause=SUCCESS,localIp=10.8.0.6,remoteIp=203.0.113.5]";
        // Here the cause field is empty and the address stands in the field after it, yet the
        // address is expected as the cause and the local address stays empty.
        QTest::newRow("assign ip") << QByteArray(">STATE:1700000000,ASSIGN_IP,,10.8.0.6,") << int(ASSIGN_IP)
                                   << "ASSIGN_IP[cause=10.8.0.6,localIp=,remoteIp=]";
        QTest::newRow("wait drops cause") << QByteArray(">STATE:1,WAIT,something,,") << int(WAIT)
                                          << "WAIT[cause=,localIp=,remoteIp=]";
        // Names are matched with their case. An unmatched name gives UNKNOWN but keeps its
        // spelling and all three fields.
        QTest::newRow("lower case is unknown") << QByteArray(">STATE:1,connected,c,l,r") << int(UNKNOWN)
                                               << "connected[cause=c,localIp=l,remoteIp=r]";
        QTest::newRow("short line") << QByteArray(">STATE:1,RECONNECTING") << int(RECONNECTING)
                                    << "RECONNECTING[cause=,localIp=,remoteIp=]";
    }

    void stateLines()
    {
        QFETCH(QByteArray, line);
        QFETCH(int, state);
        QFETCH(QString, text);
        const OpenVpnGenericState value = OpenVpnGenericState::fromStateLine(line);
        QCOMPARE(int(value.getState()), state);
        QCOMPARE(value.toString(), text);
    }

    void holdReleasesAfterLastLock()
    {
        QObject owner;
        // The number decides isFirstHold(): 0 is the first hold, 1 no longer is.
        Hold hold(0, &owner);
        QVERIFY(hold.isFirstHold());
        QVERIFY(!Hold(1, &owner).isFirstHold());
        QSignalSpy released(&hold, &Hold::release);
        QSignalSpy aborted(&hold, &Hold::abort);

        HoldLock* own = hold();
        QPointer<HoldLock> first = hold();
        QPointer<HoldLock> second = hold();
        own->release();
        first->abort();
        // Two of the three locks are settled, one released and one aborted, but the third is
        // outstanding, so neither signal may have come yet.
        QCOMPARE(released.count() + aborted.count(), 0);
        // Has to be announced before the call that logs it. Qt Test also fails the test if the
        // message never comes.
        QTest::ignoreMessage(QtDebugMsg, "HoldLock was already aborted or released");
        first->release(); // settled already: no effect
        QCOMPARE(aborted.count(), 0);
        second->release();
        QCOMPARE(aborted.count(), 1); // one abort among releases wins
        QCOMPARE(released.count(), 0);
    }

    void holdWithoutHandlerLocks()
    {
        Hold hold(0, nullptr);
        QSignalSpy released(&hold, &Hold::release);
        hold()->release();
        QCOMPARE(released.count(), 1);
    }

    void remoteGate()
    {
        Remote remote(QStringLiteral("vpn.halvoren.example"), 1194, QStringLiteral("udp"));
        QSignalSpy released(&remote, &Remote::release);
        QSignalSpy aborted(&remote, &Remote::abort);
        RemoteLock* own = remote.getRemoteLock();
        // Taken before the first lock is released; with one lock alone, that release would settle
        // the remote at once.
        RemoteLock* handlerLock = remote.getRemoteLock();
        // Setting the value that is already there does not count as a modification.
        remote.setHost(QStringLiteral("vpn.halvoren.example"));
        QVERIFY(!remote.wasModified());
        remote.setPort(443);
        remote.setProtocol(QStringLiteral("tcp"));
        QVERIFY(remote.wasModified());
        own->release();
        QCOMPARE(released.count(), 0);
        handlerLock->release();
        QCOMPARE(released.count(), 1);
        QCOMPARE(aborted.count(), 0);
        QTest::ignoreMessage(QtDebugMsg, "RemoteLock was already aborted or released");
        handlerLock->abort(); // settled already: no effect
        QCOMPARE(released.count(), 1);
        QCOMPARE(aborted.count(), 0);
        QCOMPARE(remote.getPort(), 443);
        QCOMPARE(remote.getProtocol(), QStringLiteral("tcp"));
    }

    void remoteAbortAndDefaults()
    {
        Remote remote;
        QCOMPARE(remote.getHost(), QStringLiteral("SERVERNOTFOUND"));
        QCOMPARE(remote.getPort(), 0);
        QCOMPARE(remote.getProtocol(), QStringLiteral("UNDEFINED"));
        QSignalSpy aborted(&remote, &Remote::abort);
        remote.getRemoteLock()->abort();
        QCOMPARE(aborted.count(), 1);
    }
};

HALVOREN_TEST_MAIN(TestTunnelEvents)
#include "tst_tunnelevents.moc"
