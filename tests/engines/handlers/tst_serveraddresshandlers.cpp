// The three server-address handlers: what they ask of the start command,
// how they answer an endpoint question with the pools' first address (and
// that they stop the tunnel program when the pools have none, rather than
// sending it an empty host), when the pools are reshuffled and when they
// are emptied.

#include "support/testsupport.h"

#include "handlertestdoubles.h"

#include "backend/ippoollist.h"
#include "backend/staticippool.h"
#include "engines/handlers/dedicatediphandler.h"
#include "engines/handlers/ippoolhandler.h"
#include "engines/handlers/pinnediphandler.h"
#include "engines/openvpn/handlerlist.h"
#include "engines/openvpn/openvpngenericstate.h"

namespace {

QSharedPointer<StaticIpPool> poolOf(const QStringList& addresses)
{
    QList<QHostAddress> list;
    for (const QString& address : addresses)
        list << QHostAddress(address);
    return QSharedPointer<StaticIpPool>::create(list);
}

// One state per letter: C CONNECTED, R RECONNECTING, W WAIT, E EXITING.
OpenVpnGenericState stateOf(QChar letter)
{
    switch (letter.toLatin1()) {
    case 'C':
        return OpenVpnStateConnected("SUCCESS", "10.8.0.2", "10.0.0.1");
    case 'R':
        return OpenVpnStateReconnecting("ping-restart");
    case 'W':
        return OpenVpnStateWait();
    default:
        return OpenVpnStateExiting();
    }
}

} // namespace

class TestServerAddressHandlers : public QObject
{
    Q_OBJECT

private slots:
    void startCommand()
    {
        IpPoolList pools;
        pools.prependIpPoolInterface(poolOf({"10.0.0.1", "10.0.0.2"}));
        HandlerList list;
        list.add(QSharedPointer<IpPoolHandler>::create(pools, IpPoolHandler::ShuffleIpsOnReconnect::YES));
        list.add(QSharedPointer<PinnedIPHandler>::create("USA-Dallas", pools));
        list.add(QSharedPointer<DedicatedIpHandler>::create(pools));
        RecordingCommand command;
        list.onOpenVpnPrepareArguments(command);
        // The first address goes into the command once, before the
        // management query is switched on.
        QCOMPARE(command.calls, (QStringList{"enableManagementQuery", "enableManagementQuery", "addRemote 10.0.0.1",
                                             "enableManagementQuery"}));

        // Without any address the command gets no empty server.
        IpPoolList empty;
        RecordingCommand bare;
        DedicatedIpHandler(empty).onOpenVpnPrepareArguments(bare);
        QCOMPARE(bare.calls, QStringList{"enableManagementQuery"});
    }

    void endpointAnswered_data()
    {
        QTest::addColumn<QString>("asked");
        QTest::addColumn<bool>("modified");
        QTest::newRow("host name") << "udp-dal-1.example" << true;
        QTest::newRow("other address") << "10.0.0.9" << true;
        QTest::newRow("the first address already") << "10.0.0.1" << false;
    }

    // All three answer alike; whichever set the host first, the gate is
    // answered with the pools' first address, port and protocol unchanged,
    // and it is released at once.
    void endpointAnswered()
    {
        QFETCH(QString, asked);
        QFETCH(bool, modified);
        IpPoolList pools;
        pools.prependIpPoolInterface(poolOf({"10.0.0.1"}));
        IpPoolHandler ipPool(pools, IpPoolHandler::ShuffleIpsOnReconnect::YES);
        PinnedIPHandler pinned("USA-Dallas", pools);
        DedicatedIpHandler dedicated(pools);
        for (const QList<OpenVpnLifeCycleHandler*>& handlers :
             QList<QList<OpenVpnLifeCycleHandler*>>{{&ipPool}, {&pinned}, {&dedicated}, {&ipPool, &pinned, &dedicated}}) {
            EndpointQuestion question(asked, 1194, "udp");
            question.askOf(handlers);
            QCOMPARE(question.outcome, QString("release"));
            QCOMPARE(question.remote.getHost(), QString("10.0.0.1"));
            QCOMPARE(question.remote.getPort(), 1194);
            QCOMPARE(question.remote.getProtocol(), QString("udp"));
            QCOMPARE(question.remote.wasModified(), modified);
        }
    }

