// The tunnel handlers that make a connection safe, on the OpenVPN lab: a
// handler chain in the connect sequence's order on the OpenVPN controller,
// which starts the real openvpn through the set-uid tool from a bundle of
// the test's own. The stand-ins apply what the tool asks in the lab's
// client namespace, so the routes are those of the namespace's table and
// the LAN blocker's pf rules are in force there through nftables.

#include "support/testsupport.h"

#include "e2e/labprerequisites.h"

#include "backend/ippoollist.h"
#include "backend/staticippool.h"
#include "config/backendopenvpnconfigcipher.h"
#include "config/backendsettings.h"
#include "engines/handlers/appkillswitchhandler.h"
#include "engines/handlers/bindipv6handler.h"
#include "engines/handlers/connectiontimerhandler.h"
#include "engines/handlers/credentialshandler.h"
#include "engines/handlers/firewallhandler.h"
#include "engines/handlers/firewallwarninghandler.h"
#include "engines/handlers/ippoolhandler.h"
#include "engines/handlers/pinnediphandler.h"
#include "engines/handlers/tunmanagerhandler.h"
#include "engines/openvpn/abstractvpncommand.h"
#include "engines/openvpn/handlerlist.h"
#include "engines/openvpn/managementsocket.h"
#include "engines/openvpn/openvpngenericstate.h"
#include "engines/openvpn/pushedoptions.h"
#include "fixtures/labconfiguration.h"
#include "fixtures/labopenvpnserver.h"
#include "fixtures/labstandins.h"
#include "fixtures/logcapture.h"
#include "fixtures/manualroutetimer.h"
#include "fixtures/recordinghandler.h"
#include "fixtures/testbundle.h"
#include "fixtures/tunnellab.h"
#include "messaging/connectedstate.h"
#include "messaging/recorders.h"
#include "model/openvpnconnectionparameters.h"
#include "platform/macos/macosxabstractionimpl.h"
#include "platform/macos/vpninterface.h"
#include "web/lifecycleclient.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>
#include <unistd.h>
#include <vector>

namespace {

// What the cipher and DNS handlers of a connection ask of the command
// (they are not under test here).
class CipherAndUpDown : public NullHandler
{
public:
    explicit CipherAndUpDown(BackendOpenVPNConfigCipher cipher)
        : m_cipher(std::move(cipher))
    {
    }
    void onOpenVpnPrepareArguments(AbstractVpnCommand& command) override
    {
        command.setCipher(m_cipher);
        command.enableManagementUpDown();
    }

private:
    BackendOpenVPNConfigCipher m_cipher;
};

// Hands its addresses one at a time: each shuffle moves to the next.
class SteppingPool : public IpPoolInterface
{
public:
    explicit SteppingPool(QList<QHostAddress> addresses)
        : IpPoolInterface(STATIC_IP)
        , m_addresses(std::move(addresses))
    {
    }
    int shuffles = 0;
    bool hasAddress() const override { return true; }
    QHostAddress getFirstIp() const override { return m_addresses.at(qMin(shuffles, int(m_addresses.size()) - 1)); }
    void shuffleIps() override { ++shuffles; }
    QString toString() const override { return QStringLiteral("SteppingPool"); }

private:
    QList<QHostAddress> m_addresses;
};

const QString Through = QStringLiteral("198.51.100.7");   // on the server, reached through the tunnel
const QString Elsewhere = QStringLiteral("198.51.100.20"); // on the server, reached outside the tunnel
const QString LanPeer = QStringLiteral("10.200.0.3");      // the server's side of the LAN
const QString Moved = QStringLiteral("10.200.0.7");        // the server again, under a second address

} // namespace

class TestTunnelHandlers : public QObject
{
    Q_OBJECT

private:
    struct Tunnel
    {
        TunnelLab lab;
        LabOpenVpnServer* server = nullptr;
        QTemporaryDir configuration;
        QSharedPointer<OpenVpnConnectionParameters> parameters;
        std::unique_ptr<LabStandins> standins;
        std::unique_ptr<TunnelLab::ClientScope> scope;
        std::unique_ptr<MacOSXAbstractionImpl> os;
        QSharedPointer<VpnInterface> tun;
        RecordingFrontend frontend;
        IpPoolList pools;
        std::unique_ptr<ConnectedState> record;
        std::unique_ptr<LifeCycleClient> lifeCycle;
        QSharedPointer<HandlerList> handlers = QSharedPointer<HandlerList>::create();
        QSharedPointer<RecordingHandler> recorder = QSharedPointer<RecordingHandler>::create();
        std::unique_ptr<ManagementSocket> socket;
        QStringList osErrors;
        QStringList routesBefore;
        QStringList routes6Before;
    };

