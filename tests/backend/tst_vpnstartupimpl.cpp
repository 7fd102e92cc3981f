// The connect sequence over recording doubles: the preliminary checks, the
// three waits with their skip, abort and warning, the interface step, the
// handler chain of every kind of connection in its order, the address pools
// and the outcome; and the null and IPsec controllers.

#include "backend/abortedvpnprocess.h"
#include "backend/dedicatedippool.h"
#include "backend/dnsstack.h"
#include "backend/ippoollist.h"
#include "backend/ipsectunnelimpl.h"
#include "backend/nulltunnelimpl.h"
#include "backend/nullvpnstartupsupport.h"
#include "backend/nullvpnstatetracker.h"
#include "backend/pinnedippool.h"
#include "backend/startedvpnprocess.h"
#include "backend/unbound.h"
#include "backend/vpnstartupimpl.h"
#include "config/backendsettings.h"
#include "config/serversiteportfilter.h"
#include "config/serversiteprotocolfilter.h"
#include "config/webconfigsource.h"
#include "engines/openvpn/handlerlist.h"
#include "engines/openvpn/pushedoptions.h"
#include "fixtures/connectionsites.h"
#include "fixtures/logcapture.h"
#include "fixtures/neutralosabstraction.h"
#include "fixtures/recordinghandler.h"
#include "fixtures/recordingvpninterface.h"
#include "messaging/connectedstate.h"
#include "messaging/recorders.h"
#include "model/connectvia.h"
#include "model/ipsecconnectionparameters.h"
#include "model/nullconnectionparameters.h"
#include "model/openconnectconnectionparameters.h"
#include "model/openvpnconnectionparameters.h"
#include "model/wireguardconnectionparameters.h"
#include "platform/macos/blackholeroutemanager.h"
#include "platform/macos/nullvpninterface.h"
#include "support/testsupport.h"
#include "web/lifecycleclient.h"
#include "web/whatismyip.h"

#include <QNetworkAccessManager>
#include <QPointer>
#include <QTemporaryDir>
#include <QUdpSocket>

#include <cxxabi.h>
#include <memory>

using ProgressState = VpnStartupProgress::ProgressState;
using Params = QSharedPointer<ConnectionParameters>;

namespace {

// Loopback port 1, the base address of the web clients in Rig, so that no outside server is named
// in these tests.
const QString NOWHERE = QStringLiteral("https://127.0.0.1:1/");

// Turns the mangled name from typeid into readable text by means of the C++ ABI library. If that
// fails, the mangled name is returned, so a comparison fails with something to look at.
QString demangled(const char* name)
{
    int status = 0;
    char* text = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    const QString result = status == 0 ? QString::fromLatin1(text) : QString::fromLatin1(name);
    // The demangler allocates its result with malloc, so it is released with free and not with
    // delete. On failure the pointer is null, which free accepts.
    std::free(text);
    return result;
}

// Lists the handlers of a chain by class name, in chain order. This lets handlerChain() compare a
// whole chain with a list of strings.
QStringList classNames(const HandlerList& list)
{
    QStringList names;
    for (const auto& handler : list.handlers()) {
        // The pointer is dereferenced so that typeid yields the class of the object rather than of
        // the pointer. The prefix is removed because the marker classes live in the unnamed
        // namespace: "(anonymous namespace)::OsMarkerHandler" becomes "OsMarkerHandler".
        names << demangled(typeid(*handler).name()).remove("(anonymous namespace)::");
    }
    return names;
}

// Stands for the operating system's own handler in the chain.
class OsMarkerHandler : public NullHandler
{
};
// Stands for the termination handler that Rig::make() passes in. It is a class of its own only so
// that its name marks its place in the chain.
class TerminationMarkerHandler : public NullHandler
{
};

// An operating system whose checks a test decides. Tun and WireGuard
// interfaces are recording interfaces; the IPsec interface is the null
// interface, as on macOS.
class StartupOs : public NeutralOsAbstraction
{
public:
    // The defaults describe a machine on which every check passes. A test changes just the answers
    // it is about.
    bool routingProgramRuns = true;
    bool tunProblem = false;
    bool wireGuardProblem = false;
    bool accessible = true;
    bool firewallActive = false;
    bool defaultRoute = true;
    // Makes tun() return the null interface, which ends an attempt at the interface step, before
    // any tunnel program is started.
    bool nullTunInterface = false;

