// A real WireGuard tunnel: the controller, the interface and the setup-API
// client of the application against a wireguard-go peer and a setup API in
// the lab's server namespace, with the test's thread (and what it starts:
// the set-uid tool, wireguard-go, wg, the stand-ins) in the client
// namespace and a private /run/wireguard. The handler chain is a recording
// handler that answers the password request as the credentials handler
// does.

#include "support/testsupport.h"

#include "backend/defaultroutemonitor.h"
#include "buildconfig.h"
#include "config/backendsettings.h"
#include "config/halvorenconfig.h"
#include "engines/openvpn/handlerlist.h"
#include "engines/openvpn/pushedoptions.h"
#include "engines/wireguard/macosxwireguardimpl.h"
#include "engines/wireguard/macosxwireguardinterface.h"
#include "engines/wireguard/macosxwireguardinterfacewithcustomconfig.h"
#include "engines/wireguard/wireguardinterfaceinfo.h"
#include "engines/wireguard/wireguardparser.h"
#include "engines/wireguard/wireguardpeer.h"
#include "engines/wireguard/wireguardtunnelimpl.h"
#include "fixtures/configbuilder.h"
#include "fixtures/labwireguard.h"
#include "fixtures/logcapture.h"
#include "fixtures/manualroutetimer.h"
#include "fixtures/privatewireguardrun.h"
#include "fixtures/recordinghandler.h"
#include "fixtures/testbundle.h"
#include "fixtures/tunnellab.h"
#include "model/wireguardconnectionparameters.h"
#include "platform/macos/macosxabstractionimpl.h"
#include "web/securenetworkaccessmanager.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <memory>

namespace {

// Runs the application's tunnel objects against a real peer and setup API and reads the outcome
// from the recording handler's journal, the peer's client list and the system's own view of the
// interface. initTestCase() builds the lab, the configuration and the client scope once, in that
// order, and these are shared by the tests. start() makes the objects of one connection, answers
// the first password request and starts the tunnel; stopTunnel() takes them down again. cleanup()
// then puts the API's behaviour, the MTU setting and the default route back, because the next test
// uses the same lab and interface name.
const QString USER = QStringLiteral("p7654321");
const QString PASSWORD = QStringLiteral("lab password");
// The name the tests look for with ip and wg. It has to be the one the application gives its
// interface, or interfaceExists() would report it gone at once.
const QString INTERFACE = QStringLiteral("utun705");
// Only the start of the entry, because the connected state goes on with the addresses.
const QString CONNECTED_PREFIX = QStringLiteral("state CONNECTED");
// A whole entry with its three fields empty; it is counted and also used as an expected result in
// failures_data().
const QString RECONNECTING = QStringLiteral("state RECONNECTING[cause=,localIp=,remoteIp=]");

} // namespace

// The lab's members live for the whole run, the connection's for one test function or data row.
class TestWireGuardTunnel : public QObject
{
    Q_OBJECT

    std::unique_ptr<PrivateWireGuardRun> m_wireGuardRun;
    std::unique_ptr<TunnelLab> m_lab;
    // Made by m_lab->add(), as is m_api, and not to be used once the lab is reset. Both stay null
    // where the lab cannot be built.
    LabWireGuardPeer* m_peer = nullptr;
    LabWireGuardSetupApi* m_api = nullptr;
    // While this exists, the test's thread is in the client namespace.
    std::unique_ptr<TunnelLab::ClientScope> m_client;
    // Empty until initTestCase() has worked out the path, which cleanupTestCase() takes as nothing
    // to remove.
    QString m_standinState;
    std::unique_ptr<QTemporaryDir> m_configuration;
    std::unique_ptr<SecureNetworkAccessManager> m_manager;
    std::unique_ptr<MacOSXAbstractionImpl> m_os;
    // The timer is created with a parent that may delete it, so this is a guarded pointer, checked
    // before it is fired.
    QPointer<ManualRouteTimer> m_routeTimer;

