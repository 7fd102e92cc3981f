// The WireGuard tunnel controller against its collaborators: a VPN
// interface that records what it is asked and answers as told, the
// handler list with a recording handler, the setup API's outcomes given
// through the callbacks the interface was handed, and time moved through
// the back end's clock and a default-route timer of the test's own. The
// connectivity check asks the service fixture on 127.0.0.1.

#include "support/testsupport.h"

#include "backend/backendclock.h"
#include "backend/defaultroutemonitor.h"
#include "config/backendsettings.h"
#include "config/halvorenconfig.h"
#include "engines/openvpn/handlerlist.h"
#include "engines/openvpn/pushedoptions.h"
#include "engines/openvpn/remote.h"
#include "engines/wireguard/wireguardapicallbacks.h"
#include "engines/wireguard/wireguardcommand.h"
#include "engines/wireguard/wireguardtunnelimpl.h"
#include "fixtures/configbuilder.h"
#include "fixtures/logcapture.h"
#include "fixtures/manualbackendclock.h"
#include "fixtures/manualroutetimer.h"
#include "fixtures/manualwebclock.h"
#include "fixtures/neutralosabstraction.h"
#include "fixtures/recordinghandler.h"
#include "fixtures/servicefixture.h"
#include "fixtures/servicetrust.h"
#include "model/wireguardconnectionparameters.h"
#include "platform/macos/nullvpninterface.h"
#include "web/credentialsstore.h"
#include "web/securenetworkaccessmanager.h"

#include <QPointer>
#include <QTemporaryDir>

#include <memory>
#include <optional>

namespace {

// Berlin's server as the configuration names it, and the address the
// chain's pool handler puts in its place.
const QString SERVER_NAME = QStringLiteral("wg-berlin.example");
const QString SERVER = QStringLiteral("127.0.0.2");
// Differs from SERVER, so a request that reaches the fixture was meant for the other server and
// not for the one connected to.
const QString OTHER_SERVER = QStringLiteral("127.0.0.1");
const QString USER = QStringLiteral("p1234567");
const QString PASSWORD = QStringLiteral("secret");

// A VPN interface that records each WireGuard step and answers as told.
class FakeInterface : public NullVpnInterface
{
public:
    // One entry per recorded call, in call order, with the arguments spelled into the text. Tests
    // compare the list as a whole, so a changed text here has to change in their expectations too.
    // The polled questions (up, handshake, transfer bytes) are left out, or every refresh tick
    // would disturb those comparisons.
    QStringList calls;
    // Borrowed, not owned: the tests call through it to play the setup API's part. Null until a
    // controller has been built on this interface.
    WireGuardApiCallbacks* callbacks = nullptr;
    // What the controller is told about the interface; a reset overwrites it with resetWorks.
    bool up = true;
    // This flag and the three below only choose the returned value; the call is recorded whether
    // it succeeds or not.
    bool resetWorks = true;
    bool mtuWorks = true;
    bool removePeersWorks = true;
    bool peerWorks = true;
    // Age in seconds of the last handshake on the back end's clock; none:
    // no handshake yet.
    std::optional<int> handshakeAge;
    // Counted apart from calls, since the wait for a handshake can ask 51 times for a single
    // setup.
    int handshakeQuestions = 0;
    unsigned long long received = 0;
    unsigned long long sent = 0;

