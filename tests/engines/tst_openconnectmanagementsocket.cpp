// The OpenConnect controller and its command-socket protocol, against a
// scripted openconnect: a real process that connects to the controller's
// two ports, relays what the test writes to its standard input into the
// command connection, and keeps what the controller sends. Framing, events,
// answers, the peer check, the timers and the end of a run are those of
// real sockets and processes; only time is moved by the test.

#include "support/testsupport.h"

#include "engines/openconnect/openconnectmanagementsocket.h"
#include "engines/openvpn/remote.h"
#include "fixtures/connectionsites.h"
#include "fixtures/enginecontrollertest.h"
#include "fixtures/logcapture.h"
#include "fixtures/manualroutetimer.h"
#include "fixtures/recordingvpninterface.h"
#include "fixtures/testpki.h"
#include "fixtures/trustconfiguration.h"
#include "messaging/recorders.h"
#include "model/connectvia.h"
#include "model/openconnectconnectionparameters.h"
#include "web/credentialsstore.h"

#include <QFile>
#include <QPointer>
#include <QRegularExpression>
#include <QScopedPointer>
#include <QSslCertificate>
#include <QTemporaryDir>

#include <csignal>

namespace {

// Drives the controller against a scripted peer process and compares what the recorders saw. A
// case usually calls startPeer, lets the peer send lines with peerSays, and then waits for a
// journal entry or calls settle, because the lines are handled in the event loop. What the
// controller answers is read with sent(), and what reaches the status connection from
// m_statusFile. ScriptedSocket replaces the started command through makeCommand and opens the
// timers so that a case can shorten them. init builds a new controller, handler and interface
// recorder before each case and data row, and cleanup takes the controller down first.
class ScriptedSocket : public OpenConnectManagementSocket
{
public:
    using OpenConnectManagementSocket::OpenConnectManagementSocket;
    // Asked at each start. While it is empty, the controller's own command is built.
    std::function<std::unique_ptr<AbstractVpnCommand>()> makeCommand;
    QString startedHost;
    int startedPort = 0;
    ServerSiteProperties::Protocol startedProtocol = ServerSiteProperties::UDP;

    QTimer& status() { return statusTimer(); }
    QTimer& connectedState() { return connectedStateTimer(); }

protected:
    std::unique_ptr<AbstractVpnCommand> createCommand(const QString& host, int port,
                                                      ServerSiteProperties::Protocol protocol) override
    {
        // Noted when the command is made, after the handlers had their say, so a host changed by a
        // handler shows here while the journal still has the configured one.
        startedHost = host;
        startedPort = port;
        startedProtocol = protocol;
        return makeCommand ? makeCommand() : OpenConnectManagementSocket::createCommand(host, port, protocol);
    }
};

// The variables of one connect run without the closing >VPNC_SCRIPT_START, so that a case can
// change a value before the script is set going.
const QByteArray ENVIRONMENT = ">VPNINFO_PROGRESS >VPNC_SCRIPT_ENV reason=connect\n"
                               ">VPNINFO_PROGRESS >VPNC_SCRIPT_ENV TUNDEV=tun3\n"
                               ">VPNINFO_PROGRESS >VPNC_SCRIPT_ENV VPNGATEWAY=198.51.100.7\n"
                               ">VPNINFO_PROGRESS >VPNC_SCRIPT_ENV INTERNAL_IP4_ADDRESS=10.77.0.130\n"
                               ">VPNINFO_PROGRESS >VPNC_SCRIPT_ENV INTERNAL_IP4_NETMASK=255.255.255.0\n";

} // namespace

class TestOpenConnectManagementSocket : public EngineControllerTest
{
    Q_OBJECT

private:
    QTemporaryDir m_configuration;
    RouteOs m_os;
    QSharedPointer<RecordingVpnInterface> m_interface;
    RecordingFrontend m_frontend;
    QSharedPointer<OpenConnectConnectionParameters> m_parameters;
    // Declared after the objects it is given, among them m_os and m_frontend, so it is destroyed
    // before them.
    QScopedPointer<ScriptedSocket> m_socket;
    QString m_statusFile;

    void makeSocket(const ConnectVia& via = *ConnectVia::TCP())
    {
        // The old controller goes before the next one is built, so the two never exist side by
        // side and routeTimer() can take the last living timer.
        m_socket.reset();
        m_parameters = QSharedPointer<OpenConnectConnectionParameters>::create(ConnectionSites::site("USA-Dallas"), via,
                                                                               true);
        m_socket.reset(new ScriptedSocket(m_os, m_interface, m_frontend, m_parameters, m_handler));
        // Both ports are open from construction on, before any start. A failed QVERIFY in a helper
        // like this returns from the helper only; the calling case goes on.
        QVERIFY(m_socket->commandPort() != 0 && m_socket->statusPort() != 0);
    }

    // A run of the scripted openconnect, connected on both ports.
    void startPeer()
    {
        // The ports are read when the controller asks for the command. They are 0 once a run has
        // ended, so a second startPeer on the same controller must not reuse values taken earlier.
        m_socket->makeCommand = [this]() {
            return std::make_unique<ScriptedCommand>(
                OPENCONNECT_TEST_PEER,
                QStringList{QString::number(m_socket->commandPort()), QString::number(m_socket->statusPort()),
                            m_statusFile, m_dir.filePath("holder.pid")},
                m_sentFile);
        };
        m_socket->startVPN();
        QVERIFY(m_handler->process);
        QVERIFY(waitForEntry("connected"));
        // The status connection comes second: taken once a request gets
        // through.
        QVERIFY(QTest::qWaitFor(
            [&] {
                // Repeated at each poll, because a request made before the status connection is
                // taken does not reach the file. The file may therefore hold several requests when
                // a case begins.
                m_socket->statusRequest();
                return fileContent(m_statusFile).contains("s\n");
            },
            15000));
    }

