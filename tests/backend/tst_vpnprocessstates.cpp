// The five VPN process states: which calls each forwards, and to whom.

#include "backend/abortedvpnprocess.h"
#include "backend/credentials.h"
#include "backend/nullvpnprocess.h"
#include "backend/nullvpnstartup.h"
#include "backend/startedvpnprocess.h"
#include "backend/startingvpnprocess.h"
#include "backend/stoppedvpnprocess.h"
#include "engines/openvpn/abstractmanagementsocket.h"
#include "messaging/recorders.h"
#include "model/nullconnectionparameters.h"
#include "platform/macos/blackholeroute.h"
#include "support/testsupport.h"
#include "web/halvorenapiclient.h"
#include "web/loginandgetconfig.h"

#include <QNetworkAccessManager>
#include <QPointer>
#include <QSignalSpy>

namespace {

// A tunnel controller that records what it is asked.
class RecordingController : public AbstractManagementSocket
{
public:
    // Holds the calls in the order they arrive, one string for each. forwarding() reads it to
    // learn what reached the controller.
    QStringList calls;
    // The answer isVPNRunning() gives. It starts as true, so a started state counts as not stopped
    // unless a test sets it to false.
    bool running = true;
    // Points to a flag owned by the test and set to true on destruction. Null means that nobody
    // wants to know. The flag has to outlive this object.
    bool* destroyed = nullptr;

    ~RecordingController() override
    {
        // Needed because only startedHoldsItsShares() supplies a flag; the other tests leave the
        // pointer null.
        if (destroyed) {
            *destroyed = true;
        }
    }
    void startVPN() override { calls << "startVPN"; }
    bool isVPNRunning() override { return running; }
    void sendSigTerm() override { calls << "sendSigTerm"; }
    // Joins both arguments into the entry, so that one string comparison checks the call, the
    // values and their order: alice and s3cret give "sendUsernamePassword alice s3cret".
    void sendUsernamePassword(const QString& username, const QString& password) override
    {
        calls << "sendUsernamePassword " + username + " " + password;
    }
};

// Stands in for the routes held by the started state. Its one observable effect is the flag set on
// destruction, under the same rules as in RecordingController.
class RecordingRoutes : public BlackHoleRoute
{
public:
    bool* destroyed = nullptr;
    ~RecordingRoutes() override
    {
        if (destroyed) {
            *destroyed = true;
        }
    }
    bool isNetworkProtected() override { return true; }
};

// The shared pointer takes ownership of what the factory returns, so callers have nothing to
// delete.
QSharedPointer<ConnectionParameters> nullParameters()
{
    return QSharedPointer<ConnectionParameters>(NullConnectionParametersFactory::create());
}

// A running result with no problem bits set (the final 0). Callers choose only the text.
VpnStartupResult result(const QString& message)
{
    return VpnStartupResult(nullParameters(), VpnStartupResult::ResultType::Running, message, 0);
}

DisconnectedState disconnected()
{
    return DisconnectedState(nullParameters(), false);
}

} // namespace

// The tables name a state by a string, make() turns the string into an object, and the test
// compares what the recording doubles collected. A new state needs a branch in make() and rows in
// each of the three tables.
class TestVpnProcessStates : public QObject
{
    Q_OBJECT

private:
    // Declared before m_client, which is given its address: members are initialised in order of
    // declaration and destroyed in reverse.
    QNetworkAccessManager m_network;
    // Port 1 on the loopback address, so the test names no outside server.
    HalvorenAPIClient m_client{QStringLiteral("https://127.0.0.1:1/"), &m_network, QStringLiteral("Halvoren"),
                               QStringLiteral("1.0.0")};

private slots:
    // Each state, each call: what reaches the front end, the controller and
    // the login step, and nothing else. Construction is checked apart.
    void forwarding_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("call");
        // An effect is written as receiver, colon, operation. An empty list is a real expectation:
        // the call must reach nobody.
        QTest::addColumn<QStringList>("effects");

