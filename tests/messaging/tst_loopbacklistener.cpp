// The front end alone's listener checks against a kernel table that another
// user has filled with sockets of its own: they ask the kernel about the one
// port and the one connection, so the table costs them nothing.

#include "support/testsupport.h"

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
    void checksWithAFullTable()
    {
        if (::geteuid() != 0)
            QSKIP("needs root: fills the TCP table of a network namespace of the test's own");
        // This process, and what it starts, in a namespace of its own.
        QVERIFY(::unshare(CLONE_NEWNET) == 0);
        QCOMPARE(QProcess::execute("ip", {"link", "set", "lo", "up"}), 0);
        QProcess filler;
        filler.start(CONNECTION_FLOOD, {"60000", "burst", "0"});
        QVERIFY(filler.waitForReadyRead(120000));
        QCOMPARE(filler.readLine(), QByteArray("ready\n"));
        filler.write("go 1\n");
        QVERIFY(filler.waitForFinished(15000));

        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        QTcpSocket client;
        client.connectToHost(QHostAddress::LocalHost, server.serverPort());
        QVERIFY(client.waitForConnected(10000));
        QElapsedTimer clock;
        clock.start();
        QString reason;
        QVERIFY2(LoopbackListener::belongsToThisUser(QHostAddress::LocalHost, server.serverPort(), &reason),
                 qPrintable(reason));
        QVERIFY2(LoopbackListener::acceptedByThisUser(client.localAddress(), client.localPort(), client.peerAddress(),
                                                      client.peerPort(), &reason),
                 qPrintable(reason));
        QVERIFY2(clock.elapsed() < 100, qPrintable(QString("the checks took %1 ms").arg(clock.elapsed())));
    }
};

HALVOREN_TEST_MAIN(TestLoopbackListener)
#include "tst_loopbacklistener.moc"
