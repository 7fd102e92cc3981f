// The WireGuard key refresher against a key service of the test's own: the
// key-service host resolved through a DNS server of the test (unbound), the
// form posted over HTTPS to "/wgapi.php", and every way the exchange can
// end. The key service's host name is the product's own, so the whole
// program runs in a network and a mount namespace of its own (made before
// any thread starts), where that name stands for 127.0.0.1 and ports 53 and
// 443 are free. Needs root; skipped otherwise.

#include "support/testsupport.h"

#include "backend/unbound.h"
#include "engines/wireguard/wireguardkeyrefresherapi.h"
#include "fixtures/dnsserverfixture.h"
#include "fixtures/logcapture.h"
#include "fixtures/manualwebclock.h"
#include "fixtures/neutralosabstraction.h"
#include "fixtures/servicefixture.h"
#include "fixtures/testpki.h"
#include "fixtures/trustconfiguration.h"
#include "fixtures/tunnellab.h"
#include "web/securenetworkaccessmanager.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QSslKey>
#include <QTemporaryDir>

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

namespace {

const QString KEY = QStringLiteral("4Js0ydDi1sLPPr1P7A4oq/wyKuVjS8vE3BGEMhiTv2c=");
// Holds characters with a meaning of their own in a form: unencoded, the "&" would end the user
// name after "p12". TOKEN adds a blank and a slash.
const QString USER = QStringLiteral("p12&34=5+6%");
const QString IP = QStringLiteral("203.0.113.7");
const QString TOKEN = QStringLiteral("tok en/+=&");

// Why the program could not be given a world of its own; empty when it was.
QString g_isolation;

// A network namespace with only the loopback, and a mount namespace whose
// /etc/hosts names the key service 127.0.0.1. Called while the program has
// one thread, so every thread it starts later lives there too.
QString isolate()
{
    // A reason returned from here does not end the program; initTestCase turns it into a skip.
    if (::geteuid() != 0) {
        return QStringLiteral("needs root: the test runs in namespaces of its own");
    }
    // The order matters: the mount call runs only once unshare has succeeded, or it would change
    // the mounts of the host. Making the tree private keeps the later bind mount from spreading
    // back to the host where "/" is shared.
    if (::unshare(CLONE_NEWNS | CLONE_NEWNET) != 0
        || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        return QStringLiteral("cannot make namespaces");
    }
    // mkdtemp writes the final name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char directory[] = "/tmp/halvoren-hosts-XXXXXX";
    if (!::mkdtemp(directory)) {
        return QStringLiteral("cannot make a directory");
    }
    const QByteArray hosts = QByteArray(directory) + "/hosts";
    QFile file(QString::fromLocal8Bit(hosts));
    const bool written = file.open(QIODevice::WriteOnly)
                         && file.write("127.0.0.1 localhost\n127.0.0.1 "
                                       + WireGuardKeyRefresherApi::serverHostname.toLatin1() + "\n") > 0;
    // Closing flushes the buffered text, so the file is complete before it is mounted.
    file.close();
    // Covers /etc/hosts in this mount namespace only. The source path must still exist at this
    // moment, which is why the file is removed afterwards.
    const bool mounted = written && ::mount(hosts.constData(), "/etc/hosts", nullptr, MS_BIND, nullptr) == 0;
    // The mount keeps the file.
    QFile::remove(QString::fromLocal8Bit(hosts));
    ::rmdir(directory);
    if (!mounted || std::system("ip link set lo up") != 0) {
        return QStringLiteral("cannot set up the private hosts file and loopback");
    }
    return QString();
}

} // namespace

class TestWireGuardKeyRefresherApi : public QObject
{
    Q_OBJECT