    // Recorded as well as answered, so that checksThatAreOff() can show that the question was
    // never asked.
    bool checkRoutingTableManageProgrammExecution() override
    {
        calls << "checkRoutingTableManageProgrammExecution";
        return routingProgramRuns;
    }
    bool detectTunDeviceProblem() override
    {
        calls << "detectTunDeviceProblem";
        return tunProblem;
    }
    bool detectWireGuardDeviceProblem() override
    {
        calls << "detectWireGuardDeviceProblem";
        return wireGuardProblem;
    }
    bool checkAccessibility() override { return accessible; }
    bool checkIfFirewallIsActive() override { return firewallActive; }
    // Reads the field on each call, so a hook that changes it during a pause ends the wait at the
    // next look.
    bool checkDefaultRouteExistence() override { return defaultRoute; }
    // This entry and the one for removal both contain "RouteToDNS"; the look-up tests filter on
    // that text to see the pair in its order.
    void protectRouteToDNS() override { calls << "protectRouteToDNS"; }
    void removeRouteToDNS() override { calls << "removeRouteToDNS"; }
    // Called while the chain is being built; the place of the marker in the finished chain shows
    // when.
    void addHandlers(HandlerList& list) override { list.add(QSharedPointer<OpenVpnLifeCycleHandler>(new OsMarkerHandler)); }
    QSharedPointer<VpnInterface> createOpenVpnTunInterface() override { return tun(); }
    QSharedPointer<VpnInterface> createOpenConnectTunInterface() override { return tun(); }
    QSharedPointer<VpnInterface> createWireGuardInterface() override { return tun(); }
    QSharedPointer<VpnInterface> createWireGuardInterfaceForceDynamicIp() override { return tun(); }
    QSharedPointer<VpnInterface> createWireGuardInterfaceWithCustomKey(QByteArray) override { return tun(); }
    QSharedPointer<VpnInterface> createIpSecInterface() override { return QSharedPointer<VpnInterface>(new NullVpnInterface); }

private:
    // Shared by the OpenVPN, OpenConnect and WireGuard creators above, so that one flag switches
    // them all. Each call makes a new interface.
    QSharedPointer<VpnInterface> tun()
    {
        if (nullTunInterface)
            return QSharedPointer<VpnInterface>(new NullVpnInterface);
        return QSharedPointer<VpnInterface>(new RecordingVpnInterface);
    }
};

// A controller whose program "starts" when asked.
class FakeController : public AbstractManagementSocket
{
public:
    // Static because the controller is created inside the support object, where a test has no hand
    // on it. A test that sets this must set it back to null before its list goes out of scope.
    static inline QStringList* journal = nullptr;
    void startVPN() override
    {
        // Most tests set no journal, and the call then leaves no trace.
        if (journal)
            *journal << "controller startVPN";
    }
    // Fixed at true, so that the started state returned by an attempt reports that it is not
    // stopped.
    bool isVPNRunning() override { return true; }
    void sendSigTerm() override {}
    void sendUsernamePassword(const QString&, const QString&) override {}
};

// A support whose device checks a test decides and whose controller starts
// nothing.
class ScriptedSupport : public NullVpnStartupSupport
{
public:
    bool tunProblem = false;
    bool wireGuardProblem = false;
    // Must be set before the device checks run, since they write through it without a test for
    // null. ScriptedParameters passes its own pointer on.
    QStringList* journal = nullptr;
    bool detectTunDeviceProblem() override
    {
        *journal << "detectTunDeviceProblem";
        return tunProblem;
    }
    bool detectWireguardDeviceProblem() override
    {
        *journal << "detectWireguardDeviceProblem";
        return wireGuardProblem;
    }
    // Hands out a working interface for whatever site is given, so attempts with scripted
    // parameters get past the interface step that ends those with plain null parameters.
    QSharedPointer<VpnInterface> createVpnInterface(const HalvorenServerSite&) const override
    {
        return QSharedPointer<VpnInterface>(new RecordingVpnInterface);
    }
    AbstractManagementSocket* createManagementSocket(QSharedPointer<VpnInterface>, VpnFrontend&,
                                                     QSharedPointer<ConnectionParameters>, QSharedPointer<HandlerList>,
                                                     QNetworkAccessManager*) const override
    {
        // Nothing here keeps the pointer; the controller belongs to the caller.
        return new FakeController;
    }
};

// Parameters of no tunnel type that make the scripted support; the
// routing-table program check is what the test sets.
class ScriptedParameters : public NullConnectionParameters
{
public:
    // Switches the routing-table program check on or off. It says whether the check is made, not
    // how it turns out; the outcome comes from StartupOs.
    bool check = true;
    bool tunProblem = false;
    bool wireGuardProblem = false;
    QStringList* journal = nullptr;
    bool getManageRouteProgramCheck() const override { return check; }
    // Copies the answers into a new support object. The fields must therefore be set before the
    // attempt starts; a later change does not reach a support already made.
    VpnStartupSupport* createVpnStartupSupport(OsAbstraction&) const override
    {
        auto* support = new ScriptedSupport;
        support->tunProblem = tunProblem;
        support->wireGuardProblem = wireGuardProblem;
        support->journal = journal;
        return support;
    }
};

// Progress as "KEY STATE"; a hook may act on each report, as a front end
// would in the middle of a wait.
class RecordingTracker : public NullVpnStateTracker
{
public:
    QStringList progress;
    // Called from inside sendStartupProgress(), and thus in the middle of startVPN(). A test can
    // use it to abort at an exact step or to look at state that is gone when the attempt returns.
    std::function<void(const QString&)> onProgress;
    void sendStartupProgress(const VpnStartupProgress& step) override
    {
        // For example "PRELIMINARY_CHECKS PROGRESS_STATE_ONGOING". Tests filter on parts of this
        // text, so its format is part of what they rely on.
        const QString entry = step.getProgressMessageKey() + " "
            + VpnStartupProgress::convertProgressStateToQString(step.getState());
        progress << entry;
        // Calling an empty std::function throws, and most tests set no hook. The entry is stored
        // first, so the hook finds it in the list.
        if (onProgress)
            onProgress(entry);
    }
};

// All the services one attempt needs, wired together. The order of the members matters: several
// take a reference or a pointer to an earlier one in their initialisers, such as the DNS stack to
// the operating system and the web clients to the network manager.
struct Rig
{
    StartupOs os;
    DnsStack dnsStack{os};
    QNetworkAccessManager network;
    LifeCycleClient lifeCycle{&network, "Halvoren", SemVer("1.0.0"), NOWHERE, "salt", QString()};
    WebConfigSource webConfig{&network, "Halvoren", SemVer("1.0.0"), NOWHERE + "config.txt"};
    WhatIsMyIp whatIsMyIp{&network, "Halvoren", SemVer("1.0.0"), NOWHERE};
    // Records what the attempt itself sends. The outcome is fetched separately through result(),
    // so a start that succeeds leaves this empty.
    RecordingFrontend frontend;
    RecordingTracker tracker;
    // Given to the route manager in place of the recording tracker, so that the progress list
    // holds only what the attempt reports.
    NullVpnStateTracker quietTracker;
    BlackHoleRouteManager routes{os, quietTracker};
    IpPoolList pools;
    ConnectedState state{Params(NullConnectionParametersFactory::create()), false};
    // Created with the rig, after init() has written the common values through another
    // BackendSettings object. Both work on the same store, which is also how keyRefresh() reads a
    // saved key through a fresh object.
    std::unique_ptr<BackendSettings> settings = std::make_unique<BackendSettings>();
    // Empty until make() is called. Hooks may use it because run() fills it before the attempt
    // begins.
    std::unique_ptr<VpnStartupImpl> startup;
    QStringList errors;

