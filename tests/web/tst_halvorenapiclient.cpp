/*
 * Runs HalvorenAPIClient against a ServiceFixture and checks what it sends, what it stores in
 * BackendSettings and which signal ends a request. Before each case init builds a chain of clock,
 * network manager, service, client and signal spies, and cleanup takes it down in reverse. A
 * typical test changes a route or the credentials, calls makeRequest, waits in settled and
 * compares outcomes. The settings start from known old values, so a value that was replaced can be
 * told from one that was left alone.
 */
#include "support/testsupport.h"

#include "fixtures/connectionsites.h"
#include "fixtures/logcapture.h"
#include "fixtures/manualwebclock.h"
#include "fixtures/servicefixture.h"
#include "fixtures/servicetrust.h"
#include "config/backendsettings.h"
#include "config/halvorenserversite.h"
#include "web/credentialsstore.h"
#include "web/halvorenapiclient.h"
#include "web/loginandgetconfig.h"
#include "web/securenetworkaccessmanager.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSignalSpy>

#include <memory>

Q_DECLARE_METATYPE(ServiceFixture::Response)

namespace {

// The characters &, =, + and % have a meaning in form data, and the accented letter needs more
// than one byte in UTF-8. Sent unescaped, "&doe=" would begin a second field and + would be read
// as a blank.
const QString USER = QStringLiteral("jo&doe=+%é");
const QString PASSWORD = QStringLiteral("s3cret pass");
const QByteArray TOKEN = "token-7f3a9c";

// A complete configuration: every step succeeds.
QByteArray configuration(const QByteArray& logo = "\"\"")
{
    // The logo is pasted in as raw JSON, so a caller that passes an address has to add the quotes
    // itself.
    return R"({"logo": )" + logo + R"(, "security-token": ")" + TOKEN + R"(",
               "ips": [{"Dedicated": "198.51.100.4", "server": "Vienna", "type": "dedicated",
                        "tunnel-type": "OpenVPN", "port": "1194", "protocol": "udp"}],
               "nextduedate": "2031-05-17"})";
}

} // namespace

