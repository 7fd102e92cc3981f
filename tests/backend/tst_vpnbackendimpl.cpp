// The back-end object: its start-up in order (DNS repair, first stage, the
// first messages), its answers to configuration and login events, the
// tunnel's reports, its end, and the same sequence through the direct and
// the WebSocket transports.

#include "dnstestdoubles.h"

#include "backend/dnsstack.h"
#include "backend/nullvpnprocess.h"
#include "backend/nullvpnstartup.h"
#include "backend/startedvpnprocess.h"
#include "backend/stoppedvpnprocess.h"
#include "backend/vpnbackendimpl.h"
#include "backend/vpnstartup.h"
#include "config/backendsettings.h"
#include "config/dnsjson.h"
#include "config/webconfigsource.h"
#include "engines/openvpn/abstractmanagementsocket.h"
#include "engines/openvpn/handlerlist.h"
#include "fixtures/logcapture.h"
#include "fixtures/manualbackendclock.h"
#include "messaging/directclientimpl.h"
#include "messaging/directserverimpl.h"
#include "messaging/recorders.h"
#include "messaging/websocketclientimpl.h"
#include "messaging/websocketserverimpl.h"
#include "model/dnsrecoverypreference.h"
#include "model/guisettings.h"
#include "model/nullconnectionparameters.h"
#include "model/nullconnectionpreferences.h"
#include "model/openvpnconnectionpreferences.h"
#include "model/userstatistics.h"
#include "platform/macos/blackholeroute.h"
#include "support/testsupport.h"
#include "web/halvorenapiclient.h"
#include "web/lifecycleclient.h"
#include "web/whatismyip.h"

#include <QNetworkAccessManager>
#include <QPointer>
#include <QSettings>
#include <QSignalSpy>

#include <memory>

namespace {

// All service clients in the rig get this loopback address, so what they request stays on this
// machine. The trailing slash counts, because the web configuration source appends a file name to
// it directly.
const QString NOWHERE = QStringLiteral("https://127.0.0.1:1/");
// Milliseconds, so twenty seconds. It is an upper bound for the waits in the WebSocket test, which
// end as soon as their condition holds; a passing run does not take this long.
const int WAIT = 20000;

// The services the runnable builds once, and the back end over them.
struct Rig
{
    // Declaration order matters here: members are built from top to bottom and destroyed from
    // bottom to top. The DNS stack is built over os and the web clients over network, so those two
    // have to come before their users.
    ManualBackendClock clock;
    DnsAnsweringOs os;
    DnsStack dnsStack{os};
    QNetworkAccessManager network;
    LifeCycleClient lifeCycle{&network, "Halvoren", SemVer("1.0.0"), NOWHERE, "salt", QString()};
    WebConfigSource webConfig{&network, "Halvoren", SemVer("1.0.0"), NOWHERE + "config.txt"};
    WhatIsMyIp whatIsMyIp{&network, "Halvoren", SemVer("1.0.0"), NOWHERE};
    HalvorenAPIClient api{NOWHERE, &network, "Halvoren", "1.0.0"};
    // What the two callbacks saw: the operating-system calls and front-end
    // messages made before each.
    QStringList steps;
    // Not owned. It stays null when the front end handed to start() is not a recording one, as
    // with the transport servers' own front ends.
    RecordingFrontend* watched = nullptr;
    // Declared last so that it is destroyed first, while the services it was given by reference or
    // pointer still exist. Tests also reset it by hand to look at what its end does to os and
    // dnsStack.
    std::unique_ptr<VpnBackendImpl> backend;

    // Builds the back end over the rig's services and runs its whole start-up in the constructor,
    // so settings that should affect the start must be stored before this call. The rig keeps
    // ownership; the returned reference is good until backend is reset or replaced, or until
    // whoever took it over deletes it.
    VpnBackendImpl& start(VpnFrontend& frontend)
    {
        // Set before the back end is constructed, because both callbacks run inside the
        // constructor and note() reads this pointer. Set afterwards, the steps would record -1
        // instead of the number of messages.
        watched = dynamic_cast<RecordingFrontend*>(&frontend);
        backend = std::make_unique<VpnBackendImpl>(
            os, dnsStack, frontend, &network, lifeCycle, false, webConfig, whatIsMyIp,
            QSharedPointer<HandlerList>(new HandlerList), [this] { note("preferenceFileCheck"); },
            [this] { note("afterInitialization"); }, api);
        return *backend;
    }

    // Writes down how far the start-up had come when a callback ran. With two DNS calls made and
    // no message sent, the second callback gives "afterInitialization os=2 frontend=0"; without a
    // recording front end the last figure is -1.
    void note(const QString& step)
    {
        steps << QStringLiteral("%1 os=%2 frontend=%3")
                     .arg(step)
                     .arg(dnsCalls().size())
                     .arg(watched ? watched->calls.size() : -1);
    }

