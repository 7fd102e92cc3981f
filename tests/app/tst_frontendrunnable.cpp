#include "support/testsupport.h"

#include "app/daemonfrontendcloser.h"
#include "app/halvorenfrontendmainrunnable.h"
#include "app/halvorenfrontendrunnable.h"
#include "backend/dnsstack.h"
#include "config/backendsettings.h"
#include "config/webconfigsource.h"
#include "fixtures/listenercrowd.h"
#include "fixtures/logcapture.h"
#include "fixtures/modaldialoganswerer.h"
#include "fixtures/neutralosabstraction.h"
#include "fixtures/nobodyhome.h"
#include "fixtures/serversiterecords.h"
#include "fixtures/standinnamespace.h"
#include "frontend/qml/qmlmainwindow.h"
#include "frontend/widgets/trayicon.h"
#include "messaging/directclientimpl.h"
#include "messaging/directserverimpl.h"
#include "messaging/backendmessagefactory.h"
#include "messaging/disconnectedstate.h"
#include "messaging/frontendmessagefactory.h"
#include "messaging/recorders.h"
#include "messaging/samples.h"
#include "messaging/websocketserverimpl.h"
#include "model/dnslistentry.h"
#include "model/dnspreferenceaction.h"
#include "model/guisettings.h"
#include "model/serversitedetailslistsholder.h"
#include "model/userstatistics.h"
#include "web/halvorenapiclient.h"
#include "web/lifecycleclient.h"
#include "web/whatismyip.h"
#include "web/whatismylocation.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QSettings>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>

#include <memory>
#include <vector>

#include <sys/fsuid.h>
#include <unistd.h>

// The GUI front end on an in-process transport over a recording back end:
// what start-up attaches, how windows and the tray icon come and go, the
// start-up warnings and the connection at launch.

namespace {
const QString NOWHERE = QStringLiteral("https://127.0.0.1:1/");

class DockRecordingOs : public NeutralOsAbstraction
{
public:
    QStringList dock;
    void showDockIcon() override { dock.append(QStringLiteral("show")); }
    void hideDockIcon() override { dock.append(QStringLiteral("hide")); }
};

struct Rig {
    DockRecordingOs os;
    DnsStack dnsStack{os};
    QNetworkAccessManager network;
    LifeCycleClient lifeCycle{&network, "HalvorenDesktop", SemVer("1.0.0"), NOWHERE, "salt", QString()};
    WebConfigSource configSource{&network, "HalvorenDesktop", SemVer("1.0.0"), NOWHERE};
    WhatIsMyLocation location{&network, "HalvorenDesktop", SemVer("1.0.0"), NOWHERE};
    WhatIsMyIp whatIsMyIp{&network, "HalvorenDesktop", SemVer("1.0.0"), NOWHERE};
    HalvorenAPIClient api{NOWHERE, &network, "HalvorenDesktop", "1.0.0"};
    DirectServerImpl server;
    DirectClientImpl client{server};
    RecordingBackend* backend = new RecordingBackend;
    std::unique_ptr<HalvorenFrontendRunnable> runnable;

    explicit Rig(bool multiWindows = false)
    {
        server.addBackend(backend);
        client.connect();
        runnable = std::make_unique<HalvorenFrontendRunnable>(client, os, dnsStack, &network, lifeCycle, configSource,
                                                              location, whatIsMyIp, api);
        if (multiWindows) {
            runnable->setMultiWindows();
        }
    }
    ~Rig()
    {
        client.getFrontendDispatcher().clear();
        runnable.reset();
        // Released windows go with deleteLater.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QList<QSharedPointer<VpnFrontend>> frontends() { return client.getFrontendDispatcher().frontends(); }
};

} // namespace

class TestFrontendRunnable : public QObject
{
    Q_OBJECT

    // Runs the front end alone, pressing OK in every box it shows, with a
    // minute's guard against a run that never ends; its exit code, and the
    // boxes in `seen`.
    static int runPressingOk(HalvorenFrontendMainRunnable& runnable, QList<ModalDialogAnswerer::Seen>& seen)
    {
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, []() { QCoreApplication::exit(-1); });
        guard.start(60000);
        ModalDialogAnswerer answerer;
        answerer.press(QMessageBox::Ok);
        const int code = runnable.run();
        seen = answerer.seen();
        return code;
    }

private slots:
    void init()
    {
        TestSupport::clearSettings();
        ServerSiteDetailsListsHolder::getServerSiteDetailsListsHolder()->updateServerSiteDetailsLists(
            ServerSiteDetailsLists());
    }

