// The WireGuard setup-API clients: the HTTPS client against the service
// fixture on 127.0.0.1 (the request's exact form, each outcome and how it
// is routed), the direct answer of a user's own configuration and the null
// client.

#include "support/testsupport.h"

#include "engines/wireguard/wireguardapidirectcallback.h"
#include "engines/wireguard/wireguardapiimpl.h"
#include "engines/wireguard/wireguardapinullimpl.h"
#include "engines/wireguard/wireguardconfig.h"
#include "fixtures/configbuilder.h"
#include "fixtures/logcapture.h"
#include "fixtures/manualwebclock.h"
#include "fixtures/recordingwireguardcallbacks.h"
#include "fixtures/servicefixture.h"
#include "fixtures/testpki.h"
#include "fixtures/trustconfiguration.h"
#include "web/securenetworkaccessmanager.h"
#include "web/whatismyip.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

const QString USER = QStringLiteral("p1234567");
// Holds a colon, a blank and a non-ASCII letter. In Basic credentials the first colon separates
// user from password, so a further one belongs to the password.
const QString PASSWORD = QStringLiteral("s3cr:t pä$$");
// A key with every character the encoding treats apart.
const QString PUBLIC_KEY = QStringLiteral(" \tab+cd/ef-gh=\n");
// PUBLIC_KEY as it has to appear in a query: the outer white space is gone and the plus is written
// %2B, since a bare plus is often read as a blank. Slash, dash and equals sign stay.
const QByteArray ENCODED_KEY = "ab%2Bcd/ef-gh=";

// A complete answer to a setup. It has a single opening brace, at the start; the error-object case
// replaces that brace to insert further members, so a nested object here would break that case.
const QByteArray SEVEN_KEYS = R"({"server_public_key": "JmZQ5igV0PQ2hVQhgxx3gq8THbAWTMz2TIP4VPxEzTc=",
    "client_ipv4": "10.14.0.7/16", "dns": ["10.14.0.1", "10.14.0.2"], "routes": "0.0.0.0/0",
    "server_ipv4": "10.14.0.1/16", "vpn_server_address": "203.0.113.5", "vpn_server_port": 9443})";

enum class Kind { Setup, SetupDynamic, ReAuth, Teardown };

QString pathOf(Kind kind)
{
    switch (kind) {
    case Kind::Setup: return WireGuardApiImpl::SETUP_PATH;
    case Kind::SetupDynamic: return WireGuardApiImpl::SETUP_DYNAMIC_PATH;
    case Kind::ReAuth: return WireGuardApiImpl::REAUTH_PATH;
    case Kind::Teardown: return WireGuardApiImpl::TEARDOWN_PATH;
    }
    // Reached only with a value outside the enumeration. The switch has no default, so a compiler
    // can warn when a new kind is not handled.
    return QString();
}

// Lets the data rows choose the request. A teardown carries no credentials, so user and password
// are ignored for it.
void send(WireGuardApi& api, Kind kind, const QString& user = USER, const QString& password = PASSWORD)
{
    switch (kind) {
    case Kind::Setup: api.setupConnection(PUBLIC_KEY, user, password); break;
    case Kind::SetupDynamic: api.setupConnectionForceDynamicIp(PUBLIC_KEY, user, password); break;
    case Kind::ReAuth: api.reAuthConnect(PUBLIC_KEY, user, password); break;
    case Kind::Teardown: api.tearDownConnection(PUBLIC_KEY); break;
    }
}

// What the server does, and under which certificate.
enum class Server { Answer, Unauthorized, ErrorObject, NotJson, WrongSignature, ChainFails, PinFails,
                    ServerError };

} // namespace

// Lets the enumerations be stored in a QVariant, as the columns of the data tables need. The macro
// has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Kind)
Q_DECLARE_METATYPE(Server)

