// The peer check of the local listeners, with real connections: from this
// process, from a child that connects, and from a child that does not.

#include "support/testsupport.h"

#include "engines/openvpn/localpeercheck.h"

#include <QBuffer>
#include <QHostAddress>
#include <QProcess>
#include <QScopedPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <unistd.h>

class TestLocalPeerCheck : public QObject
{
    Q_OBJECT

private slots:
    // The kernel's table as it prints it; a line longer than any it writes
    // is skipped whole, so its tail is never taken for a socket of its own.
    void tcpTableReader()
    {
        const QByteArray local = LocalPeerCheck::tcpTableEndpoint(QHostAddress("127.0.0.1"), 12001);
        const QByteArray remote = LocalPeerCheck::tcpTableEndpoint(QHostAddress("127.0.0.1"), 80);
        QCOMPARE(local, QByteArray("0100007F:2EE1"));
        QCOMPARE(LocalPeerCheck::tcpTableEndpoint(QHostAddress("::1"), 80),
                 QByteArray("00000000000000000000000001000000:0050"));
        const QByteArray entry = "   1: " + local + " " + remote
            + " 01 00000000:00000000 00:00000000 00000000  1000        0 4242 1 0000000000000000 20 4 30 10 -1\n";
        const QByteArray header = "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  "
                                  "timeout inode\n";
        auto find = [&](QByteArray text) {
            QBuffer table(&text);
            table.open(QIODevice::ReadOnly);
            return LocalPeerCheck::findTcpSocket(table, local, remote);
        };
        QCOMPARE(find(header + entry).inode, quint64(4242));
        QCOMPARE(find(header + entry).uid, 1000u);
        QCOMPARE(find(entry).inode, quint64(0)); // the first line is the header
        QCOMPARE(find(header + entry.left(entry.indexOf(" 4242"))).inode, quint64(0));
        // Exactly what one read of a line takes, so that the rest starts
        // with what looks like an entry.
        const QByteArray padding(LocalPeerCheck::MAXIMUM_LINE - 1, 'x');
        QCOMPARE(find(header + padding + entry).inode, quint64(0));
        QCOMPARE(find(header + padding + "\n" + entry).inode, quint64(4242));
    }

    void statusReader()
    {
        auto read = [](QByteArray text, uint* uid) {
            QBuffer status(&text);
            status.open(QIODevice::ReadOnly);
            return LocalPeerCheck::readFileSystemUser(status, uid);
        };
        uint uid = 0;
        QVERIFY(read("Name:\tx\nUid:\t1000\t0\t0\t1001\nGid:\t0\t0\t0\t0\n", &uid));
        QCOMPARE(uid, 1001u);
        QVERIFY(!read("Uid:\t1000\t0\t0\n", &uid));
        QVERIFY(!read("Uid:\t1000\t0\t0\tx\n", &uid));
        QVERIFY(!read("Name:\t" + QByteArray(LocalPeerCheck::MAXIMUM_LINE - 7, 'x') + "Uid:\t1\t2\t3\t4\n", &uid));
    }

    void ownConnection()
    {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        QTcpSocket client;
        client.connectToHost(QHostAddress::LocalHost, server.serverPort());
        QVERIFY(server.waitForNewConnection(10000));
        QScopedPointer<QTcpSocket> accepted(server.nextPendingConnection());

        QString reason;
        QVERIFY2(LocalPeerCheck::isHeldBy(*accepted, ::getpid(), &reason), qPrintable(reason));

        // A process that holds no end of it.
        QProcess other;
        other.start("sleep", {"30"});
        QVERIFY(other.waitForStarted());
        QVERIFY(!LocalPeerCheck::isHeldBy(*accepted, other.processId(), &reason));
        QCOMPARE(reason, QString("the peer is not process %1").arg(other.processId()));
        other.kill();
        other.waitForFinished();

        QVERIFY(!LocalPeerCheck::isHeldBy(*accepted, 0, &reason));
        QCOMPARE(reason, QStringLiteral("no process to expect"));
    }

    void childConnection()
    {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        QProcess child;
        child.start("socat", {"-", QString("TCP:127.0.0.1:%1").arg(server.serverPort())});
        QVERIFY(child.waitForStarted());
        QVERIFY(server.waitForNewConnection(10000));
        QScopedPointer<QTcpSocket> accepted(server.nextPendingConnection());

        QString reason;
        QVERIFY2(LocalPeerCheck::isHeldBy(*accepted, child.processId(), &reason), qPrintable(reason));
        QVERIFY(!LocalPeerCheck::isHeldBy(*accepted, ::getpid(), &reason));

        child.closeWriteChannel();
        QVERIFY(child.waitForFinished(10000));
        // The peer has gone: its socket is no longer anybody's.
        accepted->waitForDisconnected(10000);
        QVERIFY(!LocalPeerCheck::isHeldBy(*accepted, child.processId(), &reason));
    }

    // An ordinary user cannot read the descriptors of a program that acts
    // as root (as openvpn does, started through the set-uid helper); the
    // peer's socket must then belong to the user the program acts as.
    void checkerWithoutRights()
    {
        if (::geteuid() != 0)
            QSKIP("needs root: runs the check as nobody against a root process");
        QProcess probe;
        probe.start(PEER_CHECK_PROBE, QStringList());
        QVERIFY(probe.waitForReadyRead(15000));
        const QByteArray greeting = probe.readLine().trimmed();
        QVERIFY2(greeting.startsWith("port "), greeting.constData());
        const QString target = "TCP:127.0.0.1:" + QString::fromLatin1(greeting.mid(5));
        auto answer = [&probe](qint64 pid) {
            probe.write(QByteArray::number(pid) + "\n");
            return probe.waitForReadyRead(20000) ? probe.readLine().trimmed() : QByteArray("no answer");
        };

        QProcess rootPeer;
        rootPeer.start("socat", {"STDIO", target});
        QVERIFY(rootPeer.waitForStarted());
        QCOMPARE(answer(rootPeer.processId()), QByteArray("held"));

        QProcess userPeer;
        userPeer.start("setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups", "socat", "STDIO", target});
        QVERIFY(userPeer.waitForStarted());
        QCOMPARE(answer(rootPeer.processId()),
                 QString("refused the peer belongs to user 65534, process %1 acts as user 0").arg(rootPeer.processId()).toUtf8());

        QProcess ownPeer;
        ownPeer.start("setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups", "socat", "STDIO", target});
        QVERIFY(ownPeer.waitForStarted());
        QCOMPARE(answer(ownPeer.processId()), QByteArray("held"));

        for (QProcess* process : {&probe, &rootPeer, &userPeer, &ownPeer}) {
            process->closeWriteChannel();
            if (!process->waitForFinished(10000))
                process->kill();
        }
    }
};

HALVOREN_TEST_MAIN(TestLocalPeerCheck)
#include "tst_localpeercheck.moc"
