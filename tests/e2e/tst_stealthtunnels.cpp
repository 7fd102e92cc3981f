// OpenVPN over TCP through each stealth tunnel to the lab's real server:
// stunnel to a stunnel server, ss-local to ss-server (the VPN server itself,
// and a stealth proxy of the configuration), and our websocket tunnel
// client to websockify with TLS. The test program stands in a bundle of its
// own with the set-uid tool, the openvpn adapter and the forwarders, runs in
// the lab's client namespace, and drives the OpenVPN controller with the
// handler chain in the connect sequence's order for stealth connections,
// as far as those handlers exist. And OpenVPN over UDP through ss-local,
// which does not come up.

#include "support/testsupport.h"

#include "e2e/labprerequisites.h"

#include "backend/defaultroutemonitor.h"
#include "backend/ippoollist.h"
#include "backend/staticippool.h"
#include "config/backendsettings.h"
#include "engines/handlers/notunnelhandler.h"
#include "engines/openvpn/handlerlist.h"
#include "engines/openvpn/managementsocket.h"
#include "engines/openvpn/openvpncommand.h"
#include "engines/tunnels/shadowsockshandler.h"
#include "engines/tunnels/stealthtunnelport.h"
#include "engines/tunnels/stunnelhandler.h"
#include "engines/tunnels/wstunnelhandler.h"
#include "fixtures/labconfiguration.h"
#include "fixtures/labopenvpnserver.h"
#include "fixtures/labstandins.h"
#include "fixtures/labstealthpeers.h"
#include "fixtures/logcapture.h"
#include "fixtures/recordinghandler.h"
#include "fixtures/stealthrecorders.h"
#include "fixtures/testbundle.h"
#include "fixtures/tunnellab.h"
#include "messaging/recorders.h"
#include "model/openvpnconnectionparameters.h"
#include "platform/macos/macosxabstractionimpl.h"

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUdpSocket>

namespace {

const QString PROXY_ADDRESS = QStringLiteral("10.200.0.5");

// The default-route poll stays still; these tests do not move the route.
class StillTimer : public DefaultRouteMonitorTimer
{
public:
    explicit StillTimer(QObject* parent)
        : DefaultRouteMonitorTimer(parent)
    {
    }
    void start(int intervalMs) override { m_interval = intervalMs; }
    void stop() override {}
    bool isActive() const override { return false; }
    int interval() const override { return m_interval; }

private:
    int m_interval = 0;
};

} // namespace

class TestStealthTunnels : public QObject
{
    Q_OBJECT

    enum Kind { Stunnel, ShadowSocks, LegacyShadowSocks, LegacyHostName, WsTunnel };

    struct Tunnel
    {
        TunnelLab lab;
        LabOpenVpnServer* server = nullptr;
        LabShadowsocksServer* proxy = nullptr;
        QTemporaryDir configuration;
        std::unique_ptr<LabStandins> standins;
        std::unique_ptr<TunnelLab::ClientScope> scope;
        std::unique_ptr<MacOSXAbstractionImpl> os;
        IpPoolList pools;
        RecordingFrontend frontend;
        RecordingStateTracker tracker;
        QSharedPointer<RecordingVpnInterface> vpnInterface = QSharedPointer<RecordingVpnInterface>::create();
        QSharedPointer<HandlerList> handlers = QSharedPointer<HandlerList>::create();
        // Stands in for the handlers before the stealth one that do not
        // exist yet (server address, cipher, DNS): what they set.
        QSharedPointer<RecordingHandler> front = QSharedPointer<RecordingHandler>::create();
        // Last, as the termination handler: the whole run in order.
        QSharedPointer<RecordingHandler> recorder = QSharedPointer<RecordingHandler>::create();
        QSharedPointer<OpenVpnLifeCycleHandler> stealth;
        std::unique_ptr<ManagementSocket> socket;
        QString serverAddress; // where the forwarder goes
    };

    std::unique_ptr<Tunnel> m_tunnel;

