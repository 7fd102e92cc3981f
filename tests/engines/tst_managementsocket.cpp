// The OpenVPN controller's side of the management interface, against
// scripted peers: real processes that connect to the controller's port
// (socat relaying the test's lines, bash holding the connection), so the
// framing, the events, the commands, the peer check and the end of a run
// are those of real sockets and processes.

#include "support/testsupport.h"

#include "engines/openvpn/hold.h"
#include "engines/openvpn/managementsocket.h"
#include "engines/openvpn/remote.h"
#include "fixtures/enginecontrollertest.h"
#include "fixtures/logcapture.h"
#include "fixtures/manualroutetimer.h"
#include "web/credentialsstore.h"

#include <QDateTime>
#include <QFile>
#include <QPointer>
#include <QScopedPointer>

#include <csignal>

namespace {

class ScriptedSocket : public ManagementSocket
{
public:
    using ManagementSocket::ManagementSocket;
    std::function<std::unique_ptr<AbstractVpnCommand>(int port)> makeCommand;

protected:
    std::unique_ptr<AbstractVpnCommand> createCommand(int port) override { return makeCommand(port); }
};

} // namespace

class TestManagementSocket : public EngineControllerTest
{
    Q_OBJECT

private:
    RouteOs m_os;
    QScopedPointer<ScriptedSocket> m_socket;

    // A run whose peer relays what the test writes to its standard input
    // into the management connection, and what the controller sends into
    // a file.
    void startRelayedRun()
    {
        m_socket->makeCommand = [this](int port) {
            return std::make_unique<ScriptedCommand>(
                "socat", QStringList{"STDIO", QString("TCP:127.0.0.1:%1").arg(port)}, m_sentFile);
        };
        m_socket->startVPN();
        QVERIFY(m_handler->process);
        QVERIFY(QTest::qWaitFor([&] { return m_handler->count("connected") == 1; }, 15000));
    }

    void startRun(const QString& program, const QStringList& arguments)
    {
        m_socket->makeCommand = [=](int) { return std::make_unique<ScriptedCommand>(program, arguments, QString()); };
        m_socket->startVPN();
    }

    // Connects from this process to the controller's port and tells
    // whether the controller kept the connection.
    bool strangerKept() { return strangerKeptOn(m_socket->managementPort(), "hello\n"); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        ManualRouteTimer::install();
    }

    void cleanupTestCase() { ManualRouteTimer::uninstall(); }

    void init()
    {
        newRun();
        m_socket.reset(new ScriptedSocket(m_os, nullptr, m_handler));
        QVERIFY(m_socket->managementPort() != 0);
    }

    void cleanup()
    {
        m_socket.reset();
        m_handler.reset();
    }

    void framing()
    {
        startRelayedRun();
        // Two lines in one piece, then one line in two pieces, with the
        // carriage return openvpn sends.
        peerSays(">BYTECOUNT:512,768\r\n>STATE:1700000000,WAIT,,,\r\n>STATE:1700000001,AU");
        QVERIFY(waitForEntry("state WAIT[cause=,localIp=,remoteIp=]"));
        peerSays("TH,,,\r\n");
        QVERIFY(waitForEntry("state AUTH[cause=,localIp=,remoteIp=]"));
        QCOMPARE(m_handler->journal.mid(m_handler->journal.indexOf("connected")),
                 QStringList({"connected", "bytecount 512 768", "state WAIT[cause=,localIp=,remoteIp=]",
                              "state AUTH[cause=,localIp=,remoteIp=]"}));
    }

    void holdCommandsOnFirstHoldOnly()
    {
        startRelayedRun();
        QPointer<HoldLock> lock;
        m_handler->holdHook = [&](Hold& hold) {
            // The set-up commands went out before the handlers see the hold.
            QVERIFY(waitForSent("verb 2\n"));
            if (hold.isFirstHold())
                lock = hold();
        };
        peerSays(">HOLD:Waiting for hold release:0\n");
        QVERIFY(waitForEntry("hold first"));
        QVERIFY(!sent().contains("hold release"));
        lock->release();
        QVERIFY(waitForSent("hold release\n"));
        QCOMPARE(sent(), QByteArray("echo on all\nstate on all\nbytecount 1\nlog on all\nverb 2\nhold release\n"));

        peerSays(">HOLD:Waiting for hold release:0\n");
        QVERIFY(waitForEntry("hold again"));
        QVERIFY(QTest::qWaitFor([&] { return sent().count("hold release") == 2; }, 15000));
        QCOMPARE(sent().count("echo on all"), 1);
    }

