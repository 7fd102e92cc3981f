// The OpenVPN controller against the lab's openvpn servers, started as the
// application starts it: the test program stands in a bundle of its own
// with the set-uid tool and the bundle's openvpn adapter, runs in the lab's
// client namespace, listens for the management connection, starts openvpn
// through the tool, and follows the whole run through its handler list.

#include "support/testsupport.h"

#include "e2e/labprerequisites.h"

#include "config/backendopenvpnconfigcipher.h"
#include "engines/openvpn/handlerlist.h"
#include "engines/openvpn/managementsocket.h"
#include "engines/openvpn/openvpncommand.h"
#include "engines/openvpn/pushedoptions.h"
#include "engines/openvpn/remote.h"
#include "fixtures/labconfiguration.h"
#include "fixtures/labopenvpnserver.h"
#include "fixtures/logcapture.h"
#include "fixtures/manualroutetimer.h"
#include "fixtures/recordinghandler.h"
#include "fixtures/testbundle.h"
#include "fixtures/tunnellab.h"
#include "model/openvpnconnectionparameters.h"
#include "platform/macos/macosxabstractionimpl.h"

#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>

namespace {

// Set by the factory in initTestCase to the timer made last. The timer belongs to its parent, so
// the guarded pointer turns null when the parent deletes it; defaultRouteChanges checks it before
// firing.
QPointer<ManualRouteTimer> routeTimer;

} // namespace

// Each test builds its tunnel with makeTunnel, calls startVPN and then follows the recorder's
// journal, a list of lines such as "password 0" or "state CONNECTED" in the order the handlers
// were called. Hooks on the recorder stand in for the handlers that would set the cipher and
// answer the credential request. cleanup takes the tunnel down before the next test.
class TestOpenVpnTunnel : public QObject
{
    Q_OBJECT

private:
    // One tunnel of a test: the lab, its server, the configuration naming
    // it, and the controller with its handlers in the client namespace.
    struct Tunnel
    {
        // Members are destroyed in reverse order, so the order here matters: the socket goes
        // before the handlers and the platform layer it was given, then the thread leaves the
        // client namespace, and the lab goes last.
        TunnelLab lab;
        // Made by lab.add and not deleted here; usable as long as the lab lives.
        LabOpenVpnServer* server = nullptr;
        // Holds the installed configuration, which openvpn is pointed at by directory and file
        // name. The directory is removed with this object, so it has to last as long as the run.
        QTemporaryDir configuration;
        std::unique_ptr<TunnelLab::ClientScope> scope;
        std::unique_ptr<MacOSXAbstractionImpl> os;
        QSharedPointer<HandlerList> handlers = QSharedPointer<HandlerList>::create();
        QSharedPointer<RecordingHandler> recorder = QSharedPointer<RecordingHandler>::create();
        std::unique_ptr<ManagementSocket> socket;
        // The tool's arguments as the handlers left them.
        QList<QString> arguments;
        // The password hook reads this pair anew at each request, so a test may change it after
        // makeTunnel and before startVPN.
        QString username;
        QString password;
    };

    // Null outside a test; waitFor and journal need makeTunnel to have run.
    std::unique_ptr<Tunnel> m_tunnel;

    // Sets up the tunnel; the controller answers credential requests with
    // the server's accepted pair unless the test says otherwise.
    void makeTunnel(const LabOpenVpnServer::Options& options)
    {
        m_tunnel = std::make_unique<Tunnel>();
        Tunnel& t = *m_tunnel;
        QVERIFY2(t.lab.isValid(), qPrintable(t.lab.error()));
        t.server = t.lab.add<LabOpenVpnServer>(options);
        QVERIFY2(t.server, qPrintable(t.lab.error()));
        QVERIFY(t.configuration.isValid());
        const bool udp = options.protocol == LabOpenVpnServer::UDP;
        // One of the two server arguments is set and the other null, by protocol: the
        // configuration offers the server for UDP or for TCP, not both.
        QVERIFY(LabConfiguration::install(t.configuration.path(), udp ? t.server : nullptr, udp ? nullptr : t.server));
        const QSharedPointer<OpenVpnConnectionParameters> parameters = LabConfiguration::openVpnConnection(*t.server);
        QVERIFY(parameters->getCipher().isValid());
        QVERIFY(parameters->getConfigFile().isFile());
        t.username = options.username;
        t.password = options.password;

        // From here on the test thread is in the client namespace. The server was added before,
        // and what is built below, the platform layer and the socket, has to come after.
        t.scope = std::make_unique<TunnelLab::ClientScope>(t.lab);
        QVERIFY2(t.scope->isValid(), qPrintable(t.scope->error()));
        t.handlers->add(t.recorder);
        // Reads the routes of the namespace the test thread is in.
        t.os = std::make_unique<MacOSXAbstractionImpl>();
        t.socket = std::make_unique<ManagementSocket>(*t.os, parameters, t.handlers);
        const BackendOpenVPNConfigCipher cipher = parameters->getCipher();
        ManagementSocket* socket = t.socket.get();
        // The cipher is captured by value because the local ends with this function; the tunnel is
        // captured by reference because m_tunnel keeps it at a fixed address.
        t.recorder->prepareHook = [cipher, &t](AbstractVpnCommand& command) {
            // What the cipher, DNS and server-address handlers ask for.
            command.setCipher(cipher);
            command.enableManagementQuery();
            command.enableManagementUpDown();
            // Copied last, after the cipher and both management switches are set, so the copy
            // shows their effect. The cast to a reference throws if the command is of another
            // type.
            t.arguments = dynamic_cast<OpenVpnCommand&>(command).getArguments();
        };
        // The argument is the number of failed attempts so far, ignored here: the same pair is
        // sent each time.
        t.recorder->passwordHook = [&t, socket](int) { socket->sendUsernamePassword(t.username, t.password); };
    }

