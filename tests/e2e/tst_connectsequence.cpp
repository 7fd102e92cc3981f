// The main road end to end on the OpenVPN lab: a front end asks the back end
// to connect; the connect sequence checks, waits for the default route,
// builds the controller and its handler chain, and the real openvpn comes
// up through the set-uid tool from a bundle of the test's own; traffic
// flows through the tunnel; a stop puts the routes, the DNS of every
// service, the LAN blocker and the interfaces back as they were. (The same
// road from a front end in a second process: tst_websocketfrontend.) After
// a run killed while connected, the clean-up run puts back what that run
// changed, on OpenVPN and WireGuard alike; another user's clean-up run
// leaves a running session alone.

#include "support/testsupport.h"

#include "e2e/labbackendservices.h"
#include "e2e/labprerequisites.h"
#include "e2e/openvpnlabrig.h"
#include "e2e/recordedcalls.h"

#include "app/cleanuprunnable.h"
#include "buildconfig.h"
#include "backend/startedvpnprocess.h"
#include "backend/vpnbackendimpl.h"
#include "config/backendsettings.h"
#include "config/halvorenconfig.h"
#include "config/halvorenserversiteslist.h"
#include "fixtures/labconfiguration.h"
#include "fixtures/labsnapshot.h"
#include "fixtures/labwireguard.h"
#include "fixtures/nobodyhome.h"
#include "fixtures/privatewireguardrun.h"
#include "fixtures/testbundle.h"
#include "messaging/backendmessagefactory.h"
#include "messaging/frontendmessagefactory.h"
#include "messaging/recorders.h"
#include "model/guisettings.h"
#include "model/loghandleroption.h"
#include "model/openvpnconnectionpreferences.h"
#include "model/serversitedetailslistsholder.h"
#include "model/wireguardconnectionpreferences.h"
#include "platform/macos/macosxabstractionimpl.h"
#include "platform/macos/systemchangerecord.h"
#include "web/securenetworkaccessmanager.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

using Snapshot = LabSnapshot;
using namespace RecordedCalls;

namespace {

const QString WG_USER = QStringLiteral("p7654321");
const QString WG_PASSWORD = QStringLiteral("lab password");
const QString WG_INTERFACE = QStringLiteral("utun705");
const int RUN_LIMIT = 60000;

// One run of a program to its end: its exit code (-1 when it did not end
// normally) and its error output.
struct ProgramRun
{
    int code = -1;
    QString err;
};

ProgramRun runToEnd(const QString& program, const QStringList& arguments,
                    const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!process.waitForFinished(RUN_LIMIT)) {
        process.kill();
        process.waitForFinished();
    }
    ProgramRun run;
    run.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// The application, from this test's bundle, where the set-uid tool admits
// it; copied in once.
QString application()
{
    const QString program = TestBundle::path() + "/Contents/MacOS/Brellwick";
    if (!QFileInfo::exists(program))
        QFile::copy(TestSupport::bundleDir() + "/Contents/MacOS/Brellwick", program);
    return program;
}

} // namespace

class TestConnectSequence : public QObject
{
    Q_OBJECT

    // The lab, its server, and the back end with the services the
    // application builds once, in the lab's client namespace.
    // A WireGuard rig has the lab's WireGuard peer with its setup API in
    // place of the openvpn server.
    struct Rig : OpenVpnLabRig
    {
        std::unique_ptr<PrivateWireGuardRun> wireGuardRun;
        LabWireGuardSetupApi* wireGuardApi = nullptr;
        std::unique_ptr<MacOSXAbstractionImpl> os;
        // Made once the lab's configuration, which it trusts, is installed.
        std::unique_ptr<SecureNetworkAccessManager> network;
        std::unique_ptr<LabBackendServices> services;
        FrontendMessageFactory frontendFactory;
        BackendMessageFactory backendFactory;
        std::unique_ptr<VpnBackendImpl> backend;