    void macOSVersion_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("passes");
        QTest::newRow("10.15.4") << "10.15.4" << false;
        QTest::newRow("10.15") << "10.15" << false;
        QTest::newRow("10.14.6") << "10.14.6" << false;
        QTest::newRow("10.15.5") << "10.15.5" << true;
        QTest::newRow("10.16") << "10.16" << true;
        QTest::newRow("11.2") << "11.2" << true;
        QTest::newRow("bare 12") << "12" << true;
        QTest::newRow("10.15.x") << "10.15.x" << false;
        QTest::newRow("10.15.5.1") << "10.15.5.1" << false;
        QTest::newRow("empty") << "" << false;
    }
    void macOSVersion()
    {
        QFETCH(QString, version);
        QFETCH(bool, passes);
        QCOMPARE(HalvorenFrontendRunnable::isMacOSVersionRequiringAdminPasswordCheck(version), passes);
    }

    // The order of attachment: closer, daemon front end, tray icon, window.
    void startAttachesEverything()
    {
        Rig rig;
        rig.runnable->startFrontend();
        const auto frontends = rig.frontends();
        QCOMPARE(frontends.size(), 4);
        QVERIFY(dynamic_cast<DaemonFrontendCloser*>(frontends.at(0).data()));
        QVERIFY(dynamic_cast<TrayIcon*>(frontends.at(2).data()));
        QVERIFY(dynamic_cast<QmlMainWindow*>(frontends.at(3).data()));
        QVERIFY(rig.runnable->mainWindows().first()->view()->isVisible());
        QCOMPARE(rig.os.dock, QStringList{"show"});
        QVERIFY(!QGuiApplication::quitOnLastWindowClosed());
    }

    void hiddenFromDockAndStartedMinimized()
    {
        GuiSettings settings;
        settings.setHideFromDock(true);
        settings.setTrayIconEnabled(true);
        settings.setStartMinimized(true);
        Rig rig;
        rig.runnable->startFrontend();
        QCOMPARE(rig.os.dock, QStringList{"hide"});
        if (settings.shouldStartMinimized()) {
            QCOMPARE(rig.runnable->mainWindowCount(), 0);
            QVERIFY(rig.runnable->hasTrayIcon());
            rig.runnable->showMainWindow();
        }
        QCOMPARE(rig.runnable->mainWindowCount(), 1);
    }

    void oneWindowWithoutMultiWindows()
    {
        Rig rig;
        rig.runnable->startFrontend();
        rig.runnable->createNewMainWindow();
        QCOMPARE(rig.runnable->mainWindowCount(), 1);
        // Rebuilding replaces it.
        QmlMainWindow* first = rig.runnable->mainWindows().first();
        rig.runnable->closeQmlAndCreateNewWindow(first);
        QCOMPARE(rig.runnable->mainWindowCount(), 1);
        QVERIFY(rig.runnable->mainWindows().first() != first);
    }

    void multiWindows()
    {
        Rig rig(true);
        rig.runnable->startFrontend();
        rig.runnable->createNewMainWindow();
        QCOMPARE(rig.runnable->mainWindowCount(), 2);
        QmlMainWindow* second = rig.runnable->mainWindows().at(1);
        // With two windows, closing one only removes that one.
        rig.runnable->detachQmlWindow(rig.runnable->mainWindows().first());
        QCOMPARE(rig.runnable->mainWindows(), QList<QmlMainWindow*>{second});
    }

    // The last window closed without close-to-tray while a VPN runs: the
    // closer asks.
    void closingTheLastWindowAsks()
    {
        Rig rig;
        rig.runnable->startFrontend();
        rig.server.getFrontend().vpnConnectionState(Samples::connectedState());
        ModalDialogAnswerer answerer;
        answerer.press(QMessageBox::No);
        rig.runnable->detachQmlWindow(rig.runnable->mainWindows().first());
        QCOMPARE(answerer.seen().size(), 1);
        QCOMPARE(answerer.seen().first().text, DaemonFrontendCloser::STILL_ACTIVE_TEXT);
        QCOMPARE(rig.runnable->mainWindowCount(), 1);
    }

    // Close-to-tray with a visible tray icon: the window goes, nothing is
    // asked, and the process stays.
    void closingToTheTray()
    {
        GuiSettings settings;
        settings.setTrayIconEnabled(true);
        settings.setCloseToTray(true);
        if (!settings.shouldCloseToTray()) {
            QSKIP("no system tray on this platform");
        }
        Rig rig;
        rig.runnable->startFrontend();
        rig.runnable->showTrayIcon();
        if (!rig.runnable->isTrayIconVisible()) {
            QSKIP("no system tray on this platform");
        }
        ModalDialogAnswerer answerer;
        rig.runnable->detachQmlWindow(rig.runnable->mainWindows().first());
        QCOMPARE(rig.runnable->mainWindowCount(), 0);
        QVERIFY(answerer.seen().isEmpty());
    }

    // A visible window is toggled away; without a tray icon left the
    // process ends.
    void toggleRemovesVisibleWindows()
    {
        Rig rig;
        rig.runnable->startFrontend();
        rig.runnable->toggleMainWindowVisibility();
        QCOMPARE(rig.runnable->mainWindowCount(), 0);
        QVERIFY(rig.runnable->hasTrayIcon());
        rig.runnable->toggleMainWindowVisibility();
        QCOMPARE(rig.runnable->mainWindowCount(), 1);

        // The tray icon gone too: the next toggle quits through the closer.
        rig.client.getFrontendDispatcher().remove(rig.frontends().at(2));
        QVERIFY(!rig.runnable->hasTrayIcon());
        QTimer::singleShot(0, rig.runnable.get(), &HalvorenFrontendRunnable::toggleMainWindowVisibility);
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, []() { QCoreApplication::exit(-1); });
        guard.start(20000);
        QCOMPARE(QCoreApplication::exec(), 0);
        QVERIFY(rig.client.getFrontendDispatcher().isEmpty());
    }

    void exitWithoutCloser()
    {
        Rig rig;
        LogCapture log;
        QTimer::singleShot(0, rig.runnable.get(), &HalvorenFrontendRunnable::onExitApplication);
        QCOMPARE(QCoreApplication::exec(), 0);
        QCOMPARE(log.matching("Error, no frontend of type DaemonFrontendCloser found!").size(), 1);
    }

    void startupWarnings_data()
    {
        QTest::addColumn<bool>("onStartCustom");
        QTest::addColumn<bool>("version7");
        QTest::addColumn<bool>("version8");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("none") << false << false << false << QStringList{};
        QTest::newRow("legacy DNS") << true << false << false
                                    << QStringList{HalvorenFrontendRunnable::LEGACY_DNS_STACK_WARNING};
        QTest::newRow("both migrations")
            << false << true << true
            << QStringList{HalvorenFrontendRunnable::LEGACY_DNS_RECOVERY_WARNING,
                           HalvorenFrontendRunnable::OBSOLETE_IKS_WARNING};
    }
    void startupWarnings()
    {
        QFETCH(bool, onStartCustom);
        QFETCH(bool, version7);
        QFETCH(bool, version8);
        QFETCH(QStringList, texts);
        if (onStartCustom) {
            BackendSettings().setDnsPreferenceActionOnStart(
                DnsPreferenceAction::getDnsPreferenceActionCustom(DnsListEntry()));
        }
        {
            QSettings raw;
            if (version7) {
                raw.setValue(QStringLiteral("dns/migrationFromAskOnStartWasDone"), true);
            }
            if (version8) {
                raw.setValue(QStringLiteral("preferences/migrationFromIKSWasDone"), true);
            }
        }
        Rig rig;
        ModalDialogAnswerer answerer;
        for (int i = 0; i < texts.size(); ++i) {
            answerer.press(QMessageBox::Ok);
        }
        rig.runnable->startFrontend();
        QStringList seen;
        for (const ModalDialogAnswerer::Seen& box : answerer.seen()) {
            seen.append(box.text);
            QCOMPARE(box.standardButtons, QMessageBox::StandardButtons(QMessageBox::Ok));
        }
        QCOMPARE(seen, texts);
        // Shown once: the flags are gone.
        QVERIFY(!GuiSettings().wasMigrationFromVersion7Necessary());
        QVERIFY(!GuiSettings().wasMigrationFromVersion8Necessary());
    }

    void connectAtLaunchWithoutServers()
    {
        BackendSettings().setAutoConnectOnStartup(true);
        Rig rig;
        LogCapture log;
        rig.runnable->connectAtLaunchIfNecessary(rig.client.getBackend(), rig.os);
        QCOMPARE(log.matching("Warning: server not found, maybe the server is out of date. Server ID: USA-Dallas")
                     .size(),
                 1);
        QVERIFY(!rig.backend->operations().contains("startVPN"));
    }

    void connectAtLaunchOff()
    {
        ServerSiteRecords::publish({ServerSiteRecords::site("USA", "Dallas")});
        Rig rig;
        rig.runnable->connectAtLaunchIfNecessary(rig.client.getBackend(), rig.os);
        QVERIFY(rig.backend->calls.isEmpty());
    }

    // The nearest site is the one started and counted.
    void connectAtLaunchToTheNearestSite()
    {
        ServerSiteRecords::Options berlin;
        berlin.location = GeoLocation(52.5, 13.4, "DE");
        ServerSiteRecords::Options dallas;
        dallas.location = GeoLocation(32.8, -96.8, "US");
        ServerSiteRecords::publish({ServerSiteRecords::site("USA", "Dallas", dallas),
                                    ServerSiteRecords::site("DEU", "Berlin", berlin)});
        BackendSettings().setAutoConnectOnStartup(true);
        GuiSettings().setMyLocation(GeoLocation(48.1, 11.6, "DE"));
        Rig rig;
        rig.runnable->connectAtLaunchIfNecessary(rig.client.getBackend(), rig.os);
        QCOMPARE(rig.backend->operations(), QStringList{"startVPN"});
        const QByteArray payload = QJsonDocument(rig.backend->calls.first().data).toJson(QJsonDocument::Compact);
        QVERIFY2(payload.contains("DEU-Berlin"), payload.constData());
        QVERIFY(!payload.contains("USA-Dallas"));
    }

    // The front end alone on a WebSocket to a back end: the back end's
    // replies reach it, and losing the back end tells the user, then quits.
    void frontEndAloneLosesTheBackEnd()
    {
        FrontendMessageFactory frontendFactory;
        BackendMessageFactory backendFactory;
        WebSocketServerImpl server(QStringLiteral("HalvorenService"), QWebSocketServer::NonSecureMode,
                                   QHostAddress::LocalHost, 0, false, frontendFactory, backendFactory);
        server.addBackend(new RecordingBackend);
        HalvorenFrontendMainRunnable runnable(QHostAddress::LocalHost, server.serverPort(), false);

        // The back end tells its state until the front end has it, then goes
        // away. Only to a front end attached: one that is admitted later is
        // told the stored state first and the stored configuration (none
        // here) after it.
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&]() {
            if (!server.hasFrontendAttached()) {
                return;
            }
            if (ServerSiteDetailsListsHolder::getServerSiteDetailsListsHolder()->getServerSiteDetailsList().isEmpty()) {
                server.getFrontend().vpnDisconnectedState(DisconnectedState(
                    Samples::parameters(), false, QString(), QString(), false, Samples::lists(), Samples::proxies()));
                return;
            }
            poll.stop();
            server.disconnect();
        });
        poll.start(50);
        QList<ModalDialogAnswerer::Seen> seen;
        QCOMPARE(runPressingOk(runnable, seen), 0);
        QCOMPARE(ServerSiteDetailsListsHolder::getServerSiteDetailsListsHolder()
                     ->getServerSiteDetailsList()
                     .getAllServers()
                     .size(),
                 2);
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen.first().text, HalvorenFrontendMainRunnable::DISCONNECTED_TEXT);
        QCOMPARE(seen.first().windowTitle, QStringLiteral("Halvoren disconnected"));
        QVERIFY(seen.first().informativeText.isEmpty());
    }

    // A back end that ends without closing the socket (killed, crashed):
    // the peer closing comes as a socket error before the disconnection,
    // and it is still the disconnection box.
    void frontEndAloneBackEndGoesAbruptly()
    {
        QWebSocketServer server(QStringLiteral("HalvorenService"), QWebSocketServer::NonSecureMode);
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        QObject::connect(&server, &QWebSocketServer::newConnection, [&server]() {
            QWebSocket* socket = server.nextPendingConnection();
            // The handshake's answer out, then no close frame: the
            // connection just ends.
            socket->flush();
            socket->abort();
            socket->deleteLater();
        });
        HalvorenFrontendMainRunnable runnable(QHostAddress::LocalHost, server.serverPort(), false);
        QList<ModalDialogAnswerer::Seen> seen;
        QCOMPARE(runPressingOk(runnable, seen), 0);
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen.first().text, HalvorenFrontendMainRunnable::DISCONNECTED_TEXT);
        QCOMPARE(seen.first().windowTitle, QStringLiteral("Halvoren disconnected"));
    }

    void frontEndAloneWithoutBackEnd()
    {
        // A port nobody listens on.
        quint16 port = 0;
        {
            QTcpServer holder;
            QVERIFY(holder.listen(QHostAddress::LocalHost, 0));
            port = holder.serverPort();
        }
        HalvorenFrontendMainRunnable runnable(QHostAddress::LocalHost, port, true);
        QList<ModalDialogAnswerer::Seen> seen;
        QCOMPARE(runPressingOk(runnable, seen), 0);
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen.first().text, QStringLiteral("Connection error with Halvoren Service."));
        QCOMPARE(seen.first().informativeText, QStringLiteral("See the log for more details."));
        QCOMPARE(seen.first().windowTitle, QStringLiteral("Halvoren error"));
    }

    // A listener of another user on the port the front end alone is given,
    // at any address of this machine: refused before a byte goes out, told
    // as a failed connection. A listener of its own user there is reached,
    // and none of another user's on the same port at the addresses `beside`.
    // "::" listens on IPv6 alone, "any" on both families at once. With a
    // crowd, another user's process listens on the port at that many other
    // loopback addresses (127.0.1.0 upward) as well, in both cases.
    void frontEndAloneRefusesAnotherUsersListener_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("listening");
        QTest::addColumn<QStringList>("beside");
        QTest::addColumn<int>("crowd");
        QTest::newRow("loopback") << "127.0.0.1" << "127.0.0.1" << QStringList{} << 0;
        QTest::newRow("loopback, 5,000 at other loopback addresses") << "127.0.0.1" << "127.0.0.1" << QStringList{}
                                                                    << 5000;
        // The unspecified address is reached at loopback of its family, and
        // only the listeners there are judged.
        QTest::newRow("unspecified, loopback listener")
            << "0.0.0.0" << "127.0.0.1" << QStringList{"10.77.0.1", "127.0.0.2", "::"} << 0;
        QTest::newRow("unspecified, 5,000 at other loopback addresses")
            << "0.0.0.0" << "127.0.0.1" << QStringList{"::"} << 5000;
        QTest::newRow("unspecified, wildcard listener") << "0.0.0.0" << "0.0.0.0" << QStringList{"::"} << 0;
        QTest::newRow("unspecified IPv6") << "::" << "::1" << QStringList{"0.0.0.0", "fd77::1"} << 0;
        // Judged and reached as its IPv4 form.
        QTest::newRow("IPv4-mapped loopback") << "::ffff:127.0.0.1" << "127.0.0.1" << QStringList{"10.77.0.1", "::"}
                                              << 0;
        QTest::newRow("loopback, dual-stack listener") << "127.0.0.1" << "any" << QStringList{} << 0;
        QTest::newRow("own interface address") << "10.77.0.1" << "10.77.0.1" << QStringList{} << 0;
        QTest::newRow("own interface address, wildcard listener") << "10.77.0.1" << "0.0.0.0" << QStringList{} << 0;
    }

    void frontEndAloneRefusesAnotherUsersListener()
    {
        QFETCH(QString, given);
        QFETCH(QString, listening);
        QFETCH(QStringList, beside);
        QFETCH(int, crowd);
        if (::geteuid() != 0) {
            QSKIP("needs root: listens as another user in a network namespace of the test's own");
        }
        StandinNamespace space(QStringLiteral("fea"), false);
        QVERIFY2(space.isValid(), qPrintable(space.error()));
        // Addresses of this machine that are not loopback ones.
        QVERIFY(space.ip({"link", "add", "hv0", "type", "veth", "peer", "name", "hv1"})
                && space.ip({"addr", "add", "10.77.0.1/24", "dev", "hv0"})
                && space.ip({"-6", "addr", "add", "fd77::1/64", "dev", "hv0", "nodad"})
                && space.ip({"link", "set", "hv0", "up"}) && space.ip({"link", "set", "hv1", "up"}));
        const auto address = [](const QString& text) {
            return text == QStringLiteral("any") ? QHostAddress(QHostAddress::Any) : QHostAddress(text);
        };
        // A socket belongs to the file-system user of the thread that makes it.
        const auto listenAsAnotherUser = [](QTcpServer& server, const QHostAddress& at, quint16 port) {
            ::setfsuid(65534);
            const bool listens = server.listen(at, port);
            ::setfsuid(0);
            return listens;
        };
        {
            QTcpServer squatter;
            QVERIFY(listenAsAnotherUser(squatter, address(listening), 0));
            ListenerCrowd crowder(CONNECTION_FLOOD, NobodyHome::UID, NobodyHome::UID);
            QVERIFY(crowder.listen(squatter.serverPort(), crowd));
            LogCapture log;
            HalvorenFrontendMainRunnable runnable(QHostAddress(given), squatter.serverPort(), false);
            QList<ModalDialogAnswerer::Seen> seen;
            QCOMPARE(runPressingOk(runnable, seen), 0);
            QCOMPARE(seen.size(), 1);
            QCOMPARE(seen.first().text, QStringLiteral("Connection error with Halvoren Service."));
            QCOMPARE(seen.first().windowTitle, QStringLiteral("Halvoren error"));
            QVERIFY2(!log.matching(QStringLiteral("belongs to user 65534")).isEmpty(),
                     qPrintable(log.matching("").join('\n')));
            // Not even a connection reached it.
            QVERIFY(!squatter.hasPendingConnections());
            QVERIFY(!squatter.waitForNewConnection(200));
        }
        // The own user's listener at the same place, another user's beside
        // it on the same port: the own one is reached, and the front end
        // tells of its going.
        QWebSocketServer own(QStringLiteral("HalvorenService"), QWebSocketServer::NonSecureMode);
        QVERIFY(own.listen(address(listening), 0));
        std::vector<std::unique_ptr<QTcpServer>> others;
        for (const QString& at : beside) {
            others.push_back(std::make_unique<QTcpServer>());
            QVERIFY2(listenAsAnotherUser(*others.back(), QHostAddress(at), own.serverPort()), qPrintable(at));
        }
        ListenerCrowd crowder(CONNECTION_FLOOD, NobodyHome::UID, NobodyHome::UID);
        QVERIFY(crowder.listen(own.serverPort(), crowd));
        bool reached = false;
        QObject::connect(&own, &QWebSocketServer::newConnection, [&own, &reached]() {
            QWebSocket* socket = own.nextPendingConnection();
            reached = true;
            socket->close();
            socket->deleteLater();
        });
        HalvorenFrontendMainRunnable runnable(QHostAddress(given), own.serverPort(), false);
        QList<ModalDialogAnswerer::Seen> seen;
        QCOMPARE(runPressingOk(runnable, seen), 0);
        QVERIFY(reached);
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen.first().text, HalvorenFrontendMainRunnable::DISCONNECTED_TEXT);
        for (const auto& other : others) {
            QVERIFY2(!other->hasPendingConnections(), qPrintable(other->serverAddress().toString()));
        }
    }

    void locationIsStored()
    {
        Rig rig;
        emit rig.location.updateLocation(GeoLocation(1.5, 2.5, "XX"));
        QVERIFY(GuiSettings().hasMyLocation());
    }
};

HALVOREN_TEST_MAIN(TestFrontendRunnable)
#include "tst_frontendrunnable.moc"
