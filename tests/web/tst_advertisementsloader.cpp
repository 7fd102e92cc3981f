/*
 * Runs the advertisements loader against a local service, with a hand-driven clock in place of
 * real waiting. A tick of the clock makes the loader post a form; the JSON reply is parsed into a
 * banner and an announcement, and both reach the front end in one message or not at all. init()
 * builds a new set of objects for every test and serves a good reply, which single tests replace
 * before they start the timer. check() joins the two kinds of time: it advances the clock, then
 * waits in real time until the log shows the reply was handled.
 */
#include "support/testsupport.h"

#include "fixtures/logcapture.h"
#include "fixtures/manualwebclock.h"
#include "fixtures/servicefixture.h"
#include "fixtures/servicetrust.h"
#include "buildconfig.h"
#include "buildkeys.h"
#include "config/backendsettings.h"
#include "messaging/advertisementmessage.h"
#include "messaging/vpnfrontend.h"
#include "model/nullconnectionparameters.h"
#include "model/semver.h"
#include "web/advertisementsloader.h"
#include "web/securenetworkaccessmanager.h"

#include <QSysInfo>

#include <memory>

// Lets values_data() declare columns of these types and values() fetch them. The macro has to
// stand outside any namespace.
Q_DECLARE_METATYPE(AdvertisementBanner)
Q_DECLARE_METATYPE(AdvertisementAnnouncement)

namespace {

// A front end that keeps every announcement it is given.
class AdvertisementFrontend : public VpnFrontend
{
public:
    // The size shows how many messages got through; refused() and failure() rely on it staying 0.
    QList<AdvertisementMessage> received;

    void advertisement(const AdvertisementMessage& message) override { received.append(message); }

    void vpnDisconnectedState(const DisconnectedState&) override {}
    void vpnStartupProgress(const VpnStartupProgress&) override {}
    void vpnStartupResult(const VpnStartupResult&) override {}
    void vpnConnectionState(const ConnectedState&) override {}
    void error(const VpnFrontendErrorMessage&) override {}
    void fatalError(const VpnFrontendErrorMessage&) override {}
    void vpnTerminated(const VpnTerminationReport&) override {}
    void dismissFrontendMessage(unsigned long long) override {}
    void vpnPasswordRequest(const PasswordRequestMessage&) override {}
    void byteCount(const ByteCount&) override {}
    void newConfigDownloaded(const NewConfigDownloadedMessage&) override {}
};

// The service's keys and number types differ from the records' own message form: "bid" instead of
// "id", and 7 instead of "7". The sizes "awidth" and "aheight" are left out on purpose of the
// tests' expectation that they then read as 0.
const QByteArray COMPLETE = R"({
    "banner": {"bid": 7, "btext": "Hi", "btimeout": 30},
    "announcement": {"aid": 9, "atitle": "T", "aimg": "data:image/png;base64,iVBORw0KGgo=", "atext": "X",
                     "atimeout": 60}
})";

} // namespace