    void startRun(const QString& program, const QStringList& arguments)
    {
        // Captured by copy: the lambda stays in the socket after the caller's arguments are gone.
        m_socket->makeCommand = [=]() { return std::make_unique<ScriptedCommand>(program, arguments, QString()); };
        m_socket->startVPN();
    }

    // Everything the peer wrote before has been handled once the marker's
    // fatal error arrives.
    void settle()
    {
        // Counts on across cases, so that a wait can never be met by an earlier marker.
        static int marker = 0;
        const QString text = QStringLiteral("marker %1").arg(++marker);
        // The marker is a real fatal report and counts as the error of the run. Cases about the
        // last error wait for a log line instead.
        peerSays(">VPNINFO_PROGRESS >VEKERR " + text.toUtf8() + "\n");
        QVERIFY(waitForEntry("fatal " + text));
        // Taken out again so that a case can compare its events exactly.
        m_handler->journal.removeAll("fatal " + text);
    }

    // The journal after the connection, the markers left out.
    QStringList events() const
    {
        // Without a "connected" entry indexOf gives -1 and the whole journal is returned.
        const QStringList& journal = m_handler->journal;
        return journal.mid(journal.indexOf("connected") + 1);
    }

    QStringList errors() const
    {
        QStringList messages;
        for (const RecordedCall& call : m_frontend.calls) {
            if (call.operation == "error")
                messages << call.data.value("message").toString();
        }
        return messages;
    }

    // Connects from this process to a port of the controller and tells
    // whether the controller kept the connection.
    static bool strangerKept(quint16 port) { return strangerKeptOn(port, ">REQUEST_TRUSTED_CA_CERTIFICATES\n"); }

    // The route monitor's timer of the current controller.
    static ManualRouteTimer* routeTimer()
    {
        // The last living timer belongs to the current controller only as long as there is one
        // controller at a time.
        return ManualRouteTimer::living().isEmpty() ? nullptr : ManualRouteTimer::living().last();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(m_configuration.isValid());
        ConnectionSites::install(m_configuration);
        // Has to come before init builds the first controller, so that its route timer is one the
        // test can fire by hand.
        ManualRouteTimer::install();
    }

    void cleanupTestCase() { ManualRouteTimer::uninstall(); }

    void init()
    {
        // The interface and the handler of the new run must exist before makeSocket hands them to
        // the controller.
        m_interface = QSharedPointer<RecordingVpnInterface>::create();
        newRun();
        m_frontend.calls.clear();
        m_os.calls.clear();
        // Named after the test function, which is the same for each of its data rows, so the file
        // of the previous row has to be removed.
        m_statusFile = m_dir.filePath(QString("status-%1").arg(QTest::currentTestFunction()));
        QFile::remove(m_statusFile);
        // The store is static and outlives the controller. Credentials left in it would answer the
        // next case's request without the handler being asked.
        CredentialsStore::clearUsernamePassword();
        makeSocket();
    }

    void cleanup()
    {
        m_socket.reset();
        m_handler.reset();
        // trustedCertificatesHandedOver works with a trust directory that is gone when it returns,
        // so the shared configuration is installed again after each case.
        ConnectionSites::install(m_configuration);
    }

    // Without a handler that holds the server choice, openconnect starts
    // before startVPN returns, with the server of the configuration.
    void startsAtOnceWithTheConfiguredServer_data()
    {
        QTest::addColumn<QString>("via");
        QTest::addColumn<int>("protocol");
        QTest::newRow("TCP") << "TCP" << int(ServerSiteProperties::TCP);
        QTest::newRow("UDP") << "UDP" << int(ServerSiteProperties::UDP);
    }

    void startsAtOnceWithTheConfiguredServer()
    {
        QFETCH(QString, via);
        QFETCH(int, protocol);
        makeSocket(*ConnectVia::fromString(via));
        // sleep never connects to the ports, so the run stays between "started" and "connected".
        startRun("sleep", {"60"});
        QCOMPARE(m_handler->journal, QStringList({QString("remote oc-dal.example 8443 %1").arg(via), "prepare", "started"}));
        QCOMPARE(m_socket->startedHost, QString("oc-dal.example"));
        QCOMPARE(m_socket->startedPort, 8443);
        QCOMPARE(int(m_socket->startedProtocol), protocol);
        // No event loop has run since the start, so the process may still be starting; either
        // state is accepted.
        QVERIFY(m_socket->isVPNRunning() || m_handler->process->state() == QProcess::Starting);
    }

    void heldServerChoice()
    {
        QPointer<RemoteLock> lock;
        m_handler->remoteHook = [&](Remote& remote) {
            // The journal entry keeps the configured host because it is written before this hook
            // changes it; only startedHost shows the new one.
            remote.setHost("203.0.113.9");
            lock = remote.getRemoteLock();
        };
        startRun("sleep", {"60"});
        // Neither "prepare" nor "started" may appear while the lock is held. Both follow within
        // release(), without a pass through the event loop.
        QCOMPARE(m_handler->journal, QStringList{"remote oc-dal.example 8443 TCP"});
        QVERIFY(lock);
        lock->release();
        QCOMPARE(m_handler->journal.mid(1), QStringList({"prepare", "started"}));
        QCOMPARE(m_socket->startedHost, QString("203.0.113.9"));
    }