    // One connection's objects.
    QSharedPointer<VpnInterface> m_interface;
    QSharedPointer<RecordingHandler> m_recorder;
    // Built with a reference to *m_os and the raw manager pointer, so it has to be gone before
    // those two are reset in cleanupTestCase().
    std::unique_ptr<WireGuardTunnelImpl> m_tunnel;

    // A null lab means that initTestCase() found the surroundings unfit, which is reported as a
    // skip. A lab that was built but is not valid is a failure.
    void requireLab()
    {
        if (!m_lab) {
            QSKIP("needs root, the bundle's set-uid tool and network namespaces");
        }
        QVERIFY2(m_lab->isValid(), qPrintable(m_lab->error()));
        QVERIFY(m_client && m_client->isValid());
    }

    // Finds the site by its id, made of the country and the city in the configuration written by
    // initTestCase(). Without a match it returns a default-constructed site.
    HalvorenServerSite site() const
    {
        for (const HalvorenServerSite& site : HalvorenConfig::getServerSites()) {
            if (site.getId() == QLatin1String("DEU-Berlin")) {
                return site;
            }
        }
        return HalvorenServerSite();
    }

    // Builds the connection over `vpnInterface` and starts it.
    void start(QSharedPointer<VpnInterface> vpnInterface, const QString& user = USER)
    {
        m_interface = vpnInterface;
        m_recorder = QSharedPointer<RecordingHandler>::create();
        auto handlers = QSharedPointer<HandlerList>::create();
        handlers->add(m_recorder);
        QSharedPointer<ConnectionParameters> parameters(
            new WireGuardConnectionParameters(site(), LabWireGuardSetupApi::PORT, false));
        m_tunnel = std::make_unique<WireGuardTunnelImpl>(*m_os, m_interface, parameters, handlers, m_manager.get());
        // Answers only the first request. After a refusal the handler is asked again with failures
        // at 1 and stays silent, so the journal stops at "password 1" instead of sending the same
        // password in a loop. m_tunnel is looked up when the hook runs, and the hook is set before
        // startVPN().
        m_recorder->passwordHook = [this, user](int failures) {
            if (failures == 0) {
                m_tunnel->sendUsernamePassword(user, PASSWORD);
            }
        };
        m_tunnel->startVPN();
    }

    bool waitFor(const QString& entryPrefix, int count = 1, int timeoutMs = 60000)
    {
        // Counts the matching entries in the whole journal, not just new ones, so a caller waiting
        // for one more passes the old count plus one. The event loop runs meanwhile, which the
        // tunnel needs to get on.
        return QTest::qWaitFor([&] { return m_recorder->entries(entryPrefix).size() >= count; }, timeoutMs);
    }

    bool interfaceExists()
    {
        // The answer is whether the ip command succeeds in the client namespace, so it does not
        // depend on what the application believes.
        return m_lab->ipInClient({"link", "show", INTERFACE});
    }

    // The client's peer as wg shows it.
    QString clientEndpoint()
    {
        WireGuardParser parser;
        parser.parseShowInterfaceDump(INTERFACE, MacOSXWireGuardImpl().getInterfaceDump(INTERFACE));
        // An interface that is gone or has no peer yet gives an empty string, which fails the
        // comparison in the callers.
        if (parser.interfaces().isEmpty() || parser.interfaces().first()->peers().isEmpty()) {
            return QString();
        }
        const WireGuardPeer* peer = parser.interfaces().first()->peers().first();
        return QStringLiteral("%1:%2 keepalive %3")
            .arg(peer->endpoint().address().toString())
            .arg(peer->endpoint().port())
            .arg(peer->persistentKeepalive());
    }