    bool isNullVpnInterface() override { return false; }
    void setWireGuardApi(QNetworkAccessManager*, WireGuardApiCallbacks* api) override
    {
        callbacks = api;
        calls << "api";
    }
    bool areCredentialsNeeded() override { return true; }
    void tearDownWireGuardConnection() override { calls << "teardown"; }
    void setUpWireGuardConnection(const QString& user, const QString& password) override
    {
        calls << "setup " + user + " " + password;
    }
    void refreshWireGuardConnection(const QString& user, const QString& password) override
    {
        calls << "reauth " + user + " " + password;
    }
    void setWireGuardRemote(QString host, int port) override
    {
        calls << QStringLiteral("remote %1 %2").arg(host).arg(port);
    }
    bool resetWireGuardInterface() override
    {
        calls << "reset";
        // A failed reset leaves the interface down, so the next refresh tick finds it missing
        // again.
        up = resetWorks;
        return resetWorks;
    }
    void setVPNInterfaceIPV4AddressAndGateway(const QString& name, const QHostAddress& address,
                                              const QHostAddress& netmask, const QHostAddress& gateway) override
    {
        calls << QStringLiteral("address %1 %2 %3 %4")
                     .arg(name, address.toString(), netmask.toString(), gateway.toString());
    }
    bool setWireGuardPeer(const QString& key, const QString& presharedKey, const QList<QHostAddress>& allowedIps,
                          QList<int> prefixes, const QHostAddress& endpoint, int port, int keepAlive) override
    {
        QStringList allowed;
        for (int i = 0; i < allowedIps.size(); ++i) {
            // value(i) yields 0 where prefixes is shorter than allowedIps, so a missing prefix
            // shows up as "/0" instead of reading past the end of the list.
            allowed << allowedIps.at(i).toString() + "/" + QString::number(prefixes.value(i));
        }
        calls << QStringLiteral("peer %1 [%2] %3 %4:%5 %6")
                     .arg(key, presharedKey, allowed.join(','), endpoint.toString())
                     .arg(port)
                     .arg(keepAlive);
        return peerWorks;
    }
    bool removeAllWireGuardPeers() override
    {
        calls << "removePeers";
        return removePeersWorks;
    }
    bool isWireGuardInterfaceUp() override { return up; }
    bool removeWireGuardInterface() override
    {
        calls << "remove";
        return true;
    }
    VpnDateTime getWireGuardLatestHandShake() override
    {
        ++handshakeQuestions;
        // Returned as constructed while handshakeAge is empty, which is how the controller learns
        // that there was no handshake yet.
        VpnDateTime handshake;
        if (handshakeAge) {
            // Worked out anew at each question from the current time, so the age stays constant
            // however far a test moves the clock. With an age of 1 a tunnel stays fresh through
            // the 30 minutes up to a re-authentication.
            handshake.setDate(BackendClock::current().now().addSecs(-*handshakeAge));
        }
        return handshake;
    }
    ByteCount getWireGuardTransferBytes() override { return ByteCount(received, sent); }
    QString getInterfaceName() override { return QStringLiteral("utun705"); }
    bool setWireGuardMtu(int mtu) override
    {
        calls << QStringLiteral("mtu %1").arg(mtu);
        return mtuWorks;
    }
};

WireGuardSetupResponse answer(const QList<QHostAddress>& dns = {QHostAddress("10.14.0.1"), QHostAddress("10.14.0.2")})
{
    return WireGuardSetupResponse(QByteArray("SERVERKEY="), QByteArray(), QHostAddress("10.14.0.7"),
                                  QHostAddress("255.255.0.0"), QHostAddress("10.14.0.1"),
                                  QStringLiteral("203.0.113.99"), 51820, dns, {QHostAddress("0.0.0.0")}, {0});
}

} // namespace

// Qt Test calls init() and cleanup() around each test function and each of its data rows, so every
// row gets a tunnel, clocks and a recorder of its own. Apart from the connectivity check, which
// waits for real replies, the tests drive everything by direct calls and by moving m_time, and can
// compare results right after each step.
class TestWireGuardTunnelImpl : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // The controller's timers; the web clock watches the replies.
    std::unique_ptr<ManualBackendClock> m_time;
    std::unique_ptr<ManualWebClock> m_clock;
    // The tunnel gets this as a raw pointer, so it has to outlive m_tunnel.
    std::unique_ptr<SecureNetworkAccessManager> m_manager;
    std::unique_ptr<ServiceFixture> m_service;
    NeutralOsAbstraction m_os;
    QSharedPointer<FakeInterface> m_interface;
    QSharedPointer<RecordingHandler> m_recorder;
    // The factory hands the timer to the route monitor, with the parent it was given, so the test
    // does not own it. QPointer turns null if the timer is deleted, where a raw pointer would
    // dangle.
    QPointer<ManualRouteTimer> m_routeTimer;
    std::unique_ptr<WireGuardTunnelImpl> m_tunnel;

    // Two public WireGuard sites on the fixture's port: Berlin, the one
    // connected to, and Paris (OTHER_SERVER, the fixture). The address pool
    // of the connectivity check knows Paris's address only.
    void install()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        // The two names fill %1 and %2 in one call; the port then replaces both occurrences of %3,
        // so the two sites share the fixture's port.
        const QByteArray json = QStringLiteral(R"({"serverSites": {
            "DEU": {"Berlin": {"servers": ["%1"], "ports": [%3]}},
            "FRA": {"Paris": {"servers": ["%2"], "ports": [%3]}}}})")
                                    .arg(SERVER_NAME, OTHER_SERVER)
                                    .arg(m_service->port())
                                    .toUtf8();
        QVERIFY(TestSupport::ConfigBuilder().set("wireguard.json", json).writeDirectory(m_dir->path()));
        QVERIFY(ServiceTrust::pinService(m_dir->path()));
    }

    HalvorenServerSite berlin() const
    {
        for (const HalvorenServerSite& site : HalvorenConfig::getServerSites()) {
            // The id is the country key and the city name of the JSON above, joined by a hyphen.
            if (site.getId() == QLatin1String("DEU-Berlin")) {
                return site;
            }
        }
        // With no match the caller gets a default-built site instead of an error; a tunnel made
        // from it would fail the expectations on remoteEntry().
        return HalvorenServerSite();
    }

    // Both hooks answer at once, from within the controller's own call, so server pick and
    // password request are over before that call returns. They can be set after the tunnel is
    // built because building it asks the handlers nothing.
    void makeTunnel()
    {
        auto handlers = QSharedPointer<HandlerList>::create();
        handlers->add(m_recorder);
        QSharedPointer<ConnectionParameters> parameters(
            new WireGuardConnectionParameters(berlin(), m_service->port(), false));
        m_tunnel = std::make_unique<WireGuardTunnelImpl>(m_os, m_interface, parameters, handlers, m_manager.get());
        // The chain's credentials handler answers the password request.
        m_recorder->passwordHook = [this](int) { m_tunnel->sendUsernamePassword(USER, PASSWORD); };
        // The pool handler answers the server pick with an address.
        m_recorder->remoteHook = [](Remote& remote) { remote.setHost(SERVER); };
    }

    // Start, server pick, credentials: the setup request is out.
    void start()
    {
        // startVPN only begins a delay; the pick, the password request and the setup request all
        // happen while the clock is advanced over it.
        m_tunnel->startVPN();
        m_time->advance(WireGuardTunnelImpl::START_DELAY_MS);
    }

    // ... and an accepted answer with a handshake at once.
    void connectTunnel(const WireGuardSetupResponse& response = answer())
    {
        start();
        // Has to be set before the answer is given: the first handshake check runs inside
        // onSetUpFinished. Set later, the tunnel would stay unconnected until the next check, 100
        // ms on.
        m_interface->handshakeAge = 1;
        m_interface->callbacks->onSetUpFinished(response);
    }

    QString remoteEntry() const
    {
        // The journal shows the configured name although the interface is given SERVER, the
        // address the hook writes into the remote.
        return QStringLiteral("remote %1 %2 UNDEFINED").arg(SERVER_NAME).arg(m_service->port());
    }

    static QStringList connectedStates(const QString& server)
    {
        // Nine entries; handshakeWait cuts exactly that many off the journal, so the two must
        // change together. The tunnel address stands in the cause field of ASSIGN_IP but in
        // localIp of CONNECTED.
        return {"up",
                "state CONNECTING[cause=,localIp=,remoteIp=]",
                "state WAIT[cause=,localIp=,remoteIp=]",
                "state AUTH[cause=,localIp=,remoteIp=]",
                "state GET_CONFIG[cause=,localIp=,remoteIp=]",
                "state ASSIGN_IP[cause=10.14.0.7,localIp=,remoteIp=]",
                "state ADD_ROUTES[cause=,localIp=,remoteIp=]",
                "tls  ",
                "state CONNECTED[cause=,localIp=10.14.0.7,remoteIp=" + server + "]"};
    }

