/*
 * Sends GET requests, mainly to a local server fixture, and checks which outcome a ReplyHandler
 * signals, what it logs and whether it is gone afterwards. The trust files are written once for
 * the whole class, while init() gives each test run a fresh manager and service. A test that needs
 * the service sets its route first, then calls watch() and attaches a ReplyRecorder before the
 * event loop runs again, so that the outcome cannot pass unrecorded. Functions ending in _data
 * supply the rows for the test they are named after.
 */
#include "support/testsupport.h"

#include "fixtures/logcapture.h"
#include "fixtures/replyrecorder.h"
#include "fixtures/servicefixture.h"
#include "fixtures/testpki.h"
#include "fixtures/trustconfiguration.h"
#include "web/replyhandler.h"
#include "web/securenetworkaccessmanager.h"

#include <QElapsedTimer>
#include <QNetworkReply>
#include <QPointer>
#include <QTcpServer>

#include <memory>

Q_DECLARE_METATYPE(ServiceFixture::Response)

namespace {

// Selects the certificate the service shows. UnknownCa uses the self-signed identity, which fails
// in the TLS layer; NotVouchedFor uses a leaf of the unrelated CA, which passes the TLS layer and
// is refused only by the pinning. The two end in different outcomes.
enum class Server { Service, UnknownCa, NotVouchedFor };

const QString NAME = QStringLiteral("Test/Request");

} // namespace

