// The handlers that drive the service's clients from the tunnel's events,
// each with the real client against the service fixture and a test clock:
// the public address, the account data and the announcements.

#include "support/testsupport.h"

#include "config/backendsettings.h"
#include "engines/handlers/advertisementsloaderhandler.h"
#include "engines/handlers/halvorenapiclienthandler.h"
#include "engines/handlers/whatismyiphandler.h"
#include "engines/openvpn/bytecount.h"
#include "engines/openvpn/handlerlist.h"
#include "engines/openvpn/openvpngenericstate.h"
#include "fixtures/logcapture.h"
#include "fixtures/manualbackendclock.h"
#include "fixtures/manualwebclock.h"
#include "fixtures/recordingstatetracker.h"
#include "fixtures/servicefixture.h"
#include "fixtures/servicetrust.h"
#include "messaging/recorders.h"
#include "model/nullconnectionparameters.h"
#include "web/credentialsstore.h"
#include "web/halvorenapiclient.h"
#include "web/securenetworkaccessmanager.h"
#include "web/whatismyip.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace {

// Runs three handlers with their real clients against a local service, feeding them tunnel events
// by hand and reading the outcome from the tracker's journal, the service's request log and the
// timer counts. Two manual clocks stand in for waiting: the web clock drives the address detection
// and the announcements, the backend clock the account refresh. Requests still travel in real
// time, so a test first advances a clock and then lets the event loop run until the answer is
// there. Clocks, network manager and service are made anew for each test, while the stored
// credentials and the account's download date are static state that has to be reset by hand.
const QString USER = QStringLiteral("lab-user");
const QString PASSWORD = QStringLiteral("lab-pass");

const QByteArray ACCOUNT = R"({"logo": "", "security-token": "token-1", "ips": [], "nextduedate": "2031-05-17"})";

const QByteArray ANNOUNCEMENT = R"({
    "banner": {"bid": 7, "btext": "Hi", "btimeout": 30},
    "announcement": {"aid": 9, "atitle": "T", "aimg": "data:image/png;base64,iVBORw0KGgo=", "atext": "X",
                     "atimeout": 60}
})";

OpenVpnStateConnected connected()
{
    return OpenVpnStateConnected("SUCCESS", "10.8.0.2", "198.51.100.1");
}

// The events that end the connected state, by name.
using Event = std::function<void(OpenVpnLifeCycleHandler&)>;

// An unknown name gives an empty function, and calling that throws std::bad_function_call. The
// names in the data tables must therefore match these exactly; "released" is not an event and is
// handled by the tests themselves.
Event tunnelEvent(const QString& name)
{
    if (name == "started")
        return [](OpenVpnLifeCycleHandler& h) { h.onOpenVpnStarted(nullptr); };
    if (name == "RECONNECTING")
        return [](OpenVpnLifeCycleHandler& h) { h.onState(OpenVpnStateReconnecting("ping-restart")); };
    if (name == "EXITING")
        return [](OpenVpnLifeCycleHandler& h) { h.onState(OpenVpnStateExiting()); };
    if (name == "fatal")
        return [](OpenVpnLifeCycleHandler& h) { h.onFatal("Exiting due to fatal error"); };
    if (name == "failed start")
        return [](OpenVpnLifeCycleHandler& h) { h.onOpenVpnFailedToStart(); };
    if (name == "terminated")
        return [](OpenVpnLifeCycleHandler& h) { h.onOpenVpnTerminated(); };
    return {};
}

} // namespace

class TestServiceHandlers : public QObject
{
    Q_OBJECT

    QTemporaryDir m_configuration;
    std::unique_ptr<ManualWebClock> m_webClock;
    std::unique_ptr<ManualBackendClock> m_backendClock;
    std::unique_ptr<SecureNetworkAccessManager> m_manager;
    std::unique_ptr<ServiceFixture> m_service;
    RecordingStateTracker m_tracker;

    // Lets the detector's wait pass and waits for its finding.
    bool detectionAnswered()
    {
        // Counted before the clock moves, and after CONNECTED has already written its DETECTING
        // entry. With that one entry in the journal the count is 1, and the wait ends when a
        // second arrives, or fails after 30 real seconds.
        const qsizetype before = m_tracker.entries("ip ").size();
        m_webClock->advance(5000);
        return QTest::qWaitFor([&] { return m_tracker.entries("ip ").size() > before; }, 30000);
    }

    std::unique_ptr<WhatIsMyIp> detector()
    {
        // The detector works with the raw manager pointer and the service's address, so it can be
        // made only after init() and must be gone before cleanup(). As a local of the test it is.
        return std::make_unique<WhatIsMyIp>(m_manager.get(), "HalvorenDesktop", SemVer("1.0.0"),
                                            m_service->url(ServiceFixture::WHATISMYIP_PATH).toString());
    }