        void install()
        {
            if (wireGuardApi)
                QVERIFY(LabConfiguration::installWireGuard(configuration.path(), *wireGuardApi));
            else
                installConfiguration();
        }
        StartVpnMessage request() const
        {
            if (!wireGuardApi)
                return startRequest();
            HalvorenServerSite site = HalvorenConfig::getServerSitesList().getServerSiteById("DEU-Berlin");
            return StartVpnMessage(QSharedPointer<WireGuardConnectionPreferences>::create(
                                       site.toServerSiteDetails(), int(LabWireGuardSetupApi::PORT)),
                                   WG_USER, WG_PASSWORD, false);
        }
    };
    std::unique_ptr<Rig> m_rig;

    void makeRig(LabOpenVpnServer::Protocol protocol)
    {
        m_rig = std::make_unique<Rig>();
        Rig& r = *m_rig;
        r.setUp(protocol);
        if (QTest::currentTestFailed())
            return;
        r.os = std::make_unique<MacOSXAbstractionImpl>();
        r.network = std::make_unique<SecureNetworkAccessManager>();
        r.services = std::make_unique<LabBackendServices>(*r.os, *r.network);
    }

    void makeWireGuardRig()
    {
        m_rig = std::make_unique<Rig>();
        Rig& r = *m_rig;
        QVERIFY2(r.lab.isValid(), qPrintable(r.lab.error()));
        // Before any wireguard-go starts, the peer's included.
        r.wireGuardRun = std::make_unique<PrivateWireGuardRun>();
        QVERIFY2(r.wireGuardRun->isValid(), qPrintable(r.wireGuardRun->error()));
        LabWireGuardPeer* peer = r.lab.add<LabWireGuardPeer>();
        QVERIFY2(peer, qPrintable(r.lab.error()));
        r.wireGuardApi = r.lab.add<LabWireGuardSetupApi>(*peer, WG_USER, WG_PASSWORD);
        QVERIFY2(r.wireGuardApi, qPrintable(r.lab.error()));
        QVERIFY(r.configuration.isValid());
        r.install();
        r.standins = std::make_unique<LabStandins>(r.lab);
        QVERIFY2(r.standins->isValid(), qPrintable(r.standins->error()));
        r.scope = std::make_unique<TunnelLab::ClientScope>(r.lab);
        QVERIFY2(r.scope->isValid(), qPrintable(r.scope->error()));
        r.os = std::make_unique<MacOSXAbstractionImpl>();
        r.network = std::make_unique<SecureNetworkAccessManager>();
        r.services = std::make_unique<LabBackendServices>(*r.os, *r.network);
    }

    void startBackend(VpnFrontend& frontend)
    {
        Rig& r = *m_rig;
        r.backend = r.services->makeBackend(frontend);
        r.install();
    }

    // Connects with the rig's start request and waits for CONNECTED.
    void connectWith(RecordingFrontend& gui)
    {
        Rig& r = *m_rig;
        gui.calls.clear();
        r.backend->startVPN(r.request());
        QVERIFY(r.backend->currentVpnProcess().dynamicCast<StartedVpnProcess>());
        QVERIFY2(QTest::qWaitFor([&] { return connected(gui.calls); }, 90000),
                 qPrintable(gui.operations().join(',') + "\nlast state: " + lastState(gui.calls)));
        QVERIFY(r.lab.pingFromClient(r.wireGuardApi ? LabWireGuardPeer::TUNNEL_ADDRESS : r.server->tunnelAddress()));
    }

    // Stops the tunnel and waits until its end has run.
    void disconnectFrom(RecordingFrontend& gui)
    {
        Rig& r = *m_rig;
        r.backend->stopVPN();
        QVERIFY(LabBackendServices::waitForStopped(*r.backend));
        QVERIFY(QTest::qWaitFor([&] { return gui.operations().contains("vpnDisconnectedState"); }, 20000));
        // Whatever the tunnel's end still runs on the event loop.
        QTest::qWait(500);
    }

    // Nothing differs from `before` that a connection may change: routes,
    // links, the DNS of every service, pf's state and anchors.
    void checkSame(const Snapshot& before, const Snapshot& after)
    {
        const QString changed = differences(before, after);
        QVERIFY2(changed.isEmpty(), qPrintable(changed));
        QCOMPARE(meaningOf(after).routes, meaningOf(before).routes);
    }

