// The listener that tunnel programs connect back to, against real peer
// processes (socat relaying the test's lines into the connection).

#include "support/testsupport.h"

#include "engines/openvpn/enginelistener.h"
#include "fixtures/logcapture.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <vector>

#include <arpa/inet.h>
#include <cerrno>
#include <poll.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#ifdef Q_OS_LINUX
#include <netinet/tcp.h>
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

    // A flood of other connections, all waiting in the kernel's queue when
    // the program connects behind them: they are taken in a batch at a
    // time, so the event loop keeps turning, and the program is taken. The
    // log holds the first refusals and then their number.
    void floodThenTheProgram()
    {
        const QString socat = QStandardPaths::findExecutable(QStringLiteral("socat"));
        if (socat.isEmpty()) {
            QSKIP("socat is not installed");
        }
        rlimit files = {};
        ::getrlimit(RLIMIT_NOFILE, &files);
        files.rlim_cur = files.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &files);
        constexpr int Strangers = 1500;
        QVERIFY2(files.rlim_cur > 3 * Strangers, "too few descriptors allowed");

        LogCapture log;
        QProcess engine;
        EngineListener listener(engine, QStringLiteral("stranger: "));
        listener.listen();
        const QString target = QStringLiteral("TCP:127.0.0.1:%1").arg(listener.port());
        engine.start(QStringLiteral("sh"),
                     {QStringLiteral("-c"), QStringLiteral("read go; exec %1 STDIO %2").arg(socat, target)});
        QVERIFY(engine.waitForStarted());

        // Made while the event loop does not turn: all of them wait for it.
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(listener.port());
        std::vector<int> strangers;
        for (int i = 0; i < Strangers; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            QVERIFY(fd >= 0);
            strangers.push_back(fd);
            QVERIFY(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 || errno == EINPROGRESS);
        }
        const auto closeStrangers = qScopeGuard([&strangers] {
            for (int fd : strangers)
                ::close(fd);
        });
        engine.write("go\n");

        QElapsedTimer sinceTick;
        qint64 longest = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, this, [&] { longest = std::max(longest, sinceTick.restart()); });
        sinceTick.start();
        ticker.start(20);
        QVERIFY(QTest::qWaitFor([&] { return listener.connection() != nullptr; }, 15000));
        // Those still waiting behind it are refused too.
        const auto allRefused = [&strangers] {
            std::vector<pollfd> polled;
            for (int fd : strangers)
                polled.push_back({fd, POLLRDHUP, 0});
            ::poll(polled.data(), polled.size(), 0);
            return std::all_of(polled.begin(), polled.end(),
                               [](const pollfd& p) { return (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0; });
        };
        QVERIFY(QTest::qWaitFor(allRefused, 15000));
        ticker.stop();
        QVERIFY2(longest < 250, qPrintable(QString("the event loop stood still for %1 ms").arg(longest)));

        listener.close();
        QCOMPARE(log.matching(QStringLiteral("stranger: ")).size(), EngineListener::LOGGED_REFUSALS);
        const QStringList counted = log.matching(QStringLiteral("more connections, not logged one by one"));
        QCOMPARE(counted.size(), 1);
        QVERIFY2(counted.first().split(' ').value(1).toInt() >= Strangers - 2 * EngineListener::BATCH,
                 qPrintable(counted.first()));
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
