// A front end and a back end in two processes over the WebSocket transport,
// on the OpenVPN lab: first a plain front end (a probe process) asks the
// back end of this process to connect; then the application's own front
// end alone, in this process, drives a whole application started with its
// WebSocket back end in a process of its own. Either way the tunnel comes
// up, traffic flows through it, and after the stop the routes, the DNS of
// every service, the LAN blocker and the interfaces are as they were.

#include "support/testsupport.h"

#include "e2e/labbackendservices.h"
#include "e2e/labprerequisites.h"
#include "e2e/openvpnlabrig.h"
#include "e2e/recordedcalls.h"

#include "app/halvorenfrontendmainrunnable.h"
#include "backend/startedvpnprocess.h"
#include "backend/vpnbackendimpl.h"
#include "buildconfig.h"
#include "config/backendsettings.h"
#include "fixtures/labconfiguration.h"
#include "fixtures/modaldialoganswerer.h"
#include "fixtures/testbundle.h"
#include "fixtures/labsnapshot.h"
#include "frontend/qml/qmlguiconnectmodel.h"
#include "frontend/qml/qmlguistatusmodel.h"
#include "frontend/qml/qmlmainwindow.h"
#include "frontend/qml/qmlmainwindowcontroller.h"
#include "messaging/backendmessagefactory.h"
#include "messaging/connectedstate.h"
#include "messaging/disconnectedstate.h"
#include "messaging/frontendmessagefactory.h"
#include "messaging/recorders.h"
#include "messaging/websocketaccesstoken.h"
#include "messaging/websocketserverimpl.h"
#include "model/guisettings.h"
#include "model/loghandleroption.h"
#include "model/serversitedetailslistsholder.h"
#include "platform/macos/macosxabstractionimpl.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebSocket>

#include <csignal>
#include <memory>

namespace {

const int CONNECT_LIMIT = 90000;

using Snapshot = LabSnapshot;
using namespace RecordedCalls;

QMainWindow* findMainWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* window = qobject_cast<QmlMainWindow*>(widget))
            return window;
    }
    return nullptr;
}

} // namespace

class TestWebSocketFrontend : public QObject
{
    Q_OBJECT

    using Rig = OpenVpnLabRig;
    std::unique_ptr<Rig> m_rig;

    void makeRig()
    {
        m_rig = std::make_unique<Rig>();
        m_rig->setUp(LabOpenVpnServer::UDP);
    }

    Snapshot snapshot() { return LabSnapshot::take(m_rig->lab); }

    static bool sameStandinRoutes(const Snapshot& before, const Snapshot& after)
    {
        return meaningOf(before).routes == meaningOf(after).routes;
    }

private slots:
    void initTestCase()
    {
        HALVOREN_LAB_READY({"openvpn", "openvpn-engine"});
    }

    void cleanup()
    {
        m_rig.reset();
        ServerSiteDetailsListsHolder::getServerSiteDetailsListsHolder()->updateServerSiteDetailsLists({});
        TestSupport::clearSettings();
    }

    // The start request of a front end in a second process, over the
    // WebSocket transport, to the back end of this process.
    void fromSecondProcess()
    {
        makeRig();
        Rig& r = *m_rig;
        MacOSXAbstractionImpl os;
        QNetworkAccessManager network;
        LabBackendServices services(os, network);
        FrontendMessageFactory frontendFactory;
        BackendMessageFactory backendFactory;
        WebSocketServerImpl server("HalvorenService", QWebSocketServer::NonSecureMode, QHostAddress::LocalHost, 0,
                                   false, frontendFactory, backendFactory);
        // Owned by the server from here on.
        VpnBackendImpl* backend = services.makeBackend(server.getFrontend()).release();
        server.addBackend(backend);
        // The back end installed the shipped configuration as it started:
        // the lab's goes in after it, and the front ends hear of it.
        r.installConfiguration();
        backend->updateServerList();
        // A start request is read against the server list of the process
        // that receives it. In the application a front end shares the back
        // end's process and keeps that list; here the test keeps it.
        ServerSiteDetailsListsHolder::getServerSiteDetailsListsHolder()->updateServerSiteDetailsLists(
            ServerSiteDetailsLists({LabConfiguration::site().toServerSiteDetails()}));
        const Snapshot before = snapshot();

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString requestFile = dir.filePath("start.json");
        QVERIFY(r.writeStartRequest(requestFile));

        // Started from the test's thread, the probe runs in the client
        // namespace, where the back end listens.
        QProcess probe;
        QList<RecordedCall> calls;
        QByteArray pending;
        connect(&probe, &QProcess::readyReadStandardOutput, this, [&] {
            pending += probe.readAllStandardOutput();
            qsizetype end;
            while ((end = pending.indexOf('\n')) >= 0) {
                const QByteArray line = pending.left(end);
                pending.remove(0, end + 1);
                const qsizetype blank = line.indexOf(' ');
                if (blank > 0)
                    calls.append({QString::fromUtf8(line.left(blank)), QJsonDocument::fromJson(line.mid(blank + 1)).object()});
            }
        });
        probe.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        probe.start(QStringLiteral(HALVOREN_FRONTEND_PROBE), {QString::number(server.serverPort()), requestFile});
        QVERIFY2(probe.waitForStarted(20000), qPrintable(probe.errorString()));
        const auto stopProbe = qScopeGuard([&probe] {
            if (probe.state() != QProcess::NotRunning) {
                probe.kill();
                probe.waitForFinished(20000);
            }
        });
        QVERIFY2(QTest::qWaitFor([&] { return connected(calls); }, CONNECT_LIMIT),
                 qPrintable(operationsOf(calls).join(',')));

        checkOpenVpnConnected(calls, r.lab, *r.server);
        if (QTest::currentTestFailed())
            return;

        probe.write("stop\n");
        QVERIFY(LabBackendServices::waitForStopped(*backend));
        QVERIFY(QTest::qWaitFor([&] { return operationsOf(calls).contains("vpnDisconnectedState"); }, 20000));
        probe.write("quit\n");
        QVERIFY(probe.waitForFinished(20000));
        QCOMPARE(probe.exitCode(), 0);
        // Whatever the tunnel's end still runs on the event loop.
        QTest::qWait(500);
        const Snapshot after = snapshot();
        const QString changed = differences(before, after);
        QVERIFY2(changed.isEmpty(), qPrintable(changed));
        QVERIFY(sameStandinRoutes(before, after));
    }