    std::unique_ptr<Tunnel> m_tunnel;

    // The lab, its server, and the chain in the connect sequence's order,
    // built with the settings as the test has set them.
    void makeTunnel(LabOpenVpnServer::Protocol protocol)
    {
        m_tunnel = std::make_unique<Tunnel>();
        Tunnel& t = *m_tunnel;
        QVERIFY2(t.lab.isValid(), qPrintable(t.lab.error()));
        LabOpenVpnServer::Options options;
        options.protocol = protocol;
        t.server = t.lab.add<LabOpenVpnServer>(options);
        QVERIFY2(t.server, qPrintable(t.lab.error()));
        QVERIFY(t.configuration.isValid());
        const bool udp = protocol == LabOpenVpnServer::UDP;
        QVERIFY(LabConfiguration::install(t.configuration.path(), udp ? t.server : nullptr, udp ? nullptr : t.server));
        t.parameters = LabConfiguration::openVpnConnection(*t.server);
        // Addresses on the server that the client reaches through the
        // tunnel, outside it, and on its LAN.
        QVERIFY(t.lab.ipInServer({"addr", "add", Through + "/32", "dev", "lo"}));
        QVERIFY(t.lab.ipInServer({"addr", "add", Elsewhere + "/32", "dev", "lo"}));
        QVERIFY(t.lab.addServerAddress(LanPeer));

        t.standins = std::make_unique<LabStandins>(t.lab);
        QVERIFY2(t.standins->isValid(), qPrintable(t.standins->error()));
        t.scope = std::make_unique<TunnelLab::ClientScope>(t.lab);
        QVERIFY2(t.scope->isValid(), qPrintable(t.scope->error()));
        t.routesBefore = clientRoutes();
        t.routes6Before = clientRoutes({"-6"});

        t.os = std::make_unique<MacOSXAbstractionImpl>();
        connect(t.os.get(), &OsAbstraction::errorMessage, this,
                [&t](const QString& message, const QString& info) { t.osErrors << message + " " + info; });
        t.tun = t.os->createOpenVpnTunInterface();
        t.record = std::make_unique<ConnectedState>(t.parameters, false);
        t.lifeCycle = std::make_unique<LifeCycleClient>(nullptr, "Halvoren", SemVer("1.0.0"),
                                                        "https://version.example", "salt", QString());
        t.socket = std::make_unique<ManagementSocket>(*t.os, t.parameters, t.handlers);
        // The user's answer to a credential request, as the back end
        // passes it on.
        ManagementSocket* socket = t.socket.get();
        const QString username = options.username;
        const QString password = options.password;
        t.frontend.onCall = [socket, username, password](const QString& operation) {
            if (operation == "vpnPasswordRequest")
                socket->sendUsernamePassword(username, password);
        };

        const BackendSettings settings;
        HandlerList& chain = *t.handlers;
        chain.add(QSharedPointer<IpPoolHandler>::create(t.pools, IpPoolHandler::ShuffleIpsOnReconnect::YES));
        chain.add(QSharedPointer<CredentialsHandler>::create(t.frontend, t.tun, *t.socket, *t.lifeCycle, t.parameters,
                                                             Credentials(username, password)));
        chain.add(QSharedPointer<NullHandler>::create());
        t.os->addHandlers(chain);
        chain.add(QSharedPointer<CipherAndUpDown>::create(t.parameters->getCipher()));
        chain.add(QSharedPointer<BindIpv6Handler>::create(*t.os));
        chain.add(QSharedPointer<PinnedIPHandler>::create(LabConfiguration::SITE_ID, t.pools));
        if (settings.terminateProcessesOnDisconnect())
            chain.add(QSharedPointer<AppKillSwitchHandler>::create());
        chain.add(QSharedPointer<FireWallWarningHandler>::create(t.frontend, t.parameters));
        chain.add(QSharedPointer<TunManagerHandler>::create(
            *t.os, t.tun, t.parameters, t.pools, TunManagerHandler::UseFourSplittedDefaultRoute::YES, t.frontend));
        if (settings.isFirewallBlocking())
            chain.add(QSharedPointer<FireWallHandler>::create(t.tun, t.parameters, t.pools, t.frontend));
        chain.add(QSharedPointer<ConnectionTimerHandler>::create(*t.record));
        chain.add(t.recorder);
    }