    void makeTunnel(Kind kind, LabOpenVpnServer::Protocol protocol = LabOpenVpnServer::TCP)
    {
        m_tunnel = std::make_unique<Tunnel>();
        Tunnel& t = *m_tunnel;
        QVERIFY2(t.lab.isValid(), qPrintable(t.lab.error()));
        LabOpenVpnServer::Options options;
        options.protocol = protocol;
        t.server = t.lab.add<LabOpenVpnServer>(options);
        QVERIFY2(t.server, qPrintable(t.lab.error()));

        LabConfiguration::Stealth stealth;
        ConnectionParameterInterface::SecureTunnelMode mode = ConnectionParameterInterface::SECURETUNNEL_NONE;
        int wsPort = 0;
        int shadowSocksPort = 0;
        t.serverAddress = TunnelLab::SERVER_ADDRESS;
        switch (kind) {
        case Stunnel: {
            auto* peer = t.lab.add<LabStunnelServer>(*t.server);
            QVERIFY2(peer, qPrintable(t.lab.error()));
            stealth.stunnelPort = peer->port();
            mode = ConnectionParameterInterface::SECURETUNNEL_STUNNEL;
            break;
        }
        case ShadowSocks: {
            // Over UDP the server end relays UDP too: only the client
            // side, as the product starts it, decides.
            LabShadowsocksServer::Options proxyOptions;
            proxyOptions.udp = protocol == LabOpenVpnServer::UDP;
            t.proxy = t.lab.add<LabShadowsocksServer>(proxyOptions);
            QVERIFY2(t.proxy, qPrintable(t.lab.error()));
            stealth.shadowSocks = {{"aes-256-gcm", t.proxy->port() + 1000, 60, "not this one"},
                                   {t.proxy->options().method, t.proxy->port(), 60, t.proxy->options().password}};
            // The user's port preference picks the second entry.
            shadowSocksPort = t.proxy->port();
            mode = ConnectionParameterInterface::SECURETUNNEL_SHADOWSOCKS;
            break;
        }
        case LegacyShadowSocks:
        case LegacyHostName: {
            LabShadowsocksServer::Options proxyOptions;
            if (kind == LegacyShadowSocks) {
                QVERIFY(t.lab.addServerAddress(PROXY_ADDRESS));
                proxyOptions.address = PROXY_ADDRESS;
            } else {
                // Reached by the name "localhost": a proxy on the client's
                // own loopback, so the look-up needs no DNS server.
                proxyOptions.address = "127.0.0.1";
                proxyOptions.inClient = true;
            }
            t.proxy = t.lab.add<LabShadowsocksServer>(proxyOptions);
            QVERIFY2(t.proxy, qPrintable(t.lab.error()));
            const QString host = kind == LegacyShadowSocks ? PROXY_ADDRESS : QString("localhost");
            stealth.stealthProxies = {"USA;Elsewhere;192.0.2.1;8388;wrong;aes-256-gcm",
                                      QString("USA;Lab;%1;%2;%3;%4")
                                          .arg(host)
                                          .arg(t.proxy->port())
                                          .arg(t.proxy->options().password, t.proxy->options().method)};
            BackendSettings().setStealthProxyId("USA-Lab");
            t.serverAddress = kind == LegacyShadowSocks ? PROXY_ADDRESS : QString("127.0.0.1");
            break;
        }
        case WsTunnel: {
            auto* peer = t.lab.add<LabWebsockifyServer>(*t.server);
            QVERIFY2(peer, qPrintable(t.lab.error()));
            wsPort = peer->port();
            mode = ConnectionParameterInterface::SECURETUNNEL_WSSTUNNEL;
            // The client trusts the lab's CA through its environment, in
            // this test only.
            qputenv("HALVOREN_WSTUNNEL_CA_FILE", QFile::encodeName(t.lab.pki().caCertificateFile()));
            break;
        }
        }

        QVERIFY(t.configuration.isValid());
        const bool udp = protocol == LabOpenVpnServer::UDP;
        QVERIFY(LabConfiguration::install(t.configuration.path(), udp ? t.server : nullptr, udp ? nullptr : t.server,
                                          stealth));
        const QSharedPointer<OpenVpnConnectionParameters> parameters =
            LabConfiguration::openVpnConnection(*t.server, mode, shadowSocksPort, wsPort);
        QVERIFY(parameters->getCipher().isValid());
        QCOMPARE(parameters->getCipher().getStunnelPort(), stealth.stunnelPort);
        t.pools.appendIpPoolInterface(
            QSharedPointer<StaticIpPool>::create(QList<QHostAddress>{QHostAddress(TunnelLab::SERVER_ADDRESS)}));

        // The stand-ins change the client namespace itself (the host routes
        // the handlers protect), so its routing table shows them.
        t.standins = std::make_unique<LabStandins>(t.lab);
        QVERIFY2(t.standins->isValid(), qPrintable(t.standins->error()));
        t.scope = std::make_unique<TunnelLab::ClientScope>(t.lab);
        QVERIFY2(t.scope->isValid(), qPrintable(t.scope->error()));
        t.os = std::make_unique<MacOSXAbstractionImpl>();

        // The chain in the connect sequence's order, as far as it exists:
        // the stand-in for the server-address, credentials and cipher
        // handlers, the OS layer's handlers, the cipher handler, the stealth
        // tunnel's, the stealth proxy's (legacy), and last the recorder.
        t.handlers->add(t.front);
        t.os->addHandlers(*t.handlers);
        t.handlers->add(parameters->createCipherHandler(t.tracker));
        switch (kind) {
        case Stunnel:
            t.stealth = QSharedPointer<STunnelHandler>(
                new STunnelHandler(*t.os, t.vpnInterface, parameters, t.pools, t.frontend, t.tracker,
                                   BackendSettings().getSTunnelVersion()),
                [](STunnelHandler* handler) { handler->deleteLater(); });
            break;
        case ShadowSocks:
            t.stealth = ShadowSocksHandler::getShadowSocksHandler(*t.os, t.vpnInterface, parameters, t.frontend,
                                                                  t.pools, t.tracker);
            break;
        case WsTunnel:
            t.stealth = QSharedPointer<WsTunnelHandler>::create(*t.os, t.vpnInterface, parameters, t.pools,
                                                                t.frontend, t.tracker);
            break;
        case LegacyShadowSocks:
        case LegacyHostName:
            t.handlers->add(QSharedPointer<NoTunnelHandler>::create(t.tracker));
            t.stealth = ShadowSocksHandler::getLegacyShadowSocksHandler(*t.os, t.vpnInterface, parameters,
                                                                        t.frontend, t.pools, t.tracker);
            break;
        }
        t.handlers->add(t.stealth);
        t.handlers->add(t.recorder);

        t.socket = std::make_unique<ManagementSocket>(*t.os, parameters, t.handlers);
        const BackendOpenVPNConfigCipher cipher = parameters->getCipher();
        ManagementSocket* socket = t.socket.get();
        const QString username = options.username;
        const QString password = options.password;
        t.front->prepareHook = [cipher](AbstractVpnCommand& command) {
            command.setCipher(cipher);
            command.enableManagementQuery();
            command.enableManagementUpDown();
        };
        t.recorder->passwordHook = [socket, username, password](int) { socket->sendUsernamePassword(username, password); };
    }

