// The WireGuard connectivity check against the service fixture on
// 127.0.0.1: its pool of other servers, the draw that avoids the server in
// use, and which answers count as reached.

#include "support/testsupport.h"

#include "backend/ippoollist.h"
#include "engines/wireguard/wireguardserverconnectivitycheck.h"
#include "fixtures/configbuilder.h"
#include "fixtures/logcapture.h"
#include "fixtures/manualwebclock.h"
#include "fixtures/servicefixture.h"
#include "fixtures/servicetrust.h"
#include "fixtures/testpki.h"
#include "web/securenetworkaccessmanager.h"

#include <QNetworkReply>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>

namespace {

const QString CURRENT = QStringLiteral("127.0.0.2");

} // namespace

class TestWireGuardServerConnectivityCheck : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Records a watch for the request under test, and lets the stalled row time its reply out at
    // once instead of after the 5000 ms.
    std::unique_ptr<ManualWebClock> m_clock;
    // Null until install() has run. The checks get it as a raw pointer, so they are locals of the
    // test functions and are gone before cleanup() resets it.
    std::unique_ptr<SecureNetworkAccessManager> m_manager;
    std::unique_ptr<ServiceFixture> m_service;

    // The WireGuard sites, as "country/city": [servers].
    void install(const QString& sites)
    {
        // The old manager goes before the assignment below deletes the directory it was set up
        // with.
        m_manager.reset();
        m_dir = std::make_unique<QTemporaryDir>();
        TestSupport::ConfigBuilder builder;
        // With no sites given, wireguard.json is not set here at all, rather than set with an
        // empty serverSites object.
        if (!sites.isEmpty()) {
            builder.set("wireguard.json", QStringLiteral(R"({"serverSites": {%1}})").arg(sites).toUtf8());
        }
        QVERIFY(builder.writeDirectory(m_dir->path()));
        QVERIFY(ServiceTrust::pinService(m_dir->path()));
        // Comes last, once the sites and the pins are on disk, so the manager never exists without
        // them.
        m_manager = std::make_unique<SecureNetworkAccessManager>();
    }

    // The server in use, and nine entries of the fixture's address, so a
    // draw avoids the server in use at once (but for one in 10^11).
    void installTwoSites()
    {
        // The fixture's address is listed nine times against one entry for CURRENT, so nine of the
        // ten configured servers are the fixture.
        QStringList others;
        for (int i = 0; i < 9; ++i) {
            others << QStringLiteral("\"127.0.0.1\"");
        }
        // Both places are filled in one arg() call. The 1443 is only configuration: the fixture
        // listens on a port of its own, which the tests hand to checkConnectivity().
        install(QStringLiteral(R"("DEU": {"Berlin": {"servers": ["%1"], "ports": [1443]}},
                                  "FRA": {"Paris": {"servers": [%2], "ports": [1443]}})")
                    .arg(CURRENT, others.join(',')));
    }

