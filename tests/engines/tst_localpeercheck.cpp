// The peer check of the local listeners, with real connections: from this
// process, from a child that connects, and from a child that does not.

#include "support/testsupport.h"

#include "engines/openvpn/localpeercheck.h"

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