    // A server choice aborted before openconnect ran ends the run with one
    // end event, as a start that failed does, whether the abort comes at
    // once or later; nothing is started or signalled.
    void abortedServerChoice_data()
    {
        QTest::addColumn<bool>("later");
        QTest::newRow("at once") << false;
        QTest::newRow("later") << true;
    }
    void abortedServerChoice()
    {
        QFETCH(bool, later);
        QPointer<RemoteLock> lock;
        // The lock is written through a reference to the local variable, while later is copied.
        // With later false the abort happens inside the handler's call, while startVPN is still
        // running.
        m_handler->remoteHook = [&lock, later](Remote& remote) {
            lock = remote.getRemoteLock();
            if (!later) {
                lock->abort();
            }
        };
        LogCapture log;
        startRun("sleep", {"60"});
        if (later) {
            QCOMPARE(m_handler->journal, QStringList{"remote oc-dal.example 8443 TCP"});
            QVERIFY(lock);
            lock->abort();
        }
        // The end event is there as soon as the abort returns, and neither "prepare" nor "started"
        // comes before it.
        QCOMPARE(m_handler->journal, QStringList({"remote oc-dal.example 8443 TCP", "failedToStart"}));
        QCOMPARE(log.matching("Remote Lock Abort").size(), 1);
        QCOMPARE(log.matching("Send SigTerm to OpenConnect").size(), 0);
        QVERIFY(!m_handler->process);
        QVERIFY(!m_socket->isVPNRunning());
        // Leaves time for a second end event that might still be queued; the size check below
        // would catch it.
        QTest::qWait(100);
        QCOMPARE(m_handler->journal.size(), 2);
    }

    // An abort at a reconnect stops the running openconnect, whose end is
    // the one end event.
    void abortedReconnectStopsTheRun()
    {
        startPeer();
        // Set only after startPeer, so that the server choice of the first start goes through and
        // just the one made by reconnect is aborted.
        m_handler->remoteHook = [](Remote& remote) { remote.getRemoteLock()->abort(); };
        m_socket->reconnect();
        QVERIFY(waitForEntry("terminated"));
        QCOMPARE(m_handler->count("failedToStart"), 0);
        QCOMPARE(m_handler->count("terminated"), 1);
    }

    void framing()
    {
        startPeer();
        // Two lines in one piece, one line in two pieces, a carriage return.
        peerSays(">VPNINFO_PROGRESS >VEKSTATS 512,768\r\n>VPNINFO_PROGRESS >VEKSTATS 1,2\n"
                 ">VPNINFO_PROGRESS >VEKST");
        // Waiting here makes sure the first piece, with its unfinished line, was written on its
        // own before the rest follows. Sent together, the two pieces would not test the joining.
        QVERIFY(waitForEntry("bytecount 1 2"));
        peerSays("ATS 3,4\r\n");
        QVERIFY(waitForEntry("bytecount 3 4"));
        QCOMPARE(events(), QStringList({"bytecount 512 768", "bytecount 1 2", "bytecount 3 4"}));
    }

    void progress_data()
    {
        QTest::addColumn<QByteArray>("payloads");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("HTTPS connection")
            << QByteArray("Connected to HTTPS on 10.200.0.1 with ciphersuite (TLS1.2)-(ECDHE-SECP256R1)-(ECDSA-SHA256)-"
                          "(AES-256-GCM)")
            << QStringList{"state CONNECTING[cause=,localIp=,remoteIp=]"};
        // The result takes the version, the first word of the key exchange and the cipher: TLS1.2,
        // ECDHE from ECDHE-RSA, and AES-256-GCM. The signature and hash names drop out.
        QTest::newRow("TLS 1.2 cipher") << QByteArray("CSTP Ciphersuite: (TLS1.2)-(ECDHE-RSA)-(SHA256)-(AES-256-GCM)")
                                        << QStringList{"tls TLSv1.2 ECDHE-AES-256-GCM"};
        QTest::newRow("TLS 1.3 cipher") << QByteArray("CSTP Ciphersuite: (TLS1.3)-(ECDHE-ECDSA)-(SHA384)-(AES-256-GCM)")
                                        << QStringList{"tls TLSv1.3 ECDHE-AES-256-GCM"};
        // The bracketed groups are four, as in the rows above, but cut at the dashes this text has
        // six pieces where those have seven. Such a line raises no event.
        QTest::newRow("cipher with too few pieces")
            << QByteArray("CSTP Ciphersuite: (TLS1.3)-(ECDHE-ECDSA)-(SHA256)-(CHACHA20-POLY1305)") << QStringList{};
        // Here the protocol, the key exchange and the cipher are given, and the event names only
        // the first and the last of them.
        QTest::newRow("DTLS cipher")
            << QByteArray("Established DTLS connection (using GnuTLS). Ciphersuite (DTLS1.2)-(PSK)-(AES-256-GCM).")
            << QStringList{"dtls DTLSv1.2 AES-256-GCM"};
        QTest::newRow("DTLS cipher with too few pieces")
            << QByteArray("Established DTLS connection (using GnuTLS). Ciphersuite (DTLS1.2)-(PSK).") << QStringList{};
        QTest::newRow("reconnecting") << QByteArray(">RECONNECTING") << QStringList{"state RECONNECTING[cause=,localIp=,remoteIp=]"};
        // The first counter is 2^64 - 1, the largest unsigned 64-bit value, which a signed type
        // would not hold. The space after the comma is accepted.
        QTest::newRow("counters") << QByteArray(">VEKSTATS 18446744073709551615, 7") << QStringList{"bytecount 18446744073709551615 7"};
        // Text that is no number counts as 0, and -1 does not wrap round to a huge value.
        QTest::newRow("counters that are no numbers") << QByteArray(">VEKSTATS x,-1") << QStringList{"bytecount 0 0"};
        QTest::newRow("counters without a comma") << QByteArray(">VEKSTATS 512") << QStringList{};
        QTest::newRow("fatal error at once") << QByteArray(">VEKERR Cannot open tun") << QStringList{"fatal Cannot open tun"};
        QTest::newRow("unhandled") << QByteArray("POST https://10.200.0.1:4443/") << QStringList{};
        // The payload holds two messages, which progress() sends as two lines. Unlike >VEKERR
        // above, neither is raised while the run lasts.
        QTest::newRow("errors wait for the end") << QByteArray("Failed to write incoming packet\nReconnect failed")
                                                 << QStringList{};
        // Raises no event by itself; the pin is kept and shows up in the log when the certificate
        // is refused, see untrustedCertificateRefused.
        QTest::newRow("server certificate") << QByteArray("--servercert pin-sha256:abc=") << QStringList{};
        QTest::newRow("environment alone") << QByteArray(">VPNC_SCRIPT_ENV reason=connect") << QStringList{};
    }