    // The layer's calls that change DNS, routes or IPv6.
    QStringList dnsCalls() const
    {
        // Picks calls by the beginning of their text, so the arguments stay in the result, as in
        // "restoreNameServers start", and so does the order. Other calls to the layer are left
        // out, which lets the tests compare whole lists without listing unrelated queries.
        QStringList result;
        for (const QString& call : os.calls) {
            if (call.startsWith("restoreNameServers") || call.startsWith("setNameServersToUpInterfaces")
                || call.startsWith("enableIPv6") || call.startsWith("addProtective")
                || call.startsWith("removeProtective")) {
                result << call;
            }
        }
        return result;
    }
};

// A tunnel controller whose program runs until told otherwise.
class FakeController : public AbstractManagementSocket
{
public:
    QStringList calls;
    // Tests clear this to let the program end without any report to the back end. The started
    // state then counts as stopped.
    bool running = true;
    void startVPN() override { calls << "startVPN"; }
    bool isVPNRunning() override { return running; }
    void sendSigTerm() override { calls << "sendSigTerm"; }
    // Records the user name alone; the password is dropped, so a test can tell that a reply
    // arrived and for whom, but not which password it carried.
    void sendUsernamePassword(const QString& username, const QString&) override
    {
        calls << "sendUsernamePassword " + username;
    }
};

// Stands for routes already in place: it answers yes without looking at the system, for tests
// where the routes themselves do not matter.
class FakeRoutes : public BlackHoleRoute
{
public:
    bool isNetworkProtected() override { return true; }
};

// An attempt that runs a script against the back end and returns what the
// script gives.
class ScriptedStartup : public VpnStartup
{
public:
    using Script = std::function<QSharedPointer<VpnProcess>(ScriptedStartup&)>;
    // The parameters go to the base class; the script is kept until the back end starts the
    // attempt. That happens after the factory has returned, so a script must capture the factory's
    // own arguments by value.
    ScriptedStartup(QSharedPointer<ConnectionParameters> parameters, Script script)
        : VpnStartup(parameters)
        , m_script(std::move(script))
    {
    }
    // Ignores the services it is offered and hands itself to the script, which can then read the
    // skip and abort flags of this very attempt. It runs synchronously inside the back end's
    // startVPN(), so calls the script makes on the back end are re-entrant, and the process it
    // returns becomes the current one.
    QSharedPointer<VpnProcess> startVPN(Credentials, BlackHoleRouteManager&, ConnectedState&, LifeCycleClient&,
                                        WebConfigSource&, WhatIsMyIp&,
                                        std::function<void(QString, QString)>) override
    {
        return m_script(*this);
    }

private:
    Script m_script;
};

// Saving is on by default, so a test that starts a tunnel this way also stores the credentials. A
// later return to the stopped state is then followed by "newConfigDownloaded" and not by a
// password request.
StartVpnMessage startMessage(const QString& user = "alice", const QString& password = "s3cret", bool save = true)
{
    return StartVpnMessage(QSharedPointer<ConnectionPreferences>(new NullConnectionPreferences), user, password,
                           save);
}

// An ongoing step with null connection parameters; just the key differs between callers.
VpnStartupProgress progress(const QString& key)
{
    return VpnStartupProgress(QSharedPointer<ConnectionParameters>(NullConnectionParametersFactory::create()), key,
                              VpnStartupProgress::ProgressState::Ongoing);
}

// What a front end saw, without the ids that differ from run to run.
QJsonValue withoutIds(const QJsonValue& value)
{
    // Works down through nested objects and arrays and returns a changed copy; the argument is
    // untouched. For example {"id": 7, "a": {"id": 8, "b": 1}} becomes {"a": {"b": 1}}. Array
    // length and order are kept, so a missing or swapped element still shows as a difference.
    if (value.isObject()) {
        QJsonObject object = value.toObject();
        // Removed before the loop starts, so the iterators below are not disturbed by a removal.
        object.remove("id");
        for (auto it = object.begin(); it != object.end(); ++it) {
            // The iterator's value is a reference into the object, so the assignment replaces the
            // member in place.
            it.value() = withoutIds(it.value());
        }
        return object;
    }
    if (value.isArray()) {
        QJsonArray array = value.toArray();
        for (qsizetype i = 0; i < array.size(); ++i) {
            array[i] = withoutIds(array.at(i));
        }
        return array;
    }
    return value;
}

// Keeps the operation names and the order of the calls and strips the ids from the data alone, so
// two runs compare equal exactly when they sent the same things in the same sequence.
QList<RecordedCall> normalized(const QList<RecordedCall>& calls)
{
    QList<RecordedCall> result;
    for (const RecordedCall& call : calls) {
        result.append({call.operation, withoutIds(call.data).toObject()});
    }
    return result;
}

} // namespace

// Qt Test runs each private slot as a test and calls init() before every data row, so no test may
// count on settings left by an earlier one. A slot ending in _data supplies the rows for the test
// of the same name. The helpers at the end are plain private functions so that they are not run as
// tests.
class TestVpnBackendImpl : public QObject
{
    Q_OBJECT

private slots:
    // Every setting goes but the installed configuration's bookkeeping, so
    // that each back end does not unpack the shipped configuration again.
    void init()
    {
        // Inside the group, keys are relative to it: "config/x" is listed and read as "x". The
        // prefix is therefore put back by hand when the values are written again.
        QSettings settings;
        QVariantMap kept;
        settings.beginGroup("config");
        for (const QString& key : settings.allKeys()) {
            kept.insert(key, settings.value(key));
        }
        // The group has to be closed before the values go back. With it still open the prefix
        // would be applied twice and "x" would end up as "config/config/x".
        settings.endGroup();
        TestSupport::clearSettings();
        for (auto it = kept.cbegin(); it != kept.cend(); ++it) {
            settings.setValue("config/" + it.key(), it.value());
        }
        // Some rows of the configuration test leave a saved cache behind; removing it here keeps
        // it from reaching the next test.
        DnsJson::cleanLocalDNSCache();
    }

    // The start-up in its order, for each stored DNS state and login
    // situation: what the operating-system layer is asked, when the two
    // callbacks run, and what the front end receives.
    void startUp_data()
    {
        // The first five columns are the situation before the start, the last three what it must
        // lead to. The DNS calls and front-end messages are compared as complete lists, so an
        // extra call fails a row just as a missing one does.
        QTest::addColumn<QStringList>("storedStack");
        QTest::addColumn<bool>("forget");
        QTest::addColumn<bool>("blockInternet");
        QTest::addColumn<bool>("autoConnect");
        QTest::addColumn<bool>("credentials");
        QTest::addColumn<QStringList>("dnsCalls");
        QTest::addColumn<QStringList>("frontend");
        QTest::addColumn<QString>("logLine");

        // The calls that end the DNS part of every start, whatever was stored before: IPv6 is
        // switched on and the first stage is pushed. Rows with recovery or blocking put their own
        // calls in front.
        const QStringList started{"enableIPv6onAllInterfaces", "setNameServersToUpInterfaces start"};
        // Three stages left over from a run that did not end properly, in the order they were
        // pushed. Recovery undoes them from the last to the first, while the log line names them
        // in stored order.
        const QStringList crashed{"start", "beforeConnect", "afterConnect"};
        // The second message depends on the login situation: without credentials and without
        // auto-connect the user is asked for them.
        const QStringList asked{"vpnDisconnectedState", "vpnPasswordRequest"};
        // With stored credentials, or with auto-connect even when there are none, the front end is
        // told about the configuration and no password is requested.
        const QStringList told{"vpnDisconnectedState", "newConfigDownloaded"};

        QTest::newRow("clean") << QStringList() << false << false << false << false << started << asked
                               << "DnsStack state is clean!";
        QTest::newRow("crashed, auto recover")
            << crashed << false << false << false << false
            << QStringList{"restoreNameServers afterConnect", "restoreNameServers beforeConnect",
                           "restoreNameServers start"}
                   + started
            << asked << "Recovering the DnsStack: start, beforeConnect, afterConnect";
        // The same leftover stages as in the row above, but the forget preference drops them: no
        // restore call is expected, just the ordinary start.
        QTest::newRow("crashed, forget") << crashed << true << false << false << false << started << asked
                                         << "DnsStackList not empty: Auto Forget the Dns State";
        // The routes that block traffic go in after the old stage is restored and before the new
        // "start" stage is pushed.
        QTest::newRow("internet blocked while not connected")
            << QStringList{"start"} << false << true << false << false
            << QStringList{"restoreNameServers start", "addProtectiveSimpleSplittedDefaultRoute",
                           "addProtectiveSimpleSplittedIPV6DefaultRoute"}
                   + started
            << asked << "Recovering the DnsStack: start";
        // Gives the same message list as stored credentials do; the difference is in the message,
        // whose status must be false here and true there.
        QTest::newRow("auto-connect without credentials")
            << QStringList() << false << false << true << false << started << told << "User is not logged in";
        QTest::newRow("stored credentials") << QStringList() << false << false << false << true << started << told
                                            << "User has latest config";
    }