    // Does nothing if no connection was started, so cleanup() can call it in each case. The tunnel
    // is destroyed before this class lets go of the interface and the recorder it was built with.
    void stopTunnel()
    {
        if (m_tunnel && m_tunnel->isVPNRunning()) {
            m_tunnel->sendSigTerm();
        }
        m_tunnel.reset();
        m_interface.reset();
        m_recorder.reset();
    }

private slots:
    void initTestCase()
    {
        // Returning early leaves m_lab null; requireLab() and the cleanup functions go by that.
        if (!TestBundle::isInside() || !TestBundle::hasRealTool() || !TunnelLab::unavailableReason().isEmpty()) {
            return;
        }
        // The lab's namespaces are made where the host sees them; the
        // WireGuard programs then run with a /run/wireguard of their own.
        m_lab = std::make_unique<TunnelLab>();
        QVERIFY2(m_lab->isValid(), qPrintable(m_lab->error()));
        m_wireGuardRun = std::make_unique<PrivateWireGuardRun>();
        QVERIFY2(m_wireGuardRun->isValid(), qPrintable(m_wireGuardRun->error()));
        // The peer comes first, because the setup API is constructed with a reference to it.
        m_peer = m_lab->add<LabWireGuardPeer>();
        QVERIFY2(m_peer, qPrintable(m_lab->error()));
        m_api = m_lab->add<LabWireGuardSetupApi>(*m_peer, USER, PASSWORD);
        QVERIFY2(m_api, qPrintable(m_lab->error()));

        // The stand-ins the tool runs in the client namespace change it for real.
        struct stat info = {};
        // The inode number identifies the network namespace and names the state directory: inode
        // 4026532301 would give net-4026532301.
        QVERIFY(::stat(QFile::encodeName("/run/netns/" + m_lab->clientNamespace()).constData(), &info) == 0);
        m_standinState = QStringLiteral(HALVOREN_SYSTEM_ROOT "/var/standin/net-%1").arg(static_cast<qulonglong>(info.st_ino));
        // Inode numbers can be used again, so what an earlier run may have left under this name is
        // removed first.
        QDir(m_standinState).removeRecursively();
        QVERIFY(QDir().mkpath(m_standinState));
        ::chmod(QFile::encodeName(m_standinState).constData(), 0700);
        QVERIFY(TestSupport::writeFile(m_standinState + "/apply-in-namespace", QByteArray()));

        // One WireGuard site whose server is the lab's, and trust in its
        // setup API's certificate.
        m_configuration = std::make_unique<QTemporaryDir>();
        const QByteArray json = QStringLiteral(R"({"serverSites": {"DEU": {"Berlin": {"servers": ["%1"],
                                               "ports": [%2]}}}})")
                                    .arg(TunnelLab::SERVER_ADDRESS)
                                    .arg(LabWireGuardSetupApi::PORT)
                                    .toUtf8();
        QVERIFY(TestSupport::ConfigBuilder().set("wireguard.json", json).writeDirectory(m_configuration->path()));
        QVERIFY(m_api->trust().write(m_configuration->path()));
        // Reads the directory back and writes it again, so that the trust files added by the line
        // before go through the builder too.
        QVERIFY(TestSupport::ConfigBuilder::fromDirectory(m_configuration->path()).writeDirectory(m_configuration->path()));

        // Replaces the route monitor's timer with one the test fires by hand, and remembers the
        // latest one. It has to be in place before a tunnel creates its monitor, and it captures
        // this, so cleanupTestCase() takes it out again.
        DefaultRouteMonitorTimer::setFactory([this](QObject* parent) {
            auto* timer = new ManualRouteTimer(parent);
            m_routeTimer = timer;
            return timer;
        });
        // From here on the test is the client.
        m_client = std::make_unique<TunnelLab::ClientScope>(*m_lab);
        QVERIFY2(m_client->isValid(), qPrintable(m_client->error()));
        // Made after the scope was entered, so that threads and processes started from here
        // inherit the client namespace.
        m_manager = std::make_unique<SecureNetworkAccessManager>();
        m_os = std::make_unique<MacOSXAbstractionImpl>();
    }

    // Runs after each test function and each data row, also after a failed one, so it may find a
    // tunnel still running.
    void cleanup()
    {
        stopTunnel();
        BackendSettings().setWireGuardMTUSize(0);
        if (m_api) {
            m_api->setSetupBehaviour(LabWireGuardSetupApi::Behaviour::Accept);
            m_api->setReAuthBehaviour(LabWireGuardSetupApi::Behaviour::Accept);
            m_api->setCertificate(LabWireGuardSetupApi::Certificate::Pinned);
            m_api->service().clearLog();
        }
        if (m_lab && m_lab->isValid()) {
            // Needed after recovers(), which points the default route at a second address.
            m_lab->setClientDefaultRoute(TunnelLab::SERVER_ADDRESS);
            // The next test creates an interface of the same name and must not find the old one.
            QTRY_VERIFY_WITH_TIMEOUT(!interfaceExists(), 20000);
        }
    }

    // Takes things down in reverse: the objects made in the client namespace first, then the
    // scope, and the lab with its namespaces last.
    void cleanupTestCase()
    {
        DefaultRouteMonitorTimer::setFactory({});
        m_os.reset();
        m_manager.reset();
        m_client.reset();
        m_wireGuardRun.reset();
        m_lab.reset();
        if (!m_standinState.isEmpty()) {
            QDir(m_standinState).removeRecursively();
        }
    }

    // Start to connected over the real tunnel, traffic, and the stop.
    void connectsAndStops()
    {
        requireLab();
        // Set before the start, since the interface is created with it; the link's "mtu 1380" is
        // checked further down.
        BackendSettings().setWireGuardMTUSize(1380);
        start(MacOSXWireGuardInterface::createInterfaceForceDynamicIp(*m_os));
        QVERIFY2(waitFor(CONNECTED_PREFIX), qPrintable(m_recorder->journal.join('\n')));

        const QStringList journal = m_recorder->journal;
        // These five come in a fixed order. What follows up to "up" is not compared, so the second
        // part is found by searching for that entry.
        QCOMPARE(journal.mid(0, 5),
                 (QStringList{"connected", QStringLiteral("remote %1 1443 UNDEFINED").arg(TunnelLab::SERVER_ADDRESS),
                              "prepare", "started", "password 0"}));
        const qsizetype up = journal.indexOf("up");
        // Nine entries in a row, so an extra or missing state fails here. The tunnel's address
        // stands in the cause field of ASSIGN_IP and only moves to localIp with CONNECTED.
        QCOMPARE(journal.mid(up, 9),
                 (QStringList{"up", "state CONNECTING[cause=,localIp=,remoteIp=]", "state WAIT[cause=,localIp=,remoteIp=]",
                              "state AUTH[cause=,localIp=,remoteIp=]", "state GET_CONFIG[cause=,localIp=,remoteIp=]",
                              "state ASSIGN_IP[cause=10.201.0.2,localIp=,remoteIp=]",
                              "state ADD_ROUTES[cause=,localIp=,remoteIp=]", "tls  ",
                              "state CONNECTED[cause=,localIp=10.201.0.2,remoteIp=" + TunnelLab::SERVER_ADDRESS + "]"}));
        const PushedOptions options = m_recorder->upOptions.first();
        QCOMPARE(options.getOption("route_vpn_gateway"), LabWireGuardPeer::TUNNEL_ADDRESS);
        QCOMPARE(options.getOption("foreign_option_1"), "dhcp-option DNS " + LabWireGuardPeer::TUNNEL_ADDRESS);

        // The public site asks for a dynamic address, with the exact form.
        // (A machine under load may miss the first handshake's wait and set
        // up once more, with the same key.)
        const QList<ServiceFixture::Request> setups = m_api->service().requests("/api/v1/setup-dynamic");
        QVERIFY(!setups.isEmpty());
        const QString key = m_api->setupKeys().first();
        // A 32-byte key in Base64: 11 groups of 4 characters, padding included, make 44.
        QCOMPARE(key.size(), 44);
        // The slash and the equals sign stay as they are, while a plus becomes %2B, since in a
        // query it could be read as a space. The leading question mark and the trailing HTTP/1.1
        // show that there are no other parameters.
        const QByteArray query = "?public-key=" + QUrl::toPercentEncoding(key, "-/=", "+") + "&preferred-port=1443 HTTP/1.1";
        QVERIFY2(setups.first().head.contains(query), setups.first().head.constData());
        // Exactly one client: setting up again with the same key must not leave a second one at
        // the peer.
        QCOMPARE(m_peer->clients(), QStringList{key});

        // The endpoint is the server asked, not the one the answer names.
        QCOMPARE(clientEndpoint(), TunnelLab::SERVER_ADDRESS + QStringLiteral(":51820 keepalive 15"));
        QByteArray link;
        QVERIFY(m_lab->ipInClient({"link", "show", INTERFACE}, &link));
        QVERIFY2(link.contains("mtu 1380"), link.constData());
        QVERIFY(m_lab->pingFromClient(LabWireGuardPeer::TUNNEL_ADDRESS));

        // The counters grow with each 3-second refresh.
        QVERIFY(waitFor("bytecount", 1, 20000));
        // Counted before the second ping, so that the wait asks for a refresh beyond those already
        // in the journal.
        const qsizetype before = m_recorder->entries("bytecount").size();
        QVERIFY(m_lab->pingFromClient(LabWireGuardPeer::TUNNEL_ADDRESS));
        QVERIFY(waitFor("bytecount", before + 1, 20000));
        const QStringList counts = m_recorder->entries("bytecount");
        // The second word of the entry, the first of its counters. For "bytecount 148 92" this
        // would be 148.
        const qulonglong first = counts.first().section(' ', 1, 1).toULongLong();
        const qulonglong last = counts.last().section(' ', 1, 1).toULongLong();
        QVERIFY2(first > 0 && last > first, qPrintable(counts.join(',')));

        // The stop tells the setup API (no credentials, no port) and takes
        // the interface away.
        m_recorder->journal.clear();
        // The journal was emptied just before, so only the stop's entries are compared. They have
        // to be there when sendSigTerm() returns, whereas the teardown request is sent on its own
        // and has to be waited for.
        m_tunnel->sendSigTerm();
        QCOMPARE(m_recorder->journal, (QStringList{"disconnected", "terminated"}));
        // The whole list is compared, so a second teardown for the key would show as well.
        QVERIFY(QTest::qWaitFor([&] { return m_api->teardownKeys() == QStringList{key}; }, 30000));
        const ServiceFixture::Request teardown = m_api->service().requests("/api/v1/teardown").first();
        QVERIFY(!teardown.hasHeader("Authorization"));
        QVERIFY(!teardown.query.hasQueryItem("preferred-port"));
        QTRY_VERIFY_WITH_TIMEOUT(!interfaceExists(), 20000);
        // The peer forgets the client only after the setup API has handled the teardown, hence
        // another wait.
        QTRY_VERIFY_WITH_TIMEOUT(m_peer->clients().isEmpty(), 20000);
    }

    // A user's own file connects to the peer without any server contact.
    void userConfigurationConnects()
    {
        requireLab();
        QByteArray privateKey;
        QByteArray publicKey;
        QVERIFY(m_peer->wg({"genkey"}, &privateKey));
        // wg pubkey reads the private key from its input. Both outputs end in a line break, which
        // is trimmed off where they are used.
        QVERIFY(m_peer->wg({"pubkey"}, &publicKey, privateKey));
        // With no setup request the peer would not know this key, so the test registers it by hand
        // and removes it at the end.
        QVERIFY(m_peer->addClient(QString::fromLatin1(publicKey.trimmed()), LabWireGuardPeer::CLIENT_TUNNEL_ADDRESS));
        // The file asks for a keep-alive of 40, while the running interface has to show 15, so the
        // comparison below can tell which of the two was used.
        const QString text = QStringLiteral("[Interface]\nPrivateKey = %1\nAddress = %2/24\n\n[Peer]\nPublicKey = %3\n"
                                            "AllowedIPs = 10.201.0.0/24\nEndpoint = %4:%5\nPersistentKeepalive = 40\n")
                                 .arg(QString::fromLatin1(privateKey.trimmed()), LabWireGuardPeer::CLIENT_TUNNEL_ADDRESS,
                                      m_peer->publicKey(), TunnelLab::SERVER_ADDRESS)
                                 .arg(LabWireGuardPeer::LISTEN_PORT);
        start(QSharedPointer<VpnInterface>(
                  new MacOSXWireGuardInterfaceWithCustomConfig(*m_os, WireGuardConfig("DEU", "lab", text))),
              QString());
        const int connectionsBefore = m_api->service().connectionCount();
        QVERIFY2(waitFor(CONNECTED_PREFIX), qPrintable(m_recorder->journal.join('\n')));
        // Its own address stands in for the gateway; the keep-alive is ours.
        QCOMPARE(m_recorder->upOptions.first().getOption("route_vpn_gateway"), LabWireGuardPeer::CLIENT_TUNNEL_ADDRESS);
        QCOMPARE(clientEndpoint(), TunnelLab::SERVER_ADDRESS + QStringLiteral(":51820 keepalive 15"));
        QVERIFY(m_lab->pingFromClient(LabWireGuardPeer::TUNNEL_ADDRESS));
        m_tunnel->sendSigTerm();
        QTRY_VERIFY_WITH_TIMEOUT(!interfaceExists(), 20000);
        // Compared after the stop, so this covers the teardown as well: stopping a user's own
        // configuration must not contact the setup API either.
        QCOMPARE(m_api->service().connectionCount(), connectionsBefore);
        QVERIFY(m_peer->removeClient(QString::fromLatin1(publicKey.trimmed())));
    }

    // What the setup API or its certificate does decides the road taken.
    void failures_data()
    {
        // The enums travel as int, which needs no type registration for the test data, and are
        // cast back in failures(). The expected text is matched as the start of a journal entry.
        QTest::addColumn<int>("behaviour");
        QTest::addColumn<int>("certificate");
        QTest::addColumn<QString>("expected");
        using B = LabWireGuardSetupApi::Behaviour;
        using C = LabWireGuardSetupApi::Certificate;
        // A refusal leads to a new password request that counts one failure.
        QTest::newRow("401") << int(B::Unauthorized) << int(C::Pinned) << "password 1";
        QTest::newRow("error object") << int(B::ErrorObject) << int(C::Pinned) << RECONNECTING;
        // A certificate chain that does not verify ends the connection for good, whereas a good
        // chain with the wrong pin, in the row below, only leads to another attempt.
        QTest::newRow("chain fails") << int(B::Accept) << int(C::ChainFails)
                                     << "fatal WireGuard: Could not connect to VPN Server: SSL Handshake Failure";
        QTest::newRow("pin fails") << int(B::Accept) << int(C::NotPinned) << RECONNECTING;
        QTest::newRow("missing key") << int(B::MissingServerKey) << int(C::Pinned)
                                     << "fatal WireGuard: Server Response is not valid. Error: Server Public Key "
                                        "missing in Response";
    }

    void failures()
    {
        requireLab();
        QFETCH(int, behaviour);
        QFETCH(int, certificate);
        QFETCH(QString, expected);
        // The API has to misbehave before the start, because the first setup request already
        // decides the outcome.
        m_api->setSetupBehaviour(LabWireGuardSetupApi::Behaviour(behaviour));
        m_api->setCertificate(LabWireGuardSetupApi::Certificate(certificate));
        const int connectionsBefore = m_api->service().connectionCount();
        start(MacOSXWireGuardInterface::createInterface(*m_os));
        // The cast holds because createInterface() made this interface two lines above. The key is
        // read now, to be looked up after the tunnel has ended.
        const QString key =
            QString::fromLatin1(static_cast<MacOSXWireGuardInterface*>(m_interface.data())->getWireGuardPublicKey());
        QCOMPARE(key.size(), 44);
        QVERIFY2(waitFor(expected), qPrintable(m_recorder->journal.join('\n')));
        // Two connections more than before the start are the first attempt and at least one
        // repeat, and none of them may have ended in a fatal entry.
        if (expected == RECONNECTING) {
            // About a second later the setup goes out again, without limit.
            QVERIFY(QTest::qWaitFor([&] { return m_api->service().connectionCount() >= connectionsBefore + 2; }, 30000));
            QVERIFY(m_recorder->entries("fatal").isEmpty());
        }
        // A fatal error ends with the same two entries as a stop by the user, and the interface is
        // taken away as well.
        if (expected.startsWith("fatal")) {
            QCOMPARE(m_recorder->journal.mid(m_recorder->journal.size() - 2), (QStringList{"disconnected", "terminated"}));
            QTRY_VERIFY_WITH_TIMEOUT(!interfaceExists(), 20000);
            // Leaves time for a teardown to arrive before its absence is checked. No client was
            // set up, so there is nothing to tear down.
            QTest::qWait(300);
            QVERIFY(!m_api->teardownKeys().contains(key));
        }
    }

    // The interface deleted from outside is made anew and the tunnel comes
    // back; so it does after a change of the default route.
    void recovers()
    {
        requireLab();
        start(MacOSXWireGuardInterface::createInterface(*m_os));
        QVERIFY2(waitFor(CONNECTED_PREFIX), qPrintable(m_recorder->journal.join('\n')));

        // Deleted behind the application's back with the ip command, so the tunnel has to notice
        // the loss by itself.
        QVERIFY(m_lab->ipInClient({"link", "del", INTERFACE}));
        // Two in total: the connect from the start and the one after the interface was made anew.
        QVERIFY2(waitFor(CONNECTED_PREFIX, 2, 60000), qPrintable(m_recorder->journal.join('\n')));
        // At least one, because a slow machine may need more than one attempt.
        QVERIFY(m_recorder->count(RECONNECTING) >= 1);
        QVERIFY(m_lab->pingFromClient(LabWireGuardPeer::TUNNEL_ADDRESS));

        // The address has to exist on the server's side before the default route points to it, or
        // the client would have no way out.
        QVERIFY(m_lab->addServerAddress(QStringLiteral("10.200.0.3")));
        QVERIFY(m_lab->setClientDefaultRoute(QStringLiteral("10.200.0.3")));
        // An active timer shows that the route monitor is watching.
        QVERIFY(m_routeTimer && m_routeTimer->isActive());
        // Both counts are taken just before firing, so the reconnects caused by the deleted
        // interface are left out.
        const int reconnects = m_recorder->count(RECONNECTING);
        const int connects = int(m_recorder->entries(CONNECTED_PREFIX).size());
        m_routeTimer->fire();
        // Compared without a wait: the monitor checks the route and starts the reconnect within
        // fire(), and exactly once.
        QCOMPARE(m_recorder->count(RECONNECTING), reconnects + 1);
        QVERIFY2(waitFor(CONNECTED_PREFIX, connects + 1, 60000), qPrintable(m_recorder->journal.join('\n')));
        QVERIFY(m_lab->pingFromClient(LabWireGuardPeer::TUNNEL_ADDRESS));
    }
};

HALVOREN_BUNDLED_TEST_MAIN(TestWireGuardTunnel)

#include "tst_wireguardtunnel.moc"
