/*
 * Runs LifeCycleClient against a ServiceFixture and checks how it asks for the current version,
 * compares it with its own and announces an update. A network test sets the route for the version
 * path, makes a client with the helper, calls checkVersion and then waits for updateAvailable or
 * for a log line, because a check that finds nothing newer, fails or is aborted emits no signal.
 * Version comparison, flavor file and address are static functions tested without a request. The
 * clients are locals of the tests, so they are gone before cleanup destroys the manager they use.
 */
#include "support/testsupport.h"

#include "fixtures/logcapture.h"
#include "fixtures/manualwebclock.h"
#include "fixtures/servicefixture.h"
#include "fixtures/servicetrust.h"
#include "buildkeys.h"
#include "web/lifecycleclient.h"
#include "web/securenetworkaccessmanager.h"

#include <QCryptographicHash>
#include <QSignalSpy>

#include <memory>

namespace {

// Has a leading v, a pre-release part after the hyphen and build identifiers after the plus sign,
// so comparisons against it reach each of these rules.
const SemVer CURRENT(QStringLiteral("v2.5.1-build.12.3+gabc1234"));

} // namespace

class TestLifeCycleClient : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<ManualWebClock> m_clock;
    std::unique_ptr<SecureNetworkAccessManager> m_manager;
    std::unique_ptr<ServiceFixture> m_service;

    // The caller owns the client, which keeps using the manager and must not outlive it. The
    // address comes from the service, so init must have run. The default authorization is a null
    // text, which means something else than an empty one, as authorization_data shows.
    std::unique_ptr<LifeCycleClient> client(const QString& authorization = QString())
    {
        return std::make_unique<LifeCycleClient>(m_manager.get(), QStringLiteral("HalvorenDesktop"), CURRENT,
                                                 m_service->url(QStringLiteral("/lifecycle/")).toString(),
                                                 QStringLiteral(HALVOREN_VERSION_CHECKSUM_SALT), authorization);
    }

    // The version is pasted into the JSON as it is. A call replaces an earlier route for the same
    // path, which lets retries switch from failing to working answers.
    void serve(const QByteArray& version)
    {
        m_service->route("GET", ServiceFixture::VERSION_PATH,
                         ServiceFixture::Response::json("{\"current-version\": \"" + version
                                                        + "\", \"download-url\": \"https://get.example/d.dmg\", "
                                                          "\"changelog-url\": \"https://get.example/log\"}"));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(ServiceTrust::pinService(m_dir.path()));
    }

    void init()
    {
        m_clock = std::make_unique<ManualWebClock>();
        m_manager = std::make_unique<SecureNetworkAccessManager>();
        m_service = std::make_unique<ServiceFixture>();
        QVERIFY(m_service->listen());
    }

    void cleanup()
    {
        // The reverse of the order in init.
        m_service.reset();
        m_manager.reset();
        m_clock.reset();
    }

    void isOlder_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("remote");
        QTest::addColumn<bool>("older");

        const QString ours = CURRENT.toString();
        // The identifiers are compared from the left: "build" is equal, then 12 against 40
        // decides, and the final 3 and 1 are not looked at.
        QTest::newRow("pre-release numbers compare as numbers") << ours << "2.5.1-build.40.1" << true;
        QTest::newRow("the release is newer than its pre-release") << ours << "2.5.1" << true;
        // Equal up to 12, but ours goes on with a further 3, which makes it the newer one.
        QTest::newRow("more identifiers win") << ours << "2.5.1-build.12" << false;
        QTest::newRow("build identifiers ignored") << ours << "2.5.1-build.12.3+other" << false;
        // 10 is greater than 5 as a number, while as text "10" would sort before "5".
        QTest::newRow("minor as a number") << ours << "2.10.0" << true;
        // The major number decides first, so the 99s behind a 1 do not help.
        QTest::newRow("lower major") << ours << "1.99.99" << false;
        QTest::newRow("release against its pre-release") << "1.2.3" << "1.2.3-beta" << false;
        QTest::newRow("equal releases") << "1.2.3" << "v1.2.3" << false;
        // The code unit of B is 66 and that of b is 98, so the capital letter sorts first.
        QTest::newRow("code units: Build before build") << "1.0.0-Build" << "1.0.0-build" << true;
        QTest::newRow("code units, other way") << "1.0.0-build" << "1.0.0-Build" << false;
        QTest::newRow("number against text compares as text") << "1.0.0-9" << "1.0.0-a" << true;
        // Text that cannot be read as a version counts as 0.0.0, so garbage from the service does
        // not look newer than a real release.
        QTest::newRow("not a version is 0.0.0") << "1.0.0" << "newest" << false;
        // The one case where garbage wins: 0.0.0 is a release and therefore newer than its own
        // pre-release.
        QTest::newRow("0.0.0 pre-release older than garbage") << "0.0.0-rc" << "garbage" << true;
    }

    void isOlder()
    {
        QFETCH(QString, current);
        QFETCH(QString, remote);
        QFETCH(bool, older);
        // The comparison is strict, so equal versions give false in either direction.
        QCOMPARE(LifeCycleClient::isOlder(SemVer(current), SemVer(remote)), older);
    }

    // QtTest does not run a slot ending in _data as a test. These rows are used by
    // announcesANewerVersion through its own data slot.
    void authorization_data()
    {
        QTest::addColumn<QString>("authorization");
        QTest::addColumn<bool>("sent");
        QTest::addColumn<QByteArray>("value");

        // A null text leaves the header out, while an empty one still sends it with nothing behind
        // the blank.
        QTest::newRow("null: none") << QString() << false << QByteArray();
        QTest::newRow("empty: Basic alone") << QString("") << true << QByteArray("Basic ");
        QTest::newRow("text") << QString("user:pass") << true << QByteArray("Basic dXNlcjpwYXNz");
    }

    // The request as the version service expects it, and a newer version
    // announced with its addresses.
    void announcesANewerVersion()
    {
        QFETCH(QString, authorization);
        QFETCH(bool, sent);
        QFETCH(QByteArray, value);

        serve("2.5.1-build.40.1");
        auto lifeCycle = client(authorization);
        // The spy is attached before the check starts, so the announcement cannot slip past it.
        QSignalSpy available(lifeCycle.get(), &LifeCycleClient::updateAvailable);
        lifeCycle->checkVersion();
        QVERIFY(available.wait(30000));

        QCOMPARE(available.first().at(0).toString(), QStringLiteral("2.5.1-build.40.1"));
        QCOMPARE(available.first().at(1).toUrl(), QUrl("https://get.example/d.dmg"));
        QCOMPARE(available.first().at(2).toUrl(), QUrl("https://get.example/log"));

        const ServiceFixture::Request request = m_service->requests().first();
        QCOMPARE(request.path, ServiceFixture::VERSION_PATH);
        QCOMPARE(request.query.toString(), QStringLiteral("flavor=dmg"));
        // The checksum is the hexadecimal SHA-256 of the platform name followed directly by the
        // salt; the version has no part in it.
        QCOMPARE(request.header("X-CHECKSUM"),
                 QCryptographicHash::hash(QByteArray("MacOSX") + HALVOREN_VERSION_CHECKSUM_SALT,
                                          QCryptographicHash::Sha256)
                     .toHex());
        QCOMPARE(request.hasHeader("Authorization"), sent);
        // The row without a header has a null value and skips the search. For the others the raw
        // head is searched with the line breaks on both sides, so the blank that ends "Basic " has
        // to be sent as well.
        QVERIFY(value.isNull() || request.head.contains("\r\nAuthorization: " + value + "\r\n"));
        // With its closing blank.
        QVERIFY(request.head.contains("\r\nUser-Agent: HalvorenDesktop/v2.5.1-build.12.3+gabc1234 (MacOSX) \r\n"));
        QCOMPARE(m_clock->watches().size(), 1);
        QCOMPARE(m_clock->watches().first().requestName, QStringLiteral("LifeCycleClient/CheckVersion"));
        QCOMPARE(m_clock->watches().first().maximumResponseSize, 1000000LL);
    }

    // QtTest finds a data slot by the name of its test, so the shared table needs this forwarding
    // slot.
    void announcesANewerVersion_data() { authorization_data(); }

    void quietReplies_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("logged");

        // The answer lacks the leading v and the build identifiers of CURRENT, and still counts as
        // the same version.
        QTest::newRow("same version") << QByteArray(R"({"current-version": "2.5.1-build.12.3", "download-url": "d",
                                                    "changelog-url": "c"})")
                                      << "software is up to date 2.5.1-build.12.3";
        // 9.0.0 would be newer, so the silence is due to the missing changelog address. The text
        // expected in the log is just the one each row waits for.
        QTest::newRow("a key missing") << QByteArray(R"({"current-version": "9.0.0", "download-url": "d"})")
                                       << "LifeCycleClient/OnCheckVersionSuccess";
        // The blanks around the body are gone in the log line.
        QTest::newRow("not JSON") << QByteArray("  <html>  ") << "Can not parse JSON: <html>";
        // Valid JSON, but an array at the top level is reported like text that cannot be parsed.
        QTest::newRow("not an object") << QByteArray("[1]") << "Can not parse JSON: [1]";
    }

    // Unusable replies end the check at once: no signal, no retry.
    void quietReplies()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, logged);

        m_service->route("GET", ServiceFixture::VERSION_PATH, ServiceFixture::Response::json(body));
        auto lifeCycle = client();
        QSignalSpy available(lifeCycle.get(), &LifeCycleClient::updateAvailable);
        LogCapture log;
        lifeCycle->checkVersion();
        // No signal marks the end of a quiet check, so the test waits for the log line of the
        // success handler. It appears even for a bad body, since the transfer itself went well.
        QTRY_VERIFY_WITH_TIMEOUT(!log.matching("LifeCycleClient/OnCheckVersionSuccess").isEmpty(), 30000);
        QVERIFY(!log.matching(logged).isEmpty());
        QCOMPARE(available.size(), 0);
        QCOMPARE(m_service->requests().size(), 1);
    }

    // Four attempts, each at once after the one before, with time-outs that
    // grow with the square of the attempt; then the check ends silently.
    void retries()
    {
        m_service->route("GET", ServiceFixture::VERSION_PATH, ServiceFixture::Response::text("busy", 503));
        auto lifeCycle = client();
        QSignalSpy available(lifeCycle.get(), &LifeCycleClient::updateAvailable);
        LogCapture log;
        lifeCycle->checkVersion();
        // Each failed attempt writes one such line, so four lines stand for four attempts.
        QTRY_COMPARE_WITH_TIMEOUT(log.matching("LifeCycleClient/OnCheckVersionFailed").size(), 4, 30000);
        // Leaves time for an unwanted fifth request to show up before the count is compared.
        QTest::qWait(200);
        QCOMPARE(m_service->requests().size(), 4);
        QList<int> timeouts;
        for (const ManualWebClock::Watch& watch : m_clock->watches()) {
            timeouts << watch.timeoutMs;
        }
        // The time-out is 5000 ms times the square of the attempt: 1, 4, 9 and 16 times 5000. The
        // service answers at once here, so none of them runs out.
        QCOMPARE(timeouts, (QList<int>{5000, 20000, 45000, 80000}));
        QCOMPARE(available.size(), 0);

        // A new check counts from the first attempt again.
        m_clock->clearWatches();
        serve("3.0.0");
        lifeCycle->checkVersion();
        QVERIFY(available.wait(30000));
        QCOMPARE(m_clock->watches().first().timeoutMs, 5000);
    }

    // An announcement past the size limit is cut off as a failure, even
    // one that would parse once its padding was read; a body of exactly the
    // limit is still taken.
    void sizeLimit_data()
    {
        QTest::addColumn<qsizetype>("padding");
        QTest::addColumn<bool>("announced");
        // Must stay the same text as the literal in sizeLimit. The padding is worked out from its
        // length, and a difference would move both rows away from the limit.
        const QByteArray text = R"({"current-version": "3.0.0", "download-url": "d", "changelog-url": "c"})";
        // Text and padding add up to exactly the limit. Blanks after the closing brace are allowed
        // in JSON, so the body remains readable.
        QTest::newRow("exactly the limit") << qsizetype(LifeCycleClient::MAXIMUM_RESPONSE_SIZE - text.size()) << true;
        QTest::newRow("one byte more") << qsizetype(LifeCycleClient::MAXIMUM_RESPONSE_SIZE - text.size() + 1)
                                       << false;
    }
    void sizeLimit()
    {
        QFETCH(qsizetype, padding);
        QFETCH(bool, announced);
        m_service->route("GET", ServiceFixture::VERSION_PATH,
                         ServiceFixture::Response::json(
                             R"({"current-version": "3.0.0", "download-url": "d", "changelog-url": "c"})"
                             + QByteArray(padding, ' ')));
        auto lifeCycle = client();
        QSignalSpy available(lifeCycle.get(), &LifeCycleClient::updateAvailable);
        LogCapture log;
        lifeCycle->checkVersion();
        if (announced) {
            QVERIFY(available.wait(30000));
            return;
        }
        // The oversized body is sent again for each attempt, so the check ends after four
        // failures, as with a failing status.
        QTRY_COMPARE_WITH_TIMEOUT(log.matching("LifeCycleClient/OnCheckVersionFailed").size(), 4, 60000);
        QCOMPARE(log.matching("Error: response size bigger than expected - aborting").size(), 4);
        QCOMPARE(available.size(), 0);
    }

    // A stalled request times out like a failure and is tried again.
    void stalledReplyTimesOut()
    {
        int answered = 0;
        m_service->route("GET", ServiceFixture::VERSION_PATH, [&](const ServiceFixture::Request&) {
            ServiceFixture::Response response = ServiceFixture::Response::json(
                R"({"current-version": "3.0.0", "download-url": "d", "changelog-url": "c"})");
            // The first request gets the stalled reply and later ones a complete one.
            if (++answered == 1) {
                response.stallAfter = 0;
            }
            return response;
        });
        auto lifeCycle = client();
        QSignalSpy available(lifeCycle.get(), &LifeCycleClient::updateAvailable);
        lifeCycle->checkVersion();
        // The request must have reached the service first, otherwise there might be no reply yet
        // to time out.
        QTRY_COMPARE_WITH_TIMEOUT(answered, 1, 30000);
        // The manual clock lets the time-out happen now, so the test does not sit through the 5000
        // ms. Exactly one reply was waiting.
        QCOMPARE(m_clock->timeOutReplies(), 1);
        QVERIFY(available.wait(30000));
        QCOMPARE(answered, 2);
    }

    // An aborted check reports nothing and tries nothing more.
    void abort()
    {
        ServiceFixture::Response stalled = ServiceFixture::Response::json("{}");
        stalled.stallAfter = 0;
        m_service->route("GET", ServiceFixture::VERSION_PATH, stalled);
        auto lifeCycle = client();
        LogCapture log;
        lifeCycle->checkVersion();
        // Makes sure that a request is really under way when it is aborted.
        QTRY_COMPARE_WITH_TIMEOUT(m_service->requests().size(), 1, 30000);
        lifeCycle->abortCheckVersion();
        // The end of the reply handler is the one sign an aborted check leaves, and it may come
        // after the call has returned.
        QTRY_VERIFY_WITH_TIMEOUT(!log.matching("LifeCycleClient/CheckVersion: ReplyHandler destroyed").isEmpty(),
                                 30000);
        // The text is the common start of OnCheckVersionSuccess and OnCheckVersionFailed, so this
        // rules out both.
        QCOMPARE(log.matching("OnCheckVersion").size(), 0);
        QCOMPARE(m_service->requests().size(), 1);
        lifeCycle->abortCheckVersion(); // nothing under way: nothing happens
    }

    void buildFlavor_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("flavor");

        // A null array stands for a file that does not exist; buildFlavor tells it from an empty
        // one with isNull.
        QTest::newRow("no file") << QByteArray() << "dmg";
        QTest::newRow("no key") << QByteArray("[build]\nother=1\n") << "dmg";
        // The key counts only in the group named build.
        QTest::newRow("other group") << QByteArray("[release]\nflavor=pkg\n") << "dmg";
        QTest::newRow("set") << QByteArray("[build]\nflavor=pkg\n") << "pkg";
        // A key that is present but empty gives an empty flavor, not the default dmg. versionUrl
        // shows what an empty flavor does to the address.
        QTest::newRow("empty") << QByteArray("[build]\nflavor=\n") << "";
    }

    void buildFlavor()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, flavor);
        const QString path = m_dir.filePath(QStringLiteral("build.conf"));
        // All rows use the same path, so the file of the row before has to go, or "no file" could
        // find one.
        QFile::remove(path);
        if (!file.isNull()) {
            QVERIFY(TestSupport::writeFile(path, file));
        }
        QCOMPARE(LifeCycleClient::loadBuildFlavor(path), flavor);
    }

    void versionUrl()
    {
        QCOMPARE(LifeCycleClient::checkVersionUrl("https://api.example/lifecycle/", "dmg").toString(),
                 QStringLiteral("https://api.example/lifecycle/versions/current/MacOSX?flavor=dmg"));
        // Without a flavor the whole query is left out, including the question mark.
        QCOMPARE(LifeCycleClient::checkVersionUrl("https://api.example/lifecycle/", "").toString(),
                 QStringLiteral("https://api.example/lifecycle/versions/current/MacOSX"));
    }
};

HALVOREN_TEST_MAIN(TestLifeCycleClient)
#include "tst_lifecycleclient.moc"