    void startUp()
    {
        QFETCH(QStringList, storedStack);
        QFETCH(bool, forget);
        QFETCH(bool, blockInternet);
        QFETCH(bool, autoConnect);
        QFETCH(bool, credentials);
        QFETCH(QStringList, dnsCalls);
        QFETCH(QStringList, frontend);
        QFETCH(QString, logLine);
        {
            // The block ends the settings object before the rig is built, so everything is stored
            // by the time the constructor reads it.
            BackendSettings settings;
            settings.setDnsStackNames(storedStack);
            if (forget) {
                settings.setRecoverDNSStackOnStart(DnsRecoveryPreference::getDnsRecoveryPreferenceForget());
            }
            // One column drives both settings, so the blocking row turns on seamless reconnect
            // together with the blocking itself.
            settings.setSeamlessReconnect(blockInternet);
            settings.setBlockInternetWhenNotConnected(blockInternet);
            settings.setAutoConnectOnStartup(autoConnect);
            if (credentials) {
                settings.rememberCredentials("alice", "s3cret");
            }
        }

        Rig rig;
        RecordingFrontend gui;
        // Must exist before the back end is started, because the lines checked below are logged
        // during its construction.
        LogCapture log;
        VpnBackendImpl& backend = rig.start(gui);

        QCOMPARE(rig.dnsCalls(), dnsCalls);
        QCOMPARE(log.matching(logLine).size(), 1);
        QCOMPARE(gui.operations(), frontend);
        // The first callback before any DNS step, the second after the
        // "start" push and before the first message.
        QCOMPARE(rig.steps, (QStringList{"preferenceFileCheck os=0 frontend=0",
                                         QStringLiteral("afterInitialization os=%1 frontend=0").arg(dnsCalls.size())}));
        // One stage remains in every row: stages from the earlier run are gone, whether they were
        // restored or forgotten, and the new "start" has been stored.
        QCOMPARE(BackendSettings().getDnsStackNames(), QStringList{"start"});
        QVERIFY(backend.currentVpnProcess().dynamicCast<StoppedVpnProcess>());
        QCOMPARE(log.matching("VpnBackend ").size(), 1);
        QCOMPARE(log.matching("OpenSSL version (runtime)").size(), 1);

        // Indexing is fine at this point: a failed comparison leaves the test function, so the
        // message list is known to match the expected one.
        const DisconnectedState state
            = DisconnectedState::fromJsonMessage(gui.calls.at(0).data, FrontendMessageFactory());
        QCOMPARE(state.isNetworkGloballyProtected(), blockInternet);
        QCOMPARE(state.getUsername(), credentials ? QStringLiteral("alice") : QString());
        QCOMPARE(state.rememberCredentials(), credentials);
        // The lists come from the configuration installed at start.
        QVERIFY(!state.getServerSiteDetailsLists().getAllServers().isEmpty());

        if (frontend.last() == "vpnPasswordRequest") {
            const PasswordRequestMessage request
                = PasswordRequestMessage::fromJsonMessage(gui.calls.at(1).data, FrontendMessageFactory());
            // Zero marks the first question. After a refused login the same request carries 1 and
            // the credentials that were tried.
            QCOMPARE(request.getAuthRetry(), 0);
            QCOMPARE(request.getUsername(), QString());
            QCOMPARE(request.getPassword(), QString());
            QCOMPARE(request.getRequestType(), PasswordRequestMessage::REQUEST_TYPE_ACCOUNT_LOGIN);
        } else {
            const NewConfigDownloadedMessage message
                = NewConfigDownloadedMessage::fromJsonMessage(gui.calls.at(1).data, FrontendMessageFactory());
            // Auto-connect without credentials reports a false status, but that is not a failed
            // login, so the login flag stays off in both rows that get here.
            QCOMPARE(message.isStatus(), credentials);
            QVERIFY(!message.isLoginFailed());
        }
    }

    // Going away pops every stage, "start" included, and saves the usage
    // statistics, also after a tunnel has ended.
    void destruction()
    {
        Rig rig;
        RecordingFrontend gui;
        VpnBackendImpl& backend = rig.start(gui);
        backend.onVpnProcessTerminated();
        // A second stage on top of "start", so that the order of removal can be seen: the later
        // one has to be restored first.
        rig.dnsStack.pushBeforeConnect({"192.0.2.2"});
        const ServerSiteDetails site = VpnBackendImpl::getServerSiteDetailsLists().getAllServers().first();
        // Counted in the shared statistics object after the start; the check at the end reads it
        // back from the stored GUI settings, where the destructor must have put it.
        UserStatistics::getUserStatistics()->addOneUsageToServer(site);
        // Drops the start-up calls, so the list compared below holds what the destruction did.
        rig.os.calls.clear();

        // Destroys the back end alone. The operating-system double and the DNS stack live on in
        // the rig and can still be inspected.
        rig.backend.reset();
        QCOMPARE(rig.dnsCalls(), (QStringList{"restoreNameServers beforeConnect", "restoreNameServers start"}));
        QCOMPARE(BackendSettings().getDnsStackNames(), QStringList());
        QVERIFY(GuiSettings()
                    .getUserStatisticsMap()
                    .value(UserStatistics::SERVER_FRECUENCY_USAGE)
                    .toMap()
                    .contains(site.getId()));
    }

