// The legacy signals handler against the service fixture: the front end's
// reports, the version and configuration checks at CONNECTED, the default
// routes, and the user's scripts run as real programs.

#include "support/testsupport.h"

#include "config/backendsettings.h"
#include "config/webconfigsource.h"
#include "engines/handlers/legacysignalshandler.h"
#include "engines/openvpn/bytecount.h"
#include "engines/openvpn/openvpngenericstate.h"
#include "fixtures/logcapture.h"
#include "fixtures/manualwebclock.h"
#include "fixtures/neutralosabstraction.h"
#include "fixtures/servicefixture.h"
#include "fixtures/servicetrust.h"
#include "messaging/recorders.h"
#include "model/nullconnectionparameters.h"
#include "web/lifecycleclient.h"
#include "web/securenetworkaccessmanager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <memory>

namespace {

// The neutral layer, with the default-route switches recorded as well.
class RoutesOs : public NeutralOsAbstraction
{
public:
    // Reports success without touching the machine's routes. The call goes into the same list as
    // those of the base class, so programEnded() can check its order against tearDownTun.
    bool enableDefaultRoutes() override
    {
        calls << "enableDefaultRoutes";
        return true;
    }
    bool disableDefaultRoutes() override
    {
        calls << "disableDefaultRoutes";
        return true;
    }
};

// A file that is absent or cannot be opened reads as empty, so a script that did not run counts as
// zero lines instead of an error.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The first line names the interpreter and the owner gets the execute right, since the handler
// starts the script directly. The file is closed on return, so the body is written out before a
// test has it started. False if opening, writing or setting the rights failed.
bool writeScript(const QString& path, const QByteArray& body)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("#!/bin/sh\n" + body) > 0
        && file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace

// Each test gets a fresh handler wired to a local service, a recording operating-system layer and
// a recording front end. A test sets BackendSettings, calls one of the handler's event methods and
// compares what was recorded. Network answers and scripts finish later, so those results are
// awaited with the QTRY macros, while calls on the layer and the front end are compared at once.
class TestLegacySignalsHandler : public QObject
{
    Q_OBJECT

    QTemporaryDir m_configuration;
    // Held by pointers, as are the objects below, so init() can build them anew for each test and
    // cleanup() can take them down in a chosen order.
    std::unique_ptr<QTemporaryDir> m_files;
    std::unique_ptr<ManualWebClock> m_clock;
    std::unique_ptr<SecureNetworkAccessManager> m_manager;
    std::unique_ptr<ServiceFixture> m_service;
    std::unique_ptr<LifeCycleClient> m_lifeCycle;
    std::unique_ptr<WebConfigSource> m_webConfig;
    std::unique_ptr<RoutesOs> m_os;
    std::unique_ptr<RecordingFrontend> m_frontend;
    QSharedPointer<ConnectionParameters> m_parameters;
    // Filled by the error sender given to the handler in init(), one entry per error, as "message
    // | informative text".
    QStringList m_errors;
    // Declared last because it uses the objects above; it has to be destroyed before them.
    std::unique_ptr<LegacySignalsHandler> m_handler;

    // Only forms a path inside the directory of the current test; nothing is created.
    QString file(const QString& name) const { return m_files->filePath(name); }

    QStringList frontendCalls(const QString& operation) const
    {
        QStringList result;
        for (const RecordedCall& call : m_frontend->calls) {
            if (call.operation == operation) {
                result << QString::fromUtf8(QJsonDocument(call.data).toJson(QJsonDocument::Compact));
            }
        }
        return result;
    }

    // A script that appends a line to `log` each time it runs.
    QString countingScript(const QString& name, const QString& log)
    {
        const QString path = file(name);
        // The script appends, so the number of lines equals the number of runs. If it cannot be
        // written the caller gets an empty path, for which the handler starts nothing, and the
        // comparison of runs then fails.
        if (!writeScript(path, "echo ran >> '" + log.toUtf8() + "'\n")) {
            return QString();
        }
        return path;
    }