    void progress()
    {
        QFETCH(QByteArray, payloads);
        QFETCH(QStringList, expected);
        startPeer();
        QByteArray lines;
        for (const QByteArray& payload : payloads.split('\n'))
            lines += ">VPNINFO_PROGRESS " + payload + "\n";
        peerSays(lines);
        // Without it the rows that expect nothing would pass before the lines were even read.
        settle();
        QCOMPARE(events(), expected);
    }

    void unhandledMessagesAreLogged()
    {
        startPeer();
        LogCapture log;
        // The last line has no payload at all and must pass without an event.
        peerSays(">HELLO\n>VPNINFO_PROGRESS Got CONNECT response: HTTP/1.1 200 CONNECTED\n>VPNINFO_PROGRESS\n");
        settle();
        QCOMPARE(log.matching("unhandled message: >HELLO").size(), 1);
        QCOMPARE(log.matching("unhandled info progress: Got CONNECT response").size(), 1);
        QCOMPARE(events(), QStringList{});
    }

    // The six states in order, then the status requests every three
    // seconds; CONNECTED ten seconds after the last address message.
    void connectedSequence()
    {
        startPeer();
        peerSays(">VPNINFO_PROGRESS >REMOTEIP 198.51.100.7\n>VPNINFO_PROGRESS CSTP connected. DPD 90, Keepalive 32400\n");
        // The sixth state is awaited, so the five before it are already in the journal when the
        // whole list is compared.
        QVERIFY(waitForEntry("state ADD_ROUTES[cause=,localIp=,remoteIp=]"));
        QCOMPARE(events(), QStringList({"state CONNECTING[cause=,localIp=,remoteIp=]", "state WAIT[cause=,localIp=,remoteIp=]",
                                        "state AUTH[cause=,localIp=,remoteIp=]", "state GET_CONFIG[cause=,localIp=,remoteIp=]",
                                        "state ASSIGN_IP[cause=n/a,localIp=,remoteIp=]",
                                        "state ADD_ROUTES[cause=,localIp=,remoteIp=]"}));
        QVERIFY(m_socket->status().isActive());
        QCOMPARE(m_socket->status().interval(), 3000);
        // No address yet: no CONNECTED to come.
        QVERIFY(!m_socket->connectedState().isActive());

        peerSays(">VPNINFO_PROGRESS Connected as 10.77.0.130, using SSL, with DTLS in progress\n");
        settle();
        QVERIFY(m_socket->connectedState().isActive());
        QVERIFY(m_socket->connectedState().isSingleShot());
        QCOMPARE(m_socket->connectedState().interval(), 10000);
        QVERIFY(!m_handler->journal.contains("state CONNECTED[cause=,localIp=10.77.0.130,remoteIp=198.51.100.7]"));
        // Time moves on: the timer runs out.
        m_socket->connectedState().setInterval(0);
        // With an interval of 0 the timer fires at the next pass through the event loop.
        m_socket->connectedState().start();
        QVERIFY(waitForEntry("state CONNECTED[cause=,localIp=10.77.0.130,remoteIp=198.51.100.7]"));
        QCOMPARE(m_handler->count("state CONNECTED[cause=,localIp=10.77.0.130,remoteIp=198.51.100.7]"), 1);

        // The status request goes out on the status connection only.
        m_socket->status().setInterval(10);
        // startPeer has already sent requests, so they are counted from here. Two more are needed
        // to show that the timer repeats.
        const qsizetype before = fileContent(m_statusFile).count("s\n");
        QVERIFY(QTest::qWaitFor([&] { return fileContent(m_statusFile).count("s\n") >= before + 2; }, 15000));
        // Nothing is left once the requests are taken out, so no other text reached the status
        // connection.
        QCOMPARE(fileContent(m_statusFile).replace("s\n", ""), QByteArray());
        QVERIFY(!sent().contains("s\n"));

        // A reconnect's CSTP connected restarts CONNECTED with the known
        // address.
        m_socket->connectedState().setInterval(10000);
        peerSays(">VPNINFO_PROGRESS CSTP connected. DPD 90, Keepalive 32400\n");
        settle();
        // The interval is back at ten seconds, so the timer is still waiting when settle returns.
        // With 0 it could have run out by then.
        QVERIFY(m_socket->connectedState().isActive());
        // The cause is now the address learned above, where the first ASSIGN_IP had "n/a".
        QCOMPARE(m_handler->entries("state ASSIGN_IP").last(), QString("state ASSIGN_IP[cause=10.77.0.130,localIp=,remoteIp=]"));
    }

    void malformedAddressesAreNotTaken()
    {
        startPeer();
        LogCapture log;
        // Both values begin with a valid address. They are dropped whole and not cut back to the
        // valid part.
        peerSays(">VPNINFO_PROGRESS >REMOTEIP 198.51.100.7;reboot\n"
                 ">VPNINFO_PROGRESS Connected as 10.77.0.130 -i, using SSL\n");
        settle();
        QVERIFY(!m_socket->connectedState().isActive());
        QCOMPARE(log.matching("Ignoring a malformed").size(), 2);
        m_socket->connectedState().setInterval(0);
        // A dropped address starts no timer, so it is started by hand to show that neither value
        // was kept.
        m_socket->connectedState().start();
        QVERIFY(waitForEntry("state CONNECTED[cause=,localIp=n/a,remoteIp=n/a]"));
    }