    void holdAbortStopsOpenVpn()
    {
        startRelayedRun();
        m_handler->holdHook = [](Hold& hold) { hold()->abort(); };
        peerSays(">HOLD:Waiting for hold release:0\n");
        QVERIFY(waitForSent("signal SIGTERM\n"));
        QVERIFY(!sent().contains("hold release"));
    }

    void credentials()
    {
        startRelayedRun();
        m_handler->passwordHook = [this](int) {
            m_socket->sendUsernamePassword("  al\"i\\ce\t ", QString("pa\"ss") + QChar(0x85) + "\\");
        };
        LogCapture log;
        peerSays(">PASSWORD:Need 'Auth' username/password\n");
        QVERIFY(waitForEntry("password 0"));
        QVERIFY(QTest::qWaitFor([&] { return sent().count('\n') == 2; }, 15000));
        QCOMPARE(sent(), QByteArray("username \"Auth\" \"al\\\"i\\\\ce\"\npassword \"Auth\" \"pa\\\"ss\\\\\"\n"));
        // Kept as given, for the account client; logged never.
        QCOMPARE(CredentialsStore::getUsername(), QString("  al\"i\\ce\t "));
        QCOMPARE(CredentialsStore::getPassword(), QString("pa\"ss") + QChar(0x85) + "\\");
        QCOMPARE(log.matching("Silently removing illegal characters from ").size(), 2);
        for (const QString& message : log.messages()) {
            QVERIFY2(!message.contains("pa\"ss") && !message.contains("al\"i"), qPrintable(message));
        }

        // Failures count up until the next management connection.
        peerSays(">PASSWORD:Verification Failed: 'Auth'\n>PASSWORD:Need 'Auth' username/password\n");
        QVERIFY(waitForEntry("password 1"));
    }

    void notifications_data()
    {
        QTest::addColumn<QByteArray>("lines");
        QTest::addColumn<QStringList>("events");
        QTest::newRow("connected state")
            << QByteArray(">STATE:1700000000,CONNECTED,SUCCESS,10.8.0.6,203.0.113.5,443,,\n")
            << QStringList{"state CONNECTED[cause=SUCCESS,localIp=10.8.0.6,remoteIp=203.0.113.5]"};
        QTest::newRow("assign ip carries the address as cause")
            << QByteArray(">STATE:1,ASSIGN_IP,,10.8.0.6,\n") << QStringList{"state ASSIGN_IP[cause=10.8.0.6,localIp=,remoteIp=]"};
        QTest::newRow("unknown state") << QByteArray(">STATE:1,TCP_WAIT,,,\n")
                                       << QStringList{"state TCP_WAIT[cause=,localIp=,remoteIp=]"};
        QTest::newRow("short state line") << QByteArray(">STATE:1,RECONNECTING\n>STATE:1\n")
                                          << QStringList{"state RECONNECTING[cause=,localIp=,remoteIp=]"};
        QTest::newRow("byte count, short and not numbers")
            << QByteArray(">BYTECOUNT:5\n>BYTECOUNT:x,18446744073709551615\n")
            << QStringList{"bytecount 0 18446744073709551615"};
        QTest::newRow("TLS 1.3 cipher")
            << QByteArray(">LOG:1700000000,I,Control Channel: TLSv1.3, cipher TLSv1.3 TLS_AES_256_GCM_SHA384, peer "
                          "certificate: 2048 bit RSA\n")
            << QStringList{"tls TLSv1.3 TLS_AES_256_GCM_SHA384"};
        QTest::newRow("TLS 1.2 cipher")
            << QByteArray(">LOG:1,I,Control Channel: TLSv1.2, cipher TLSv1/SSLv3 ECDHE-RSA-AES256-GCM-SHA384, 2048 bit "
                          "RSA\n")
            << QStringList{"tls TLSv1.2 ECDHE-RSA-AES256-GCM-SHA384"};
        QTest::newRow("other and short log lines")
            << QByteArray(">LOG:1,I,Initialization Sequence Completed\n>LOG:1,Control Channel: x\n"
                          ">LOG:1,I,Control Channel: TLSv1.3 only\n")
            << QStringList{};
        QTest::newRow("up with its environment")
            << QByteArray(">UPDOWN:UP\n>UPDOWN:ENV,dev=utun5\n>UPDOWN:ENV,foreign_option_1=dhcp-option DNS "
                          "10.8.0.1\n>UPDOWN:ENV,END\n")
            << QStringList{"up"};
        QTest::newRow("end without up or down") << QByteArray(">UPDOWN:ENV,dev=utun5\n>UPDOWN:ENV,END\n")
                                                << QStringList{};
        QTest::newRow("down") << QByteArray(">UPDOWN:DOWN\n>UPDOWN:ENV,END\n") << QStringList{"down"};
        QTest::newRow("fatal") << QByteArray(">FATAL:Cannot open TUN/TAP dev: x\n")
                               << QStringList{"fatal Cannot open TUN/TAP dev: x"};
        QTest::newRow("short remote question") << QByteArray(">REMOTE:vpn.example,1194\n") << QStringList{};
        QTest::newRow("greeting and replies") << QByteArray(">INFO:OpenVPN Management Interface\nSUCCESS: x\n")
                                              << QStringList{};
    }

