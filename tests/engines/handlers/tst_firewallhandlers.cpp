// The firewall handlers against a recording VPN interface and front end:
// when the LAN blocker is made, kept, moved to a new server and dropped,
// and when the firewall warning goes out. The pf rules in force are the
// tunnel-handler lab's part and the LAN blocker's own test's.

#include "support/testsupport.h"

#include "handlertestdoubles.h"

#include "backend/ippoollist.h"
#include "config/backendsettings.h"
#include "engines/handlers/firewallhandler.h"
#include "engines/handlers/firewallwarninghandler.h"
#include "engines/handlers/ippoolhandler.h"
#include "engines/handlers/tunmanagerhandler.h"
#include "engines/openvpn/pushedoptions.h"
#include "fixtures/neutralosabstraction.h"
#include "messaging/recorders.h"
#include "model/nullconnectionparameters.h"

namespace {

const QString Program = QStringLiteral("/Applications/Test.app/Contents/Helpers/Kalvix");

} // namespace

class TestFireWallHandlers : public QObject
{
    Q_OBJECT

private:
    // The handlers of an endpoint question in the connect sequence's
    // order: the pools' answer, the tun manager giving the interface its
    // remote, then the firewall.
    struct Chain
    {
        NeutralOsAbstraction os;
        RecordingFrontend frontend;
        IpPoolList pools;
        QSharedPointer<SteppingPool> pool;
        QSharedPointer<HandlerVpnInterface> vpnInterface = QSharedPointer<HandlerVpnInterface>::create();
        QSharedPointer<ConnectionParameters> parameters = QSharedPointer<NullConnectionParameters>::create();
        IpPoolHandler ipPool{pools, IpPoolHandler::ShuffleIpsOnReconnect::YES};
        TunManagerHandler tunManager{os, vpnInterface, parameters, pools,
                                     TunManagerHandler::UseFourSplittedDefaultRoute::YES, frontend};
        FireWallHandler firewall{vpnInterface, parameters, pools, frontend};

        explicit Chain(const QStringList& addresses)
        {
            QList<QHostAddress> list;
            for (const QString& address : addresses)
                list << QHostAddress(address);
            pool = QSharedPointer<SteppingPool>::create(list);
            pools.prependIpPoolInterface(pool);
            RecordingCommand command;
            firewall.onOpenVpnPrepareArguments(command);
        }

        QString ask()
        {
            EndpointQuestion question("udp-dal-1.example", 1194, "udp");
            question.askOf({&ipPool, &tunManager, &firewall});
            return question.outcome;
        }

        // What the interface did about blockers, in order.
        QStringList blockerCalls() const
        {
            QStringList list;
            for (const QString& call : vpnInterface->calls) {
                if (call.contains("locker"))
                    list << call;
            }
            return list;
        }
    };

private slots:
    void cleanup() { TestSupport::clearSettings(); }

    void blockerHeldFromTheEndpointToTheEnd_data()
    {
        QTest::addColumn<bool>("lanBypass");
        QTest::addColumn<bool>("terminated");
        QTest::newRow("LAN allowed, program ends") << true << true;
        QTest::newRow("server only, program fails to start") << false << false;
    }

    void blockerHeldFromTheEndpointToTheEnd()
    {
        QFETCH(bool, lanBypass);
        QFETCH(bool, terminated);
        BackendSettings().setLanBypass(lanBypass);
        Chain chain({"203.0.113.5"});
        const QString mode = lanBypass ? "lan" : "server-only";
        QVERIFY(!chain.firewall.holdsBlocker());
        QCOMPARE(chain.ask(), QString("release"));
        QVERIFY(chain.firewall.holdsBlocker());
        QCOMPARE(chain.blockerCalls(), (QStringList{"getLanBlocker " + Program, "blocker 203.0.113.5 " + mode}));

        // Reconnects, later questions for the same server and the tunnel's
        // ups and downs keep it.
        chain.firewall.onState(OpenVpnStateReconnecting("ping-restart"));
        QCOMPARE(chain.ask(), QString("release"));
        chain.firewall.onState(OpenVpnStateConnected("SUCCESS", "10.8.0.2", "203.0.113.5"));
        PushedOptions up;
        up.addOption("dev=utun7");
        chain.firewall.onUp(up);
        chain.firewall.onDown(up);
        QCOMPARE(chain.blockerCalls().size(), 2);
        QVERIFY(chain.vpnInterface->calls.contains("setInterfaceName utun7"));
        QCOMPARE(chain.vpnInterface->calls.count("setInterfaceName utun7"), 1);

        if (terminated)
            chain.firewall.onOpenVpnTerminated();
        else
            chain.firewall.onOpenVpnFailedToStart();
        QVERIFY(!chain.firewall.holdsBlocker());
        QCOMPARE(chain.blockerCalls().last(), QString("blocker gone 203.0.113.5"));
    }

