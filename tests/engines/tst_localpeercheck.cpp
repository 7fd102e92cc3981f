// The peer check of the local listeners, with real connections: from this
// process, from a child that connects, from a child that does not, and
// from processes the checker may not look into.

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

    void ownConnection()
    {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        QTcpSocket client;
        client.connectToHost(QHostAddress::LocalHost, server.serverPort());
        QVERIFY(server.waitForNewConnection(10000));
        QScopedPointer<QTcpSocket> accepted(server.nextPendingConnection());

        QString reason;
        QCOMPARE(LocalPeerCheck::check(*accepted, ::getpid(), &reason), LocalPeerCheck::Verdict::Held);

        // A process that holds no end of it.
        QProcess other;
        other.start("sleep", {"30"});
        QVERIFY(other.waitForStarted());
        QCOMPARE(LocalPeerCheck::check(*accepted, other.processId(), &reason), LocalPeerCheck::Verdict::NotHeld);
        QCOMPARE(reason, QString("the peer is not process %1").arg(other.processId()));
        other.kill();
        other.waitForFinished();

        QCOMPARE(LocalPeerCheck::check(*accepted, 0, &reason), LocalPeerCheck::Verdict::NotHeld);
        QCOMPARE(reason, QStringLiteral("no process to expect"));

        // The tool's question names the process and the two ends, the
        // peer's first.
        QCOMPARE(LocalPeerCheck::toolArguments(*accepted, 42),
                 QStringList({"CheckEnginePeer", "42", "127.0.0.1", QString::number(accepted->peerPort()), "127.0.0.1",
                              QString::number(server.serverPort())}));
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
        QCOMPARE(LocalPeerCheck::check(*accepted, child.processId(), &reason), LocalPeerCheck::Verdict::Held);
        QCOMPARE(LocalPeerCheck::check(*accepted, ::getpid(), &reason), LocalPeerCheck::Verdict::NotHeld);

        child.closeWriteChannel();
        QVERIFY(child.waitForFinished(10000));
        // The peer has gone: its socket is no longer anybody's.
        accepted->waitForDisconnected(10000);
        QCOMPARE(LocalPeerCheck::check(*accepted, child.processId(), &reason), LocalPeerCheck::Verdict::NotHeld);
    }

    // An ordinary user cannot read the descriptors of a program that acts
    // as root (as the engines do, started through the set-uid helper): the
    // helper tool is asked then, whoever owns the peer's socket, since any
    // user's engine acts as root. A peer of a third user cannot be ours, and
    // a process of the checker's own is looked into directly.
    void checkerWithoutRights()
    {
        if (::geteuid() != 0)
            QSKIP("needs root: runs the check as nobody against root and a third user");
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
        auto peerAs = [&target](QProcess& peer, int uid) {
            peer.start("setpriv", {QString("--reuid=%1").arg(uid), QString("--regid=%1").arg(uid), "--clear-groups",
                                   "socat", "STDIO", target});
            return peer.waitForStarted();
        };

        QProcess rootPeer;
        rootPeer.start("socat", {"STDIO", target});
        QVERIFY(rootPeer.waitForStarted());
        QCOMPARE(answer(rootPeer.processId()), QByteArray("ask the tool"));

        QProcess ownPeer;
        QVERIFY(peerAs(ownPeer, 65534));
        QCOMPARE(answer(rootPeer.processId()), QByteArray("ask the tool"));

        QProcess thirdPeer;
        QVERIFY(peerAs(thirdPeer, 65533));
        QCOMPARE(answer(thirdPeer.processId()), QByteArray("refused the peer belongs to user 65533"));

        QProcess ownAgain;
        QVERIFY(peerAs(ownAgain, 65534));
        QCOMPARE(answer(ownAgain.processId()), QByteArray("held"));

        for (QProcess* process : {&probe, &rootPeer, &ownPeer, &thirdPeer, &ownAgain}) {
            process->closeWriteChannel();
            if (!process->waitForFinished(10000))
                process->kill();
        }
    }
};

HALVOREN_TEST_MAIN(TestLocalPeerCheck)
#include "tst_localpeercheck.moc"