    // Counts line ends: two runs leave "ran" twice and give 2, and a log that was not created
    // gives 0.
    int lines(const QString& path) const { return int(readFile(path).count('\n')); }

private slots:
    // Runs once, before the first init(), so the service is pinned before any network manager is
    // made. The configuration directory is a plain member and stays for the whole run, unlike the
    // directory for scripts.
    void initTestCase()
    {
        QVERIFY(m_configuration.isValid());
        QVERIFY(ServiceTrust::pinService(m_configuration.path()));
    }

    void init()
    {
        m_files = std::make_unique<QTemporaryDir>();
        QVERIFY(m_files->isValid());
        m_clock = std::make_unique<ManualWebClock>();
        m_manager = std::make_unique<SecureNetworkAccessManager>();
        m_service = std::make_unique<ServiceFixture>();
        // Must come before the clients below, which are given their addresses from the service.
        QVERIFY(m_service->listen());
        // The version offered equals the 1.0.0 the clients are made with, so the check has no
        // newer program to report and connectedChecks() can expect a silent front end.
        m_service->route("GET", ServiceFixture::VERSION_PATH,
                         ServiceFixture::Response::json("{\"current-version\": \"1.0.0\", \"download-url\": "
                                                        "\"https://get.example/d\", "
                                                        "\"changelog-url\": \"https://get.example/c\"}"));
        m_service->serveVersionLine(QByteArray("0*00000000000000000000000000000000*https://127.0.0.1:1/none.zip"));
        m_lifeCycle = std::make_unique<LifeCycleClient>(m_manager.get(), "HalvorenDesktop", SemVer("1.0.0"),
                                                        m_service->url("/lifecycle/").toString(), "salt", QString());
        m_webConfig = std::make_unique<WebConfigSource>(m_manager.get(), "HalvorenDesktop", SemVer("1.0.0"),
                                                        m_service->url("/Config/default.txt").toString());
        m_os = std::make_unique<RoutesOs>();
        m_frontend = std::make_unique<RecordingFrontend>();
        m_parameters = QSharedPointer<ConnectionParameters>(NullConnectionParametersFactory::create());
        // A plain member that outlives the test, so errors of the previous test have to be dropped
        // here.
        m_errors.clear();
        // Made last, since it takes the front end, the layer and both clients by reference.
        m_handler = std::make_unique<LegacySignalsHandler>(
            *m_frontend, *m_os, m_manager.get(), *m_lifeCycle, *m_webConfig, m_parameters,
            [this](QString message, QString informative) { m_errors << message + " | " + informative; });
    }

    // The handler goes first because it uses the rest. The two clients then go before the network
    // manager, to which they hold a pointer. The front end and the layer are replaced by the next
    // init(), when no handler refers to them any more.
    void cleanup()
    {
        m_handler.reset();
        m_webConfig.reset();
        m_lifeCycle.reset();
        m_service.reset();
        m_manager.reset();
        m_clock.reset();
        m_files.reset();
        // Settings outlast the test, and the script paths point into a directory that has just
        // been removed. Left in place, they would make a later test try to start them.
        BackendSettings settings;
        settings.setExecuteExternalScripts(false);
        settings.setPathToAfterConnectScript(QString());
        settings.setPathToAfterDisconnectScript(QString());
        settings.setPreventWebRtcLeak(true);
    }

    void byteCount()
    {
        m_handler->onByteCount(ByteCount(4096, 512));
        QCOMPARE(m_frontend->operations(), QStringList{"byteCount"});
        // Compared with what the message factory makes of the same counts, so this test checks
        // that the report is passed on and not how it is laid out.
        QCOMPARE(m_frontend->calls.at(0).data, FrontendMessageFactory().toJsonMessage(ByteCount(4096, 512)));
    }