    Snapshot snapshot() { return LabSnapshot::take(m_rig->lab); }

    // Whether an openvpn of the test's bundle (the adapter or the engine)
    // still runs; the lab's server and other tests' are not ours, and a
    // finished one waiting to be reaped no longer runs.
    bool openVpnRuns()
    {
        QByteArray ps;
        m_rig->lab.execInClient("ps", {"-eo", "args"}, &ps);
        const QStringList lines = QString::fromUtf8(ps).split('\n');
        return std::any_of(lines.cbegin(), lines.cend(), [](const QString& line) {
            return line.startsWith(TestBundle::path() + "/Contents/Helpers/openvpn");
        });
    }

    // The kill switch (black holes while the tunnel is down) and the
    // firewall option, which the clean-up cases put back.
    static void armKillSwitchAndFirewall()
    {
        BackendSettings settings;
        settings.setSeamlessReconnect(true);
        settings.setFirewallBlocking(true);
    }

private slots:
    void initTestCase()
    {
        // A child of crashAndCleanUp works in its parent's settings and
        // data.
        const QByteArray parentEnvironment = qgetenv("HALVOREN_CRASH_CHILD_ENV");
        for (const QByteArray& assignment : parentEnvironment.split('\n')) {
            const qsizetype equals = assignment.indexOf('=');
            if (equals > 0)
                qputenv(assignment.left(equals).constData(), assignment.mid(equals + 1));
        }
        HALVOREN_LAB_READY({"openvpn", "openvpn-engine"});
    }

    void cleanup()
    {
        if (m_rig) {
            LabBackendServices::release(m_rig->backend);
            m_rig.reset();
        }
        TestSupport::clearSettings();
    }

    void inProcess_data()
    {
        QTest::addColumn<int>("protocol");
        QTest::newRow("UDP") << int(LabOpenVpnServer::UDP);
        QTest::newRow("TCP") << int(LabOpenVpnServer::TCP);
    }

    void inProcess()
    {
        QFETCH(int, protocol);
        makeRig(LabOpenVpnServer::Protocol(protocol));
        Rig& r = *m_rig;
        RecordingFrontend gui;
        startBackend(gui);
        const Snapshot before = snapshot();
        gui.calls.clear();

        r.backend->startVPN(r.startRequest());
        QVERIFY(r.backend->currentVpnProcess().dynamicCast<StartedVpnProcess>());
        QVERIFY2(QTest::qWaitFor([&] { return connected(gui.calls); }, 90000), qPrintable(gui.operations().join(',')));
        checkOpenVpnConnected(gui.calls, r.lab, *r.server);
        if (QTest::currentTestFailed())
            return;
        // A second start while the tunnel runs changes nothing.
        const int seen = gui.calls.size();
        r.backend->startVPN(r.startRequest());
        QVERIFY(r.backend->currentVpnProcess().dynamicCast<StartedVpnProcess>());
        const QList<RecordedCall> later = gui.calls.mid(seen);
        QVERIFY(std::all_of(later.cbegin(), later.cend(),
                            [](const RecordedCall& c) { return c.operation == "vpnConnectionState"; }));

        r.backend->stopVPN();
        QVERIFY(LabBackendServices::waitForStopped(*r.backend));
        QVERIFY(gui.operations().contains("vpnDisconnectedState"));
        // Whatever the tunnel's end still runs on the event loop.
        QTest::qWait(500);
        const Snapshot after = snapshot();
        const QString changed = differences(before, after);
        QVERIFY2(changed.isEmpty(), qPrintable(changed));
        QCOMPARE(meaningOf(after).routes, meaningOf(before).routes);
    }

    // The application killed with SIGKILL while connected, with the kill
    // switch and the firewall option on, leaves the tunnel's DNS, the kill
    // switch's routes, the LAN blocker's anchor with pf on, the host route to
    // the server and (WireGuard) the tunnel's interface. Started again, the
    // start-up repair puts the DNS of every service back; the kill switch
    // and the LAN blocker stay, as a kill switch should, and pf on keeps a
    // new connection with the firewall option from starting. The clean-up
    // run puts back what the killed run recorded: then routes, links, pf and
    // the DNS of every service are as before the first connect, and a
    // connection with the firewall option comes up again.
    void crashAndCleanUp_data()
    {
        QTest::addColumn<bool>("wireGuard");
        QTest::addColumn<bool>("startedAgainFirst");
        QTest::newRow("OpenVPN, started again before the clean-up") << false << true;
        QTest::newRow("WireGuard") << true << false;
    }