    std::unique_ptr<HalvorenAPIClient> accountClient()
    {
        return std::make_unique<HalvorenAPIClient>(m_service->url(ServiceFixture::ACCOUNT_PATH).toString(),
                                                   m_manager.get(), "HalvorenDesktop", "1.0.0");
    }

    // Counts what reached the service, not what a client meant to send. The service is new for
    // each test, so the counts start at zero.
    int accountRequests() const { return int(m_service->requests(ServiceFixture::ACCOUNT_PATH).size()); }
    int announcementRequests() const { return int(m_service->requests(ServiceFixture::ANNOUNCEMENT_PATH).size()); }

    // A download date at the epoch makes the stored account data count as expired; a successful
    // download makes it current again.
    static void expireAccountData() { BackendSettings().setConfigDownloadDate(QDateTime::fromSecsSinceEpoch(0)); }

private slots:
    void initTestCase()
    {
        qRegisterMetaType<ConnectedState::PublicIpDetectionState>();
        QVERIFY(m_configuration.isValid());
        // Done once, before init() makes the first network manager. If a check fails here, Qt Test
        // runs none of the tests.
        QVERIFY(ServiceTrust::pinService(m_configuration.path()));
    }

    void init()
    {
        // The clocks are made first and released last, so the manager and the service never exist
        // without them.
        m_webClock = std::make_unique<ManualWebClock>();
        m_backendClock = std::make_unique<ManualBackendClock>();
        m_manager = std::make_unique<SecureNetworkAccessManager>();
        m_service = std::make_unique<ServiceFixture>();
        QVERIFY(m_service->listen());
        m_service->route("GET", ServiceFixture::WHATISMYIP_PATH, ServiceFixture::Response::text("203.0.113.9"));
        // The service is given the same name and password that go into the credentials store
        // below; the two must stay equal for the account download to succeed.
        m_service->serveAccount(USER, PASSWORD, ACCOUNT);
        m_service->route("POST", ServiceFixture::ANNOUNCEMENT_PATH, ServiceFixture::Response::json(ANNOUNCEMENT));
        m_tracker.journal.clear();
        CredentialsStore::setUsernamePassword(USER, PASSWORD);
        // A download in an earlier test leaves a fresh date in the settings, which would keep the
        // half-hourly refresh from asking.
        expireAccountData();
    }

    void cleanup()
    {
        m_service.reset();
        m_manager.reset();
        m_backendClock.reset();
        m_webClock.reset();
        // The store is static and outlives the objects above, so its content would otherwise reach
        // the next test.
        CredentialsStore::clearUsernamePassword();
    }

    // Every CONNECTED, also after a reconnection, starts a detection whose
    // every finding reaches the back end.
    void publicAddressDetected()
    {
        const auto ip = detector();
        WhatIsMyIpHandler handler(m_tracker, *ip);
        // A braced list needs one element type, so each state is converted to the general one
        // first.
        for (const OpenVpnGenericState& state : {OpenVpnGenericState(OpenVpnStateConnecting()),
                                                 OpenVpnGenericState(OpenVpnStateAuth()),
                                                 OpenVpnGenericState(OpenVpnStateAssignIp("10.8.0.2")),
                                                 OpenVpnGenericState(OpenVpnStateAddRoutes())}) {
            handler.onState(state);
        }
        handler.onByteCount(ByteCount(1, 1));
        QVERIFY(m_tracker.journal.isEmpty());

        handler.onState(connected());
        // The entry is there before the event loop has run, so the handler reports the start of a
        // detection at once. The address is still empty, hence the two spaces.
        QCOMPARE(m_tracker.journal, QStringList{"ip DETECTING  1"});
        QVERIFY(detectionAnswered());
        QCOMPARE(m_tracker.journal, QStringList({"ip DETECTING  1", "ip DETECTED 203.0.113.9 1"}));

        m_tracker.journal.clear();
        handler.onState(OpenVpnStateReconnecting("ping-restart"));
        handler.onState(connected());
        QVERIFY(detectionAnswered());
        QCOMPARE(m_tracker.journal, QStringList({"clearIp", "ip DETECTING  1", "ip DETECTED 203.0.113.9 1"}));
        // One request for each of the two CONNECTED events, none for the states between them.
        QCOMPARE(m_service->requests(ServiceFixture::WHATISMYIP_PATH).size(), 2);
    }

    void publicAddressCleared_data()
    {
        QTest::addColumn<QString>("name");
        for (const char* name : {"started", "RECONNECTING", "EXITING", "fatal", "failed start", "terminated"})
            QTest::newRow(name) << QString(name);
    }