    void useServerAddress(const QString& address)
    {
        m_tunnel->pools.prependIpPoolInterface(
            QSharedPointer<StaticIpPool>::create(QList<QHostAddress>{QHostAddress(address)}));
    }

    QStringList& journal() { return m_tunnel->recorder->journal; }

    // Gives up early when the run ends without it.
    bool waitFor(const QString& prefix, int from = 0, int timeoutMs = 60000)
    {
        return m_tunnel->recorder->waitFor(prefix, timeoutMs, from);
    }

    bool stop()
    {
        m_tunnel->socket->sendSigTerm();
        return QTest::qWaitFor([&] { return journal().contains("terminated"); }, 30000);
    }

    QStringList clientRoutes(const QStringList& family = {"-4"})
    {
        QByteArray output;
        m_tunnel->lab.ipInClient(family + QStringList{"route", "show"}, &output);
        QStringList lines;
        for (const QByteArray& line : output.split('\n')) {
            if (!line.trimmed().isEmpty())
                lines << QString::fromUtf8(line.trimmed());
        }
        return lines;
    }

    QStringList splitRoutes()
    {
        QStringList quarters;
        for (const QString& route : clientRoutes()) {
            if (route.section(' ', 0, 0).endsWith("/2"))
                quarters << route.section(' ', 0, 4);
        }
        quarters.sort();
        return quarters;
    }

    QStringList expectedSplitRoutes(const QString& device)
    {
        QStringList quarters;
        for (const char* network : {"0.0.0.0/2", "128.0.0.0/2", "192.0.0.0/2", "64.0.0.0/2"})
            quarters << QString("%1 via %2 dev %3").arg(network, m_tunnel->server->tunnelAddress(), device);
        return quarters;
    }

    bool hasHostRoute(const QString& address)
    {
        const QString prefix = QString("%1 via %2 dev ").arg(address, TunnelLab::SERVER_ADDRESS);
        for (const QString& route : clientRoutes()) {
            if (route.startsWith(prefix))
                return true;
        }
        return false;
    }

    bool reaches(const QString& address, int seconds = 10)
    {
        return m_tunnel->lab.execInClient("ping", {"-n", "-c", "1", "-W", QString::number(seconds), address}, nullptr,
                                          (seconds + 20) * 1000)
            == 0;
    }

    bool rulesInForce()
    {
        QByteArray tables;
        m_tunnel->lab.execInClient("nft", {"list", "tables"}, &tables);
        return tables.contains("standin_pf");
    }

    qint64 transmitted(const QString& device)
    {
        QByteArray count;
        m_tunnel->lab.execInClient("cat", {"/sys/class/net/" + device + "/statistics/tx_packets"}, &count);
        return count.trimmed().toLongLong();
    }

    QString tunnelDevice() const
    {
        return m_tunnel->recorder->upOptions.isEmpty() ? QString()
                                                       : m_tunnel->recorder->upOptions.last().getInterfaceName();
    }

    // Everything the run changed is gone.
    void nothingLeftBehind()
    {
        Tunnel& t = *m_tunnel;
        QCOMPARE(clientRoutes(), t.routesBefore);
        QCOMPARE(clientRoutes({"-6"}), t.routes6Before);
        QVERIFY(!rulesInForce());
        QVERIFY(t.standins->stateFile("pf.anchor.halvoren").isEmpty());
        const QByteArray pfStatus = t.standins->stateFile("pf.status");
        QVERIFY2(pfStatus.isEmpty() || pfStatus == "Disabled\n", pfStatus.constData());
        QVERIFY(t.pools.members().isEmpty());
    }

    QString sleeper(QTemporaryDir& directory, const QString& name)
    {
        const QString path = directory.filePath(name);
        if (!QFile::copy("/bin/sleep", path))
            return QString();
        QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner);
        return path;
    }

