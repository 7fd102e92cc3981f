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
};

HALVOREN_TEST_MAIN(TestLocalPeerCheck)
#include "tst_localpeercheck.moc"
