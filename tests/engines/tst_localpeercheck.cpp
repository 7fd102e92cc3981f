// The peer check of the local listeners, with real connections: from this
// process, from a child that connects, from a child that does not, and
// from processes the checker may not look into.

#include "support/testsupport.h"

#include "engines/openvpn/localpeercheck.h"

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
    void ownConnection()
    {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        QTcpSocket client;
        client.connectToHost(QHostAddress::LocalHost, server.serverPort());
        QVERIFY(server.waitForNewConnection(10000));
        QScopedPointer<QTcpSocket> accepted(server.nextPendingConnection());

        QCOMPARE(LocalPeerCheck::check(*accepted, ::getpid()).verdict, LocalPeerCheck::Verdict::Held);

        // A process that holds no end of it.
        QProcess other;
        other.start("sleep", {"30"});
        QVERIFY(other.waitForStarted());
        const LocalPeerCheck::Judgement notOther = LocalPeerCheck::check(*accepted, other.processId());
        QCOMPARE(notOther.verdict, LocalPeerCheck::Verdict::NotHeld);
        QCOMPARE(notOther.reason, QString("the peer is not process %1").arg(other.processId()));
        other.kill();
        other.waitForFinished();

        const LocalPeerCheck::Judgement nobody = LocalPeerCheck::check(*accepted, 0);
        QCOMPARE(nobody.verdict, LocalPeerCheck::Verdict::NotHeld);
        QCOMPARE(nobody.reason, QStringLiteral("no process to expect"));
    }

    // Several connections judged at once, each on its own: the child's, this
    // process's own, one whose peer has gone, and one that is closed here.
    // The tool's question names the process, then the two ends of each
    // connection, the peer's first.
    void connectionsTogether()
    {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        const QString target = QString("TCP:127.0.0.1:%1").arg(server.serverPort());
        QProcess child;
        child.start("socat", {"-", target});
        QVERIFY(child.waitForStarted());
        QVERIFY(server.waitForNewConnection(10000));
        QScopedPointer<QTcpSocket> fromChild(server.nextPendingConnection());
        QTcpSocket own;
        own.connectToHost(QHostAddress::LocalHost, server.serverPort());
        QVERIFY(server.waitForNewConnection(10000));
        QScopedPointer<QTcpSocket> fromOwn(server.nextPendingConnection());
        QTcpSocket gone;
        gone.connectToHost(QHostAddress::LocalHost, server.serverPort());
        QVERIFY(server.waitForNewConnection(10000));
        QScopedPointer<QTcpSocket> fromGone(server.nextPendingConnection());
        gone.abort();
        QTcpSocket closed;
        closed.connectToHost(QHostAddress::LocalHost, server.serverPort());
        QVERIFY(server.waitForNewConnection(10000));
        QScopedPointer<QTcpSocket> closedHere(server.nextPendingConnection());
        closedHere->abort();

        const QList<const QAbstractSocket*> connections{fromChild.data(), fromOwn.data(), fromGone.data(),
                                                        closedHere.data()};
        const QList<LocalPeerCheck::Judgement> judgements = LocalPeerCheck::check(connections, child.processId());
        QCOMPARE(judgements.size(), 4);
        QCOMPARE(judgements[0].verdict, LocalPeerCheck::Verdict::Held);
        QCOMPARE(judgements[1].verdict, LocalPeerCheck::Verdict::NotHeld);
        QCOMPARE(judgements[1].reason, QString("the peer is not process %1").arg(child.processId()));
        QCOMPARE(judgements[2].verdict, LocalPeerCheck::Verdict::NotHeld);
        QCOMPARE(judgements[2].reason, QString("no local socket is the peer"));
        QCOMPARE(judgements[3].verdict, LocalPeerCheck::Verdict::NotHeld);
        QCOMPARE(judgements[3].reason, QString("the connection is already closed"));

        QCOMPARE(LocalPeerCheck::toolArguments(connections.mid(0, 2), 42),
                 QStringList({"CheckEnginePeer", "42", "127.0.0.1", QString::number(fromChild->peerPort()),
                              "127.0.0.1", QString::number(server.serverPort()), "127.0.0.1",
                              QString::number(fromOwn->peerPort()), "127.0.0.1",
                              QString::number(server.serverPort())}));
        child.kill();
        child.waitForFinished();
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

        QCOMPARE(LocalPeerCheck::check(*accepted, child.processId()).verdict, LocalPeerCheck::Verdict::Held);
        QCOMPARE(LocalPeerCheck::check(*accepted, ::getpid()).verdict, LocalPeerCheck::Verdict::NotHeld);

        child.closeWriteChannel();
        QVERIFY(child.waitForFinished(10000));
        // The peer has gone: its socket is no longer anybody's.
        accepted->waitForDisconnected(10000);
        QCOMPARE(LocalPeerCheck::check(*accepted, child.processId()).verdict, LocalPeerCheck::Verdict::NotHeld);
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