    // Destroyed while a tunnel is up with the kill switch's routes of the
    // connection: the routes go while the back end is whole (their removal
    // reports progress through it), then the DNS stages.
    void destructionWithTheTunnelUp()
    {
        {
            // With these two settings the back end's route manager is expected to set up an IPv4
            // and an IPv6 route for the connection, which gives the two removals checked at the
            // end.
            BackendSettings settings;
            settings.setSeamlessReconnect(true);
            settings.setPreventIPv6Leak(true);
        }
        Rig rig;
        RecordingFrontend gui;
        VpnBackendImpl& backend = rig.start(gui);
        // The test keeps its own share, so the controller outlives the back end and its calls can
        // be read after the destruction.
        QSharedPointer<FakeController> controller(new FakeController);
        // The outer function is called by startVPN() to make the attempt, the inner one when the
        // attempt runs. By then the outer one's argument is gone, hence the copy of parameters in
        // the inner capture; the locals captured by reference live in the test.
        backend.setVpnStartupFactory([&](BackendSettings&, QSharedPointer<ConnectionParameters> parameters) {
            return QSharedPointer<VpnStartup>(new ScriptedStartup(parameters, [&, parameters](ScriptedStartup&) {
                BackendSettings settings;
                // Taken from the back end's own manager and not from FakeRoutes, since the test
                // needs real removal calls to reach the operating-system double.
                const QSharedPointer<BlackHoleRoute> routes
                    = backend.blackHoleRouteManager().getBlackHoleRoutes(settings, parameters);
                return QSharedPointer<VpnProcess>(new StartedVpnProcess(
                    VpnStartupResult(parameters, VpnStartupResult::ResultType::Running, "VPN started", 0), controller,
                    routes));
            }));
        });
        backend.startVPN(startMessage());
        QVERIFY(backend.currentVpnProcess().dynamicCast<StartedVpnProcess>());
        rig.dnsStack.pushBeforeConnect({"192.0.2.2"});
        rig.os.calls.clear();

        rig.backend.reset();
        QCOMPARE(rig.dnsCalls(), (QStringList{"removeProtectiveSimpleSplittedDefaultRoute",
                                              "removeProtectiveSimpleSplittedIPV6DefaultRoute",
                                              "restoreNameServers beforeConnect", "restoreNameServers start"}));
        // No terminate signal was sent: destroying the back end with a tunnel up cleans up routes
        // and DNS but does not ask the program to end.
        QVERIFY(controller->calls.isEmpty());
    }

    // Stored credentials on the first login page go to the login step, which
    // answers at once.
    void firstLoginPageWithCredentials()
    {
        BackendSettings().rememberCredentials("alice", "s3cret");
        Rig rig;
        RecordingFrontend gui;
        VpnBackendImpl& backend = rig.start(gui);
        // Clears the start-up messages, which are the same two operations; without this the
        // login's answer could not be told apart from them.
        gui.calls.clear();
        backend.loginRequested();
        QCOMPARE(gui.operations(), (QStringList{"vpnDisconnectedState", "newConfigDownloaded"}));
    }

    void configurationEvents_data()
    {
        // The cache goes for a new configuration and for a server list request. Account data,
        // logins, logout and the dismissed page leave it in place.
        QTest::addColumn<QString>("event");
        QTest::addColumn<QStringList>("operations");
        QTest::addColumn<bool>("cachePurged");
        QTest::newRow("new configuration") << "onNewConfigWasDownloaded" << QStringList{"newConfigDownloaded"} << true;
        QTest::newRow("server list request") << "updateServerList" << QStringList{"newConfigDownloaded"} << true;
        QTest::newRow("new account data") << "onNewUserConfigDownloded" << QStringList{"newConfigDownloaded"} << false;
        QTest::newRow("login answered") << "configurationReceived"
                                        << QStringList{"vpnDisconnectedState", "newConfigDownloaded"} << false;
        QTest::newRow("login refused") << "authFailed" << QStringList{"vpnPasswordRequest"} << false;
        QTest::newRow("login download failed")
            << "configurationNotDownloaded" << QStringList{"vpnDisconnectedState", "newConfigDownloaded"} << false;
        QTest::newRow("logout") << "logout" << QStringList{"newConfigDownloaded"} << false;
        QTest::newRow("first login page dismissed")
            << "dismissFirstLoginPage" << QStringList{"vpnDisconnectedState", "newConfigDownloaded"} << false;
    }

