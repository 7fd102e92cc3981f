// Start requests through the back end for the tunnels besides plain
// OpenVPN: OpenConnect to the lab's ocserv, WireGuard to the lab's peer
// through its setup API, and OpenVPN through each stealth forwarder. The
// test program stands in a bundle of its own with the set-uid tool and the
// engines, runs in the lab's client namespace, sends a StartVpnMessage to
// a VpnBackendImpl as a front end does, waits for CONNECTED, sends traffic
// through the tunnel and checks that a stop puts the routes, the DNS and
// the interfaces back.

#include "support/testsupport.h"

#include "e2e/labbackendservices.h"
#include "e2e/labprerequisites.h"
#include "e2e/recordedcalls.h"

#include "backend/startedvpnprocess.h"
#include "backend/vpnbackendimpl.h"
#include "buildconfig.h"
#include "config/backendsettings.h"
#include "config/halvorenconfig.h"
#include "config/halvorenserversiteslist.h"
#include "engines/openconnect/openconnectmanagementsocket.h"
#include "fixtures/labconfiguration.h"
#include "fixtures/labocserver.h"
#include "fixtures/labopenvpnserver.h"
#include "fixtures/labsnapshot.h"
#include "fixtures/labstandins.h"
#include "fixtures/labstealthpeers.h"
#include "fixtures/labwireguard.h"
#include "fixtures/privatewireguardrun.h"
#include "fixtures/testbundle.h"
#include "fixtures/tunnellab.h"
#include "messaging/recorders.h"
#include "model/connectvia.h"
#include "model/openconnectconnectionpreferences.h"
#include "model/openvpnconnectionpreferences.h"
#include "model/wireguardconnectionpreferences.h"
#include "platform/macos/macosxabstractionimpl.h"
#include "web/securenetworkaccessmanager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>

#include <sys/stat.h>

namespace {

const QString WG_USER = QStringLiteral("p7654321");
const QString WG_PASSWORD = QStringLiteral("lab password");
const QString WG_INTERFACE = QStringLiteral("utun705");

using namespace RecordedCalls;

// The controller's delay between the last address message and CONNECTED,
// reached through its test accessor.
struct ConnectedStateDelay : OpenConnectManagementSocket
{
    static QTimer& of(OpenConnectManagementSocket& socket)
    {
        return (socket.*(&ConnectedStateDelay::connectedStateTimer))();
    }
};

} // namespace

class TestStartRequests : public QObject
{
    Q_OBJECT

    enum Stealth { Stunnel, ShadowSocks, WsTunnel };

    // The lab with its servers, and the back end with the services the
    // application builds once, in the lab's client namespace.
    struct Rig
    {
        TunnelLab lab;
        std::unique_ptr<PrivateWireGuardRun> wireGuardRun;
        QTemporaryDir configuration;
        std::unique_ptr<LabStandins> standins;
        std::unique_ptr<TunnelLab::ClientScope> scope;
        MacOSXAbstractionImpl* os = nullptr;
        std::unique_ptr<SecureNetworkAccessManager> network;
        std::unique_ptr<LabBackendServices> services;
        RecordingFrontend gui;
        std::unique_ptr<VpnBackendImpl> backend;
        // Writes the lab's configuration; run again once the back end has
        // installed its shipped one.
        std::function<bool()> install;
        QStringList routesBefore;
    };
    std::unique_ptr<Rig> m_rig;
    // Handlers a back end let go of are deleted later and hold the tunnel
    // interface, which calls the platform layer when it goes: the layer
    // outlives every rig.
    std::unique_ptr<MacOSXAbstractionImpl> m_os;

    void makeRig()
    {
        m_rig = std::make_unique<Rig>();
        QVERIFY2(m_rig->lab.isValid(), qPrintable(m_rig->lab.error()));
        QVERIFY(m_rig->configuration.isValid());
    }