    void crashAndCleanUp()
    {
        if (!qEnvironmentVariableIsEmpty("HALVOREN_CRASH_CHILD"))
            QSKIP("the child runs crashChild only");
        QFETCH(bool, wireGuard);
        QFETCH(bool, startedAgainFirst);
        if (wireGuard)
            makeWireGuardRig();
        else
            makeRig(LabOpenVpnServer::UDP);
        if (QTest::currentTestFailed())
            return;
        Rig& r = *m_rig;
        armKillSwitchAndFirewall();
        const Snapshot pristine = snapshot();

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString requestFile = dir.filePath("start.json");
        QVERIFY(TestSupport::writeFile(requestFile, QJsonDocument(r.request().toJsonMessage()).toJson()));
        QByteArray environment;
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"})
            environment += QByteArray(name) + '=' + qgetenv(name) + '\n';
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HALVOREN_CRASH_CHILD", requestFile);
        env.insert("HALVOREN_CRASH_CHILD_NETNS", r.lab.clientNamespace());
        env.insert("HALVOREN_CRASH_CHILD_CONFIG", r.configuration.path());
        env.insert("HALVOREN_CRASH_CHILD_ENV", QString::fromLocal8Bit(environment));
        QProcess child;
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The child's test log goes to a file of its own; its standard
        // output carries only the line the parent waits for.
        const QString childLog = dir.filePath("child.log");
        child.start(QCoreApplication::applicationFilePath(), {"crashChild", "-o", childLog + ",txt"});
        QVERIFY(child.waitForStarted(20000));
        QByteArray childOutput;
        const bool up = QTest::qWaitFor(
            [&] {
                childOutput += child.readAllStandardOutput();
                return childOutput.contains("CHILD CONNECTED") || child.state() == QProcess::NotRunning;
            },
            120000);
        if (!up || !childOutput.contains("CHILD CONNECTED")) {
            QFile log(childLog);
            const QByteArray tail = log.open(QIODevice::ReadOnly) ? log.readAll().right(6000) : QByteArray();
            QFAIL(tail.constData());
        }
        const Snapshot whileConnected = snapshot();
        QVERIFY(meaningOf(whileConnected).dns != meaningOf(pristine).dns);
        QVERIFY(!BackendSettings().getDnsStackNames().isEmpty());
        // What the run recorded before it changed the system.
        const SystemChangeRecord recorded = SystemChangeRecord::read();
        QVERIFY(recorded.hasBlackHoles(SystemChangeRecord::BlackHoles::IPv4));
        QVERIFY(recorded.hasFirewallAnchor() && recorded.firewallTurnedOn());
        QVERIFY(recorded.hostRoutes().contains(QHostAddress(TunnelLab::SERVER_ADDRESS)));
        QCOMPARE(recorded.dnsStages().value(0), DnsStack::start);
        QCOMPARE(recorded.interfaces(), wireGuard ? QStringList{WG_INTERFACE} : QStringList());

        if (!wireGuard)
            QVERIFY(openVpnRuns());
        QCOMPARE(::kill(pid_t(child.processId()), SIGKILL), 0);
        QVERIFY(child.waitForFinished(20000));
        // openvpn goes with its management connection; wireguard-go stays.
        if (!wireGuard)
            QVERIFY(QTest::qWaitFor([&] { return !openVpnRuns(); }, 30000));
        // Nothing put back: the tunnel's DNS, the kill switch's routes, the
        // LAN blocker and the host route to the server stay.
        const Snapshot crashed = snapshot();
        QCOMPARE(meaningOf(crashed).dns, meaningOf(whileConnected).dns);
        QVERIFY2(!crashed.routes4.filter("blackhole").isEmpty(), qPrintable(describe(crashed)));
        QVERIFY2(!crashed.routes4.filter(QRegularExpression("^" + QRegularExpression::escape(TunnelLab::SERVER_ADDRESS)
                                                            + " via "))
                      .isEmpty(),
                 qPrintable(describe(crashed)));
        QVERIFY(meaningOf(crashed).pfEnabled && !meaningOf(crashed).pfRules.isEmpty());
        QCOMPARE(crashed.links.filter(WG_INTERFACE).isEmpty(), !wireGuard);

        if (startedAgainFirst) {
            // Started again: the DNS is repaired at once; the kill switch
            // and the LAN blocker are still in force.
            RecordingFrontend gui;
            startBackend(gui);
            const Snapshot repaired = snapshot();
            QCOMPARE(meaningOf(repaired).dns, meaningOf(pristine).dns);
            QVERIFY(BackendSettings().getDnsStackNames() == QStringList{"start"});
            QCOMPARE(repaired.routes4.filter("blackhole"), crashed.routes4.filter("blackhole"));
            QCOMPARE(meaningOf(repaired).pfEnabled, true);
            QCOMPARE(meaningOf(repaired).pfRules, meaningOf(crashed).pfRules);

            // The LAN blocker left pf on: a new connection with the firewall
            // option is refused by the preliminary checks, and changes
            // nothing.
            gui.calls.clear();
            r.backend->startVPN(r.request());
            const QJsonObject refused = lastOf(gui.calls, "vpnStartupResult");
            QCOMPARE(refused.value("result-type").toString(), QString("RESULT_TYPE_TRY_AGAIN"));
            QCOMPARE(refused.value("error-mac-firewall-already-active").toBool(), true);
            const Snapshot afterRefusal = snapshot();
            QCOMPARE(afterRefusal.routes4, repaired.routes4);
            QVERIFY(meaningOf(afterRefusal) == meaningOf(repaired));
            r.backend.reset();
        }

        // The clean-up run, as the user starts it; it reports on the error
        // output.
        GuiSettings().setLogHandlerOption(*LogHandlerOption::StdErrHandler());
        const ProgramRun cleanUp = runToEnd(application(), {"--cleanup"});
        QVERIFY2(cleanUp.code == 0, qPrintable(cleanUp.err.right(6000)));
        QSettings().sync();
        const Snapshot cleaned = snapshot();
        checkSame(pristine, cleaned);
        if (QTest::currentTestFailed()) {
            qInfo().noquote() << cleanUp.err.right(6000);
            return;
        }
        // In the order of the clean-up's steps, then the anchor with pf and
        // the route to the server.
        QStringList steps{"RemoveSimpleSplittedRouteToBlackhole 1", "ResetFireWallRules halvoren", "DisableFireWall",
                          "ReleaseHost " + TunnelLab::SERVER_ADDRESS};
        if (wireGuard)
            steps = QStringList{"RemoveWireGuardInterface " + WG_INTERFACE, "SetNameServers "} + steps;
        qsizetype previous = -1;
        for (const QString& step : std::as_const(steps)) {
            const qsizetype at = cleanUp.err.indexOf("Kalvix " + step, previous + 1);
            QVERIFY2(at > previous, qPrintable(step + "\n" + cleanUp.err.right(6000)));
            previous = at;
        }
        // All of it put back, so nothing is left to do for a later one.
        QVERIFY(SystemChangeRecord::read().isEmpty());
        QVERIFY(BackendSettings().getDnsStackNames().isEmpty());

        // A connection with the firewall option comes up, and its stop
        // puts everything back.
        RecordingFrontend gui;
        startBackend(gui);
        connectWith(gui);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(meaningOf(snapshot()).pfEnabled);
        disconnectFrom(gui);
        r.backend.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        checkSame(pristine, snapshot());
        QVERIFY(SystemChangeRecord::read().isEmpty());
    }