    void configurationEvents()
    {
        QFETCH(QString, event);
        QFETCH(QStringList, operations);
        QFETCH(bool, cachePurged);
        BackendSettings().rememberCredentials("alice", "s3cret");
        Rig rig;
        RecordingFrontend gui;
        VpnBackendImpl& backend = rig.start(gui);
        // Saved after the start, so if it is missing later, the event under test removed it.
        DnsJson cache;
        cache.updateDnsList("a.example", {QHostAddress("198.51.100.10")});
        cache.saveToLocalCache();
        // The cache is gone before the front end hears of the configuration.
        gui.onCall = [&](const QString&) { QCOMPARE(DnsJson::isLocalDNSCachePresent(), !cachePurged); };
        gui.calls.clear();

        // Events reach the back end in two ways: as signals from the services it listens to, or as
        // direct calls on it. Both are handled synchronously, so the result is checked without
        // running the event loop. The last branch takes any other name, so a new row needs its own
        // branch or it will test the dismissed page.
        if (event == "onNewConfigWasDownloaded") {
            emit rig.webConfig.newConfigWasDownloaded();
        } else if (event == "updateServerList") {
            backend.updateServerList();
        } else if (event == "onNewUserConfigDownloded") {
            emit rig.api.newUserConfigurationDownloaded();
        } else if (event == "configurationReceived") {
            emit backend.loginAndGetConfig().configurationReceived();
        } else if (event == "authFailed") {
            emit backend.loginAndGetConfig().authFailed("Credentials are incorrect!");
        } else if (event == "configurationNotDownloaded") {
            emit backend.loginAndGetConfig().configurationNotDownloaded("Service unreachable");
        } else if (event == "logout") {
            backend.logout();
        } else {
            backend.dismissFirstLoginPage();
        }
        QCOMPARE(gui.operations(), operations);
        QCOMPARE(DnsJson::isLocalDNSCachePresent(), !cachePurged);

        // In the rows that send two messages the one carrying the result comes second, so looking
        // at the last message serves all rows.
        const RecordedCall& last = gui.calls.last();
        if (event == "authFailed") {
            const auto request = PasswordRequestMessage::fromJsonMessage(last.data, FrontendMessageFactory());
            // One refused attempt gives a retry count of 1, and the refused credentials are sent
            // along so that the front end can show them again.
            QCOMPARE(request.getAuthRetry(), 1);
            QCOMPARE(request.getUsername(), QStringLiteral("alice"));
            QCOMPARE(request.getPassword(), QStringLiteral("s3cret"));
            QVERIFY(request.remembersPassword());
        } else {
            const auto message = NewConfigDownloadedMessage::fromJsonMessage(last.data, FrontendMessageFactory());
            // The stored credentials make the status true, except after a logout or when the
            // download failed; in the second case the reason travels in the same message.
            QCOMPARE(message.isStatus(), event != "configurationNotDownloaded" && event != "logout");
            QCOMPARE(message.getLoginErrorString(),
                     event == "configurationNotDownloaded" ? QStringLiteral("Service unreachable") : QString());
        }
        if (event == "dismissFirstLoginPage") {
            QVERIFY(backend.currentVpnProcess().dynamicCast<StoppedVpnProcess>());
        }
    }

    // The layer's and the downloader's errors reach the front ends with
    // their first text alone; the error sender keeps both texts.
    void errors()
    {
        Rig rig;
        RecordingFrontend gui;
        VpnBackendImpl& backend = rig.start(gui);
        gui.calls.clear();
        emit rig.os.errorMessage("Kalvix failed", "exit status 3");
        emit rig.webConfig.errorMessage("Error handling the config zip file", "bad archive");
        backend.getErrorSenderFunction()("Message", "");
        backend.getErrorSenderFunction()("Message", "Details");
        QCOMPARE(gui.operations(), (QStringList(4, "error")));
        // The first two entries were sent with a second text, "exit status 3" and "bad archive",
        // which must be gone. The last two went through the error sender, the fourth keeping its
        // "Details".
        const QList<QPair<QString, QString>> expected{{"Kalvix failed", ""},
                                                      {"Error handling the config zip file", ""},
                                                      {"Message", ""},
                                                      {"Message", "Details"}};
        for (int i = 0; i < expected.size(); ++i) {
            const auto error = VpnFrontendErrorMessage::fromJsonMessage(gui.calls.at(i).data, FrontendMessageFactory());
            QVERIFY(!error.isVpnFatal());
            QCOMPARE(error.getMessage(), expected.at(i).first);
            QCOMPARE(error.getInformativeText(), expected.at(i).second);
        }
    }

    // During an attempt the reports change the record and only progress
    // goes out; once started, each change goes out as the whole record;
    // progress after the attempt is dropped.
    void reportsAroundAStart()
    {
        Rig rig;
        RecordingFrontend gui;
        VpnBackendImpl& backend = rig.start(gui);
        {
            // Stored after the back end exists, which shows that the DNS name is worked out from
            // the settings in force later and not from those at start-up. Ad blocking has to win
            // over the pushed choice.
            BackendSettings settings;
            settings.setAdBlockingDnsPreferred(true);
            settings.setDnsPreferenceActionAfterConnect(DnsPreferenceAction::getDnsPreferenceActionPushed());
        }
        QSharedPointer<FakeController> controller(new FakeController);
        backend.setVpnStartupFactory([&](BackendSettings&, QSharedPointer<ConnectionParameters> parameters) {
            return QSharedPointer<VpnStartup>(new ScriptedStartup(parameters, [&, parameters](ScriptedStartup&) {
                // From here to the return the back end's startVPN() is still running. The progress
                // step is the one call in this script that the front end may hear of at once; the
                // others go into the record or have no effect.
                backend.sendStartupProgress(progress(VpnStartupProgress::INIT_CONNECTION));
                backend.updateState("CONNECTING", "", "n/a", "198.51.100.7");
                backend.tlsCipherChanged(true, "TLSv1.3", "TLS_AES_256_GCM_SHA384");
                backend.updatedDetectedPublicIp(ConnectedState::PublicIpDetectionState::Detecting, QHostAddress(), 1);
                // A second start while this one runs changes nothing.
                backend.startVPN(startMessage());
                // Neither the stop nor the password reply can reach a tunnel yet, as the
                // controller is handed over by the return below. The test later checks that the
                // controller saw neither.
                backend.stopVPN();
                backend.passwordReply(PasswordReplyMessage(VpnBackendMessage(), "bob", "pw", false));
                return QSharedPointer<VpnProcess>(new StartedVpnProcess(
                    VpnStartupResult(parameters, VpnStartupResult::ResultType::Running, "VPN started", 0), controller,
                    QSharedPointer<BlackHoleRoute>(new FakeRoutes)));
            }));
        });
        gui.calls.clear();
        backend.startVPN(startMessage());
        // One progress message and the result that closes the attempt. The state, cipher and
        // address reports made meanwhile, and the refused second start, sent nothing of their own.
        QCOMPARE(gui.operations(), (QStringList{"vpnStartupProgress", "vpnStartupResult"}));
        QVERIFY(controller->calls.isEmpty());
        // The record of the attempt carries what was reported during it.
        QCOMPARE(backend.connectedState().getState(), QStringLiteral("CONNECTING"));
        QCOMPARE(backend.connectedState().getDnsName(), QStringLiteral("Ad Blocking DNS"));
        QCOMPARE(backend.connectedState().getTlsVersion(), QStringLiteral("TLSv1.3"));

        gui.calls.clear();
        // Five reports follow and three messages are expected: for the state, the detected address
        // and the DTLS cipher. Clearing the address sends nothing by itself, and the progress step
        // comes after the attempt.
        backend.updateState("CONNECTED", "SUCCESS", "10.8.0.6", "198.51.100.7");
        backend.clearDetectedPublicIp();
        backend.updatedDetectedPublicIp(ConnectedState::PublicIpDetectionState::Detected,
                                        QHostAddress("198.51.100.7"), 2);
        backend.dtlsCipherChanged("DTLS1.2", "AES256-GCM");
        backend.sendStartupProgress(progress(VpnStartupProgress::INIT_CONNECTION));
        QCOMPARE(gui.operations(), QStringList(3, "vpnConnectionState"));
        const auto first = ConnectedState::fromJsonMessage(gui.calls.at(0).data, FrontendMessageFactory());
        QCOMPARE(first.getState(), QStringLiteral("CONNECTED"));
        QCOMPARE(first.getCause(), QStringLiteral("SUCCESS"));
        QCOMPARE(first.getLocalIp(), QStringLiteral("10.8.0.6"));
        QCOMPARE(first.getDnsName(), QStringLiteral("Ad Blocking DNS"));
        // The cipher was reported during the attempt and is still in this message, which shows
        // that later changes are added to the same record and do not start a new one.
        QCOMPARE(first.getCipherInfo(), QStringLiteral("TLS_AES_256_GCM_SHA384"));
        QCOMPARE(first.getLastChange(), ConnectedState::LastChange::StateUpdate);
        const auto second = ConnectedState::fromJsonMessage(gui.calls.at(1).data, FrontendMessageFactory());
        QCOMPARE(second.getDetectedPublicIpAddress(), QHostAddress("198.51.100.7"));
        const auto third = ConnectedState::fromJsonMessage(gui.calls.at(2).data, FrontendMessageFactory());
        QCOMPARE(third.getLastChange(), ConnectedState::LastChange::DtlsCipher);
        QCOMPARE(third.getDtlsCipherInfo(), QStringLiteral("AES256-GCM"));

        // Credentials and stop now go to the tunnel.
        backend.passwordReply(PasswordReplyMessage(VpnBackendMessage(), "bob", "pw", false));
        backend.stopVPN();
        backend.abortConnection();
        // Once a tunnel is up, stopping and aborting come to the same thing: each sends one
        // terminate signal, hence two for the two calls.
        QCOMPARE(controller->calls, (QStringList{"sendUsernamePassword bob", "sendSigTerm", "sendSigTerm"}));
    }

