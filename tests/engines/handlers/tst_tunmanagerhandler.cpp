// The tun manager handler against a recording operating-system layer and
// VPN interface: the host route to the server at every endpoint question,
// the split routes along a whole run, and a server without any address.
// The real routes in a namespace are the tunnel-handler lab's part.

#include "support/testsupport.h"

#include "handlertestdoubles.h"

#include "backend/ippoollist.h"
#include "backend/staticippool.h"
#include "config/backendsettings.h"
#include "engines/handlers/ippoolhandler.h"
#include "engines/handlers/tunmanagerhandler.h"
#include "engines/openvpn/pushedoptions.h"
#include "fixtures/logcapture.h"
#include "fixtures/neutralosabstraction.h"
#include "messaging/recorders.h"
#include "model/nullconnectionparameters.h"

namespace {

PushedOptions options(const QString& upDown, const QString& gateway)
{
    PushedOptions pushed;
    pushed.setUpDown(upDown);
    pushed.addOption("route_vpn_gateway=" + gateway);
    pushed.addOption("dev=utun7");
    return pushed;
}

} // namespace

class TestTunManagerHandler : public QObject
{
    Q_OBJECT

private:
    NeutralOsAbstraction m_os;
    QSharedPointer<HandlerVpnInterface> m_interface;
    RecordingFrontend m_frontend;
    IpPoolList m_pools;
    QSharedPointer<StaticIpPool> m_pool;

    std::unique_ptr<TunManagerHandler> makeHandler(
        TunManagerHandler::UseFourSplittedDefaultRoute split = TunManagerHandler::UseFourSplittedDefaultRoute::YES)
    {
        return std::make_unique<TunManagerHandler>(m_os, m_interface,
                                                   QSharedPointer<NullConnectionParameters>::create(), m_pools,
                                                   split, m_frontend);
    }

    void usePool(const QString& address)
    {
        m_pools.resetIpPoolList();
        m_pools.prependIpPoolInterface(QSharedPointer<StaticIpPool>::create(QList<QHostAddress>{QHostAddress(address)}));
    }

private slots:
    void init()
    {
        m_os.calls.clear();
        m_interface = QSharedPointer<HandlerVpnInterface>::create();
        m_frontend.calls.clear();
        usePool("203.0.113.5");
    }

    void cleanup() { TestSupport::clearSettings(); }

    // The route sequence of one connection: endpoint, UP, CONNECTED,
    // RECONNECTING, the reconnect's endpoint, DOWN, end.
    void wholeRun()
    {
        const auto handler = makeHandler();
        EndpointQuestion first("udp-dal-1.example", 1194, "udp");
        first.askOf({handler.get()});
        QCOMPARE(first.outcome, QString("release"));
        QCOMPARE(first.remote.getHost(), QString("203.0.113.5"));
        QCOMPARE(m_os.calls, QStringList{"ensureHostRouteIsProtected 203.0.113.5"});
        QCOMPARE(m_interface->calls, QStringList{"setRemote 203.0.113.5 1194 udp"});
        m_interface->calls.clear();
        m_os.calls.clear();

        handler->onUp(options("UP", "10.8.0.1"));
        QCOMPARE(m_interface->calls, (QStringList{"remove4Splitted", "remove4SplittedIPV6", "add4Splitted 10.8.0.1",
                                                  "add4SplittedIPV6 fd00:1234::2"}));
        m_interface->calls.clear();
        handler->onState(OpenVpnStateConnected("SUCCESS", "10.8.0.2", "203.0.113.5"));
        QCOMPARE(m_interface->calls, (QStringList{"remove4Splitted", "remove4SplittedIPV6", "add4Splitted 10.8.0.1",
                                                  "add4SplittedIPV6 fd00:1234::2"}));
        m_interface->calls.clear();
        // A reconnect takes the split routes only; other states nothing.
        handler->onState(OpenVpnStateReconnecting("ping-restart"));
        handler->onState(OpenVpnStateWait());
        handler->onState(OpenVpnStateAssignIp("10.8.0.2"));
        QCOMPARE(m_interface->calls, (QStringList{"remove4Splitted", "remove4SplittedIPV6"}));
        QVERIFY(m_os.calls.isEmpty());
        m_interface->calls.clear();

        // The same address again: released and set again.
        EndpointQuestion again("udp-dal-1.example", 1194, "udp");
        again.askOf({handler.get()});
        QCOMPARE(m_os.calls, (QStringList{"releaseProtectedHostRoute 203.0.113.5",
                                          "ensureHostRouteIsProtected 203.0.113.5"}));
        m_os.calls.clear();
        m_interface->calls.clear();

        handler->onDown(options("DOWN", "10.8.0.9"));
        QCOMPARE(m_interface->calls, (QStringList{"remove4Splitted", "remove4SplittedIPV6", "add4Splitted 10.8.0.9",
                                                  "add4SplittedIPV6 fd00:1234::2"}));
        m_interface->calls.clear();

        handler->onOpenVpnTerminated();
        QCOMPARE(m_interface->calls, (QStringList{"remove4Splitted", "remove4SplittedIPV6"}));
        QCOMPARE(m_os.calls, QStringList{"releaseProtectedHostRoute 203.0.113.5"});
        QVERIFY(m_frontend.calls.isEmpty());
        // The device may be gone from RECONNECTING and DOWN on; UP and
        // CONNECTED report every failure again.
        QCOMPARE(m_interface->devicesMayBeGone, (QStringList{"", "", "utun7", "utun7"}));
    }