    bool waitFor(const QString& prefix, int timeoutMs = 90000) { return m_tunnel->recorder->waitFor(prefix, timeoutMs); }

    QString why() const
    {
        return m_tunnel->recorder->journal.join('\n') + "\nerrors: "
            + m_tunnel->frontend.operations().join(',');
    }

    bool hostRoute(const QString& address)
    {
        QByteArray routes;
        m_tunnel->lab.ipInClient({"route", "show", address + "/32"}, &routes);
        return routes.contains(address.toUtf8());
    }

    int localPortOf(const QSharedPointer<OpenVpnLifeCycleHandler>& handler)
    {
        if (auto* s = dynamic_cast<STunnelHandler*>(handler.data()))
            return s->localPort();
        if (auto* w = dynamic_cast<WsTunnelHandler*>(handler.data()))
            return w->localPort();
        if (auto* s = dynamic_cast<ShadowSocksHandler*>(handler.data()))
            return s->localPort();
        return 0;
    }

private slots:
    void initTestCase()
    {
        HALVOREN_LAB_READY({"openvpn", "openvpn-engine", "stunnel_5_42", "stunnel_5_57", "ss-local", "wstunnel-7_9_2"});
        DefaultRouteMonitorTimer::setFactory([](QObject* parent) { return new StillTimer(parent); });
    }