class TestReplyHandler : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<SecureNetworkAccessManager> m_manager;
    std::unique_ptr<ServiceFixture> m_service;
    QPointer<QNetworkReply> m_lastReply;

    // Sends a GET to the fixture and watches it.
    ReplyHandler* watch(const QString& path, int timeoutMs = 10000, qint64 limit = 0, bool pinningOff = false)
    {
        QNetworkRequest request(m_service->url(path));
        if (pinningOff) {
            SecureNetworkAccessManager::disableTrustedServerCertificateCheck(request);
        }
        m_lastReply = m_manager->get(request);
        // The caller gets a bare pointer and must not delete it: the handler goes away by itself
        // once it has settled, and takes the reply with it. A limit of 0 means no size limit.
        return new ReplyHandler(m_lastReply, NAME, timeoutMs, limit);
    }

    void startService(const TlsIdentity& identity = TestPki::service())
    {
        m_service = std::make_unique<ServiceFixture>();
        m_service->setIdentity(identity);
        QVERIFY(m_service->listen());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // The unrelated CA is known to the TLS layer but vouched for by no
        // trust entry; the self-signed leaf is unknown to it.
        TrustConfiguration trust = TrustConfiguration::pinningServiceLeaf();
        trust.cas.append(TestPki::unrelatedCa());
        QVERIFY(trust.write(m_dir.filePath(QStringLiteral("config"))));
    }

    void init()
    {
        // A network access manager keeps connections open for reuse, so a new one per test makes
        // sure that each test starts with its own handshake.
        m_manager = std::make_unique<SecureNetworkAccessManager>();
        startService();
    }

    void cleanup()
    {
        m_service.reset();
        m_manager.reset();
    }

    void outcomes_data()
    {
        QTest::addColumn<Server>("server");
        QTest::addColumn<ServiceFixture::Response>("response");
        QTest::addColumn<bool>("pinningOff");
        QTest::addColumn<QString>("outcome");

        using R = ServiceFixture::Response;
        QTest::newRow("signed body") << Server::Service << R::text("payload") << false << "success";
        // The pin test at the handshake already vouches for the server, so a missing signature is
        // accepted here; the next row shows the same body failing without pinning.
        QTest::newRow("unsigned body, pinned") << Server::Service << R::unsignedText("payload") << false
                                               << "success";
        QTest::newRow("unsigned body, pinning off") << Server::Service << R::unsignedText("payload") << true
                                                    << "failure";
        QTest::newRow("401") << Server::Service << R::text("denied", 401) << false << "unauthorized";
        // The body could not be authenticated here, yet the outcome is still "unauthorized": the
        // 401 status takes precedence over the missing signature.
        QTest::newRow("401 unsigned, pinning off")
            << Server::Service << R::unsignedText("denied", 401) << true << "unauthorized";
        QTest::newRow("403") << Server::Service << R::text("forbidden", 403) << false << "failure";
        QTest::newRow("500") << Server::Service << R::text("broken", 500) << false << "failure";
        QTest::newRow("TLS layer refuses the server")
            << Server::UnknownCa << R::text("payload") << false << "sslHandShakeFailure";
        QTest::newRow("pinning refuses the server")
            << Server::NotVouchedFor << R::text("payload") << false << "failure";
    }

    // One outcome, then the handler and its reply are gone.
    void outcomes()
    {
        QFETCH(Server, server);
        QFETCH(ServiceFixture::Response, response);
        QFETCH(bool, pinningOff);
        QFETCH(QString, outcome);

        if (server == Server::UnknownCa) {
            // This replaces the service from init(). It has to happen before route(), because a
            // new fixture does not know the old one's routes.
            startService(TestPki::selfSigned());
        } else if (server == Server::NotVouchedFor) {
            startService(TestPki::unrelated());
        }
        m_service->route("GET", "/api", response);

        LogCapture log;
        ReplyHandler* handler = watch("/api", 10000, 0, pinningOff);
        // Both objects are deleted behind the test's back, so guarded pointers are taken before
        // the wait; they turn null when the deletion has happened.
        QPointer<ReplyHandler> handlerAlive(handler);
        QPointer<QNetworkReply> replyAlive(m_lastReply);
        QVERIFY(replyAlive);
        ReplyRecorder recorder(handler);
        QVERIFY(recorder.wait());
        QTRY_VERIFY(handlerAlive.isNull() && replyAlive.isNull());
        QTest::qWait(50);
        QCOMPARE(recorder.outcome(), outcome);
        if (outcome == QLatin1String("success")) {
            QCOMPARE(recorder.body(), QByteArray("payload"));
        }

        // The whole list is compared, so each line must appear exactly once and in this order. The
        // "aborted" line is expected after a success as well as after a failure.
        const QStringList ending = log.matching(NAME + ": ").filter(QRegularExpression("aborted|destroyed"));
        QCOMPARE(ending, QStringList({NAME + ": HTTP request aborted", NAME + ": ReplyHandler destroyed"}));
    }

    // An error body reaches the log, but not at any length.
    void failureBodyInTheLog_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("logged");
        QTest::newRow("short") << QByteArray("broken") << QStringLiteral("broken");
        // The log keeps the first 1024 bytes and then gives the full size, 1024 + 100000 = 101024.
        // The letter changes right at the cut, so a cut one byte off would show.
        QTest::newRow("long") << QByteArray(1024, 'a') + QByteArray(100000, 'b')
                              << QString(1024, QLatin1Char('a')) + QStringLiteral("... (101024 bytes in all)");
    }

    void failureBodyInTheLog()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, logged);
        m_service->route("GET", "/broken", ServiceFixture::Response::text(body, 500));

        LogCapture log;
        ReplyRecorder recorder(watch("/broken"));
        QVERIFY(recorder.wait());
        QCOMPARE(recorder.outcome(), QStringLiteral("failure"));
        QCOMPARE(log.matching(NAME + ": HTTP request failed body: "),
                 QStringList{NAME + ": HTTP request failed body: " + logged});
    }

    void connectionRefused()
    {
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        // Listening for a moment yields a port number that was free; after close() nothing accepts
        // connections there. No handshake ever begins, hence "failure" and not
        // "sslHandShakeFailure".
        const quint16 port = closed.serverPort();
        closed.close();
        auto* handler = new ReplyHandler(
            m_manager->get(QNetworkRequest(QUrl(QStringLiteral("https://127.0.0.1:%1/").arg(port)))), NAME, 10000, 0);
        ReplyRecorder recorder(handler);
        QVERIFY(recorder.wait());
        QCOMPARE(recorder.outcome(), QStringLiteral("failure"));
    }

    // The time-out measures silence, not the length of the whole transfer.
    void inactivityTimeout_data()
    {
        QTest::addColumn<ServiceFixture::Response>("response");
        QTest::addColumn<QString>("outcome");

        // A gap between chunks twenty times shorter than the time-out, so a
        // loaded machine cannot stretch one into a silence.
        const QByteArray body(720, 'x');
        ServiceFixture::Response stalled = ServiceFixture::Response::text(body);
        stalled.stallAfter = 50;
        ServiceFixture::Response silent = ServiceFixture::Response::text(body);
        // The answer would come after 16 s, eight times the time-out of 2 s and far past the 6 s
        // bound in the test, so only the time-out can end this row in time.
        silent.delayMs = 16000;
        ServiceFixture::Response steady = ServiceFixture::Response::text(body);
        steady.chunkSize = 8;
        steady.chunkIntervalMs = 100; // 9 s in all, four and a half times the time-out
        QTest::newRow("body stalls") << stalled << "failure";
        QTest::newRow("no answer") << silent << "failure";
        QTest::newRow("slow but steady body") << steady << "success";
    }

    void inactivityTimeout()
    {
        QFETCH(ServiceFixture::Response, response);
        QFETCH(QString, outcome);
        constexpr int timeoutMs = 2000;
        m_service->route("GET", "/slow", response);

        LogCapture log;
        QElapsedTimer clock;
        clock.start();
        ReplyRecorder recorder(watch("/slow", timeoutMs));
        QVERIFY(recorder.wait(30000));
        QCOMPARE(recorder.outcome(), outcome);
        // Coarse timers may fire up to 5 % early.
        QVERIFY(clock.elapsed() >= timeoutMs * 9 / 10);
        if (outcome == QLatin1String("success")) {
            QCOMPARE(recorder.body(), response.body);
            // More than 8 s must have passed for the 9 s body, which proves that arriving data
            // kept pushing the 2 s time-out back.
            QVERIFY(clock.elapsed() > 4 * timeoutMs);
        } else {
            // The silence must be noticed within 6 s. The single log line checked next ties the
            // failure to the time-out and not to some other error.
            QVERIFY(clock.elapsed() < 3 * timeoutMs);
            QCOMPARE(log.matching("HTTP request is taking too long. Force abort and send failure signal.").size(),
                     1);
        }
    }

    void sizeLimit_data()
    {
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("no limit") << qint64(0) << 300000 << "success";
        QTest::newRow("negative means no limit") << qint64(-1) << 5000 << "success";
        QTest::newRow("exactly the limit") << qint64(10000) << 10000 << "success";
        QTest::newRow("one byte over") << qint64(10000) << 10001 << "failure";
        QTest::newRow("far over") << qint64(4096) << 2000000 << "failure";
    }

    void sizeLimit()
    {
        QFETCH(qint64, limit);
        QFETCH(int, size);
        QFETCH(QString, outcome);
        const QByteArray body(size, 'b');
        m_service->route("GET", "/big", ServiceFixture::Response::text(body));

        ReplyRecorder recorder(watch("/big", 10000, limit));
        QVERIFY(recorder.wait());
        QTest::qWait(50);
        QCOMPARE(recorder.outcome(), outcome);
        if (outcome == QLatin1String("success")) {
            QCOMPARE(recorder.body(), body);
        }
    }

    // A receiver that keeps the event loop running in its slot (as blocking
    // waits do) must not see a second outcome from what arrives meanwhile.
    void exactlyOneOutcomeWhileTheReceiverWaits()
    {
        ServiceFixture::Response response = ServiceFixture::Response::text(QByteArray(2000, 'c'));
        response.chunkSize = 100;
        response.chunkIntervalMs = 20;
        m_service->route("GET", "/chunks", response);

        // Three events compete here: 2000 bytes in chunks of 100 every 20 ms take about 400 ms,
        // the limit of 150 bytes is passed by the second chunk (200 bytes), and the time-out is
        // 200 ms.
        ReplyHandler* handler = watch("/chunks", 200, 150);
        ReplyRecorder recorder(handler);
        // Waiting 600 ms inside the slot lets the remaining chunks and the time-out fall due while
        // the first failure signal is still being delivered.
        connect(handler, &ReplyHandler::failure, this, [] { QTest::qWait(600); });
        QVERIFY(recorder.wait());
        QTest::qWait(300);
        QCOMPARE(recorder.outcomes(), QStringList{QStringLiteral("failure")});
    }

    void cancelEmitsNothing()
    {
        ServiceFixture::Response response = ServiceFixture::Response::text("late");
        response.delayMs = 600;
        m_service->route("GET", "/late", response);

        LogCapture log;
        // The time-out leaves a loaded machine room to deliver the request
        // before it; the handler must still be there to be cancelled.
        const int timeoutMs = 3000;
        // Started before the request so that the last wait can be worked out from it. If
        // cancelling is done after 100 ms, the test waits max(800, 3000 + 300 - 100) = 3200 ms;
        // the minimum of 800 ms outlasts the 600 ms delay of the answer.
        QElapsedTimer elapsed;
        elapsed.start();
        ReplyHandler* handler = watch("/late", timeoutMs);
        QPointer<ReplyHandler> handlerAlive(handler);
        QPointer<QNetworkReply> replyAlive(m_lastReply);
        ReplyRecorder recorder(handler);
        QTRY_VERIFY(!m_service->requests().isEmpty());
        QVERIFY(handlerAlive);
        handler->disconnectSignalsAbortAndDeleteMe();
        QTRY_VERIFY(handlerAlive.isNull() && replyAlive.isNull());
        // Past the time-out and the answer.
        QTest::qWait(std::max<qint64>(800, timeoutMs + 300 - elapsed.elapsed()));
        QVERIFY(recorder.outcomes().isEmpty());
        QCOMPARE(log.matching(NAME + ": HTTP request aborted").size(), 1);
    }

    // A reply that finished before it was handed over, or none at all, is
    // settled at once instead of after a whole time-out.
    void lateOrMissingReply()
    {
        m_service->route("GET", "/done", ServiceFixture::Response::text("done"));
        QNetworkReply* reply = m_manager->get(QNetworkRequest(m_service->url("/done")));
        QTRY_VERIFY(reply->isFinished());
        // No finished signal will come any more, so the handler has to look at the reply's state
        // itself. With a time-out of 60 s, an outcome within 2 s cannot stem from it.
        ReplyRecorder finished(new ReplyHandler(reply, NAME, 60000, 0));
        QVERIFY(finished.wait(2000));
        QCOMPARE(finished.outcome(), QStringLiteral("success"));
        QCOMPARE(finished.body(), QByteArray("done"));

        // The recorder is attached only after the constructor has returned, so the failure must be
        // signalled later, from the event loop, and not from within the constructor.
        ReplyRecorder missing(new ReplyHandler(nullptr, NAME, 60000, 0));
        QVERIFY(missing.wait(2000));
        QCOMPARE(missing.outcome(), QStringLiteral("failure"));
    }
};

HALVOREN_TEST_MAIN(TestReplyHandler)
#include "tst_replyhandler.moc"