    // Controllers and handlers go with deleteLater and hold references to
    // the services here: they go first.
    ~Rig()
    {
        startup.reset();
        // Delivers the pending deletions of all objects now. Waiting for the event loop would let
        // them happen after the members they refer to are gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Creates the object under test and replaces an earlier one. The empty HandlerList passed here
    // shows up by its class name near the end of each expected chain, followed by the termination
    // marker.
    VpnStartupImpl& make(Params parameters)
    {
        startup = std::make_unique<VpnStartupImpl>(
            *settings, parameters, &network, frontend, tracker, os, dnsStack, pools,
            QSharedPointer<OpenVpnLifeCycleHandler>(new HandlerList),
            QSharedPointer<OpenVpnLifeCycleHandler>(new TerminationMarkerHandler));
        return *startup;
    }

    // Runs a whole attempt and returns only when its outcome is known, waits included. Anything
    // that must happen midway has to come from afterPause or from the tracker's hook.
    QSharedPointer<VpnProcess> run(Params parameters, const QString& password = "pw")
    {
        VpnStartupImpl& s = make(parameters);
        // The callback keeps a pointer to this rig, so the rig must stay where it is while the
        // attempt exists.
        return s.startVPN(Credentials("user", password), routes, state, lifeCycle, webConfig, whatIsMyIp,
                          [this](QString message, QString) { errors << message; });
    }

    // The outcome a front end receives from the returned state.
    QJsonObject result(const QSharedPointer<VpnProcess>& process)
    {
        // A receiver of its own leaves the rig's front end untouched, so a test can still check
        // exactly what the attempt sent.
        RecordingFrontend receiver;
        process->sendResultTo(receiver);
        // value(0) gives an empty entry when nothing was sent, so the comparisons in the test fail
        // instead of the access going out of range.
        return receiver.calls.value(0).data;
    }
};

// Sets only the journal. Other answers are changed by the test on the returned object, before it
// is passed to run().
QSharedPointer<ScriptedParameters> scripted(QStringList* journal)
{
    auto parameters = QSharedPointer<ScriptedParameters>::create();
    parameters->journal = journal;
    return parameters;
}

// Counts the pauses of the waits instead of sleeping; a hook may act after
// a given pause.
int pauses = 0;
// Receives the count including the pause just made, so the first call gets 1. init() empties it
// before each test.
std::function<void(int)> afterPause;

// Builds OpenVPN parameters that differ only in transport, tunnel mode and site.
Params openVpn(const ConnectVia& via, ConnectionParameterInterface::SecureTunnelMode mode
                                      = ConnectionParameterInterface::SECURETUNNEL_NONE,
               const HalvorenServerSite& site = ConnectionSites::site("USA-Dallas"))
{
    // Compared by value, since the factory functions return pointers. Each of the three TCP kinds
    // gives port 443; anything else, such as UDP, gives 1194. The port and the list of ports
    // always agree.
    const bool tcp = via == *ConnectVia::TCP() || via == *ConnectVia::TCP_WITH_CUSTOM_PROXY()
        || via == *ConnectVia::TCP_WITH_STEALTH_PROXY();
    return Params(new OpenVpnConnectionParameters(site, via, "AES-256-GCM", tcp ? 443 : 1194, {tcp ? 443 : 1194},
                                                  "SHA512", mode, 8388, 8080, true));
}

} // namespace

// Each test sets up a Rig, runs one attempt to its end and reads the trace it left. The pause
// function and the key-refresh factory are static members of VpnStartupImpl, as the forwarder port
// is of Unbound, so a value left behind by one test would reach the next.
class TestVpnStartupImpl : public QObject
{
    Q_OBJECT

    QTemporaryDir m_configuration;

private slots:
    void initTestCase()
    {
        QVERIFY(m_configuration.isValid());
        // Replaces the pause for the whole run, so a wait of hundreds of pauses takes almost no
        // time. The counter goes up before the hook is called, so the hook and the pauses variable
        // agree.
        VpnStartupImpl::setPauseFunction([] {
            ++pauses;
            if (afterPause)
                afterPause(pauses);
        });
    }

    // Qt Test calls this before each test function and again before each data row, so every row
    // starts from the same settings and a count of zero.
    void init()
    {
        // Has to come first, because clearing afterwards would wipe the values written below.
        TestSupport::clearSettings();
        ConnectionSites::install(m_configuration);
        BackendSettings settings;
        // Only the device check is on. The options below are off so that the plain rows of
        // handlerChain() contain no optional handlers and a test switches on just what it needs.
        settings.setCheckTunTapOnConnect(true);
        settings.setLookupHostnameBeforeConnecting(false);
        settings.setRefreshDNSCache(false);
        settings.setTerminateProcessesOnDisconnect(false);
        settings.setFirewallBlocking(false);
        settings.setExecuteExternalScripts(false);
        pauses = 0;
        // The previous hook may hold references to locals of a finished test, so it must not be
        // called again.
        afterPause = nullptr;
    }

    void cleanupTestCase()
    {
        // Neither replacement stays installed after the last test.
        VpnStartupImpl::setPauseFunction(nullptr);
        VpnStartupImpl::setKeyRefreshFactory(nullptr);
    }

    // --- null and IPsec controllers ---------------------------------------

    void nullControllerFailsToStart()
    {
        auto recorder = QSharedPointer<RecordingHandler>::create();
        NullTunnelImpl controller(recorder);
        // These two calls must leave no trace. The journal is compared only after startVPN(), and
        // its single entry shows that they were silent.
        controller.sendUsernamePassword("a", "b");
        controller.sendSigTerm();
        controller.startVPN();
        QCOMPARE(recorder->journal, QStringList{"failedToStart"});
        QVERIFY(!controller.isVPNRunning());
    }

    void ipSecControllerRaisesItsEvents()
    {
        // Needs a running event loop and real time: two events come at once and two from timers.
        auto recorder = QSharedPointer<RecordingHandler>::create();
        IpSecTunnelImpl controller(recorder);
        QElapsedTimer clock;
        clock.start();
        controller.startVPN();
        // Both entries are there when startVPN() returns, before any event loop has run.
        QCOMPARE(recorder->journal, QStringList({"connected", "disconnected"}));
        controller.sendUsernamePassword("a", "b");
        controller.sendSigTerm();
        // The controller says that it is not running although its last event, "terminated", is
        // still to come.
        QVERIFY(!controller.isVPNRunning());
        // Runs the event loop until the third entry arrives, for ten seconds at most. The clock
        // check after it is only a lower bound, so a slow machine does not fail the test.
        QTRY_COMPARE_WITH_TIMEOUT(recorder->journal.size(), 3, 10000);
        QVERIFY(clock.elapsed() >= 1900);
        QCOMPARE(recorder->journal.at(2), QString("state CONNECTED[cause=,localIp=,remoteIp=]"));
        QTRY_COMPARE_WITH_TIMEOUT(recorder->journal.size(), 4, 10000);
        // Measured from before startVPN(), not from the previous event: the third entry may come
        // no earlier than 1.9 seconds after the start, the fourth no earlier than 3.8.
        QVERIFY(clock.elapsed() >= 3800);
        QCOMPARE(recorder->journal.at(3), QString("terminated"));
    }

    // Released before its timers fire, it reaches nobody.
    void ipSecControllerReleasedEarly()
    {
        auto recorder = QSharedPointer<RecordingHandler>::create();
        // Held by a unique pointer so that it can be destroyed at a chosen moment, while its
        // timers are still pending.
        auto controller = std::make_unique<IpSecTunnelImpl>(recorder);
        controller->startVPN();
        controller.reset();
        // Keeps the event loop running past the time at which the third event arrives in the test
        // above. A timer that outlived the controller would have fired by then.
        QTest::qWait(2500);
        QCOMPARE(recorder->journal, QStringList({"connected", "disconnected"}));
    }

    // --- preliminary checks ---------------------------------------------------