    void credentials()
    {
        startPeer();
        m_handler->passwordHook = [this](int) {
            // The spaces and the tab leave the user name, giving "labuser". In the password only
            // the control character U+0085 goes; the quote and the inner space stay.
            m_socket->sendUsernamePassword("  lab\tuser ", QString("pa\"ss") + QChar(0x85) + " word");
        };
        LogCapture log;
        peerSays(">REQUEST_USERNAME\n");
        QVERIFY(waitForSent("labuser\n\n"));
        QCOMPARE(m_handler->entries("password"), QStringList{"password 0"});
        peerSays(">REQUEST_PASSWORD\n");
        QVERIFY(waitForSent("pa\"ss word\n\n"));
        QCOMPARE(sent(), QByteArray("labuser\n\npa\"ss word\n\n"));
        // One question to the handler served both requests: the password came from what the hook
        // had stored while the user name was asked for.
        QCOMPARE(m_handler->entries("password"), QStringList{"password 0"});
        // Kept as given, for the account client; logged never.
        QCOMPARE(CredentialsStore::getUsername(), QString("  lab\tuser "));
        QCOMPARE(log.matching("Silently removing illegal characters from Username").size(), 1);
        QCOMPARE(log.matching("Silently removing illegal characters from Password").size(), 1);
        for (const QString& message : log.messages())
            QVERIFY2(!message.contains("ss word"), qPrintable(message));

        // A second request that nothing answers: login failed, and stop.
        peerSays(">REQUEST_PASSWORD\n");
        QVERIFY(waitForEntry("terminated"));
        // The clean-up run then finds no device to undo, and says so.
        QCOMPARE(errors(), QStringList({"Login Failed. Please try to connect again.",
                                        "An error occurred while configuring the network."}));
        QCOMPARE(m_handler->entries("password"), QStringList{"password 0"});
        // The process was ended by a signal and did not exit by itself.
        QCOMPARE(m_handler->process->exitStatus(), QProcess::CrashExit);
        // Each answer is a value and an empty line, so two line feeds. Four in all means the
        // repeated request got no answer.
        QCOMPARE(sent().count('\n'), 4);
    }

    void storedCredentialsAnswerWithoutAsking()
    {
        startPeer();
        m_socket->sendUsernamePassword("lab-user", "lab-pass");
        // Credentials given ahead of time are stored and go out only when they are asked for.
        QVERIFY(sent().isEmpty());
        peerSays(">REQUEST_USERNAME\n>REQUEST_PASSWORD\n");
        QVERIFY(waitForSent("lab-user\n\nlab-pass\n\n"));
        QVERIFY(m_handler->entries("password").isEmpty());
    }

    void authenticationFailedResponse()
    {
        startPeer();
        peerSays(">VPNINFO_PROGRESS Got HTTP response: HTTP/1.1 401 Authentication failed\n");
        settle();
        QCOMPARE(errors(), QStringList{"Login Failed. Please try to connect again."});
        // The message alone does not stop the run; the user is told and openconnect keeps running.
        QVERIFY(m_socket->isVPNRunning());
    }

    // openconnect asks only when the certificate fails the check against
    // the trusted CAs: the answer is no, the user is told, the run stops.
    void untrustedCertificateRefused()
    {
        startPeer();
        LogCapture log;
        // The peer outlives the stop long enough to show the answer.
        peerSays("!ignore-term\n>VPNINFO_PROGRESS --servercert pin-sha256:abc=\n>REQUEST_TO_TRUST_CERTIFICATE\n");
        QVERIFY(waitForSent("no\n\n"));
        QCOMPARE(log.matching("Send SigTerm to OpenConnect").size(), 1);
        // The peer ignores the termination signal here, so closing its standard input is what ends
        // it.
        m_handler->process->closeWriteChannel();
        QVERIFY(waitForEntry("terminated"));
        QCOMPARE(sent(), QByteArray("no\n\n"));
        // Only the first error is checked because the clean-up at the end may add one of its own.
        // value(0) gives an empty string if there is none, where at(0) would assert.
        QCOMPARE(errors().value(0), QString("The VPN server could not be verified."));
        QCOMPARE(log.matching("Refusing the server certificate that could not be verified: pin-sha256:abc=").size(), 1);
    }

    void trustedCertificatesHandedOver()
    {
        startPeer();
        const QTemporaryDir trust;
        QVERIFY(TrustConfiguration::trustingServiceCa().write(trust.path()));
        peerSays(">REQUEST_TRUSTED_CA_CERTIFICATES\n");
        QVERIFY(waitForSent(">TRUSTED_CA_CERTIFICATES_END\n"));
        const QByteArray answer = sent();
        // An empty line closes the other answers, such as the credentials. This one is closed by
        // its end marker and holds no empty line.
        QVERIFY(!answer.contains("\n\n"));
        const QList<QSslCertificate> certificates = QSslCertificate::fromData(answer, QSsl::Pem);
        QCOMPARE(certificates, QList<QSslCertificate>{TestPki::serviceCa()});

        // A file the signed list does not vouch for hands over nothing.
        QFile changed(trust.filePath("trusted-ca-certs.pem"));
        QVERIFY(changed.open(QIODevice::Append));
        // The certificate added is well formed, but the file no longer matches what was signed, so
        // the CA that was accepted before is not handed over either.
        changed.write(TestPki::unrelatedCa().toPem());
        changed.close();
        peerSays(">REQUEST_TRUSTED_CA_CERTIFICATES\n");
        // sent() holds everything since the start, so the second answer is recognised by the
        // second marker.
        QVERIFY(QTest::qWaitFor([&] { return sent().count(">TRUSTED_CA_CERTIFICATES_END\n") == 2; }, 15000));
        QVERIFY(sent().endsWith("-----END CERTIFICATE-----\n>TRUSTED_CA_CERTIFICATES_END\n>TRUSTED_CA_CERTIFICATES_END\n"));
    }

