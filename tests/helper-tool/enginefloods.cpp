#include "helper-tool/enginefloods.h"

#include "fixtures/testpki.h"
#include "helper-tool/kalvixfixture.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTest>

using namespace KalvixFixture;

namespace EngineFloods {

namespace {

constexpr int Limit = 15000;

// A program's standard output, line by line.
class Lines
{
public:
    explicit Lines(QProcess& process)
        : m_process(process)
    {
    }

    // The first line that starts with `prefix`; empty when none came in
    // time or the program ended.
    QString await(const QString& prefix, int timeoutMs = Limit)
    {
        QString found;
        (void)QTest::qWaitFor(
            [&] {
                while (m_process.canReadLine())
                    m_lines << QString::fromUtf8(m_process.readLine()).chopped(1);
                for (const QString& line : std::as_const(m_lines)) {
                    if (found.isEmpty() && line.startsWith(prefix))
                        found = line;
                }
                return !found.isEmpty() || m_process.state() == QProcess::NotRunning;
            },
            timeoutMs);
        return found;
    }

    void tell(const QByteArray& line)
    {
        m_process.write(line + '\n');
        m_process.waitForBytesWritten(Limit);
    }

    const QStringList& lines() const { return m_lines; }

private:
    QProcess& m_process;
    QStringList m_lines;
};

void end(QProcess& process)
{
    process.closeWriteChannel();
    if (!process.waitForFinished(Limit)) {
        process.kill();
        process.waitForFinished();
    }
}

} // namespace

struct Flood
{
    bool commandPort = false;
    long entries = 0; // B's connections left in TIME_WAIT first
    QString mode;     // "burst", "keep", or "crowd" (listeners at other loopback addresses)
    int connections = 0;
    int seconds = 0; // how long "keep" keeps them in flight
    bool rootOwned = false;
};

struct Outcome
{
    QString error; // empty when the run went through
    qint64 takenAfterMs = -1; // A's engine taken, after its start (both ports for OpenConnect)
    qint64 longestHoldMs = -1; // the longest the event loop stood still
    long flooded = 0;          // connections the flood made, or listeners of the crowd
    QStringList said; // the probe's lines, for a failure's message
};

// The two users, the bundle with the probe as the application, and A's
// openvpn configuration; made once per test program.
class Lab
{
public:
    Lab();
    ~Lab();
    Lab(const Lab&) = delete;
    Lab& operator=(const Lab&) = delete;