private slots:
    void init()
    {
        m_clock = std::make_unique<ManualWebClock>();
        m_service = std::make_unique<ServiceFixture>();
        QVERIFY(m_service->listen());
    }

    // The manager goes first, so its replies and connections end while the service and the clock
    // still exist.
    void cleanup()
    {
        m_manager.reset();
        m_service.reset();
        m_clock.reset();
        m_dir.reset();
    }

    // Shuffles 200 times and collects the first address in a set, where the nine equal entries
    // fall together into one. If the ten entries are shuffled evenly, CURRENT stays away from the
    // front 200 times with a chance of 0.9^200, about 7 in 10^10.
    void pool()
    {
        installTwoSites();
        const QSharedPointer<IpPoolList> pool = WireGuardServerConnectivityCheck::getServerSitesWithWhatIsMyIpService();
        QSet<QString> addresses;
        for (int i = 0; i < 200; ++i) {
            pool->shuffleIps();
            addresses << pool->getFirstIp().toString();
        }
        QCOMPARE(addresses, (QSet<QString>{CURRENT, "127.0.0.1"}));
        // The address is not in the pool: the URL is built from the arguments alone.
        QCOMPARE(WireGuardServerConnectivityCheck::getWhatIsMyIpUrl("198.51.100.3", 1443),
                 QStringLiteral("https://198.51.100.3:1443/api/v1/whatismyip"));
    }

    // Nothing to ask: a warning and no signal.
    void nobodyToAsk_data()
    {
        QTest::addColumn<QString>("sites");
        QTest::addColumn<QString>("warning");
        QTest::newRow("no WireGuard site") << "" << "WireGuardServerConnectivityCheck - Warning: no Ip found in pool";
        // Here the pool is not empty, so this row reaches the other warning: the search for a
        // different server has to give up instead of drawing for ever.
        QTest::newRow("only the server in use")
            << QStringLiteral(R"("DEU": {"Berlin": {"servers": ["%1"], "ports": [1443]}})").arg(CURRENT)
            << "WireGuardServerConnectivityCheck - Warning: no other Ip found other that current server";
    }

    void nobodyToAsk()
    {
        QFETCH(QString, sites);
        QFETCH(QString, warning);
        install(sites);
        WireGuardServerConnectivityCheck check(m_manager.get());
        QSignalSpy success(&check, &WireGuardServerConnectivityCheck::connectivitySuccess);
        QSignalSpy failure(&check, &WireGuardServerConnectivityCheck::connectivityFailure);
        // Has to exist before the call, because the warning is looked for as soon as
        // checkConnectivity() returns.
        LogCapture log;
        check.checkConnectivity(CURRENT, m_service->port());
        QCOMPARE(log.matching(warning).size(), 1);
        // Gives a signal sent later from the event loop the time to show up; without the wait the
        // zero below would prove little.
        QTest::qWait(100);
        QCOMPARE(success.size() + failure.size(), 0);
        // No watch means that no request was handed to the clock.
        QVERIFY(m_clock->watches().isEmpty());
    }

    // Reached is any answer, a refusal or a failed handshake; anything
    // else is a failure, an answer cut off at the size limit among them.
    void answers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("selfSigned");
        QTest::addColumn<bool>("stall");
        // Number of spaces put after the address in the answer's body.
        QTest::addColumn<qsizetype>("padding");
        QTest::addColumn<bool>("reached");
        QTest::newRow("answer") << 200 << false << false << qsizetype(0) << true;
        QTest::newRow("401") << 401 << false << false << qsizetype(0) << true;
        QTest::newRow("TLS failure") << 200 << true << false << qsizetype(0) << true;
        QTest::newRow("500") << 500 << false << false << qsizetype(0) << false;
        QTest::newRow("no answer") << 200 << false << true << qsizetype(0) << false;
        // The address adds 11 bytes to a padding that is itself as long as the limit, so the body
        // is 11 bytes too long.
        QTest::newRow("answer past the size limit")
            << 200 << false << false << qsizetype(WireGuardServerConnectivityCheck::MAXIMUM_RESPONSE_SIZE) << false;
    }

    void answers()
    {
        QFETCH(int, status);
        QFETCH(bool, selfSigned);
        QFETCH(bool, stall);
        QFETCH(qsizetype, padding);
        QFETCH(bool, reached);
        installTwoSites();
        ServiceFixture::Response response
            = ServiceFixture::Response::text("203.0.113.4" + QByteArray(padding, ' '), status);
        if (stall) {
            response.stallAfter = 0;
        }
        m_service->route("GET", WireGuardServerConnectivityCheck::WHATISMYIP_API_ENDPOINT, response);
        // The service has been listening since init(); the identity is changed before the first
        // connection, so the check's handshake meets it.
        if (selfSigned) {
            m_service->setIdentity(TestPki::selfSigned());
        }
        WireGuardServerConnectivityCheck check(m_manager.get());
        QSignalSpy success(&check, &WireGuardServerConnectivityCheck::connectivitySuccess);
        QSignalSpy failure(&check, &WireGuardServerConnectivityCheck::connectivityFailure);
        LogCapture log;
        check.checkConnectivity(CURRENT, m_service->port());
        QCOMPARE(log.matching("WireGuardServerConnectivityCheck: querying ip to: https://127.0.0.1:"
                              + QString::number(m_service->port()) + "/api/v1/whatismyip").size(), 1);
        // Checked before the event loop runs again, so the request and its watch must be made
        // within checkConnectivity() itself.
        QCOMPARE(m_clock->watches().size(), 1);
        QCOMPARE(m_clock->watches().first().requestName, QStringLiteral("WireGuardServerConnectivityCheck/checkConnectivity"));
        QCOMPARE(m_clock->watches().first().timeoutMs, 5000);
        QCOMPARE(m_clock->watches().first().maximumResponseSize, 64000LL);
        // Waits for the request to arrive first, so that the timeout hits a server that took the
        // request and stays silent, not a connection still being made. Exactly one reply may be
        // timed out.
        if (stall) {
            QVERIFY(QTest::qWaitFor([&] { return m_service->requests().size() == 1; }, 30000));
            QCOMPARE(m_clock->timeOutReplies(), 1);
        }
        QVERIFY(QTest::qWaitFor([&] { return success.size() + failure.size() > 0; }, 30000));
        // A second or contrary signal would have to come within this time to be caught by the
        // exact counts below.
        QTest::qWait(50);
        QCOMPARE(success.size(), reached ? 1 : 0);
        QCOMPARE(failure.size(), reached ? 0 : 1);
    }

    // The check's connection ends with it: the server's setup API listens
    // on the same port, and its next request must not be handed the
    // connection (with the TLS context that would keep the sessions of
    // every later handshake).
    void leavesNoConnectionOpen()
    {
        installTwoSites();
        m_service->route("GET", WireGuardServerConnectivityCheck::WHATISMYIP_API_ENDPOINT,
                         ServiceFixture::Response::text("203.0.113.4"));
        m_service->route("GET", "/api/v1/setup", ServiceFixture::Response::json("{}"));
        WireGuardServerConnectivityCheck check(m_manager.get());
        QSignalSpy success(&check, &WireGuardServerConnectivityCheck::connectivitySuccess);
        // Becomes null again when the reply is deleted. It is also null before the reply has
        // finished, which is why the wait below asks for the success signal as well.
        QPointer<QNetworkReply> checkReply;
        // The handler runs for the setup reply too, but checkReply is not read after that.
        connect(m_manager.get(), &QNetworkAccessManager::finished, this,
                [&checkReply](QNetworkReply* reply) { checkReply = reply; });
        check.checkConnectivity(CURRENT, m_service->port());
        // A request sent while the check's is still under way may share
        // its connection; the next connect comes after it.
        QVERIFY(QTest::qWaitFor([&] { return success.size() == 1 && checkReply.isNull(); }, 30000));

        // The caller owns a reply from get(), hence the unique_ptr.
        const std::unique_ptr<QNetworkReply> setup(m_manager->get(QNetworkRequest(m_service->url("/api/v1/setup"))));
        QVERIFY(QTest::qWaitFor([&] { return setup->isFinished(); }, 30000));
        QCOMPARE(setup->error(), QNetworkReply::NoError);
        const QList<ServiceFixture::Request> requests = m_service->requests();
        QCOMPARE(requests.size(), 2);
        // The fixture numbers its connections. The same number would mean that the check's
        // connection was reused, and a larger step that there was another one in between.
        QCOMPARE(requests.last().connection, requests.first().connection + 1);
    }
};

HALVOREN_TEST_MAIN(TestWireGuardServerConnectivityCheck)

#include "tst_wireguardserverconnectivitycheck.moc"
