/*
 * Checks which servers SecureNetworkAccessManager lets a request reach and which response bodies
 * it accepts, depending on the trust files, the request's pinning switch and the body's signature.
 * A test that goes online writes its TrustConfiguration first, then creates the manager and a
 * ServiceFixture, and sends its request through fetch() for an outcome or finishedReply() for the
 * bare reply. Some tests rewrite the files afterwards to see a living manager take them up. The
 * default QSslConfiguration and the pending read of the system's CAs belong to the whole process,
 * so they outlive a single test.
 */
#include "support/testsupport.h"

#include "buildkeys.h"
#include "fixtures/logcapture.h"
#include "fixtures/replyrecorder.h"
#include "fixtures/servicefixture.h"
#include "fixtures/testpki.h"
#include "fixtures/trustconfiguration.h"
#include "web/replyhandler.h"
#include "web/securenetworkaccessmanager.h"

#include <QNetworkReply>
#include <QRegularExpression>
#include <QSet>
#include <QSslConfiguration>

#include <memory>

Q_DECLARE_METATYPE(ServiceFixture::Signature)

namespace {

// The certificate the service shows; identityOf() maps it to a test identity. It is chosen
// independently of Trust, so a table row can pair any server with any set of trust files.
enum class Server { Service, Unrelated, SelfSigned, Forged };
// The contents of the trust files, built by trustOf(). A server can be vouched for in two ways: by
// its own pinned certificate or by the name of the CA that issued it.
enum class Trust { PinLeaf, NameCa, NameCaOtherCase, CasOnly, UnrelatedKnown, SelfSignedPinned, ForgedNamed };

TlsIdentity identityOf(Server server)
{
    switch (server) {
    case Server::Service: return TestPki::service();
    case Server::Unrelated: return TestPki::unrelated();
    case Server::SelfSigned: return TestPki::selfSigned();
    case Server::Forged: return TestPki::forgedChain();
    }
    // Reached only for a value outside the enumeration. The switch has no default label, so a
    // compiler that checks switches can point out an enumerator added without a case.
    return TlsIdentity();
}

TrustConfiguration trustOf(Trust trust)
{
    TrustConfiguration configuration;
    // The service CA is known in every configuration. Being known only satisfies the TLS layer;
    // without an entry in pinned or caNames the manager still refuses the server, as the CasOnly
    // row shows.
    configuration.cas = {TestPki::serviceCa()};
    switch (trust) {
    case Trust::PinLeaf:
        configuration.pinned = {TestPki::service().certificate};
        break;
    case Trust::NameCa:
        configuration.caNames = {TestPki::SERVICE_CA_NAME};
        break;
    case Trust::NameCaOtherCase:
        // Differs from the real name in nothing but case, so a refusal can only come from the
        // comparison of names.
        configuration.caNames = {TestPki::SERVICE_CA_NAME.toLower()};
        break;
    case Trust::CasOnly:
        break;
    case Trust::UnrelatedKnown:
        // A valid TLS server to the TLS layer, vouched for by no trust entry.
        configuration.cas.append(TestPki::unrelatedCa());
        configuration.pinned = {TestPki::service().certificate};
        configuration.caNames = {TestPki::SERVICE_CA_NAME};
        break;
    case Trust::SelfSignedPinned:
        // Listing the leaf among the CAs gets it past the TLS layer. The decision is then left to
        // the manager's own check, which refuses the self-signed leaf in spite of its pin.
        configuration.cas.append(TestPki::selfSigned().certificate);
        configuration.pinned = {TestPki::selfSigned().certificate};
        break;
    case Trust::ForgedNamed:
        // The unrelated CA is known here so that the forged chain is not already stopped as coming
        // from an unknown CA. What is left to test is whether a trusted name in a certificate that
        // was merely sent along is enough.
        configuration.cas.append(TestPki::unrelatedCa());
        configuration.caNames = {TestPki::SERVICE_CA_NAME};
        break;
    }
    return configuration;
}

// The switch is carried by the request and not by the manager, so one manager can serve pinned and
// unpinned requests side by side; reusedConnections() relies on this.
QNetworkRequest requestFor(const QUrl& url, bool pinningOff)
{
    QNetworkRequest request(url);
    if (pinningOff) {
        SecureNetworkAccessManager::disableTrustedServerCertificateCheck(request);
    }
    return request;
}

// Runs one GET through a reply handler and gives its outcome.
QString fetch(QNetworkAccessManager& manager, const QNetworkRequest& request, QByteArray* body = nullptr)
{
    // Not deleted here: the handler removes itself and its reply after the outcome. The time-out
    // is 10 s, and 0 means no size limit.
    auto* handler = new ReplyHandler(manager.get(request), QStringLiteral("Test/Fetch"), 10000, 0);
    ReplyRecorder recorder(handler);
    if (!recorder.wait()) {
        // No table expects this text, so a missing outcome shows up as a plain mismatch in the
        // caller's comparison.
        return QStringLiteral("no outcome");
    }
    if (body) {
        *body = recorder.body();
    }
    return recorder.outcome();
}

// A finished reply that the caller owns.
std::unique_ptr<QNetworkReply> finishedReply(QNetworkAccessManager& manager, const QNetworkRequest& request)
{
    // The manager is the reply's parent and would delete it too. Callers therefore declare the
    // manager before the reply, so that the reply is destroyed first and detaches itself from its
    // parent.
    std::unique_ptr<QNetworkReply> reply(manager.get(request));
    // After 10 s without an end this only logs a warning, and the unfinished reply is returned all
    // the same.
    if (!QTest::qWaitFor([&] { return reply->isFinished(); }, 10000)) {
        qWarning() << "Reply did not finish:" << reply->url();
    }
    return reply;
}

} // namespace

