// The main road end to end on the OpenVPN lab: a front end asks the back end
// to connect; the connect sequence checks, waits for the default route,
// builds the controller and its handler chain, and the real openvpn comes
// up through the set-uid tool from a bundle of the test's own; traffic
// flows through the tunnel; a stop puts the routes, the DNS of every
// service, the LAN blocker and the interfaces back as they were. (The same
// road from a front end in a second process: tst_websocketfrontend.)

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
#include "fixtures/labconfiguration.h"
#include "fixtures/testbundle.h"
#include "fixtures/labsnapshot.h"
#include "messaging/backendmessagefactory.h"
#include "messaging/frontendmessagefactory.h"
#include "messaging/recorders.h"
#include "model/openvpnconnectionpreferences.h"
#include "model/serversitedetailslistsholder.h"
#include "platform/macos/macosxabstractionimpl.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QProcess>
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

class TestConnectSequence : public QObject
{
    Q_OBJECT

    // The lab, its server, and the back end with the services the
    // application builds once, in the lab's client namespace.
    struct Rig : OpenVpnLabRig
    {
        std::unique_ptr<MacOSXAbstractionImpl> os;
        QNetworkAccessManager network;
        std::unique_ptr<LabBackendServices> services;
        FrontendMessageFactory frontendFactory;
        BackendMessageFactory backendFactory;
        std::unique_ptr<VpnBackendImpl> backend;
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
        r.services = std::make_unique<LabBackendServices>(*r.os, r.network);
    }

    void startBackend(VpnFrontend& frontend)
    {
        Rig& r = *m_rig;
        r.backend = r.services->makeBackend(frontend);
        r.installConfiguration();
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

private slots:
    void initTestCase()
    {
        // A child of crashAndRestart works in its parent's settings and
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
            m_rig->backend.reset();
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

    // The application killed with SIGKILL while connected (kill switch and
    // firewall option on), then started again: the start-up repair puts the
    // DNS of every service back; the kill switch's routes and the LAN
    // blocker stay, as a kill switch should. The blocker's pf keeps a new
    // connection with the firewall option from starting; the clean-up run
    // removes the routes and empties the blocker's rules.
    void crashAndRestart()
    {
        if (!qEnvironmentVariableIsEmpty("HALVOREN_CRASH_CHILD"))
            QSKIP("the child runs crashChild only");
        makeRig(LabOpenVpnServer::UDP);
        Rig& r = *m_rig;
        {
            BackendSettings settings;
            settings.setSeamlessReconnect(true);
            settings.setFirewallBlocking(true);
        }
        const Snapshot pristine = snapshot();

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString requestFile = dir.filePath("start.json");
        QVERIFY(r.writeStartRequest(requestFile));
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

        QVERIFY(openVpnRuns());
        QCOMPARE(::kill(pid_t(child.processId()), SIGKILL), 0);
        QVERIFY(child.waitForFinished(20000));
        // openvpn goes with its management connection.
        QVERIFY(QTest::qWaitFor([&] { return !openVpnRuns(); }, 30000));
        // Nothing put back: the tunnel's DNS, the kill switch's routes and
        // the LAN blocker stay.
        const Snapshot crashed = snapshot();
        QCOMPARE(meaningOf(crashed).dns, meaningOf(whileConnected).dns);
        QVERIFY2(!crashed.routes4.filter("blackhole").isEmpty(), qPrintable(describe(crashed)));
        QVERIFY(meaningOf(crashed).pfEnabled && !meaningOf(crashed).pfRules.isEmpty());

        // Started again: the DNS is repaired at once; the kill switch and
        // the LAN blocker are still in force.
        RecordingFrontend gui;
        startBackend(gui);
        const Snapshot repaired = snapshot();
        QCOMPARE(meaningOf(repaired).dns, meaningOf(pristine).dns);
        QVERIFY(BackendSettings().getDnsStackNames() == QStringList{"start"});
        QCOMPARE(repaired.routes4.filter("blackhole"), crashed.routes4.filter("blackhole"));
        QCOMPARE(meaningOf(repaired).pfEnabled, true);
        QCOMPARE(meaningOf(repaired).pfRules, meaningOf(crashed).pfRules);

        // The LAN blocker left pf on: a new connection with the firewall
        // option is refused by the preliminary checks, and changes nothing.
        gui.calls.clear();
        r.backend->startVPN(r.startRequest());
        const QJsonObject refused = lastOf(gui.calls, "vpnStartupResult");
        QCOMPARE(refused.value("result-type").toString(), QString("RESULT_TYPE_TRY_AGAIN"));
        QCOMPARE(refused.value("error-mac-firewall-already-active").toBool(), true);
        const Snapshot afterRefusal = snapshot();
        QCOMPARE(afterRefusal.routes4, repaired.routes4);
        QVERIFY(meaningOf(afterRefusal) == meaningOf(repaired));

        // The clean-up run removes the kill switch's routes and empties the
        // LAN blocker's rules; the DNS stays as repaired. The host route to
        // the server stays too: the clean-up knows no server.
        QCOMPARE(CleanUpRunnable().run(), 0);
        const Snapshot cleaned = snapshot();
        const QString both = "before:\n" + describe(pristine) + "\nafter:\n" + describe(cleaned);
        QStringList routes = cleaned.routes4;
        routes.removeIf([](const QString& route) { return route.startsWith(TunnelLab::SERVER_ADDRESS + " via "); });
        QVERIFY2(routes == pristine.routes4 && cleaned.routes6 == pristine.routes6 && cleaned.links == pristine.links,
                 qPrintable(both));
        QCOMPARE(meaningOf(cleaned).dns, meaningOf(pristine).dns);
        QCOMPARE(meaningOf(cleaned).pfRules, meaningOf(pristine).pfRules);
    }

    // Only as the child of crashAndRestart: connects, says so, and waits to
    // be killed.
    void crashChild()
    {
        const QString requestFile = qEnvironmentVariable("HALVOREN_CRASH_CHILD");
        if (requestFile.isEmpty())
            QSKIP("runs only as the child of crashAndRestart");
        const int netns = ::open(QFile::encodeName("/run/netns/" + qEnvironmentVariable("HALVOREN_CRASH_CHILD_NETNS"))
                                     .constData(),
                                 O_RDONLY | O_CLOEXEC);
        QVERIFY(netns >= 0);
        QCOMPARE(::setns(netns, CLONE_NEWNET), 0);
        ::close(netns);

        MacOSXAbstractionImpl os;
        QNetworkAccessManager network;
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
        QVERIFY(QFileInfo(labConfiguration + "/configs2.csv").isFile());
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