    // Leaving the connected state forgets the address; a detection under
    // way is not cancelled, and its finding still arrives.
    void publicAddressCleared()
    {
        QFETCH(QString, name);
        const auto ip = detector();
        WhatIsMyIpHandler handler(m_tracker, *ip);
        handler.onState(connected());
        tunnelEvent(name)(handler);
        // No events were processed and the clock stood still since CONNECTED, so the finding
        // cannot be in the journal yet and the exact order can be compared.
        QCOMPARE(m_tracker.journal, QStringList({"ip DETECTING  1", "clearIp"}));
        QVERIFY(detectionAnswered());
        QCOMPARE(m_tracker.journal.last(), "ip DETECTED 203.0.113.9 1");
    }

    // One request at CONNECTED; the half-hourly one goes out only when the
    // stored account data has expired.
    void accountRefreshed()
    {
        const auto client = accountClient();
        QSignalSpy downloaded(client.get(), &HalvorenAPIClient::newUserConfigurationDownloaded);
        HalvorenAPIClientHandler handler(*client);
        // Making the handler starts no timer; only CONNECTED does.
        QCOMPARE(m_backendClock->activeTimerCount(), 0);

        handler.onState(connected());
        QTRY_COMPARE_WITH_TIMEOUT(downloaded.size(), 1, 30000);
        QCOMPARE(accountRequests(), 1);
        QCOMPARE(m_service->requests(ServiceFixture::ACCOUNT_PATH).first().form().queryItemValue("username"), USER);
        QCOMPARE(m_backendClock->nextTimer()->interval(), 1800000);
        // The download itself renewed the date that init() had set to the epoch. The next step
        // depends on this.
        QVERIFY(!BackendSettings().isCurrentConfigExpired());

        // Fresh data: the timer asks the client, the client asks nobody.
        LogCapture log;
        // One millisecond short of the 1800000 of the half hour, then the last one: this pins the
        // period exactly. The log line shows that the client was asked, which the request count
        // alone could not tell from a timer that never fired.
        m_backendClock->advance(1799999);
        QCOMPARE(log.matching("User has latest config").size(), 0);
        m_backendClock->advance(1);
        QCOMPARE(log.matching("User has latest config").size(), 1);
        QCoreApplication::processEvents();
        QCOMPARE(accountRequests(), 1);

        // Expired data: the next period asks the service.
        expireAccountData();
        // The timer has just fired, so a whole period has to pass again. The spy counts from the
        // start of the test, hence 2.
        m_backendClock->advance(1800000);
        QTRY_COMPARE_WITH_TIMEOUT(downloaded.size(), 2, 30000);
        QCOMPARE(accountRequests(), 2);
    }

    // RECONNECTING stops the periods and keeps the credentials; CONNECTED
    // again asks at once and starts the periods anew.
    void accountReconnected()
    {
        const auto client = accountClient();
        QSignalSpy downloaded(client.get(), &HalvorenAPIClient::newUserConfigurationDownloaded);
        HalvorenAPIClientHandler handler(*client);
        handler.onState(connected());
        QTRY_COMPARE_WITH_TIMEOUT(downloaded.size(), 1, 30000);
        // Uses up part of the first period, so that a schedule merely continued after the
        // reconnection would differ from a new one.
        m_backendClock->advance(1000000);

        handler.onState(OpenVpnStateReconnecting("ping-restart"));
        QCOMPARE(m_backendClock->activeTimerCount(), 0);
        QCOMPARE(CredentialsStore::getUsername(), USER);
        QCOMPARE(CredentialsStore::getPassword(), PASSWORD);
        expireAccountData();
        // Two whole periods with expired data: a timer still running would have caused a request.
        m_backendClock->advance(3600000);
        QCoreApplication::processEvents();
        QCOMPARE(accountRequests(), 1);

        handler.onState(connected());
        QTRY_COMPARE_WITH_TIMEOUT(downloaded.size(), 2, 30000);
        // A full period counted from now. The clock stands at 4600000 ms after the start, so the
        // deadline is at 6400000, and the 1000000 ms spent before the reconnection do not shorten
        // it.
        QCOMPARE(m_backendClock->nextTimer()->deadline(), m_backendClock->now().addMSecs(1800000));

        // EXITING stops the timer as RECONNECTING does, but the credentials stay until the program
        // has really ended.
        handler.onState(OpenVpnStateExiting());
        QCOMPARE(m_backendClock->activeTimerCount(), 0);
        QCOMPARE(CredentialsStore::getUsername(), USER);
    }

