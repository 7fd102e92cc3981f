// The front end alone's listener checks against a kernel table that another
// user has filled with sockets of its own, or with listeners on the very
// port at other loopback addresses: they ask the kernel about the one port,
// the addresses that reach the listener and the one connection, so neither
// costs them much nor stops them.

#include "support/testsupport.h"

#include "fixtures/listenercrowd.h"
#include "fixtures/nobodyhome.h"
#include "messaging/loopbacklistener.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>

#include <sched.h>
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
};

HALVOREN_TEST_MAIN(TestLoopbackListener)
#include "tst_loopbacklistener.moc"