    // The DNS name follows the after-connect choice unless ad blocking is
    // preferred.
    void dnsName_data()
    {
        QTest::addColumn<bool>("adBlocking");
        QTest::addColumn<DnsPreferenceAction>("afterConnect");
        QTest::addColumn<QString>("name");
        // A custom choice shows the name of its own entry, while the other choices have fixed
        // names.
        const DnsPreferenceAction custom = DnsPreferenceAction::getDnsPreferenceActionCustom(
            DnsListEntry("My DNS", QHostAddress("192.0.2.53"), QHostAddress(), true));
        QTest::newRow("pushed") << false << DnsPreferenceAction::getDnsPreferenceActionPushed() << "Pushed DNS";
        QTest::newRow("VPN") << false << DnsPreferenceAction::getDnsPreferenceActionVpn() << "VPN DNS";
        QTest::newRow("custom") << false << custom << "My DNS";
        QTest::newRow("none") << false << DnsPreferenceAction::getDnsPreferenceActionNone() << "None";
        QTest::newRow("ad blocking preferred over custom") << true << custom << "Ad Blocking DNS";
    }

    void dnsName()
    {
        QFETCH(bool, adBlocking);
        QFETCH(DnsPreferenceAction, afterConnect);
        QFETCH(QString, name);
        Rig rig;
        RecordingFrontend gui;
        VpnBackendImpl& backend = rig.start(gui);
        // No tunnel is started here. A state report alone is enough to refresh the DNS name in the
        // record, so the settings have to be stored before that report.
        BackendSettings settings;
        settings.setAdBlockingDnsPreferred(adBlocking);
        settings.setDnsPreferenceActionAfterConnect(afterConnect);
        backend.updateState("CONNECTED", "SUCCESS", "10.8.0.6", "198.51.100.7");
        QCOMPARE(backend.connectedState().getDnsName(), name);
    }

    // The started state counts as stopped once the program has ended, also
    // before the termination report; the report then gives up the
    // controller once the event loop is back.
    void startAfterTheProgramDied()
    {
        Rig rig;
        RecordingFrontend gui;
        VpnBackendImpl& backend = rig.start(gui);
        // Watches the controller without owning it and turns null when the controller is deleted.
        // A shared pointer here would keep it alive and hide the moment being tested.
        QPointer<FakeController> watch;
        int attempts = 0;
        backend.setVpnStartupFactory([&](BackendSettings&, QSharedPointer<ConnectionParameters> parameters) {
            return QSharedPointer<VpnStartup>(new ScriptedStartup(parameters, [&, parameters](ScriptedStartup&) {
                ++attempts;
                auto* controller = new FakeController;
                // Noted before ownership passes to the shared pointer. Each attempt overwrites it,
                // so a test that wants an earlier controller has to copy the pointer first.
                watch = controller;
                return QSharedPointer<VpnProcess>(new StartedVpnProcess(
                    VpnStartupResult(parameters, VpnStartupResult::ResultType::Running, "VPN started", 0),
                    QSharedPointer<AbstractManagementSocket>(controller), QSharedPointer<BlackHoleRoute>()));
            }));
        });
        backend.startVPN(startMessage());
        QCOMPARE(attempts, 1);
        backend.startVPN(startMessage());
        // The program still runs, so the second request is refused before the factory is even
        // asked.
        QCOMPARE(attempts, 1);

        // The program has ended but the back end has not been told; it has to find out by asking
        // when the next start comes.
        watch->running = false;
        QPointer<FakeController> firstController = watch;
        backend.startVPN(startMessage());
        QCOMPARE(attempts, 2);
        // Here the old controller is gone as soon as startVPN() returns, without the event loop:
        // the new process took the place of the old one directly.
        QVERIFY(firstController.isNull());

        gui.calls.clear();
        QPointer<FakeController> second = watch;
        backend.onVpnProcessTerminated();
        QVERIFY(backend.currentVpnProcess().dynamicCast<StoppedVpnProcess>());
        // The start request stored the credentials.
        QCOMPARE(gui.operations(), (QStringList{"vpnDisconnectedState", "newConfigDownloaded"}));
        // Unlike in the replacement above, the controller must survive the report itself, because
        // the report may come from one of its own functions. It is deleted once the event loop
        // runs, which the waiting check below allows.
        QVERIFY(!second.isNull());
        QTRY_VERIFY(second.isNull());
    }