    void allPreliminaryProblems()
    {
        Rig rig;
        rig.os.routingProgramRuns = false;
        rig.os.accessible = false;
        rig.os.firewallActive = true;
        rig.settings->setFirewallBlocking(true);
        // Put in beforehand to show that failed checks end the attempt before the pools are
        // touched. In startedAttempt() an earlier pool is gone afterwards.
        rig.pools.appendIpPoolInterface(QSharedPointer<IpPoolInterface>(new PinnedIpPool("kept")));
        QStringList journal;
        auto parameters = scripted(&journal);
        parameters->tunProblem = true;
        parameters->wireGuardProblem = true;

        const auto process = rig.run(parameters);
        QVERIFY(process.dynamicCast<AbortedVpnProcess>());
        const QJsonObject result = rig.result(process);
        QCOMPARE(result.value("result-type").toString(), QString("RESULT_TYPE_TRY_AGAIN"));
        QCOMPARE(result.value("message").toString(), QString("Preliminary checks failed!"));
        // Every bit of the five checks: 0x3D.
        QJsonObject expected = VpnStartupResult(parameters, VpnStartupResult::ResultType::TryAgain,
                                                "Preliminary checks failed!", 0x3D)
                                   .toJsonMessage();
        QJsonObject actual = result;
        // Each message carries an id of its own, and the expected one was built separately, so the
        // ids are left out of the comparison.
        expected.remove("id");
        actual.remove("id");
        // 0x3D is 1 + 4 + 8 + 16 + 32, five bits for five failed checks. Comparing the whole
        // objects catches a missing bit as well as one too many.
        QCOMPARE(actual, expected);
        // The list ends with the failure, so no later step was begun. All the checks run before
        // the failure is reported, otherwise the number above would lack bits.
        QCOMPARE(rig.tracker.progress, QStringList({"INIT_CONNECTION PROGRESS_STATE_INIT",
                                                    "PRELIMINARY_CHECKS PROGRESS_STATE_ONGOING",
                                                    "PRELIMINARY_CHECKS PROGRESS_STATE_FAILED"}));
        // The pools keep what they held; the front end heard of the
        // disconnected state.
        QCOMPARE(rig.pools.members().size(), 1);
        QCOMPARE(rig.frontend.operations(), QStringList{"vpnDisconnectedState"});
    }

    void checksThatAreOff()
    {
        Rig rig;
        // Every check switched off here would fail if it were made, so an attempt that still
        // reaches the started state has ignored them.
        rig.os.routingProgramRuns = false;
        rig.settings->setCheckTunTapOnConnect(false);
        QStringList journal;
        auto parameters = scripted(&journal);
        // Turns off the routing-table program check. The setting above turns off both device
        // checks, which is why the journal must stay empty.
        parameters->check = false;
        parameters->tunProblem = true;
        parameters->wireGuardProblem = true;
        const auto process = rig.run(parameters);
        QVERIFY(process.dynamicCast<StartedVpnProcess>());
        QVERIFY(!rig.os.calls.contains("checkRoutingTableManageProgrammExecution"));
        QVERIFY(journal.isEmpty());
    }

    // --- the whole road with a controller that starts nothing ------------------

    void startedAttempt()
    {
        Rig rig;
        QStringList journal;
        // The controller, the support and the progress hook all write to one list, so the order of
        // calls between them can be compared and not just the order within each.
        FakeController::journal = &journal;
        rig.tracker.onProgress = [&journal](const QString& entry) { journal << entry; };
        rig.pools.appendIpPoolInterface(QSharedPointer<IpPoolInterface>(new PinnedIpPool("old")));
        const auto process = rig.run(scripted(&journal));
        // The journal is a local variable while the pointer is static and would outlive it.
        FakeController::journal = nullptr;
        QVERIFY(process.dynamicCast<StartedVpnProcess>());
        // The state asks its controller, and FakeController says that it is running.
        QVERIFY(!process->isStopped());
        const QJsonObject result = rig.result(process);
        QCOMPARE(result.value("result-type").toString(), QString("RESULT_TYPE_RUNNING"));
        QCOMPARE(result.value("message").toString(), QString("VPN started"));
        // The device checks fall between the start and the success of the preliminary step, and
        // the controller is started between the last two reports. A step moved out of its bracket
        // changes this list.
        QCOMPARE(journal, QStringList({"INIT_CONNECTION PROGRESS_STATE_INIT",
                                       "PRELIMINARY_CHECKS PROGRESS_STATE_ONGOING", "detectTunDeviceProblem",
                                       "detectWireguardDeviceProblem", "PRELIMINARY_CHECKS PROGRESS_STATE_SUCCESS",
                                       "CHECKING_DEFAULT_ROUTE PROGRESS_STATE_ONGOING",
                                       "CHECKING_DEFAULT_ROUTE PROGRESS_STATE_SUCCESS",
                                       "PREPARE_GENERIC_VPN_ENVIRONMENT PROGRESS_STATE_ONGOING",
                                       "PREPARE_GENERIC_VPN_ENVIRONMENT PROGRESS_STATE_SUCCESS",
                                       "GENERIC_VPN_STARTING PROGRESS_STATE_ONGOING", "controller startVPN",
                                       "GENERIC_VPN_STARTING PROGRESS_STATE_SUCCESS"}));
        // A default route at once: no pause.
        QCOMPARE(pauses, 0);
        // Filled anew for this attempt: the pinned pool of the null site.
        QVERIFY(!rig.pools.toString().contains("old"));
        // A start that succeeds sends nothing by itself; the result stays in the returned state
        // until it is asked for, which result() did with a receiver of its own.
        QVERIFY(rig.frontend.calls.isEmpty());
    }

    // Flags set by an earlier attempt do not reach the next.
    void flagsClearedAtStart()
    {
        Rig rig;
        QStringList journal;
        // Uses make() instead of run(), because the flags must be set on the very object whose
        // startVPN() is called next.
        VpnStartupImpl& startup = rig.make(scripted(&journal));
        startup.onStartVPNAborted();
        startup.onCurrentOperationSkipped();
        const auto process = startup.startVPN(Credentials("u", "p"), rig.routes, rig.state, rig.lifeCycle,
                                              rig.webConfig, rig.whatIsMyIp, [](QString, QString) {});
        // An abort flag that was still set would have ended the attempt in the aborted state at
        // the first wait or step that looks at it.
        QVERIFY(process.dynamicCast<StartedVpnProcess>());
    }

    // --- the default-route wait -------------------------------------------------

    void abortInDefaultRouteWait()
    {
        Rig rig;
        // Without a default route the wait goes on until the hook acts.
        rig.os.defaultRoute = false;
        // The abort comes during the third pause and is noticed right after it, so there is no
        // fourth.
        afterPause = [&rig](int n) {
            if (n == 3)
                rig.startup->onStartVPNAborted();
        };
        const auto process = rig.run(scripted(new QStringList));
        QCOMPARE(pauses, 3);
        const QJsonObject result = rig.result(process);
        QCOMPARE(result.value("result-type").toString(), QString("RESULT_TYPE_ABORTED"));
        QCOMPARE(result.value("message").toString(), QString("Aborted by the user."));
        // mid(3) leaves out the first three entries: the initial one and the two of the
        // preliminary checks. Three pauses then give three PROGRESSING entries, followed by the
        // failure.
        QCOMPARE(rig.tracker.progress.mid(3), QStringList({"CHECKING_DEFAULT_ROUTE PROGRESS_STATE_ONGOING",
                                                           "CHECKING_DEFAULT_ROUTE PROGRESS_STATE_PROGRESSING",
                                                           "CHECKING_DEFAULT_ROUTE PROGRESS_STATE_PROGRESSING",
                                                           "CHECKING_DEFAULT_ROUTE PROGRESS_STATE_PROGRESSING",
                                                           "CHECKING_DEFAULT_ROUTE PROGRESS_STATE_FAILED"}));
        QVERIFY(rig.pools.members().isEmpty());
    }

