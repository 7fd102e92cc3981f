// The OpenConnect controller against the lab's ocserv, started as the
// application starts it: the test program stands in a bundle of its own with
// the set-uid tool and the bundle's openconnect, runs in the lab's client
// namespace, listens on the two command ports, starts openconnect through
// the tool, answers its questions, runs the vpnc script in-process (the
// address and routes through the real tool and its stand-ins, which change
// the client namespace), and follows the whole run through its handlers.
// The run from a start request through the back end comes with the
// connect sequence.

#include "support/testsupport.h"

#include "e2e/labprerequisites.h"

#include "engines/openconnect/openconnectcommand.h"
#include "engines/openconnect/openconnectmanagementsocket.h"
#include "engines/openvpn/handlerlist.h"
#include "engines/openvpn/pushedoptions.h"
#include "engines/openvpn/remote.h"
#include "fixtures/labconfiguration.h"
#include "fixtures/labocserver.h"
#include "fixtures/logcapture.h"
#include "fixtures/manualroutetimer.h"
#include "fixtures/recordinghandler.h"
#include "fixtures/testbundle.h"
#include "fixtures/tunnellab.h"
#include "messaging/recorders.h"
#include "model/connectvia.h"
#include "model/openconnectconnectionparameters.h"
#include "platform/macos/macosxabstractionimpl.h"
#include "platform/macos/vpninterface.h"

#include <QFile>
#include <QPointer>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace {

QPointer<ManualRouteTimer> routeTimer;

class TestSocket : public OpenConnectManagementSocket
{
public:
    using OpenConnectManagementSocket::OpenConnectManagementSocket;
    QTimer& status() { return statusTimer(); }
    QTimer& connectedState() { return connectedStateTimer(); }
};

QString bundleScript()
{
    return TestBundle::path() + "/Contents/Resources/app/bin/vpnc-script";
}

QString scriptMark()
{
    return TestBundle::path() + "/script-ran";
}

} // namespace

class TestOpenConnectTunnel : public QObject
{
    Q_OBJECT

private:
    struct Tunnel
    {
        TunnelLab lab;
        LabOcServer* server = nullptr;
        QTemporaryDir configuration;
        std::unique_ptr<TunnelLab::ClientScope> scope;
        std::unique_ptr<MacOSXAbstractionImpl> os;
        QSharedPointer<VpnInterface> tun;
        // What the platform layer reported.
        QStringList platformErrors;
        RecordingFrontend frontend;
        QSharedPointer<HandlerList> handlers = QSharedPointer<HandlerList>::create();
        QSharedPointer<RecordingHandler> recorder = QSharedPointer<RecordingHandler>::create();
        std::unique_ptr<TestSocket> socket;
        QStringList routesBefore;
        QList<QString> arguments;
        QString username;
        QString password;
    };

    std::unique_ptr<Tunnel> m_tunnel;

    void makeTunnel(const LabOcServer::Options& options, const ConnectVia& via)
    {
        m_tunnel = std::make_unique<Tunnel>();
        Tunnel& t = *m_tunnel;
        QVERIFY2(t.lab.isValid(), qPrintable(t.lab.error()));
        t.server = t.lab.add<LabOcServer>(options);
        QVERIFY2(t.server, qPrintable(t.lab.error()));
        QVERIFY(t.configuration.isValid());
        // The configuration trusts the lab's CA, whichever CA the server's
        // certificate comes from.
        QVERIFY(LabConfiguration::installOpenConnect(t.configuration.path(), *t.server, t.lab.pki().caCertificate()));
        QVERIFY2(t.lab.applyStandinsInClient(), qPrintable(t.lab.error()));
        t.routesBefore = t.lab.clientRoutes();
        t.username = options.username;
        t.password = options.password;

        t.scope = std::make_unique<TunnelLab::ClientScope>(t.lab);
        QVERIFY2(t.scope->isValid(), qPrintable(t.scope->error()));
        t.os = std::make_unique<MacOSXAbstractionImpl>();
        QObject::connect(t.os.get(), &OsAbstraction::errorMessage,
                         [&t](const QString& message, const QString& info) { t.platformErrors << message + " / " + info; });
        t.tun = t.os->createOpenConnectTunInterface();
        QVERIFY(t.tun && !t.tun->isNullVpnInterface());
        t.handlers->add(t.recorder);
        t.socket = std::make_unique<TestSocket>(*t.os, t.tun, t.frontend, LabConfiguration::openConnectConnection(via),
                                                t.handlers);
        TestSocket* socket = t.socket.get();
        t.recorder->prepareHook = [&t](AbstractVpnCommand& command) {
            t.arguments = dynamic_cast<OpenConnectCommand&>(command).getArguments();
        };
        t.recorder->passwordHook = [&t, socket](int) { socket->sendUsernamePassword(t.username, t.password); };
    }

