/*
 * Exercises how the desktop application quits while a VPN may be running, and how its background
 * listeners handle back-end events. Most tests join a server and a client in one process: an event
 * sent through the server's front-end side reaches the listeners in the client's dispatcher, and a
 * request made by the closer comes back to a recording back end. Quitting is started from inside a
 * running event loop, and the loop's exit code shows whether the quit finished or a guard timer
 * cut it off. The warning setting and the site and proxy lists are shared by the whole process, so
 * tests set them before relying on them.
 */
#include "support/testsupport.h"

#include "app/daemonfrontendcloser.h"
#include "app/daemonfrontendrunnable.h"
#include "app/daemonvpnfrontend.h"
#include "fixtures/logcapture.h"
#include "fixtures/modaldialoganswerer.h"
#include "messaging/directclientimpl.h"
#include "messaging/directserverimpl.h"
#include "messaging/recorders.h"
#include "messaging/samples.h"
#include "messaging/websocketclientimpl.h"
#include "messaging/websocketserverimpl.h"
#include "model/guisettings.h"
#include "model/serversitedetailslistsholder.h"
#include "model/stealthproxyinfolistholder.h"
#include "web/whatismylocation.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTimer>
#include <QWidget>

namespace {
// A location client that never reaches anything.
struct NowhereLocation {
    // Declared before the location client, which keeps to this order: members are built top down
    // and destroyed bottom up, so the pointer passed below is valid at construction and
    // destruction alike.
    QNetworkAccessManager manager;
    WhatIsMyLocation location{&manager, QStringLiteral("HalvorenDesktop"), SemVer(QStringLiteral("1.0.0")),
                              QStringLiteral("http://127.0.0.1:1/cgi-bin/whatismylocation.pl")};
};

// The in-process transport with a recording back end and a closer on the
// front-end side, as the application attaches it.
struct DirectSetup {
    // The order of these members matters: the client is built on the server, and the closer, built
    // from the client's parts, is released before either of them.
    DirectServerImpl server;
    DirectClientImpl client{server};
    // The pointer is kept so that a test can read `operations()` and set `onCall` after the server
    // has been given the back end.
    RecordingBackend* backend = new RecordingBackend;
    QSharedPointer<DaemonFrontendCloser> closer;

    // The closer comes last because it needs the client's back end for its requests and the
    // client's dispatcher to empty on quitting. Adding it to that same dispatcher is what lets it
    // hear the events sent below. The member holds its own shared reference, so tests can still
    // query the closer once the dispatcher is empty.
    DirectSetup()
    {
        server.addBackend(backend);
        client.connect();
        closer.reset(new DaemonFrontendCloser(client.getBackend(), client.getFrontendDispatcher(),
                                              DaemonFrontendCloser::STILL_ACTIVE_TEXT,
                                              DaemonFrontendCloser::STILL_ACTIVE_INFORMATIVE_TEXT));
        client.getFrontendDispatcher().add(closer);
    }
    // Sent through the server rather than to the closer directly, so the event takes the whole
    // path through transport and dispatcher.
    void connected() { server.getFrontend().vpnConnectionState(Samples::connectedState()); }
    void disconnected()
    {
        server.getFrontend().vpnDisconnectedState(DisconnectedState(Samples::parameters(), false));
    }
    void terminated() { server.getFrontend().vpnTerminated(VpnTerminationReport(Samples::parameters())); }
};

// Runs `quit` inside the application's event loop, as a slot would, and
// gives the loop's exit code; -1 when nothing ended it within `limitMs`.
int runInEventLoop(const std::function<void()>& quit, int limitMs = 20000)
{
    // The zero timer delays `quit` until `exec()` is running; an exit requested before the loop
    // has started would have no effect, and the loop would then run until the guard fires.
    QTimer::singleShot(0, quit);
    // Being local, the guard dies with this call and can't end the loop of a later test.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, []() { QCoreApplication::exit(-1); });
    guard.start(limitMs);
    return QCoreApplication::exec();
}
} // namespace

class TestDaemons : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_config;