    void cleanup()
    {
        m_tunnel.reset();
        qunsetenv("HALVOREN_WSTUNNEL_CA_FILE");
        TestSupport::clearSettings();
    }

    void cleanupTestCase() { DefaultRouteMonitorTimer::setFactory(nullptr); }

    void wholeRun_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("stunnel") << int(Stunnel);
        QTest::newRow("shadowsocks") << int(ShadowSocks);
        QTest::newRow("legacy shadowsocks, proxy by address") << int(LegacyShadowSocks);
        QTest::newRow("legacy shadowsocks, proxy by host name") << int(LegacyHostName);
        QTest::newRow("websocket tunnel") << int(WsTunnel);
    }

    // Connected through the forwarder, traffic through the tunnel, the
    // states with the real server address, and after the end no forwarder,
    // no host route and no configuration file.
    void wholeRun()
    {
        QFETCH(int, kind);
        makeTunnel(Kind(kind));
        Tunnel& t = *m_tunnel;
        LogCapture log;
        t.socket->startVPN();
        QVERIFY2(waitFor("state CONNECTED"), qPrintable(why()));
        QVERIFY(t.lab.pingFromClient(t.server->tunnelAddress()));
        QVERIFY(t.frontend.calls.isEmpty());

        const int localPort = localPortOf(t.stealth);
        QVERIFY(localPort >= 10000 && localPort <= 20000);
        QVERIFY(!StealthTunnelPort::isFree(localPort));
        const QStringList remotes = t.recorder->entries("remote ");
        const bool socks = kind != Stunnel && kind != WsTunnel;
        if (socks) {
            // OpenVPN goes to the server itself, through the SOCKS proxy.
            QCOMPARE(remotes.value(0), QString("remote %1 %2 tcp-client").arg(TunnelLab::SERVER_ADDRESS).arg(t.server->port()));
        } else {
            QCOMPARE(remotes.value(0), QString("remote 127.0.0.1 %1 tcp-client").arg(localPort));
        }

        // The back end hears of CONNECTED with the forwarder's server, not
        // with 127.0.0.1; after NoTunnelHandler's own report in legacy mode.
        const QStringList connected = t.tracker.states.filter(QRegularExpression("^CONNECTED "));
        QVERIFY2(!connected.isEmpty(), qPrintable(t.tracker.states.join('\n')));
        QVERIFY2(connected.last().endsWith(" " + t.serverAddress), qPrintable(connected.join('\n')));
        if (kind == LegacyShadowSocks || kind == LegacyHostName) {
            QCOMPARE(t.tracker.states.size() % 2, 0);
            for (int i = 0; i < t.tracker.states.size(); i += 2)
                QCOMPARE(t.tracker.states.at(i).section(' ', 0, 0), t.tracker.states.at(i + 1).section(' ', 0, 0));
            // First OpenVPN's own remote (the SOCKS proxy it talks to),
            // then the stealth proxy's address.
            const QString ownRemote = t.recorder->entries("state CONNECTED").value(0).section("remoteIp=", 1).chopped(1);
            QCOMPARE(connected.first().section(' ', -1), ownRemote);
        } else {
            QCOMPARE(connected.size(), 1);
        }
        if (t.serverAddress != "127.0.0.1")
            QVERIFY2(hostRoute(t.serverAddress), qPrintable(t.serverAddress));

        // No configuration file of a forwarder is left once it listens.
        const QString stunnelConf =
            QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + "/configs/STunnel.conf";
        QVERIFY(!QFile::exists(stunnelConf));
        const QString started = log.matching("Starting ShadowSocks:").value(0);
        if (socks) {
            const QString file = started.section('"', -2, -2);
            QVERIFY2(!file.isEmpty() && !QFile::exists(file), qPrintable(started));
        }
        // The shadowsocks password reached no log line.
        if (t.proxy) {
            for (const QString& message : log.messages())
                QVERIFY2(!message.contains(t.proxy->options().password), qPrintable(message));
        }

        t.socket->sendSigTerm();
        QVERIFY(waitFor("terminated", 30000));
        // The forwarder has ended (and its handler has seen it end).
        QVERIFY(QTest::qWaitFor([&] { return !log.matching("ProgramFinished").isEmpty(); }, 30000));
        QVERIFY(StealthTunnelPort::isFree(localPort));
        QVERIFY(!hostRoute(t.serverAddress));
        QCOMPARE(journalLast(), QString("terminated"));
    }

    // A forwarder that cannot start: the user gets the error, the run
    // stops before OpenVPN connects, and nothing is left running.
    void forwarderFailsToStart_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("informativeText");
        QTest::newRow("stunnel") << int(Stunnel) << "stunnel_5_42" << "Error while starting STunnel"
                                 << "STunnel could not be started";
        QTest::newRow("shadowsocks") << int(ShadowSocks) << "ss-local" << "Error while starting Stealth Proxy"
                                     << "ss-local could not be started";
        QTest::newRow("websocket tunnel") << int(WsTunnel) << "wstunnel-7_9_2" << "Error while starting WsTunnel"
                                          << "WsTunnel could not be started";
    }

    void forwarderFailsToStart()
    {
        QFETCH(int, kind);
        QFETCH(QString, program);
        QFETCH(QString, message);
        QFETCH(QString, informativeText);
        makeTunnel(Kind(kind));
        Tunnel& t = *m_tunnel;
        QVERIFY(TestBundle::removeHelper(program));
        t.socket->startVPN();
        QVERIFY(waitFor("terminated", 60000));
        QVERIFY(LabPrerequisites::installHelpers({program}).isEmpty());
        QVERIFY(journalIndexOf(t.recorder->journal, "state CONNECTED") < 0);
        QCOMPARE(t.frontend.operations(), QStringList{"error"});
        QCOMPARE(t.frontend.calls.first().data.value("message").toString(), message);
        QCOMPARE(t.frontend.calls.first().data.value("informative-text").toString(), informativeText);
        QVERIFY(!t.socket->isVPNRunning());
        QVERIFY(StealthTunnelPort::isFree(localPortOf(t.stealth)));
        QVERIFY(!hostRoute(t.serverAddress));
    }

    // OpenVPN over UDP through the local shadowsocks proxy, started as the
    // product starts it, to a server end that relays UDP: ss-local grants
    // openvpn's UDP association but relays no UDP (its default mode is TCP
    // only), so every datagram is refused and the tunnel never comes up.
    // This is why the connect screen offers shadowsocks over TCP only.
    void shadowSocksOverUdpDoesNotConnect()
    {
        makeTunnel(ShadowSocks, LabOpenVpnServer::UDP);
        Tunnel& t = *m_tunnel;
        LogCapture log;
        t.socket->startVPN();
        QVERIFY2(waitFor("remote ", 30000), qPrintable(why()));
        QCOMPARE(t.recorder->entries("remote ").value(0),
                 QString("remote %1 %2 udp4").arg(TunnelLab::SERVER_ADDRESS).arg(t.server->port()));
        const auto refused = [&] { return log.matching(",N,read UDPv4 [ECONNREFUSED]").size(); };
        // As the management interface logs them; openvpn tries again after
        // 2 s.
        QVERIFY2(QTest::qWaitFor([&] { return refused() >= 2; }, 30000), qPrintable(why()));
        const int localPort = localPortOf(t.stealth);
        const QString association = QString("SOCKS proxy wants us to send UDP to [AF_INET]127.0.0.1:%1").arg(localPort);
        QVERIFY2(!log.matching(association).isEmpty(), qPrintable(log.messages().join('\n')));
        // Nothing of ss-local's takes UDP at that port.
        QUdpSocket probe;
        QVERIFY2(probe.bind(QHostAddress::LocalHost, quint16(localPort)), qPrintable(probe.errorString()));
        probe.close();
        QCOMPARE(journalIndexOf(t.recorder->journal, "state CONNECTED"), -1);
        QCOMPARE(journalIndexOf(t.recorder->journal, "up"), -1);
        t.socket->sendSigTerm();
        QVERIFY(waitFor("terminated", 30000));
        QVERIFY(StealthTunnelPort::isFree(localPort));
    }

private:
    QString journalLast() const { return m_tunnel->recorder->journal.value(m_tunnel->recorder->journal.size() - 1); }
};

HALVOREN_BUNDLED_TEST_MAIN(TestStealthTunnels)
#include "tst_stealthtunnels.moc"