        const QStringList states{"Null", "Stopped", "Starting", "Started", "Aborted"};
        // The state's answer to each call, by row of the table.
        const QMap<QString, QMap<QString, QStringList>> table{
            {"Null", {}},
            {"Stopped", {{"sendUserNamePassword", {"login:check"}}}},
            {"Starting", {{"sendStartupProgressTo", {"frontend:vpnStartupProgress"}}}},
            {"Started",
             {{"sendResultTo", {"frontend:vpnStartupResult"}},
              {"sendUpdatedStateTo", {"frontend:vpnConnectionState"}},
              {"sendUserNamePassword", {"controller:sendUsernamePassword alice s3cret"}},
              {"stop", {"controller:sendSigTerm"}}}},
            {"Aborted", {{"sendResultTo", {"frontend:vpnStartupResult"}}}},
        };
        // forwarding() has a branch for each of the first four names and treats any other name as
        // sendStartupProgressTo. A call added here therefore needs its own branch there.
        const QStringList calls{"sendResultTo", "sendUpdatedStateTo", "sendUserNamePassword", "stop",
                                "sendStartupProgressTo"};
        // Five states times five calls give 25 rows, so silence is tested as strictly as
        // forwarding.
        for (const QString& state : states) {
            for (const QString& call : calls) {
                // QMap::value() returns an empty value for a missing key. "Null stop" finds an
                // empty map and "Starting stop" finds no such call; both rows thus expect an empty
                // list.
                QTest::addRow("%s %s", qPrintable(state), qPrintable(call))
                    << state << call << table.value(state).value(call);
            }
        }
    }

    void forwarding()
    {
        QFETCH(QString, state);
        QFETCH(QString, call);
        QFETCH(QStringList, effects);

        RecordingFrontend frontend;
        LoginAndGetConfig login(m_client);
        // The login step is observed through its signal. The spy must be connected before the
        // call, and since no event loop runs before the count is read, the signal has to be
        // emitted during the call itself.
        QSignalSpy checked(&login, &LoginAndGetConfig::configurationReceived);
        QSharedPointer<RecordingController> controller(new RecordingController);
        // Declared after the front end and the login object, which make() hands over by reference,
        // so the state is destroyed before them.
        QSharedPointer<VpnProcess> process = make(state, frontend, login, controller);
        // The stopped and the aborted state already sent their disconnected state while being
        // made. Without this, their rows would show an extra "frontend:vpnDisconnectedState".
        frontend.calls.clear();

        ConnectedState record(nullParameters(), false);
        if (call == "sendResultTo") {
            process->sendResultTo(frontend);
        } else if (call == "sendUpdatedStateTo") {
            process->sendUpdatedStateTo(frontend, record);
        } else if (call == "sendUserNamePassword") {
            process->sendUserNamePassword("alice", "s3cret");
        } else if (call == "stop") {
            process->stop();
        } else {
            process->sendStartupProgressTo(
                frontend, VpnStartupProgress(nullParameters(), VpnStartupProgress::INIT_CONNECTION,
                                             VpnStartupProgress::ProgressState::Init));
        }

        // Effects are gathered by receiver: front end, controller, login. A row with effects at
        // two receivers would have to list them in this order, whatever the order in time.
        QStringList seen;
        for (const QString& operation : frontend.operations()) {
            seen << "frontend:" + operation;
        }
        for (const QString& controllerCall : controller->calls) {
            seen << "controller:" + controllerCall;
        }
        // One entry per signal, so a login step that ran twice would give two entries and fail the
        // comparison.
        for (int i = 0; i < checked.count(); ++i) {
            seen << "login:check";
        }
        QCOMPARE(seen, effects);
    }

    void isStopped_data()
    {
        QTest::addColumn<QString>("state");
        // Sets the controller's answer. make() passes the controller to the started state alone,
        // so the value decides the outcome only in the two "Started" rows.
        QTest::addColumn<bool>("running");
        QTest::addColumn<bool>("stopped");
        QTest::newRow("Null") << "Null" << true << true;
        QTest::newRow("Stopped") << "Stopped" << true << true;
        QTest::newRow("Starting") << "Starting" << true << false;
        QTest::newRow("Started, program runs") << "Started" << true << false;
        // Before the termination report has arrived.
        QTest::newRow("Started, program ended") << "Started" << false << true;
        QTest::newRow("Aborted") << "Aborted" << true << true;
    }

    void isStopped()
    {
        QFETCH(QString, state);
        QFETCH(bool, running);
        QFETCH(bool, stopped);
        RecordingFrontend frontend;
        LoginAndGetConfig login(m_client);
        QSharedPointer<RecordingController> controller(new RecordingController);
        controller->running = running;
        QCOMPARE(make(state, frontend, login, controller)->isStopped(), stopped);
    }

    // Only the stopped and the aborted state speak when made: the
    // disconnected state they were given.
    void construction_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QStringList>("operations");
        QTest::newRow("Null") << "Null" << QStringList();
        QTest::newRow("Stopped") << "Stopped" << QStringList{"vpnDisconnectedState"};
        QTest::newRow("Starting") << "Starting" << QStringList();
        QTest::newRow("Started") << "Started" << QStringList();
        QTest::newRow("Aborted") << "Aborted" << QStringList{"vpnDisconnectedState"};
    }

    void construction()
    {
        QFETCH(QString, state);
        QFETCH(QStringList, operations);
        RecordingFrontend frontend;
        LoginAndGetConfig login(m_client);
        QSharedPointer<RecordingController> controller(new RecordingController);
        // The returned pointer is dropped, so the state is already destroyed when the next line
        // compares. A message sent on destruction would show up as well.
        make(state, frontend, login, controller);
        QCOMPARE(frontend.operations(), operations);
        QVERIFY(controller->calls.isEmpty());
    }

    // The kept result goes out unchanged, as often as asked.
    void keptResult()
    {
        RecordingFrontend frontend;
        // Two problem bits are combined, so that the reading back below can show that both survive
        // in one number.
        AbortedVpnProcess aborted(
            VpnStartupResult(nullParameters(), VpnStartupResult::ResultType::TryAgain, "Preliminary checks failed!",
                             VpnStartupResult::MAC_FIREWALL_ALREADY_ACTIVE | VpnStartupResult::TUNTAP_PROBLEM_DETECTED),
            frontend, disconnected());
        aborted.sendResultTo(frontend);
        aborted.sendResultTo(frontend);
        // The extra parentheses keep the commas inside the braces from being taken for separators
        // of macro arguments.
        QCOMPARE(frontend.operations(),
                 (QStringList{"vpnDisconnectedState", "vpnStartupResult", "vpnStartupResult"}));
        // Entry 0 is the disconnected state from construction; entries 1 and 2 are the two
        // results.
        const QJsonObject sent = frontend.calls.at(1).data;
        QCOMPARE(frontend.calls.at(2).data, sent);
        // Parses the sent message again, which checks the type, the text and both problem bits as
        // a receiver would see them.
        const VpnStartupResult back = VpnStartupResult::fromJsonMessage(sent, FrontendMessageFactory());
        QCOMPARE(back.getType(), VpnStartupResult::ResultType::TryAgain);
        QCOMPARE(back.getMessage(), QStringLiteral("Preliminary checks failed!"));
        QVERIFY(back.isMacFirewallAlreadyActive());
        QVERIFY(back.isTunTapProblemDetected());
    }

    // The started state holds the controller and the routes, and gives them
    // up with itself.
    void startedHoldsItsShares()
    {
        bool controllerGone = false;
        bool routesGone = false;
        // A second witness beside the flag: a QPointer turns null once its object is destroyed.
        QPointer<RecordingController> watch;
        {
            auto* controller = new RecordingController;
            controller->destroyed = &controllerGone;
            watch = controller;
            auto* routes = new RecordingRoutes;
            routes->destroyed = &routesGone;
            // Both shared pointers are temporaries, so after this statement the state holds the
            // only shares. Had it not kept them, the two flags would be set before the checks that
            // follow.
            QSharedPointer<VpnProcess> started(new StartedVpnProcess(result("VPN started"),
                                                                     QSharedPointer<AbstractManagementSocket>(controller),
                                                                     QSharedPointer<BlackHoleRoute>(routes)));
            QVERIFY(!controllerGone);
            QVERIFY(!routesGone);
        }
        // No event loop runs between the end of the block and these checks, so both objects must
        // be deleted directly with the last share, not later through a posted event.
        QVERIFY(controllerGone);
        QVERIFY(routesGone);
        QVERIFY(watch.isNull());
    }

    void nullStartup()
    {
        // Both requests start out false, and each stays set once its call has been made.
        NullVpnStartup startup(nullParameters());
        QVERIFY(!startup.isAbortRequested());
        QVERIFY(!startup.isSkipRequested());
        startup.onCurrentOperationSkipped();
        startup.onStartVPNAborted();
        QVERIFY(startup.isAbortRequested());
        QVERIFY(startup.isSkipRequested());
        QVERIFY(startup.getConnectionParameters() != nullptr);
    }

