// The listener that tunnel programs connect back to, against real peer
// processes (socat relaying the test's lines into the connection).

#include "support/testsupport.h"

#include "engines/openvpn/enginelistener.h"
#include "fixtures/logcapture.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTcpSocket>

#ifdef Q_OS_LINUX
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#endif

class TestEngineListener : public QObject
{
    Q_OBJECT

private slots:
    // Another process connects first: closed at once and logged with the
    // reason; it does not use up the one connection, and nothing it sent
    // reaches the owner. The started program, connecting after it, is taken.
    void strangerFirstThenTheProgram()
    {
        const QString socat = QStandardPaths::findExecutable(QStringLiteral("socat"));
        if (socat.isEmpty()) {
            QSKIP("socat is not installed");
        }
        LogCapture log;
        QProcess engine;
        EngineListener listener(engine, QStringLiteral("stranger: "));
        QList<QByteArray> lines;
        int accepted = 0;
        listener.setLineHandler([&](QByteArray& line) { lines << line; }, QStringLiteral("too long: "));
        connect(&listener, &EngineListener::accepted, this, [&] { ++accepted; });
        listener.listen();
        const QString target = QStringLiteral("TCP:127.0.0.1:%1").arg(listener.port());

        // The program runs and waits for its turn, as a stopped engine would.
        engine.start(QStringLiteral("sh"),
                     {QStringLiteral("-c"), QStringLiteral("read go; exec %1 STDIO %2").arg(socat, target)});
        QVERIFY(engine.waitForStarted());
        QProcess stranger;
        stranger.start(socat, {QStringLiteral("STDIO"), target});
        QVERIFY(stranger.waitForStarted());
        stranger.write(">PASSWORD:Need 'Auth' username/password\n");
        QVERIFY(QTest::qWaitFor([&] { return !log.matching(QStringLiteral("stranger: ")).isEmpty(); }, 15000));
        QCOMPARE(log.matching(QStringLiteral("stranger: ")),
                 QStringList(QStringLiteral("stranger: the peer is not process %1").arg(engine.processId())));
        QVERIFY(stranger.waitForFinished(15000));
        QCOMPARE(listener.connection(), nullptr);

        engine.write("go\n");
        QVERIFY(QTest::qWaitFor([&] { return listener.connection() != nullptr; }, 15000));
        engine.write("hello\n");
        QVERIFY(QTest::qWaitFor([&] { return !lines.isEmpty(); }, 15000));
        QCOMPARE(lines, QList<QByteArray>({"hello"}));
        QCOMPARE(accepted, 1);
        engine.closeWriteChannel();
        QVERIFY(engine.waitForFinished(15000));
    }


    // openvpn writes each line with a write of its own and keeps Nagle's
    // algorithm, so its next line waits for our acknowledgement. Answering
    // a line at once puts the kernel into delayed acknowledgements; every
    // read must take it out again before the owner sees the line.
    void everyReadIsAcknowledgedAtOnce()
    {
#ifndef Q_OS_LINUX
        QSKIP("Acknowledging at once is a switch of Linux");
#else
        const QString socat = QStandardPaths::findExecutable(QStringLiteral("socat"));
        if (socat.isEmpty()) {
            QSKIP("socat is not installed");
        }
        QProcess peer;
        EngineListener listener(peer, QStringLiteral("stranger: "));
        QList<int> quickAckSeen;
        listener.setLineHandler(
            [&](QByteArray&) {
                int value = -1;
                socklen_t size = sizeof value;
                getsockopt(int(listener.connection()->socketDescriptor()), IPPROTO_TCP, TCP_QUICKACK, &value,
                           &size);
                quickAckSeen << value;
                // An answer right away, as the management commands go.
                listener.connection()->write("ok\n");
                listener.connection()->flush();
            },
            QStringLiteral("too long: "));
        listener.listen();
        peer.start(socat, {QStringLiteral("STDIO"), QStringLiteral("TCP:127.0.0.1:%1").arg(listener.port())});
        QVERIFY(peer.waitForStarted());
        QVERIFY(QTest::qWaitFor([&] { return listener.connection() != nullptr; }, 15000));
        for (int line = 1; line <= 6; ++line) {
            peer.write(QByteArray::number(line) + '\n');
            QVERIFY(QTest::qWaitFor([&] { return quickAckSeen.size() == line; }, 15000));
            QTest::qWait(5);
        }
        QCOMPARE(quickAckSeen, QList<int>({1, 1, 1, 1, 1, 1}));
        peer.kill();
        peer.waitForFinished();
#endif
    }
};

HALVOREN_TEST_MAIN(TestEngineListener)
#include "tst_enginelistener.moc"