private slots:
    void init()
    {
        // The clocks come first because the tunnel's timers, built last, run on them.
        m_time = std::make_unique<ManualBackendClock>();
        m_clock = std::make_unique<ManualWebClock>();
        m_service = std::make_unique<ServiceFixture>();
        QVERIFY(m_service->listen());
        m_service->route("GET", ServiceFixture::SERVER_WHATISMYIP_PATH, ServiceFixture::Response::text("10.14.0.7"));
        install();
        m_manager = std::make_unique<SecureNetworkAccessManager>();
        // Must be in place before makeTunnel(), because the route timer is already running once
        // the controller is built.
        DefaultRouteMonitorTimer::setFactory([this](QObject* parent) {
            auto* timer = new ManualRouteTimer(parent);
            m_routeTimer = timer;
            return timer;
        });
        m_interface = QSharedPointer<FakeInterface>::create();
        m_recorder = QSharedPointer<RecordingHandler>::create();
        // Zero means that the MTU is left alone. Writing it for each row keeps a value set by
        // another test, such as 1400, from adding an "mtu" step here.
        BackendSettings().setWireGuardMTUSize(0);
        makeTunnel();
    }

    void cleanup()
    {
        // The tunnel goes first, while the manager, the recorder and the clocks it works with
        // still exist; the rest follows roughly in the reverse order of init().
        m_tunnel.reset();
        m_recorder.reset();
        m_interface.reset();
        // The factory captured this test object, so it is taken out before the members it writes
        // to are gone.
        DefaultRouteMonitorTimer::setFactory({});
        m_manager.reset();
        m_service.reset();
        m_clock.reset();
        m_time.reset();
        m_dir.reset();
        // The store is reached through static functions and outlives the tunnel; without this the
        // next row would start with credentials already kept.
        CredentialsStore::clearUsernamePassword();
    }

    // Built: the interface has the controller as its setup API's receiver,
    // and the default route is watched before anything starts.
    void construction()
    {
        // This first entry stays in the list, which is why startToConnected skips it with mid(1).
        QCOMPARE(m_interface->calls, QStringList{"api"});
        QVERIFY(m_interface->callbacks);
        QVERIFY(m_routeTimer && m_routeTimer->isActive());
        QCOMPARE(m_routeTimer->interval(), 5000);
        QVERIFY(!m_tunnel->isVPNRunning());
        QVERIFY(m_recorder->journal.isEmpty());
    }

    // From the start to connected, in the order an OpenVPN process would
    // cause; the endpoint is the server asked, not the answer's.
    void startToConnected_data()
    {
        QTest::addColumn<int>("mtu");
        QTest::addColumn<QList<QHostAddress>>("dns");
        QTest::newRow("two DNS servers, MTU untouched") << 0
                                                        << QList<QHostAddress>{QHostAddress("10.14.0.1"),
                                                                               QHostAddress("10.14.0.2")};
        QTest::newRow("no DNS server, MTU 1380") << 1380 << QList<QHostAddress>{};
    }

    void startToConnected()
    {
        QFETCH(int, mtu);
        QFETCH(QList<QHostAddress>, dns);
        // Set after the tunnel was built and still honoured, so the controller reads the size when
        // it sets the interface up.
        BackendSettings().setWireGuardMTUSize(mtu);

        m_tunnel->startVPN();
        // The tunnel counts as running from the call on, before the start delay has passed and
        // before a handler has heard of it.
        QVERIFY(m_tunnel->isVPNRunning());
        // One millisecond short, then the last one: this pair of steps pins a delay exactly, and
        // later tests use it the same way.
        m_time->advance(WireGuardTunnelImpl::START_DELAY_MS - 1);
        QVERIFY(m_recorder->journal.isEmpty());
        m_time->advance(1);
        // The remote is picked before the password is asked for. The 0 marks a first request;
        // after a refusal setupRefusedFailedOrUntrusted sees a 1.
        QCOMPARE(m_recorder->journal, (QStringList{"connected", remoteEntry(), "prepare", "started", "password 0"}));
        QCOMPARE(m_interface->calls.mid(1), (QStringList{QStringLiteral("remote %1 %2").arg(SERVER).arg(m_service->port()),
                                                         "setup " + USER + " " + PASSWORD}));
        QCOMPARE(CredentialsStore::getUsername(), USER);
        QCOMPARE(CredentialsStore::getPassword(), PASSWORD);

        m_recorder->journal.clear();
        m_interface->calls.clear();
        m_interface->handshakeAge = 0;
        m_interface->callbacks->onSetUpFinished(answer(dns));

        QStringList steps;
        // The MTU step is expected only for a size other than 0, and ahead of the address. Old
        // peers are removed before the new one is added.
        if (mtu != 0) {
            steps << QStringLiteral("mtu %1").arg(mtu);
        }
        steps << "address WireGuard 10.14.0.7 255.255.0.0 10.14.0.1" << "removePeers"
              << QStringLiteral("peer SERVERKEY= [] 0.0.0.0/0 %1:51820 15").arg(SERVER);
        QCOMPARE(m_interface->calls, steps);
        // No time has passed since the answer: with a handshake present, the whole way to
        // CONNECTED runs inside the callback.
        QCOMPARE(m_recorder->journal, connectedStates(SERVER));

        const PushedOptions options = m_recorder->upOptions.first();
        QCOMPARE(options.getOption("route_vpn_gateway"), QStringLiteral("10.14.0.1"));
        // One option for the gateway and one per DNS server: 3 for the two-server row, 1 for the
        // row without any.
        QCOMPARE(options.getOptions().size(), 1 + dns.size());
        for (int i = 0; i < dns.size(); ++i) {
            QCOMPARE(options.getOption(QStringLiteral("foreign_option_%1").arg(i + 1)),
                     "dhcp-option DNS " + dns.at(i).toString());
        }
        // The refresh and re-authentication timers run.
        QCOMPARE(m_time->activeTimerCount(), 2);
    }

    // The first handshake is waited for: one check and 50 more, 100 ms
    // apart; without one the 51st check picks a server anew.
    void handshakeWait_data()
    {
        QTest::addColumn<int>("arrivesAtCheck"); // 0: never
        QTest::newRow("second check") << 2;
        QTest::newRow("last check") << 51;
        // The loop over the checks begins at 2, so 0 matches none of them and the handshake stays
        // away.
        QTest::newRow("never") << 0;
    }

    void handshakeWait()
    {
        QFETCH(int, arrivesAtCheck);
        start();
        m_recorder->journal.clear();
        m_interface->callbacks->onSetUpFinished(answer());
        // The first check takes place within the callback, before the clock moves.
        QCOMPARE(m_interface->handshakeQuestions, 1);
        // Checks 2 to 51 are the 50 repeats; at 100 ms each, a tunnel without a handshake is given
        // up after 5 seconds.
        for (int check = 2; check <= 51; ++check) {
            if (check == arrivesAtCheck) {
                // Set before the clock moves, so that this very check is the first one to see a
                // handshake.
                m_interface->handshakeAge = 0;
            }
            m_time->advance(WireGuardTunnelImpl::HANDSHAKE_CHECK_DELAY_MS - 1);
            QCOMPARE(m_interface->handshakeQuestions, check - 1);
            m_time->advance(1);
            QCOMPARE(m_interface->handshakeQuestions, check);
            if (check == arrivesAtCheck) {
                break;
            }
        }
        // Connected: only the 3-second refresh asks from now on.
        m_time->advance(10000);
        // Ten seconds hold three refresh ticks, at 3, 6 and 9 s: a handshake at check 2 makes 5
        // questions, one at check 51 makes 54. Without a handshake the count stays at 51, because
        // the new setup request gets no answer and so no checks begin.
        QCOMPARE(m_interface->handshakeQuestions, arrivesAtCheck ? arrivesAtCheck + 3 : 51);
        if (arrivesAtCheck) {
            // Only the first nine entries are compared, since the refresh ticks have added traffic
            // counts behind them.
            QCOMPARE(m_recorder->journal.mid(0, 9), connectedStates(SERVER));
            QCOMPARE(m_recorder->count("up"), 1);
        } else {
            QCOMPARE(m_recorder->journal, (QStringList{"state RECONNECTING[cause=,localIp=,remoteIp=]", remoteEntry()}));
            // A reconnect sends the kept credentials again, without asking.
            QCOMPARE(m_interface->calls.last(), "setup " + USER + " " + PASSWORD);
        }
    }

    // Every 3 s: the traffic counters, the interface and the handshake's age.
    void refresh_data()
    {
        QTest::addColumn<int>("age");
        QTest::addColumn<bool>("reconnects");
        // The limit itself is still accepted: a handshake 180 s old keeps the tunnel, one second
        // more makes it reconnect.
        QTest::newRow("180 s") << 180 << false;
        QTest::newRow("181 s") << 181 << true;
    }

    void refresh()
    {
        QFETCH(int, age);
        QFETCH(bool, reconnects);
        connectTunnel();
        m_recorder->journal.clear();
        m_interface->received = 1000;
        m_interface->sent = 200;
        m_time->advance(WireGuardTunnelImpl::REFRESH_INTERVAL_MS);
        QCOMPARE(m_recorder->journal, QStringList{"bytecount 1000 200"});
        // Only one counter changes. The next entry is expected to read 3000 and not 2000, so
        // totals are passed on, not differences.
        m_interface->received = 3000;
        m_interface->handshakeAge = age;
        LogCapture log;
        m_time->advance(WireGuardTunnelImpl::REFRESH_INTERVAL_MS);
        QCOMPARE(m_recorder->journal.at(1), QStringLiteral("bytecount 3000 200"));
        QCOMPARE(log.matching("Last connection is old, reconnecting").size(), reconnects ? 1 : 0);
        QCOMPARE(m_recorder->count("state RECONNECTING[cause=,localIp=,remoteIp=]"), reconnects ? 1 : 0);
        // A reconnect stops the timers until the next answer.
        QCOMPARE(m_time->activeTimerCount(), reconnects ? 0 : 2);
    }

    // An interface that vanished is made anew and the tunnel set up again;
    // one that cannot be made waits for the next tick.
    void interfaceGone_data()
    {
        QTest::addColumn<bool>("resetWorks");
        QTest::newRow("recreated") << true;
        QTest::newRow("not recreatable") << false;
    }

    void interfaceGone()
    {
        QFETCH(bool, resetWorks);
        connectTunnel();
        m_recorder->journal.clear();
        m_interface->calls.clear();
        m_interface->up = false;
        m_interface->resetWorks = resetWorks;
        // A new interface has had no handshake. The single RECONNECTING expected below also shows
        // that a missing handshake does not set off a second reconnect in the same tick.
        m_interface->handshakeAge.reset();
        LogCapture log;
        m_time->advance(WireGuardTunnelImpl::REFRESH_INTERVAL_MS);
        QCOMPARE(log.matching("Warning: WgInterface disappeared, recreating it...").size(), 1);
        if (resetWorks) {
            // The traffic count comes last, so the tick looks at the interface before it reports
            // traffic, and carries on after a successful reset.
            QCOMPARE(m_recorder->journal, (QStringList{"state RECONNECTING[cause=,localIp=,remoteIp=]", remoteEntry(),
                                                       "bytecount 0 0"}));
            QCOMPARE(m_interface->calls, (QStringList{"reset", QStringLiteral("remote %1 %2").arg(SERVER).arg(m_service->port()),
                                                      "setup " + USER + " " + PASSWORD}));
        } else {
            QCOMPARE(log.matching("Warning: WgInterface could not be recreated...").size(), 1);
            // A failed reset ends the tick early: not even the traffic count is reported.
            QVERIFY(m_recorder->journal.isEmpty());
            QCOMPARE(m_interface->calls, QStringList{"reset"});
            // It tries again at the next tick.
            m_time->advance(WireGuardTunnelImpl::REFRESH_INTERVAL_MS);
            QCOMPARE(m_interface->calls, (QStringList{"reset", "reset"}));
        }
    }

    // Every 30 min a re-authentication; failures are retried 10 s apart,
    // five times per window; the sixth refusal ends the tunnel.
    void reAuthentication_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::newRow("failed") << false;
        QTest::newRow("refused") << true;
    }

    void reAuthentication()
    {
        QFETCH(bool, refused);
        connectTunnel();
        m_interface->calls.clear();
        m_recorder->journal.clear();
        // Refresh ticks run all through this half hour; they leave the tunnel alone because the
        // fake's handshake stays 1 s old.
        m_time->advance(WireGuardTunnelImpl::REAUTH_INTERVAL_MS - 1);
        QCOMPARE(m_interface->calls.filter("reauth").size(), 0);
        m_time->advance(1);
        const QString reauth = "reauth " + USER + " " + PASSWORD;
        QCOMPARE(m_interface->calls.filter("reauth"), QStringList{reauth});

        // Reports the row's kind of failure. Both kinds share the retries and part ways only at
        // the sixth report.
        auto fail = [&] { refused ? m_interface->callbacks->reAuthUnauthorized() : m_interface->callbacks->reAuthFailed(); };
        // Before pass n there have been n requests and after its delay n + 1, so five passes end
        // with six: the regular one and five retries.
        for (int retry = 1; retry <= 5; ++retry) {
            fail();
            m_time->advance(WireGuardTunnelImpl::REAUTH_RETRY_DELAY_MS - 1);
            QCOMPARE(m_interface->calls.filter("reauth").size(), retry);
            m_time->advance(1);
            QCOMPARE(m_interface->calls.filter("reauth").size(), retry + 1);
        }
        m_interface->calls.clear();
        // The sixth failure has no retry left, so the delay that follows must bring no further
        // request.
        fail();
        m_time->advance(WireGuardTunnelImpl::REAUTH_RETRY_DELAY_MS);
        QVERIFY(m_interface->calls.filter("reauth").isEmpty());
        if (refused) {
            QCOMPARE(m_recorder->journal.filter("fatal"), QStringList{"fatal Re-Authentication Error: Unauthorized. "
                                                                      "Please make sure your username/password is still valid."});
            // Only the end of the journal is compared, because refresh ticks wrote traffic counts
            // during the retries.
            QCOMPARE(m_recorder->journal.mid(m_recorder->journal.size() - 2), (QStringList{"disconnected", "terminated"}));
            QCOMPARE(m_interface->calls, (QStringList{"teardown", "remove"}));
            QVERIFY(!m_tunnel->isVPNRunning());
            QCOMPARE(m_time->activeTimerCount(), 0);
        } else {
            // The tunnel stays; the next window starts with fresh counts.
            QVERIFY(m_recorder->journal.filter("fatal").isEmpty());
            QVERIFY(m_tunnel->isVPNRunning());
            // One full interval brings one regular request, and the list was emptied before the
            // sixth failure, so exactly one entry is expected.
            m_time->advance(WireGuardTunnelImpl::REAUTH_INTERVAL_MS);
            QCOMPARE(m_interface->calls.filter("reauth"), QStringList{reauth});
            fail();
            m_time->advance(WireGuardTunnelImpl::REAUTH_RETRY_DELAY_MS);
            // The regular request and one retry. Had the five retries of the last window still
            // counted, this failure would have had none.
            QCOMPARE(m_interface->calls.filter("reauth").size(), 2);
        }
    }

    // The three ways a setup can go wrong take three different roads.
    void setupRefusedFailedOrUntrusted()
    {
        start();
        m_recorder->journal.clear();
        m_interface->calls.clear();

        // A refused password is asked for again at once and sent to the same server: no new pick
        // and no "remote" step.
        m_interface->callbacks->onPasswordFailed();
        QCOMPARE(m_recorder->journal, QStringList{"password 1"});
        QCOMPARE(m_interface->calls, QStringList{"setup " + USER + " " + PASSWORD});

        m_recorder->journal.clear();
        m_interface->calls.clear();
        // Any other failure waits for the retry delay and then picks a server anew, using the kept
        // credentials.
        m_interface->callbacks->onSetUpFailed();
        m_time->advance(WireGuardTunnelImpl::SETUP_RETRY_DELAY_MS - 1);
        QVERIFY(m_recorder->journal.isEmpty());
        m_time->advance(1);
        QCOMPARE(m_recorder->journal, (QStringList{"state RECONNECTING[cause=,localIp=,remoteIp=]", remoteEntry()}));
        QCOMPARE(m_interface->calls.last(), "setup " + USER + " " + PASSWORD);

        m_recorder->journal.clear();
        m_interface->calls.clear();
        m_interface->callbacks->onSslHandShakeFailed();
        QCOMPARE(m_recorder->journal, (QStringList{"fatal WireGuard: Could not connect to VPN Server: SSL Handshake Failure",
                                                   "disconnected", "terminated"}));
        // No teardown request goes to a server that failed the check.
        QCOMPARE(m_interface->calls, QStringList{"remove"});
        QVERIFY(!m_tunnel->isVPNRunning());
        // The timer object still exists after the end but is stopped, so a route change can no
        // longer wake the finished tunnel.
        QVERIFY(m_routeTimer && !m_routeTimer->isActive());
    }

    // An answer the interface cannot be set up from ends the tunnel without
    // a teardown request.
    void setupStepFails_data()
    {
        QTest::addColumn<QString>("failing");
        QTest::addColumn<QString>("fatal");
        QTest::newRow("answer") << "answer" << "WireGuard: Server Response is not valid. Error: Server Public Key missing in Response";
        QTest::newRow("mtu") << "mtu" << "WireGuard: Could not set MTU size";
        QTest::newRow("peers") << "peers" << "WireGuard: Could not remove peers";
        QTest::newRow("peer") << "peer" << "WireGuard: Could not add Server as Peer";
    }

    void setupStepFails()
    {
        QFETCH(QString, failing);
        QFETCH(QString, fatal);
        // Has to be other than 0, or the MTU step would be skipped and the "mtu" row could not
        // fail.
        BackendSettings().setWireGuardMTUSize(1400);
        // At most one step fails per row; in the "answer" row all three flags stay true and the
        // answer itself carries the error.
        m_interface->mtuWorks = failing != "mtu";
        m_interface->removePeersWorks = failing != "peers";
        m_interface->peerWorks = failing != "peer";
        start();
        m_recorder->journal.clear();
        m_interface->calls.clear();
        // With a handshake at hand, only the failing step can keep the tunnel from connecting.
        m_interface->handshakeAge = 0;
        m_interface->callbacks->onSetUpFinished(
            failing == "answer" ? WireGuardSetupResponse(QStringLiteral("Server Public Key missing in Response")) : answer());
        // There is no "up" entry, not even when adding the peer fails, so the handlers hear of the
        // interface only once the peer is in place.
        QCOMPARE(m_recorder->journal, (QStringList{"fatal " + fatal, "disconnected", "terminated"}));
        QVERIFY(!m_interface->calls.contains("teardown"));
        QCOMPARE(m_interface->calls.last(), QStringLiteral("remove"));
        QVERIFY(!m_tunnel->isVPNRunning());
    }

    // A stop tells the server first, then removes the interface; nothing
    // still pending brings the tunnel back.
    void stop()
    {
        connectTunnel();
        // Leaves a setup retry pending, so that the stop has something to cancel besides the two
        // running timers.
        m_interface->callbacks->onSetUpFailed();
        m_recorder->journal.clear();
        m_interface->calls.clear();
        m_tunnel->sendSigTerm();
        QCOMPARE(m_interface->calls, (QStringList{"teardown", "remove"}));
        QCOMPARE(m_recorder->journal, (QStringList{"disconnected", "terminated"}));
        QVERIFY(!m_tunnel->isVPNRunning());
        QCOMPARE(m_time->activeTimerCount(), 0);
        // Longer than the retry delay and the refresh interval, so a step that had survived the
        // stop would show up in the two counts below.
        m_time->advance(WireGuardTunnelImpl::REAUTH_INTERVAL_MS);
        QCOMPARE(m_recorder->journal.size(), 2);
        QCOMPARE(m_interface->calls.size(), 2);
    }

    // While a server pick is under way a reconnect changes nothing; a
    // handler that aborts the pick stops the tunnel.
    void pendingPick()
    {
        connectTunnel();
        RemoteLock* held = nullptr;
        // The hook takes the lock and keeps it, which leaves the pick open. It refers to a local
        // variable, so it may run only while this function does.
        m_recorder->remoteHook = [&held](Remote& remote) { held = remote.getRemoteLock(); };
        m_tunnel->reconnect();
        QVERIFY(held);
        m_recorder->journal.clear();
        m_interface->calls.clear();
        m_tunnel->reconnect();
        m_tunnel->onOnline();
        QVERIFY(m_recorder->journal.isEmpty());

        LogCapture log;
        // Aborting ends the tunnel as a stop by the user does, with a teardown request and without
        // a "fatal" entry.
        held->abort();
        QCOMPARE(log.matching("Remote Lock Abort").size(), 1);
        QCOMPARE(m_interface->calls, (QStringList{"teardown", "remove"}));
        QCOMPARE(m_recorder->journal, (QStringList{"disconnected", "terminated"}));
    }

    // The default route: gone changes nothing, back or changed picks anew.
    void defaultRouteEvents()
    {
        connectTunnel();
        m_recorder->journal.clear();
        m_tunnel->onOffline();
        QVERIFY(m_recorder->journal.isEmpty());
        m_tunnel->onOnline();
        QCOMPARE(m_recorder->journal, (QStringList{"state RECONNECTING[cause=,localIp=,remoteIp=]", remoteEntry()}));
        // The handshake age is still 1 from connectTunnel(), so this answer connects at once and
        // the next reconnect starts from a finished pick and a connected tunnel.
        m_interface->callbacks->onSetUpFinished(answer());
        m_recorder->journal.clear();
        m_tunnel->reconnect();
        QCOMPARE(m_recorder->journal, (QStringList{"state RECONNECTING[cause=,localIp=,remoteIp=]", remoteEntry()}));
        // The monitor runs on through reconnects.
        QVERIFY(m_routeTimer && m_routeTimer->isActive());
    }

    // The connectivity check is never scheduled; run by hand it asks
    // another server and reconnects after more than three failures.
    void connectivityCheck()
    {
        LogCapture log;
        m_tunnel->makeConnectivityCheck();
        // Before a connection there is no server address to compare with, so the check logs this
        // and sends nothing.
        QCOMPARE(log.matching("Warning: server address is null").size(), 1);

        connectTunnel();
        QCOMPARE(m_time->activeTimerCount(), 2);
        m_tunnel->makeConnectivityCheck();
        // The reply comes through the real event loop, which the manual clocks do not drive; 30000
        // ms is only the upper limit of the wait. The searched text has to match the log letter
        // for letter, spelling included.
        QVERIFY(QTest::qWaitFor([&] { return !log.matching("Connectivity check successfull").isEmpty(); }, 30000));
        QCOMPARE(m_service->requests(ServiceFixture::SERVER_WHATISMYIP_PATH).size(), 1);
        QCOMPARE(m_clock->watches().last().timeoutMs, 5000);

        // Replaces the good reply set in init(), so each later check counts as a failure.
        m_service->route("GET", ServiceFixture::SERVER_WHATISMYIP_PATH, ServiceFixture::Response::text("", 500));
        m_recorder->journal.clear();
        // Failures 1 to 3 are tolerated and the fourth reconnects. Each pass waits for its own log
        // line before the next check goes out.
        for (int failure = 1; failure <= 4; ++failure) {
            m_tunnel->makeConnectivityCheck();
            QVERIFY(QTest::qWaitFor([&] { return log.matching("Connectivity check not successfull").size() == failure; },
                                    30000));
            QCOMPARE(m_recorder->count("state RECONNECTING[cause=,localIp=,remoteIp=]"), failure == 4 ? 1 : 0);
        }
        QCOMPARE(log.matching("Connectivity error tolerance reached, try reconnecting...").size(), 1);
        // Every question went to the other server.
        QCOMPARE(m_service->requests(ServiceFixture::SERVER_WHATISMYIP_PATH).size(), 5);
    }

    // The start command starts nothing; IPv6 is switched off only when the
    // setting asks and the system has it.
    void command_data()
    {
        QTest::addColumn<bool>("prevent");
        QTest::newRow("prevent") << true;
        QTest::newRow("allow") << false;
    }

    void command()
    {
        QFETCH(bool, prevent);
        BackendSettings().setPreventIPv6Leak(prevent);
        WireguardCommand command(m_os);
        // Drops whatever building the command may have asked the system, so that only the question
        // below is counted.
        m_os.calls.clear();
        QVERIFY(command.getProgram().isEmpty());
        // The neutral layer answers that IPv6 is off.
        QCOMPARE(command.isIPv6DisableNeeded(), false);
        // With the setting off the system is not even asked.
        QCOMPARE(m_os.calls, prevent ? QStringList{"isIPv6Enabled"} : QStringList{});
        QProcess process;
        command.start(process);
        QCOMPARE(process.state(), QProcess::NotRunning);
        // The setting outlives this row, so it is put back to true after the row that turns it
        // off.
        BackendSettings().setPreventIPv6Leak(true);
    }

    // Going away drops every pending step.
    void destruction()
    {
        start();
        // Leaves a retry waiting that would pick a server again if it outlived the tunnel.
        m_interface->callbacks->onSetUpFailed();
        m_tunnel.reset();
        // Cleared after the tunnel is gone, so only what happens from here on counts, not what its
        // destruction may have recorded.
        m_recorder->journal.clear();
        m_time->advance(WireGuardTunnelImpl::REAUTH_INTERVAL_MS);
        QVERIFY(m_recorder->journal.isEmpty());
        QCOMPARE(m_time->activeTimerCount(), 0);
    }
};

// The class is declared in this source file, so its moc output has to be included below; without
// it the meta-object code that Q_OBJECT promises would be missing at link time.
HALVOREN_TEST_MAIN(TestWireGuardTunnelImpl)

#include "tst_wireguardtunnelimpl.moc"