    // The termination report comes from inside the controller (its program
    // ended): the controller is not pulled away under it, and goes once the
    // event loop is back.
    void terminationFromInsideTheController()
    {
        Rig rig;
        RecordingFrontend gui;
        VpnBackendImpl& backend = rig.start(gui);
        // Plays a controller that notices the end of its own program and reports it, so the back
        // end is called from a function of the object it is about to give up.
        class EndingController : public FakeController
        {
        public:
            VpnBackendImpl* backend = nullptr;
            void programEnded()
            {
                running = false;
                backend->onVpnProcessTerminated();
                // Touches a member after the report has returned. If the report had deleted the
                // controller at once, this would write into a destroyed object.
                calls << "after the report";
            }
        };
        QPointer<EndingController> watch;
        backend.setVpnStartupFactory([&](BackendSettings&, QSharedPointer<ConnectionParameters> parameters) {
            return QSharedPointer<VpnStartup>(new ScriptedStartup(parameters, [&, parameters](ScriptedStartup&) {
                auto* controller = new EndingController;
                controller->backend = &backend;
                watch = controller;
                return QSharedPointer<VpnProcess>(new StartedVpnProcess(
                    VpnStartupResult(parameters, VpnStartupResult::ResultType::Running, "VPN started", 0),
                    QSharedPointer<AbstractManagementSocket>(controller), QSharedPointer<BlackHoleRoute>()));
            }));
        });
        backend.startVPN(startMessage());
        watch->programEnded();
        QVERIFY(!watch.isNull());
        QCOMPARE(watch->calls, QStringList{"after the report"});
        QVERIFY(backend.currentVpnProcess().dynamicCast<StoppedVpnProcess>());
        QTRY_VERIFY(watch.isNull());
    }

    // A termination report while no tunnel runs still makes a new stopped
    // state and tells the front end; with credentials, the configuration.
    void terminationWithoutTunnel()
    {
        BackendSettings().rememberCredentials("alice", "s3cret");
        Rig rig;
        RecordingFrontend gui;
        VpnBackendImpl& backend = rig.start(gui);
        // Holding the old state keeps its memory in use, so the new state cannot get the same
        // address and the comparison below is reliable.
        const QSharedPointer<VpnProcess> before = backend.currentVpnProcess();
        gui.calls.clear();
        // Begins after the start-up, so the one line counted below comes from this report.
        LogCapture log;
        backend.onVpnProcessTerminated();
        QVERIFY(backend.currentVpnProcess() != before);
        QVERIFY(backend.currentVpnProcess().dynamicCast<StoppedVpnProcess>());
        QCOMPARE(gui.operations(), (QStringList{"vpnDisconnectedState", "newConfigDownloaded"}));
        QCOMPARE(log.matching("VpnProcess terminated").size(), 1);
    }

    // The do-nothing attempt leaves a null state: nothing more is sent, and
    // the next start is accepted.
    void nullAttempt()
    {
        Rig rig;
        RecordingFrontend gui;
        VpnBackendImpl& backend = rig.start(gui);
        backend.setVpnStartupFactory([](BackendSettings&, QSharedPointer<ConnectionParameters> parameters) {
            return QSharedPointer<VpnStartup>(new NullVpnStartup(parameters));
        });
        gui.calls.clear();
        backend.startVPN(startMessage());
        QVERIFY(backend.currentVpnProcess().dynamicCast<NullVpnProcess>());
        // Not even a start result goes out, in contrast to an attempt that returns a started
        // process.
        QVERIFY(gui.calls.isEmpty());
        // The null state counts as stopped, and that is what lets the next start through.
        QVERIFY(backend.currentVpnProcess()->isStopped());
    }

    // A request sent without the routing-table program's check turns it off
    // for its own attempt only.
    void manageRouteProgramCheckPerRequest()
    {
        Rig rig;
        RecordingFrontend gui;
        VpnBackendImpl& backend = rig.start(gui);
        QList<bool> checks;
        backend.setVpnStartupFactory([&checks](BackendSettings&, QSharedPointer<ConnectionParameters> parameters) {
            // Read in the factory, where the parameters built for this one request are handed
            // over.
            checks << parameters->getManageRouteProgramCheck();
            return QSharedPointer<VpnStartup>(new NullVpnStartup(parameters));
        });
        const auto openVpn = [](bool check) {
            StartVpnMessage message(QSharedPointer<ConnectionPreferences>(new OpenVpnConnectionPreferences), "u", "p",
                                    false);
            message.setManageRouteProgramCheck(check);
            return message;
        };
        // The order is the point: the request without the check comes first, and the second must
        // get it back. With the order reversed, a value that stuck would go unnoticed.
        backend.startVPN(openVpn(false));
        backend.startVPN(openVpn(true));
        QCOMPARE(checks, QList<bool>({false, true}));
        QVERIFY(backend.connectionParameters()->getManageRouteProgramCheck());
    }

    // Skip and abort reach the running attempt's flags, and only it.
    void skipAndAbort()
    {
        Rig rig;
        RecordingFrontend gui;
        VpnBackendImpl& backend = rig.start(gui);
        bool skipped = false;
        bool aborted = false;
        backend.setVpnStartupFactory([&](BackendSettings&, QSharedPointer<ConnectionParameters> parameters) {
            return QSharedPointer<VpnStartup>(new ScriptedStartup(parameters, [&, parameters](ScriptedStartup& startup) {
                // Both requests are made while the attempt is running and the flags are read
                // straight after, so they must be set at once and not through the event loop.
                backend.skipCurrentOperation();
                skipped = startup.isSkipRequested();
                backend.abortConnection();
                aborted = startup.isAbortRequested();
                return QSharedPointer<VpnProcess>(new NullVpnProcess);
            }));
        });
        QSignalSpy skips(&backend, &VpnBackendImpl::onSkip);
        backend.skipCurrentOperation();
        backend.startVPN(startMessage());
        QVERIFY(skipped);
        QVERIFY(aborted);
        // One signal from the call before any attempt and one from inside the script: skipping is
        // announced even when there is nothing to skip.
        QCOMPARE(skips.count(), 2);
    }