    // Each CONNECTED asks the service for the program version and the
    // configuration version; no other state does anything.
    void connectedChecks_data()
    {
        QTest::addColumn<bool>("preventWebRtcLeak");
        QTest::newRow("routes switched") << true;
        QTest::newRow("routes left alone") << false;
    }

    void connectedChecks()
    {
        QFETCH(bool, preventWebRtcLeak);
        BackendSettings().setPreventWebRtcLeak(preventWebRtcLeak);
        // The three kinds of state are wrapped in the generic type because a braced list needs one
        // common type.
        for (const OpenVpnGenericState& state : {OpenVpnGenericState(OpenVpnStateAuth()),
                                                 OpenVpnGenericState(OpenVpnStateReconnecting("ping-restart")),
                                                 OpenVpnGenericState(OpenVpnStateExiting())}) {
            m_handler->onState(state);
        }
        // Gives a request started by these states a chance to go out before the lists are checked
        // for being empty.
        QCoreApplication::processEvents();
        QVERIFY(m_os->calls.isEmpty());
        QVERIFY(m_service->requests().isEmpty());

        // Two rounds show that the checks are repeated: after the first CONNECTED each path has
        // been asked once, after the second twice.
        for (int round = 1; round <= 2; ++round) {
            m_handler->onState(OpenVpnStateConnected("SUCCESS", "10.8.0.2", "198.51.100.1"));
            QTRY_COMPARE_WITH_TIMEOUT(m_service->requests(ServiceFixture::VERSION_PATH).size(), round, 20000);
            QTRY_COMPARE_WITH_TIMEOUT(m_service->requests("/Config/default.txt").size(), round, 20000);
            // Waits for the configuration answer to be dealt with, so the next round starts with
            // an idle source.
            QTRY_VERIFY_WITH_TIMEOUT(!m_webConfig->isBusy(), 20000);
        }
        // One switch per CONNECTED, hence two in all, and none with the setting off.
        QCOMPARE(m_os->calls, preventWebRtcLeak ? QStringList({"disableDefaultRoutes", "disableDefaultRoutes"})
                                                : QStringList());
        QVERIFY(m_frontend->calls.isEmpty());
        QVERIFY(m_errors.isEmpty());
    }

    // The user's script is the program itself: started without a shell
    // (its name is not read as a command line), without arguments, and not
    // waited for.
    void afterConnectScriptDirect()
    {
        // The test and the script signal each other through files: the script creates the first
        // when it starts, waits for the second, and writes the third at its end.
        const QString marker = file("started");
        const QString gate = file("gate");
        const QString finished = file("finished");
        const QString injected = file("injected");
        // A shell would run "touch" on the second half of the name.
        const QString path = file("after connect;touch injected");
        // The script notes its argument count and its own name. Its wait ends after 600 pauses of
        // 0.05 seconds, about 30 seconds, so a test that fails before opening the gate does not
        // leave it running for good.
        QVERIFY(writeScript(path, "printf '%s|%s' \"$#\" \"$0\" > '" + marker.toUtf8() + "'\n"
                                  "i=0\n"
                                  "while [ ! -e '" + gate.toUtf8() + "' ] && [ $i -lt 600 ]; do sleep 0.05; i=$((i+1)); done\n"
                                  "echo done > '" + finished.toUtf8() + "'\n"));
        BackendSettings settings;
        settings.setExecuteExternalScripts(true);
        settings.setPathToAfterConnectScript(path);
        settings.setExternalProcessTimeout(60);
        // Where a shell would have run the second half of the name.
        const QString saved = QDir::currentPath();
        QDir::setCurrent(m_files->path());
        // Restores the working directory also when a failed check returns from the function early.
        const auto restore = qScopeGuard([&saved] { QDir::setCurrent(saved); });

        LogCapture log;
        m_handler->onState(OpenVpnStateConnected("SUCCESS", "10.8.0.2", "198.51.100.1"));
        QCOMPARE(log.matching("FireAndForgetProcess After Connect Script executing: " + path).size(), 1);
        // Back from the handler while the script still runs.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marker), 20000);
        // The gate is still closed, so the script is in its waiting loop; the handler has long
        // returned.
        QVERIFY(!QFile::exists(finished));
        // Zero arguments, and the whole name with its blank and semicolon intact.
        QCOMPARE(readFile(marker), "0|" + path.toUtf8());
        // Opening for writing creates the file, and its existence is all the script looks for.
        QFile(gate).open(QIODevice::WriteOnly);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(finished), 20000);
        // Gone before the next test counts its own runs.
        QTRY_COMPARE_WITH_TIMEOUT(log.matching("After Connect Script was destructed").size(), 1, 20000);
        QVERIFY(!QFile::exists(injected));
        QVERIFY(!QFile::exists(QDir::current().filePath("injected")));
        QVERIFY(m_errors.isEmpty());
    }