    // Gives up early when the run ends without it.
    bool waitFor(const QString& prefix, int timeoutMs = 60000) { return m_tunnel->recorder->waitFor(prefix, timeoutMs); }

    // Returned by reference, so a test can clear it between two runs.
    QStringList& journal() { return m_tunnel->recorder->journal; }

private slots:
    void initTestCase()
    {
        // The bundle's openvpn: our adapter in front of the engine.
        HALVOREN_LAB_READY({"openvpn", "openvpn-engine"});
        // Has to be in place before a controller creates its timer. With the manual timer, the
        // default route is checked when a test calls fire(), not by the clock.
        DefaultRouteMonitorTimer::setFactory([](QObject* parent) {
            routeTimer = new ManualRouteTimer(parent);
            return routeTimer.data();
        });
    }

    void cleanup()
    {
        // The tunnel goes first, so that the controller is gone before the settings are cleared.
        m_tunnel.reset();
        TestSupport::clearSettings();
    }

    void cleanupTestCase() { DefaultRouteMonitorTimer::setFactory(nullptr); }

    void wholeRun_data()
    {
        // The enum travels as an int and is cast back in wholeRun.
        QTest::addColumn<int>("protocol");
        QTest::addColumn<bool>("negotiates");
        QTest::addColumn<QString>("cipher");
        QTest::newRow("UDP") << int(LabOpenVpnServer::UDP) << true << "AES-256-GCM";
        QTest::newRow("TCP") << int(LabOpenVpnServer::TCP) << true << "AES-128-GCM";
        QTest::newRow("server without cipher negotiation") << int(LabOpenVpnServer::UDP) << false << "AES-256-CBC";
    }

