// The front end alone's listener checks against a kernel table that another
// user has filled with sockets of its own, or with listeners on the very
// port at other loopback addresses: they ask the kernel about the one port,
// the addresses that reach the listener and the one connection, so neither
// costs them much nor stops them. And whose socket the peer of a
// connection is.

#include "support/testsupport.h"

#include "fixtures/listenercrowd.h"
#include "fixtures/nobodyhome.h"
#include "messaging/loopbacklistener.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>

#include <sched.h>
#include <sys/fsuid.h>
#include <unistd.h>

class TestLoopbackListener : public QObject
{
    Q_OBJECT

private slots:
    // Another user's connections left in the table first, then its
    // listeners on the port at 127.0.1.0 upward.
    void checksWithAFullTable_data()
    {
        QTest::addColumn<int>("entries");
        QTest::addColumn<int>("crowd");
        QTest::newRow("nothing else") << 0 << 0;
        QTest::newRow("60,000 entries") << 60000 << 0;
        QTest::newRow("5,000 listeners at other loopback addresses") << 0 << 5000;
    }

    void checksWithAFullTable()
    {
        QFETCH(int, entries);
        QFETCH(int, crowd);
        if (::geteuid() != 0)
            QSKIP("needs root: fills the TCP table of a network namespace of the test's own");
        // This process, and what it starts, in a namespace of its own.
        QVERIFY(::unshare(CLONE_NEWNET) == 0);
        QCOMPARE(QProcess::execute("ip", {"link", "set", "lo", "up"}), 0);
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        ListenerCrowd filler(CONNECTION_FLOOD, NobodyHome::UID, NobodyHome::UID);
        QVERIFY(filler.listen(server.serverPort(), crowd, entries));

        QTcpSocket client;
        client.connectToHost(QHostAddress::LocalHost, server.serverPort());
        QVERIFY(client.waitForConnected(10000));
        QElapsedTimer clock;
        clock.start();
        QString reason;
        QVERIFY2(LoopbackListener::belongsToThisUser(QHostAddress::LocalHost, server.serverPort(), &reason),
                 qPrintable(reason));
        const qint64 before = clock.nsecsElapsed();
        QVERIFY2(LoopbackListener::acceptedByThisUser(client.localAddress(), client.localPort(), client.peerAddress(),
                                                      client.peerPort(), &reason),
                 qPrintable(reason));
        qInfo("the check before connecting took %lld us, both %lld us", before / 1000, clock.nsecsElapsed() / 1000);
        QVERIFY2(clock.elapsed() < 100, qPrintable(QString("the checks took %1 ms").arg(clock.elapsed())));
        QVERIFY(filler.stop());
    }

    // The socket at the other end of a connection, by the connection's two
    // ends: this user's, another user's (as one that met the connection in
    // a simultaneous open would be), or none; before the listener has taken
    // the connection in and after.
    void peerSockets()
    {
        if (::geteuid() != 0)
            QSKIP("needs root: listens as another user in a network namespace of the test's own");
        QVERIFY(::unshare(CLONE_NEWNET) == 0);
        QCOMPARE(QProcess::execute("ip", {"link", "set", "lo", "up"}), 0);
        QTcpServer own;
        QVERIFY(own.listen(QHostAddress::LocalHost));
        // A socket belongs to the file-system user of the thread that makes it.
        QTcpServer other;
        ::setfsuid(NobodyHome::UID);
        const bool listens = other.listen(QHostAddress::LocalHost);
        ::setfsuid(0);
        QVERIFY(listens);
        QTcpSocket toOwn;
        QTcpSocket toOther;
        toOwn.connectToHost(QHostAddress::LocalHost, own.serverPort());
        toOther.connectToHost(QHostAddress::LocalHost, other.serverPort());
        QVERIFY(toOwn.waitForConnected(10000) && toOther.waitForConnected(10000));
        const auto ends = [](const QTcpSocket& socket) {
            return TcpSocketLookup::Ends{socket.localAddress(), socket.localPort(), socket.peerAddress(),
                                         socket.peerPort()};
        };
        // Ends that no connection has.
        const TcpSocketLookup::Ends gone{QHostAddress::LocalHost, 1, QHostAddress::LocalHost, own.serverPort()};
        for (const bool takenIn : {false, true}) {
            if (takenIn) {
                // The accepted socket is made for the user who accepts it.
                ::setfsuid(NobodyHome::UID);
                const bool accepted = other.waitForNewConnection(10000);
                ::setfsuid(0);
                QVERIFY(accepted && own.waitForNewConnection(10000));
            }
            const QList<LoopbackListener::Peer> peers = LoopbackListener::peersOf({ends(toOwn), ends(toOther), gone});
            QCOMPARE(peers.size(), 3);
            QCOMPARE(peers.at(0).kind, LoopbackListener::Peer::OfThisUser);
            QVERIFY2(peers.at(1).kind == LoopbackListener::Peer::OfAnotherUser, takenIn ? "taken in" : "queued");
            QCOMPARE(peers.at(1).uid, uint(NobodyHome::UID));
            QCOMPARE(peers.at(2).kind, LoopbackListener::Peer::Missing);
            QString reason;
            QVERIFY(LoopbackListener::acceptedByThisUser(toOwn.localAddress(), toOwn.localPort(), toOwn.peerAddress(),
                                                         toOwn.peerPort(), &reason));
            QVERIFY(!LoopbackListener::acceptedByThisUser(toOther.localAddress(), toOther.localPort(),
                                                          toOther.peerAddress(), toOther.peerPort(), &reason));
            QCOMPARE(reason, QStringLiteral("the connection was accepted by user %1").arg(NobodyHome::UID));
            QVERIFY(!LoopbackListener::acceptedByThisUser(gone.local, gone.localPort, gone.remote, gone.remotePort,
                                                          &reason));
            QCOMPARE(reason, QStringLiteral("no socket of this machine accepted the connection"));
        }
    }
};

HALVOREN_TEST_MAIN(TestLoopbackListener)
#include "tst_loopbacklistener.moc"