    void notifications()
    {
        QFETCH(QByteArray, lines);
        QFETCH(QStringList, events);
        startRelayedRun();
        // A marker after the lines: everything before it has been handled.
        peerSays(lines + ">FATAL:marker\n");
        QVERIFY(waitForEntry("fatal marker"));
        const QStringList journal = m_handler->journal;
        const qsizetype first = journal.indexOf("connected") + 1;
        QCOMPARE(journal.mid(first, journal.size() - first - 1), events);
        if (events == QStringList{"up"}) {
            const PushedOptions& options = m_handler->upOptions.at(0);
            QCOMPARE(options.getInterfaceName(), QString("utun5"));
            QCOMPARE(options.getDnsServers(), QList<QString>{"10.8.0.1"});
        }
    }

    void remoteQuestion()
    {
        startRelayedRun();
        peerSays(">REMOTE:vpn.example,1194,udp\n");
        QVERIFY(waitForSent("remote ACCEPT\n"));

        QPointer<RemoteLock> lock;
        m_handler->remoteHook = [&](Remote& remote) {
            remote.setPort(443);
            lock = remote.getRemoteLock();
        };
        peerSays(">REMOTE:vpn.example,1194,udp\n");
        QVERIFY(QTest::qWaitFor([&] { return m_handler->count("remote vpn.example 1194 udp") == 2; }, 15000));
        QVERIFY(lock);
        // One lock still open: no answer yet.
        QCOMPARE(sent().count("remote"), 1);
        lock->release();
        QVERIFY(waitForSent("remote MOD vpn.example 443 udp\n"));

        // A handler that aborts stops openvpn.
        m_handler->remoteHook = [](Remote& remote) { remote.getRemoteLock()->abort(); };
        peerSays(">REMOTE:vpn.example,1194,udp\n");
        QVERIFY(waitForSent("signal SIGTERM\n"));
        QCOMPARE(sent().count("remote"), 2);
    }

    // openvpn waits after a server answer until the next whole second has
    // passed, and sleeps a second at a time unless a line comes: just after
    // that second a harmless "bytecount 1" goes, once, unless openvpn has
    // gone on meanwhile (a notification; replies to commands do not count).
    void remoteAnswerNudge_data()
    {
        QTest::addColumn<QByteArray>("afterAnswer");
        QTest::addColumn<bool>("nudged");
        QTest::newRow("nothing") << QByteArray() << true;
        QTest::newRow("the command's reply") << QByteArray("SUCCESS: remote command succeeded\n") << true;
        QTest::newRow("a notification") << QByteArray(">STATE:1700000000,RESOLVE,,,\n") << false;
    }

    void remoteAnswerNudge()
    {
        QFETCH(QByteArray, afterAnswer);
        QFETCH(bool, nudged);
        startRelayedRun();
        qint64 answeredAt = 0;
        m_handler->remoteHook = [&](Remote&) {
            // Answered early in a second, so that the test's lines come
            // well before it turns.
            QVERIFY(QTest::qWaitFor(
                [] {
                    const qint64 intoSecond = QDateTime::currentMSecsSinceEpoch() % 1000;
                    return intoSecond >= 50 && intoSecond < 250;
                },
                3000));
            answeredAt = QDateTime::currentMSecsSinceEpoch();
        };
        peerSays(">REMOTE:vpn.example,1194,udp\n");
        QVERIFY(waitForSent("remote ACCEPT\n"));
        if (!afterAnswer.isEmpty()) {
            peerSays(afterAnswer);
        }
        const qint64 nextSecond = (answeredAt / 1000 + 1) * 1000;
        QVERIFY(QTest::qWaitFor([&] { return QDateTime::currentMSecsSinceEpoch() >= nextSecond - 100; }, 3000));
        QVERIFY(!sent().contains("bytecount 1"));
        QCOMPARE(QTest::qWaitFor([&] { return sent().contains("bytecount 1"); }, 1500), nudged);
        if (nudged) {
            QTest::qWait(1200);
            QCOMPARE(sent(), QByteArray("remote ACCEPT\nbytecount 1\n"));
        }
    }