    // Another user's clean-up run (a real second uid with a home of its
    // own) while this user's tunnel is up with the kill switch and the
    // firewall option: it has no record of its own, so it changes nothing
    // of the system; this user's black-hole routes, pf anchor and DNS stay
    // as they are, and the tunnel still carries traffic.
    void cleanUpByAnotherUser()
    {
        if (!qEnvironmentVariableIsEmpty("HALVOREN_CRASH_CHILD"))
            QSKIP("the child runs crashChild only");
        makeRig(LabOpenVpnServer::UDP);
        if (QTest::currentTestFailed())
            return;
        Rig& r = *m_rig;
        armKillSwitchAndFirewall();
        RecordingFrontend gui;
        startBackend(gui);
        const Snapshot pristine = snapshot();
        connectWith(gui);
        if (QTest::currentTestFailed())
            return;
        const Snapshot connectedSnapshot = snapshot();
        QVERIFY2(!connectedSnapshot.routes4.filter("blackhole").isEmpty(), qPrintable(describe(connectedSnapshot)));
        QVERIFY(meaningOf(connectedSnapshot).pfEnabled && !meaningOf(connectedSnapshot).pfRules.isEmpty());
        QVERIFY(meaningOf(connectedSnapshot).dns != meaningOf(pristine).dns);

        NobodyHome home;
        QVERIFY(home.prepare());
        QVERIFY(home.chooseErrorOutputLog());
        const ProgramRun other
            = runToEnd("setpriv", NobodyHome::asNobody(application(), {"--cleanup"}), home.environment());
        QVERIFY2(other.code == 0, qPrintable(other.err.right(6000)));
        QVERIFY2(other.err.contains("VpnBackend Command Line: execute option --cleanup"), qPrintable(other.err));
        QVERIFY2(other.err.contains("No system change of this user to put back"), qPrintable(other.err));
        checkSame(connectedSnapshot, snapshot());
        QVERIFY(r.lab.pingFromClient(r.server->tunnelAddress()));

        disconnectFrom(gui);
        checkSame(pristine, snapshot());
    }