    // A skip does not end it, and no warning comes however long it lasts;
    // the skip is then not taken for one of the look-up.
    void skipInDefaultRouteWait()
    {
        Rig rig;
        rig.os.defaultRoute = false;
        rig.settings->setLookupHostnameBeforeConnecting(true);
        // The skip in pause 3 must not end the wait; only the route that appears in pause 200
        // does. 200 lies beyond pause 121, after which the look-up wait sends its warning, so the
        // absence of an error shows that this wait has none.
        afterPause = [&rig](int n) {
            if (n == 3)
                rig.startup->onCurrentOperationSkipped();
            if (n == 200)
                rig.os.defaultRoute = true;
        };
        auto parameters = scripted(new QStringList);
        const auto process = rig.run(parameters);
        QVERIFY(process.dynamicCast<StartedVpnProcess>());
        QVERIFY(rig.tracker.progress.contains("CHECKING_DEFAULT_ROUTE PROGRESS_STATE_SUCCESS"));
        // The look-up runs after this wait and would end as SKIPPED if the request from pause 3
        // were still standing.
        QVERIFY(rig.tracker.progress.contains("LOOKUP_HOSTNAME_BEFORE_CONNECTING PROGRESS_STATE_SUCCESS"));
        QVERIFY(!rig.tracker.progress.contains("LOOKUP_HOSTNAME_BEFORE_CONNECTING PROGRESS_STATE_SKIPPED"));
        QVERIFY(!rig.frontend.operations().contains("error"));
    }

    // --- the host-name look-up --------------------------------------------------

    void lookupWrappedInRouteToDns_data()
    {
        // The word tells the hook which request to make. Both requests end the look-up, but with
        // different final states and only one of them ends the attempt.
        QTest::addColumn<QString>("ending");
        QTest::addColumn<QString>("finalState");
        QTest::addColumn<bool>("started");
        QTest::newRow("skipped") << "skip" << "PROGRESS_STATE_SKIPPED" << true;
        QTest::newRow("aborted") << "abort" << "PROGRESS_STATE_FAILED" << false;
    }

    void lookupWrappedInRouteToDns()
    {
        QFETCH(QString, ending);
        QFETCH(QString, finalState);
        QFETCH(bool, started);
        Rig rig;
        rig.settings->setLookupHostnameBeforeConnecting(true);
        // A resolver that never answers keeps the look-up running.
        QUdpSocket silent;
        // Port 0 lets the system pick a free port. The socket is bound but never read, so a query
        // sent to it gets no answer.
        QVERIFY(silent.bind(QHostAddress::LocalHost, 0));
        // The port and the address below together direct the look-up's queries to the silent
        // socket. The port is static and has to be put back after the run.
        Unbound::setForwarderPort(silent.localPort());
        rig.os.dnsAddresses = {QHostAddress::LocalHost};
        afterPause = [&rig, ending](int n) {
            if (n == 2) {
                // Checked in the middle of the wait: the route to the DNS servers is protected by
                // now and not yet removed. The comparison after the run shows the removal.
                QCOMPARE(rig.os.calls.filter("RouteToDNS"), QStringList{"protectRouteToDNS"});
                if (ending == "skip")
                    rig.startup->onCurrentOperationSkipped();
                else
                    rig.startup->onStartVPNAborted();
            }
        };
        const auto process = rig.run(openVpn(*ConnectVia::UDP()));
        // Put back before the first comparison, because a failed QCOMPARE leaves the test function
        // at once and the port would carry over into later tests.
        Unbound::setForwarderPort(0);
        QCOMPARE(rig.os.calls.filter("RouteToDNS"), QStringList({"protectRouteToDNS", "removeRouteToDNS"}));
        // Two pauses give two PROGRESSING entries between the opening and the final one. While the
        // step can be skipped, its states carry the ending SKIPPABLE.
        QCOMPARE(rig.tracker.progress.filter("LOOKUP_HOSTNAME"),
                 QStringList({"LOOKUP_HOSTNAME_BEFORE_CONNECTING PROGRESS_STATE_ONGOING_SKIPPABLE",
                              "LOOKUP_HOSTNAME_BEFORE_CONNECTING PROGRESS_STATE_PROGRESSING_SKIPPABLE",
                              "LOOKUP_HOSTNAME_BEFORE_CONNECTING PROGRESS_STATE_PROGRESSING_SKIPPABLE",
                              "LOOKUP_HOSTNAME_BEFORE_CONNECTING " + finalState}));
        // A skipped look-up goes on to the tunnel; an aborted one ends.
        QCOMPARE(rig.tracker.progress.contains("PREPARE_OPENVPN_ENVIRONMENT PROGRESS_STATE_ONGOING"), started);
        if (!started)
            QCOMPARE(rig.result(process).value("message").toString(), QString("Aborted by the user."));
    }

    // --- the WireGuard key refresh -------------------------------------------

    void keyRefresh_data()
    {
        // The hook picks its actions by the beginning and the end of this word, so "fail+skip"
        // triggers both in a single pause. That row fixes the precedence: the skip is what gets
        // reported.
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("finalState");
        // A failed refresh does not stop the attempt; only an abort does.
        QTest::addColumn<bool>("goesOn");
        QTest::newRow("received") << "key" << "PROGRESS_STATE_SUCCESS" << true;
        QTest::newRow("failed") << "fail" << "PROGRESS_STATE_FAILED" << true;
        QTest::newRow("failed and skipped in one pause") << "fail+skip" << "PROGRESS_STATE_SKIPPED" << true;
        QTest::newRow("skipped") << "skip" << "PROGRESS_STATE_SKIPPED" << true;
        QTest::newRow("aborted") << "abort" << "PROGRESS_STATE_FAILED" << false;
    }