    void defaultRouteReplaysTheAcceptedRemote()
    {
        const QList<ManualRouteTimer*>& timers = ManualRouteTimer::living();
        startRelayedRun();
        QCOMPARE(timers.size(), 1);
        QCOMPARE(timers.at(0)->interval(), 5000);
        QVERIFY(timers.at(0)->isActive());

        // Before any remote was accepted a change does nothing.
        m_os.route = Route4Entry("eth1", QHostAddress("0.0.0.0"), 0, QHostAddress("192.0.2.9"), 1, false);
        timers.at(0)->fire();
        QVERIFY(m_handler->entries("remote").isEmpty());

        m_handler->remoteHook = [](Remote& remote) { remote.setHost("203.0.113.7"); };
        peerSays(">REMOTE:vpn.example,1194,udp\n");
        QVERIFY(waitForSent("remote MOD 203.0.113.7 1194 udp\n"));
        m_handler->remoteHook = nullptr;

        m_os.route = Route4Entry("eth2", QHostAddress("0.0.0.0"), 0, QHostAddress("192.0.2.10"), 1, false);
        timers.at(0)->fire();
        QCOMPARE(m_handler->entries("remote").last(), QString("remote 203.0.113.7 1194 udp"));
        QCOMPARE(m_handler->entries("remote").size(), 2);

        // Offline, then online again: the same replay, no question to
        // openvpn.
        m_os.routeExists = false;
        timers.at(0)->fire();
        timers.at(0)->fire();
        m_os.routeExists = true;
        timers.at(0)->fire();
        QCOMPARE(m_handler->entries("remote").size(), 3);
        peerSays(">FATAL:marker\n");
        QVERIFY(waitForEntry("fatal marker"));
        QCOMPARE(sent().count("remote"), 1);
    }

    // The management connection is for the started openvpn alone, and
    // for one connection per run.
    void strangersAreRefused()
    {
        LogCapture log;
        // Nothing runs yet.
        QVERIFY(!strangerKept());
        QVERIFY(m_handler->journal.isEmpty());

        // A run whose program never connects: another process may not take
        // its place.
        startRun("sleep", {"60"});
        QVERIFY(!strangerKept());
        QVERIFY(!m_handler->journal.contains("connected"));
        QCOMPARE(log.matching("Refused a management connection that is not from the started openvpn").size(), 1);

        // The refused connection changed nothing: the run still ends with
        // its termination.
        m_socket->sendSigTerm();
        QVERIFY(waitForEntry("terminated"));
        QCOMPARE(m_handler->journal, QStringList({"prepare", "started", "terminated"}));
        QCOMPARE(log.matching("I don't expect a connection just yet!").size(), 1);
        // Nothing listens after the end.
        QCOMPARE(m_socket->managementPort(), quint16(0));
    }

    void secondConnectionRefused()
    {
        startRelayedRun();
        LogCapture log;
        QVERIFY(!strangerKept());
        QCOMPARE(log.matching("I am already busy managing a connection!").size(), 1);
        QCOMPARE(m_handler->count("connected"), 1);
        // The first connection is still served.
        peerSays(">FATAL:still here\n");
        QVERIFY(waitForEntry("fatal still here"));
    }

    // Even the started openvpn has one connection per run: one that it
    // opens again after closing the first is refused.
    void reconnectInOneRunRefused()
    {
        LogCapture log;
        startRun("bash", {"-c", QString("exec 3<>/dev/tcp/127.0.0.1/%1; read line; exec 3>&-; read line; "
                                         "exec 3<>/dev/tcp/127.0.0.1/%1; read line")
                                     .arg(m_socket->managementPort())});
        QVERIFY(waitForEntry("connected"));
        m_handler->process->write("close\n");
        QVERIFY(waitForEntry("disconnected"));
        m_handler->process->write("again\n");
        QVERIFY(QTest::qWaitFor(
            [&] { return log.matching("Refused a second management connection in one run of openvpn").size() == 1; },
            15000));
        QCOMPARE(m_handler->count("connected"), 1);
        m_handler->process->closeWriteChannel();
        QVERIFY(waitForEntry("terminated"));
        QCOMPARE(m_handler->journal, QStringList({"prepare", "started", "connected", "disconnected", "terminated"}));
    }