    // Gives up early when the run ends without it.
    bool waitFor(const QString& prefix, int timeoutMs = 60000) { return m_tunnel->recorder->waitFor(prefix, timeoutMs); }

    QStringList& journal() { return m_tunnel->recorder->journal; }

    // Until "Connected as"; then CONNECTED, which is due ten seconds
    // later, comes at once: time moves on.
    bool bringUp()
    {
        Tunnel& t = *m_tunnel;
        if (!QTest::qWaitFor([&] { return t.socket->connectedState().isActive() || journal().contains("terminated"); },
                             60000)
            || t.socket->connectedState().interval() != 10000 || journalIndexOf(journal(), "state CONNECTED") >= 0) {
            qWarning().noquote() << journal().join('\n');
            return false;
        }
        t.socket->connectedState().setInterval(0);
        t.socket->connectedState().start();
        return waitFor("state CONNECTED");
    }

    QStringList errors() const
    {
        QStringList messages;
        for (const RecordedCall& call : m_tunnel->frontend.calls) {
            if (call.operation == "error")
                messages << call.data.value("message").toString();
        }
        return messages;
    }

private slots:
    void initTestCase()
    {
        HALVOREN_LAB_READY({"openconnect"});
        DefaultRouteMonitorTimer::setFactory([](QObject* parent) {
            routeTimer = new ManualRouteTimer(parent);
            return routeTimer.data();
        });
        // openconnect is started with the script's path; should anything run
        // it, it leaves a mark.
        QFile script(bundleScript());
        QVERIFY(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
        script.write("#!/bin/sh\necho \"$@\" >> '" + QFile::encodeName(scriptMark()) + "'\n");
        script.close();
        QCOMPARE(::chmod(QFile::encodeName(bundleScript()).constData(), 0755), 0);
    }

    void cleanupTestCase() { DefaultRouteMonitorTimer::setFactory(nullptr); }

    void cleanup()
    {
        m_tunnel.reset();
        TestSupport::clearSettings();
        QVERIFY2(!QFile::exists(scriptMark()), "the bundle's vpnc script was run");
    }

    void wholeRun_data()
    {
        QTest::addColumn<QString>("via");
        QTest::addColumn<bool>("dtls");
        QTest::newRow("TCP") << "TCP" << false;
        QTest::newRow("UDP, with DTLS") << "UDP" << true;
    }

    void wholeRun()
    {
        QFETCH(QString, via);
        QFETCH(bool, dtls);
        makeTunnel(LabOcServer::Options(), *ConnectVia::fromString(via));
        Tunnel& t = *m_tunnel;

        t.socket->startVPN();
        QCOMPARE(t.arguments, QList<QString>({"OpenConnect", TestBundle::helpers() + "openconnect",
                                              QString("https://%1:%2/").arg(t.server->address()).arg(t.server->port()),
                                              "true", QString::number(t.socket->commandPort()),
                                              QString::number(t.socket->statusPort()), bundleScript(),
                                              dtls ? "false" : "true", "172800"}));

        QVERIFY(bringUp());

        // The status request every three seconds; moved on, the counters
        // come.
        QVERIFY(t.socket->status().isActive());
        QCOMPARE(t.socket->status().interval(), 3000);
        t.socket->status().setInterval(100);
        QVERIFY(QTest::qWaitFor([&] { return t.recorder->entries("bytecount").size() >= 2; }, 15000));

        // Traffic flows through the tunnel the script set up.
        QVERIFY(t.lab.pingFromClient(t.server->tunnelAddress()));
        const QStringList counts = t.recorder->entries("bytecount");
        QVERIFY(QTest::qWaitFor(
            [&] {
                const QStringList now = t.recorder->entries("bytecount");
                return now.size() > counts.size() && now.last().section(' ', 2).toULongLong() > 0;
            },
            15000));

        const QStringList events = journal();
        QCOMPARE(events.mid(0, 5), QStringList({QString("remote %1 %2 %3").arg(t.server->address()).arg(t.server->port()).arg(via),
                                                "prepare", "started", "connected",
                                                "state CONNECTING[cause=,localIp=,remoteIp=]"}));
        QCOMPARE(t.recorder->entries("password"), QStringList{"password 0"});
        const int assignIp = journalIndexOf(events, "state ASSIGN_IP");
        const int up = events.indexOf("up");
        const int connected = journalIndexOf(events, "state CONNECTED");
        QVERIFY(journalIndexOf(events, "password") < assignIp && assignIp < up && up < connected);
        QCOMPARE(events.mid(assignIp - 4, 6),
                 QStringList({"state CONNECTING[cause=,localIp=,remoteIp=]", "state WAIT[cause=,localIp=,remoteIp=]",
                              "state AUTH[cause=,localIp=,remoteIp=]", "state GET_CONFIG[cause=,localIp=,remoteIp=]",
                              "state ASSIGN_IP[cause=n/a,localIp=,remoteIp=]", "state ADD_ROUTES[cause=,localIp=,remoteIp=]"}));
        QVERIFY(events.contains("tls TLSv1.2 ECDHE-AES-256-GCM"));
        if (dtls)
            QVERIFY2(QTest::qWaitFor([&] { return journalIndexOf(journal(), "dtls DTLSv1.2 AES-") >= 0; }, 15000),
                     qPrintable(journal().join('\n')));
        else
            QCOMPARE(journalIndexOf(journal(), "dtls"), -1);

        // The script's environment, then the DNS servers, each with onUp.
        QCOMPARE(t.recorder->upOptions.size(), 2);
        const PushedOptions& script = t.recorder->upOptions.at(0);
        const QString device = script.getOption("TUNDEV");
        const QString local = script.getOption("INTERNAL_IP4_ADDRESS");
        QVERIFY2(QRegularExpression("^tun[0-9]+$").match(device).hasMatch(), qPrintable(device));
        QVERIFY2(local.startsWith(t.server->tunnelPrefix()), qPrintable(local));
        QCOMPARE(script.getOption("VPNGATEWAY"), t.server->address());
        QCOMPARE(t.recorder->upOptions.at(1).getDnsServers(), t.server->dnsServers());
        QCOMPARE(t.recorder->upOptions.at(1).getOption("foreign_option_1"), "DNS " + t.server->dnsServers().at(0));
        QCOMPARE(events.at(connected),
                 QString("state CONNECTED[cause=,localIp=%1,remoteIp=%2]").arg(local, t.server->address()));

        // Address and routes in the client namespace, through the tool.
        QByteArray addresses;
        QVERIFY(t.lab.ipInClient({"-4", "-o", "addr", "show", "dev", device}, &addresses));
        QVERIFY2(addresses.contains("inet " + local.toUtf8() + "/"), addresses.constData());
        const QStringList routes = t.lab.clientRoutes();
        for (const char* quarter : {"0.0.0.0/2", "64.0.0.0/2", "128.0.0.0/2", "192.0.0.0/2"})
            QVERIFY2(routes.filter(QRegularExpression(QString("^%1 dev %2").arg(quarter, device))).size() == 1,
                     qPrintable(routes.join('\n')));
        QVERIFY2(routes.filter(QRegularExpression("^" + t.server->address() + " via ")).size() == 1,
                 qPrintable(routes.join('\n')));
        QVERIFY2(t.platformErrors.isEmpty(), qPrintable(t.platformErrors.join('\n')));

        // Stop: openconnect ends, the clean-up run puts everything back.
        t.socket->sendSigTerm();
        QVERIFY(waitFor("terminated", 30000));
        QTest::qWait(200);
        QCOMPARE(t.recorder->count("terminated"), 1);
        QCOMPARE(journal().last(), QString("terminated"));
        QVERIFY(journal().indexOf("disconnected") < journal().indexOf("terminated"));
        QCOMPARE(t.recorder->process->exitStatus(), QProcess::NormalExit);
        QCOMPARE(t.recorder->process->exitCode(), 0);
        QCOMPARE(t.lab.clientRoutes(), t.routesBefore);
        QCOMPARE(errors(), QStringList());
        QVERIFY2(t.platformErrors.isEmpty(), qPrintable(t.platformErrors.join('\n')));
        QCOMPARE(t.socket->commandPort(), quint16(0));
    }

    // The server drops the session: openconnect reconnects by itself, the
    // route to the server follows the default route first, and the tunnel
    // comes back without a new start or new credentials. A new default
    // route shows the handlers the server again, and that is all.
    void reconnects()
    {
        makeTunnel(LabOcServer::Options(), *ConnectVia::TCP());
        Tunnel& t = *m_tunnel;
        QVERIFY(t.lab.addServerAddress("10.200.0.3"));
        t.socket->startVPN();
        QVERIFY(bringUp());
        QVERIFY(t.lab.pingFromClient(t.server->tunnelAddress()));

        const int before = int(journal().size());
        const QString connected = journal().at(journalIndexOf(journal(), "state CONNECTED"));
        QVERIFY(t.server->dropSessions() >= 1);
        QVERIFY2(waitFor("state RECONNECTING"), qPrintable(journal().join('\n')));
        // The same address: CONNECTED again, as soon as it is due.
        QVERIFY2(QTest::qWaitFor([&] { return t.recorder->count(connected) == 2 || journal().contains("terminated"); },
                                 60000),
                 qPrintable(journal().join('\n')));
        const QStringList again = journal().mid(before);
        QCOMPARE(again.first(), QString("state RECONNECTING[cause=,localIp=,remoteIp=]"));
        QVERIFY(again.contains("state ADD_ROUTES[cause=,localIp=,remoteIp=]"));
        QVERIFY(t.lab.pingFromClient(t.server->tunnelAddress()));
        QCOMPARE(t.recorder->count("prepare"), 1);
        QCOMPARE(t.recorder->entries("password"), QStringList{"password 0"});
        QVERIFY2(t.lab.clientRoutes().filter(QRegularExpression("^" + t.server->address() + " via ")).size() == 1,
                 qPrintable(t.lab.clientRoutes().join('\n')));

        QVERIFY(routeTimer);
        QVERIFY(t.lab.setClientDefaultRoute("10.200.0.3"));
        routeTimer->fire();
        QCOMPARE(t.recorder->entries("remote "), QStringList(2, t.recorder->entries("remote ").value(0)));
        QCOMPARE(t.recorder->count("prepare"), 1);
        QVERIFY(t.socket->isVPNRunning());
        QVERIFY(errors().isEmpty());
    }

    // The user name first, then the wrong password; the server asks again,
    // nothing is left to answer with: the login failed, the run ends.
    void wrongPassword()
    {
        makeTunnel(LabOcServer::Options(), *ConnectVia::TCP());
        Tunnel& t = *m_tunnel;
        t.password = "wrong";
        t.socket->startVPN();
        QVERIFY(waitFor("terminated"));
        QCOMPARE(t.recorder->entries("password"), QStringList{"password 0"});
        QCOMPARE(errors().value(0), QString("Login Failed. Please try to connect again."));
        QCOMPARE(journalIndexOf(journal(), "state ASSIGN_IP"), -1);
        QVERIFY(!journal().contains("up"));
        QCOMPARE(t.lab.clientRoutes(), t.routesBefore);
    }

    // Nothing listens where openconnect is sent: its own error text and
    // its fatal report both say so, and the run ends with one error.
    void unreachableServer()
    {
        makeTunnel(LabOcServer::Options(), *ConnectVia::TCP());
        Tunnel& t = *m_tunnel;
        t.recorder->remoteHook = [](Remote& remote) { remote.setPort(remote.getPort() + 1000); };
        LogCapture log;
        t.socket->startVPN();
        QVERIFY(waitFor("terminated"));
        QCOMPARE(t.recorder->entries("fatal").size(), 1);
        QCOMPARE(t.recorder->count("terminated"), 1);
        QVERIFY2(!log.matching("Already reported this run, not raised again").isEmpty(),
                 qPrintable(journal().join('\n')));
        QCOMPARE(t.lab.clientRoutes(), t.routesBefore);
    }

    // A server whose certificate no trusted CA signed: openconnect asks,
    // the answer is no, the user learns why, and no credential leaves.
    void strangerCertificate()
    {
        LabOcServer::Options options;
        options.certificate = LabOcServer::StrangerCa;
        makeTunnel(options, *ConnectVia::TCP());
        Tunnel& t = *m_tunnel;
        LogCapture log;
        t.socket->startVPN();
        QVERIFY(waitFor("terminated"));
        QCOMPARE(errors().value(0), QString("The VPN server could not be verified."));
        QCOMPARE(log.matching("Refusing the server certificate that could not be verified: pin-sha256:").size(), 1);
        QVERIFY(t.recorder->entries("password").isEmpty());
        QVERIFY(t.recorder->entries("fatal").isEmpty());
        QVERIFY(!t.server->log().contains("lab-user"));
        QCOMPARE(t.lab.clientRoutes(), t.routesBefore);
    }
};

HALVOREN_BUNDLED_TEST_MAIN(TestOpenConnectTunnel)
#include "tst_openconnecttunnel.moc"