    void wholeRun()
    {
        QFETCH(int, protocol);
        QFETCH(bool, negotiates);
        QFETCH(QString, cipher);
        LabOpenVpnServer::Options options;
        options.protocol = LabOpenVpnServer::Protocol(protocol);
        options.negotiatesCipher = negotiates;
        options.cipher = cipher;
        makeTunnel(options);
        Tunnel& t = *m_tunnel;

        // Must exist before startVPN, since the line with the tool's arguments is logged during
        // the start.
        LogCapture log;
        t.socket->startVPN();
        // The tool's argument list, item by item.
        const QFileInfo configFile = LabConfiguration::openVpnConnection(*t.server)->getConfigFile();
        QCOMPARE(t.arguments,
                 QList<QString>({"OpenVPN", TestBundle::helpers() + "openvpn", configFile.absolutePath(),
                                 configFile.fileName(), QString::number(t.socket->managementPort()), "true", "true",
                                 cipher, "SHA256", "lab-" + t.server->protocolName() + "-tc.key", "", "", "", "direct",
                                 "", "1", "false", "0", "1.2", "0"}));
        // The key file's name does not reach the log.
        const QStringList started = log.matching("with arguments");
        QCOMPARE(started.size(), 1);
        QVERIFY2(started.at(0).contains("/Contents/MacOS/../Helpers/Kalvix"), qPrintable(started.at(0)));
        QVERIFY2(!started.at(0).contains("tc.key") && started.at(0).contains("<hidden>"), qPrintable(started.at(0)));

        QVERIFY2(waitFor("state CONNECTED"), qPrintable(journal().join('\n')));
        // Byte counts every second.
        QVERIFY(QTest::qWaitFor([&] { return t.recorder->entries("bytecount").size() >= 2; }, 10000));
        QVERIFY(t.lab.pingFromClient(t.server->tunnelAddress()));

        // A copy, because byte counts keep being added to the journal; the indexes below refer to
        // this state of it.
        const QStringList events = journal();
        QCOMPARE(events.mid(0, 4), QStringList({"prepare", "started", "connected", "hold first"}));
        const int password = journalIndexOf(events, "password 0");
        const int remote = journalIndexOf(events, "remote ");
        const int assignIp = journalIndexOf(events, "state ASSIGN_IP");
        const int connected = journalIndexOf(events, "state CONNECTED");
        // "hold first" is entry 3, so the credential request can be entry 4 at the earliest; then
        // come the accepted server, the address and the connection.
        QVERIFY(password > 3 && remote > password && assignIp > remote && connected > assignIp);
        QCOMPARE(events.at(remote), QString("remote %1 %2 %3")
                                        .arg(TunnelLab::SERVER_ADDRESS)
                                        .arg(t.server->port())
                                        .arg(protocol == LabOpenVpnServer::UDP ? "udp" : "tcp-client"));
        const QString localIp = events.at(assignIp).section("cause=", 1).section(',', 0, 0);
        QVERIFY2(localIp.startsWith(t.server->tunnelAddress().chopped(1)), qPrintable(localIp));
        QCOMPARE(events.at(connected),
                 QString("state CONNECTED[cause=SUCCESS,localIp=%1,remoteIp=%2]").arg(localIp, TunnelLab::SERVER_ADDRESS));
        QVERIFY(journalIndexOf(events, "tls TLSv1.3 TLS_") > 0);
        QVERIFY(journalIndexOf(events, "up") > 0);
        const PushedOptions& up = t.recorder->upOptions.at(0);
        QCOMPARE(up.getDnsServers(), QList<QString>{t.server->tunnelAddress()});
        QCOMPARE(up.getRouteVPNGateway(), QHostAddress(t.server->tunnelAddress()));
        QVERIFY(!up.getInterfaceName().isEmpty());
        QVERIFY(up.getForeignOptions().contains("dhcp-option DOMAIN lab.example"));

        t.socket->sendSigTerm();
        QVERIFY(waitFor("terminated", 30000));
        // Leaves time for a second "terminated" to arrive, which the count below would then show.
        QTest::qWait(200);
        QCOMPARE(t.recorder->count("terminated"), 1);
        QCOMPARE(journal().last(), QString("terminated"));
        QVERIFY(journalIndexOf(journal(), "disconnected") < journalIndexOf(journal(), "terminated"));
        QCOMPARE(t.socket->managementPort(), quint16(0));
    }

    // The server checks the sanitised form: quotes and backslashes reach it
    // as they are, control characters and surrounding blanks do not.
    void credentialsEscaped()
    {
        LabOpenVpnServer::Options options;
        options.username = "al\"i\\ce";
        options.password = "p\"a\\ss word";
        makeTunnel(options);
        Tunnel& t = *m_tunnel;
        t.username = "  al\"i\\ce\t";
        // Without the DEL character and the trailing blank this is p"a\ss word, the password the
        // server accepts. The blank inside stays.
        t.password = QString("p\"a\\ss") + QChar(0x7f) + " word ";
        LogCapture log;
        t.socket->startVPN();
        QVERIFY2(waitFor("state CONNECTED"), qPrintable(journal().join('\n')));
        // A single request with no failures means the first answer was accepted.
        QCOMPARE(t.recorder->entries("password"), QStringList{"password 0"});
        // Neither the application nor openvpn logged the password.
        QVERIFY(!log.messages().isEmpty());
        // Two fragments cover the forms the password takes. The DEL after "ss" breaks up "ss word"
        // in the raw input, where "a\ss" still matches; with doubled backslashes "a\ss" no longer
        // matches, but "ss word" does.
        for (const QString& message : log.messages())
            QVERIFY2(!message.contains("ss word") && !message.contains("a\\ss"), qPrintable(message));
    }