    void afterConnectScriptEveryTime_data()
    {
        QTest::addColumn<bool>("scriptsOn");
        // The word "script" is a placeholder. Rows are built before init() has made the directory
        // for the row, so the real path can only be formed in the test itself.
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("runs");
        QTest::newRow("twice") << true << "script" << 2;
        QTest::newRow("scripts off") << false << "script" << 0;
        // A path of blanks alone counts as no script, just like an empty one.
        QTest::newRow("blank path") << true << "   " << 0;
        QTest::newRow("empty path") << true << "" << 0;
    }

    void afterConnectScriptEveryTime()
    {
        QFETCH(bool, scriptsOn);
        QFETCH(QString, path);
        QFETCH(int, runs);
        const QString log = file("runs");
        if (path == "script")
            path = countingScript("after-connect", log);
        BackendSettings settings;
        settings.setExecuteExternalScripts(scriptsOn);
        settings.setPathToAfterConnectScript(path);
        LogCapture capture;
        m_handler->onState(OpenVpnStateConnected("SUCCESS", "10.8.0.2", "198.51.100.1"));
        // A reconnect between the two connects starts no script, so the expected number stays at
        // two.
        m_handler->onState(OpenVpnStateReconnecting("ping-restart"));
        m_handler->onState(OpenVpnStateConnected("SUCCESS", "10.8.0.2", "198.51.100.1"));
        QCOMPARE(capture.matching("After Connect Script executing").size(), runs);
        if (runs > 0)
            QTRY_COMPARE_WITH_TIMEOUT(lines(log), runs, 20000);
        // Once each process object is gone no further line can be written, which makes the exact
        // count below final. With no runs expected this passes at once.
        QTRY_COMPARE_WITH_TIMEOUT(capture.matching("After Connect Script was destructed").size(), runs, 20000);
        QCOMPARE(lines(log), runs);
        QVERIFY(m_errors.isEmpty());
    }

    // The end of the program and a failed start: routes back, the tunnel
    // torn down, the after-disconnect script, and one termination report
    // that tells which it was.
    void programEnded_data()
    {
        QTest::addColumn<bool>("failedToStart");
        QTest::addColumn<bool>("preventWebRtcLeak");
        QTest::newRow("terminated") << false << true;
        QTest::newRow("failed to start") << true << true;
        QTest::newRow("terminated, routes left alone") << false << false;
    }

