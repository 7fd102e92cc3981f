/*
 * Exercises the public address detector and the location lookup against a local server, with a
 * clock the tests move by hand so that waits between attempts take no real time. Each test gets a
 * new clock and server from init(), calls install() to write a configuration and build the network
 * manager, and only then creates the object under test, which uses that manager. Results are read
 * from three sides: the signals sent, the requests the server logged, and the time-outs and size
 * limits the clock recorded.
 */
#include "support/testsupport.h"

#include "fixtures/configbuilder.h"
#include "fixtures/logcapture.h"
#include "fixtures/manualwebclock.h"
#include "fixtures/servicefixture.h"
#include "fixtures/servicetrust.h"
#include "config/backendsettings.h"
#include "config/halvorenserversite.h"
#include "web/securenetworkaccessmanager.h"
#include "web/whatismyip.h"
#include "web/whatismylocation.h"

#include <QHostAddress>
#include <QSignalSpy>

#include <memory>

Q_DECLARE_METATYPE(ServiceFixture::Response)

namespace {

const SemVer VERSION(QStringLiteral("v2.5.1-build.12.3+gabc1234"));
// The line breaks at both ends make a search for this text match one complete header line, so an
// agent with anything before or after it fails.
const QByteArray USER_AGENT = "\r\nUser-Agent: HalvorenDesktop/v2.5.1-build.12.3+gabc1234 (MacOSX)\r\n";

// One updateIp signal as text: "state address attempt".
QStringList updates(const QSignalSpy& spy)
{
    // A null address prints as nothing, which leaves two spaces: "1  1" is state 1, no address,
    // attempt 1. In the expectations below 1 means detecting, 2 an address found and 3 failed.
    QStringList result;
    for (const QList<QVariant>& arguments : spy) {
        result << QStringLiteral("%1 %2 %3")
                      .arg(static_cast<int>(arguments.at(0).value<ConnectedState::PublicIpDetectionState>()))
                      .arg(arguments.at(1).value<QHostAddress>().toString())
                      .arg(arguments.at(2).toInt());
    }
    return result;
}

} // namespace

class TestWhatIsMyIp : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Handed to none of the objects under test, yet it drives their timers and records their
    // requests. init() therefore creates it before everything else and cleanup() drops it last.
    std::unique_ptr<ManualWebClock> m_clock;
    std::unique_ptr<SecureNetworkAccessManager> m_manager;
    std::unique_ptr<ServiceFixture> m_service;

    // Installs a configuration whose only WireGuard site, Berlin, lists
    // `servers` on the fixture's port (none: no WireGuard site at all).
    void install(const QStringList& servers = {}, const QByteArray& dnsJson = {})
    {
        // The old manager goes before the directory is replaced, and the new one is built only
        // when the configuration and the pin are in place. The service must be listening already,
        // because its port is written into the site.
        m_manager.reset();
        m_dir = std::make_unique<QTemporaryDir>();
        TestSupport::ConfigBuilder builder;
        if (!servers.isEmpty()) {
            // The separator closes one JSON string and opens the next, so the servers a and b
            // become "a", "b" within the quotes of the template.
            builder.set("wireguard.json", QStringLiteral(R"({"serverSites": {"DEU": {"Berlin": {"servers": ["%1"],
                                                         "ports": [%2]}}}})")
                                              .arg(servers.join(QStringLiteral("\", \"")))
                                              .arg(m_service->port())
                                              .toUtf8());
        }
        if (!dnsJson.isEmpty()) {
            builder.set("dns.json", dnsJson);
        }
        QVERIFY(builder.writeDirectory(m_dir->path()));
        QVERIFY(ServiceTrust::pinService(m_dir->path()));
        m_manager = std::make_unique<SecureNetworkAccessManager>();
    }

    // Passes the default address to the detector, which may still choose a WireGuard server
    // instead. The manager is lent as a plain pointer, so the detector must be gone before
    // install() or cleanup() resets it; as a local of the test it is.
    std::unique_ptr<WhatIsMyIp> detector()
    {
        return std::make_unique<WhatIsMyIp>(m_manager.get(), QStringLiteral("HalvorenDesktop"), VERSION,
                                            m_service->url(ServiceFixture::WHATISMYIP_PATH).toString());
    }

    // Lets the wait before the next request pass and waits for its outcome.
    bool nextAttempt(const QSignalSpy& spy)
    {
        // Counted before the clock moves, so a signal sent during advance() is not missed.
        const qsizetype before = spy.size();
        m_clock->advance(5000);
        // The clock is simulated but the network exchange is real, so the outcome needs a wait in
        // real time. The result is false if no new signal came.
        return QTest::qWaitFor([&] { return spy.size() > before; }, 30000);
    }

    std::unique_ptr<WhatIsMyLocation> locator()
    {
        return std::make_unique<WhatIsMyLocation>(m_manager.get(), QStringLiteral("HalvorenDesktop"), VERSION,
                                                  m_service->url(ServiceFixture::LOCATION_PATH).toString());
    }