    // The front end alone in this process drives the whole application,
    // started with its WebSocket back end in a process of its own, through
    // a connect and a disconnect; the back end's listener shuts out a peer
    // without its access token.
    void frontEndAlone()
    {
        makeRig();
        Rig& r = *m_rig;
        const LabOpenVpnServer::Options& options = r.server->options();
        {
            // The lab's configuration stays the installed one when the
            // application starts; the user's credentials are stored.
            QSettings().setValue("config/version", 1000000);
            BackendSettings backendSettings;
            backendSettings.rememberCredentials(options.username, options.password);
            // A first start logs nothing at all: the test reads what the
            // application says on its error output.
            GuiSettings().setLogHandlerOption(*LogHandlerOption::StdErrHandler());
        }

        // The application, from this test's bundle: the set-uid tool there
        // admits it.
        const QString program = TestBundle::path() + "/Contents/MacOS/Brellwick";
        QFile::remove(program);
        QVERIFY(QFile::copy(TestSupport::bundleDir() + "/Contents/MacOS/Brellwick", program));
        const auto removeProgram = qScopeGuard([&program] { QFile::remove(program); });
        QVERIFY(QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner));

        // Started from the test's thread: in the client namespace.
        QProcess application;
        QByteArray log;
        connect(&application, &QProcess::readyReadStandardError, this,
                [&] { log += application.readAllStandardError(); });
        application.setProcessChannelMode(QProcess::SeparateChannels);
        application.start(program, {"--enable-websocket=0"});
        QVERIFY2(application.waitForStarted(20000), qPrintable(application.errorString()));
        const auto stopApplication = qScopeGuard([&application] {
            if (application.state() != QProcess::NotRunning) {
                application.kill();
                application.waitForFinished(20000);
            }
        });
        const QRegularExpression listening("MessagePassingServer Listening - Address: 127\\.0\\.0\\.1 ,  Port: (\\d+)");
        // Up once its own front end has the back end's first state.
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         return (listening.match(QString::fromUtf8(log)).hasMatch()
                                 && log.contains("Daemon::vpndisconnectedState"))
                             || application.state() == QProcess::NotRunning;
                     },
                     CONNECT_LIMIT),
                 log.right(4000).constData());
        QVERIFY2(application.state() == QProcess::Running, log.right(4000).constData());
        const quint16 port = quint16(listening.match(QString::fromUtf8(log)).captured(1).toUInt());
        QVERIFY(port > 0);
        QVERIFY(QFile::exists(WebSocketAccessToken::filePath(port)));

        // A peer without the token: closed for the policy, and logged.
        {
            QWebSocket stranger;
            bool closed = false;
            connect(&stranger, &QWebSocket::disconnected, this, [&] { closed = true; });
            stranger.open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(port)));
            QVERIFY(QTest::qWaitFor([&] { return closed; }, 20000));
            QCOMPARE(stranger.closeCode(), QWebSocketProtocol::CloseCodePolicyViolated);
            QVERIFY(QTest::qWaitFor(
                [&] { return log.contains("WebSocket connection refused from 127.0.0.1 - no valid access token"); },
                20000));
        }
        const Snapshot before = snapshot();

        // The front end alone runs its event loop; the steps below run in
        // it. The back end going away ends it, with the disconnection box.
        HalvorenFrontendMainRunnable frontEnd(QHostAddress::LocalHost, port, false);
        // The disconnection box, and any error box of the back end before
        // it (see below).
        ModalDialogAnswerer answerer;
        for (int i = 0; i < 3; ++i)
            answerer.press(QMessageBox::Ok);
        QString failure;
        QString connectedState;
        Snapshot after;
        QTimer::singleShot(0, this, [&] {
            failure = drive(connectedState, after);
            // SIGTERM: the application ends through its own clean-up run.
            ::kill(pid_t(application.processId()), SIGTERM);
        });
        QTimer guard;
        guard.setSingleShot(true);
        connect(&guard, &QTimer::timeout, this, [] { QCoreApplication::exit(-1); });
        guard.start(4 * CONNECT_LIMIT);
        const int status = frontEnd.run();
        QVERIFY2(failure.isEmpty(), qPrintable(failure + "\napplication log:\n" + QString::fromUtf8(log.right(6000))));
        QCOMPARE(status, 0);
        QVERIFY2(connectedState.contains("\"CONNECTED\""), qPrintable(connectedState));
        QVERIFY2(connectedState.contains(TunnelLab::SERVER_ADDRESS), qPrintable(connectedState));
        QVERIFY2(connectedState.contains(r.server->tunnelAddress().chopped(1)), qPrintable(connectedState));
        const QString changed = differences(before, after);
        QVERIFY2(changed.isEmpty(), qPrintable(changed));
        // The back end that went away: told, then quit. At the tunnel's
        // end the tun manager adds the split routes again through the
        // gateway that is going away; when that loses the race with the
        // device, the back end reports the failed route command, and the
        // front end shows it before.
        QVERIFY(!answerer.seen().isEmpty());
        QCOMPARE(answerer.seen().last().text, HalvorenFrontendMainRunnable::DISCONNECTED_TEXT);
        QCOMPARE(answerer.seen().last().windowTitle, QStringLiteral("Halvoren disconnected"));
        for (const ModalDialogAnswerer::Seen& box : answerer.seen().mid(0, answerer.seen().size() - 1))
            qInfo().noquote() << "box before the disconnection:" << box.windowTitle << "-" << box.text;
        QVERIFY(application.waitForFinished(60000));
        QCOMPARE(application.exitCode(), 0);
        QVERIFY(sameStandinRoutes(before, after));
    }