class TestAdvertisementsLoader : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // The loader is never handed this clock, yet its timer and request limits run on it, so init()
    // creates the clock before the manager and the loader.
    std::unique_ptr<ManualWebClock> m_clock;
    std::unique_ptr<SecureNetworkAccessManager> m_manager;
    std::unique_ptr<ServiceFixture> m_service;
    std::unique_ptr<AdvertisementFrontend> m_frontend;
    QSharedPointer<ConnectionParameters> m_parameters;
    std::unique_ptr<AdvertisementsLoader> m_loader;
    std::unique_ptr<LogCapture> m_log;

    // Moves time to the next check and waits until its reply was handled.
    bool check(qint64 milliseconds = AdvertisementsLoader::MILLISECONDS_INTERVAL)
    {
        // This text must match the loader's log line exactly, or each check runs into the timeout.
        // Matches are counted before the clock moves, because earlier checks in the same test have
        // left theirs in the log.
        const QString handled = QStringLiteral("AdvertisementsLoader::checkAdvertisements: ReplyHandler destroyed");
        const qsizetype before = m_log->matching(handled).size();
        m_clock->advance(milliseconds);
        // The 30 seconds are real time, during which the event loop runs so that the network can
        // work. True means only that the handler has finished: a 503 or a refused body gives true
        // as well.
        return QTest::qWaitFor([&] { return m_log->matching(handled).size() > before; }, 30000);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Done once, before init() creates the first network manager. If it fails, Qt Test skips
        // the test functions.
        QVERIFY(ServiceTrust::pinService(m_dir.path()));
    }

    void init()
    {
        // request() stores credentials that outlive its objects, so they are removed before each
        // test and each data row.
        BackendSettings().forgetCredentials();
        m_log = std::make_unique<LogCapture>();
        m_clock = std::make_unique<ManualWebClock>();
        m_manager = std::make_unique<SecureNetworkAccessManager>();
        m_service = std::make_unique<ServiceFixture>();
        QVERIFY(m_service->listen());
        // Routing the same method and path again replaces this reply, which is how values(),
        // refused() and failure() serve their own.
        m_service->route("POST", ServiceFixture::ANNOUNCEMENT_PATH, ServiceFixture::Response::json(COMPLETE));
        m_frontend = std::make_unique<AdvertisementFrontend>();
        m_parameters = QSharedPointer<ConnectionParameters>(NullConnectionParametersFactory::create());
        // The manager and the front end stay owned by this class and have to outlive the loader.
        m_loader = std::make_unique<AdvertisementsLoader>(
            m_manager.get(), *m_frontend, m_parameters, m_service->url(ServiceFixture::ANNOUNCEMENT_PATH).toString());
    }

    void cleanup()
    {
        // The loader goes first because it works with the objects below it, and the log goes last
        // so that it still captures their shutdown. After schedule() the loader is already gone,
        // and resetting an empty pointer does nothing.
        m_loader.reset();
        m_frontend.reset();
        m_service.reset();
        m_manager.reset();
        m_clock.reset();
        m_log.reset();
    }

    void defaultAddress()
    {
        // The other tests pass the fixture's address to the constructor, so the built-in one is
        // checked only here, without a request.
        QCOMPARE(AdvertisementsLoader::HALVOREN_ADVERTISEMENT_API_URL,
                 QStringLiteral("https://" HALVOREN_WEBSITE_HOST "/announceapi.php"));
        QCOMPARE(AdvertisementsLoader::HALVOREN_ADVERTISEMENT_API_KEY.size(), 64);
    }

    // The first check comes one interval after the start; a second start
    // keeps that schedule; a stopped loader asks nothing.
    void schedule()
    {
        QCOMPARE(m_clock->activeTimerCount(), 0);
        m_loader->startTimer();
        // The two steps add up to 899999 ms, one short of the interval of 900000, and check(1)
        // supplies the last. Had the second start begun a new interval, the check would not be due
        // until 1400000.
        m_clock->advance(500000);
        m_loader->startTimer();
        m_clock->advance(399999);
        QCOMPARE(m_clock->watches().size(), 0);
        QVERIFY(check(1));
        QCOMPARE(m_clock->now(), AdvertisementsLoader::MILLISECONDS_INTERVAL);
        QCOMPARE(m_service->requests().size(), 1);
        // No new start is needed: the timer repeats by itself.
        QVERIFY(check());
        QCOMPARE(m_service->requests().size(), 2);

        // Stopping twice must do no harm. Ten intervals later the count of watched requests is
        // still the 2 from above.
        m_loader->stopTimer();
        m_loader->stopTimer();
        m_clock->advance(10 * AdvertisementsLoader::MILLISECONDS_INTERVAL);
        QCOMPARE(m_clock->watches().size(), 2);

        m_loader->startTimer();
        m_loader.reset(); // the destructor stops it
        QCOMPARE(m_clock->activeTimerCount(), 0);
    }

    void request_data()
    {
        QTest::addColumn<QString>("remembered");
        QTest::addColumn<QString>("vpnuser");

        // A null name tells request() to store nothing. It tests isNull(), so an empty but
        // non-null name would be stored.
        QTest::newRow("no stored credentials") << QString() << QString();
        // Each of these signs means something in a form body: a bare "&" would start a fifth
        // field, "+" would decode to a space and "%" would open an escape. The name only comes
        // back whole if the loader escapes them.
        QTest::newRow("stored credentials, form syntax in the name") << "jo&doe=+%" << "jo&doe=+%";
    }

    void request()
    {
        QFETCH(QString, remembered);
        QFETCH(QString, vpnuser);
        if (!remembered.isNull()) {
            BackendSettings().rememberCredentials(remembered, QStringLiteral("pw"));
        }
        m_loader->startTimer();
        QVERIFY(check());

        const ServiceFixture::Request request = m_service->requests().first();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
        const QUrlQuery form = request.form();
        // Exactly qelvver, osver, key and vpnuser; a badly escaped user name would change the
        // count.
        QCOMPARE(form.queryItems(QUrl::FullyDecoded).size(), 4);
        QCOMPARE(form.queryItems().at(0).first, QStringLiteral("qelvver"));
        QCOMPARE(form.queryItemValue("qelvver"), SemVer(HALVOREN_VERSION).toShortString());
        // Full decoding is asked for because the default form of queryItemValue() may leave some
        // characters escaped.
        QCOMPARE(form.queryItemValue("osver", QUrl::FullyDecoded),
                 QSysInfo::productType() + "-" + QSysInfo::productVersion());
        QCOMPARE(form.queryItemValue("key"), QStringLiteral(HALVOREN_ANNOUNCEMENT_API_KEY));
        QCOMPARE(form.queryItemValue("vpnuser", QUrl::FullyDecoded), vpnuser);
        if (vpnuser.isEmpty()) {
            // Without a stored name the field is still sent, empty and in last place.
            QVERIFY(request.body.endsWith("&vpnuser="));
        }
        // The password is stored along with the name, but only the name may be sent.
        QVERIFY(!request.body.contains("pw"));

        QCOMPARE(m_clock->watches().first().requestName, QStringLiteral("AdvertisementsLoader::checkAdvertisements"));
        // The limits given to the clock for this request are 45 seconds and 5120000 bytes, which
        // is 5000 KiB.
        QCOMPARE(m_clock->watches().first().timeoutMs, 45000);
        QCOMPARE(m_clock->watches().first().maximumResponseSize, 5120000LL);
    }

    // The records reach the front end in one message over the loader's
    // connection parameters.
    void reachesTheFrontend()
    {
        m_loader->startTimer();
        QVERIFY(check());
        QCOMPARE(m_frontend->received.size(), 1);
        const AdvertisementMessage& message = m_frontend->received.first();
        // Compares pointers, so the message must carry the very object given to the loader, not an
        // equal copy.
        QCOMPARE(message.getConnectionParameters(), m_parameters);
        QCOMPARE(message.getBanner(), AdvertisementBanner(7, "Hi", 30));
        // The image has lost its "data:image/png;base64," prefix, and the two sizes missing from
        // the reply are 0.
        QCOMPARE(message.getAnnouncement(), AdvertisementAnnouncement(9, "T", "iVBORw0KGgo=", "X", 60, 0, 0));
        QCOMPARE(message.getAnnouncement().getImageBase64(), QStringLiteral("iVBORw0KGgo="));
    }

    void values_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<AdvertisementBanner>("banner");
        QTest::addColumn<AdvertisementAnnouncement>("announcement");

        // A value of the wrong kind doesn't refuse the message. "7" is text and 30.5 isn't whole,
        // so both read as 0; 5 and null are no text and read as empty. 4294967296 is 2^32 and too
        // large for the timeout, while the width of 320 is kept and the height of 1.5 becomes 0.
        // The upper-case image prefix stays.
        QTest::newRow("numbers as text read as 0, text as number reads empty")
            << QByteArray(R"({"banner": {"bid": "7", "btext": 5, "btimeout": 30.5},
                "announcement": {"aid": 9, "atitle": null, "aimg": "DATA:IMAGE/PNG;BASE64,AA==", "atext": "X",
                                 "atimeout": 4294967296, "awidth": 320, "aheight": 1.5}})")
            << AdvertisementBanner(0, "", 0) << AdvertisementAnnouncement(9, "", "DATA:IMAGE/PNG;BASE64,AA==", "X",
                                                                           0, 320, 0);
        // Negative values pass through without being clamped, down to -2147483648, the smallest
        // 32-bit integer.
        QTest::newRow("negative whole numbers")
            << QByteArray(R"({"banner": {"bid": -1, "btext": "", "btimeout": 0},
                "announcement": {"aid": -2147483648, "atitle": "", "aimg": "", "atext": "", "atimeout": -1}})")
            << AdvertisementBanner(-1, "", 0) << AdvertisementAnnouncement(-2147483648LL, "", "", "", -1, 0, 0);
    }

    void values()
    {
        QFETCH(QByteArray, body);
        QFETCH(AdvertisementBanner, banner);
        QFETCH(AdvertisementAnnouncement, announcement);

        m_service->route("POST", ServiceFixture::ANNOUNCEMENT_PATH, ServiceFixture::Response::json(body));
        m_loader->startTimer();
        QVERIFY(check());
        QCOMPARE(m_frontend->received.size(), 1);
        QCOMPARE(m_frontend->received.first().getBanner(), banner);
        QCOMPARE(m_frontend->received.first().getAnnouncement(), announcement);
    }

    void refused_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");

        // The banner is read first and found good, yet it isn't delivered alone.
        QTest::newRow("no announcement, though the banner is good")
            << QByteArray(R"({"banner": {"bid": 7, "btext": "Hi", "btimeout": 30}})")
            << "No Announcement in announcement message received";
        QTest::newRow("no banner") << QByteArray(R"({"announcement": {}})")
                                   << "No Banner in announcement message received";
        // A body that isn't JSON is treated like an object without keys, so the missing banner is
        // what gets reported.
        QTest::newRow("not JSON") << QByteArray("<html>") << "No Banner in announcement message received";
        // An array counts as a banner being present but has no keys, so the complaint moves on to
        // its first one, "bid".
        QTest::newRow("banner not an object") << QByteArray(R"({"banner": [], "announcement": {}})")
                                              << "No bid in announcement message (in banner) received";
        QTest::newRow("banner without btext")
            << QByteArray(R"({"banner": {"bid": 7, "btimeout": 30}, "announcement": {}})")
            << "No btext in announcement message (in banner) received";
        QTest::newRow("announcement without aimg")
            << QByteArray(R"({"banner": {"bid": 7, "btext": "Hi", "btimeout": 30},
                              "announcement": {"aid": 9, "atitle": "T", "atext": "X", "atimeout": 60}})")
            << "No aimg in announcement message (in announcement) received";
    }

    // Nothing reaches the front end; the reason and the body are logged.
    void refused()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, message);

        m_service->route("POST", ServiceFixture::ANNOUNCEMENT_PATH, ServiceFixture::Response::json(body));
        m_loader->startTimer();
        QVERIFY(check());
        QCOMPARE(m_frontend->received.size(), 0);
        // Comparing the whole list also proves that the exception was logged once only.
        QCOMPARE(m_log->matching("AdvertisementsLoaderException: "),
                 QStringList{QStringLiteral("AdvertisementsLoaderException: ") + message});
        QCOMPARE(m_log->matching("Warning: unexpected advertisement received: ").size(), 1);
    }

    // A failed check waits for the next tick.
    void failure()
    {
        m_service->route("POST", ServiceFixture::ANNOUNCEMENT_PATH, ServiceFixture::Response::text("busy", 503));
        m_loader->startTimer();
        QVERIFY(check());
        QCOMPARE(m_log->matching("Check advertisement through API failed").size(), 1);
        // One request after the failure shows that the loader doesn't retry at once.
        QCOMPARE(m_service->requests().size(), 1);
        QCOMPARE(m_frontend->received.size(), 0);

        // The timer isn't started again, so this second check proves that the failure left the
        // schedule running.
        m_service->route("POST", ServiceFixture::ANNOUNCEMENT_PATH, ServiceFixture::Response::json(COMPLETE));
        QVERIFY(check());
        QCOMPARE(m_frontend->received.size(), 1);
    }
};

// The macro sets up the private home before it creates the test object, so the credentials that
// init() forgets are never the user's own.
HALVOREN_TEST_MAIN(TestAdvertisementsLoader)
#include "tst_advertisementsloader.moc"