    void scriptRuns()
    {
        startPeer();
        peerSays(ENVIRONMENT + ">VPNC_SCRIPT_START\n");
        QVERIFY(waitForSent(">VPNC_SCRIPT_OK\n\n"));
        QVERIFY(waitForEntry("up"));
        // The internal address is given twice, as the device's own address and again as the last
        // argument.
        QCOMPARE(m_interface->calls, QStringList({"setAddress tun3 10.77.0.130 255.255.255.0 10.77.0.130", "addRoutes tun3"}));
        // The gateway's host route is protected before the tunnel device is set up. The filter
        // leaves out the other calls that RouteOs records.
        QCOMPARE(m_os.calls.filter(QRegularExpression("HostRoute|TunDevice")),
                 QStringList({"ensureHostRouteIsProtected 198.51.100.7", "initializeTunDevice tun3"}));
        QCOMPARE(m_handler->upOptions.at(0).getInterfaceName(), QString("tun3"));

        // The DNS servers, each checked; "n/a" adds nothing.
        peerSays(">VPNINFO_PROGRESS >DNS_UP INIT\n>VPNINFO_PROGRESS >DNS_0_UP 10.77.0.1\n"
                 ">VPNINFO_PROGRESS >DNS_1_UP n/a\n>VPNINFO_PROGRESS >DNS_2_UP 10.77.0.53 ; x\n"
                 ">VPNINFO_PROGRESS >DNS_UP END\n");
        // The first "up" came from the script run; the closing DNS line raises the second.
        QVERIFY(QTest::qWaitFor([&] { return m_handler->upOptions.size() == 2; }, 15000));
        const PushedOptions& up = m_handler->upOptions.at(1);
        // Of the three entries only the first counts: "n/a" adds nothing, and the third is
        // malformed because of the text after its address. The option number starts at 1.
        QCOMPARE(up.getOption("foreign_option_1"), QString("DNS 10.77.0.1"));
        QCOMPARE(up.getDnsServers(), QList<QString>{"10.77.0.1"});

        // The end undoes the connect run with its values.
        m_interface->calls.clear();
        m_handler->process->closeWriteChannel();
        QVERIFY(waitForEntry("terminated"));
        // Undone in the reverse order of the set-up, routes before address, with the values of the
        // connect run; the peer sent no others.
        QCOMPARE(m_interface->calls, QStringList({"removeRoutes", "deleteAddress tun3 10.77.0.130 255.255.255.0"}));
        // The calls of m_os were not cleared, so the two of the set-up are skipped.
        QCOMPARE(m_os.calls.filter(QRegularExpression("HostRoute|TunDevice")).mid(2),
                 QStringList({"releaseProtectedHostRoute 198.51.100.7", "finalizeTunDevice tun3"}));
        QVERIFY(errors().isEmpty());
    }

    void malformedScriptVariablesFailTheScript()
    {
        startPeer();
        QByteArray environment = ENVIRONMENT;
        // eth0 is a valid interface name but not that of a tunnel device, so the script run must
        // not touch it.
        environment.replace("TUNDEV=tun3", "TUNDEV=eth0");
        LogCapture log;
        peerSays("!ignore-term\n" + environment + ">VPNC_SCRIPT_START\n");
        QVERIFY(waitForSent(">VPNC_SCRIPT_FAILED\n\n"));
        m_handler->process->closeWriteChannel();
        QVERIFY(waitForEntry("terminated"));
        QCOMPARE(log.matching("Send SigTerm to OpenConnect").size(), 1);
        QVERIFY(!m_handler->journal.contains("up"));
        // Still empty after the end of the run: nothing was set up before the check failed, and
        // nothing was undone.
        QVERIFY(m_interface->calls.isEmpty());
        QCOMPARE(errors().value(0), QString("An error occurred while configuring the network."));
    }

    void dnsEndWithoutInitRaisesNothing()
    {
        startPeer();
        // The closing line comes without the INIT that opens the list, so the server before it is
        // not passed on.
        peerSays(">VPNINFO_PROGRESS >DNS_0_UP 10.77.0.1\n>VPNINFO_PROGRESS >DNS_UP END\n");
        settle();
        QVERIFY(!m_handler->journal.contains("up"));
    }

    // The last error reaches the handlers when the run ends, just before
    // its end; "Failed to reconnect to" is no such error.
    void lastErrorAtTheEnd()
    {
        startPeer();
        LogCapture log;
        // The first line is kept for the end of the run. The second comes after it and must not
        // take its place.
        peerSays(">VPNINFO_PROGRESS Reconnect failed: server gone\n"
                 ">VPNINFO_PROGRESS Failed to reconnect to host 10.200.0.1\n");
        // No fatal report here: it would stand for the run's one error.
        QTRY_COMPARE(log.matching("unhandled info progress: Failed to reconnect to host").size(), 1);
        QVERIFY(m_handler->entries("fatal").isEmpty());
        m_handler->process->closeWriteChannel();
        QVERIFY(waitForEntry("terminated"));
        const QStringList journal = m_handler->journal;
        // The order matters to handlers that finish their work at "terminated": the error has to
        // be known by then.
        QCOMPARE(journal.mid(journal.size() - 2), QStringList({"fatal Reconnect failed: server gone", "terminated"}));
        QCOMPARE(m_handler->count("terminated"), 1);

        // A new run starts without it.
        m_handler->journal.clear();
        // startPeer waits for a "connected" entry, which the journal of the ended run would
        // already supply, so it is emptied first.
        startPeer();
        m_handler->process->closeWriteChannel();
        QVERIFY(waitForEntry("terminated"));
        QVERIFY(m_handler->entries("fatal").isEmpty());
    }