    // No blocker can be made (the interface's remote is no address, or the
    // rules could not be loaded): none is held, and the next endpoint
    // question tries again.
    void noBlockerTriedAgain()
    {
        Chain chain({"203.0.113.5"});
        chain.vpnInterface->blockerFails = true;
        chain.ask();
        QVERIFY(!chain.firewall.holdsBlocker());
        chain.vpnInterface->blockerFails = false;
        chain.ask();
        QVERIFY(chain.firewall.holdsBlocker());
        QCOMPARE(chain.blockerCalls(), (QStringList{"getLanBlocker " + Program, "getLanBlocker " + Program,
                                                    "blocker 203.0.113.5 lan"}));
    }

    // The fourth reconnect reshuffles the pools and brings a new server:
    // its rules are in force before the old blocker goes, and it is the
    // one held from then on. The fifth question, for the same new server,
    // keeps it.
    void newServerAfterReshuffle()
    {
        Chain chain({"203.0.113.5", "203.0.113.6"});
        chain.ask();
        for (int i = 0; i < 4; ++i) {
            chain.ipPool.onState(OpenVpnStateReconnecting("connection-failed"));
            chain.firewall.onState(OpenVpnStateReconnecting("connection-failed"));
            QCOMPARE(chain.ask(), QString("release"));
        }
        QCOMPARE(chain.pool->shuffles, 1);
        QCOMPARE(chain.vpnInterface->remoteHost(), QString("203.0.113.6"));
        QCOMPARE(chain.blockerCalls(),
                 (QStringList{"getLanBlocker " + Program, "blocker 203.0.113.5 lan", "getLanBlocker " + Program,
                              "blocker 203.0.113.6 lan", "blocker gone 203.0.113.5"}));
        chain.firewall.onOpenVpnTerminated();
        QCOMPARE(chain.blockerCalls().last(), QString("blocker gone 203.0.113.6"));
    }

    // The new server's blocker cannot be made: the old one stays rather
    // than none, and the next question tries again.
    void newServerWithoutBlockerKeepsTheOld()
    {
        Chain chain({"203.0.113.5", "203.0.113.6"});
        chain.ask();
        chain.pool->shuffleIps();
        chain.vpnInterface->blockerFails = true;
        chain.ask();
        QVERIFY(chain.firewall.holdsBlocker());
        QVERIFY(!chain.blockerCalls().contains("blocker gone 203.0.113.5"));
        chain.vpnInterface->blockerFails = false;
        chain.ask();
        QCOMPARE(chain.blockerCalls().mid(3),
                 (QStringList{"getLanBlocker " + Program, "blocker 203.0.113.6 lan", "blocker gone 203.0.113.5"}));
    }

    // Without any address the question is aborted; the blocker of the
    // server in use stays until the program has ended.
    void noAddressKeepsTheBlocker()
    {
        Chain chain({"203.0.113.5"});
        chain.ask();
        chain.pools.resetIpPoolList();
        QCOMPARE(chain.ask(), QString("abort"));
        QCOMPARE(chain.blockerCalls(), (QStringList{"getLanBlocker " + Program, "blocker 203.0.113.5 lan"}));
    }

    void warningBeforeAnyManagementConnection()
    {
        RecordingFrontend frontend;
        FireWallWarningHandler handler(frontend, QSharedPointer<NullConnectionParameters>::create());
        handler.onOpenVpnFailedToStart();
        QVERIFY(frontend.calls.isEmpty());
        handler.onOpenVpnTerminated();
        QCOMPARE(frontend.operations(), QStringList{"error"});
        const QJsonObject error = frontend.calls.at(0).data;
        QCOMPARE(error.value("message").toString(),
                 QString("Could not connect to the VPN management socket.\nPlease check your firewall settings!"));
        QCOMPARE(error.value("informative-text").toString(), QString());
        QCOMPARE(error.value("is-vpn-fatal").toBool(), false);

        // Once the program reached the management interface, its ends are
        // no firewall matter.
        handler.onManagementSocketConnected();
        handler.onManagementSocketDisconnected();
        handler.onOpenVpnTerminated();
        QCOMPARE(frontend.calls.size(), 1);
    }
};

HALVOREN_TEST_MAIN(TestFireWallHandlers)
#include "tst_firewallhandlers.moc"