class TestHalvorenAPIClient : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Members are destroyed in reverse order of declaration, so this order keeps the manager alive
    // for as long as the client that holds a plain pointer to it. cleanup follows the same
    // sequence.
    std::unique_ptr<ManualWebClock> m_clock;
    std::unique_ptr<SecureNetworkAccessManager> m_manager;
    std::unique_ptr<ServiceFixture> m_service;
    std::unique_ptr<HalvorenAPIClient> m_client;
    std::unique_ptr<QSignalSpy> m_received;
    std::unique_ptr<QSignalSpy> m_downloaded;
    std::unique_ptr<QSignalSpy> m_notDownloaded;
    std::unique_ptr<QSignalSpy> m_authFailed;
    std::unique_ptr<QSignalSpy> m_logoRefreshed;

    // Waits for the one outcome of a request.
    bool settled()
    {
        // Adds up the three signals that end a request, running the event loop meanwhile, and
        // gives up with false after 30 seconds. configurationReceived is not counted, since it
        // also precedes a parse failure. A spy that still holds an earlier signal makes this
        // return at once, so a test with a second request must clear the spies first.
        return QTest::qWaitFor(
            [this] { return m_downloaded->size() + m_notDownloaded->size() + m_authFailed->size() > 0; }, 30000);
    }

    QStringList outcomes() const
    {
        // The list is grouped by signal, not by time. Tests compare it with a list of one element,
        // so a second or a contradictory outcome makes them fail.
        QStringList result;
        for (const auto& arguments : *m_notDownloaded) {
            result << QStringLiteral("notDownloaded:") + arguments.at(0).toString();
        }
        for (const auto& arguments : *m_authFailed) {
            result << QStringLiteral("authFailed:") + arguments.at(0).toString();
        }
        // Adds one entry for each signal received: two downloads give "downloaded" twice.
        result << QStringList(m_downloaded->size(), QStringLiteral("downloaded"));
        return result;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        ConnectionSites::install(m_dir);
        QVERIFY(ServiceTrust::pinService(m_dir.path()));
    }

    void init()
    {
        // These are values that the responses in the tests do not contain, so finding them
        // afterwards proves that a step stored nothing. The download date in 1970 makes the
        // configuration count as expired until a download succeeds.
        BackendSettings settings;
        settings.setSecurityToken(QStringLiteral("old-token"));
        settings.setNextDueDate(QDate(2020, 1, 1));
        settings.setConfigDownloadDate(QDateTime::fromSecsSinceEpoch(0));
        settings.setServerSitesWithDedicatedIp({});
        QFile::remove(HalvorenAPIClient::getWhiteLabelLogoFileInfo().absoluteFilePath());

        m_clock = std::make_unique<ManualWebClock>();
        m_manager = std::make_unique<SecureNetworkAccessManager>();
        m_service = std::make_unique<ServiceFixture>();
        // The client below is built with the service's address, so the service is made and
        // listening before it.
        QVERIFY(m_service->listen());
        m_service->serveAccount(USER, PASSWORD, configuration());
        CredentialsStore::setUsernamePassword(USER, PASSWORD);
        m_client = std::make_unique<HalvorenAPIClient>(m_service->url(ServiceFixture::ACCOUNT_PATH).toString(),
                                                       m_manager.get(), QStringLiteral("HalvorenDesktop"),
                                                       QStringLiteral("2.5.1"));
        // A spy records just the signals emitted after its creation, so all of them are attached
        // before a test sends anything.
        m_received = std::make_unique<QSignalSpy>(m_client.get(), &HalvorenAPIClient::configurationReceived);
        m_downloaded = std::make_unique<QSignalSpy>(m_client.get(), &HalvorenAPIClient::newUserConfigurationDownloaded);
        m_notDownloaded = std::make_unique<QSignalSpy>(m_client.get(), &HalvorenAPIClient::configurationNotDownloaded);
        m_authFailed = std::make_unique<QSignalSpy>(m_client.get(), &HalvorenAPIClient::authFailed);
        m_logoRefreshed = std::make_unique<QSignalSpy>(m_client.get(), &HalvorenAPIClient::logoImageRefreshed);
    }

    void cleanup()
    {
        // The spies go before the client they listen to, and the client before the service and the
        // manager it uses.
        m_logoRefreshed.reset();
        m_authFailed.reset();
        m_notDownloaded.reset();
        m_downloaded.reset();
        m_received.reset();
        m_client.reset();
        m_service.reset();
        m_manager.reset();
        m_clock.reset();
        // The credentials are static state that outlives the objects above.
        CredentialsStore::clearUsernamePassword();
    }

    // The service judges the form: a name full of form syntax arrives whole,
    // and the key is computed over the name as typed.
    void storesTheAccountConfiguration()
    {
        LogCapture log;
        m_client->makeRequest();
        QVERIFY(settled());
        QCOMPARE(outcomes(), QStringList{"downloaded"});
        QCOMPARE(m_received->size(), 1);

        const ServiceFixture::Request request = m_service->requests(ServiceFixture::ACCOUNT_PATH).first();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.header("X-PROGRAM-NAME"), QByteArray("HalvorenDesktop"));
        QCOMPARE(request.header("X-PROGRAM-VERSION"), QByteArray("2.5.1"));
        QCOMPARE(request.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
        QCOMPARE(request.form().queryItemValue("username", QUrl::FullyDecoded), USER);
        // The name is expected back intact after decoding, and its raw bytes must not be in the
        // body. Together the two checks show that it was escaped.
        QVERIFY(!request.body.contains(USER.toUtf8()));

        const QList<ManualWebClock::Watch> watches = m_clock->watches();
        // One watch means one request, without a retry.
        QCOMPARE(watches.size(), 1);
        QCOMPARE(watches.first().requestName, QStringLiteral("HalvorenAPIClient/CheckConfiguration"));
        QCOMPARE(watches.first().timeoutMs, 45000);
        // The literal is a long long because QCOMPARE wants the same type on both sides.
        QCOMPARE(watches.first().maximumResponseSize, 1000000LL);

        BackendSettings settings;
        QCOMPARE(settings.getSecurityToken(), QString::fromLatin1(TOKEN));
        QCOMPARE(settings.getNextDueDate(), QDate(2031, 5, 17));
        // The download date has moved on from 1970.
        QVERIFY(!settings.isCurrentConfigExpired());
        const QList<HalvorenServerSite> sites = settings.serverSitesWithDedicatedIp();
        QCOMPARE(sites.size(), 1);
        QCOMPARE(sites.first().dedicatedIp(), QStringLiteral("198.51.100.4"));
        // The type "dedicated" of the entry is turned into this code.
        QCOMPARE(sites.first().getCountryCode(), QStringLiteral("__A"));
        QCOMPARE(sites.first().getCityName(), QStringLiteral("Vienna"));
        QVERIFY(sites.first().isServerManagedServer());

        // Neither the password nor the token reaches the log.
        const QByteArray digest = QCryptographicHash::hash(PASSWORD.toUtf8(), QCryptographicHash::Md5).toHex();
        // The hexadecimal digest of the password is searched for as well, and QVERIFY2 names the
        // text that was found.
        for (const QString& secret : {PASSWORD, QString::fromLatin1(TOKEN), QString::fromLatin1(digest)}) {
            QVERIFY2(log.matching(secret).isEmpty(), qPrintable(secret));
        }
        // Shows that the capture did record this request. With an empty log the loop above would
        // pass without proving anything.
        QVERIFY(!log.matching("HalvorenAPIClient/GetConfiguration").isEmpty());
    }

    void refusedCredentials_data()
    {
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("emptyBody");

        QTest::newRow("wrong password") << USER << "wrong" << false;
        // With either part missing the request still goes out, but its body is empty. A null text
        // and an empty one are treated alike.
        QTest::newRow("no user name") << "" << PASSWORD << true;
        QTest::newRow("no password") << USER << "" << true;
        QTest::newRow("neither") << QString() << QString() << true;
    }

    // Incomplete credentials still ask; the service's answer decides.
    void refusedCredentials()
    {
        QFETCH(QString, username);
        QFETCH(QString, password);
        QFETCH(bool, emptyBody);

        // Replaces what init stored, while the service goes on expecting USER and PASSWORD.
        CredentialsStore::setUsernamePassword(username, password);
        m_client->makeRequest();
        QVERIFY(settled());
        // This refusal carries a text, unlike the 401 status in unauthorizedStatus, where the
        // signal's argument is empty.
        QCOMPARE(outcomes(), QStringList{"authFailed:Credentials are incorrect!"});
        // A refusal is not announced as a received configuration, whereas an answer that cannot be
        // parsed is, as incompleteConfiguration shows.
        QCOMPARE(m_received->size(), 0);
        QCOMPARE(m_service->requests().size(), 1);
        QCOMPARE(m_service->requests().first().body.isEmpty(), emptyBody);
        QCOMPARE(BackendSettings().getSecurityToken(), QStringLiteral("old-token"));
    }

    // One request, no retry.
    void unauthorizedStatus()
    {
        // Takes the place of the account route set in init. Unlike the 503 in retries, a 401 is
        // final.
        m_service->route("POST", ServiceFixture::ACCOUNT_PATH, ServiceFixture::Response::text("no", 401));
        m_client->makeRequest();
        QVERIFY(settled());
        QCOMPARE(outcomes(), QStringList{"authFailed:"});
        QCOMPARE(m_service->requests().size(), 1);
    }

    void incompleteConfiguration_data()
    {
        // The last three columns hold what the settings must contain afterwards. The rows follow
        // the order of the steps: logo, token, addresses, due date.
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("token");
        QTest::addColumn<int>("sites");
        QTest::addColumn<QDate>("dueDate");

        const QDate oldDate(2020, 1, 1);
        QTest::newRow("not JSON") << QByteArray("<html>") << "old-token" << 0 << oldDate;
        // The token "t" is in the response, yet the old one stays, because the run ends before
        // that step.
        QTest::newRow("no logo, checked before the token")
            << QByteArray(R"({"security-token": "t", "ips": [], "nextduedate": "2031-05-17"})") << "old-token" << 0
            << oldDate;
        // The old token is not kept in this case: after the failure the stored one is empty.
        QTest::newRow("no token") << QByteArray(R"({"logo": "", "ips": [], "nextduedate": "2031-05-17"})") << ""
                                  << 0 << oldDate;
        // The token step comes earlier, so "t" is stored although the run fails. The due date is
        // not reached and stays at 2020.
        QTest::newRow("no ips")
            << QByteArray(R"({"logo": "", "security-token": "t", "nextduedate": "2031-05-17"})") << "t" << 0
            << oldDate;
        // The step that fails still resets the due date to an invalid one, while token and site
        // are already stored.
        QTest::newRow("no due date, the rest stored")
            << QByteArray(R"({"logo": "", "security-token": "t", "ips": [{"Dedicated": "192.0.2.1",
                          "server": "Oslo", "type": "dedicated"}]})")
            << "t" << 1 << QDate();
        // The key is present, so the run counts as complete even though "soon" leaves an invalid
        // date.
        QTest::newRow("due date not a date")
            << QByteArray(R"({"logo": "", "security-token": "t", "ips": [], "nextduedate": "soon"})") << "t" << 0
            << QDate();
    }

    // The steps run in order and stop at the first failure; what the earlier
    // ones stored stays.
    void incompleteConfiguration()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, token);
        QFETCH(int, sites);
        QFETCH(QDate, dueDate);

        QVERIFY(TestSupport::writeFile(HalvorenAPIClient::getWhiteLabelLogoFileInfo().absoluteFilePath(), "old"));
        m_service->route("POST", ServiceFixture::ACCOUNT_PATH, ServiceFixture::Response::json(body));
        LogCapture log;
        m_client->makeRequest();
        QVERIFY(settled());

        // What counts is whether all four keys occur in the body, not whether their values can be
        // used. That is why "soon" is expected to succeed and a missing due date to fail.
        const bool complete = body.contains("nextduedate") && body.contains("\"logo\"")
            && body.contains("security-token") && body.contains("ips");
        QCOMPARE(outcomes(), complete ? QStringList{"downloaded"}
                                      : QStringList{"notDownloaded:Configuration parse failed"});
        // The signal tells that an answer arrived, so it is expected in the failing rows too.
        QCOMPARE(m_received->size(), 1);
        BackendSettings settings;
        QCOMPARE(settings.getSecurityToken(), token);
        QCOMPARE(settings.serverSitesWithDedicatedIp().size(), sites);
        QCOMPARE(settings.getNextDueDate(), dueDate);
        // Only a complete run makes the configuration current. After a partial one it stays
        // expired, even if token and sites were stored.
        QCOMPARE(settings.isCurrentConfigExpired(), !complete);
        QCOMPARE(HalvorenAPIClient::getWhiteLabelLogoFileInfo().exists(), body.contains("\"logo\""));
        // A refused response is logged by its key names only.
        QVERIFY(log.matching(QStringLiteral("\"t\"")).isEmpty());
        // This is the one row that gets as far as the due date without having the key. The keys
        // are logged in sorted order, so ips comes before logo.
        if (QTest::currentDataTag() == QByteArrayLiteral("no due date, the rest stored")) {
            QCOMPARE(log.matching("Next due date could not be parsed"),
                     QStringList{"Next due date could not be parsed (keys: ips, logo, security-token)"});
        }
    }

    void retries_data()
    {
        QTest::addColumn<int>("failures");
        QTest::addColumn<int>("requests");
        QTest::addColumn<QString>("outcome");

        // The first request and five repeats make six, and the sixth is answered well.
        QTest::newRow("five failures, then stored") << 5 << 6 << "downloaded";
        // One failure more uses up the last repeat. The row below shows that the count stays at
        // six however long the service goes on failing.
        QTest::newRow("six failures, given up") << 6 << 6 << "notDownloaded:Configuration download failed";
        QTest::newRow("every request fails") << 100 << 6 << "notDownloaded:Configuration download failed";
    }

    // A failed request is sent again at once, at most five times.
    void retries()
    {
        QFETCH(int, failures);
        QFETCH(int, requests);
        QFETCH(QString, outcome);

        int answered = 0;
        const ServiceFixture::Handler account = [this](const ServiceFixture::Request&) {
            return ServiceFixture::Response::json(configuration());
        };
        // Takes answered and failures by reference, so the second half of the test can change them
        // without setting a new route.
        m_service->route("POST", ServiceFixture::ACCOUNT_PATH, [&](const ServiceFixture::Request& request) {
            // With failures at 5, requests one to five get status 503 and the sixth gets the
            // configuration.
            return ++answered <= failures ? ServiceFixture::Response::text("busy", 503) : account(request);
        });
        m_client->makeRequest();
        QVERIFY(settled());
        QCOMPARE(outcomes(), QStringList{outcome});
        QCOMPARE(m_service->requests().size(), requests);

        // A new request starts counting anew.
        answered = 0;
        failures = 1;
        // Forgets the requests of the first half, so that the count at the end covers the second
        // half alone.
        m_service->clearLog();
        // Without emptying these spies settled would return at once on the old outcome.
        m_downloaded->clear();
        m_notDownloaded->clear();
        m_client->makeRequest();
        QVERIFY(settled());
        QCOMPARE(outcomes(), QStringList{"downloaded"});
        // One failure and one success. A counter left over from the first half would have allowed
        // no repeat in the rows that gave up.
        QCOMPARE(m_service->requests().size(), 2);
    }

    // A logo is saved whole, and replaced by the next one.
    void logo()
    {
        // The explicit length takes six bytes, so the whole image has 300006. The first byte and
        // the line break are ones that a conversion to text could change, and the comparison below
        // covers each byte.
        const QByteArray image = QByteArray("\x89PNG\r\n", 6) + QByteArray(300000, 'x');
        m_service->route("GET", "/logo.png", ServiceFixture::Response::text(image));
        // Sets up the account again with a configuration that names the logo's address on the same
        // service.
        m_service->serveAccount(USER, PASSWORD,
                                configuration("\"" + m_service->url("/logo.png").toEncoded() + "\""));
        m_client->makeRequest();
        QVERIFY(settled());
        // settled returns on the outcome of the configuration, and the logo may still be under way
        // then, so it gets a wait of its own.
        QTRY_COMPARE_WITH_TIMEOUT(m_logoRefreshed->size(), 1, 30000);
        QFile file(HalvorenAPIClient::getWhiteLabelLogoFileInfo().absoluteFilePath());
        QCOMPARE(HalvorenAPIClient::getWhiteLabelLogoFileInfo().fileName(), QStringLiteral("WhiteLabelLogo.png"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), image);

        // The logo is watched under its own name and may be ten times as large as the
        // configuration, with the same time-out.
        const QList<ManualWebClock::Watch> logoWatches = m_clock->watches("HalvorenAPIClient/DownloadWhiteLabelLogo");
        QCOMPARE(logoWatches.size(), 1);
        QCOMPARE(logoWatches.first().timeoutMs, 45000);
        QCOMPARE(logoWatches.first().maximumResponseSize, 10000000LL);
    }

    // A failing logo is tried six times, then given up silently; the old
    // file stays.
    void logoFailure()
    {
        // Gives the failed downloads something they could damage; its content is compared at the
        // end.
        QVERIFY(TestSupport::writeFile(HalvorenAPIClient::getWhiteLabelLogoFileInfo().absoluteFilePath(), "old"));
        m_service->route("GET", "/logo.png", ServiceFixture::Response::text("gone", 404));
        m_service->serveAccount(USER, PASSWORD,
                                configuration("\"" + m_service->url("/logo.png").toEncoded() + "\""));
        m_client->makeRequest();
        QVERIFY(settled());
        // One first try and five repeats, the same count as for the configuration in retries.
        QTRY_COMPARE_WITH_TIMEOUT(m_service->requests("/logo.png").size(), 6, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(m_clock->watches("HalvorenAPIClient/DownloadWhiteLabelLogo").size(), 6, 30000);
        // The sixth failure is the last: no seventh download follows it.
        QTest::qWait(200);
        QCOMPARE(m_service->requests("/logo.png").size(), 6);
        QCOMPARE(m_logoRefreshed->size(), 0);
        QFile file(HalvorenAPIClient::getWhiteLabelLogoFileInfo().absoluteFilePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("old"));
    }

    // Within twelve hours of a download the periodic request sends nothing.
    void periodicRequest()
    {
        // Twelve hours are 43200 seconds. 43000 lies 200 seconds inside that span and 43300 lies
        // 100 seconds beyond it, so the time the test itself takes does not tip the result.
        BackendSettings().setConfigDownloadDate(QDateTime::currentDateTime().addSecs(-43000));
        LogCapture log;
        m_client->makePeriodicRequest();
        // The decision falls within the call, so the log can be read without running the event
        // loop.
        QCOMPARE(log.matching("User has latest config").size(), 1);
        QCOMPARE(m_clock->watches().size(), 0);

        BackendSettings().setConfigDownloadDate(QDateTime::currentDateTime().addSecs(-43300));
        m_client->makePeriodicRequest();
        QVERIFY(settled());
        QCOMPARE(outcomes(), QStringList{"downloaded"});
    }

    void loginAcceptsAnything()
    {
        LoginAndGetConfig login(*m_client);
        QSignalSpy received(&login, &LoginAndGetConfig::configurationReceived);
        login.check(QStringLiteral("nobody"), QStringLiteral("wrong"));
        // The signal is emitted during check itself, as nothing waits between the two lines, and
        // no request is sent for it.
        QCOMPARE(received.size(), 1);
        QCOMPARE(m_clock->watches().size(), 0);
    }

    void credentialsStore()
    {
        CredentialsStore::setUsernamePassword(QStringLiteral("a"), QStringLiteral("b"));
        QCOMPARE(CredentialsStore::getUsername(), QStringLiteral("a"));
        QCOMPARE(CredentialsStore::getPassword(), QStringLiteral("b"));
        CredentialsStore::clearUsernamePassword();
        // After clearing, both getters return a null text, which Qt tells apart from an empty one.
        QVERIFY(CredentialsStore::getUsername().isNull());
        QVERIFY(CredentialsStore::getPassword().isNull());
    }
};

HALVOREN_TEST_MAIN(TestHalvorenAPIClient)
#include "tst_halvorenapiclient.moc"