    QString error() const { return m_error; }
    // B, who floods.
    const KalvixFixture::User& flooder() const { return m_b; }
    Outcome run(const Flood& flood, const QString& tag);

private:
    KalvixFixture::User m_a;
    KalvixFixture::User m_b;
    KalvixFixture::FakeBundle* m_bundle = nullptr;
    KalvixFixture::UserDirectory* m_files = nullptr;
    QString m_error;
};

Lab::Lab()
    : m_a(anotherUser())
    , m_b(nobody())
{
    m_bundle = new FakeBundle(FakeBundle::RealEngines);
    if (!m_bundle->isValid()) {
        m_error = m_bundle->error();
        return;
    }
    if (!m_bundle->installApplication(ENGINE_PEER_PROBE)) {
        m_error = "cannot install the probe";
        return;
    }
    m_files = new UserDirectory(m_a);
    if (!m_files->isValid()) {
        m_error = "cannot make A's directory";
        return;
    }
    // A client configuration that openvpn takes through to its connect.
    m_files->write("udp.ovpn", "client\ndev tun\nproto udp\nnobind\nremote 192.0.2.1\nauth-user-pass\n<ca>\n"
                                   + TestPki::serviceCa().toPem() + "</ca>\n");
}

Lab::~Lab()
{
    delete m_files;
    delete m_bundle;
}

Outcome Lab::run(const Flood& flood, const QString& tag)
{
    Outcome outcome;
    TestNamespace space(tag, false);
    if (!space.isValid()) {
        outcome.error = space.error();
        return outcome;
    }
    const auto as = [&space](const User& user, const QStringList& command) {
        return QStringList{"netns", "exec", space.name(), "setpriv", QString("--reuid=%1").arg(user.uid),
                           QString("--regid=%1").arg(user.gid), "--clear-groups"}
            + command;
    };

    QProcess probe;
    probe.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    probe.start("ip", as(m_a, {m_bundle->application()}));
    Lines a(probe);

    // B's table filler and flood, ready before A starts anything.
    QProcess flooder;
    flooder.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const QStringList floodCommand{CONNECTION_FLOOD, QString::number(flood.entries), flood.mode,
                                   QString::number(flood.connections), QString::number(flood.seconds)};
    flooder.start("ip", flood.rootOwned ? QStringList{"netns", "exec", space.name()} + floodCommand
                                        : as(m_b, floodCommand));
    Lines b(flooder);
    if (!probe.waitForStarted() || b.await("ready", 120000).isEmpty()) {
        outcome.error = "the flood never became ready: " + b.lines().join('\n');
        end(probe);
        return outcome;
    }

    a.tell("listen");
    const quint16 port = quint16(a.await("port ").mid(5).toUInt());
    QStringList arguments;
    if (flood.commandPort) {
        a.tell("listen2");
        a.await("port2 ");
        arguments = {"OpenConnect", m_bundle->helpers() + "openconnect", "https://vpn.example:443/", "true", "@port",
                     "@port2", m_bundle->script(), "false", "30"};
    } else {
        arguments = {"OpenVPN", m_bundle->helpers() + "openvpn", m_files->path(), "udp.ovpn", "@port", "false",
                     "false", "AES-256-GCM", "", "", "", "", "", "direct", "", "1", "false", "0", "1.2", "0"};
    }
    a.tell("start\t" + arguments.join('\t').toUtf8());
    if (port == 0 || a.await("engine ").isEmpty()) {
        outcome.error = "A's engine never started: " + a.lines().join('\n');
    } else {
        // A's tool has appeared: B goes, and A's tool gets its proof (once
        // B's crowd is there).
        b.tell("go " + QByteArray::number(port));
        const bool crowd = flood.mode == "crowd";
        if (crowd)
            outcome.flooded = b.await("listening ").mid(10).toLong();
        a.tell("proof");
        // A's engine is taken once its listeners are: both, for OpenConnect.
        QStringList listeners{"accepted 1 "};
        if (flood.commandPort)
            listeners << "accepted 2 ";
        for (const QString& listener : std::as_const(listeners)) {
            const QStringList fields = a.await(listener, 10000).split(' ');
            if (fields.size() != 3) {
                outcome.takenAfterMs = -1;
                break;
            }
            outcome.takenAfterMs = std::max(outcome.takenAfterMs, fields.at(2).toLongLong());
        }
        if (!crowd)
            outcome.flooded = b.await("done ", (flood.seconds + 60) * 1000).mid(5).toLong();
        a.tell("longest");
        outcome.longestHoldMs = a.await("longest ").mid(8).toLongLong();
        a.tell("stop");
        a.await("stopped");
    }
    end(flooder);
    end(probe);
    a.await("", 0);
    outcome.said = a.lines();
    return outcome;
}

FloodTest::FloodTest(bool commandPort)
    : m_commandPort(commandPort)
{
}

FloodTest::~FloodTest()
{
    delete m_lab;
}

void FloodTest::initTestCase()
{
    if (!isRoot())
        QSKIP("needs root: runs the set-uid Kalvix as two unprivileged users in network namespaces");
    m_lab = new Lab;
    QVERIFY2(m_lab->error().isEmpty(), qPrintable(m_lab->error()));
}

void FloodTest::floods_data()
{
    QTest::addColumn<long>("entries");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("connections");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<bool>("rootOwned");
    QTest::newRow("3,000 at once") << 0L << "burst" << 3000 << 0 << false;
    QTest::newRow("1,000 after 60,000 entries") << 60000L << "burst" << 1000 << 0 << false;
    QTest::newRow("200 kept in flight for 90 s after 120,000 entries") << 120000L << "keep" << 200 << 90 << false;
    QTest::newRow("300 acting as root") << 0L << "burst" << 300 << 0 << true;
    QTest::newRow("100 acting as root after 60,000 entries") << 60000L << "burst" << 100 << 0 << true;
    // No connection at all: B listens on A's port at other loopback
    // addresses before A's tool checks the listeners there.
    QTest::newRow("5,000 listeners at other loopback addresses") << 0L << "crowd" << 5000 << 0 << false;
}

void FloodTest::floods()
{
    QFETCH(long, entries);
    QFETCH(QString, mode);
    QFETCH(int, connections);
    QFETCH(int, seconds);
    QFETCH(bool, rootOwned);
    const Flood flood{m_commandPort, entries, mode, connections, seconds, rootOwned};
    static int round = 0;
    const Outcome outcome = m_lab->run(flood, QString("fl%1").arg(round++));
    const QByteArray said = outcome.said.join('\n').toUtf8();
    QVERIFY2(outcome.error.isEmpty(), qPrintable(outcome.error + '\n' + said));
    qInfo("taken after %lld ms, event loop held at most %lld ms, %ld %s", outcome.takenAfterMs, outcome.longestHoldMs,
          outcome.flooded, mode == "crowd" ? "listeners in the crowd" : "connections flooded");
    QVERIFY2(outcome.takenAfterMs >= 0 && outcome.takenAfterMs <= 2000, said.constData());
    QVERIFY2(outcome.longestHoldMs >= 0 && outcome.longestHoldMs < 500, said.constData());
    // The flood was there: every connection made, and renewed when kept;
    // or every listener of the crowd.
    QVERIFY(outcome.flooded >= flood.connections);
    if (flood.mode == "keep")
        QVERIFY(outcome.flooded > 10 * flood.connections);
    if (flood.mode == "crowd") {
        QVERIFY2(!said.contains("Refused"), said.constData());
        return;
    }
    // Judged before A's engine came: by their user, or, acting as root, by
    // the tool.
    QVERIFY2(said.contains(rootOwned ? "the helper tool finds no such socket in it"
                                     : "the peer belongs to user " + QByteArray::number(m_lab->flooder().uid)),
             said.constData());
}

} // namespace EngineFloods