    // A failed run gives one error: openconnect's own error text comes
    // first (kept as the last error), then its fatal report; the last
    // error is not raised again at the end. A run without a fatal report
    // still gets its last error.
    void oneErrorPerFailedRun_data()
    {
        QTest::addColumn<QByteArray>("said");
        QTest::addColumn<QStringList>("fatal");
        QTest::newRow("error text, then fatal report")
            << QByteArray(">VPNINFO_PROGRESS Failed to connect to host 10.200.0.1\n"
                          ">VPNINFO_PROGRESS >VEKERR Failed to log in to the VPN server\n")
            << QStringList{"fatal Failed to log in to the VPN server"};
        // The fatal report stands for the whole run even when the texts are equal, so one entry is
        // expected and not two.
        QTest::newRow("the same text both ways")
            << QByteArray(">VPNINFO_PROGRESS Failed to set up the tun device\n"
                          ">VPNINFO_PROGRESS >VEKERR Failed to set up the tun device\n")
            << QStringList{"fatal Failed to set up the tun device"};
        QTest::newRow("error text alone")
            << QByteArray(">VPNINFO_PROGRESS Failed to connect to host 10.200.0.1\n")
            << QStringList{"fatal Failed to connect to host 10.200.0.1"};
    }
    void oneErrorPerFailedRun()
    {
        QFETCH(QByteArray, said);
        QFETCH(QStringList, fatal);
        startPeer();
        LogCapture log;
        // The closing line is of no known kind and is therefore logged. Its log entry proves the
        // lines before it were handled, without the extra fatal report that settle would cause.
        peerSays(said + ">VPNINFO_PROGRESS end of the lines\n");
        QTRY_COMPARE(log.matching("unhandled info progress: end of the lines").size(), 1);
        m_handler->process->closeWriteChannel();
        QVERIFY(waitForEntry("terminated"));
        QCOMPARE(m_handler->entries("fatal"), fatal);
        QCOMPARE(m_handler->count("terminated"), 1);

        // The next run of the controller starts afresh.
        m_handler->journal.clear();
        startPeer();
        // The fatal report of the first run must not hold back the last error of this one.
        peerSays(">VPNINFO_PROGRESS Reconnect failed: server gone\n>VPNINFO_PROGRESS end of the lines\n");
        // The log is captured over both runs, so the closing line is now there twice.
        QTRY_COMPARE(log.matching("unhandled info progress: end of the lines").size(), 2);
        m_handler->process->closeWriteChannel();
        QVERIFY(waitForEntry("terminated"));
        QCOMPARE(m_handler->entries("fatal"), QStringList{"fatal Reconnect failed: server gone"});
    }

    // Either port takes only the openconnect of the run, one connection at
    // a time; a refused connection changes nothing.
    void strangersAreRefused()
    {
        LogCapture log;
        // The ports already listen although nothing was started, so the connections are made and
        // then dropped.
        QVERIFY(!strangerKept(m_socket->commandPort()));
        QVERIFY(!strangerKept(m_socket->statusPort()));
        QCOMPARE(log.matching("I don't expect a connection just yet!").size(), 2);

        // A run whose program never connects: nobody else takes its place.
        startRun("sleep", {"60"});
        // The connection comes from the test's own process, not from the started sleep, and is
        // turned away although the place is still free.
        QVERIFY(!strangerKept(m_socket->commandPort()));
        QVERIFY(!strangerKept(m_socket->statusPort()));
        QCOMPARE(log.matching("Refused an OpenConnect command connection that is not from the started openconnect").size(), 1);
        QCOMPARE(log.matching("Refused an OpenConnect status connection that is not from the started openconnect").size(), 1);
        QVERIFY(!m_handler->journal.contains("connected"));
        // Not connected: a stop kills.
        m_socket->sendSigTerm();
        QVERIFY(waitForEntry("terminated"));
        QCOMPARE(m_handler->journal, QStringList({"remote oc-dal.example 8443 TCP", "prepare", "started", "terminated"}));
        QCOMPARE(m_handler->process->exitStatus(), QProcess::CrashExit);
        // Nothing listens after the end.
        QCOMPARE(m_socket->commandPort(), quint16(0));
        // The ports read 0 from here on, until another start opens new ones.
        QCOMPARE(m_socket->statusPort(), quint16(0));
    }

    void secondConnectionsRefused()
    {
        startPeer();
        LogCapture log;
        QVERIFY(!strangerKept(m_socket->commandPort()));
        QVERIFY(!strangerKept(m_socket->statusPort()));
        QCOMPARE(log.matching("I am already busy managing a connection!").size(), 2);
        QCOMPARE(m_handler->count("connected"), 1);
        // The first connection still carries messages after the refusals.
        peerSays(">VPNINFO_PROGRESS >VEKERR still here\n");
        QVERIFY(waitForEntry("fatal still here"));
    }

    // A refused connection to the status port does not give a second
    // credential request a new chance.
    void refusedStatusConnectionKeepsTheCount()
    {
        startPeer();
        peerSays(">REQUEST_USERNAME\n");
        // No password hook is set, so the question stays unanswered and the next request counts as
        // the second.
        QVERIFY(waitForEntry("password 0"));
        QVERIFY(!strangerKept(m_socket->statusPort()));
        peerSays(">REQUEST_USERNAME\n");
        QVERIFY(waitForEntry("terminated"));
        // Had the refused connection reset the count, the handler would have been asked again and
        // a second entry would stand here.
        QCOMPARE(m_handler->entries("password"), QStringList{"password 0"});
        QCOMPARE(errors().value(0), QString("Login Failed. Please try to connect again."));
    }