private:
    // Makes the state named in a table row. Any name not matched below falls through to the
    // aborted state, so a misspelt name is not reported. The front end and the login object are
    // passed on by reference and must outlive the result.
    QSharedPointer<VpnProcess> make(const QString& state, VpnFrontend& frontend, LoginAndGetConfig& login,
                                    QSharedPointer<AbstractManagementSocket> controller)
    {
        if (state == "Null") {
            return QSharedPointer<VpnProcess>(new NullVpnProcess);
        }
        if (state == "Stopped") {
            return QSharedPointer<VpnProcess>(new StoppedVpnProcess(frontend, disconnected(), login));
        }
        if (state == "Starting") {
            return QSharedPointer<VpnProcess>(new StartingVpnProcess);
        }
        if (state == "Started") {
            // The routes are a null pointer here; startedHoldsItsShares() covers a state that has
            // real ones.
            return QSharedPointer<VpnProcess>(
                new StartedVpnProcess(result("VPN started"), controller, QSharedPointer<BlackHoleRoute>()));
        }
        return QSharedPointer<VpnProcess>(
            new AbortedVpnProcess(result("Aborted by the user."), frontend, disconnected()));
    }
};

// The class uses Q_OBJECT inside a source file, so its generated moc code has to be included
// below, after the class definition.
HALVOREN_TEST_MAIN(TestVpnProcessStates)
#include "tst_vpnprocessstates.moc"