    // Only as the child of crashAndCleanUp: connects, says so, and waits to
    // be killed.
    void crashChild()
    {
        const QString requestFile = qEnvironmentVariable("HALVOREN_CRASH_CHILD");
        if (requestFile.isEmpty())
            QSKIP("runs only as the child of crashAndCleanUp");
        const int netns = ::open(QFile::encodeName("/run/netns/" + qEnvironmentVariable("HALVOREN_CRASH_CHILD_NETNS"))
                                     .constData(),
                                 O_RDONLY | O_CLOEXEC);
        QVERIFY(netns >= 0);
        QCOMPARE(::setns(netns, CLONE_NEWNET), 0);
        ::close(netns);

        MacOSXAbstractionImpl os;
        SecureNetworkAccessManager network;
        LabBackendServices services(os, network);
        RecordingFrontend gui;
        gui.onCall = [&gui](const QString&) {
            if (connected(gui.calls)) {
                std::fputs("CHILD CONNECTED\n", stdout);
                std::fflush(stdout);
            }
        };
        const std::unique_ptr<VpnBackendImpl> backend = services.makeBackend(gui);
        // The back end installed the shipped configuration: the lab's,
        // written by the parent, goes back in its place.
        const QString labConfiguration = qEnvironmentVariable("HALVOREN_CRASH_CHILD_CONFIG");
        QVERIFY(QFileInfo(labConfiguration).isDir());
        QSettings().setValue("config/configDir", labConfiguration);
        // A request is read against the server list the process's front
        // ends were sent, which the application keeps from the back end's
        // messages: here, the lab's list.
        ServerSiteDetailsListsHolder::getServerSiteDetailsListsHolder()->updateServerSiteDetailsLists(
            VpnBackendImpl::getServerSiteDetailsLists());
        // Read on the lab's configuration, which names its site.
        QFile file(requestFile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        BackendMessageFactory backendFactory;
        const StartVpnMessage request
            = StartVpnMessage::fromJsonMessage(backendFactory, QJsonDocument::fromJson(file.readAll()).object());
        backend->startVPN(request);
        QTest::qWait(600000);
    }
};

HALVOREN_BUNDLED_TEST_MAIN(TestConnectSequence)
#include "tst_connectsequence.moc"