class TestWireGuardApi : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ManualWebClock> m_clock;
    std::unique_ptr<SecureNetworkAccessManager> m_manager;
    std::unique_ptr<ServiceFixture> m_service;
    RecordingWireGuardCallbacks m_callbacks;
    // Holds plain pointers to the manager and the callbacks. Both are declared earlier, so they
    // outlive it even if cleanup() has not run.
    std::unique_ptr<WireGuardApiImpl> m_api;

    // Gives the same answer on all four paths, so a test need not know which path its request
    // takes. Where the path matters, the test looks at the recorded request.
    void answerEverywhere(const ServiceFixture::Response& response)
    {
        for (Kind kind : {Kind::Setup, Kind::SetupDynamic, Kind::ReAuth, Kind::Teardown}) {
            m_service->route("GET", pathOf(kind), response);
        }
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        // The TLS layer knows both CAs; only the service leaf is pinned. So
        // the unrelated leaf passes the chain check and fails the pinning,
        // and a self-signed one fails the chain check.
        TrustConfiguration trust = TrustConfiguration::pinningServiceLeaf();
        trust.cas << TestPki::unrelatedCa();
        // Written before the network manager is created, so that the trust settings are in place
        // from its first connection on.
        QVERIFY(trust.write(m_dir->path()));
        m_clock = std::make_unique<ManualWebClock>();
        m_manager = std::make_unique<SecureNetworkAccessManager>();
        m_service = std::make_unique<ServiceFixture>();
        QVERIFY(m_service->listen());
        // Assigns a fresh recorder to the same member instead of creating a new object, so the
        // address handed to the client below stays valid.
        m_callbacks = RecordingWireGuardCallbacks();
        m_api = std::make_unique<WireGuardApiImpl>(m_manager.get(), &m_callbacks);
        m_api->setHost(QStringLiteral("127.0.0.1"));
        // The port is read after listen(), once the service is bound to it.
        m_api->setPort(m_service->port());
    }

    void cleanup()
    {
        // The client goes first because it points to the manager. The clock outlives the manager,
        // just as it was created before it.
        m_api.reset();
        m_service.reset();
        m_manager.reset();
        m_clock.reset();
        m_dir.reset();
    }

    void encodesThePublicKey_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("encoded");
        // Each of the three plus signs becomes %2B, while the final equals sign stays and the
        // newline is dropped.
        QTest::newRow("base64") << "o6jrrrge83Wh6U1F4FPUbRdchW+0KW++V9sMU4P6mhE=\n"
                                << QByteArray("o6jrrrge83Wh6U1F4FPUbRdchW%2B0KW%2B%2BV9sMU4P6mhE=");
        QTest::newRow("kept as they are") << "-._~/=" << QByteArray("-._~/=");
        // A blank inside the key is encoded, not dropped like one at the ends. The accented letter
        // is encoded by its UTF-8 bytes, C3 and A9.
        QTest::newRow("others encoded") << "a b&c?d%é" << QByteArray("a%20b%26c%3Fd%25%C3%A9");
    }

    void encodesThePublicKey()
    {
        QFETCH(QString, key);
        QFETCH(QByteArray, encoded);
        QCOMPARE(WireGuardApiImpl::encodePublicKey(key), encoded);
    }

    // Each request's exact form: path, query, credentials, limits.
    void requestForm_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<bool>("authorized");
        QTest::newRow("setup") << Kind::Setup << true;
        QTest::newRow("setup-dynamic") << Kind::SetupDynamic << true;
        QTest::newRow("reauth") << Kind::ReAuth << true;
        QTest::newRow("teardown") << Kind::Teardown << false;
    }

    void requestForm()
    {
        QFETCH(Kind, kind);
        QFETCH(bool, authorized);
        answerEverywhere(ServiceFixture::Response::json(SEVEN_KEYS));
        LogCapture log;
        send(*m_api, kind);
        QVERIFY(m_callbacks.wait());

        QCOMPARE(m_service->requests().size(), 1);
        const ServiceFixture::Request request = m_service->requests().first();
        QCOMPARE(request.method, QByteArray("GET"));
        // The preferred port is the one set with setPort(), here the service's own. A teardown
        // sends neither this parameter nor credentials.
        const QByteArray query = "public-key=" + ENCODED_KEY
                                 + (authorized ? "&preferred-port=" + QByteArray::number(m_service->port()) : "");
        // The comparison runs through the end of the request line, so an additional or reordered
        // parameter fails it as well.
        QVERIFY2(request.head.startsWith("GET " + pathOf(kind).toLatin1() + "?" + query + " HTTP/1.1\r\n"),
                 request.head.constData());
        // User, colon and password are converted to the local 8-bit encoding before Base64. The
        // non-ASCII letter in the password makes the choice of encoding matter.
        const QByteArray basic = "Basic " + (USER + ":" + PASSWORD).toLocal8Bit().toBase64();
        QCOMPARE(request.header("Authorization"), authorized ? basic : QByteArray());

        QCOMPARE(m_clock->watches().size(), 1);
        QCOMPARE(m_clock->watches().first().requestName, QStringLiteral("WireGuardRequest"));
        // The limits are read from the watch that the request registered with the manual clock, so
        // checking 45000 ms takes no waiting.
        QCOMPARE(m_clock->watches().first().timeoutMs, 45000);
        QCOMPARE(m_clock->watches().first().maximumResponseSize, 1000000LL);

        QCOMPARE(log.matching(QStringLiteral("serverUrl: https://127.0.0.1:%1%2")
                                  .arg(m_service->port()).arg(pathOf(kind))).size(), 1);
        QCOMPARE(log.matching(QStringLiteral("query: is ") + QString::fromLatin1(query)).size(), 1);
        for (const QString& message : log.messages()) {
            // Looks for the password both in plain text and in its Base64 form. mid(6) cuts off
            // "Basic " with its six characters, so encoded credentials logged without the scheme
            // are found too.
            QVERIFY2(!message.contains(PASSWORD) && !message.contains(QString::fromLatin1(basic.mid(6))),
                     "the credentials were logged");
        }
    }

    void setupAnswerIsRead()
    {
        answerEverywhere(ServiceFixture::Response::json(SEVEN_KEYS));
        LogCapture log;
        m_api->setupConnection(PUBLIC_KEY, USER, PASSWORD);
        QVERIFY(m_callbacks.wait());
        QCOMPARE(m_callbacks.outcomes, QStringList{"onSetUpFinished"});
        const WireGuardSetupResponse response = m_callbacks.responses.first();
        QVERIFY(!response.containsErrors());
        QCOMPARE(response.getServerPubKey(), QByteArray("JmZQ5igV0PQ2hVQhgxx3gq8THbAWTMz2TIP4VPxEzTc="));
        QCOMPARE(response.getClientIPv4Address(), QHostAddress("10.14.0.7"));
        QCOMPARE(response.getClientIPv4Mask(), QHostAddress("255.255.0.0"));
        // Taken from server_ipv4 with its prefix cut off.
        QCOMPARE(response.getServerIPv4Gateway(), QHostAddress("10.14.0.1"));
        QCOMPARE(response.getDns(), (QList<QHostAddress>{QHostAddress("10.14.0.1"), QHostAddress("10.14.0.2")}));
        QCOMPARE(response.getServerEndPointAddress(), QStringLiteral("203.0.113.5"));
        QCOMPARE(response.getServerEndPointPort(), 9443);
        // Each key is logged with its value; a list is neither text nor number.
        QCOMPARE(log.matching(QStringLiteral("client_ipv4 10.14.0.7/16")).size(), 1);
        QCOMPARE(log.matching(QStringLiteral("vpn_server_port 9443")).size(), 1);
        QCOMPARE(log.matching(QStringLiteral("dns Not a string nor a number")).size(), 1);
    }

    // Every way a request can end, for each kind of request (the dynamic
    // setup is routed as the setup).
    void outcomes_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<Server>("server");
        QTest::addColumn<QString>("outcome");

        // One server behaviour with the callback expected for each kind of request. An empty text
        // means that no callback may come.
        struct Row { const char* name; Server server; const char* setup; const char* reauth; const char* teardown; };
        // Only a setup has callbacks of its own for a rejected password and a failed handshake. A
        // re-authentication tells 401 apart but reports a failed chain as a plain failure, and a
        // teardown keeps silent on both. A failed pin counts as an ordinary failure for all three,
        // unlike a failed chain.
        const Row rows[] = {
            {"answer", Server::Answer, "onSetUpFinished", "reAuthResponse", "onTeardownFinished"},
            {"401", Server::Unauthorized, "onPasswordFailed", "reAuthUnauthorized", ""},
            {"error object", Server::ErrorObject, "onSetUpFailed", "reAuthFailed", "onTeardownFailed"},
            {"not json", Server::NotJson, "onSetUpFinished", "reAuthResponse", "onTeardownFinished"},
            {"wrong signature", Server::WrongSignature, "onSetUpFailed", "reAuthFailed", "onTeardownFailed"},
            {"500", Server::ServerError, "onSetUpFailed", "reAuthFailed", "onTeardownFailed"},
            {"chain fails", Server::ChainFails, "onSslHandShakeFailed", "reAuthFailed", ""},
            {"pin fails", Server::PinFails, "onSetUpFailed", "reAuthFailed", "onTeardownFailed"},
        };
        for (const Row& row : rows) {
            QTest::addRow("setup, %s", row.name) << Kind::Setup << row.server << row.setup;
            QTest::addRow("reauth, %s", row.name) << Kind::ReAuth << row.server << row.reauth;
            QTest::addRow("teardown, %s", row.name) << Kind::Teardown << row.server << row.teardown;
        }
    }

    void outcomes()
    {
        QFETCH(Kind, kind);
        QFETCH(Server, server);
        QFETCH(QString, outcome);

        // Starts from the good answer, and each case below changes a single thing. The two
        // certificate cases leave the answer alone and change the identity of the service.
        ServiceFixture::Response response = ServiceFixture::Response::json(SEVEN_KEYS);
        switch (server) {
        case Server::Answer: break;
        case Server::Unauthorized: response = ServiceFixture::Response::json("{}", 401); break;
        case Server::ErrorObject:
            // A complete answer beside "Error" is still a failure.
            response.body = QByteArray(SEVEN_KEYS).replace("{", R"({"Error": "yes", "message": "no such user",)");
            break;
        case Server::NotJson: response = ServiceFixture::Response::text("<html>hello</html>"); break;
        case Server::WrongSignature: response.signature = ServiceFixture::Signature::Wrong; break;
        case Server::ServerError: response = ServiceFixture::Response::json("{}", 500); break;
        case Server::ChainFails: m_service->setIdentity(TestPki::selfSigned()); break;
        case Server::PinFails: m_service->setIdentity(TestPki::unrelated()); break;
        }
        answerEverywhere(response);
        send(*m_api, kind);

        if (outcome.isEmpty()) {
            // Nobody waits for a teardown: a refusal is not reported.
            QVERIFY(QTest::qWaitFor([&] { return m_clock->watches().size() == 1 && m_service->connectionCount() > 0; },
                                    30000));
            // That a callback does not come cannot be waited for, so a late one is given 300 ms to
            // show up.
            QTest::qWait(300);
            QVERIFY2(m_callbacks.outcomes.isEmpty(), qPrintable(m_callbacks.outcomes.join(',')));
            return;
        }
        QVERIFY(m_callbacks.wait());
        // Leaves time for a second callback, which the comparison with a list of one entry would
        // then catch.
        QTest::qWait(50);
        QCOMPARE(m_callbacks.outcomes, QStringList{outcome});
        // Finished means only that an answer arrived. The receiver has to look into the response
        // for errors, as a body that is not JSON shows up there as a missing server key.
        if (server == Server::NotJson && outcome == QLatin1String("onSetUpFinished")) {
            QCOMPARE(m_callbacks.responses.first().getError(), QStringLiteral("Server Public Key missing in Response"));
        }
        // The connection is refused during the TLS handshake, so the request with its credentials
        // never reaches the server.
        if (server == Server::ChainFails || server == Server::PinFails) {
            QVERIFY(m_service->requests().isEmpty());
        }
    }

    // The tunnel controller takes the answers and is a QObject: answers
    // that come after it is gone (a teardown's, typically) are dropped,
    // never delivered to it.
    void answersAfterTheReceiverIsGone()
    {
        // The plain recorder is no QObject, as its assignment in init() shows. This receiver adds
        // that base, which is what lets its end be noticed.
        struct Controller : QObject, RecordingWireGuardCallbacks
        {
        };
        answerEverywhere(ServiceFixture::Response::json(SEVEN_KEYS));
        auto controller = std::make_unique<Controller>();
        // A client of its own is needed, because m_api reports to m_callbacks.
        WireGuardApiImpl api(m_manager.get(), controller.get());
        api.setHost(QStringLiteral("127.0.0.1"));
        api.setPort(m_service->port());
        api.setupConnection(PUBLIC_KEY, USER, PASSWORD);
        // A first answer has to arrive while the controller lives. Otherwise the later silence
        // could also mean that nothing is delivered at all.
        QVERIFY(controller->wait());
        QCOMPARE(controller->outcomes, QStringList{"onSetUpFinished"});

        LogCapture log;
        api.tearDownConnection(PUBLIC_KEY);
        api.reAuthConnect(PUBLIC_KEY, USER, PASSWORD);
        // The event loop does not run between the two requests and this line, so both answers are
        // still pending when the receiver goes.
        controller.reset();
        QVERIFY(QTest::qWaitFor(
            [&] { return log.matching("the answer came after its receiver was gone, dropped").size() == 2; }, 30000));
        // Without credentials the answer comes at once, and is dropped too.
        api.setupConnection(PUBLIC_KEY, QString(), QString());
        // Checked without waiting: with empty credentials the client answers within the call, so
        // the third line is already logged.
        QCOMPARE(log.matching("the answer came after its receiver was gone, dropped").size(), 3);
    }

    void connectsLeaveNoTlsStateBehind_data()
    {
        QTest::addColumn<bool>("addressAskedFirst");
        QTest::newRow("setup API alone") << false;
        // The server, a WireGuard server of the configuration, was asked
        // for the public address before (on the setup API's port, over a
        // connection the server keeps open), as while connected elsewhere.
        QTest::newRow("after the public-address look-up") << true;
    }

    // Connect after connect in one process, the client keeps nothing of
    // the earlier connects' TLS sessions: the setup API closes every
    // connection, so each request is a handshake of its own, and the heap
    // in use must not grow with them.
    void connectsLeaveNoTlsStateBehind()
    {
#ifndef __GLIBC__
        QSKIP("The heap in use is read through glibc");
#else
        QFETCH(bool, addressAskedFirst);
        ServiceFixture::Response response = ServiceFixture::Response::json(SEVEN_KEYS);
        // Makes the server close the connection after each answer, so the next request cannot
        // reuse it and has to do a new handshake.
        response.closeConnection = true;
        answerEverywhere(response);
        if (addressAskedFirst) {
            QVERIFY(TestSupport::ConfigBuilder::fromDirectory(m_dir->path())
                        .set("wireguard.json", QStringLiteral(R"({"serverSites": {"DEU": {"Berlin": {
                                                              "servers": ["127.0.0.1"], "ports": [%1]}}}})")
                                                   .arg(m_service->port())
                                                   .toUtf8())
                        .writeDirectory(m_dir->path()));
            m_service->route("GET", ServiceFixture::SERVER_WHATISMYIP_PATH,
                             ServiceFixture::Response::text("203.0.113.9"));
            WhatIsMyIp ip(m_manager.get(), QStringLiteral("HalvorenDesktop"), SemVer(QStringLiteral("1.0.0")),
                          m_service->url(ServiceFixture::WHATISMYIP_PATH).toString());
            // Shows that the configuration took effect: the look-up uses the server's own path and
            // not the address given to the constructor.
            QCOMPARE(ip.getWhatIsMyIpUrl(), m_service->url(ServiceFixture::SERVER_WHATISMYIP_PATH).toString());
            QSignalSpy spy(&ip, &WhatIsMyIp::updateIp);
            ip.queryMyIp();
            // Moves the manual clock on by 5000 ms instead of waiting that long.
            m_clock->advance(5000);
            // Two signals are expected although only one request is made, so waiting for the first
            // alone could end before the look-up is done.
            QVERIFY(QTest::qWaitFor([&] { return spy.size() == 2; }, 30000));
            QCOMPARE(m_service->requests(ServiceFixture::SERVER_WHATISMYIP_PATH).size(), 1);
        }
        // One full cycle. wait() is given the total number of outcomes, first 1 and then 2,
        // because the recorder is replaced only at the start of a cycle.
        const auto connectAndDisconnect = [this] {
            // The test's own records of the requests go first.
            m_callbacks = RecordingWireGuardCallbacks();
            m_clock->clearWatches();
            m_service->clearLog();
            m_api->setupConnection(PUBLIC_KEY, USER, PASSWORD);
            QVERIFY(m_callbacks.wait(1));
            QTest::qWait(50);
            m_api->tearDownConnection(PUBLIC_KEY);
            QVERIFY(m_callbacks.wait(2));
            QCOMPARE(m_callbacks.outcomes, QStringList({"onSetUpFinished", "onTeardownFinished"}));
            // Gives the event loop time to finish closing the connection before its objects are
            // cleared away.
            QTest::qWait(50);
            // Objects passed to deleteLater() are freed only when their events are handled.
            // Handling them here keeps the leftovers of one cycle from being measured as growth.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        };
        // Adds the bytes in use in the arenas to those in separately mapped blocks, so large
        // allocations count too. The result is a double because the heap may shrink, and an
        // unsigned difference would then wrap round to a huge number.
        const auto heapInUse = [] {
            const struct mallinfo2 heap = mallinfo2();
            return double(heap.uordblks + heap.hblkhd);
        };
        // Qt's own tables of the first connects settle first.
        for (int cycle = 0; cycle < 20; ++cycle) {
            connectAndDisconnect();
        }
        const double before = heapInUse();
        const int cycles = 30;
        for (int cycle = 0; cycle < cycles; ++cycle) {
            connectAndDisconnect();
        }
        const double perCycle = (heapInUse() - before) / cycles;
        qInfo("heap in use: %.0f bytes more per connect", perCycle);
        // The limit applies to the average: 61440 bytes more after 30 cycles would be exactly 2048
        // per connect and already fail. A little scatter passes, but state kept from every connect
        // adds up.
        QVERIFY2(perCycle < 2048, qPrintable(QStringLiteral("%1 bytes more per connect").arg(perCycle)));
#endif
    }

    // A body that does not arrive within the time-out is a failure.
    void timeOut()
    {
        ServiceFixture::Response response = ServiceFixture::Response::json(SEVEN_KEYS);
        // The service takes the request but stalls before the first byte of the body, so only the
        // time-out can end it.
        response.stallAfter = 0;
        answerEverywhere(response);
        m_api->setupConnection(PUBLIC_KEY, USER, PASSWORD);
        m_api->reAuthConnect(PUBLIC_KEY, USER, PASSWORD);
        // Both requests have to be with the server before the time-out is set off, or the count of
        // two below would depend on timing.
        QVERIFY(QTest::qWaitFor([&] { return m_service->requests().size() == 2; }, 30000));
        QCOMPARE(m_clock->timeOutReplies(), 2);
        QVERIFY(m_callbacks.wait(2));
        // The two failures may come in either order, so they are sorted before the comparison.
        m_callbacks.outcomes.sort();
        QCOMPARE(m_callbacks.outcomes, (QStringList{"onSetUpFailed", "reAuthFailed"}));
    }

    void missingHostOrPort_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("setup, no host") << Kind::Setup << "" << 1443 << "onSetUpFailed";
        // A port of 0 counts as not set, just as an empty host does.
        QTest::newRow("dynamic, no port") << Kind::SetupDynamic << "127.0.0.1" << 0 << "onSetUpFailed";
        QTest::newRow("reauth, no host") << Kind::ReAuth << "" << 1443 << "reAuthFailed";
        // A teardown does report this failure, although it stays silent about a 401.
        QTest::newRow("teardown, no port") << Kind::Teardown << "127.0.0.1" << 0 << "onTeardownFailed";
    }

    void missingHostOrPort()
    {
        QFETCH(Kind, kind);
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(QString, outcome);
        // Overrides the working values from init(), so in each row just one of the two is
        // unusable.
        m_api->setHost(host);
        m_api->setPort(port);
        // Also demands the warning: the test fails if the client does not log exactly this text,
        // with the host and port it was given.
        QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral(
            "WireGuardApi Error: host or port not correctly set - host: %1 - port: %2").arg(host).arg(port)));
        send(*m_api, kind);
        // Reported before the call returns, without a request.
        QCOMPARE(m_callbacks.outcomes, QStringList{outcome});
        // No watch was registered, so no request was started.
        QVERIFY(m_clock->watches().isEmpty());
    }

    // Without credentials nothing is sent: the user is asked, also when
    // re-authenticating.
    void missingCredentials_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        // One empty value is enough, be it the user or the password. A teardown has no row because
        // it takes no credentials.
        QTest::newRow("setup, no password") << Kind::Setup << USER << "";
        QTest::newRow("dynamic, no user") << Kind::SetupDynamic << "" << PASSWORD;
        QTest::newRow("reauth, no password") << Kind::ReAuth << USER << "";
    }

    void missingCredentials()
    {
        QFETCH(Kind, kind);
        QFETCH(QString, user);
        QFETCH(QString, password);
        send(*m_api, kind, user, password);
        // The re-authentication also ends here, and not in reAuthUnauthorized, which is kept for a
        // 401 from the server.
        QCOMPARE(m_callbacks.outcomes, QStringList{"onPasswordFailed"});
        QVERIFY(m_clock->watches().isEmpty());
    }

    // A user's own configuration is answered at once, from the file, and
    // nothing else reaches any server.
    void directCallback()
    {
        const QString text = QStringLiteral(
            "[Interface]\nPrivateKey = mI4hHXqr7LRTZPWmAp6IVoipFj5GzeG+RC5BtQs7e3X=\nAddress = 10.66.0.2/24\n"
            "DNS = 10.66.0.1\n\n[Peer]\nPublicKey = JmZQ5igV0PQ2hVQhgxx3gq8THbAWTMz2TIP4VPxEzTc=\n"
            "PresharedKey = VncblHKGEedCvSyL5wlhxmr73YDB+0MAdDeBXdpg+GM=\nAllowedIPs = 0.0.0.0/0\n"
            "Endpoint = 198.51.100.4:51820\nPersistentKeepalive = 25\n");
        const WireGuardConfig config(QStringLiteral("DEU"), QStringLiteral("home"), text);
        RecordingWireGuardCallbacks callbacks;
        WireGuardApiDirectCallback direct(config, &callbacks);
        // Points at the running service, so that a request sent by mistake would show up in the
        // counts at the end.
        direct.setHost(QStringLiteral("127.0.0.1"));
        direct.setPort(m_service->port());
        direct.tearDownConnection(PUBLIC_KEY);
        direct.reAuthConnect(PUBLIC_KEY, USER, PASSWORD);
        // Neither call has a callback: there is no session on a server that could be ended or
        // renewed.
        QVERIFY(callbacks.outcomes.isEmpty());

        direct.setupConnection(PUBLIC_KEY, USER, PASSWORD);
        QCOMPARE(callbacks.outcomes, QStringList{"onSetUpFinished"});
        // Empty arguments are enough, because the answer comes from the configuration and not from
        // what is passed in.
        direct.setupConnectionForceDynamicIp(QString(), QString(), QString());
        QCOMPARE(callbacks.outcomes.size(), 2);
        const WireGuardSetupResponse response = callbacks.responses.first();
        QVERIFY(!response.containsErrors());
        QCOMPARE(response.getServerPubKey(), QByteArray("JmZQ5igV0PQ2hVQhgxx3gq8THbAWTMz2TIP4VPxEzTc="));
        QCOMPARE(response.getServerPreSharedKey(), QByteArray("VncblHKGEedCvSyL5wlhxmr73YDB+0MAdDeBXdpg+GM="));
        QCOMPARE(response.getClientIPv4Address(), QHostAddress("10.66.0.2"));
        QCOMPARE(response.getClientIPv4Mask(), QHostAddress("255.255.255.0"));
        // The own address stands in for the gateway.
        QCOMPARE(response.getServerIPv4Gateway(), QHostAddress("10.66.0.2"));
        QCOMPARE(response.getServerEndPointAddress(), QStringLiteral("198.51.100.4"));
        QCOMPARE(response.getServerEndPointPort(), 51820);
        QCOMPARE(response.getDns(), QList<QHostAddress>{QHostAddress("10.66.0.1")});
        QCOMPARE(response.getRouteAddress(), QList<QHostAddress>{QHostAddress("0.0.0.0")});
        QCOMPARE(response.getRouteMask(), QList<int>{0});
        QVERIFY(m_service->requests().isEmpty());
        // Stricter than the check for requests, as even a connection without a request would
        // count.
        QCOMPARE(m_service->connectionCount(), 0);
    }

    void nullClientOnlyLogs()
    {
        WireGuardApiNullImpl null;
        LogCapture log;
        null.setupConnection(PUBLIC_KEY, USER, PASSWORD);
        null.setupConnectionForceDynamicIp(PUBLIC_KEY, USER, PASSWORD);
        null.tearDownConnection(PUBLIC_KEY);
        null.reAuthConnect(PUBLIC_KEY, USER, PASSWORD);
        null.setHost(QStringLiteral("127.0.0.1"));
        null.setPort(1443);
        // The whole log is compared, so each call has to write exactly one line, in the order of
        // the calls.
        QCOMPARE(log.messages(), (QStringList{
            "Warning: WireGuardNullImp::setupConnection called",
            "Warning: WireGuardNullImp::setupConnectionForceDynamicIp called",
            "Warning: WireGuardNullImp::tearDownConnection called",
            "Warning: WireGuardNullImp::reAuthConnect called",
            "Warning: WireGuardNullImp::setHost called",
            "Warning: WireGuardNullImp::setPort called"}));
        QCOMPARE(WireGuardApiImpl::getWireGuardDefaultPort(), 1443);
    }
};

HALVOREN_TEST_MAIN(TestWireGuardApi)

#include "tst_wireguardapi.moc"