    void sigTermAfterConnectTerminates()
    {
        startPeer();
        m_socket->sendSigTerm();
        QVERIFY(waitForEntry("terminated"));
        QCOMPARE(m_handler->process->exitStatus(), QProcess::CrashExit);
        QCOMPARE(m_handler->process->error(), QProcess::Crashed);
        QCOMPARE(m_handler->count("terminated"), 1);
        // A stop from outside also reports the closed connection before the end of the run.
        QVERIFY(m_handler->journal.indexOf("disconnected") < m_handler->journal.indexOf("terminated"));
    }

    // The end is reported after the later of the process's end and the
    // command connection's close, once.
    void processEndsBeforeTheConnection()
    {
        startPeer();
        // The peer process ends, but another process, whose id is in holder.pid, keeps the command
        // connection open.
        peerSays("!detach\n");
        QVERIFY(QTest::qWaitFor([&] { return !m_socket->isVPNRunning(); }, 15000));
        // Gives a premature end event time to appear before the journal is checked.
        QTest::qWait(100);
        QVERIFY(!m_handler->journal.contains("terminated"));
        QVERIFY(!m_handler->journal.contains("disconnected"));

        QFile file(m_dir.filePath("holder.pid"));
        QVERIFY(QTest::qWaitFor([&] { return file.exists(); }, 5000));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Killing the holder closes the command connection, which is the later of the two ends in
        // this case.
        QCOMPARE(::kill(file.readAll().trimmed().toInt(), SIGKILL), 0);
        QVERIFY(waitForEntry("terminated"));
        QCOMPARE(m_handler->journal.mid(m_handler->journal.size() - 2), QStringList({"disconnected", "terminated"}));
    }

    void connectionClosesBeforeTheProcess()
    {
        startPeer();
        // The opposite order: the peer closes its connection but keeps running until its standard
        // input is closed below.
        peerSays("!close\n");
        QVERIFY(waitForEntry("disconnected"));
        QTest::qWait(100);
        QVERIFY(!m_handler->journal.contains("terminated"));
        QVERIFY(m_socket->isVPNRunning());
        m_handler->process->closeWriteChannel();
        QVERIFY(waitForEntry("terminated"));
        QCOMPARE(m_handler->count("terminated"), 1);
    }

    // openconnect that ends before it ever connected: the end comes from
    // the process, and the clean-up run finds no device to undo.
    void endBeforeConnecting()
    {
        LogCapture log;
        startRun("true", {});
        QVERIFY(waitForEntry("terminated"));
        // Neither "connected" nor "disconnected" appears, since there was no connection to lose.
        QCOMPARE(m_handler->journal, QStringList({"remote oc-dal.example 8443 TCP", "prepare", "started", "terminated"}));
        QCOMPARE(log.matching("VpncScript Cleanup failed.").size(), 1);
        QCOMPARE(errors(), QStringList{"An error occurred while configuring the network."});
        QVERIFY(m_interface->calls.isEmpty());
    }

    void failedToStart()
    {
        startRun(m_dir.filePath("no-such-program"), {});
        QVERIFY(waitForEntry("failedToStart"));
        QTest::qWait(100);
        // "started" is reported when the launch is made, before its failure is known, so it stands
        // ahead of the one end event.
        QCOMPARE(m_handler->journal, QStringList({"remote oc-dal.example 8443 TCP", "prepare", "started", "failedToStart"}));
    }

    // A new default route: the handlers see the started server again,
    // openconnect itself is not restarted.
    void defaultRouteReplaysTheServer()
    {
        QVERIFY(routeTimer());
        // Before any start a change does nothing.
        m_os.route = Route4Entry("eth1", QHostAddress("0.0.0.0"), 0, QHostAddress("192.0.2.9"), 1, false);
        // The timer is fired by hand, so the check of the route is done when the call returns.
        routeTimer()->fire();
        QVERIFY(m_handler->journal.isEmpty());

        startPeer();
        QCOMPARE(routeTimer()->interval(), 5000);
        m_os.route = Route4Entry("eth2", QHostAddress("0.0.0.0"), 0, QHostAddress("192.0.2.10"), 1, false);
        routeTimer()->fire();
        QCOMPARE(m_handler->entries("remote"), QStringList({"remote oc-dal.example 8443 TCP", "remote oc-dal.example 8443 TCP"}));
        // The server was shown to the handlers a second time, but a restart would have added a
        // second "prepare".
        QCOMPARE(m_handler->count("prepare"), 1);

        // While a replay is held, another change starts no second one.
        QPointer<RemoteLock> lock;
        m_handler->remoteHook = [&](Remote& remote) { lock = remote.getRemoteLock(); };
        // The route is missing at one check and back at the next. Together the two give one
        // replay, the third "remote" entry, whose lock is then held.
        m_os.routeExists = false;
        routeTimer()->fire();
        m_os.routeExists = true;
        routeTimer()->fire();
        QCOMPARE(m_handler->entries("remote").size(), 3);
        m_os.route = Route4Entry("eth3", QHostAddress("0.0.0.0"), 0, QHostAddress("192.0.2.11"), 1, false);
        routeTimer()->fire();
        // A different route was found, but the held replay is not joined by another.
        QCOMPARE(m_handler->entries("remote").size(), 3);
        lock->release();
        // Releasing the lock ends the replay without preparing a new start.
        QCOMPARE(m_handler->count("prepare"), 1);
        QVERIFY(m_socket->isVPNRunning());
    }
};

HALVOREN_TEST_MAIN(TestOpenConnectManagementSocket)
#include "tst_openconnectmanagementsocket.moc"