    void keyRefresh()
    {
        QFETCH(QString, answer);
        QFETCH(QString, finalState);
        QFETCH(bool, goesOn);
        Rig rig;
        // A dedicated site managed by the server, with a key already stored. The test after this
        // one takes away one such condition at a time.
        const HalvorenServerSite site = HalvorenServerSite::dedicatedServerSite(
            "USA", "Dallas", true, ConnectionSites::DEDICATED_IP, BackendSettings().configDir(),
            ServerSiteProtocolFilter(), ServerSitePortFilter(), true, 1443, true, 0, true, QByteArray("old-key"));
        // The site has to be in the settings too, because a received key is saved there and the
        // site is then read back.
        rig.settings->setServerSitesWithDedicatedIp({site});
        // Deliberately not the name "user" that Rig::run() passes to startVPN(). The refresh has
        // to ask with the remembered one.
        rig.settings->rememberCredentials("alice", "pw");
        rig.settings->setSecurityToken("token");
        rig.settings->setRefreshWireGuardPriKeyBeforeConnecting(true);
        const Params parameters(new WireGuardConnectionParameters(site, 1443, true));
        // The attempt ends at the interface in this test: no tun interface.
        rig.os.nullTunInterface = true;

        // The two callbacks are kept for the hook, which calls them later from a pause, as an
        // answer from the network would arrive during the wait.
        std::function<void(QString)> received;
        std::function<void()> failed;
        QStringList asked;
        VpnStartupImpl::setKeyRefreshFactory([&](QNetworkAccessManager*, OsAbstraction&, const QString& username,
                                                 const QString& ip, const QString& token,
                                                 std::function<void(QString)> onKey, std::function<void()> onFail) {
            asked << username << ip << token;
            received = onKey;
            failed = onFail;
            // A plain object is enough to stand for the running request; nothing is sent.
            return std::make_unique<QObject>();
        });
        afterPause = [&](int n) {
            // The first pause passes without an answer, so the wait is seen to go on before
            // anything arrives.
            if (n != 2)
                return;
            if (answer == "key")
                received("new-key");
            // True for "fail" and "fail+skip"; the check for "skip" at the end of the word below
            // is true for "skip" and "fail+skip".
            if (answer.startsWith("fail"))
                failed();
            if (answer.endsWith("skip"))
                rig.startup->onCurrentOperationSkipped();
            if (answer == "abort")
                rig.startup->onStartVPNAborted();
        };
        const auto process = rig.run(parameters);
        // The factory refers to local variables of this test. It is removed before the
        // comparisons, any of which may leave the function early.
        VpnStartupImpl::setKeyRefreshFactory(nullptr);

        QCOMPARE(asked, QStringList({"alice", ConnectionSites::DEDICATED_IP, "token"}));
        QCOMPARE(rig.tracker.progress.filter("WIREGUARD_PRIVATE_KEY_REFRESH").last(),
                 "WIREGUARD_PRIVATE_KEY_REFRESH_BEFORE_CONNECTING " + finalState);
        // One opening entry, one for each of the two pauses and one final entry.
        QCOMPARE(rig.tracker.progress.filter("WIREGUARD_PRIVATE_KEY_REFRESH").size(), 4);
        const QString message = rig.result(process).value("message").toString();
        // The interface error proves that the attempt went past the refresh, as the null interface
        // only matters in a later step.
        QCOMPARE(message, goesOn ? QString("It was not possible to set up the VPN interface.")
                                 : QString("Aborted by the user."));
        // A received key is stored and the attempt goes on with the site as
        // stored anew.
        const QByteArray stored = BackendSettings().serverSitesWithDedicatedIp().value(0).getDedicatedWireGuardPrivateKey();
        // Read through a fresh settings object, so the key must really have been saved. Without a
        // received key the old one stays.
        QCOMPARE(stored, answer == "key" ? QByteArray("new-key") : QByteArray("old-key"));
        // The parameters must carry the same key as the settings; a new key that was only saved
        // would leave this attempt with the old one.
        QCOMPARE(parameters->getServerSite().getDedicatedWireGuardPrivateKey(), stored);
    }

    // Refreshes only for a remembered, server-managed dedicated WireGuard
    // site with a stored key.
    void keyRefreshOnlyWhenItApplies_data()
    {
        // Each row breaks exactly one condition and keeps the other two, so a refresh that ignored
        // one of them would fail its own row.
        QTest::addColumn<bool>("serverManaged");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<bool>("remembered");
        QTest::newRow("user's dedicated site") << false << QByteArray("k") << true;
        QTest::newRow("no stored key") << true << QByteArray() << true;
        QTest::newRow("no remembered credentials") << true << QByteArray("k") << false;
    }

    void keyRefreshOnlyWhenItApplies()
    {
        QFETCH(bool, serverManaged);
        QFETCH(QByteArray, key);
        QFETCH(bool, remembered);
        Rig rig;
        const HalvorenServerSite site = HalvorenServerSite::dedicatedServerSite(
            "USA", "Dallas", serverManaged, ConnectionSites::DEDICATED_IP, BackendSettings().configDir(),
            ServerSiteProtocolFilter(), ServerSitePortFilter(), true, 1443, true, 0, true, key);
        if (remembered)
            rig.settings->rememberCredentials("alice", "pw");
        // The token and the setting below are in place in every row, so that they cannot be the
        // reason for a missing refresh.
        rig.settings->setSecurityToken("token");
        rig.settings->setRefreshWireGuardPriKeyBeforeConnecting(true);
        rig.os.nullTunInterface = true;
        bool asked = false;
        // Takes any arguments and ignores them; whether it is called at all is the whole question.
        VpnStartupImpl::setKeyRefreshFactory([&](auto, auto&, auto&, auto&, auto&, auto, auto) {
            asked = true;
            return std::make_unique<QObject>();
        });
        rig.run(Params(new WireGuardConnectionParameters(site, 1443, true)));
        VpnStartupImpl::setKeyRefreshFactory(nullptr);
        QVERIFY(!asked);
        // The step is not even announced, which sets it apart from one that was begun and then
        // skipped.
        QVERIFY(rig.tracker.progress.filter("WIREGUARD_PRIVATE_KEY").isEmpty());
    }

    // One warning, right after the 121st pause, also when the wait lasts on.
    void warningOnceAfterThirtySeconds()
    {
        Rig rig;
        rig.settings->setLookupHostnameBeforeConnecting(true);
        QUdpSocket silent;
        QVERIFY(silent.bind(QHostAddress::LocalHost, 0));
        Unbound::setForwarderPort(silent.localPort());
        rig.os.dnsAddresses = {QHostAddress::LocalHost};
        QList<int> warnedAt;
        // Notes the pause count at the moment the error arrives, which gives the time of each
        // warning in pauses.
        rig.frontend.onCall = [&](const QString& operation) {
            if (operation == "error")
                warnedAt << pauses;
        };
        // Ends the wait long after the first warning. One repeated every 121 pauses would have
        // been noted again at 242 and 363.
        afterPause = [&rig](int n) {
            if (n == 400)
                rig.startup->onCurrentOperationSkipped();
        };
        // In place before the run, so that it sees the warning in the log as well as the one sent
        // to the front end.
        LogCapture log;
        rig.run(openVpn(*ConnectVia::UDP()));
        Unbound::setForwarderPort(0);
        QCOMPARE(warnedAt, QList<int>{121});
        // The warning is the first thing the front end hears in this attempt, so nothing has to be
        // searched for.
        const QJsonObject error = rig.frontend.calls.at(0).data;
        QCOMPARE(error.value("message").toString(), QString("Hostname could not be resolved."));
        QCOMPARE(error.value("informative-text").toString(),
                 QString("You can skip this step clicking on \"Continue\" and try to connect using the DNS cache."));
        QCOMPARE(log.matching("Warning: wait loop lasted more than 30 secs").size(), 1);
        // One progress entry per pause: the warning neither ends the reports nor replaces one.
        QCOMPARE(rig.tracker.progress.filter("PROGRESSING_SKIPPABLE").size(), 400);
    }