    void accountEnded_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("terminated") << "terminated";
        QTest::newRow("failed start") << "failed start";
        QTest::newRow("handler released") << "released";
    }

    // The end of the program, a failed start and the end of the handler
    // stop the periods and forget the in-memory credentials.
    void accountEnded()
    {
        QFETCH(QString, name);
        const auto client = accountClient();
        auto handler = std::make_unique<HalvorenAPIClientHandler>(*client);
        handler->onState(connected());
        // Shows that a timer was running, without which the zero below would prove nothing.
        QCOMPARE(m_backendClock->activeTimerCount(), 1);
        if (name == "released")
            handler.reset();
        else
            tunnelEvent(name)(*handler);
        QCOMPARE(m_backendClock->activeTimerCount(), 0);
        // isNull() is stricter than isEmpty(): a store holding an empty but non-null string would
        // fail here.
        QVERIFY(CredentialsStore::getUsername().isNull());
        QVERIFY(CredentialsStore::getPassword().isNull());
    }

    // A tunnel that never reaches CONNECTED never asks.
    void accountNeverConnected()
    {
        const auto client = accountClient();
        HalvorenAPIClientHandler handler(*client);
        HandlerList list;
        // The handler lives on the stack, so the shared pointer gets a deleter that does nothing.
        // The list is declared after the handler and is destroyed before it.
        list.add(QSharedPointer<HalvorenAPIClientHandler>(&handler, [](HalvorenAPIClientHandler*) {}));
        list.onOpenVpnStarted(nullptr);
        list.onState(OpenVpnStateConnecting());
        list.onState(OpenVpnStateAuth());
        list.onState(OpenVpnStateReconnecting("auth-failure"));
        list.onOpenVpnTerminated();
        QCOMPARE(m_backendClock->activeTimerCount(), 0);
        m_backendClock->advance(3600000);
        QCoreApplication::processEvents();
        QCOMPARE(accountRequests(), 0);
    }

    // Nothing at CONNECTED, the first fetch one interval later; a second
    // CONNECTED keeps the schedule.
    void announcementsSchedule()
    {
        RecordingFrontend frontend;
        AdvertisementsLoaderHandler handler(m_manager.get(), frontend,
                                            QSharedPointer<ConnectionParameters>(NullConnectionParametersFactory::create()),
                                            m_service->url(ServiceFixture::ANNOUNCEMENT_PATH).toString());
        handler.onState(OpenVpnStateAuth());
        QCOMPARE(m_webClock->activeTimerCount(), 0);

        handler.onState(connected());
        QCOMPARE(m_webClock->activeTimerCount(), 1);
        // The first fetch is due 900000 ms after the first CONNECTED: 500000 + 399999 leaves one
        // millisecond. Had the second CONNECTED restarted the timer, the fetch would come only at
        // 1400000 and the wait below would time out.
        m_webClock->advance(500000);
        handler.onState(connected());
        m_webClock->advance(399999);
        QCoreApplication::processEvents();
        QCOMPARE(announcementRequests(), 0);
        m_webClock->advance(1);
        QTRY_COMPARE_WITH_TIMEOUT(frontend.operations(), QStringList{"advertisement"}, 30000);
        QCOMPARE(announcementRequests(), 1);

        // The timer repeats: another full interval brings the second request without a further
        // event.
        m_webClock->advance(900000);
        QTRY_COMPARE_WITH_TIMEOUT(announcementRequests(), 2, 30000);
    }

    void announcementsStopped_data()
    {
        QTest::addColumn<QString>("name");
        // Each name but "released" must be known to tunnelEvent().
        for (const char* name : {"RECONNECTING", "EXITING", "failed start", "terminated", "released"})
            QTest::newRow(name) << QString(name);
    }

    void announcementsStopped()
    {
        QFETCH(QString, name);
        RecordingFrontend frontend;
        auto handler = std::make_unique<AdvertisementsLoaderHandler>(
            m_manager.get(), frontend, QSharedPointer<ConnectionParameters>(NullConnectionParametersFactory::create()),
            m_service->url(ServiceFixture::ANNOUNCEMENT_PATH).toString());
        handler->onState(connected());
        QCOMPARE(m_webClock->activeTimerCount(), 1);
        if (name == "released")
            handler.reset();
        else
            tunnelEvent(name)(*handler);
        QCOMPARE(m_webClock->activeTimerCount(), 0);
        // Two intervals of 900000 ms, so even a timer that had skipped one period would show up as
        // a request.
        m_webClock->advance(1800000);
        QCoreApplication::processEvents();
        QCOMPARE(announcementRequests(), 0);
        QVERIFY(frontend.calls.isEmpty());
    }
};

// The class uses Q_OBJECT inside a source file, so its moc output has to be included here, after
// the complete class.
HALVOREN_TEST_MAIN(TestServiceHandlers)
#include "tst_servicehandlers.moc"