private slots:
    // Runs once, before the first test. The directory is a member so that it outlives every test
    // that uses the samples installed in it.
    void initTestCase()
    {
        QVERIFY(m_config.isValid());
        Samples::install(m_config);
    }

    // Runs before each test and each data row, which undoes the switch-off some tests make and
    // keeps them independent of their order.
    void init()
    {
        GuiSettings().setStillActiveWarningEnable(true);
    }

    // The flag follows connected and disconnected states only.
    void vpnActiveFlag()
    {
        DirectSetup setup;
        QVERIFY(!setup.closer->isVpnActive());
        setup.connected();
        QVERIFY(setup.closer->isVpnActive());
        // Both events arrive while the flag is true, and the single check after them shows that
        // neither clears it. A termination alone therefore leaves the VPN counted as active.
        setup.server.getFrontend().vpnStartupProgress(VpnStartupProgress(
            Samples::parameters(), VpnStartupProgress::INIT_CONNECTION, VpnStartupProgress::ProgressState::Init));
        setup.terminated();
        QVERIFY(setup.closer->isVpnActive());
        setup.disconnected();
        QVERIFY(!setup.closer->isVpnActive());
    }

    void quitWithoutVpnAsksNothing()
    {
        // No answer is queued, so a dialog that did appear would show up in the counts checked at
        // the end.
        ModalDialogAnswerer answerer;
        DirectSetup setup;
        QWidget window;
        window.show();
        const int code = runInEventLoop([&]() { setup.closer->onAskAndExitApplication(&window); });
        QCOMPARE(code, 0);
        QVERIFY(setup.backend->operations().isEmpty());
        QVERIFY(!window.isVisible());
        // Quitting also detaches the listeners, the closer among them.
        QVERIFY(setup.client.getFrontendDispatcher().isEmpty());
        QCOMPARE(answerer.seen().size(), 0);
        QCOMPARE(answerer.unexpectedCount(), 0);
    }

    void quitQuestionNoKeepsEverything()
    {
        ModalDialogAnswerer answerer;
        answerer.press(QMessageBox::No);
        DirectSetup setup;
        setup.connected();
        QWidget window;
        window.show();
        // Called without an event loop: the modal question runs its own until it is answered, and
        // after No the call simply returns. The answer has to be queued beforehand, since nothing
        // after this line runs while the box is open.
        setup.closer->onAskAndExitApplication(&window);
        QCOMPARE(answerer.seen().size(), 1);
        QCOMPARE(answerer.seen().at(0).text, QStringLiteral("Halvoren is still active."));
        QCOMPARE(answerer.seen().at(0).informativeText, QStringLiteral("Do you really want to quit?"));
        QCOMPARE(answerer.seen().at(0).standardButtons, QMessageBox::Yes | QMessageBox::No);
        QVERIFY(setup.backend->operations().isEmpty());
        QVERIFY(window.isVisible());
        QVERIFY(!setup.client.getFrontendDispatcher().isEmpty());
    }

    // Yes (or no question at all): one stop, and the loop ends only once
    // the back end has answered with the disconnected state.
    void quitWithVpnStopsAndWaits_data()
    {
        QTest::addColumn<bool>("warning");
        QTest::newRow("question answered Yes") << true;
        QTest::newRow("warning off") << false;
    }
    void quitWithVpnStopsAndWaits()
    {
        QFETCH(bool, warning);
        // Overrides the value set by `init()`, for this row only.
        GuiSettings().setStillActiveWarningEnable(warning);
        ModalDialogAnswerer answerer;
        if (warning) {
            answerer.press(QMessageBox::Yes);
        }
        DirectSetup setup;
        setup.connected();
        bool answered = false;
        setup.backend->onCall = [&](const QString& operation) {
            if (operation == QStringLiteral("stopVPN")) {
                // The answer comes 300 ms after the request, when `stopVPN` has long returned. A
                // quit that didn't wait would end the loop with `answered` still false, and the
                // check below would fail.
                QTimer::singleShot(300, [&]() {
                    answered = true;
                    setup.disconnected();
                });
            }
        };
        QWidget window;
        window.show();
        const int code = runInEventLoop([&]() { setup.closer->onAskAndExitApplication(&window); });
        QCOMPARE(code, 0);
        QCOMPARE(setup.backend->operations(), QStringList{QStringLiteral("stopVPN")});
        QVERIFY(answered);
        QVERIFY(!window.isVisible());
        QVERIFY(setup.client.getFrontendDispatcher().isEmpty());
        QCOMPARE(answerer.seen().size(), warning ? 1 : 0);
        QCOMPARE(answerer.unexpectedCount(), 0);
    }

    // A termination without a disconnected state, and a back end that never
    // answers, no longer leave the quit waiting for ever.
    void quitWaitEndsWithoutDisconnectedState_data()
    {
        QTest::addColumn<bool>("terminate");
        QTest::addColumn<QString>("reason");
        QTest::newRow("termination") << true << QStringLiteral("termination");
        QTest::newRow("time-out") << false << QStringLiteral("time-out");
    }
    void quitWaitEndsWithoutDisconnectedState()
    {
        QFETCH(bool, terminate);
        QFETCH(QString, reason);
        GuiSettings().setStillActiveWarningEnable(false);
        LogCapture log;
        DirectSetup setup;
        // Each row leaves one way out. With termination the limit is 60,000 ms, beyond the loop's
        // 20,000 ms guard, so only the event sent after 100 ms can give exit code 0. In the other
        // row nothing answers, and the 300 ms limit has to end the wait.
        setup.closer->setQuitWaitTimeout(terminate ? 60000 : 300);
        setup.connected();
        setup.backend->onCall = [&](const QString& operation) {
            if (operation == QStringLiteral("stopVPN") && terminate) {
                QTimer::singleShot(100, [&]() { setup.terminated(); });
            }
        };
        QElapsedTimer elapsed;
        elapsed.start();
        // There is no window to close here; the quit accepts a null one.
        const int code = runInEventLoop([&]() { setup.closer->onAskAndExitApplication(nullptr); });
        QCOMPARE(code, 0);
        QVERIFY(elapsed.elapsed() < 20000);
        QCOMPARE(setup.backend->operations(), QStringList{QStringLiteral("stopVPN")});
        // Exactly one line with the expected reason shows which route ended the wait, which the
        // exit code alone can't tell.
        QCOMPARE(log.matching(QStringLiteral("quit goes on after the ") + reason).size(), 1);
    }

    // The direct transport answers inside stopVPN: nothing is left to wait
    // for.
    void quitWithSynchronousAnswer()
    {
        GuiSettings().setStillActiveWarningEnable(false);
        DirectSetup setup;
        setup.connected();
        // The disconnected state arrives while the closer is still inside its own `stopVPN` call.
        // A wait that began listening only after that call would have missed it.
        setup.backend->onCall = [&](const QString& operation) {
            if (operation == QStringLiteral("stopVPN")) {
                setup.disconnected();
            }
        };
        QElapsedTimer elapsed;
        elapsed.start();
        QCOMPARE(runInEventLoop([&]() { setup.closer->onAskAndExitApplication(nullptr); }), 0);
        QVERIFY(elapsed.elapsed() < 10000);
    }

    // Over a WebSocket, a back end that goes away while the quit waits ends
    // the wait: the runnable hears of it from the transport.
    void quitWaitEndsWithLossOfTransport()
    {
        GuiSettings().setStillActiveWarningEnable(false);
        LogCapture log;
        FrontendMessageFactory frontendFactory;
        BackendMessageFactory backendFactory;
        // Port 0 lets the system choose a free port, which the client then reads from
        // `serverPort()`.
        WebSocketServerImpl server(QStringLiteral("HalvorenService"), QWebSocketServer::NonSecureMode,
                                   QHostAddress::LocalHost, 0, false, frontendFactory, backendFactory);
        auto* backend = new RecordingBackend;
        server.addBackend(backend);
        backend->onCall = [&](const QString& operation) {
            if (operation == QStringLiteral("stopVPN")) {
                // The connection is dropped without any disconnected state, so the closer can't
                // learn of the end from an event.
                server.disconnect();
            }
        };
        WebSocketClientImpl client(frontendFactory, backendFactory, QHostAddress::LocalHost, server.serverPort(),
                                   WebSocketClientImpl::CONNECTION_TIMEOUT_MSEC, QWebSocketServer::NonSecureMode);
        NowhereLocation location;
        DaemonFrontendRunnable runnable(client, location.location);
        QObject::connect(&client, &WebSocketClientImpl::disconnected, &runnable,
                         &DaemonFrontendRunnable::onTransportLost);
        // The connected state is sent only once the client is there to receive it; it makes the
        // closer count the VPN as active, without which the quit would have nothing to stop.
        QObject::connect(&client, &WebSocketClientImpl::connected, [&]() {
            server.getFrontend().vpnConnectionState(Samples::connectedState());
        });
        // `run()` blocks below, so the quit has to be started from a timer. The closer may still
        // be null at the first ticks, and its flag turns true only after the event has crossed the
        // socket.
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&]() {
            if (runnable.closer() != nullptr && runnable.closer()->isVpnActive()) {
                // Stopped before quitting, because the flag stays true during the wait and another
                // tick would ask again.
                poll.stop();
                runnable.closer()->onAskAndExitApplication(nullptr);
            }
        });
        poll.start(20);
        QTimer guard;
        QObject::connect(&guard, &QTimer::timeout, []() { QCoreApplication::exit(-1); });
        guard.start(30000);
        client.connect();
        QCOMPARE(runnable.run(), 0);
        QCOMPARE(backend->operations(), QStringList{QStringLiteral("stopVPN")});
        QCOMPARE(log.matching(QStringLiteral("quit goes on after the loss of the back end")).size(), 1);
    }

    void exitWithoutAsking()
    {
        // The VPN is active, yet `exitApplication()` neither stops it nor waits: it detaches the
        // listeners and ends the loop.
        DirectSetup setup;
        setup.connected();
        QCOMPARE(runInEventLoop([&]() { setup.closer->exitApplication(); }), 0);
        QVERIFY(setup.backend->operations().isEmpty());
        QVERIFY(setup.client.getFrontendDispatcher().isEmpty());
    }

    void runnableWithoutCloserStillQuits()
    {
        LogCapture log;
        DirectServerImpl server;
        DirectClientImpl client(server);
        NowhereLocation location;
        // The client is never connected and `run()` is not called, so no closer has been attached.
        // The exit then has to end the loop by itself, after logging the error.
        DaemonFrontendRunnable runnable(client, location.location);
        QCOMPARE(runInEventLoop([&]() { runnable.onExitApplication(); }), 0);
        QCOMPARE(log.matching(QStringLiteral("Error, no frontend of type DaemonFrontendCloser found!")).size(), 1);
    }

    // The daemon keeps the process-wide lists whether or not a window
    // exists.
    void daemonKeepsTheLists()
    {
        NowhereLocation location;
        DaemonVpnFrontend daemon(location.location);
        // Both holders are process-wide and may carry lists from earlier, so they are emptied
        // first; what is found later must come from the daemon.
        ServerSiteDetailsListsHolder::getServerSiteDetailsListsHolder()->updateServerSiteDetailsLists(
            ServerSiteDetailsLists());
        StealthProxyInfoListHolder::getStealthProxyInfoListHolder()->updateStealthProxyInfoList(
            StealthProxyInfoList());
        // The sample call is applied to the daemon itself, with no transport between.
        Samples::frontendCalls().value(QStringLiteral("newConfigDownloaded"))(daemon);
        QCOMPARE(ServerSiteDetailsListsHolder::getServerSiteDetailsListsHolder()->getServerSiteDetailsList().size(),
                 Samples::lists().size());
        QCOMPARE(StealthProxyInfoListHolder::getStealthProxyInfoListHolder()->stealthProxyInfoList.toJson(),
                 Samples::proxies().toJson());

        // This state is built without lists, and the daemon stores that too: the lists become
        // empty instead of keeping their last content.
        daemon.vpnDisconnectedState(DisconnectedState(Samples::parameters(), false));
        QCOMPARE(ServerSiteDetailsListsHolder::getServerSiteDetailsListsHolder()->getServerSiteDetailsList().size(),
                 0);
        QVERIFY(StealthProxyInfoListHolder::getStealthProxyInfoListHolder()->stealthProxyInfoList.toJson().isEmpty());
    }

    // Every event is logged, by both daemons, under their own names.
    void everyEventIsLogged()
    {
        LogCapture log;
        DirectSetup setup;
        NowhereLocation location;
        // A second listener beside the closer, so each event sent once through the server must
        // reach both.
        setup.client.getFrontendDispatcher().add(QSharedPointer<VpnFrontend>(new DaemonVpnFrontend(location.location)));
        // Kept in a variable so that `begin()` and `end()` belong to the same map.
        const auto calls = Samples::frontendCalls();
        for (auto call = calls.begin(); call != calls.end(); ++call) {
            call.value()(setup.server.getFrontend());
        }
        for (const QString& name :
             {QStringLiteral("vpndisconnectedState"), QStringLiteral("vpnStartupProgress - "),
              QStringLiteral("vpnStartupResult"), QStringLiteral("vpnConnectionState"), QStringLiteral("error - "),
              QStringLiteral("fatalError - "), QStringLiteral("vpnTerminated"),
              QStringLiteral("dismissFrontendMessage - id "), QStringLiteral("vpnPasswordRequest - authRetry "),
              QStringLiteral("byteCount"), QStringLiteral("newConfigDownloaded"),
              QStringLiteral("advertisement")}) {
            // The class prefix keeps the two apart: "Daemon::" does not occur within
            // "DaemonFrontendCloser::", so one listener's line can't satisfy the check for the
            // other. The names are matched as logged, including the small d in
            // "vpndisconnectedState".
            QVERIFY2(!log.matching(QStringLiteral("DaemonFrontendCloser::") + name).isEmpty(), qPrintable(name));
            QVERIFY2(!log.matching(QStringLiteral("Daemon::") + name).isEmpty(), qPrintable(name));
        }
        QVERIFY(!log.matching(QStringLiteral("Daemon::advertisement - Announcement: ")).isEmpty());
        QVERIFY(!log.matching(QStringLiteral(" - failed to start flag:  true")).isEmpty());
        // The closer never logs what the account password is.
        for (const QString& line : log.messages()) {
            QVERIFY2(!line.contains(QStringLiteral("s3cret")), qPrintable(line));
        }
    }
};

// The moc output is included after this because the `Q_OBJECT` class is defined in a source file,
// not in a header.
HALVOREN_TEST_MAIN(TestDaemons)
#include "tst_daemons.moc"