    QTemporaryDir m_files;
    std::unique_ptr<LabPki> m_pki;
    // A member, because QTemporaryDir deletes its directory when destroyed and the trust files
    // must last for all test functions.
    std::unique_ptr<QTemporaryDir> m_configuration;
    std::unique_ptr<ManualWebClock> m_clock;
    // The refresher gets this as a raw pointer, so each Run must be gone before cleanup resets it.
    // Runs are locals of the test functions, which sees to that.
    std::unique_ptr<SecureNetworkAccessManager> m_manager;
    std::unique_ptr<ServiceFixture> m_service;
    std::unique_ptr<DnsServerFixture> m_dns;
    // One object for the whole program. It records the route calls that the tests compare, so init
    // empties the record before each test.
    NeutralOsAbstraction m_os;
    TlsIdentity m_identity;

    // The DNS server with these records of the key service's name.
    void serveNames(const QList<QHostAddress>& addresses)
    {
        // The record under "other." is always added. With no addresses given, the server still has
        // a zone to serve but no entry for the key service's own name.
        QList<DnsServerFixture::Record> zone;
        for (const QHostAddress& address : addresses) {
            zone << DnsServerFixture::Record{WireGuardKeyRefresherApi::serverHostname, address};
        }
        zone << DnsServerFixture::Record{QStringLiteral("other.") + WireGuardKeyRefresherApi::serverHostname,
                                         QHostAddress("127.0.0.9")};
        m_dns = std::make_unique<DnsServerFixture>(zone);
        QVERIFY2(m_dns->start(QHostAddress(QHostAddress::LocalHost), 53), qPrintable(m_dns->error()));
    }

    // Members are destroyed in reverse order, so the spies go before the object they watch.
    // Destroying the refresher also gives back its host routes, which keyDelivered relies on.
    struct Run
    {
        std::unique_ptr<WireGuardKeyRefresherApi> refresher;
        std::unique_ptr<QSignalSpy> received;
        std::unique_ptr<QSignalSpy> failed;
    };

    Run refresh(const QString& ip = IP)
    {
        Run run;
        run.refresher = std::make_unique<WireGuardKeyRefresherApi>(m_manager.get(), m_os, USER, ip, TOKEN);
        // Both spies are connected before getWireguardKey starts, so a signal sent during that
        // very call is counted too.
        run.received = std::make_unique<QSignalSpy>(run.refresher.get(), &WireGuardKeyRefresherApi::wireguardKeyReceived);
        run.failed = std::make_unique<QSignalSpy>(run.refresher.get(), &WireGuardKeyRefresherApi::wireguardKeyRefreshFailed);
        run.refresher->getWireguardKey();
        return run;
    }

    // Returns at the first signal of either kind, or false after 60 seconds. It cannot tell
    // whether a second signal follows; answers() waits a little longer for that.
    static bool finished(const Run& run)
    {
        return QTest::qWaitFor([&] { return run.received->size() + run.failed->size() > 0; }, 60000);
    }

    // The ip has to repeat the one the refresher sent, or the answer is refused. The member
    // "other" shows that unknown entries do no harm.
    static ServiceFixture::Response keyAnswer(const QString& ip = IP)
    {
        return ServiceFixture::Response::json(
            QJsonDocument(QJsonObject{{"ip", ip}, {"wireguard-privatekey", KEY}, {"other", 1}}).toJson());
    }

private slots:
    void initTestCase()
    {
        // A skip in initTestCase skips every test function of the class.
        if (!g_isolation.isEmpty()) {
            QSKIP(qPrintable(g_isolation));
        }
        if (!DnsServerFixture::unavailableReason().isEmpty()) {
            QSKIP(qPrintable(DnsServerFixture::unavailableReason()));
        }
        m_pki = std::make_unique<LabPki>(m_files.filePath("pki"));
        // Issued for the service's host name, since the HTTPS client compares the name in the URL
        // with the certificate, although the server is on 127.0.0.1.
        QVERIFY(m_pki->issueServer("keys", WireGuardKeyRefresherApi::serverHostname,
                                   {WireGuardKeyRefresherApi::serverHostname}));
        m_identity.certificate = QSslCertificate::fromPath(m_pki->certificateFile("keys")).value(0);
        QFile key(m_pki->keyFile("keys"));
        QVERIFY(key.open(QIODevice::ReadOnly));
        // The algorithm must match the key in the file; QSslKey yields a null key otherwise.
        m_identity.key = QSslKey(key.readAll(), QSsl::Ec);
        TrustConfiguration trust;
        // Both the exact certificate and its authority are put in the trust files. The "tls" row
        // of answers() serves a certificate that is neither.
        trust.pinned = {m_identity.certificate};
        trust.cas = QSslCertificate::fromPath(m_pki->caCertificateFile());
        m_configuration = std::make_unique<QTemporaryDir>();
        QVERIFY(trust.write(m_configuration->path()));
        m_os.dnsAddresses = {QHostAddress(QHostAddress::LocalHost)};
    }