class TestSecureNetworkAccessManager : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString configDir() const { return m_dir.filePath(QStringLiteral("config")); }

private slots:
    void initTestCase()
    {
        // When initTestCase() fails, Qt Test runs none of the test functions, so a broken setup is
        // reported once and not by every test.
        QVERIFY(m_dir.isValid());
        QVERIFY(!TestPki::directory().isEmpty());
    }

    void init()
    {
        // init() runs before every data row, not just every function, so each row of pinning()
        // starts without trust files. The default QSslConfiguration is not reset here; tests that
        // depend on its starting state set it themselves.
        QDir(configDir()).removeRecursively();
        TestSupport::clearSettings();
    }

    void parseTrustedCAs_data()
    {
        QTest::addColumn<QByteArray>("csv");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("empty") << QByteArray() << QStringList();
        QTest::newRow("first field of each line")
            << QByteArray("Alpha CA|a|b\nBeta CA|x\n") << QStringList{"Alpha CA", "Beta CA"};
        QTest::newRow("CR LF and no final line end")
            << QByteArray("Alpha CA|a\r\nBeta CA|b") << QStringList{"Alpha CA", "Beta CA"};
        // A line of nothing but blanks or tabs is dropped, but blanks around a real name stay part
        // of it. As names are compared exactly, " Alpha CA " is a different name from "Alpha CA".
        QTest::newRow("blanks kept, blank lines skipped")
            << QByteArray(" Alpha CA |a\n   \n\t\n\nBeta CA\n") << QStringList{" Alpha CA ", "Beta CA"};
        // A line counts as blank by its whole content, not by its first field: "|a" has an empty
        // first field and still yields an empty name.
        QTest::newRow("empty first field and duplicates kept")
            << QByteArray("|a\nAlpha CA|1\nAlpha CA|2\n") << QStringList{"", "Alpha CA", "Alpha CA"};
        QTest::newRow("UTF-8") << QByteArray("Zertifizierungsstelle Südwest|x\n")
                               << QStringList{QString::fromUtf8("Zertifizierungsstelle Südwest")};
    }

    void parseTrustedCAs()
    {
        QFETCH(QByteArray, csv);
        QFETCH(QStringList, names);
        QCOMPARE(SecureNetworkAccessManager::parseTrustedCAs(csv), names);
    }

    // Which servers a request may talk to, and which bodies it may use.
    void pinning_data()
    {
        QTest::addColumn<Server>("server");
        QTest::addColumn<Trust>("trust");
        QTest::addColumn<bool>("pinningOff");
        QTest::addColumn<ServiceFixture::Signature>("signature");
        QTest::addColumn<QString>("outcome");
        // Tells the two kinds of failure apart: false means that the server was refused before the
        // request was sent, true that the request was answered and the body was rejected.
        QTest::addColumn<bool>("reachesServer");

        using S = ServiceFixture::Signature;
        QTest::newRow("pinned leaf, unsigned body")
            << Server::Service << Trust::PinLeaf << false << S::None << "success" << true;
        QTest::newRow("pinned leaf, signed body")
            << Server::Service << Trust::PinLeaf << false << S::Valid << "success" << true;
        // The pin would excuse a missing signature but not a wrong one: a signature that is
        // present has to be right.
        QTest::newRow("pinned leaf, wrong signature")
            << Server::Service << Trust::PinLeaf << false << S::Wrong << "failure" << true;
        QTest::newRow("leaf of a trusted CA name")
            << Server::Service << Trust::NameCa << false << S::None << "success" << true;
        QTest::newRow("CA names compare case-sensitively")
            << Server::Service << Trust::NameCaOtherCase << false << S::Valid << "failure" << false;
        QTest::newRow("no pin and no CA name")
            << Server::Service << Trust::CasOnly << false << S::Valid << "failure" << false;
        QTest::newRow("valid TLS, not vouched for")
            << Server::Unrelated << Trust::UnrelatedKnown << false << S::Valid << "failure" << false;
        // The same server as in the row before, but PinLeaf does not list its CA. The TLS layer
        // rejects it on its own, which gives the handshake outcome and not the plain failure of
        // the pinning.
        QTest::newRow("CA unknown to the TLS layer")
            << Server::Unrelated << Trust::PinLeaf << false << S::Valid << "sslHandShakeFailure" << false;
        QTest::newRow("self-signed leaf, although pinned")
            << Server::SelfSigned << Trust::SelfSignedPinned << false << S::Valid << "failure" << false;
        // The body is unsigned and the CA name is trusted, so accepting the sent certificate at
        // its word would turn this row into a success.
        QTest::newRow("trusted CA name only in an unverified sent certificate")
            << Server::Forged << Trust::ForgedNamed << false << S::None << "failure" << false;
        QTest::newRow("pinning off, signed body")
            << Server::Unrelated << Trust::UnrelatedKnown << true << S::Valid << "success" << true;
        // Without the pin test the signature is the only proof of where the body came from, so its
        // absence is fatal here.
        QTest::newRow("pinning off, unsigned body")
            << Server::Unrelated << Trust::UnrelatedKnown << true << S::None << "failure" << true;
        QTest::newRow("pinning off, wrong signature")
            << Server::Unrelated << Trust::UnrelatedKnown << true << S::Wrong << "failure" << true;
        // The switch turns off only the manager's extra check. The CA is unknown under PinLeaf, so
        // the ordinary TLS validation still fails, even though the body is properly signed.
        QTest::newRow("pinning off still validates TLS")
            << Server::Unrelated << Trust::PinLeaf << true << S::Valid << "sslHandShakeFailure" << false;
    }

    void pinning()
    {
        QFETCH(Server, server);
        QFETCH(Trust, trust);
        QFETCH(bool, pinningOff);
        QFETCH(ServiceFixture::Signature, signature);
        QFETCH(QString, outcome);
        QFETCH(bool, reachesServer);

        // Written before the manager is created, so that it finds this row's trust files from the
        // start.
        QVERIFY(trustOf(trust).write(configDir()));
        SecureNetworkAccessManager manager;
        ServiceFixture service;
        service.setIdentity(identityOf(server));
        QVERIFY(service.listen());
        ServiceFixture::Response response = ServiceFixture::Response::text("{\"ok\":true}");
        response.signature = signature;
        service.route("GET", "/api", response);

        QByteArray body;
        QCOMPARE(fetch(manager, requestFor(service.url("/api"), pinningOff), &body), outcome);
        if (outcome == QLatin1String("success")) {
            QCOMPARE(body, QByteArray("{\"ok\":true}"));
        }
        // A refused server never sees the request.
        QCOMPARE(!service.requests().isEmpty(), reachesServer);
    }

    void signatureHeader_data()
    {
        QTest::addColumn<ServiceFixture::Signature>("signature");
        QTest::addColumn<QByteArray>("custom");
        QTest::addColumn<bool>("pinningOff");
        QTest::addColumn<bool>("accepted");
        // An empty text means that no warning is expected; otherwise the exact message must
        // appear.
        QTest::addColumn<QString>("warning");

        using S = ServiceFixture::Signature;
        const QString failed = QStringLiteral("Authenticating response body failed: ");
        QTest::newRow("valid") << S::Valid << QByteArray() << false << true << QString();
        // The length is tested first: 87 and 89 characters are refused with the length in the
        // message, while 88 characters go on to the real check. There a wrong signature and one
        // that is not base64 end in the same message.
        QTest::newRow("87 characters") << S::TooShort << QByteArray() << false << false
                                       << failed + "Signature header value length invalid: 87";
        QTest::newRow("89 characters") << S::TooLong << QByteArray() << false << false
                                       << failed + "Signature header value length invalid: 89";
        QTest::newRow("88 characters, wrong") << S::Wrong << QByteArray() << false << false
                                              << failed + "Signature is invalid!";
        QTest::newRow("88 characters, not base64") << S::Custom << QByteArray(88, '*') << false << false
                                                   << failed + "Signature is invalid!";
        // Qt's HTTP layer drops a header without a value.
        QTest::newRow("empty value, pinning off")
            << S::Custom << QByteArray() << true << false
            << failed + "Signature verification is required, but signature header is missing!";
    }

    // A present header is checked even on a pinned connection.
    void signatureHeader()
    {
        QFETCH(ServiceFixture::Signature, signature);
        QFETCH(QByteArray, custom);
        QFETCH(bool, pinningOff);
        QFETCH(bool, accepted);
        QFETCH(QString, warning);

        QVERIFY(TrustConfiguration::pinningServiceLeaf().write(configDir()));
        SecureNetworkAccessManager manager;
        ServiceFixture service;
        QVERIFY(service.listen());
        ServiceFixture::Response response = ServiceFixture::Response::text("body");
        response.signature = signature;
        response.customSignature = custom;
        service.route("GET", "/api", response);

        // The bare reply is used, not fetch(), because a ReplyHandler would report only an
        // outcome, while this test calls the check itself and compares its result.
        const auto reply = finishedReply(manager, requestFor(service.url("/api"), pinningOff));
        QCOMPARE(reply->error(), QNetworkReply::NoError);
        // Reading empties the reply, so the body is kept and handed to the check along with the
        // reply.
        const QByteArray body = reply->readAll();
        if (!warning.isEmpty()) {
            // Has to be set before the call that warns. It does more than silence the message: Qt
            // Test fails the test if the message does not come.
            QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));
        }
        QCOMPARE(SecureNetworkAccessManager::verifyContentSignatureHeader(*reply, body), accepted);
    }

    void replyOfAnotherManagerNeverPasses()
    {
        QVERIFY(TrustConfiguration::pinningServiceLeaf().write(configDir()));
        SecureNetworkAccessManager secure; // makes the TLS layer know the test CA
        // The server is trusted and the body properly signed, so the only thing left to object to
        // is the manager that sent the request.
        QNetworkAccessManager plain;
        ServiceFixture service;
        QVERIFY(service.listen());
        service.route("GET", "/api", ServiceFixture::Response::text("signed"));

        const auto reply = finishedReply(plain, QNetworkRequest(service.url("/api")));
        QCOMPARE(reply->error(), QNetworkReply::NoError);
        QTest::ignoreMessage(QtWarningMsg, "Authenticating response body failed: The request must be executed "
                                           "through an instance of SecureNetworkAccessManager");
        QVERIFY(!SecureNetworkAccessManager::verifyContentSignatureHeader(*reply, reply->readAll()));
    }

    // Without a handshake there was no pin test, whatever the request says.
    void plainHttpNeedsSignature()
    {
        QVERIFY(TrustConfiguration::pinningServiceLeaf().write(configDir()));
        SecureNetworkAccessManager manager;
        ServiceFixture service;
        QVERIFY(service.listen(ServiceFixture::Transport::Plain));
        service.route("GET", "/unsigned", ServiceFixture::Response::unsignedText("data"));
        service.route("GET", "/signed", ServiceFixture::Response::text("data"));

        // Pinning is on for this request, which would excuse an unsigned body over TLS. Over plain
        // HTTP no pin test takes place, so the excuse does not apply.
        QCOMPARE(fetch(manager, QNetworkRequest(service.url("/unsigned"))), QStringLiteral("failure"));
        QCOMPARE(fetch(manager, QNetworkRequest(service.url("/signed"))), QStringLiteral("success"));
    }

    // Qt sends a second request over the open connection without a new
    // handshake; it may use an unsigned body only when that connection's
    // own pin test passed.
    void reusedConnections()
    {
        QVERIFY(trustOf(Trust::UnrelatedKnown).write(configDir()));
        SecureNetworkAccessManager manager;

        ServiceFixture pinned;
        QVERIFY(pinned.listen());
        pinned.route("GET", "/a", ServiceFixture::Response::unsignedText("a"));
        QCOMPARE(fetch(manager, QNetworkRequest(pinned.url("/a"))), QStringLiteral("success"));
        // The same request again. Two requests over one connection, as counted below, prove that
        // the second had no handshake of its own and relied on the first one's pin test.
        QCOMPARE(fetch(manager, QNetworkRequest(pinned.url("/a"))), QStringLiteral("success"));
        QCOMPARE(pinned.requests().size(), 2);
        QCOMPARE(pinned.connectionCount(), 1);

        ServiceFixture unrelated;
        unrelated.setIdentity(TestPki::unrelated());
        QVERIFY(unrelated.listen());
        unrelated.route("GET", "/config", ServiceFixture::Response::text("signed"));
        unrelated.route("GET", "/api", ServiceFixture::Response::unsignedText("unsigned"));
        // Opens a connection without a pin test, which this server would not pass. It stays open
        // and could be picked up by the next request.
        QCOMPARE(fetch(manager, requestFor(unrelated.url("/config"), true)), QStringLiteral("success"));
        QCOMPARE(fetch(manager, requestFor(unrelated.url("/api"), false)), QStringLiteral("failure"));
        // The pinned request asked for a connection of its own, was judged
        // at its handshake and refused before it was sent.
        QCOMPARE(unrelated.connectionCount(), 2);
        // Only "/config" arrived so far. Together with the two connections this shows that the
        // pinned request was stopped after its handshake and before sending.
        QCOMPARE(unrelated.requests().size(), 1);
        // An unpinned request may still use any connection: it needs a signature.
        QCOMPARE(fetch(manager, requestFor(unrelated.url("/api"), true)), QStringLiteral("failure"));
        QCOMPARE(fetch(manager, requestFor(unrelated.url("/config"), true)), QStringLiteral("success"));
    }

    // The configuration download skips the pinning; a redirect to another
    // host must still be verified against that host's name.
    void unpinnedRequestFollowsRedirectToAnotherHost()
    {
        QVERIFY(trustOf(Trust::UnrelatedKnown).write(configDir()));
        SecureNetworkAccessManager manager;
        ServiceFixture target;
        // The two services show different certificates and are addressed through different
        // helpers, localhostUrl() for the origin and url() for this target. Checking the target
        // against the first host's name would make the handshake fail.
        target.setIdentity(TestPki::unrelatedAddressOnly());
        QVERIFY(target.listen());
        target.route("GET", "/config.zip", ServiceFixture::Response::text("archive"));
        ServiceFixture origin;
        origin.setIdentity(TestPki::unrelated());
        QVERIFY(origin.listen());
        // The redirect has a signed body of its own, but "moved" must never come out as the
        // result; the outcome belongs to the last reply of the chain.
        ServiceFixture::Response moved = ServiceFixture::Response::text("moved", 302);
        moved.headers.append(qMakePair(QByteArray("Location"), target.url("/config.zip").toEncoded()));
        origin.route("GET", "/config.zip", moved);

        QByteArray body;
        QCOMPARE(fetch(manager, requestFor(origin.localhostUrl("/config.zip"), true), &body), QStringLiteral("success"));
        QCOMPARE(body, QByteArray("archive"));
    }

    void newTrustFilesApplyToTheNextHandshake()
    {
        // Without a pin or a CA name the first fetch fails at the handshake, so it leaves no
        // accepted connection that the second fetch could reuse.
        QVERIFY(trustOf(Trust::CasOnly).write(configDir()));
        SecureNetworkAccessManager manager;
        ServiceFixture service;
        QVERIFY(service.listen());
        service.route("GET", "/api", ServiceFixture::Response::unsignedText("data"));
        QCOMPARE(fetch(manager, QNetworkRequest(service.url("/api"))), QStringLiteral("failure"));

        // Replaces the files under a living manager. No refresh is asked for, so the manager has
        // to notice the change by itself before it judges the next handshake.
        QVERIFY(TrustConfiguration::pinningServiceLeaf().write(configDir()));
        QCOMPARE(fetch(manager, QNetworkRequest(service.url("/api"))), QStringLiteral("success"));

        // A trust file that no longer matches the signed list counts as empty.
        QFile pins(configDir() + "/trusted-tls-certs.pem");
        QVERIFY(pins.open(QIODevice::Append));
        // A single line end leaves the certificates in the file as they were. The pin is lost only
        // because the file's content no longer matches the signed list.
        pins.write("\n");
        pins.close();
        // The earlier manager may still hold its accepted connection and could send over it
        // without a new handshake. A new manager has to connect and is judged by the changed file.
        SecureNetworkAccessManager fresh;
        QCOMPARE(fetch(fresh, QNetworkRequest(service.url("/api"))), QStringLiteral("failure"));
    }

    // The chain check keeps its trust anchors between handshakes; a new CA
    // list must reach it as it reaches the TLS layer.
    void newCaListReachesTheChainCheck()
    {
        TrustConfiguration first;
        first.cas = {TestPki::serviceCa()};
        // Both names are trusted from the start although only one CA is listed. The second
        // configuration then differs in the CA list alone, so the later success depends on that
        // list.
        first.caNames = {TestPki::SERVICE_CA_NAME, TestPki::UNRELATED_CA_NAME};
        QVERIFY(first.write(configDir()));
        SecureNetworkAccessManager manager;
        ServiceFixture service;
        QVERIFY(service.listen());
        service.route("GET", "/api", ServiceFixture::Response::unsignedText("data"));
        QCOMPARE(fetch(manager, QNetworkRequest(service.url("/api"))), QStringLiteral("success"));

        // The unrelated CA joins the list: its leaf passes the TLS layer
        // and must pass the chain check too.
        TrustConfiguration second = first;
        second.cas.append(TestPki::unrelatedCa());
        QVERIFY(second.write(configDir()));
        // The manager is kept on purpose: its chain check has already worked with the first CA
        // list, and a new manager could not show that the kept anchors are replaced.
        manager.refreshTrustedServerCertificates();
        ServiceFixture unrelated;
        unrelated.setIdentity(TestPki::unrelated());
        QVERIFY(unrelated.listen());
        unrelated.route("GET", "/api", ServiceFixture::Response::unsignedText("data"));
        QCOMPARE(fetch(manager, QNetworkRequest(unrelated.url("/api"))), QStringLiteral("success"));
        QCOMPARE(fetch(manager, QNetworkRequest(service.url("/api"))), QStringLiteral("success"));
    }

    // Where a distribution lists each CA twice, each is kept once, in the
    // order of its first appearance; a read started early gives the same.
    void systemCaCertificatesEachOnce()
    {
        const QSslCertificate a = TestPki::serviceCa();
        const QSslCertificate b = TestPki::unrelatedCa();
        QCOMPARE(SystemCaCertificates::withoutDuplicates({a, b, a, b, b}), QList<QSslCertificate>({a, b}));

        const QList<QSslCertificate> system = QSslConfiguration::systemCaCertificates();
        const QList<QSslCertificate> once = SystemCaCertificates::withoutDuplicates(system);
        // Without further calls take() must hand over the result of this read. The second take()
        // below finds nothing started and has to do the reading itself, with the same result.
        SystemCaCertificates::startReading();
        QCOMPARE(SystemCaCertificates::take(), once);
        // Taken: the next load reads again.
        QCOMPARE(SystemCaCertificates::take(), once);
        SystemCaCertificates::startReading();
        SystemCaCertificates::finishReading();
        QCOMPARE(SystemCaCertificates::take(), once);
        // A set drops duplicates as well, so equal sizes confirm that nothing was lost and nothing
        // is left twice, whatever the system's list looks like.
        QCOMPARE(QSet<QSslCertificate>(system.cbegin(), system.cend()).size(), once.size());
    }

    // While main's read of the system's CAs is under way the manager does
    // not wait for it; its first request takes the read, with the trust
    // files' extra CAs after it, and is judged as before.
    void systemCasJoinAtTheFirstRequest()
    {
        TrustConfiguration trust;
        trust.cas = {TestPki::serviceCa()};
        trust.caNames = {TestPki::SERVICE_CA_NAME};
        QVERIFY(trust.write(configDir()));
        QSslConfiguration cleared = QSslConfiguration::defaultConfiguration();
        // Earlier tests have left their CAs in the process-wide default. Emptying it first makes
        // the check after the constructor meaningful: the list is still empty only if the new
        // manager has not filled it.
        cleared.setCaCertificates({});
        QSslConfiguration::setDefaultConfiguration(cleared);

        SystemCaCertificates::startReading();
        SecureNetworkAccessManager manager;
        // Creating the manager must neither wait for the read nor take its result, so the read
        // still counts as pending, even if it has finished in the meantime.
        QVERIFY(SystemCaCertificates::isPending());
        QVERIFY(QSslConfiguration::defaultConfiguration().caCertificates().isEmpty());

        ServiceFixture service;
        QVERIFY(service.listen());
        service.route("GET", "/api", ServiceFixture::Response::unsignedText("data"));
        QCOMPARE(fetch(manager, QNetworkRequest(service.url("/api"))), QStringLiteral("success"));
        QVERIFY(!SystemCaCertificates::isPending());
        // The order is part of the check: the system's CAs come first, each once, and the CA from
        // the trust files follows at the end.
        const QList<QSslCertificate> expected
            = SystemCaCertificates::withoutDuplicates(QSslConfiguration::systemCaCertificates())
            + QList<QSslCertificate>{TestPki::serviceCa()};
        QCOMPARE(QSslConfiguration::defaultConfiguration().caCertificates(), expected);
    }

    void tlsFloor()
    {
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        // Loosens the process-wide default first, so that the floor found after the constructor
        // must have been set by the manager and is not left over from an earlier test.
        configuration.setProtocol(QSsl::AnyProtocol);
        QSslConfiguration::setDefaultConfiguration(configuration);
        QVERIFY(TrustConfiguration::pinningServiceLeaf().write(configDir()));

        QTest::ignoreMessage(QtWarningMsg,
                             "MacOS SecureTransport does not support TLS 1.3, falling back to 'TLS v1.2 or later'");
        SecureNetworkAccessManager manager;
        QCOMPARE(QSslConfiguration::defaultConfiguration().protocol(), QSsl::TlsV1_2OrLater);

        ServiceFixture service;
        QVERIFY(service.listen());
        service.route("GET", "/api", ServiceFixture::Response::text("data"));
        const auto reply = finishedReply(manager, QNetworkRequest(service.url("/api")));
        QCOMPARE(reply->error(), QNetworkReply::NoError);
        // This is the version agreed on for the connection, not the configured range. Either 1.2
        // or 1.3 is fine, as it depends on what both ends support.
        const QSsl::SslProtocol used = reply->sslConfiguration().sessionProtocol();
        QVERIFY2(used == QSsl::TlsV1_2 || used == QSsl::TlsV1_3,
                 qPrintable(SecureNetworkAccessManager::protocolName(used)));
    }

    void expiredPinStaysAndIsFlagged()
    {
        TrustConfiguration configuration = TrustConfiguration::pinningServiceLeaf();
        // The expired certificate goes in front of the valid one, so the success below also shows
        // that an expired entry does not keep the manager from using the pins after it.
        configuration.pinned.prepend(TestPki::expiredServiceLeaf());
        QVERIFY(configuration.write(configDir()));
        // The warning is expected while the manager is being created, so it has to be announced
        // before that. A pattern is used because the text contains the certificate's details and a
        // date.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Trusted Certificate for .* EXPIRED \\(as of "));
        SecureNetworkAccessManager manager;

        ServiceFixture service;
        QVERIFY(service.listen());
        service.route("GET", "/api", ServiceFixture::Response::unsignedText("data"));
        QCOMPARE(fetch(manager, QNetworkRequest(service.url("/api"))), QStringLiteral("success"));
    }

    // Neither the signing key nor a body's signature reaches the log.
    void noKeyOrSignatureInTheLog()
    {
        // Capturing starts before the manager exists, so the messages from loading the trust files
        // are searched too.
        LogCapture log;
        QVERIFY(trustOf(Trust::UnrelatedKnown).write(configDir()));
        SecureNetworkAccessManager manager;
        ServiceFixture service;
        service.setIdentity(TestPki::unrelated());
        QVERIFY(service.listen());
        const QByteArray body = "{\"secret\":false}";
        ServiceFixture::Response wrong = ServiceFixture::Response::text(body);
        // Covers the path where a signature is rejected, which is where a message would be most
        // likely to quote it.
        wrong.signature = ServiceFixture::Signature::Wrong;
        service.route("GET", "/signed", ServiceFixture::Response::text(body));
        service.route("GET", "/wrong", wrong);
        QCOMPARE(fetch(manager, requestFor(service.url("/signed"), true)), QStringLiteral("success"));
        QCOMPARE(fetch(manager, requestFor(service.url("/wrong"), true)), QStringLiteral("failure"));

        const QStringList messages = log.messages();
        // Guards against an empty proof: with nothing captured, the loops below would pass without
        // having checked a message.
        QVERIFY(messages.size() > 10);
        const QStringList secrets{QString::fromLatin1(HALVOREN_SIGNING_PUBLIC_KEY_B64),
                                  QString::fromLatin1(TestSupport::devSigningSeed().toBase64()),
                                  QString::fromLatin1(ServiceFixture::signatureFor(body)),
                                  QString::fromLatin1(ServiceFixture::signatureFor(body + "tampered"))};
        for (const QString& message : std::as_const(messages)) {
            for (const QString& secret : secrets) {
                QVERIFY2(!message.contains(secret), qPrintable(message));
                // Looking for the first 20 characters as well catches a value that was shortened
                // before it was logged.
                QVERIFY2(!message.contains(secret.left(20)), qPrintable(message));
            }
        }
    }
};

HALVOREN_TEST_MAIN(TestSecureNetworkAccessManager)
#include "tst_securenetworkaccessmanager.moc"