    void wrongPasswordAskedAgain()
    {
        makeTunnel(LabOpenVpnServer::Options());
        Tunnel& t = *m_tunnel;
        const QString right = t.password;
        t.password = "wrong";
        // Replaces the hook from makeTunnel: the request with 0 failures gets the wrong password,
        // the one with 1 failure the right one.
        t.recorder->passwordHook = [&t, right](int failures) {
            t.socket->sendUsernamePassword(t.username, failures == 0 ? QString("wrong") : right);
        };
        t.socket->startVPN();
        // Longer than the default, as this run has to authenticate twice.
        QVERIFY2(waitFor("state CONNECTED", 90000), qPrintable(journal().join('\n')));
        QCOMPARE(t.recorder->entries("password"), QStringList({"password 0", "password 1"}));

        // A new run counts from 0 again.
        t.socket->sendSigTerm();
        QVERIFY(waitFor("terminated", 30000));
        // Otherwise the entries of the first run would be counted with those of the second, three
        // password requests instead of one.
        journal().clear();
        // The earlier hook would answer the new run's failure count of 0 with the wrong password
        // again.
        t.recorder->passwordHook = [&t, right](int) { t.socket->sendUsernamePassword(t.username, right); };
        t.socket->startVPN();
        QVERIFY2(waitFor("state CONNECTED"), qPrintable(journal().join('\n')));
        QCOMPARE(t.recorder->entries("password"), QStringList{"password 0"});
    }

    void killedFromOutside()
    {
        makeTunnel(LabOpenVpnServer::Options());
        Tunnel& t = *m_tunnel;
        t.socket->startVPN();
        QVERIFY2(waitFor("state CONNECTED"), qPrintable(journal().join('\n')));
        QVERIFY(t.recorder->process);
        // SIGKILL cannot be caught, so the process gets no chance to announce its end; the
        // controller has to notice it by itself.
        QCOMPARE(::kill(pid_t(t.recorder->process->processId()), SIGKILL), 0);
        QVERIFY(waitFor("terminated", 30000));
        QTest::qWait(200);
        QCOMPARE(t.recorder->count("terminated"), 1);
        QCOMPARE(journal().last(), QString("terminated"));
        QVERIFY(!t.socket->isVPNRunning());
        QCOMPARE(t.socket->managementPort(), quint16(0));
    }

    void sigTermBeforeConnect()
    {
        makeTunnel(LabOpenVpnServer::Options());
        Tunnel& t = *m_tunnel;
        t.socket->startVPN();
        // Still inside the start: openvpn cannot have been accepted yet.
        t.socket->sendSigTerm();
        QVERIFY(waitFor("terminated", 30000));
        // QProcess reports an end by signal as CrashExit, so this shows that the process was
        // stopped and did not exit by itself.
        QCOMPARE(t.recorder->process->exitStatus(), QProcess::CrashExit);
        QVERIFY(!journal().contains("connected"));
    }

    void defaultRouteChanges()
    {
        makeTunnel(LabOpenVpnServer::Options());
        Tunnel& t = *m_tunnel;
        // A second address on the server's side, to serve as the other gateway below.
        QVERIFY(t.lab.addServerAddress("10.200.0.3"));
        t.socket->startVPN();
        QVERIFY2(waitFor("state CONNECTED"), qPrintable(journal().join('\n')));
        QVERIFY(routeTimer);
        QCOMPARE(routeTimer->interval(), 5000);
        // value(0) yields an empty string when there is no entry, which the next check reports;
        // at(0) would abort the test program.
        const QString accepted = t.recorder->entries("remote ").value(0);
        QVERIFY(!accepted.isEmpty());

        // A new gateway: the handlers see the accepted server again; the
        // tunnel itself goes on.
        QVERIFY(t.lab.setClientDefaultRoute("10.200.0.3"));
        routeTimer->fire();
        // Compared without waiting: the replay happens within fire().
        QCOMPARE(t.recorder->entries("remote "), QStringList({accepted, accepted}));

        // Offline and online again: onOnline replays it once more.
        QVERIFY(t.lab.removeClientDefaultRoute());
        routeTimer->fire();
        // A second tick while still offline must add nothing either; the count stays at the two
        // entries from before.
        routeTimer->fire();
        QCOMPARE(t.recorder->entries("remote ").size(), 2);
        QVERIFY(t.lab.setClientDefaultRoute(TunnelLab::SERVER_ADDRESS));
        routeTimer->fire();
        QCOMPARE(t.recorder->entries("remote ").size(), 3);

        QVERIFY(t.lab.pingFromClient(t.server->tunnelAddress()));
        // No reconnect and a single management connection: the extra "remote" entries were
        // replayed to the handlers and did not come from a new start of the tunnel.
        QVERIFY(t.recorder->entries("state RECONNECTING").isEmpty());
        QCOMPARE(t.recorder->count("connected"), 1);
    }
};

HALVOREN_BUNDLED_TEST_MAIN(TestOpenVpnTunnel)
#include "tst_openvpntunnel.moc"