private:
    // Inside the front end's event loop: connect from the connect screen,
    // wait for the tunnel, ping through it, stop from the status screen,
    // wait for the disconnected state. An error text, or empty.
    QString drive(QString& connectedState, Snapshot& after)
    {
        Rig& r = *m_rig;
        QmlMainWindow* window = nullptr;
        if (!QTest::qWaitFor(
                [&] {
                    window = qobject_cast<QmlMainWindow*>(findMainWindow());
                    return window != nullptr
                        && !ServerSiteDetailsListsHolder::getServerSiteDetailsListsHolder()
                                ->getServerSiteDetailsList()
                                .getServerSiteById(LabConfiguration::SITE_ID)
                                .getId()
                                .isEmpty()
                        && window->controller()->getLastVpnConnectionState().dynamicCast<DisconnectedState>();
                },
                CONNECT_LIMIT))
            return "the front end never showed the lab's site";
        const QSharedPointer<QmlMainWindowController> controller = window->controller();
        controller->getConnectModel()->on_connect_clicked();
        const auto state = [&controller] {
            return controller->getLastVpnConnectionState().dynamicCast<ConnectedState>();
        };
        if (!QTest::qWaitFor(
                [&] { return state() && QJsonDocument(state()->toJsonMessage()).toJson().contains("\"CONNECTED\""); },
                CONNECT_LIMIT))
            return "never connected";
        connectedState = QString::fromUtf8(QJsonDocument(state()->toJsonMessage()).toJson());
        if (!r.lab.pingFromClient(r.server->tunnelAddress()))
            return "no traffic through the tunnel";

        controller->getStatusModel()->emitStopOpenVpn();
        if (!QTest::qWaitFor(
                [&] { return !controller->getLastVpnConnectionState().dynamicCast<DisconnectedState>().isNull(); },
                30000))
            return "never disconnected";
        // Whatever the tunnel's end still runs in the back end.
        QTest::qWait(1000);
        after = snapshot();
        return QString();
    }
};

HALVOREN_BUNDLED_TEST_MAIN(TestWebSocketFrontend)
#include "tst_websocketfrontend.moc"
