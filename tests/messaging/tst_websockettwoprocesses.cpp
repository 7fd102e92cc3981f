#include "support/testsupport.h"

#include "messaging/websocketaccesstoken.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {
const int WAIT = 60000;

struct ClientRun {
    QStringList lines;
    int exitCode = -1;
};
} // namespace

// A back end and its front ends in processes of their own, over the
// WebSocket transport: the replay, a request and its answer, and peers
// that are refused or broken, after which the back end still serves.
class TestWebSocketTwoProcesses : public QObject
{
    Q_OBJECT

private:
    QProcess m_backend;
    unsigned short m_port = 0;
    QByteArray m_backendErrors;

    ClientRun runClient(const QString& mode, const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
    {
        QProcess client;
        client.setProcessEnvironment(environment);
        client.setProcessChannelMode(QProcess::SeparateChannels);
        client.start(QStringLiteral(MESSAGING_TEST_CLIENT), {QString::number(m_port), mode});
        ClientRun run;
        if (!client.waitForStarted(WAIT) || !client.waitForFinished(WAIT)) {
            client.kill();
            client.waitForFinished(WAIT);
            return run;
        }
        run.exitCode = client.exitCode();
        run.lines = QString::fromUtf8(client.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        return run;
    }

    // Operation and key detail of each "got" line.
    static QStringList received(const ClientRun& run)
    {
        QStringList result;
        for (const QString& line : run.lines) {
            if (!line.startsWith(QLatin1String("got "))) {
                continue;
            }
            const QString operation = line.section(' ', 1, 1);
            const QJsonObject data = QJsonDocument::fromJson(line.section(' ', 2).toUtf8()).object();
            QString detail = data.value("progress-message").toString();
            if (detail.isEmpty()) {
                detail = data.value("state").toString();
            }
            if (detail.isEmpty()) {
                detail = data.value("message").toString();
            }
            result.append(detail.isEmpty() ? operation : operation + ':' + detail);
        }
        return result;
    }

    bool backendAlive() { return m_backend.state() == QProcess::Running; }

private slots:
    void initTestCase()
    {
        m_backend.setProcessChannelMode(QProcess::SeparateChannels);
        m_backend.start(QStringLiteral(MESSAGING_TEST_BACKEND), {});
        QVERIFY(m_backend.waitForStarted(WAIT));
        // The back end names the port it got in its log.
        const QRegularExpression listening(
            QStringLiteral("MessagePassingServer Listening - Address: 127\\.0\\.0\\.1 ,  Port: (\\d+)"));
        QElapsedTimer timer;
        timer.start();
        while (m_port == 0 && timer.elapsed() < WAIT && backendAlive()) {
            m_backend.waitForReadyRead(1000);
            m_backendErrors += m_backend.readAllStandardError();
            const QRegularExpressionMatch match = listening.match(QString::fromUtf8(m_backendErrors));
            if (match.hasMatch()) {
                m_port = (unsigned short)(match.captured(1).toUInt());
            }
        }
        QVERIFY2(m_port != 0, m_backendErrors.constData());
        QVERIFY(QFile::exists(WebSocketAccessToken::filePath(m_port)));
    }

    void replayThenRequestAndAnswer()
    {
        const ClientRun run = runClient("frontend");
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(received(run), (QStringList{
                                    // The replay, in the dispatcher's order.
                                    "vpnStartupProgress:INIT_CONNECTION",
                                    "vpnStartupProgress:CHECKING_DEFAULT_ROUTE",
                                    "vpnConnectionState:CONNECTED",
                                    "newConfigDownloaded",
                                    // The answer to the start request.
                                    "vpnStartupProgress:INIT_CONNECTION",
                                    "vpnStartupResult:VPN started",
                                    "fatalError:Tunnel lost",
                                }));
        QVERIFY(run.lines.contains("connected"));
        // The request reached the back end with its content.
        QTRY_VERIFY_WITH_TIMEOUT(m_backend.canReadLine(), WAIT);
        const QString call = QString::fromUtf8(m_backend.readLine()).trimmed();
        QVERIFY2(call.startsWith("call startVPN "), qPrintable(call));
        const QJsonObject data = QJsonDocument::fromJson(call.section(' ', 2).toUtf8()).object();
        QCOMPARE(data.value("username").toString(), QStringLiteral("alice"));
        QCOMPARE(data.value("password").toString(), QStringLiteral("s3cret"));
    }

    void strangersAndBrokenPeers_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("admitted");
        QTest::addColumn<int>("closeCode");
        // Refused before a single message: no replay, so no password.
        QTest::newRow("no token") << "no-token" << false << 1008;
        QTest::newRow("another user's runtime directory") << "frontend-elsewhere" << false << 0;
        QTest::newRow("wrong token") << "wrong-token" << false << 1008;
        QTest::newRow("an Origin") << "origin" << false << 0;
        // Admitted, then closed for what they send.
        QTest::newRow("no JSON") << "garbage" << true << 1000;
        QTest::newRow("unknown type") << "unknown-type" << true << 1000;
        QTest::newRow("buffer past the limit") << "accumulated" << true << 1000;
        // The socket itself refuses a message larger than the buffer may
        // hold, with the close code for too much data, before buffering it.
        QTest::newRow("message past the limit") << "oversized" << true << 1009;
    }

    void strangersAndBrokenPeers()
    {
        QFETCH(QString, mode);
        QFETCH(bool, admitted);
        QFETCH(int, closeCode);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        QTemporaryDir elsewhere;
        if (mode == "frontend-elsewhere") {
            // Our own client end, in a runtime directory without the token.
            QVERIFY(elsewhere.isValid());
            environment.insert("XDG_RUNTIME_DIR", elsewhere.path());
            mode = "frontend";
        }
        const ClientRun run = runClient(mode, environment);
        QVERIFY2(run.exitCode == 0, qPrintable(run.lines.join('\n')));
        QVERIFY2(!run.lines.contains("timeout"), qPrintable(run.lines.join('\n')));
        const QStringList gotBytes = run.lines.filter(QRegularExpression("^got"));
        if (admitted) {
            // The replay came (the attempt the first client started, and
            // the new configuration), then the close.
            QCOMPARE(gotBytes.size(), 3);
        } else {
            QVERIFY2(gotBytes.isEmpty(), qPrintable(run.lines.join('\n')));
        }
        const QStringList closed = run.lines.filter(QRegularExpression("^(closed|disconnected)"));
        QCOMPARE(closed.size(), 1);
        if (closeCode > 0) {
            QCOMPARE(closed.constFirst(), QStringLiteral("closed %1").arg(closeCode));
        }
        // Nothing reached the back end, and it lives on.
        QVERIFY(!m_backend.canReadLine());
        QVERIFY(backendAlive());
    }

    void theBackendServesOn()
    {
        const ClientRun run = runClient("frontend");
        QCOMPARE(run.exitCode, 0);
        // The attempt the first client started is what is replayed now.
        QCOMPARE(received(run), (QStringList{"vpnStartupProgress:INIT_CONNECTION", "vpnStartupResult:VPN started",
                                             "newConfigDownloaded", "vpnStartupProgress:INIT_CONNECTION",
                                             "vpnStartupResult:VPN started", "fatalError:Tunnel lost"}));
        QTRY_VERIFY_WITH_TIMEOUT(m_backend.canReadLine(), WAIT);
        QVERIFY(QString::fromUtf8(m_backend.readLine()).startsWith("call startVPN "));
    }

    void cleanupTestCase()
    {
        m_backend.closeWriteChannel();
        QVERIFY(m_backend.waitForFinished(WAIT));
        QCOMPARE(m_backend.exitStatus(), QProcess::NormalExit);
        QCOMPARE(m_backend.exitCode(), 0);
        QVERIFY(!QFile::exists(WebSocketAccessToken::filePath(m_port)));
    }
};

HALVOREN_TEST_MAIN(TestWebSocketTwoProcesses)
#include "tst_websockettwoprocesses.moc"
