/*
 * Runs a live local server and compares both ends of each exchange: the reply the client receives
 * and the request log the server keeps. The trust configuration is written once, before the
 * network manager is built, and all cases share that manager while each starts a server of its
 * own. Well-formed requests go through the manager by way of one blocking helper. Malformed ones
 * are written byte by byte to a raw socket on a plain-text listener.
 */
#include "support/testsupport.h"

#include "fixtures/servicefixture.h"
#include "fixtures/trustconfiguration.h"
#include "web/securenetworkaccessmanager.h"

#include <QCryptographicHash>
#include <QNetworkReply>
#include <QTcpSocket>

#include <memory>

// The service fixture is what every web test stands on; these check the
// parts of it that tests rely on without looking.
class TestServiceFixture : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<SecureNetworkAccessManager> m_manager;

    // Spins the event loop until the reply finishes, then hands its ownership to the caller. After
    // 10 s without an answer it only warns and still returns the unfinished reply, so the caller's
    // own comparisons have to catch the failure.
    std::unique_ptr<QNetworkReply> send(const QByteArray& method, const QUrl& url, const QByteArray& body = {})
    {
        QNetworkRequest request(url);
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
        request.setRawHeader("X-Test", "yes");
        std::unique_ptr<QNetworkReply> reply(m_manager->sendCustomRequest(request, method, body));
        if (!QTest::qWaitFor([&] { return reply->isFinished(); }, 10000)) {
            qWarning() << "No answer from" << url;
        }
        return reply;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // The pin has to be on disk before the manager is built, hence the order of these two
        // steps.
        QVERIFY(TrustConfiguration::pinningServiceLeaf().write(m_dir.filePath("config")));
        m_manager = std::make_unique<SecureNetworkAccessManager>();
    }

    // Drops the manager while the test is still running, rather than leaving it to the destructor
    // of the test object.
    void cleanupTestCase() { m_manager.reset(); }

    void routesAndRequestLog()
    {
        ServiceFixture service;
        QVERIFY(service.listen());
        service.route("POST", "/queryuser.php", [](const ServiceFixture::Request& request) {
            return ServiceFixture::Response::json("{\"user\":\"" + request.form().queryItemValue("username").toUtf8()
                                                  + "\"}");
        });
        service.route("*", "/any", ServiceFixture::Response::text("any"));
        service.serveVersionLine("7*0123456789abcdef0123456789abcdef*https://example/config.zip");

        // In form encoding "+" stands for a space, so the handler sees "jo doe". "%26" keeps the
        // ampersand inside the password instead of starting a new field.
        auto reply = send("POST", service.url("/queryuser.php?mode=full"), "username=jo+doe&password=x%26y");
        QCOMPARE(reply->error(), QNetworkReply::NoError);
        QCOMPARE(reply->readAll(), QByteArray("{\"user\":\"jo doe\"}"));
        QCOMPARE(reply->header(QNetworkRequest::ContentTypeHeader).toString(), QStringLiteral("application/json"));
        // The signature is made over the body, so it is compared with one made from the same JSON
        // text.
        QCOMPARE(reply->rawHeader(ServiceFixture::SIGNATURE_HEADER),
                 ServiceFixture::signatureFor("{\"user\":\"jo doe\"}"));

        QCOMPARE(service.requests().size(), 1);
        const ServiceFixture::Request logged = service.requests().first();
        QCOMPARE(logged.method, QByteArray("POST"));
        QCOMPARE(logged.path, QStringLiteral("/queryuser.php"));
        QCOMPARE(logged.query.queryItemValue("mode"), QStringLiteral("full"));
        // Sent as "X-Test" and looked up in lower case: the header lookup must not depend on case.
        QCOMPARE(logged.header("x-test"), QByteArray("yes"));
        QCOMPARE(logged.form().queryItemValue("password", QUrl::FullyDecoded), QStringLiteral("x&y"));

        // The one version line is served under both paths.
        for (const QString path : {"/Config/default.txt", "/test/Config/default.txt"}) {
            reply = send("GET", service.url(path));
            QCOMPARE(reply->readAll(), QByteArray("7*0123456789abcdef0123456789abcdef*https://example/config.zip"));
        }
        // The "*" route answers whatever the method, here DELETE.
        QCOMPARE(send("DELETE", service.url("/any"))->readAll(), QByteArray("any"));
        reply = send("GET", service.url("/missing"));
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 404);
        // Five requests are logged by now. The filter takes the whole path, so the one for
        // "/test/Config/default.txt" is not counted.
        QCOMPARE(service.requests("/Config/default.txt").size(), 1);
    }

    void connectionsAndHostNames()
    {
        ServiceFixture service;
        QVERIFY(service.listen());
        ServiceFixture::Response last = ServiceFixture::Response::text("bye");
        last.closeConnection = true;
        service.route("GET", "/keep", ServiceFixture::Response::text("kept"));
        service.route("GET", "/close", last);

        QCOMPARE(send("GET", service.url("/keep"))->readAll(), QByteArray("kept"));
        QCOMPARE(send("GET", service.url("/close"))->readAll(), QByteArray("bye"));
        // Both requests so far went over one kept-alive connection. The second answer closed it,
        // so the next request has to open connection number 2.
        QCOMPARE(service.connectionCount(), 1);
        QCOMPARE(send("GET", service.url("/keep"))->readAll(), QByteArray("kept"));
        QCOMPARE(service.connectionCount(), 2);
        QCOMPARE(service.requests().last().connection, 2);

        // The leaf also names localhost.
        const auto reply = send("GET", service.localhostUrl("/keep"));
        // A certificate that did not cover this host name would show up here as an error.
        QCOMPARE(reply->error(), QNetworkReply::NoError);
        QCOMPARE(reply->url().host(), QStringLiteral("localhost"));
    }

    // The account service judges the form as the real one does, and the
    // fixture serves IPv6 under the same pinned leaf.
    void accountAndIpv6()
    {
        ServiceFixture service;
        QVERIFY(service.listen(ServiceFixture::Transport::Tls, QHostAddress(QHostAddress::LocalHostIPv6)));
        // An IPv6 address needs brackets in a URL, or its colons would run into the port.
        QCOMPARE(service.url("/x").toString(), QStringLiteral("https://[::1]:%1/x").arg(service.port()));
        service.serveAccount("jo", "pw", "{\"logo\": \"\"}");

        // The form carries the hex MD5 of the password, not the password, and the key is computed
        // from the user name and that digest.
        const QByteArray digest = QCryptographicHash::hash("pw", QCryptographicHash::Md5).toHex();
        const QByteArray form = "username=jo&password=" + digest + "&key=" + ServiceFixture::accountRequestKey("jo", digest);
        auto reply = send("POST", service.url(ServiceFixture::ACCOUNT_PATH), form);
        QCOMPARE(reply->error(), QNetworkReply::NoError);
        QCOMPARE(reply->readAll(), QByteArray("{\"logo\": \"\"}"));
        // Name and digest are still right, so the wrong key alone brings the refusal.
        reply = send("POST", service.url(ServiceFixture::ACCOUNT_PATH), "username=jo&password=" + digest + "&key=00");
        QCOMPARE(reply->readAll(), QByteArray("{\"error\":\"Invalid user\"}"));
        QVERIFY(service.requests().first().head.startsWith("POST /queryuser.php HTTP/1.1\r\n"));
    }

    void badRequestsAreRefused_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QByteArray>("status");

        // Each is read whole before the answer, so no unread bytes turn the
        // close into a reset.
        const QByteArray line = "GET /keep HTTP/1.1\r\n";
        QTest::newRow("request line of two words") << QByteArray("GET /keep\r\n\r\n") << QByteArray("400");
        QTest::newRow("length not a number")
            << QByteArray("POST /keep HTTP/1.1\r\nContent-Length: ten\r\n\r\n") << QByteArray("400");
        QTest::newRow("negative length")
            << QByteArray("POST /keep HTTP/1.1\r\nContent-Length: -4\r\n\r\n") << QByteArray("400");
        // Only the announced length is too large. No body follows, so the refusal has to come from
        // the header alone.
        QTest::newRow("length past the body limit")
            << "POST /keep HTTP/1.1\r\nContent-Length: " + QByteArray::number(ServiceFixture::MAX_BODY_SIZE + 1)
                   + "\r\n\r\n"
            << QByteArray("400");
        QTest::newRow("chunked body")
            << QByteArray("POST /keep HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n") << QByteArray("400");
        // The request line is 20 bytes, so MAX_HEAD_SIZE - 19 filler bytes bring the head to one
        // byte past the limit, with no blank line to end it.
        QTest::newRow("head without end past the limit")
            << line + QByteArray(ServiceFixture::MAX_HEAD_SIZE + 1 - line.size(), 'f') << QByteArray("431");
    }

    // A test fixture too must answer input it cannot parse and close,
    // rather than wait or grow without end.
    void badRequestsAreRefused()
    {
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, status);
        ServiceFixture service;
        // Plain transport lets the test write raw bytes without a TLS handshake.
        QVERIFY(service.listen(ServiceFixture::Transport::Plain));
        service.route("*", "/keep", ServiceFixture::Response::text("kept"));

        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, service.port());
        QVERIFY(socket.waitForConnected(5000));
        socket.write(request);
        // The socket sends from the event loop, which this wait keeps running. The test never
        // closes its side, so only the server's close can end the wait.
        QTRY_COMPARE_WITH_TIMEOUT(socket.state(), QAbstractSocket::UnconnectedState, 10000);
        // Bytes received before the close stay readable afterwards.
        const QByteArray answer = socket.readAll();
        QVERIFY2(answer.startsWith("HTTP/1.1 " + status + ' '), answer.constData());
        // A refused request never reaches the log, although "/keep" is routed for every method.
        QVERIFY(service.requests().isEmpty());

        // The server goes on serving other connections.
        QCOMPARE(send("GET", service.url("/keep"))->readAll(), QByteArray("kept"));
    }
};

HALVOREN_TEST_MAIN(TestServiceFixture)
#include "tst_servicefixture.moc"