    // Which device may be gone: the one the DOWN event names, else the
    // last UP's; none before any device was named.
    void deviceThatMayBeGone()
    {
        const auto handler = makeHandler();
        handler->onState(OpenVpnStateReconnecting("ping-restart"));
        handler->onUp(options("UP", "10.8.0.1"));
        handler->onState(OpenVpnStateReconnecting("ping-restart"));
        PushedOptions down;
        down.setUpDown("DOWN");
        down.addOption("route_vpn_gateway=10.8.0.1");
        handler->onDown(down);
        down.addOption("dev=utun5");
        handler->onDown(down);
        QCOMPARE(m_interface->devicesMayBeGone, (QStringList{"", "", "utun7", "utun7", "utun5"}));
    }

    void newServerReplacesTheHostRoute()
    {
        const auto handler = makeHandler();
        EndpointQuestion first("udp-dal-1.example", 1194, "udp");
        first.askOf({handler.get()});
        usePool("203.0.113.6");
        EndpointQuestion second("udp-dal-1.example", 1194, "udp");
        second.askOf({handler.get()});
        QCOMPARE(m_os.calls, (QStringList{"ensureHostRouteIsProtected 203.0.113.5",
                                          "releaseProtectedHostRoute 203.0.113.5",
                                          "ensureHostRouteIsProtected 203.0.113.6"}));
        QCOMPARE(m_interface->remoteHost(), QString("203.0.113.6"));
        m_os.calls.clear();
        handler->onOpenVpnFailedToStart();
        QCOMPARE(m_os.calls, QStringList{"releaseProtectedHostRoute 203.0.113.6"});
    }

    // The pools hold nothing: no host route, the interface keeps its
    // remote, and the user learns that the host name could not be
    // resolved. Together with the server-address handlers the question is
    // aborted, so the tunnel program stops.
    void noAddress()
    {
        const auto handler = makeHandler();
        EndpointQuestion first("udp-dal-1.example", 1194, "udp");
        first.askOf({handler.get()});
        m_os.calls.clear();
        m_interface->calls.clear();

        m_pools.resetIpPoolList();
        IpPoolHandler ipPool(m_pools, IpPoolHandler::ShuffleIpsOnReconnect::YES);
        LogCapture log;
        EndpointQuestion question("udp-dal-1.example", 1194, "udp");
        question.askOf({&ipPool, handler.get()});
        QCOMPARE(log.matching("Could not resolve hostname"), QStringList{"Could not resolve hostname"});
        QCOMPARE(question.outcome, QString("abort"));
        QVERIFY(!question.remote.wasModified());
        QVERIFY(m_os.calls.isEmpty());
        QVERIFY(m_interface->calls.isEmpty());
        QCOMPARE(m_interface->remoteHost(), QString("203.0.113.5"));
        QCOMPARE(m_frontend.operations(), QStringList{"error"});
        QCOMPARE(m_frontend.calls.at(0).data.value("message").toString(), QString("Could not resolve hostname"));

        // What was protected before is still released at the end.
        handler->onOpenVpnTerminated();
        QCOMPARE(m_os.calls, QStringList{"releaseProtectedHostRoute 203.0.113.5"});
    }

    void withoutSplitRoutes()
    {
        const auto handler = makeHandler(TunManagerHandler::UseFourSplittedDefaultRoute::NO);
        EndpointQuestion first("oc-dal.example", 443, "tcp");
        first.askOf({handler.get()});
        handler->onUp(options("UP", "10.8.0.1"));
        handler->onState(OpenVpnStateConnected("SUCCESS", "10.8.0.2", "203.0.113.5"));
        handler->onState(OpenVpnStateReconnecting("ping-restart"));
        handler->onOpenVpnTerminated();
        QCOMPARE(m_interface->calls, QStringList{"setRemote 203.0.113.5 443 tcp"});
        QCOMPARE(m_os.calls, (QStringList{"ensureHostRouteIsProtected 203.0.113.5",
                                          "releaseProtectedHostRoute 203.0.113.5"}));
    }

    void withoutIpv6LeakPrevention()
    {
        BackendSettings().setPreventIPv6Leak(false);
        const auto handler = makeHandler();
        // The setting counts as it was when the handler was made.
        BackendSettings().setPreventIPv6Leak(true);
        handler->onState(OpenVpnStateConnected("SUCCESS", "10.8.0.2", "203.0.113.5"));
        handler->onOpenVpnTerminated();
        // CONNECTED before any UP: through a null gateway. Nothing was
        // protected, so nothing is released.
        QCOMPARE(m_interface->calls, (QStringList{"remove4Splitted", "add4Splitted ", "remove4Splitted"}));
        QVERIFY(m_os.calls.isEmpty());
    }
};

HALVOREN_TEST_MAIN(TestTunManagerHandler)
#include "tst_tunmanagerhandler.moc"