    // No address at all: the question is aborted (the controller stops the
    // tunnel program) and its host is left alone, so no server without a
    // name could ever be sent.
    void noAddressAbortsTheQuestion()
    {
        IpPoolList pools;
        IpPoolHandler ipPool(pools, IpPoolHandler::ShuffleIpsOnReconnect::YES);
        PinnedIPHandler pinned("USA-Dallas", pools);
        DedicatedIpHandler dedicated(pools);
        for (const QList<OpenVpnLifeCycleHandler*>& handlers :
             QList<QList<OpenVpnLifeCycleHandler*>>{{&ipPool}, {&pinned}, {&dedicated}, {&ipPool, &pinned, &dedicated}}) {
            EndpointQuestion question("udp-dal-1.example", 1194, "udp");
            question.askOf(handlers);
            QCOMPARE(question.outcome, QString("abort"));
            QCOMPARE(question.remote.getHost(), QString("udp-dal-1.example"));
            QVERIFY(!question.remote.wasModified());
        }
    }

    void reshuffle_data()
    {
        QTest::addColumn<QString>("states");
        QTest::addColumn<int>("choice");
        QTest::addColumn<int>("shuffles");
        const int yes = int(IpPoolHandler::ShuffleIpsOnReconnect::YES);
        const int no = int(IpPoolHandler::ShuffleIpsOnReconnect::NO);
        QTest::newRow("three reconnects keep the server") << "RRR" << yes << 0;
        QTest::newRow("the fourth reshuffles") << "RRRR" << yes << 1;
        QTest::newRow("and every further one") << "RRRRRR" << yes << 3;
        QTest::newRow("after a connection") << "CRRRR" << yes << 1;
        QTest::newRow("CONNECTED starts the count again") << "RRRCRRRCRRR" << yes << 0;
        QTest::newRow("other states do not") << "RRWRWER" << yes << 1;
        QTest::newRow("never without reshuffling") << "RRRRRRRR" << no << 0;
    }

    void reshuffle()
    {
        QFETCH(QString, states);
        QFETCH(int, choice);
        QFETCH(int, shuffles);
        IpPoolList pools;
        const auto stepping = QSharedPointer<SteppingPool>::create(
            QList<QHostAddress>{QHostAddress("10.0.0.1"), QHostAddress("10.0.0.2")});
        pools.prependIpPoolInterface(stepping);
        IpPoolHandler handler(pools, IpPoolHandler::ShuffleIpsOnReconnect(choice));
        for (const QChar letter : states)
            handler.onState(stateOf(letter));
        QCOMPARE(stepping->shuffles, shuffles);

        // The next endpoint question gets what the reshuffle brought.
        EndpointQuestion question("udp-dal-1.example", 1194, "udp");
        question.askOf({&handler});
        QCOMPARE(question.remote.getHost(), shuffles % 2 ? QString("10.0.0.2") : QString("10.0.0.1"));
    }

    void poolsEmptiedWhenTheProgramEnds()
    {
        for (const bool failedToStart : {false, true}) {
            IpPoolList pools;
            pools.prependIpPoolInterface(poolOf({"10.0.0.1"}));
            IpPoolHandler handler(pools, IpPoolHandler::ShuffleIpsOnReconnect::NO);
            PinnedIPHandler pinned("USA-Dallas", pools);
            DedicatedIpHandler dedicated(pools);
            // Only the IP pool handler empties them.
            pinned.onOpenVpnTerminated();
            dedicated.onOpenVpnFailedToStart();
            QCOMPARE(pools.getFirstIp(), QHostAddress("10.0.0.1"));
            if (failedToStart)
                handler.onOpenVpnFailedToStart();
            else
                handler.onOpenVpnTerminated();
            QVERIFY(pools.getFirstIp().isNull());
            QVERIFY(pools.members().isEmpty());
        }
    }
};

HALVOREN_TEST_MAIN(TestServerAddressHandlers)
#include "tst_serveraddresshandlers.moc"