private slots:
    // Lets the signal spies store this argument and give it back as its own type.
    void initTestCase() { qRegisterMetaType<ConnectedState::PublicIpDetectionState>(); }

    void init()
    {
        m_clock = std::make_unique<ManualWebClock>();
        m_service = std::make_unique<ServiceFixture>();
        QVERIFY(m_service->listen());
        // The default path and the server path answer with different addresses, so the reported
        // address also tells which of them was asked.
        m_service->route("GET", ServiceFixture::WHATISMYIP_PATH, ServiceFixture::Response::text("203.0.113.9"));
        m_service->route("GET", ServiceFixture::SERVER_WHATISMYIP_PATH, ServiceFixture::Response::text("2001:db8::9"));
        m_service->route("GET", ServiceFixture::LOCATION_PATH,
                         ServiceFixture::Response::json(R"({"latitude": "52.5", "longitude": "13.4",
                                                        "country_code3": "DEU"})"));
    }

    void cleanup()
    {
        m_service.reset();
        m_manager.reset();
        m_dir.reset();
        m_clock.reset();
        // This setting outlives the BackendSettings object that wrote it, so the site added by
        // candidates() would otherwise reach later tests.
        BackendSettings().setServerSitesWithDedicatedIp({});
    }

    // Without a WireGuard site the service's default address is asked,
    // 5 s after the detecting report.
    void defaultAddress()
    {
        install();
        auto ip = detector();
        QSignalSpy spy(ip.get(), &WhatIsMyIp::updateIp);
        ip->queryMyIp();
        // The detecting report is sent from within queryMyIp(), before any request.
        QCOMPARE(updates(spy), QStringList{"1  1"});
        // One millisecond short of the 5 s wait, no request may have started.
        m_clock->advance(4999);
        QCOMPARE(m_clock->watches().size(), 0);
        QVERIFY(nextAttempt(spy));
        QCOMPARE(updates(spy), (QStringList{"1  1", "2 203.0.113.9 1"}));

        const ServiceFixture::Request request = m_service->requests().first();
        QCOMPARE(request.path, ServiceFixture::WHATISMYIP_PATH);
        QVERIFY(request.head.contains(USER_AGENT));
        QCOMPARE(m_clock->watches().first().requestName, QStringLiteral("WhatIsMyIp/DoQueryMyIp"));
        // Attempt 1 gives 2 s * 1 * 1, which the lower bound raises to 10 s.
        QCOMPARE(m_clock->watches().first().timeoutMs, 10000);
        QCOMPARE(m_clock->watches().first().maximumResponseSize, 64000LL);
        // Neither the wait nor the request time-out may leave a timer behind once the address is
        // known.
        QCOMPARE(m_clock->activeTimerCount(), 0);
    }

    void serverAddress_data()
    {
        QTest::addColumn<QString>("listen");
        QTest::addColumn<QString>("server");
        QTest::addColumn<QByteArray>("dnsJson");
        QTest::addColumn<QString>("host");

        QTest::newRow("IPv4") << "127.0.0.1" << "127.0.0.1" << QByteArray() << "127.0.0.1";
        QTest::newRow("IPv6 in brackets") << "::1" << "::1" << QByteArray() << "[::1]";
        // The name is mapped by the configuration, and the URL is expected to carry the mapped
        // address instead of the name.
        QTest::newRow("host name through dns.json")
            << "127.0.0.1" << "wg-ber.example" << QByteArray(R"({"resolve": {"wg-ber.example": ["127.0.0.1"]}})")
            << "127.0.0.1";
    }

    // A WireGuard server of another site is asked by address, on a port of
    // its site.
    void serverAddress()
    {
        QFETCH(QString, listen);
        QFETCH(QString, server);
        QFETCH(QByteArray, dnsJson);
        QFETCH(QString, host);

        // The service from init() does not serve the IPv6 row, so it is replaced here, before
        // install() writes the port into the configuration.
        if (listen != QStringLiteral("127.0.0.1")) {
            m_service = std::make_unique<ServiceFixture>();
            QVERIFY(m_service->listen(ServiceFixture::Transport::Tls, QHostAddress(listen)));
            // Only this row's answer ends in a newline, so it also shows that white space around
            // the address is tolerated.
            m_service->route("GET", ServiceFixture::SERVER_WHATISMYIP_PATH,
                             ServiceFixture::Response::text("2001:db8::9\n"));
        }
        install({server}, dnsJson);
        auto ip = detector();
        // The detector was built with the default address, so this URL can only come from the
        // configured site.
        QCOMPARE(ip->getWhatIsMyIpUrl(),
                 QStringLiteral("https://%1:%2/api/v1/whatismyip").arg(host).arg(m_service->port()));
        QSignalSpy spy(ip.get(), &WhatIsMyIp::updateIp);
        ip->queryMyIp();
        QVERIFY(nextAttempt(spy));
        QCOMPARE(updates(spy).last(), QStringLiteral("2 2001:db8::9 1"));
        QCOMPARE(m_service->requests().first().path, ServiceFixture::SERVER_WHATISMYIP_PATH);
    }

    // The site being connected to, and dedicated-IP sites, are never asked.
    void candidates()
    {
        install({"127.0.0.1"});
        // The dedicated site has the same address and port as Berlin, so only its kind can keep it
        // out of the list.
        BackendSettings().setServerSitesWithDedicatedIp({HalvorenServerSite::dedicatedWireGuardServerSite(
            "__A", "Mine", true, "127.0.0.1", m_service->port(), QByteArray())});
        const QList<HalvorenServerSite> sites = WhatIsMyIp::getServerSitesWithWhatIsMyIpService();
        QCOMPARE(sites.size(), 1);
        QCOMPARE(sites.first().getId(), QStringLiteral("DEU-Berlin"));

        auto ip = detector();
        // With Berlin as the current server no candidate is left, which forces the fall back to
        // the default address.
        ip->setCurrentVpnServer(sites.first());
        LogCapture log;
        QCOMPARE(ip->getWhatIsMyIpUrl(), m_service->url(ServiceFixture::WHATISMYIP_PATH).toString());
        QCOMPARE(log.matching("No WhatIsMyIp server found, back to default url").size(), 1);
    }

    // An answer that is no address ends the detection at once.
    void notAnAddress()
    {
        install();
        m_service->route("GET", ServiceFixture::WHATISMYIP_PATH, ServiceFixture::Response::text("hello"));
        auto ip = detector();
        QSignalSpy spy(ip.get(), &WhatIsMyIp::updateIp);
        ip->queryMyIp();
        QVERIFY(nextAttempt(spy));
        // State 3 follows on attempt 1 without a retry, unlike an HTTP error or a time-out, which
        // leads to another attempt.
        QCOMPARE(updates(spy), (QStringList{"1  1", "3  1"}));
        QCOMPARE(m_clock->activeTimerCount(), 0);
        QCOMPARE(m_service->requests().size(), 1);
    }

    // An answer past the size limit is cut off as a failure and tried
    // again, even one that would read as an address once trimmed; a body of
    // exactly the limit is still taken.
    void sizeLimit_data()
    {
        QTest::addColumn<qsizetype>("padding");
        QTest::addColumn<QStringList>("expected");
        // The address takes 11 bytes, so this much padding makes a body of exactly
        // MAXIMUM_RESPONSE_SIZE bytes.
        const qsizetype room = qsizetype(WhatIsMyIp::MAXIMUM_RESPONSE_SIZE) - qsizetype(strlen("203.0.113.9"));
        QTest::newRow("exactly the limit") << room << QStringList{"1  1", "2 203.0.113.9 1"};
        // The last entry is the detecting report for attempt 2: the answer counted as a failed
        // request, not as a bad address.
        QTest::newRow("one byte more") << room + 1 << QStringList{"1  1", "1  2"};
    }
    void sizeLimit()
    {
        QFETCH(qsizetype, padding);
        QFETCH(QStringList, expected);
        install();
        m_service->route("GET", ServiceFixture::WHATISMYIP_PATH,
                         ServiceFixture::Response::text("203.0.113.9" + QByteArray(padding, ' ')));
        auto ip = detector();
        QSignalSpy spy(ip.get(), &WhatIsMyIp::updateIp);
        LogCapture log;
        ip->queryMyIp();
        QVERIFY(nextAttempt(spy));
        QCOMPARE(updates(spy), expected);
        // An expected last state of 1 marks the row over the limit, the only one that may log the
        // abort, and just once.
        QCOMPARE(log.matching("Error: response size bigger than expected - aborting").size(),
                 expected.last().startsWith(QLatin1Char('1')) ? 1 : 0);
    }

    // Twenty attempts, each after a 5 s wait, with time-outs of
    // max(10 s, 2 s * n * n); then the detection fails.
    void givesUpAfterTwentyAttempts()
    {
        install();
        m_service->route("GET", ServiceFixture::WHATISMYIP_PATH, ServiceFixture::Response::text("busy", 503));
        auto ip = detector();
        QSignalSpy spy(ip.get(), &WhatIsMyIp::updateIp);
        ip->queryMyIp();
        // Each round brings exactly one signal: the first 19 failures announce the next attempt
        // and the twentieth announces the end.
        for (int attempt = 1; attempt <= 20; ++attempt) {
            QVERIFY2(nextAttempt(spy), qPrintable(QString::number(attempt)));
        }
        QStringList expected;
        QList<int> timeouts;
        for (int attempt = 1; attempt <= 20; ++attempt) {
            expected << QStringLiteral("1  %1").arg(attempt);
            // Attempt 2 gives 8 s and is raised to 10 s, attempt 3 gives 18 s, and attempt 20
            // reaches 800 s.
            timeouts << std::max(10000, 2000 * attempt * attempt);
        }
        // The failure report carries the number of the last attempt made, not of a twenty-first.
        expected << QStringLiteral("3  20");
        QCOMPARE(updates(spy), expected);
        QList<int> watched;
        for (const ManualWebClock::Watch& watch : m_clock->watches()) {
            watched << watch.timeoutMs;
        }
        QCOMPARE(watched, timeouts);
        QCOMPARE(m_clock->activeTimerCount(), 0);
        QCOMPARE(m_service->requests().size(), 20);
    }

    // A query while one runs only numbers its attempts from 1 again.
    void queryWhileDetecting()
    {
        install();
        m_service->route("GET", ServiceFixture::WHATISMYIP_PATH, ServiceFixture::Response::text("busy", 503));
        auto ip = detector();
        QSignalSpy spy(ip.get(), &WhatIsMyIp::updateIp);
        ip->queryMyIp();
        QVERIFY(nextAttempt(spy));
        QVERIFY(nextAttempt(spy));
        // Two failures have moved the count on to attempt 3.
        QCOMPARE(updates(spy).last(), QStringLiteral("1  3"));

        ip->queryMyIp();
        // The second query sends no detecting report of its own, as a detection is already
        // running.
        QCOMPARE(spy.size(), 3);
        QVERIFY(nextAttempt(spy));
        // The pending request now goes out as attempt 1, with 10 s instead of the 18 s of attempt
        // 3, and its failure announces attempt 2.
        QCOMPARE(m_clock->watches().last().timeoutMs, 10000);
        QCOMPARE(updates(spy).last(), QStringLiteral("1  2"));
    }

    // A request that stalls fails on its time-out and is tried again.
    void stalledRequest()
    {
        install();
        int answered = 0;
        m_service->route("GET", ServiceFixture::WHATISMYIP_PATH, [&](const ServiceFixture::Request&) {
            ServiceFixture::Response response = ServiceFixture::Response::text("203.0.113.9");
            // The first answer stalls before its first byte; -1 lets later ones through whole.
            response.stallAfter = ++answered == 1 ? 0 : -1;
            return response;
        });
        auto ip = detector();
        QSignalSpy spy(ip.get(), &WhatIsMyIp::updateIp);
        ip->queryMyIp();
        // nextAttempt() would not do here, because a stalled request sends no signal until it is
        // timed out.
        m_clock->advance(5000);
        // The request must have reached the server before the time-out is fired, so that the
        // time-out hits a request in flight.
        QTRY_COMPARE_WITH_TIMEOUT(answered, 1, 30000);
        QCOMPARE(m_clock->timeOutReplies(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(spy.size(), 2, 30000);
        QVERIFY(nextAttempt(spy));
        QCOMPARE(updates(spy), (QStringList{"1  1", "1  2", "2 203.0.113.9 2"}));
    }

    void location_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<double>("latitude");
        QTest::addColumn<double>("longitude");
        QTest::addColumn<QString>("country");

        QTest::newRow("strings") << QByteArray(R"({"latitude": "52.5", "longitude": "13.4", "country_code3": "DEU"})")
                                 << 52.5 << 13.4 << "DEU";
        // The coordinates are expected as JSON strings; real JSON numbers are not converted.
        QTest::newRow("numbers read as 0")
            << QByteArray(R"({"latitude": 52.5, "longitude": 13.4, "country_code3": "DEU"})") << 0.0 << 0.0 << "DEU";
        // Qt's own text conversion accepts "nan" as a number, so the expected 0 means that such a
        // value is dropped as well.
        QTest::newRow("not numbers") << QByteArray(R"({"latitude": "north", "longitude": "nan"})") << 0.0 << 0.0
                                     << "";
        // A body that cannot be parsed still sends a location, with zeros and no country, instead
        // of counting as a failure.
        QTest::newRow("not JSON") << QByteArray("<html>") << 0.0 << 0.0 << "";
    }

    void location()
    {
        QFETCH(QByteArray, body);
        QFETCH(double, latitude);
        QFETCH(double, longitude);
        QFETCH(QString, country);

        install();
        m_service->route("GET", ServiceFixture::LOCATION_PATH, ServiceFixture::Response::json(body));
        auto where = locator();
        QSignalSpy spy(where.get(), &WhatIsMyLocation::updateLocation);
        where->queryMyLocation();
        // The clock is never advanced here: unlike the address detection, this query sends its
        // request without waiting first.
        QVERIFY(spy.wait(30000));
        const GeoLocation location = spy.first().first().value<GeoLocation>();
        QCOMPARE(location.getLatitude(), latitude);
        QCOMPARE(location.getLongitude(), longitude);
        QCOMPARE(location.getCountryCode(), country);
        QVERIFY(m_service->requests().first().head.contains(USER_AGENT));
        QCOMPARE(m_clock->watches().first().requestName, QStringLiteral("WhatIsMyLocation/doQueryMyLocation"));
        // The location lookup has no 10 s lower bound, so attempt 1 gets 2 s * 1 * 1.
        QCOMPARE(m_clock->watches().first().timeoutMs, 2000);
    }

    // A location answer past the size limit is cut off as a failure.
    void locationSizeLimit()
    {
        install();
        // The JSON is complete and the padding is blank, so without the size limit this body would
        // give a valid location.
        m_service->route("GET", ServiceFixture::LOCATION_PATH,
                         ServiceFixture::Response::json(R"({"latitude": "52.5", "longitude": "13.4"})"
                                                        + QByteArray(WhatIsMyLocation::MAXIMUM_RESPONSE_SIZE, ' ')));
        auto where = locator();
        QSignalSpy spy(where.get(), &WhatIsMyLocation::updateLocation);
        LogCapture log;
        where->queryMyLocation();
        // Once the first failure is logged the test aborts the lookup, since retries would
        // otherwise go on against the same oversized answer.
        QTRY_VERIFY_WITH_TIMEOUT(!log.matching("WhatIsMyLocation/OnFailure").isEmpty(), 30000);
        where->abort();
        QCOMPARE(m_clock->watches().first().maximumResponseSize, 1000000LL);
        QVERIFY(!log.matching("Error: response size bigger than expected - aborting").isEmpty());
        QCOMPARE(spy.size(), 0);
    }

    // Failures are retried at once until the twentieth; then nothing.
    void locationGivesUp()
    {
        install();
        m_service->route("GET", ServiceFixture::LOCATION_PATH, ServiceFixture::Response::text("busy", 503));
        auto where = locator();
        QSignalSpy spy(where.get(), &WhatIsMyLocation::updateLocation);
        LogCapture log;
        where->queryMyLocation();
        // Twenty real exchanges follow each other without the clock being moved, hence the longer
        // limit.
        QTRY_COMPARE_WITH_TIMEOUT(log.matching("WhatIsMyLocation/OnFailure: giving up").size(), 1, 60000);
        QCOMPARE(m_service->requests().size(), 20);
        QList<int> watched;
        QList<int> timeouts;
        for (int attempt = 1; attempt <= 20; ++attempt) {
            watched << m_clock->watches().at(attempt - 1).timeoutMs;
            // The time-outs grow from 2 s through 8 s and 18 s to 800 s.
            timeouts << 2000 * attempt * attempt;
        }
        QCOMPARE(watched, timeouts);
        QCOMPARE(spy.size(), 0);
    }

    // After abort() a failure starts no retry; a new query works again.
    void locationAbort()
    {
        install();
        m_service->route("GET", ServiceFixture::LOCATION_PATH, ServiceFixture::Response::text("busy", 503));
        auto where = locator();
        QSignalSpy spy(where.get(), &WhatIsMyLocation::updateLocation);
        LogCapture log;
        where->queryMyLocation();
        where->abort();
        // abort() does not withdraw the request already sent: the server still logs it. The
        // destruction of its handler is the sign that the exchange is over, and only then does the
        // absence of a failure or a retry mean anything.
        QTRY_VERIFY_WITH_TIMEOUT(
            !log.matching("WhatIsMyLocation/doQueryMyLocation: ReplyHandler destroyed").isEmpty(), 30000);
        QCOMPARE(log.matching("WhatIsMyLocation/OnFailure").size(), 0);
        QCOMPARE(m_service->requests().size(), 1);

        // The same object is used again with a working route, so the abort must not stick to later
        // queries.
        m_service->route("GET", ServiceFixture::LOCATION_PATH,
                         ServiceFixture::Response::json(R"({"latitude": "1.5", "longitude": "2.5"})"));
        where->queryMyLocation();
        QVERIFY(spy.wait(30000));
        QCOMPARE(spy.first().first().value<GeoLocation>().getLatitude(), 1.5);
    }
};

HALVOREN_TEST_MAIN(TestWhatIsMyIp)
#include "tst_whatismyip.moc"