    // The back end, in the client namespace, with the lab's configuration.
    void startBackend()
    {
        Rig& r = *m_rig;
        QVERIFY(r.install());
        r.standins = std::make_unique<LabStandins>(r.lab);
        QVERIFY2(r.standins->isValid(), qPrintable(r.standins->error()));
        r.scope = std::make_unique<TunnelLab::ClientScope>(r.lab);
        QVERIFY2(r.scope->isValid(), qPrintable(r.scope->error()));
        if (!m_os)
            m_os = std::make_unique<MacOSXAbstractionImpl>();
        r.os = m_os.get();
        r.network = std::make_unique<SecureNetworkAccessManager>();
        r.services = std::make_unique<LabBackendServices>(*r.os, *r.network);
        r.backend = r.services->makeBackend(r.gui);
        QVERIFY(r.install());
        r.routesBefore = r.lab.clientRoutes();
        r.gui.calls.clear();
    }

    QString why() const
    {
        return m_rig->gui.operations().join(',') + "\nlast state: " + lastState(m_rig->gui.calls);
    }

    void start(QSharedPointer<ConnectionPreferences> preferences, const QString& username, const QString& password)
    {
        Rig& r = *m_rig;
        r.backend->startVPN(StartVpnMessage(preferences, username, password, false));
        QVERIFY(r.backend->currentVpnProcess().dynamicCast<StartedVpnProcess>());
    }

    void stop()
    {
        Rig& r = *m_rig;
        r.backend->stopVPN();
        QVERIFY(LabBackendServices::waitForStopped(*r.backend));
        QVERIFY2(QTest::qWaitFor([&] { return r.gui.operations().contains("vpnDisconnectedState"); }, 20000),
                 qPrintable(why()));
    }

    // The routes are back as they were (what the tunnel's end still runs
    // on the event loop is given time).
    void checkRoutesBack()
    {
        Rig& r = *m_rig;
        QTRY_COMPARE_WITH_TIMEOUT(r.lab.clientRoutes(), r.routesBefore, 20000);
    }

    bool helperRuns(const QString& name)
    {
        // Started from this test's bundle, whatever the path's spelling.
        QByteArray ps;
        m_rig->lab.execInClient("ps", {"-eo", "args"}, &ps);
        const QStringList lines = QString::fromUtf8(ps).split('\n');
        return std::any_of(lines.cbegin(), lines.cend(), [&name](const QString& line) {
            return line.startsWith(TestBundle::path() + "/Contents/") && line.contains("/Helpers/" + name);
        });
    }

private slots:
    void initTestCase()
    {
        HALVOREN_LAB_READY({"openvpn", "openvpn-engine", "openconnect", "stunnel_5_42", "stunnel_5_57",
                                   "ss-local", "wstunnel-7_9_2"});
        // openconnect is started with the bundle's script, which the tool
        // checks is there; the script runs in-process, this one never.
        const QString script = TestBundle::path() + "/Contents/Resources/app/bin/vpnc-script";
        QVERIFY(QDir().mkpath(QFileInfo(script).path()));
        QVERIFY(TestSupport::writeFile(script, "#!/bin/sh\nexit 1\n"));
        QCOMPARE(::chmod(QFile::encodeName(script).constData(), 0755), 0);
    }