    // Runs before each test function and each data row, so no request, watch or route call carries
    // over. The DNS server is left out, because its records differ by test: a test that resolves
    // the name must call serveNames itself.
    void init()
    {
        m_clock = std::make_unique<ManualWebClock>();
        m_manager = std::make_unique<SecureNetworkAccessManager>();
        m_service = std::make_unique<ServiceFixture>();
        m_service->setIdentity(m_identity);
        QVERIFY(m_service->listen(ServiceFixture::Transport::Tls, QHostAddress(QHostAddress::LocalHost), 443));
        // The default answer. A test that needs another one sets a route for the same method and
        // path again, before it calls refresh.
        m_service->route("POST", "/wgapi.php", keyAnswer());
        m_os.calls.clear();
    }

    // Takes things down in the reverse of the order they were made. readAnswer starts no DNS
    // server, and resetting the empty pointer does nothing.
    void cleanup()
    {
        m_dns.reset();
        m_service.reset();
        m_manager.reset();
        m_clock.reset();
    }

    // The form, with every value percent-encoded; the key, with routes to
    // the service and to the DNS servers kept outside any tunnel while the
    // object lives.
    void keyDelivered()
    {
        serveNames({QHostAddress("127.0.0.1"), QHostAddress("0.0.0.0")});
        LogCapture log;
        {
            // The inner block ends the life of the refresher on purpose: the release of the routes
            // is checked after it.
            Run run = refresh();
            QVERIFY(finished(run));
            QCOMPARE(run.failed->size(), 0);
            QCOMPARE(run.received->size(), 1);
            QCOMPARE(run.received->first().first().toString(), KEY);

            QCOMPARE(m_service->requests().size(), 1);
            const ServiceFixture::Request request = m_service->requests().first();
            // The raw body is compared because the encoding matters: "&" becomes %26, "=" %3D, "+"
            // %2B, "%" %25, "/" %2F, and a blank %20 rather than "+". A bare "+" would be read as
            // a blank by a form decoder.
            QCOMPARE(request.body, QByteArray("username=p12%2634%3D5%2B6%25&ip=203.0.113.7&token=tok%20en%2F%2B%3D%26"));
            QCOMPARE(request.form().queryItemValue("username", QUrl::FullyDecoded), USER);
            QCOMPARE(request.form().queryItemValue("token", QUrl::FullyDecoded), TOKEN);
            QCOMPARE(request.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
            // One request, one watch: the time limit is 45 seconds and the answer may have at most
            // 512000 bytes.
            QCOMPARE(m_clock->watches().size(), 1);
            QCOMPARE(m_clock->watches().first().requestName, QStringLiteral("WireGuardKeyRefresherApi/getWireguardKey"));
            QCOMPARE(m_clock->watches().first().timeoutMs, 45000);
            QCOMPARE(m_clock->watches().first().maximumResponseSize, 512000LL);
            // 0.0.0.0 is no server address.
            QCOMPARE(log.matching("Ignoring additional record for hostname: " + WireGuardKeyRefresherApi::serverHostname
                                  + " IP: 0.0.0.0").size(), 1);
            // The DNS server's route at construction, the key service's
            // before the request.
            QCOMPARE(m_os.calls.filter("HostRoute"), (QStringList{"ensureHostRouteIsProtected 127.0.0.1",
                                                                  "ensureHostRouteIsProtected 127.0.0.1"}));
            // Emptied here so that the list after the block holds nothing but the releases.
            m_os.calls.clear();
        }
        // Two protections need two releases, even for the same address: the DNS server and the key
        // service each hold one on 127.0.0.1.
        QCOMPARE(m_os.calls.filter("HostRoute"), (QStringList{"releaseProtectedHostRoute 127.0.0.1",
                                                              "releaseProtectedHostRoute 127.0.0.1"}));
        // The server logs a query after it answers.
        QTRY_COMPARE_WITH_TIMEOUT(m_dns->queries().filter(WireGuardKeyRefresherApi::serverHostname).size(), 1, 10000);
        // Checked after the block, so messages logged while the refresher is destroyed are covered
        // as well.
        for (const QString& message : log.messages()) {
            QVERIFY2(!message.contains(KEY), "the key was logged");
        }
        QCOMPARE(WireGuardKeyRefresherApi::apiUrl, "https://" + WireGuardKeyRefresherApi::serverHostname + "/wgapi.php");
    }

    // Without a usable address nothing is sent.
    void noAddress_data()
    {
        QTest::addColumn<QList<QHostAddress>>("addresses");
        QTest::newRow("only 0.0.0.0") << QList<QHostAddress>{QHostAddress("0.0.0.0")};
        QTest::newRow("no such name") << QList<QHostAddress>{};
    }

    void noAddress()
    {
        QFETCH(QList<QHostAddress>, addresses);
        serveNames(addresses);
        LogCapture log;
        Run run = refresh();
        QVERIFY(finished(run));
        QCOMPARE(run.failed->size(), 1);
        // The failure comes from the name lookup alone; the service is listening and would have
        // answered.
        QVERIFY(m_service->requests().isEmpty());
        QCOMPARE(log.matching("WireGuardKeyRefresherApi: No ip found for hostname: ").size(), 1);
    }

    // How each answer ends the refresh, and how many requests it takes.
    // A key that is no text or empty would replace the stored key with
    // nothing: such answers are refusals.
    void readAnswer_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("key");
        QTest::newRow("the key") << QByteArray(R"({"ip": "203.0.113.7", "wireguard-privatekey": "a2V5"})")
                                 << "a2V5";
        QTest::newRow("empty key") << QByteArray(R"({"ip": "203.0.113.7", "wireguard-privatekey": ""})")
                                   << QString();
        QTest::newRow("number as key") << QByteArray(R"({"ip": "203.0.113.7", "wireguard-privatekey": 5})")
                                       << QString();
        QTest::newRow("null key") << QByteArray(R"({"ip": "203.0.113.7", "wireguard-privatekey": null})")
                                  << QString();
        // The key itself is good here. Without an ip to compare, the answer is refused all the
        // same.
        QTest::newRow("no ip") << QByteArray(R"({"wireguard-privatekey": "a2V5"})") << QString();
        QTest::newRow("another ip") << QByteArray(R"({"ip": "203.0.113.8", "wireguard-privatekey": "a2V5"})")
                                    << QString();
        // The outermost value must be an object; the right object inside an array is not looked
        // for.
        QTest::newRow("array") << QByteArray(R"([{"ip": "203.0.113.7", "wireguard-privatekey": "a2V5"}])")
                               << QString();
    }