    void sigTermBeforeConnectKills()
    {
        startRun("sleep", {"60"});
        m_socket->sendSigTerm();
        QVERIFY(waitForEntry("terminated"));
        QCOMPARE(m_handler->process->exitStatus(), QProcess::CrashExit);
    }

    void sigTermAfterConnectIsACommand()
    {
        startRelayedRun();
        m_socket->sendSigTerm();
        QVERIFY(waitForSent("signal SIGTERM\n"));
        QVERIFY(m_socket->isVPNRunning());
        // The peer ends as openvpn would: the connection closes, then the
        // process ends.
        m_handler->process->closeWriteChannel();
        QVERIFY(waitForEntry("terminated"));
        QCOMPARE(m_handler->count("terminated"), 1);
        QCOMPARE(m_handler->journal.last(), QString("terminated"));
        QVERIFY(m_handler->journal.indexOf("disconnected") < m_handler->journal.indexOf("terminated"));
    }

    // The end is reported after the later of the process's end and the
    // connection's close.
    void processEndsBeforeTheConnection()
    {
        // bash holds the connection itself, leaves it to a child and ends.
        const QString pidFile = m_dir.filePath("holder.pid");
        startRun("bash", {"-c", QString("exec 3<>/dev/tcp/127.0.0.1/%1; sleep 60 <&3 >&3 2>/dev/null 3>&- & "
                                         "echo $! > %2; read line")
                                     .arg(m_socket->managementPort())
                                     .arg(pidFile)});
        QVERIFY(waitForEntry("connected"));
        m_handler->process->closeWriteChannel();
        QVERIFY(QTest::qWaitFor([&] { return !m_socket->isVPNRunning(); }, 15000));
        QTest::qWait(100);
        QVERIFY(!m_handler->journal.contains("terminated"));

        QFile file(pidFile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(::kill(file.readAll().trimmed().toInt(), SIGKILL), 0);
        QVERIFY(waitForEntry("terminated"));
        QCOMPARE(m_handler->journal.mid(m_handler->journal.size() - 2), QStringList({"disconnected", "terminated"}));
    }

    void connectionClosesBeforeTheProcess()
    {
        startRun("bash", {"-c", QString("exec 3<>/dev/tcp/127.0.0.1/%1; read line; exec 3>&-; read line")
                                     .arg(m_socket->managementPort())});
        QVERIFY(waitForEntry("connected"));
        m_handler->process->write("close\n");
        QVERIFY(waitForEntry("disconnected"));
        QTest::qWait(100);
        QVERIFY(!m_handler->journal.contains("terminated"));
        QVERIFY(m_socket->isVPNRunning());

        m_handler->process->closeWriteChannel();
        QVERIFY(waitForEntry("terminated"));
        QCOMPARE(m_handler->count("terminated"), 1);
    }

    void failedToStart()
    {
        startRun(m_dir.filePath("no-such-program"), {});
        QVERIFY(waitForEntry("failedToStart"));
        QTest::qWait(100);
        QCOMPARE(m_handler->journal.size(), 3);
        QVERIFY(m_handler->journal.contains("prepare") && m_handler->journal.contains("started"));
    }

    void overlongLineSkipped()
    {
        startRelayedRun();
        LogCapture log;
        // The line's end comes once the limit is passed: a line that came
        // whole in one read would be handled whole.
        peerSays(">FATAL:" + QByteArray(1100 * 1024, 'x'));
        QVERIFY(QTest::qWaitFor(
            [&] { return !log.matching("OpenVPN management line longer than 1048576 bytes, skipped").isEmpty(); },
            15000));
        peerSays("\n>FATAL:after\n");
        QVERIFY(waitForEntry("fatal after"));
        QCOMPARE(m_handler->entries("fatal").size(), 1);
        QCOMPARE(log.matching("OpenVPN management line longer than 1048576 bytes, skipped").size(), 1);
    }

    void newRunResetsTheCounters()
    {
        startRelayedRun();
        peerSays(">PASSWORD:Verification Failed: 'Auth'\n>PASSWORD:Need 'Auth' username/password\n");
        QVERIFY(waitForEntry("password 1"));
        m_handler->process->closeWriteChannel();
        QVERIFY(waitForEntry("terminated"));

        m_handler->journal.clear();
        m_handler->process = nullptr;
        startRelayedRun();
        peerSays(">PASSWORD:Need 'Auth' username/password\n>HOLD:x\n");
        QVERIFY(waitForEntry("password 0"));
        QVERIFY(waitForEntry("hold first"));
    }
};

HALVOREN_TEST_MAIN(TestManagementSocket)
#include "tst_managementsocket.moc"