    void cleanupTestCase()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_os.reset();
    }

    void cleanup()
    {
        if (m_rig) {
            LabBackendServices::release(m_rig->backend);
            m_rig.reset();
        }
        qunsetenv("HALVOREN_WSTUNNEL_CA_FILE");
        TestSupport::clearSettings();
    }

    // OpenConnect over TLS and over DTLS: the start request's credentials
    // answer ocserv's questions, CONNECTED follows the last address
    // message, the pushed DNS servers are set, traffic flows, and a stop
    // puts routes and DNS back.
    void openConnect_data()
    {
        QTest::addColumn<bool>("tcp");
        QTest::newRow("TCP") << true;
        QTest::newRow("UDP (DTLS)") << false;
    }

    void openConnect()
    {
        QFETCH(bool, tcp);
        makeRig();
        Rig& r = *m_rig;
        LabOcServer* server = r.lab.add<LabOcServer>();
        QVERIFY2(server, qPrintable(r.lab.error()));
        const QByteArray ca = r.lab.pki().caCertificate();
        r.install = [&r, server, ca] {
            return LabConfiguration::installOpenConnect(r.configuration.path(), *server, ca);
        };
        startBackend();
        const QByteArray dnsBefore = r.standins->stateFile("services");

        const ConnectVia& via = tcp ? *ConnectVia::TCP() : *ConnectVia::UDP();
        start(QSharedPointer<OpenConnectConnectionPreferences>::create(LabConfiguration::site().toServerSiteDetails(),
                                                                       via),
              server->options().username, server->options().password);
        // CONNECTED comes after the controller's quiet delay; the test
        // shortens it instead of waiting.
        auto controller = r.backend->currentVpnProcess().dynamicCast<StartedVpnProcess>()->controller();
        auto* socket = dynamic_cast<OpenConnectManagementSocket*>(controller.data());
        QVERIFY(socket);
        QCOMPARE(ConnectedStateDelay::of(*socket).interval(), OpenConnectManagementSocket::CONNECTED_STATE_DELAY_MS);
        ConnectedStateDelay::of(*socket).setInterval(100);

        QVERIFY2(QTest::qWaitFor([&] { return connected(r.gui.calls); }, 90000), qPrintable(why()));
        const QString state = lastState(r.gui.calls);
        QVERIFY2(state.contains(TunnelLab::SERVER_ADDRESS), qPrintable(state));
        QVERIFY2(state.contains(server->tunnelPrefix()), qPrintable(state));
        QVERIFY(r.lab.pingFromClient(server->tunnelAddress()));
        const QByteArray dnsUp = r.standins->stateFile("services");
        for (const QString& dns : server->dnsServers())
            QVERIFY2(dnsUp.contains(dns.toUtf8()), dnsUp.constData());

        stop();
        checkRoutesBack();
        QTRY_COMPARE_WITH_TIMEOUT(dnsOfServices(r.standins->stateFile("services")), dnsOfServices(dnsBefore), 20000);
    }
    // WireGuard: the start request's credentials go to the lab's setup API,
    // which adds the client to the peer; ping through the interface; a stop
    // tells the setup API and removes the interface.
    void wireGuard()
    {
        makeRig();
        Rig& r = *m_rig;
        r.wireGuardRun = std::make_unique<PrivateWireGuardRun>();
        QVERIFY2(r.wireGuardRun->isValid(), qPrintable(r.wireGuardRun->error()));
        LabWireGuardPeer* peer = r.lab.add<LabWireGuardPeer>();
        QVERIFY2(peer, qPrintable(r.lab.error()));
        LabWireGuardSetupApi* api = r.lab.add<LabWireGuardSetupApi>(*peer, WG_USER, WG_PASSWORD);
        QVERIFY2(api, qPrintable(r.lab.error()));
        const QString directory = r.configuration.path();
        r.install = [api, directory] { return LabConfiguration::installWireGuard(directory, *api); };
        startBackend();
        const QByteArray dnsBefore = r.standins->stateFile("services");
        HalvorenServerSite site = HalvorenConfig::getServerSitesList().getServerSiteById("DEU-Berlin");
        QCOMPARE(site.getId(), QString("DEU-Berlin"));

        start(QSharedPointer<WireGuardConnectionPreferences>::create(site.toServerSiteDetails(),
                                                                     int(LabWireGuardSetupApi::PORT)),
              WG_USER, WG_PASSWORD);
        QVERIFY2(QTest::qWaitFor([&] { return connected(r.gui.calls); }, 90000), qPrintable(why()));
        const QString state = lastState(r.gui.calls);
        QVERIFY2(state.contains(TunnelLab::SERVER_ADDRESS), qPrintable(state));
        QCOMPARE(api->setupKeys().size(), 1);
        QVERIFY(r.lab.ipInClient({"link", "show", WG_INTERFACE}));
        QVERIFY(r.lab.pingFromClient(LabWireGuardPeer::TUNNEL_ADDRESS));

        stop();
        QTRY_COMPARE_WITH_TIMEOUT(api->teardownKeys(), api->setupKeys(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!r.lab.ipInClient({"link", "show", WG_INTERFACE}), 20000);
        checkRoutesBack();
        QTRY_COMPARE_WITH_TIMEOUT(dnsOfServices(r.standins->stateFile("services")), dnsOfServices(dnsBefore), 20000);
    }

    // OpenVPN over TCP through each stealth forwarder to the lab's server:
    // the states carry the real server's address, traffic flows, and a
    // stop ends the forwarder and takes its host route away.
    void stealth_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("program");
        QTest::newRow("stunnel") << int(Stunnel) << "stunnel_5";
        QTest::newRow("shadowsocks") << int(ShadowSocks) << "ss-local";
        QTest::newRow("websocket tunnel") << int(WsTunnel) << "wstunnel-7_9_2";
    }

    void stealth()
    {
        QFETCH(int, kind);
        QFETCH(QString, program);
        makeRig();
        Rig& r = *m_rig;
        LabOpenVpnServer::Options options;
        options.protocol = LabOpenVpnServer::TCP;
        LabOpenVpnServer* server = r.lab.add<LabOpenVpnServer>(options);
        QVERIFY2(server, qPrintable(r.lab.error()));

        LabConfiguration::Stealth stealth;
        ConnectionParameterInterface::SecureTunnelMode mode = ConnectionParameterInterface::SECURETUNNEL_NONE;
        int shadowSocksPort = 0;
        int wsPort = 0;
        switch (Stealth(kind)) {
        case Stunnel: {
            auto* peer = r.lab.add<LabStunnelServer>(*server);
            QVERIFY2(peer, qPrintable(r.lab.error()));
            stealth.stunnelPort = peer->port();
            mode = ConnectionParameterInterface::SECURETUNNEL_STUNNEL;
            break;
        }
        case ShadowSocks: {
            auto* peer = r.lab.add<LabShadowsocksServer>();
            QVERIFY2(peer, qPrintable(r.lab.error()));
            stealth.shadowSocks = {{peer->options().method, peer->port(), 60, peer->options().password}};
            shadowSocksPort = peer->port();
            mode = ConnectionParameterInterface::SECURETUNNEL_SHADOWSOCKS;
            break;
        }
        case WsTunnel: {
            auto* peer = r.lab.add<LabWebsockifyServer>(*server);
            QVERIFY2(peer, qPrintable(r.lab.error()));
            wsPort = peer->port();
            mode = ConnectionParameterInterface::SECURETUNNEL_WSSTUNNEL;
            // The client trusts the lab's CA through its environment, in
            // this test only.
            qputenv("HALVOREN_WSTUNNEL_CA_FILE", QFile::encodeName(r.lab.pki().caCertificateFile()));
            break;
        }
        }
        r.install = [&r, server, stealth] {
            return LabConfiguration::install(r.configuration.path(), nullptr, server, stealth);
        };
        startBackend();
        const QByteArray dnsBefore = r.standins->stateFile("services");

        start(LabConfiguration::openVpnPreferences(*server, mode, shadowSocksPort, wsPort), options.username,
              options.password);
        QVERIFY2(QTest::qWaitFor([&] { return connected(r.gui.calls); }, 90000), qPrintable(why()));
        const QString state = lastState(r.gui.calls);
        QVERIFY2(state.contains(TunnelLab::SERVER_ADDRESS), qPrintable(state));
        QVERIFY(helperRuns(program));
        QVERIFY(r.lab.pingFromClient(server->tunnelAddress()));

        stop();
        QTRY_VERIFY_WITH_TIMEOUT(!helperRuns(program), 20000);
        checkRoutesBack();
        QTRY_COMPARE_WITH_TIMEOUT(dnsOfServices(r.standins->stateFile("services")), dnsOfServices(dnsBefore), 20000);
    }
};

HALVOREN_BUNDLED_TEST_MAIN(TestStartRequests)
#include "tst_startrequests.moc"