    // --- the interface step ---------------------------------------------------

    void nullInterface_data()
    {
        QTest::addColumn<Params>("parameters");
        QTest::addColumn<QString>("preparing");
        // Both kinds of parameters end up with a null interface: the null ones through their own
        // support, the IPsec ones as on macOS.
        QTest::newRow("null parameters") << Params(NullConnectionParametersFactory::create())
                                         << "PREPARE_GENERIC_VPN_ENVIRONMENT";
        QTest::newRow("IPsec") << Params(new IpSecConnectionParameters(ConnectionSites::site("USA-Dallas"), true))
                               << "PREPARE_IPSEC_ENVIRONMENT";
    }

    void nullInterface()
    {
        QFETCH(Params, parameters);
        QFETCH(QString, preparing);
        Rig rig;
        rig.pools.appendIpPoolInterface(QSharedPointer<IpPoolInterface>(new PinnedIpPool("old")));
        const auto process = rig.run(parameters);
        QVERIFY(process.dynamicCast<AbortedVpnProcess>());
        const QJsonObject result = rig.result(process);
        QCOMPARE(result.value("result-type").toString(), QString("RESULT_TYPE_ABORTED"));
        QCOMPARE(result.value("message").toString(), QString("It was not possible to set up the VPN interface."));
        // The error comes first. The disconnected state is sent when the aborted state is made,
        // which ends the attempt.
        QCOMPARE(rig.frontend.operations(), QStringList({"fatalError", "vpnDisconnectedState"}));
        const QJsonObject fatal = rig.frontend.calls.at(0).data;
        QCOMPARE(fatal.value("message").toString(), QString("Please retry: It was not possible to set up the VPN interface."));
        QCOMPARE(fatal.value("informative-text").toString(), QString("An error occurred while creating the VPN interface."));
        // The step is left open: no SUCCESS or FAILED entry follows, and the failure is told by
        // the fatal error alone.
        QCOMPARE(rig.tracker.progress.last(), preparing + " PROGRESS_STATE_ONGOING");
        // The old pool is gone although the attempt failed. This differs from failed preliminary
        // checks, which leave the pools as they were.
        QVERIFY(rig.pools.members().isEmpty());
    }

    // --- the handler chain ----------------------------------------------------

    void handlerChain_data()
    {
        QTest::addColumn<Params>("parameters");
        // Optional settings by short names that handlerChain() reads: kill, firewall, refresh and
        // proxy. A missing name means off, or a direct connection.
        QTest::addColumn<QVariantMap>("settings");
        QTest::addColumn<QStringList>("chain");

        // The parts common to all rows, split so that each row spells out only what is particular
        // to it. CipherHandler always stands between head and middle.
        const QStringList head{"IpPoolHandler", "CredentialsHandler", "LifeCycleClientHandler", "OsMarkerHandler"};
        const QStringList middle{"BindIpv6Handler", "DnsHandler", "PinnedIPHandler"};
        // "HandlerList" is the empty list that Rig::make() passes in. It appears as a single
        // member, not unfolded into its contents.
        const QStringList tail{"LegacySignalsHandler", "HandlerList", "TerminationMarkerHandler"};
        const HalvorenServerSite dedicated = ConnectionSites::dedicatedDallas();

        // The plain case, and the one to compare the other rows with.
        QTest::newRow("OpenVPN UDP") << openVpn(*ConnectVia::UDP()) << QVariantMap()
                                     << head + QStringList{"CipherHandler"} + middle
                                            + QStringList{"FireWallWarningHandler", "TunManagerHandler",
                                                          "ConnectionTimerHandler", "WhatIsMyIpHandler",
                                                          "NoTunnelHandler", "AdvertisementsLoaderHandler"}
                                            + tail;
        // Four handlers more than the plain row: DedicatedIpHandler, AppKillSwitchHandler,
        // FireWallHandler and LocalDnsJsonRefreshHandler. They do not stand together, so the row
        // fixes the place of each among the others.
        QTest::newRow("OpenVPN TCP, every option, dedicated IP")
            << openVpn(*ConnectVia::TCP(), ConnectionParameterInterface::SECURETUNNEL_NONE, dedicated)
            << QVariantMap{{"kill", true}, {"firewall", true}, {"refresh", true}}
            << head + QStringList{"CipherHandler"} + middle
                   + QStringList{"DedicatedIpHandler", "AppKillSwitchHandler", "FireWallWarningHandler",
                                 "TunManagerHandler", "FireWallHandler", "ConnectionTimerHandler",
                                 "WhatIsMyIpHandler", "NoTunnelHandler", "AdvertisementsLoaderHandler",
                                 "LocalDnsJsonRefreshHandler"}
                   + tail;
        // The tunnel handler takes the place of NoTunnelHandler, and the rest of the chain stays
        // as in the plain row. The next two rows do the same for their tunnels.
        QTest::newRow("OpenVPN with stunnel")
            << openVpn(*ConnectVia::TCP(), ConnectionParameterInterface::SECURETUNNEL_STUNNEL) << QVariantMap()
            << head + QStringList{"CipherHandler"} + middle
                   + QStringList{"FireWallWarningHandler", "TunManagerHandler", "ConnectionTimerHandler",
                                 "WhatIsMyIpHandler", "STunnelHandler", "AdvertisementsLoaderHandler"}
                   + tail;
        QTest::newRow("OpenVPN with the websocket tunnel")
            << openVpn(*ConnectVia::TCP(), ConnectionParameterInterface::SECURETUNNEL_WSSTUNNEL) << QVariantMap()
            << head + QStringList{"CipherHandler"} + middle
                   + QStringList{"FireWallWarningHandler", "TunManagerHandler", "ConnectionTimerHandler",
                                 "WhatIsMyIpHandler", "WsTunnelHandler", "AdvertisementsLoaderHandler"}
                   + tail;
        QTest::newRow("OpenVPN with shadowsocks")
            << openVpn(*ConnectVia::TCP(), ConnectionParameterInterface::SECURETUNNEL_SHADOWSOCKS) << QVariantMap()
            << head + QStringList{"CipherHandler"} + middle
                   + QStringList{"FireWallWarningHandler", "TunManagerHandler", "ConnectionTimerHandler",
                                 "WhatIsMyIpHandler", "ShadowSocksHandler", "AdvertisementsLoaderHandler"}
                   + tail;
        // A proxy of the user's: no tunnel of ours, whatever the mode.
        for (const char* proxy : {"STEALTH", "CUSTOM"}) {
            // The proxy comes from the settings here, while the connection itself stays plain TCP.
            // The stunnel mode is set and still gives NoTunnelHandler.
            QTest::addRow("OpenVPN with stunnel, proxy-settings %s", proxy)
                << openVpn(*ConnectVia::TCP(), ConnectionParameterInterface::SECURETUNNEL_STUNNEL)
                << QVariantMap{{"proxy", QString(proxy)}}
                << head + QStringList{"CipherHandler"} + middle
                       + QStringList{"FireWallWarningHandler", "TunManagerHandler", "ConnectionTimerHandler",
                                     "WhatIsMyIpHandler", "NoTunnelHandler", "AdvertisementsLoaderHandler"}
                       + tail;
        }
        // The proxy is part of the connection kind here. NoTunnelHandler keeps its place and the
        // proxy's handler follows it.
        QTest::newRow("OpenVPN through a custom proxy")
            << openVpn(*ConnectVia::TCP_WITH_CUSTOM_PROXY()) << QVariantMap()
            << head + QStringList{"CipherHandler"} + middle
                   + QStringList{"FireWallWarningHandler", "TunManagerHandler", "ConnectionTimerHandler",
                                 "WhatIsMyIpHandler", "NoTunnelHandler", "ProxyConfigurator",
                                 "AdvertisementsLoaderHandler"}
                   + tail;
        // ShadowSocksHandler comes in addition to NoTunnelHandler, whereas in the shadowsocks mode
        // above it replaces it.
        QTest::newRow("OpenVPN through a stealth proxy")
            << openVpn(*ConnectVia::TCP_WITH_STEALTH_PROXY()) << QVariantMap()
            << head + QStringList{"CipherHandler"} + middle
                   + QStringList{"FireWallWarningHandler", "TunManagerHandler", "ConnectionTimerHandler",
                                 "WhatIsMyIpHandler", "NoTunnelHandler", "ShadowSocksHandler",
                                 "AdvertisementsLoaderHandler"}
                   + tail;
        // The same chain as for OpenVPN over UDP; only the parameters differ.
        QTest::newRow("OpenConnect")
            << Params(new OpenConnectConnectionParameters(ConnectionSites::site("USA-Dallas"), *ConnectVia::UDP(), true))
            << QVariantMap()
            << head + QStringList{"CipherHandler"} + middle
                   + QStringList{"FireWallWarningHandler", "TunManagerHandler", "ConnectionTimerHandler",
                                 "WhatIsMyIpHandler", "NoTunnelHandler", "AdvertisementsLoaderHandler"}
                   + tail;
    }