    void readAnswer()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, key);
        // Called directly on a body, so these cases need neither a name lookup nor a connection.
        const WireGuardKeyRefresherApi::Answer answer = WireGuardKeyRefresherApi::readAnswer(body, IP);
        QCOMPARE(answer.key, key);
        // Exactly one of key and error is filled, so a caller can decide by either.
        QCOMPARE(answer.error.isEmpty(), !key.isEmpty());
    }

    void answers_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("failuresFirst");
        QTest::addColumn<bool>("delivered");
        QTest::addColumn<int>("requests");
        // Six requests are the limit. Five answers of 503 leave one more try, which brings the
        // key; in the next row the sixth fails too and no seventh is sent.
        QTest::newRow("five failures, then the key") << "key" << 5 << true << 6;
        QTest::newRow("six failures") << "key" << 6 << false << 6;
        // Unlike 503, a 401 is final and is not tried again.
        QTest::newRow("401 at once") << "401" << 0 << false << 1;
        // No request is counted, because the handshake fails before the form is sent.
        QTest::newRow("TLS failure at once") << "tls" << 0 << false << 0;
        QTest::newRow("another ip") << "other ip" << 0 << false << 1;
        // "Dedicated.Example" is sent and "dedicated.example" comes back: the comparison is
        // case-sensitive, so this counts as another ip. Like the rows around it, an answer with
        // unfit content ends the refresh after one request.
        QTest::newRow("ip in another case") << "case" << 0 << false << 1;
        QTest::newRow("no key") << "no key" << 0 << false << 1;
        QTest::newRow("not json") << "not json" << 0 << false << 1;
        QTest::newRow("empty") << "empty" << 0 << false << 1;
    }

    void answers()
    {
        QFETCH(QString, answer);
        QFETCH(int, failuresFirst);
        QFETCH(bool, delivered);
        QFETCH(int, requests);
        serveNames({QHostAddress("127.0.0.1")});
        const QString ip = answer == "case" ? QStringLiteral("Dedicated.Example") : IP;
        int count = 0;
        // The handler refers to locals of this function, while the service lives on until cleanup.
        // No request may therefore arrive after the function returns.
        m_service->route("POST", "/wgapi.php", [&](const ServiceFixture::Request&) {
            // With failuresFirst at 5, calls 1 to 5 get 503 and call 6 goes on to the real answer;
            // with 0 the first call already does.
            if (++count <= failuresFirst) {
                return ServiceFixture::Response::text("busy", 503);
            }
            ServiceFixture::Response response = keyAnswer(ip);
            if (answer == "401") {
                // The body still holds a valid key, so the row shows that the status alone
                // decides.
                response.status = 401;
            } else if (answer == "other ip") {
                response = keyAnswer("203.0.113.8");
            } else if (answer == "case") {
                response = keyAnswer("dedicated.example");
            } else if (answer == "no key") {
                response = ServiceFixture::Response::json(R"({"ip": "203.0.113.7"})");
            } else if (answer == "not json") {
                response = ServiceFixture::Response::text("<html>");
            } else if (answer == "empty") {
                response = ServiceFixture::Response::text("");
            }
            return response;
        });
        if (answer == "tls") {
            // Has to happen before refresh, so that the connection meets the new certificate.
            m_service->setIdentity(TestPki::selfSigned());
        }
        Run run = refresh(ip);
        QVERIFY(finished(run));
        QCOMPARE(run.received->size(), delivered ? 1 : 0);
        QCOMPARE(run.failed->size(), delivered ? 0 : 1);
        QCOMPARE(int(m_service->requests().size()), requests);
        // Exactly one signal.
        QTest::qWait(100);
        QCOMPARE(run.received->size() + run.failed->size(), 1);
    }

    // A reply that does not come is a failure like another.
    void timeOut()
    {
        serveNames({QHostAddress("127.0.0.1")});
        ServiceFixture::Response stalled = keyAnswer();
        stalled.stallAfter = 0;
        m_service->route("POST", "/wgapi.php", stalled);
        Run run = refresh();
        // Each round waits until the service has the request and then lets the manual clock expire
        // it, which brings on the next one. Exactly one reply is open at a time, so the clock must
        // report 1. The full 45 seconds are never waited for, and the six rounds match the limit
        // on requests in answers_data.
        for (int request = 1; request <= 6; ++request) {
            QVERIFY(QTest::qWaitFor([&] { return m_service->requests().size() == request; }, 30000));
            QCOMPARE(m_clock->timeOutReplies(), 1);
        }
        QVERIFY(finished(run));
        QCOMPARE(run.failed->size(), 1);
    }
};

int main(int argc, char** argv)
{
    // Must stay the first statement: unshare affects the calling thread, and only threads started
    // afterwards inherit the new namespaces. The application object and the fixtures may start
    // threads of their own.
    g_isolation = isolate();
    TestSupport::TestEnvironment testEnvironment;
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestSupport::applyApplicationIdentity();
    TestWireGuardKeyRefresherApi tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_wireguardkeyrefresherapi.moc"