    // The same front-end script through the direct and the WebSocket
    // transports gives the same messages, in the same order.
    void transports()
    {
        BackendSettings().setDnsStackNames({"start", "afterConnect"});
        const QList<RecordedCall> direct = normalized(throughDirect());
        // Called by hand because Qt Test runs it just once before this test. Both runs need the
        // same starting point, and the first one leaves its own settings behind. The stored stages
        // are wiped too, so they are set again after it.
        init();
        BackendSettings().setDnsStackNames({"start", "afterConnect"});
        const QList<RecordedCall> webSocket = normalized(throughWebSocket());
        QCOMPARE(webSocket, direct);
        // Three replays, then by script step: one for the login request, two for the password
        // reply, one each for the error and the first dismissal, one for the logout, two for the
        // dismissed page and one for the end marker, twelve in all. Stopping, setting the name
        // servers and changing the driver add nothing. The names are joined so that a failure
        // shows whole sequences.
        QCOMPARE(operationsOf(direct).join(','),
                 (QStringList{"newConfigDownloaded", "vpnPasswordRequest", "newConfigDownloaded", // replays
                              "vpnPasswordRequest", "vpnDisconnectedState", "newConfigDownloaded", "error",
                              "dismissFrontendMessage", "newConfigDownloaded", "vpnDisconnectedState",
                              "newConfigDownloaded", "dismissFrontendMessage"})
                     .join(','));
    }

private:
    static QStringList operationsOf(const QList<RecordedCall>& calls)
    {
        QStringList result;
        for (const RecordedCall& call : calls) {
            result << call.operation;
        }
        return result;
    }

    // Takes the general back-end interface, so the same calls go through either client. The order
    // has to match the expected list in transports(), and steps that send nothing are there to
    // show that they stay silent in both.
    static void script(VpnBackend& backend)
    {
        backend.loginRequested();
        backend.passwordReply(PasswordReplyMessage(VpnBackendMessage(), "alice", "s3cret", true));
        backend.sendError(VpnBackendErrorMessage("Boom", "Details"));
        // A different number from the end marker, so this message is not taken for the end of the
        // script.
        backend.dismissFrontendMessage(42);
        backend.stopVPN();
        backend.setSystemNameServers(DnsListEntry::DHCPDEFAULT);
        backend.logout();
        backend.dismissFirstLoginPage();
        backend.changeTapTunDriver();
        // The end marker.
        backend.dismissFrontendMessage(999);
    }

    // Compares the data as well as the operation: the dismissal of 42 has the same operation but
    // does not count. The empty check comes first because last() needs an element.
    static bool ended(const RecordingFrontend& gui)
    {
        return !gui.calls.isEmpty() && gui.calls.last().operation == "dismissFrontendMessage"
            && gui.calls.last().data == SendDismissFrontendMessage::toJsonMessage(999);
    }

    QList<RecordedCall> throughDirect()
    {
        // Outside the inner block on purpose. Client and server, and with the server the back end
        // it owns, go at the end of that block, while the services the back end uses are still
        // there.
        Rig rig;
        QList<RecordedCall> seen;
        {
            DirectServerImpl server;
            server.addBackend(&rig.start(server.getFrontend()));
            // Gives up the rig's ownership without deleting. Left out, both the server and the rig
            // would delete the same back end.
            rig.backend.release(); // the server end owns it now
            DirectClientImpl client(server);
            QSharedPointer<RecordingFrontend> gui(new RecordingFrontend);
            // Added before connecting, since the replayed messages come on connection and a front
            // end added later would miss them.
            client.getFrontendDispatcher().add(gui);
            client.connect();
            script(client.getBackend());
            // QVERIFY returns without a value when it fails, which does not compile in a function
            // that returns a list; the lambda gives it a place to return from. A failure is
            // recorded, but the function goes on. No waiting is needed, as the direct transport
            // has delivered everything by now.
            [&] { QVERIFY(ended(*gui)); }();
            seen = gui->calls;
        }
        return seen;
    }

    QList<RecordedCall> throughWebSocket()
    {
        Rig rig;
        QList<RecordedCall> seen;
        // Shared by both ends and declared before the block, so the factories outlive the server
        // and the client built on them.
        FrontendMessageFactory frontendFactory;
        BackendMessageFactory backendFactory;
        {
            // Port 0 lets the system choose a free port, so test runs do not collide; the client
            // asks the server for the number it got.
            WebSocketServerImpl server("HalvorenService", QWebSocketServer::NonSecureMode, QHostAddress::LocalHost, 0,
                                       false, frontendFactory, backendFactory);
            server.addBackend(&rig.start(server.getFrontend()));
            rig.backend.release();
            WebSocketClientImpl client(frontendFactory, backendFactory, QHostAddress::LocalHost, server.serverPort(),
                                       WAIT, QWebSocketServer::NonSecureMode);
            QSharedPointer<RecordingFrontend> gui(new RecordingFrontend);
            client.getFrontendDispatcher().add(gui);
            // Created before connecting so that the signal cannot be missed.
            QSignalSpy connected(&client, &WebSocketClientImpl::connected);
            client.connect();
            // The script may begin once the connection stands. The wait also runs the event loop,
            // which server and client both need, living in the same thread.
            [&] { QVERIFY(connected.wait(WAIT)); }();
            script(client.getBackend());
            // Messages cross the socket asynchronously, so this keeps the event loop going until
            // the end marker has arrived; the marker is sent last, so by then the other messages
            // are in.
            [&] { QTRY_VERIFY_WITH_TIMEOUT(ended(*gui), WAIT); }();
            seen = gui->calls;
            // The list has been copied, so closing the connection cannot add to the result. The
            // client goes first, then the server, before either is destroyed.
            client.disconnect();
            server.disconnect();
        }
        return seen;
    }
};

// The generated file is included after this because the class with Q_OBJECT is defined in a source
// file; it needs the full class definition above it.
HALVOREN_TEST_MAIN(TestVpnBackendImpl)
#include "tst_vpnbackendimpl.moc"