    void handlerChain()
    {
        QFETCH(Params, parameters);
        QFETCH(QVariantMap, settings);
        QFETCH(QStringList, chain);
        Rig rig;
        // A name missing from the map gives an invalid QVariant, which reads as false here and as
        // an empty string for the proxy.
        rig.settings->setTerminateProcessesOnDisconnect(settings.value("kill").toBool());
        rig.settings->setFirewallBlocking(settings.value("firewall").toBool());
        rig.settings->setRefreshDNSCache(settings.value("refresh").toBool());
        const QString proxy = settings.value("proxy").toString();
        rig.settings->setProxySettings(proxy == "STEALTH"  ? ServerSiteProperties::PROXY_STEALTH
                                       : proxy == "CUSTOM" ? ServerSiteProperties::PROXY_CUSTOM
                                                           : ServerSiteProperties::PROXY_DIRECT);
        // The chain is taken once built, then the attempt is aborted
        // before the tunnel program would start.
        QSharedPointer<HandlerList> built;
        // The text depends on the kind of parameters, for example PREPARE_OPENVPN_ENVIRONMENT, so
        // the hook finds the right entry for every row.
        const QString preparing = parameters->getVpnPreparingString();
        rig.tracker.onProgress = [&](const QString& entry) {
            if (entry == preparing + " PROGRESS_STATE_SUCCESS") {
                // Keeps a share of the list, so the handlers can still be examined after the
                // attempt has ended.
                built = rig.startup->lastHandlerList();
                rig.startup->onStartVPNAborted();
            }
        };
        const auto process = rig.run(parameters);
        // If the hook never saw its entry, the pointer is null and must not be dereferenced in the
        // next line.
        QVERIFY(built);
        QCOMPARE(classNames(*built), chain);
        QCOMPARE(rig.result(process).value("message").toString(), QString("Aborted by the user."));
        // The pools were filled for this attempt, and the abort has emptied them again.
        QVERIFY(rig.pools.members().isEmpty());
    }

    // The pools are asked: dedicated IP, pinned IP, local DNS cache,
    // configuration.
    void poolsFilled()
    {
        Rig rig;
        rig.settings->setRefreshDNSCache(true);
        QString filled;
        // Copies of the shared pointers, taken in the hook. They keep the pools alive for the
        // checks below, since the abort empties the rig's list before run() returns.
        QList<QSharedPointer<IpPoolInterface>> members;
        const Params parameters = openVpn(*ConnectVia::UDP(), ConnectionParameterInterface::SECURETUNNEL_NONE,
                                          ConnectionSites::dedicatedDallas());
        rig.tracker.onProgress = [&](const QString& entry) {
            if (entry == "PREPARE_OPENVPN_ENVIRONMENT PROGRESS_STATE_SUCCESS") {
                filled = rig.pools.toString();
                members = rig.pools.members();
                rig.startup->onStartVPNAborted();
            }
        };
        rig.run(parameters);
        QCOMPARE(members.size(), 4);
        // The order counts as well as the presence: the dedicated pool stands before the pinned
        // one.
        QVERIFY(dynamic_cast<DedicatedIpPool*>(members.at(0).data()));
        QVERIFY(dynamic_cast<PinnedIpPool*>(members.at(1).data()));
        QVERIFY2(filled.contains(ConnectionSites::DEDICATED_IP), qPrintable(filled));
    }

    // The user name and password reach only the credentials handler.
    void credentialsEmptiedAfterTheirHandler()
    {
        Rig rig;
        // Created before the run so that it captures every message of the attempt. The password
        // appears nowhere else in the test, so finding it in the log means that the attempt wrote
        // it.
        LogCapture log;
        rig.tracker.onProgress = [&](const QString& entry) {
            // By this point the handler chain has been built and the credentials have been handed
            // over, so the attempt can stop here without starting a program.
            if (entry.startsWith("PREPARE_OPENVPN_ENVIRONMENT PROGRESS_STATE_SUCCESS"))
                rig.startup->onStartVPNAborted();
        };
        rig.run(openVpn(*ConnectVia::UDP()), "very-secret-password");
        for (const QString& message : log.messages())
            QVERIFY2(!message.contains("very-secret-password"), qPrintable(message));
    }
};

// As this class is also defined in a source file, its generated moc code is included after it.
HALVOREN_TEST_MAIN(TestVpnStartupImpl)
#include "tst_vpnstartupimpl.moc"