private slots:
    void initTestCase()
    {
        HALVOREN_LAB_READY({"openvpn", "openvpn-engine"});
        // The default-route monitor never fires: the lab's default route stays.
        DefaultRouteMonitorTimer::setFactory([](QObject* parent) { return new ManualRouteTimer(parent); });
    }

    void cleanup()
    {
        m_tunnel.reset();
        TestSupport::clearSettings();
    }

    void cleanupTestCase() { DefaultRouteMonitorTimer::setFactory(nullptr); }

    // Without the firewall: the host route and the split routes come with
    // the tunnel and go with each reconnect and its end; traffic outside
    // the tunnel's subnet goes through it. The kill switch kills the
    // listed programs at the drop and at the end; the connection times add
    // up over the reconnect.
    void routesKillSwitchAndTimes()
    {
        QTemporaryDir programs;
        const QString tag = QString::number(::getpid());
        const QString listed = "hkla" + tag;
        const QString spared = "hklb" + tag;
        BackendSettings settings;
        settings.setFirewallBlocking(false);
        settings.setTerminateProcessesOnDisconnect(true);
        settings.setProcessKillList({listed});
        std::vector<std::unique_ptr<QProcess>> running;
        const QString listedPath = sleeper(programs, listed);
        const QString sparedPath = sleeper(programs, spared);
        auto run = [&](const QString& path) {
            running.push_back(std::make_unique<QProcess>());
            running.back()->start(path, {"120"});
            return running.back()->waitForStarted();
        };
        QVERIFY(run(listedPath) && run(sparedPath));

        makeTunnel(LabOpenVpnServer::UDP);
        Tunnel& t = *m_tunnel;
        useServerAddress(TunnelLab::SERVER_ADDRESS);
        t.socket->startVPN();
        QVERIFY2(waitFor("state CONNECTED"), qPrintable(journal().join('\n')));
        const QString device = tunnelDevice();
        QVERIFY(!device.isEmpty());
        QVERIFY2(hasHostRoute(TunnelLab::SERVER_ADDRESS), qPrintable(clientRoutes().join('\n')));
        QCOMPARE(splitRoutes(), expectedSplitRoutes(device));
        // The IPv6 split routes change nothing on this platform layer (the
        // tunnel device brings only its own link-local route).
        for (const QString& route : clientRoutes({"-6"}))
            QVERIFY2(t.routes6Before.contains(route) || route.contains("dev " + device), qPrintable(route));
        QCOMPARE(running[0]->state(), QProcess::Running);

        QByteArray route;
        QCOMPARE(t.lab.execInClient("ip", {"-4", "route", "get", Through}, &route), 0);
        QVERIFY2(route.contains("dev " + device.toUtf8()), route.constData());
        const qint64 before = transmitted(device);
        QVERIFY(reaches(Through));
        QVERIFY(transmitted(device) > before);

        // A drop: at the RECONNECTING state the split routes are gone, the
        // host route stays; the listed program is killed.
        QStringList atReconnect;
        bool hostRouteAtReconnect = false;
        t.recorder->stateHook = [&](const OpenVpnGenericState& state) {
            if (state.getState() == RECONNECTING && atReconnect.isEmpty()) {
                atReconnect = splitRoutes() << "checked";
                hostRouteAtReconnect = hasHostRoute(TunnelLab::SERVER_ADDRESS);
            }
        };
        const int remotesBefore = t.recorder->entries("remote ").size();
        const int mark = journal().size();
        t.socket->sendCommand("signal SIGUSR1");
        QVERIFY2(waitFor("state RECONNECTING", mark), qPrintable(journal().join('\n')));
        QCOMPARE(atReconnect, QStringList{"checked"});
        QVERIFY(hostRouteAtReconnect);
        QVERIFY(running[0]->waitForFinished(30000));
        QCOMPARE(running[0]->exitStatus(), QProcess::CrashExit);
        QCOMPARE(running[1]->state(), QProcess::Running);

        // The reconnect asks for the endpoint again: the same server, its
        // host route released and set again; then the routes come back.
        QVERIFY2(waitFor("state CONNECTED", mark), qPrintable(journal().join('\n')));
        QCOMPARE(t.recorder->entries("remote ").size(), remotesBefore + 1);
        QCOMPARE(t.recorder->entries("remote ").last().section(' ', 1, 1), TunnelLab::SERVER_ADDRESS);
        QVERIFY(hasHostRoute(TunnelLab::SERVER_ADDRESS));
        QCOMPARE(splitRoutes(), expectedSplitRoutes(tunnelDevice()));
        QVERIFY(reaches(Through));
        QCOMPARE(t.record->getConnectionCount(), 2);
        QVERIFY(t.record->getConnectionTime() > 0);
        QVERIFY(t.record->getConnectedAtTimestamp().isValid());

        // The end: the listed programs started meanwhile are killed,
        // everything the run set is gone, and no firewall warning came.
        QVERIFY(run(listedPath));
        const qint64 connectedFor = t.record->getConnectionTime();
        QVERIFY(stop());
        QVERIFY(running[2]->waitForFinished(30000));
        QCOMPARE(running[1]->state(), QProcess::Running);
        nothingLeftBehind();
        QVERIFY(t.record->getConnectionTime() > connectedFor);
        QVERIFY(t.record->getConnectedAtTimestamp().isNull());
        QVERIFY2(!t.frontend.operations().contains("error"), qPrintable(t.frontend.operations().join(' ')));
        running[1]->kill();
        running[1]->waitForFinished();
    }

    // With the firewall: the blocker is in force from the endpoint question
    // to the end of openvpn; only the server, the tunnel and (in its mode)
    // the LAN pass.
    void firewallFromEndpointToEnd_data()
    {
        QTest::addColumn<bool>("lanBypass");
        QTest::newRow("LAN allowed") << true;
        QTest::newRow("server only") << false;
    }

    void firewallFromEndpointToEnd()
    {
        QFETCH(bool, lanBypass);
        BackendSettings settings;
        settings.setFirewallBlocking(true);
        settings.setLanBypass(lanBypass);
        makeTunnel(LabOpenVpnServer::UDP);
        Tunnel& t = *m_tunnel;
        useServerAddress(TunnelLab::SERVER_ADDRESS);
        QVERIFY(!rulesInForce());
        bool inForceAtEndpoint = false;
        t.recorder->remoteHook = [&](Remote&) { inForceAtEndpoint = rulesInForce(); };
        bool inForceAtReconnect = false;
        t.recorder->stateHook = [&](const OpenVpnGenericState& state) {
            if (state.getState() == RECONNECTING)
                inForceAtReconnect = rulesInForce();
        };
        bool inForceAtEnd = true;
        t.recorder->terminatedHook = [&] { inForceAtEnd = rulesInForce(); };

        t.socket->startVPN();
        QVERIFY2(waitFor("state CONNECTED"), qPrintable(journal().join('\n')));
        QVERIFY(inForceAtEndpoint);
        const QByteArray anchor = t.standins->stateFile("pf.anchor.halvoren");
        QVERIFY2(anchor.contains("pass out from any to 10.200.0.1\n"), anchor.constData());

        QVERIFY(reaches(TunnelLab::SERVER_ADDRESS));
        QVERIFY(reaches(t.server->tunnelAddress()));
        QVERIFY(reaches(Through));
        QCOMPARE(reaches(LanPeer, lanBypass ? 10 : 1), lanBypass);
        // A way outside the tunnel that is neither the server nor the LAN.
        QVERIFY(t.lab.ipInClient({"route", "add", Elsewhere + "/32", "via", TunnelLab::SERVER_ADDRESS}));
        QVERIFY(!reaches(Elsewhere, 1));
        QVERIFY(t.lab.ipInClient({"route", "del", Elsewhere + "/32"}));

        // A reconnect keeps the blocker.
        const int mark = journal().size();
        t.socket->sendCommand("signal SIGUSR1");
        QVERIFY2(waitFor("state CONNECTED", mark), qPrintable(journal().join('\n')));
        QVERIFY(inForceAtReconnect);
        QVERIFY(reaches(Through));

        QVERIFY(stop());
        QVERIFY(!inForceAtEnd);
        nothingLeftBehind();
        QVERIFY(reaches(Elsewhere));
    }

    // Pools without any address: openvpn is asked to stop instead of being
    // sent an empty host, the user learns that the host name could not be
    // resolved, and no route or firewall rule is set.
    void noServerAddressStopsOpenvpn()
    {
        BackendSettings().setFirewallBlocking(true);
        makeTunnel(LabOpenVpnServer::UDP);
        Tunnel& t = *m_tunnel;
        LogCapture log;
        t.socket->startVPN();
        QVERIFY(QTest::qWaitFor([&] { return journal().contains("terminated"); }, 60000));
        QCOMPARE(t.recorder->entries("remote ").size(), 1);
        QVERIFY(!journal().contains("up"));
        QVERIFY(log.matching("remote MOD").isEmpty());
        QCOMPARE(log.matching("Remote Lock Abort").size(), 1);
        QCOMPARE(log.matching("Could not resolve hostname").size(), 1);
        QCOMPARE(t.frontend.operations(), QStringList{"error"});
        QCOMPARE(t.frontend.calls.at(0).data.value("message").toString(), QString("Could not resolve hostname"));
        nothingLeftBehind();
        for (const QStringList& call : t.standins->arguments())
            QVERIFY2(call.value(0) != "add" && !call.contains("-f"), qPrintable(call.join(' ')));
    }

    // The pools' first server refuses the tunnel: openvpn reconnects, the
    // fourth RECONNECTING reshuffles, and the next endpoint question gets
    // the server under its second address. The firewall (server only)
    // follows: the new server's rules go in before the old ones go, and
    // the tunnel comes up through them.
    void firewallFollowsANewServer()
    {
        BackendSettings settings;
        settings.setFirewallBlocking(true);
        settings.setLanBypass(false);
        makeTunnel(LabOpenVpnServer::TCP);
        Tunnel& t = *m_tunnel;
        QVERIFY(t.lab.addServerAddress(Moved));
        QString error;
        LabProcess* forward = t.lab.startInServer(
            "forward", "socat",
            {QString("TCP4-LISTEN:%1,bind=%2,reuseaddr,fork").arg(t.server->port()).arg(Moved),
             QString("TCP4:%1:%2").arg(TunnelLab::SERVER_ADDRESS).arg(t.server->port())},
            &error);
        QVERIFY2(forward, qPrintable(error));
        const auto pool = QSharedPointer<SteppingPool>::create(QList<QHostAddress>{QHostAddress(LanPeer), QHostAddress(Moved)});
        t.pools.prependIpPoolInterface(pool);

        t.socket->startVPN();
        QVERIFY2(waitFor("state CONNECTED", 0, 120000), qPrintable(journal().join('\n')));
        // Four questions for the first server, then the new one.
        QStringList servers;
        for (const QString& remote : t.recorder->entries("remote "))
            servers << remote.section(' ', 1, 1);
        QCOMPARE(servers, (QStringList{LanPeer, LanPeer, LanPeer, LanPeer, Moved}));
        QCOMPARE(t.recorder->entries("state RECONNECTING").size(), 4);
        QCOMPARE(pool->shuffles, 1);
        const QByteArray anchor = t.standins->stateFile("pf.anchor.halvoren");
        QVERIFY2(anchor.contains("pass out from any to " + Moved.toUtf8() + "\n"), anchor.constData());
        QVERIFY2(!anchor.contains(LanPeer.toUtf8()), anchor.constData());
        QVERIFY(hasHostRoute(Moved));
        QVERIFY(!hasHostRoute(LanPeer));
        QVERIFY(rulesInForce());
        QVERIFY(reaches(Through));
        QVERIFY(!reaches(LanPeer, 1));
        // The rules were loaded twice and never flushed in between.
        QStringList pf;
        for (const QStringList& call : t.standins->arguments()) {
            if (call.value(0) == "-f" || call.contains("-F"))
                pf << call.value(0);
        }
        QCOMPARE(pf, (QStringList{"-f", "-f"}));

        QVERIFY(stop());
        nothingLeftBehind();
    }

    // openvpn ends before it reached the management interface: one
    // firewall warning, and no other report.
    void firewallWarningBeforeManagement()
    {
        makeTunnel(LabOpenVpnServer::UDP);
        Tunnel& t = *m_tunnel;
        useServerAddress(TunnelLab::SERVER_ADDRESS);
        t.socket->startVPN();
        // Still inside the start: openvpn cannot have connected yet.
        t.socket->sendSigTerm();
        QVERIFY(QTest::qWaitFor([&] { return journal().contains("terminated"); }, 30000));
        QVERIFY(!journal().contains("connected"));
        QCOMPARE(t.frontend.operations(), QStringList{"error"});
        QCOMPARE(t.frontend.calls.at(0).data.value("message").toString(),
                 QString("Could not connect to the VPN management socket.\nPlease check your firewall settings!"));
        nothingLeftBehind();
    }
};

HALVOREN_BUNDLED_TEST_MAIN(TestTunnelHandlers)
#include "tst_tunnelhandlers.moc"