    void programEnded()
    {
        QFETCH(bool, failedToStart);
        QFETCH(bool, preventWebRtcLeak);
        const QString log = file("runs");
        BackendSettings settings;
        settings.setPreventWebRtcLeak(preventWebRtcLeak);
        settings.setExecuteExternalScripts(true);
        settings.setPathToAfterDisconnectScript(countingScript("after-disconnect", log));
        // Set as well, so that the check further down can show the end of the program does not
        // start the after-connect script.
        settings.setPathToAfterConnectScript(countingScript("after-connect", file("connect-runs")));
        if (failedToStart)
            m_handler->onOpenVpnFailedToStart();
        else
            m_handler->onOpenVpnTerminated();

        QStringList expected{"tearDownTun"};
        // The default routes are switched back before the tunnel is torn down.
        if (preventWebRtcLeak)
            expected.prepend("enableDefaultRoutes");
        QCOMPARE(m_os->calls, expected);
        QCOMPARE(m_frontend->operations(), QStringList{"vpnTerminated"});
        const QJsonObject report = m_frontend->calls.at(0).data;
        QCOMPARE(report.value("failed-to-start").toBool(), failedToStart);
        QCOMPARE(report.value("password-request").toBool(), false);
        QTRY_COMPARE_WITH_TIMEOUT(lines(log), 1, 20000);
        QCOMPARE(lines(file("connect-runs")), 0);
        // The version and configuration checks belong to CONNECTED; the end of the program asks
        // the service nothing.
        QVERIFY(m_service->requests().isEmpty());
    }

    // A script that cannot run is put before the user through the error
    // sender; the report goes out all the same.
    void scriptFailureReported()
    {
        BackendSettings settings;
        settings.setExecuteExternalScripts(true);
        // A path inside the test's directory at which no file was created, so the start must fail.
        settings.setPathToAfterDisconnectScript(file("missing"));
        m_handler->onOpenVpnTerminated();
        // Checked without waiting: the report does not depend on how the script fares, while the
        // error below may arrive later.
        QCOMPARE(m_frontend->operations(), QStringList{"vpnTerminated"});
        QTRY_COMPARE_WITH_TIMEOUT(m_errors.size(), 1, 20000);
        // The text before the bar is the message and the text after it the informative part, as
        // joined in init().
        QCOMPARE(m_errors.at(0), "After Disconnect Script failed to start. | Path: " + file("missing"));
    }

    void fatal_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("shown");
        QTest::newRow("credentials question broken off")
            << "ERROR: could not read Auth username/password/ok/string from management interface" << false;
        QTest::newRow("DNS blocker") << "Blocking DNS failed!" << false;
        // The text is matched exactly. Another letter case, or more text after it as in the next
        // row, makes it an ordinary fatal error that is shown.
        QTest::newRow("DNS blocker, other case") << "Blocking DNS Failed!" << true;
        QTest::newRow("DNS blocker, more text") << "Blocking DNS failed! (code 5)" << true;
        QTest::newRow("tun device") << "Cannot open TUN/TAP dev /dev/net/tun: No such file or directory (errno=2)"
                                    << true;
    }

    // Fatal messages reach the user as fatal errors, the routes back first;
    // the two that are no news to the user are only logged.
    void fatal()
    {
        QFETCH(QString, message);
        QFETCH(bool, shown);
        LogCapture log;
        m_handler->onFatal(message);
        // A message that is held back leaves the routes alone too, but it must still be found in
        // the log.
        if (!shown) {
            QVERIFY(m_frontend->calls.isEmpty());
            QVERIFY(m_os->calls.isEmpty());
            QVERIFY(log.messages().contains(message));
            return;
        }
        // The route switch depends on the WebRTC setting, which cleanup() turns on after each
        // test.
        QCOMPARE(m_os->calls, QStringList{"enableDefaultRoutes"});
        QCOMPARE(m_frontend->operations(), QStringList{"fatalError"});
        const QJsonObject error = m_frontend->calls.at(0).data;
        QCOMPARE(error.value("is-vpn-fatal").toBool(), true);
        QCOMPARE(error.value("message").toString(), message);
    }
};

// The class with Q_OBJECT is declared in a source file, so the .moc file has to be included after
// it; without that its meta-object would be undefined when linking.
HALVOREN_TEST_MAIN(TestLegacySignalsHandler)
#include "tst_legacysignalshandler.moc"
