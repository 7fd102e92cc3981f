// The stealth-tunnel handlers on their own, each with the bundle's real
// forwarder (stunnel, ss-local, our websocket tunnel client) where the
// outcome depends on the program, and with a scripted stand-in where a
// test needs output the real program does not give on demand. The test
// runs from a bundle of its own, so the handlers find the programs where
// the application would.

#include "support/testsupport.h"

#include "backend/ippoollist.h"
#include "backend/staticippool.h"
#include "config/backendsettings.h"
#include "config/cipherpair.h"
#include "config/halvorenserversite.h"
#include "engines/handlers/notunnelhandler.h"
#include "engines/openvpn/handlerlist.h"
#include "engines/openvpn/hold.h"
#include "engines/openvpn/openvpncommand.h"
#include "engines/openvpn/openvpngenericstate.h"
#include "engines/openvpn/remote.h"
#include "engines/tunnels/shadowsockshandler.h"
#include "engines/tunnels/stealthtunnelport.h"
#include "engines/tunnels/stunnelhandler.h"
#include "engines/tunnels/wstunnelhandler.h"
#include "fixtures/filesizelimit.h"
#include "fixtures/logcapture.h"
#include "fixtures/neutralosabstraction.h"
#include "fixtures/stealthrecorders.h"
#include "fixtures/testbundle.h"
#include "fixtures/tunnellab.h"
#include "messaging/recorders.h"
#include "model/connectvia.h"
#include "model/geolocation.h"
#include "model/openvpnconfigcipher.h"
#include "model/openvpnconnectionparameters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QSettings>
#include <QSslKey>
#include <QSslServer>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QWebSocket>
#include <QWebSocketServer>

#include <memory>
#include <optional>

namespace {

// The three server ports differ so that a mix-up shows. OPENVPN_PORT is the target inside the
// websocket client's -L argument, STUNNEL_PORT belongs in stunnel's connect line, and WS_PORT in
// the wss address.
const int OPENVPN_PORT = 1443;
const int STUNNEL_PORT = 8443;
const int WS_PORT = 9443;
// A text that is unlikely to occur in a log by chance, because shadowSocksRealProgram() searches
// the logged messages for it.
const QString SS_PASSWORD = QStringLiteral("ss-Secret-7q");

// A platform layer whose websocket tunnel client is the bundle's.
class StealthOs : public NeutralOsAbstraction
{
public:
    // Set to false for the "not supported" row; init() puts it back.
    bool wsSupported = true;
    bool supportWstunnel() override { return wsSupported; }
    QString getWstunnelProgramPath() override
    {
        // Resolved from the running test's own directory, so it finds what installFake() or
        // installBuilt() put into the test's bundle.
        return QCoreApplication::applicationDirPath() + "/../Helpers/wstunnel-7_9_2";
    }
};

// How a gate (remote question or hold) ended, if it did.
struct GateOutcome
{
    // Two flags rather than one state, so that a gate which signals both release and abort can be
    // noticed; stunnelOutput() checks for that.
    bool released = false;
    bool aborted = false;
    bool settled() const { return released || aborted; }
};

// Works for Remote and Hold alike, since both have release and abort signals. Connect before
// calling the handler: a failing handler may abort inside the call, and the signal would be
// missed. The lambdas keep a reference to outcome, which has to stay alive while the gate can
// signal.
template <typename Gate>
void watch(Gate& gate, GateOutcome& outcome)
{
    QObject::connect(&gate, &Gate::release, [&outcome] { outcome.released = true; });
    QObject::connect(&gate, &Gate::abort, [&outcome] { outcome.aborted = true; });
}

// Stands in for a forwarder: records its name and arguments, copies the
// file it was given (and its mode), prints FAKE_OUTPUT, then, when
// FAKE_REST is set, waits for the test's "go" file and prints that too;
// ends with FAKE_EXIT or stays.
const char* const FAKE_FORWARDER = R"SH(#!/bin/sh
d="$FAKE_DIR"
for a in "$@"; do
    if [ -f "$a" ]; then cp "$a" "$d/config"; stat -c %a "$a" > "$d/mode"; fi
done
printf '%s\n' "$(basename "$0")" "$@" > "$d/args.tmp" && mv "$d/args.tmp" "$d/args"
printf "$FAKE_OUTPUT"
if [ -n "$FAKE_REST" ]; then
    while [ ! -e "$d/go" ]; do sleep 0.05; done
    printf "$FAKE_REST"
fi
if [ -n "$FAKE_EXIT" ]; then exit "$FAKE_EXIT"; fi
exec sleep 600
)SH";

// Joins message and informative text with a bar. An error without informative text therefore ends
// in a bar, as in "STunnel can't resolve hostname. DNS request failed.|".
QStringList errorsOf(const RecordingFrontend& frontend)
{
    QStringList errors;
    for (const RecordedCall& call : frontend.calls) {
        if (call.operation == "error") {
            errors.append(call.data.value("message").toString() + "|" + call.data.value("informative-text").toString());
        }
    }
    return errors;
}

// A file that can't be opened reads as empty, so a missing file fails a comparison with expected
// content instead of needing a check of its own.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Drives the stunnel, websocket and shadowsocks handlers through the calls a connection makes and
// watches what comes out: the gate's end, the rewritten remote, routes, reported ports, errors and
// states. A test installs the programs it needs, sets the script's output, creates a handler from
// parameters(), connects watch() and then calls onRemote() or onHold(). The recorders and the
// address pool are shared fields that init() resets, so the expected lists start empty. Waiting
// goes through qWaitFor, because process output arrives in the event loop.
class TestStealthTunnels : public QObject
{
    Q_OBJECT

    QTemporaryDir m_configDir;
    // Exchange directory with the script, known to it as FAKE_DIR. The script leaves args, config
    // and mode here, and a test creates go to let it continue.
    QTemporaryDir m_fake;
    StealthOs m_os;
    QSharedPointer<RecordingVpnInterface> m_interface;
    // Holds the address the handlers take as the server's; useServer() fills it.
    IpPoolList m_pools;
    RecordingFrontend m_frontend;
    RecordingStateTracker m_tracker;

    // The connection to one lab-like site: TCP 1443 with a stunnel port,
    // two shadowsocks entries.
    QSharedPointer<OpenVpnConnectionParameters> parameters(ConnectionParameterInterface::SecureTunnelMode mode,
                                                           const ConnectVia& via = *ConnectVia::TCP(),
                                                           int shadowSocksPort = 0,
                                                           QList<ShadowSocksConfig> entries = {},
                                                           int wsTunnelPort = WS_PORT)
    {
        // Compared by name, not by object, because a caller may pass a copy of the ConnectVia
        // value.
        const QString protocol = via.getName() == ConnectVia::UDP()->getName() ? "UDP" : "TCP";
        // Creates an empty lab.ovpn, so that the name given to the site belongs to an existing
        // file. The temporary QFile closes it at the end of the statement.
        QFile(m_configDir.filePath("lab.ovpn")).open(QIODevice::WriteOnly);
        const OpenVpnConfigCipher offer("AES-256-GCM", {"AES-256-GCM"}, protocol, OPENVPN_PORT, "SHA256", "", "", true,
                                        "", "", STUNNEL_PORT, false);
        BackendSettings settings;
        const HalvorenServerSite site = HalvorenServerSite::publicOpenVpnServerSite(
            "USA", "Lab", "lab.ovpn", "lab.ovpn", false, false, QDir(m_configDir.path()), {offer}, entries,
            GeoLocation(), settings);
        // A shadowSocksPort of 0 means no preference, and the first entry is then used. The
        // websocket port can be given by the caller because wsTunnelClientForwards() learns its
        // server's port at run time.
        return QSharedPointer<OpenVpnConnectionParameters>::create(site, via, "AES-256-GCM", OPENVPN_PORT,
                                                                   QList<int>{OPENVPN_PORT}, "SHA256", mode,
                                                                   shadowSocksPort, wsTunnelPort, false);
    }

    // An empty address leaves the pool empty, which is how the "no server address" rows reach the
    // handlers' failed-DNS path.
    void useServer(const QString& address)
    {
        m_pools.resetIpPoolList();
        if (!address.isEmpty()) {
            m_pools.appendIpPoolInterface(QSharedPointer<StaticIpPool>::create(QList<QHostAddress>{QHostAddress(address)}));
        }
    }

    // Installs the script under the name of a real program. The script writes its own base name as
    // the first line of args, so a test can tell which program a handler chose. A failing QVERIFY
    // leaves this helper alone: the test is marked as failed but carries on.
    void installFake(const QString& name)
    {
        const QString script = m_fake.filePath("fake.sh");
        QVERIFY(TestSupport::writeFile(script, FAKE_FORWARDER));
        QVERIFY(TestBundle::installHelper(script, name));
    }

    // Copies the built program from the application's bundle into the test's, where the handlers
    // look for it.
    void installBuilt(const QString& name)
    {
        QVERIFY(TestBundle::installHelper(TestSupport::bundleDir() + "/Contents/Helpers/" + name, name));
    }

    // The script inherits these variables, so they have to be set before the handler starts it. An
    // empty value counts as not given: without rest the script doesn't wait for go, and without
    // exitCode it stays running. Both texts serve as a printf format, so a percent sign or
    // backslash in them would be interpreted.
    void fakeOutput(const QByteArray& output, const QByteArray& rest = {}, const QByteArray& exitCode = {})
    {
        qputenv("FAKE_OUTPUT", output);
        qputenv("FAKE_REST", rest);
        qputenv("FAKE_EXIT", exitCode);
    }

    QString fakeFile(const QString& name) const { return m_fake.filePath(name); }

    // The path is the same for all stunnel runs, so a file left by an earlier run can be in the
    // way of the next.
    QString stunnelConf() const
    {
        return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + "/configs/STunnel.conf";
    }

private slots:
    void initTestCase()
    {
        // QSKIP in initTestCase() skips the whole class. Without a bundle of its own the test
        // would have nowhere to install the programs.
        if (!TestBundle::isInside())
            QSKIP("no bundle of the test's own could be made");
        QVERIFY(m_configDir.isValid() && m_fake.isValid());
        qputenv("FAKE_DIR", QFile::encodeName(m_fake.path()));
    }

    void init()
    {
        m_interface = QSharedPointer<RecordingVpnInterface>::create();
        m_os.calls.clear();
        m_os.wsSupported = true;
        m_frontend.calls.clear();
        m_tracker.states.clear();
        useServer("127.0.0.1");
        // A leftover go would let the script run past its wait, and a leftover args would look
        // like a start that did not happen in this test.
        for (const QString& name : QDir(m_fake.path()).entryList(QDir::Files))
            QFile::remove(m_fake.filePath(name));
        // Removes the programs too, so that a "program missing" row has just to install nothing.
        for (const char* name : {"stunnel_5_42", "stunnel_5_57", "ss-local", "wstunnel-7_9_2"})
            TestBundle::removeHelper(name);
        fakeOutput({});
        BackendSettings().setSTunnelVersion(BackendSettings::STUNNEL_5_42);
    }

    // The rule: 10000 plus the upper half of v × 10001.
    void portRule()
    {
        // Worked through: 0x80000000 × 10001 has 5000 in its upper 32 bits, giving 15000. 429454 ×
        // 10001 is 4294969454, just over 2^32, so the upper half is 1 and the port 10001; 429453 ×
        // 10001 stays below 2^32 and gives 10000. The largest value gives 10000 in the upper half,
        // so 20000 is within reach and 20001 is not.
        QCOMPARE(StealthTunnelPort::portFor(0), 10000);
        QCOMPARE(StealthTunnelPort::portFor(0x80000000u), 15000);
        QCOMPARE(StealthTunnelPort::portFor(0xFFFFFFFFu), 20000);
        QCOMPARE(StealthTunnelPort::portFor(429454u), 10001);
        QCOMPARE(StealthTunnelPort::portFor(429453u), 10000);
        // The draws are random, so this checks the bounds and not particular values. Both ends are
        // allowed.
        for (int i = 0; i < 2000; ++i) {
            const int port = STunnelHandler::randomPortBetween10000and20000();
            QVERIFY2(port >= 10000 && port <= 20000, qPrintable(QString::number(port)));
        }
    }

    // A taken port is drawn again until a free one comes out.
    void takenPortDrawnAgain()
    {
        QTcpServer holder;
        // The drawn port may be in use by something else on the machine; the second listen() is
        // tried with a fresh draw when the first one fails.
        QVERIFY(holder.listen(QHostAddress::LocalHost, quint16(StealthTunnelPort::randomPortBetween10000and20000()))
                || holder.listen(QHostAddress::LocalHost, quint16(StealthTunnelPort::randomPortBetween10000and20000())));
        const int taken = holder.serverPort();
        QVERIFY(!StealthTunnelPort::isFree(taken));
        const int port = StealthTunnelPort::freePort(taken);
        QVERIFY(port != taken && port >= 10000 && port <= 20000);
        QVERIFY(StealthTunnelPort::isFree(port));
        // A port that is already free comes back unchanged, so a handler keeps its first choice
        // unless it has to move.
        QCOMPARE(StealthTunnelPort::freePort(port), port);
    }

    // The real stunnel: ready, the configuration removed, the remote
    // answered with 127.0.0.1 and the local port; a later question takes
    // no lock; the tunnel's end stops stunnel and releases the route.
    void stunnelRealProgram()
    {
        installBuilt("stunnel_5_42");
        STunnelHandler handler(m_os, m_interface, parameters(ConnectionParameterInterface::SECURETUNNEL_STUNNEL),
                               m_pools, m_frontend, m_tracker, BackendSettings::STUNNEL_5_42);
        const int port = handler.localPort();
        // qt_metacast() returns a void pointer, which loses the type. The expected value is cast
        // to NullHandler first because a base can lie at another address than the whole object
        // when a class has several bases.
        QCOMPARE(handler.qt_metacast("NullHandler"), static_cast<void*>(static_cast<NullHandler*>(&handler)));
        QCOMPARE(handler.qt_metacast("STunnelHandler"), static_cast<void*>(&handler));
        Remote remote("vpn.example", OPENVPN_PORT, "tcp-client");
        GateOutcome outcome;
        watch(remote, outcome);
        // The test holds a lock of its own while the handler is asked, as the question ends when
        // its last lock is released. Once this one is given back, the handler's lock alone keeps
        // the question open until stunnel is ready.
        RemoteLock* own = remote.getRemoteLock();
        handler.onRemote(remote);
        own->release();
        QVERIFY(QTest::qWaitFor([&] { return outcome.settled(); }, 30000));
        QVERIFY2(outcome.released && !outcome.aborted, qPrintable(errorsOf(m_frontend).join('\n')));
        QCOMPARE(remote.getHost(), QString("127.0.0.1"));
        QCOMPARE(remote.getPort(), port);
        QVERIFY(!QFile::exists(stunnelConf()));
        // Shows that something is listening on the port OpenVPN was sent to. It is polled with a
        // deadline rather than checked once.
        QVERIFY(QTest::qWaitFor([&] { return !StealthTunnelPort::isFree(port); }, 10000));
        QCOMPARE(m_os.calls, QStringList{"ensureHostRouteIsProtected 127.0.0.1"});
        QCOMPARE(m_interface->secureTunnelPorts, QList<int>{STUNNEL_PORT});

        // The real server address in every state, not OpenVPN's 127.0.0.1.
        handler.onState(OpenVpnGenericState("CONNECTED", CONNECTED, "SUCCESS", "10.8.0.2", "127.0.0.1"));
        QCOMPARE(m_tracker.states, QStringList{"CONNECTED SUCCESS 10.8.0.2 127.0.0.1"});

        // A reconnect of OpenVPN: answered at once with the same port.
        Remote again("vpn.example", OPENVPN_PORT, "tcp-client");
        GateOutcome againOutcome;
        watch(again, againOutcome);
        RemoteLock* ownAgain = again.getRemoteLock();
        handler.onRemote(again);
        ownAgain->release();
        // No waiting here: the question is released as soon as the test gives up its own lock,
        // which shows that the handler took none.
        QVERIFY(againOutcome.released);
        QCOMPARE(again.getPort(), port);
        // mid(1) skips the route call of the first question. The old route is released before the
        // new one is protected, and the order is part of the comparison.
        QCOMPARE(m_os.calls.mid(1), QStringList({"releaseProtectedHostRoute 127.0.0.1", "ensureHostRouteIsProtected 127.0.0.1"}));
        QCOMPARE(m_interface->secureTunnelPorts, QList<int>({STUNNEL_PORT, STUNNEL_PORT}));

        // Captured from here on, so that the RemoteLock line found below belongs to stunnel's end.
        // By then the question was answered long ago: the late attempt on its lock leaves a log
        // line and no abort.
        LogCapture log;
        handler.onOpenVpnTerminated();
        QCOMPARE(m_os.calls.last(), QString("releaseProtectedHostRoute 127.0.0.1"));
        QVERIFY(QTest::qWaitFor([&] { return StealthTunnelPort::isFree(port); }, 10000));
        QVERIFY(QTest::qWaitFor([&] { return !log.matching("RemoteLock").isEmpty(); }, 10000));
        QVERIFY(!outcome.aborted);
    }

    // A port taken by another program before stunnel starts: stunnel gets
    // another one, and OpenVPN is sent there.
    void stunnelAvoidsTakenPort()
    {
        installBuilt("stunnel_5_42");
        STunnelHandler handler(m_os, m_interface, parameters(ConnectionParameterInterface::SECURETUNNEL_STUNNEL),
                               m_pools, m_frontend, m_tracker, BackendSettings::STUNNEL_5_42);
        // The port is taken after the handler has chosen it, so the choice has to be checked again
        // when stunnel is about to start.
        QTcpServer holder;
        QVERIFY(holder.listen(QHostAddress::LocalHost, quint16(handler.localPort())));
        Remote remote("vpn.example", OPENVPN_PORT, "tcp-client");
        GateOutcome outcome;
        watch(remote, outcome);
        handler.onRemote(remote);
        QVERIFY(QTest::qWaitFor([&] { return outcome.settled(); }, 30000));
        QVERIFY(outcome.released);
        QVERIFY(remote.getPort() != int(holder.serverPort()));
        // localPort() has to follow the change, since it is what the remote is answered with.
        QCOMPARE(remote.getPort(), handler.localPort());
        QVERIFY(!StealthTunnelPort::isFree(handler.localPort()));
    }

    void stunnelOutput_data()
    {
        QTest::addColumn<QByteArray>("output");
        // An empty exit code leaves the script running after its output; a number makes it end
        // with that code.
        QTest::addColumn<QByteArray>("exitCode");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<QStringList>("errors");
        QTest::addColumn<bool>("configRemoved");
        QTest::newRow("ready") << QByteArray("LOG5[ui]: Configuration successful\n") << QByteArray() << "released"
                               << QStringList() << true;
        QTest::newRow("error line") << QByteArray("[!] Binding service [openvpn] failed\n") << QByteArray()
                                    << "aborted"
                                    << QStringList{"STunnel Error.|Error line: [!] Binding service [openvpn] failed"}
                                    << true;
        // The exclamation mark is tested before the ready text, so a line that holds both counts
        // as an error.
        QTest::newRow("any ! first, even on the ready line")
            << QByteArray("Configuration successful!\n") << QByteArray() << "aborted"
            << QStringList{"STunnel Error.|Error line: Configuration successful!"} << true;
        // The question is already released when the error comes: the user still sees the error,
        // but the outcome stays.
        QTest::newRow("error after ready") << QByteArray("Configuration successful\n[!] late\n") << QByteArray()
                                           << "released" << QStringList{"STunnel Error.|Error line: [!] late"}
                                           << true;
        // The end of the process aborts without an error for the user. This is the one row in
        // which the configuration file stays behind.
        QTest::newRow("ends before ready") << QByteArray("starting\n") << QByteArray("1") << "aborted"
                                           << QStringList() << false;
        QTest::newRow("ends after ready") << QByteArray("Configuration successful\n") << QByteArray("0")
                                          << "released" << QStringList() << true;
    }

    void stunnelOutput()
    {
        QFETCH(QByteArray, output);
        QFETCH(QByteArray, exitCode);
        QFETCH(QString, outcome);
        QFETCH(QStringList, errors);
        QFETCH(bool, configRemoved);
        installFake("stunnel_5_42");
        fakeOutput(output, {}, exitCode);
        // An earlier run's file, readable by all, lends the new one nothing.
        QVERIFY(QDir().mkpath(QFileInfo(stunnelConf()).path()));
        QVERIFY(TestSupport::writeFile(stunnelConf(), "earlier"));
        QVERIFY(QFile::setPermissions(stunnelConf(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup
                                                          | QFile::ReadOther));
        STunnelHandler handler(m_os, m_interface, parameters(ConnectionParameterInterface::SECURETUNNEL_STUNNEL),
                               m_pools, m_frontend, m_tracker, BackendSettings::STUNNEL_5_42);
        Remote remote("vpn.example", OPENVPN_PORT, "tcp-client");
        GateOutcome gate;
        watch(remote, gate);
        handler.onRemote(remote);
        QVERIFY(QTest::qWaitFor([&] { return gate.settled(); }, 30000));
        // Whatever follows the first outcome does not change it.
        QTest::qWait(300);
        // Exactly one of the two flags may be set. The next line rules out both, and the wait
        // above rules out neither.
        QCOMPARE(gate.released ? QString("released") : QString("aborted"), outcome);
        QCOMPARE(gate.released && gate.aborted, false);
        QCOMPARE(errorsOf(m_frontend), errors);
        QCOMPARE(QFile::exists(stunnelConf()), !configRemoved);

        // The exact file stunnel was given, and its one argument.
        QCOMPARE(readFile(fakeFile("config")),
                 "syslog = no\npid =\nforeground = yes\n[openvpn]\nclient = yes\naccept = 127.0.0.1:"
                     + QByteArray::number(handler.localPort()) + "\nconnect = 127.0.0.1:"
                     + QByteArray::number(STUNNEL_PORT) + "\n");
        // The script prints its base name and then one argument per line, so two lines mean one
        // argument.
        QCOMPARE(readFile(fakeFile("args")), "stunnel_5_42\n" + QFile::encodeName(stunnelConf()) + "\n");
        // The mode comes from the script, which reads it while the file exists; by now the handler
        // may have removed the file. 600 is read and write for the owner alone.
        QCOMPARE(readFile(fakeFile("mode")).trimmed(), QByteArray("600"));
        // Ends the script, which would otherwise sleep on for ten minutes.
        handler.onOpenVpnTerminated();
    }

    // A line split over two reads is tested as two pieces.
    void stunnelReadyTextSplit()
    {
        installFake("stunnel_5_42");
        // The second piece is FAKE_REST, which the script holds back until go exists.
        fakeOutput("Configuration succ", "essful\n");
        STunnelHandler handler(m_os, m_interface, parameters(ConnectionParameterInterface::SECURETUNNEL_STUNNEL),
                               m_pools, m_frontend, m_tracker, BackendSettings::STUNNEL_5_42);
        Remote remote("vpn.example", OPENVPN_PORT, "tcp-client");
        GateOutcome gate;
        watch(remote, gate);
        LogCapture log;
        handler.onRemote(remote);
        // The first piece has to be in the log before go is written. Otherwise both pieces could
        // arrive in one read and form the ready text after all.
        QVERIFY(QTest::qWaitFor([&] { return !log.matching("Configuration succ").isEmpty(); }, 30000));
        QVERIFY(TestSupport::writeFile(fakeFile("go"), ""));
        QVERIFY(QTest::qWaitFor([&] { return !log.matching("essful").isEmpty(); }, 30000));
        QTest::qWait(200);
        QVERIFY(!gate.settled());
        handler.onOpenVpnTerminated();
        // A question that is still open when the tunnel ends is aborted rather than left hanging.
        QVERIFY(gate.aborted);
    }

    void stunnelVersion_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<QString>("program");
        QTest::addColumn<bool>("warned");
        QTest::newRow("5.42") << 0 << "stunnel_5_42" << false;
        QTest::newRow("5.57") << 1 << "stunnel_5_57" << false;
        // 7 is cast to the enum and matches neither version; the handler falls back to 5.42 and
        // says so in the log.
        QTest::newRow("invalid") << 7 << "stunnel_5_42" << true;
    }

    void stunnelVersion()
    {
        QFETCH(int, version);
        QFETCH(QString, program);
        QFETCH(bool, warned);
        // Both versions are installed, so the wrong choice would start as well and show up by its
        // name in args.
        installFake("stunnel_5_42");
        installFake("stunnel_5_57");
        fakeOutput("Configuration successful\n");
        LogCapture log;
        STunnelHandler handler(m_os, m_interface, parameters(ConnectionParameterInterface::SECURETUNNEL_STUNNEL),
                               m_pools, m_frontend, m_tracker, BackendSettings::STunnelVersion(version));
        Remote remote("vpn.example", OPENVPN_PORT, "tcp-client");
        GateOutcome gate;
        watch(remote, gate);
        handler.onRemote(remote);
        QVERIFY(QTest::qWaitFor([&] { return gate.settled(); }, 30000));
        QCOMPARE(readFile(fakeFile("args")).split('\n').value(0), program.toUtf8());
        QCOMPARE(log.matching("Warning invalid STunnel version detected. Back to default version 5.42").size(),
                 warned ? 1 : 0);
        handler.onOpenVpnTerminated();
    }

    // Failures before stunnel runs: the user's error, the question aborted,
    // the remote still rewritten and the port still told; nothing runs.
    void stunnelFailures_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("error");
        QTest::newRow("no server address") << "pool" << "STunnel can't resolve hostname. DNS request failed.|";
        QTest::newRow("program missing") << "program" << "Error while starting STunnel|STunnel could not be started";
        QTest::newRow("no configs directory")
            << "directory" << "Error while starting STunnel|Can not create configs directory";
        QTest::newRow("configuration not written")
            << "write" << "Error while starting STunnel|STunnel config file could not be created.";
    }

    void stunnelFailures()
    {
        QFETCH(QString, failure);
        QFETCH(QString, error);
        // Nothing is installed for "program", so its start fails.
        if (failure != "program")
            installFake("stunnel_5_42");
        if (failure == "pool")
            useServer({});
        const QString data = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
        if (failure == "directory") {
            QDir(data + "/configs").removeRecursively();
            QVERIFY(QDir().mkpath(data));
            // A plain file called configs occupies the name, so the directory can't be created.
            QVERIFY(TestSupport::writeFile(data + "/configs", "in the way"));
        }
        if (failure == "write") {
            QVERIFY(QDir().mkpath(data + "/configs"));
            // The write failure has to remove this earlier file too; stunnel could otherwise be
            // started later with outdated content.
            QVERIFY(TestSupport::writeFile(stunnelConf(), "earlier"));
        }
        STunnelHandler handler(m_os, m_interface, parameters(ConnectionParameterInterface::SECURETUNNEL_STUNNEL),
                               m_pools, m_frontend, m_tracker, BackendSettings::STUNNEL_5_42);
        Remote remote("vpn.example", OPENVPN_PORT, "tcp-client");
        GateOutcome gate;
        watch(remote, gate);
        {
            // The configuration is longer than this: its write fails part way.
            std::optional<FileSizeLimit> limit;
            // 16 bytes is less than the configuration's first two lines. The limit sits in an
            // inner block so that it covers onRemote() and is gone before the test writes files
            // again.
            if (failure == "write") {
                limit.emplace(16);
                QVERIFY(limit->isActive());
            }
            handler.onRemote(remote);
        }
        // Checked without waiting: these failures abort the question inside onRemote().
        QVERIFY(gate.aborted);
        QCOMPARE(errorsOf(m_frontend), QStringList{error});
        QCOMPARE(remote.getHost(), QString("127.0.0.1"));
        QCOMPARE(remote.getPort(), handler.localPort());
        QCOMPARE(m_interface->secureTunnelPorts, QList<int>{STUNNEL_PORT});
        // Gives a program that was started by mistake the time to leave its args file, so that its
        // absence means something.
        QTest::qWait(200);
        QVERIFY(!QFile::exists(fakeFile("args")));
        // The blocking file has to go, or later tests could not create their configs directory.
        if (failure == "directory")
            QVERIFY(QFile::remove(data + "/configs"));
        // Neither a half-written file nor the earlier one is left for stunnel.
        if (failure == "write")
            QCOMPARE(QDir(data + "/configs").entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    // The client's four arguments, the address in brackets when it is
    // IPv6, and the ready text of the connection's protocol in one piece.
    void wsTunnelArgumentsAndReadyText_data()
    {
        QTest::addColumn<bool>("udp");
        QTest::addColumn<QString>("server");
        QTest::addColumn<QByteArray>("output");
        // A text here marks a row in which the output comes in two reads.
        QTest::addColumn<QByteArray>("rest");
        QTest::addColumn<bool>("released");
        QTest::newRow("TCP") << false << "127.0.0.1"
                             << QByteArray("x Starting TCP server listening cnx on 127.0.0.1:1 y\n") << QByteArray()
                             << true;
        QTest::newRow("TCP, IPv6 server") << false << "::1"
                                          << QByteArray("Starting TCP server listening cnx on\n") << QByteArray()
                                          << true;
        QTest::newRow("UDP") << true << "127.0.0.1" << QByteArray("Starting UDP server listening cnx on [::]:1\n")
                             << QByteArray() << true;
        // The wrong protocol's text has to be ignored: a UDP connection waits for the UDP line.
        QTest::newRow("UDP connection, TCP text") << true << "127.0.0.1"
                                                  << QByteArray("Starting TCP server listening cnx on x\n")
                                                  << QByteArray() << false;
        // Neither "Starting TCP server lis" nor "tening cnx on x" holds the ready text, and the
        // handler does not join them.
        QTest::newRow("split over two reads") << false << "127.0.0.1" << QByteArray("Starting TCP server lis")
                                              << QByteArray("tening cnx on x\n") << false;
    }

    void wsTunnelArgumentsAndReadyText()
    {
        QFETCH(bool, udp);
        QFETCH(QString, server);
        QFETCH(QByteArray, output);
        QFETCH(QByteArray, rest);
        QFETCH(bool, released);
        installFake("wstunnel-7_9_2");
        fakeOutput(output, rest);
        useServer(server);
        WsTunnelHandler handler(m_os, m_interface,
                                parameters(ConnectionParameterInterface::SECURETUNNEL_WSSTUNNEL,
                                           udp ? *ConnectVia::UDP() : *ConnectVia::TCP()),
                                m_pools, m_frontend, m_tracker);
        Remote remote("vpn.example", OPENVPN_PORT, udp ? "udp" : "tcp-client");
        GateOutcome gate;
        watch(remote, gate);
        LogCapture log;
        handler.onRemote(remote);
        QVERIFY(QTest::qWaitFor([&] { return QFile::exists(fakeFile("args")); }, 30000));
        const QString url = server.contains(':') ? "wss://[" + server + "]:" : "wss://" + server + ":";
        QCOMPARE(QString::fromUtf8(readFile(fakeFile("args"))),
                 QString("wstunnel-7_9_2\nclient\n-L\n%1://%2:127.0.0.1:%3\n%4%5\n")
                     .arg(udp ? "udp" : "tcp")
                     .arg(handler.localPort())
                     .arg(OPENVPN_PORT)
                     .arg(url)
                     .arg(WS_PORT));
        // Waits for the first piece in the log before letting the script go on, so that the two
        // pieces are really read separately. The line feed is cut from the second text because the
        // search is for the words.
        if (!rest.isEmpty()) {
            QVERIFY(QTest::qWaitFor([&] { return !log.matching(QString::fromUtf8(output)).isEmpty(); }, 30000));
            QVERIFY(TestSupport::writeFile(fakeFile("go"), ""));
            QVERIFY(QTest::qWaitFor([&] { return !log.matching(QString::fromUtf8(rest.trimmed())).isEmpty(); }, 30000));
        }
        if (released) {
            QVERIFY(QTest::qWaitFor([&] { return gate.settled(); }, 30000));
            QVERIFY(gate.released);
        } else {
            // The output has to have reached the handler first. Checked any earlier, an open gate
            // would prove nothing.
            QVERIFY(QTest::qWaitFor([&] { return !log.matching("WsTunnel stdout").isEmpty(); }, 30000));
            QTest::qWait(200);
            QVERIFY(!gate.settled());
        }
        QCOMPARE(remote.getHost(), QString("127.0.0.1"));
        QCOMPARE(remote.getPort(), handler.localPort());
        QCOMPARE(m_interface->secureTunnelPorts, QList<int>{WS_PORT});
        handler.onState(OpenVpnGenericState("CONNECTED", CONNECTED, "SUCCESS", "10.8.0.2", "127.0.0.1"));
        QCOMPARE(m_tracker.states, QStringList{"CONNECTED SUCCESS 10.8.0.2 " + server});
        handler.onOpenVpnTerminated();
        // For the rows that were not released this is the abort at the tunnel's end.
        QVERIFY(gate.settled());
        QCOMPARE(m_os.calls.last(), "releaseProtectedHostRoute " + server);
    }

    void wsTunnelFailures_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("error");
        QTest::newRow("no server address") << "pool" << "WsTunnel can't resolve hostname. DNS request failed.|";
        QTest::newRow("not supported") << "os"
                                       << "Error while starting WsTunnel|WsTunnel is not supported on this Operative System";
        QTest::newRow("program missing") << "program" << "Error while starting WsTunnel|WsTunnel could not be started";
    }

    void wsTunnelFailures()
    {
        QFETCH(QString, failure);
        QFETCH(QString, error);
        if (failure != "program")
            installFake("wstunnel-7_9_2");
        if (failure == "pool")
            useServer({});
        // The switch is set before the handler exists, so it holds from the constructor on.
        m_os.wsSupported = failure != "os";
        WsTunnelHandler handler(m_os, m_interface, parameters(ConnectionParameterInterface::SECURETUNNEL_WSSTUNNEL),
                                m_pools, m_frontend, m_tracker);
        QCOMPARE(handler.qt_metacast("NullHandler"), static_cast<void*>(static_cast<NullHandler*>(&handler)));
        Remote remote("vpn.example", OPENVPN_PORT, "tcp-client");
        GateOutcome gate;
        watch(remote, gate);
        handler.onRemote(remote);
        // Like the stunnel failures, these abort before onRemote() returns.
        QVERIFY(gate.aborted);
        QCOMPARE(errorsOf(m_frontend), QStringList{error});
        QCOMPARE(remote.getHost(), QString("127.0.0.1"));
        QCOMPARE(remote.getPort(), handler.localPort());
        QCOMPARE(m_interface->secureTunnelPorts, QList<int>{WS_PORT});
        QTest::qWait(200);
        QVERIFY(!QFile::exists(fakeFile("args")));
    }

    // Our websocket tunnel client against a TLS websocket server of the
    // test: bytes both ways once the handler has released the question; a
    // server whose certificate the client cannot check gets nothing.
    void wsTunnelClientForwards_data()
    {
        // The two columns are separate reasons for a refusal: the authority is unknown, or it is
        // known and the certificate names another address.
        QTest::addColumn<bool>("trusted");
        QTest::addColumn<QString>("certificateAddress");
        QTest::newRow("trusted") << true << "127.0.0.1";
        QTest::newRow("unknown authority") << false << "127.0.0.1";
        QTest::newRow("certificate for another address") << true << "127.0.0.9";
    }

    void wsTunnelClientForwards()
    {
        QFETCH(bool, trusted);
        QFETCH(QString, certificateAddress);
        installBuilt("wstunnel-7_9_2");
        QTemporaryDir pkiDir;
        LabPki pki(pkiDir.path());
        QVERIFY2(pki.isValid(), qPrintable(pki.error()));
        QVERIFY2(pki.issueServer("ws", "ws-server", {certificateAddress}), qPrintable(pki.error()));
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificate(QSslCertificate::fromPath(pki.certificateFile("ws")).value(0));
        // The algorithm has to be that of the key file; QSslKey gives a null key when they differ.
        tls.setPrivateKey(QSslKey(readFile(pki.keyFile("ws")), QSsl::Ec));
        QWebSocketServer server("echo", QWebSocketServer::SecureMode);
        server.setSslConfiguration(tls);
        // Without a port the system picks a free one, so serverPort() can be used from here on and
        // not before.
        QVERIFY(server.listen(QHostAddress::LocalHost));
        QList<QWebSocket*> accepted;
        QObject::connect(&server, &QWebSocketServer::newConnection, [&] {
            QWebSocket* socket = server.nextPendingConnection();
            // The pointers are not owned here: a pending connection is a child of its server. The
            // list lets the test count the connections and close one from the far end.
            accepted.append(socket);
            // The socket is also the context object, so the connection goes away with it. The
            // "echo:" prefix shows that the bytes passed through the server and were not merely
            // returned on the way.
            QObject::connect(socket, &QWebSocket::binaryMessageReceived, socket,
                             [socket](const QByteArray& data) { socket->sendBinaryMessage("echo:" + data); });
        });
        QTemporaryDir otherPki;
        LabPki other(otherPki.path());
        // The client inherits this variable, so it is set before the handler starts it. The second
        // authority did not issue the server's certificate, which makes the check fail in the
        // "unknown authority" row.
        qputenv("HALVOREN_WSTUNNEL_CA_FILE", QFile::encodeName(trusted ? pki.caCertificateFile() : other.caCertificateFile()));

        const auto wsParameters = parameters(ConnectionParameterInterface::SECURETUNNEL_WSSTUNNEL, *ConnectVia::TCP(),
                                             0, {}, int(server.serverPort()));
        LogCapture log;
        WsTunnelHandler handler(m_os, m_interface, wsParameters, m_pools, m_frontend, m_tracker);
        Remote remote("vpn.example", OPENVPN_PORT, "tcp-client");
        GateOutcome gate;
        watch(remote, gate);
        handler.onRemote(remote);
        QVERIFY(QTest::qWaitFor([&] { return gate.settled(); }, 30000));
        // This holds for the rows with a bad certificate as well. The ready line tells that the
        // client listens locally; the server's certificate matters once a local connection comes
        // in.
        QVERIFY(gate.released);

        QTcpSocket local;
        local.connectToHost(QHostAddress::LocalHost, quint16(remote.getPort()));
        QVERIFY(local.waitForConnected(10000));
        local.write("hello");
        QByteArray received;
        // Connecting the signal after the write loses nothing, since no event loop runs in
        // between. The reads are added up because a stream may deliver the answer in pieces.
        QObject::connect(&local, &QTcpSocket::readyRead, [&] { received += local.readAll(); });
        if (trusted && certificateAddress == "127.0.0.1") {
            QVERIFY2(QTest::qWaitFor([&] { return received == "echo:hello"; }, 30000),
                     qPrintable(log.matching("WsTunnel std").join('\n')));
            QCOMPARE(accepted.size(), 1);
            // The far end closing closes the local connection.
            accepted.first()->close();
            QVERIFY(QTest::qWaitFor([&] { return local.state() == QAbstractSocket::UnconnectedState; }, 30000));
        } else {
            // The refused certificate shows locally as a closed connection, with no byte received
            // and no websocket accepted by the server.
            QVERIFY(QTest::qWaitFor([&] { return local.state() == QAbstractSocket::UnconnectedState; }, 30000));
            QVERIFY(received.isEmpty());
            QVERIFY(accepted.isEmpty());
            QVERIFY(!log.matching("TLS error").isEmpty());
        }
        // The variable belongs to the whole process and would reach the programs of later tests.
        qunsetenv("HALVOREN_WSTUNNEL_CA_FILE");
        handler.onOpenVpnTerminated();
        // The client is stopped without waiting for it, so the port becomes free a little later.
        QVERIFY(QTest::qWaitFor([&] { return StealthTunnelPort::isFree(remote.getPort()); }, 10000));
    }

    // The client refuses command lines other than the four arguments.
    void wsTunnelClientRefuses_data()
    {
        // A row departs from an accepted command line in one place. The udp form is among the
        // refused ones, although the handler builds it for UDP connections.
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("udp") << QStringList{"client", "-L", "udp://12000:127.0.0.1:1194", "wss://127.0.0.1:443"};
        QTest::newRow("no wss") << QStringList{"client", "-L", "tcp://12000:127.0.0.1:1194", "ws://127.0.0.1:443"};
        QTest::newRow("port 0") << QStringList{"client", "-L", "tcp://0:127.0.0.1:1194", "wss://127.0.0.1:443"};
        QTest::newRow("port too big") << QStringList{"client", "-L", "tcp://12000:127.0.0.1:65536", "wss://127.0.0.1:443"};
        QTest::newRow("no server port") << QStringList{"client", "-L", "tcp://12000:127.0.0.1:1194", "wss://127.0.0.1"};
        QTest::newRow("three") << QStringList{"client", "-L", "tcp://12000:127.0.0.1:1194"};
        QTest::newRow("server") << QStringList{"server", "-L", "tcp://12000:127.0.0.1:1194", "wss://127.0.0.1:443"};
    }

    void wsTunnelClientRefuses()
    {
        QFETCH(QStringList, arguments);
        QProcess client;
        client.start(TestSupport::bundleDir() + "/Contents/Helpers/wstunnel-7_9_2", arguments);
        QVERIFY(client.waitForFinished(30000));
        // A refusal has its own exit code and explains itself on standard error. Standard output
        // stays empty, so no caller could mistake it for the ready text.
        QCOMPARE(client.exitCode(), 2);
        QVERIFY(!client.readAllStandardError().isEmpty());
        QVERIFY(client.readAllStandardOutput().isEmpty());
    }

    // The real ss-local: started on the first hold with its configuration
    // in an owner-only file, the hold released once it listens, the file
    // gone then; later holds take no lock; the tunnel's end stops it.
    void shadowSocksRealProgram()
    {
        installBuilt("ss-local");
        const QList<ShadowSocksConfig> entries{{"chacha20-ietf-poly1305", 8389, 120, SS_PASSWORD},
                                               {"aes-256-gcm", 8390, 60, "other"}};
        const auto handler = ShadowSocksHandler::getShadowSocksHandler(
            m_os, m_interface,
            parameters(ConnectionParameterInterface::SECURETUNNEL_SHADOWSOCKS, *ConnectVia::TCP(), 0, entries),
            m_frontend, m_pools, m_tracker);
        // The factory returns the handler by a more general type; the cast gives access to
        // localPort().
        auto* shadowSocks = dynamic_cast<ShadowSocksHandler*>(handler.data());
        QVERIFY(shadowSocks);
        LogCapture log;

        OpenVpnCommand command(m_os, QFileInfo(m_configDir.filePath("lab.ovpn")), 7505);
        // OpenVPN's arguments are made before the first hold, so the local port has to be fixed by
        // now, before ss-local runs.
        handler->onOpenVpnPrepareArguments(command);
        const QList<QString> items = command.getArguments();
        QCOMPARE(items.mid(items.indexOf("socks5"), 3),
                 QList<QString>({"socks5", "127.0.0.1", QString::number(shadowSocks->localPort())}));

        // Declared before the hold on purpose of lifetime: locals are destroyed in reverse order,
        // so the hold is gone before its parent, which would otherwise try to delete an object on
        // the stack.
        QObject parent;
        Hold hold(0, &parent);
        GateOutcome gate;
        watch(hold, gate);
        handler->onHold(hold);
        const QString started = log.matching("Starting ShadowSocks:").value(0);
        // Takes the text between the last two quotation marks of the log line. With the path
        // quoted at the end, piece -1 is what follows the closing mark and piece -2 is the path.
        const QString file = started.section('"', -2, -2);
        QVERIFY2(file.startsWith(QDir::tempPath()), qPrintable(started));
        QVERIFY(QTest::qWaitFor([&] { return gate.settled(); }, 30000));
        QVERIFY2(gate.released, qPrintable(log.messages().join('\n')));
        QVERIFY(!QFile::exists(file));
        QVERIFY(!StealthTunnelPort::isFree(shadowSocks->localPort()));
        QCOMPARE(m_os.calls, QStringList{"ensureHostRouteIsProtected 127.0.0.1"});
        // No port preference was given, so the first entry's port is used and not 8390.
        QCOMPARE(m_interface->secureTunnelPorts, QList<int>{8389});
        for (const QString& message : log.messages())
            QVERIFY2(!message.contains(SS_PASSWORD), qPrintable(message));

        Hold later(1, &parent);
        GateOutcome laterGate;
        watch(later, laterGate);
        // The same trick as with the remote: the test's lock is the last one on this hold, so an
        // immediate release shows that the handler added none.
        HoldLock* own = later();
        handler->onHold(later);
        own->release();
        QVERIFY(laterGate.released);
        QCOMPARE(m_os.calls.mid(1),
                 QStringList({"releaseProtectedHostRoute 127.0.0.1", "ensureHostRouteIsProtected 127.0.0.1"}));

        handler->onState(OpenVpnGenericState("CONNECTED", CONNECTED, "SUCCESS", "10.8.0.2", "10.200.0.1"));
        QCOMPARE(m_tracker.states, QStringList{"CONNECTED SUCCESS 10.8.0.2 127.0.0.1"});
        handler->onOpenVpnTerminated();
        QCOMPARE(m_os.calls.last(), QString("releaseProtectedHostRoute 127.0.0.1"));
        QVERIFY(QTest::qWaitFor([&] { return StealthTunnelPort::isFree(shadowSocks->localPort()); }, 10000));
    }

    // The configuration ss-local is given: its keys in alphabetical order,
    // indented; the mode's values; an owner-only file.
    void shadowSocksConfiguration_data()
    {
        QTest::addColumn<bool>("legacy");
        QTest::addColumn<int>("portPreference");
        QTest::addColumn<QString>("proxyId");
        QTest::addColumn<QString>("server");
        QTest::addColumn<int>("serverPort");
        QTest::addColumn<int>("timeout");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("method");
        // A preference of 0 takes the first entry, 8390 takes the one with that port. Timeout,
        // password and method come from the same entry.
        QTest::newRow("any port: the first entry") << false << 0 << "" << "127.0.0.1" << 8389 << 120 << SS_PASSWORD
                                                   << "chacha20-ietf-poly1305";
        QTest::newRow("the entry of the port") << false << 8390 << "" << "127.0.0.1" << 8390 << 60 << "other"
                                               << "aes-256-gcm";
        // A proxy's id is country and city joined by a hyphen. The timeout of 300 is the
        // handler's, since the list has no such column.
        QTest::newRow("legacy, chosen proxy") << true << 0 << "NLD-Amsterdam" << "192.0.2.20" << 8488 << 300
                                              << "nl-pass" << "aes-128-gcm";
        // Ids are compared with their case, so this one matches nothing and the first proxy of the
        // list is used.
        QTest::newRow("legacy, unknown id: the first") << true << 0 << "nld-amsterdam" << "192.0.2.10" << 8388
                                                       << 300 << "us-pass" << "chacha20-ietf-poly1305";
    }

    void shadowSocksConfiguration()
    {
        QFETCH(bool, legacy);
        QFETCH(int, portPreference);
        QFETCH(QString, proxyId);
        QFETCH(QString, server);
        QFETCH(int, serverPort);
        QFETCH(int, timeout);
        QFETCH(QString, password);
        QFETCH(QString, method);
        installFake("ss-local");
        // Installed for the rows with a site's own entries as well, which shows that those rows do
        // not draw on the proxy list.
        installStealthProxies({"USA;Dallas;192.0.2.10;8388;us-pass;chacha20-ietf-poly1305",
                               "NLD;Amsterdam;192.0.2.20;8488;nl-pass;aes-128-gcm"});
        BackendSettings().setStealthProxyId(proxyId);
        const QList<ShadowSocksConfig> entries{{"chacha20-ietf-poly1305", 8389, 120, SS_PASSWORD},
                                               {"aes-256-gcm", 8390, 60, "other"}};
        const auto connection =
            parameters(ConnectionParameterInterface::SECURETUNNEL_SHADOWSOCKS, *ConnectVia::TCP(), portPreference, entries);
        const auto handler = legacy
            ? ShadowSocksHandler::getLegacyShadowSocksHandler(m_os, m_interface, connection, m_frontend, m_pools, m_tracker)
            : ShadowSocksHandler::getShadowSocksHandler(m_os, m_interface, connection, m_frontend, m_pools, m_tracker);
        auto* shadowSocks = dynamic_cast<ShadowSocksHandler*>(handler.data());
        // The line has to name the handler's port, so it can be set after the handler is made but
        // must be set before onHold() starts the script.
        fakeOutput(" INFO: listening at 127.0.0.1:" + QByteArray::number(shadowSocks->localPort()) + "\n");
        QObject parent;
        Hold hold(0, &parent);
        GateOutcome gate;
        watch(hold, gate);
        handler->onHold(hold);
        QVERIFY(QTest::qWaitFor([&] { return gate.settled(); }, 30000));
        QVERIFY(gate.released);
        // QJsonObject keeps its keys sorted, so the bytes do not depend on the order written here
        // and can be compared as they are.
        const QByteArray expected = QJsonDocument(QJsonObject{{"fast_open", false},
                                                              {"local_address", "127.0.0.1"},
                                                              {"local_port", shadowSocks->localPort()},
                                                              {"method", method},
                                                              {"password", password},
                                                              {"server", server},
                                                              {"server_port", serverPort},
                                                              {"timeout", timeout},
                                                              {"workers", 1}})
                                        .toJson(QJsonDocument::Indented);
        QCOMPARE(readFile(fakeFile("config")), expected);
        // These two lines test the expected text itself, so that the comparison above really
        // stands for sorted keys and an indent of four.
        QVERIFY(expected.indexOf("\"fast_open\"") < expected.indexOf("\"workers\""));
        QVERIFY(expected.contains("\n    \"fast_open\": false,\n"));
        QCOMPARE(readFile(fakeFile("mode")).trimmed(), QByteArray("600"));
        const QStringList arguments = QString::fromUtf8(readFile(fakeFile("args"))).split('\n');
        QCOMPARE(arguments.mid(0, 2), QStringList({"ss-local", "-c"}));
        // The third line of args is the path of the configuration. The script has copied the file,
        // and the handler has removed the original by the time the hold is released.
        QVERIFY(!QFile::exists(arguments.value(2)));
        QCOMPARE(m_os.calls, QStringList{"ensureHostRouteIsProtected " + server});
        QCOMPARE(m_interface->secureTunnelPorts, QList<int>{serverPort});
        handler->onOpenVpnTerminated();
    }

    // The hold aborted with the Part's words, and nothing left running.
    void shadowSocksFailures_data()
    {
        QTest::addColumn<QString>("failure");
        // An empty list means that the user is told nothing and the reason is in the log; the
        // logged column is then the evidence.
        QTest::addColumn<QStringList>("errors");
        QTest::addColumn<QString>("logged");
        QTest::newRow("site without shadowsocks")
            << "no entries" << QStringList()
            << "Misconfiguration: current server does not support ShadowSocks - aborting...";
        QTest::newRow("no entry for the port")
            << "port" << QStringList() << "Misconfiguration: current server does not support ShadowSocks on port 9999";
        QTest::newRow("no stealth proxy") << "no proxies" << QStringList()
                                          << "Misconfiguration: no StealthProxy found - aborting...";
        QTest::newRow("no server address")
            << "pool" << QStringList{"ShadowSocks can't resolve hostname. DNS request failed.|"} << "";
        // A missing program and a taken port give the user the same words, so the two rows differ
        // in the setup alone.
        QTest::newRow("program missing")
            << "program" << QStringList{"Error while starting Stealth Proxy|ss-local could not be started"} << "";
        QTest::newRow("local port taken")
            << "taken" << QStringList{"Error while starting Stealth Proxy|ss-local could not be started"} << "";
        QTest::newRow("libraries missing")
            << "libraries" << QStringList{"Error while starting Stealth Proxy|Shared libraries are missing"} << "";
        QTest::newRow("listen failed: only its end aborts")
            << "listen" << QStringList() << "ShadowSocks could not bind listening port. Bailing out...";
        QTest::newRow("host name not resolved")
            << "lookup" << QStringList{"Stealth Proxy can't resolve stealth proxy. DNS request failed.|"} << "";
        QTest::newRow("configuration not written")
            << "write" << QStringList{"Error while starting Stealth Proxy|ShadowSocks config file could not be created."}
            << "Error writing ShadowSocks config file";
    }

    void shadowSocksFailures()
    {
        QFETCH(QString, failure);
        QFETCH(QStringList, errors);
        QFETCH(QString, logged);
        if (failure != "program")
            installFake("ss-local");
        // 127 is the exit code of a program whose libraries the loader can't find; the script
        // prints the loader's kind of message before it.
        if (failure == "libraries")
            fakeOutput("ss-local: error while loading shared libraries: libev.so.4\n", {}, "127");
        // The failing line comes first, and "bye" and the exit wait for go. In between the test
        // can see that the line by itself leaves the hold open.
        if (failure == "listen")
            fakeOutput("TCP server listen failed.\n", "bye\n", "255");
        if (failure == "pool")
            useServer({});
        // The configuration's temporary file goes where the test can see
        // all that is left of it.
        QTemporaryDir temporaries;
        const bool hadTmpdir = qEnvironmentVariableIsSet("TMPDIR");
        const QByteArray tmpdir = qgetenv("TMPDIR");
        // A failed check returns from the test early, so the restoring is tied to the scope. A
        // variable that was not set is removed again, since an empty TMPDIR is not the same as
        // none.
        const auto restoreTmpdir = qScopeGuard([&] {
            if (hadTmpdir)
                qputenv("TMPDIR", tmpdir);
            else
                qunsetenv("TMPDIR");
        });
        if (failure == "write") {
            QVERIFY(temporaries.isValid());
            // QDir::tempPath() follows TMPDIR on Unix, so the handler's temporary file lands in a
            // directory that holds nothing else.
            qputenv("TMPDIR", QFile::encodeName(temporaries.path()));
        }
        // A DNS label may have 63 characters at most. This one has 70, so the lookup fails
        // whatever name server or network the machine has.
        installStealthProxies(failure == "no proxies" ? QStringList() : QStringList{"USA;Nowhere;" + QString(70, 'a') + ".example;8388;p;m"});
        // The proxy list and the lookup of a host name are reached through the legacy handler, so
        // these two failures need it.
        const bool legacy = failure == "no proxies" || failure == "lookup";
        const QList<ShadowSocksConfig> entries =
            failure == "no entries" ? QList<ShadowSocksConfig>() : QList<ShadowSocksConfig>{{"m", 8389, 60, "p"}};
        const auto connection = parameters(ConnectionParameterInterface::SECURETUNNEL_SHADOWSOCKS, *ConnectVia::TCP(),
                                           failure == "port" ? 9999 : 0, entries);
        const auto handler = legacy
            ? ShadowSocksHandler::getLegacyShadowSocksHandler(m_os, m_interface, connection, m_frontend, m_pools, m_tracker)
            : ShadowSocksHandler::getShadowSocksHandler(m_os, m_interface, connection, m_frontend, m_pools, m_tracker);
        auto* shadowSocks = dynamic_cast<ShadowSocksHandler*>(handler.data());
        QTcpServer holder;
        // Unlike stunnel, ss-local does not move to another port: OpenVPN's arguments may already
        // name this one, so a taken port is a failure.
        if (failure == "taken")
            QVERIFY(holder.listen(QHostAddress::LocalHost, quint16(shadowSocks->localPort())));
        LogCapture log;
        QObject parent;
        Hold hold(0, &parent);
        GateOutcome gate;
        watch(hold, gate);
        {
            std::optional<FileSizeLimit> limit;
            if (failure == "write") {
                // Stops the write part way, as in stunnelFailures(), and is lifted at the end of
                // the block.
                limit.emplace(16);
                QVERIFY(limit->isActive());
            }
            handler->onHold(hold);
        }
        if (failure == "listen") {
            // The log line proves that the handler has read the failure, so the open gate below is
            // its decision and not a matter of timing.
            QVERIFY(QTest::qWaitFor([&] { return !log.matching(logged).isEmpty(); }, 30000));
            QVERIFY(!gate.settled());
            QVERIFY(TestSupport::writeFile(fakeFile("go"), ""));
        }
        QVERIFY(QTest::qWaitFor([&] { return gate.settled(); }, 30000));
        QVERIFY(gate.aborted);
        QCOMPARE(errorsOf(m_frontend), errors);
        if (!logged.isEmpty())
            QVERIFY2(!log.matching(logged).isEmpty(), qPrintable(log.messages().join('\n')));
        QTest::qWait(200);
        // In the two exempted cases the script does run and leaves args; the remaining failures
        // come before a start.
        if (failure != "libraries" && failure != "listen")
            QVERIFY(!QFile::exists(fakeFile("args")));
        // No configuration file of ss-local is left behind.
        const QString started = log.matching("Starting ShadowSocks:").value(0);
        // The line is missing when the handler gave up before starting anything, and then there is
        // no file to look for.
        if (!started.isEmpty())
            QVERIFY2(!QFile::exists(started.section('"', -2, -2)), qPrintable(started));
        if (failure == "write")
            QCOMPARE(QDir(temporaries.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
        handler->onOpenVpnTerminated();
    }

    // A proxy given by host name: looked up, ss-local started, the hold
    // released at once; the ready line then only logs.
    void shadowSocksLegacyHostName()
    {
        installFake("ss-local");
        installStealthProxies({"USA;Local;localhost;8388;p;chacha20-ietf-poly1305"});
        const auto connection = parameters(ConnectionParameterInterface::SECURETUNNEL_NONE);
        const auto handler =
            ShadowSocksHandler::getLegacyShadowSocksHandler(m_os, m_interface, connection, m_frontend, m_pools, m_tracker);
        auto* shadowSocks = dynamic_cast<ShadowSocksHandler*>(handler.data());
        // The script stays silent until go exists. A release before that can't come from the ready
        // line.
        fakeOutput("", " INFO: listening at 127.0.0.1:" + QByteArray::number(shadowSocks->localPort()) + "\n");
        LogCapture log;
        QObject parent;
        Hold hold(0, &parent);
        GateOutcome gate;
        watch(hold, gate);
        handler->onHold(hold);
        // The lookup answers through the event loop, so the hold is still open when onHold()
        // returns.
        QVERIFY(!gate.settled());
        QVERIFY(QTest::qWaitFor([&] { return gate.settled(); }, 30000));
        QVERIFY(gate.released);
        QCOMPARE(shadowSocks->serverAddress().isLoopback(), true);
        QVERIFY(QTest::qWaitFor([&] { return QFile::exists(fakeFile("args")); }, 30000));
        QVERIFY(TestSupport::writeFile(fakeFile("go"), ""));
        QVERIFY(QTest::qWaitFor([&] { return !log.matching("ShadowSocks started successfully").isEmpty(); }, 30000));
        // The ready line tries to release a hold that is already released, which leaves this one
        // message and changes nothing.
        QCOMPARE(log.matching("HoldLock was already aborted or released").size(), 1);
        QCOMPARE(m_os.calls.value(0), "ensureHostRouteIsProtected " + shadowSocks->serverAddress().toString());
        handler->onOpenVpnTerminated();
    }

    // The legacy handler follows NoTunnelHandler: each state twice, its own
    // report with the proxy's address last.
    void legacyAfterNoTunnelHandler()
    {
        installStealthProxies({"USA;Dallas;192.0.2.10;8388;us-pass;chacha20-ietf-poly1305"});
        installFake("ss-local");
        HandlerList list;
        // The order of adding is the order of the calls, so NoTunnelHandler reports first.
        list.add(QSharedPointer<NoTunnelHandler>::create(m_tracker));
        const auto connection = parameters(ConnectionParameterInterface::SECURETUNNEL_NONE);
        const auto handler =
            ShadowSocksHandler::getLegacyShadowSocksHandler(m_os, m_interface, connection, m_frontend, m_pools, m_tracker);
        list.add(handler);
        auto* shadowSocks = dynamic_cast<ShadowSocksHandler*>(handler.data());
        QVERIFY(shadowSocks->isLegacy());
        QCOMPARE(shadowSocks->qt_metacast("NullHandler"), static_cast<void*>(static_cast<NullHandler*>(shadowSocks)));
        fakeOutput(" INFO: listening at 127.0.0.1:" + QByteArray::number(shadowSocks->localPort()) + "\n");
        QObject parent;
        Hold hold(0, &parent);
        GateOutcome gate;
        watch(hold, gate);
        list.onHold(hold);
        QVERIFY(QTest::qWaitFor([&] { return gate.settled(); }, 30000));
        list.onState(OpenVpnGenericState("CONNECTED", CONNECTED, "SUCCESS", "10.8.0.2", "10.200.0.1"));
        QCOMPARE(m_tracker.states,
                 QStringList({"CONNECTED SUCCESS 10.8.0.2 10.200.0.1", "CONNECTED SUCCESS 10.8.0.2 192.0.2.10"}));
        list.onOpenVpnTerminated();
    }

private:
    // Writes the proxy list the legacy handler reads and points the settings at its directory, so
    // it has to run before the handler is created.
    void installStealthProxies(const QStringList& lines)
    {
        const QString file = m_configDir.filePath("configs-stealth-proxies.csv");
        // The old list goes first, so with no lines there is no file at all, which is the "no
        // stealth proxy" case.
        QFile::remove(file);
        QSettings().setValue("config/configDir", m_configDir.path());
        if (lines.isEmpty())
            return;
        const QByteArray list = ("COUNTRY;CITY;HOST;PORT;PASSWORD;METHOD\n" + lines.join('\n') + "\n").toUtf8();
        // The file is stored encrypted with the cipher pair meant for this list, and its first
        // line holds the column names; plain text would not be what the reader expects.
        QVERIFY(TestSupport::writeFile(file, CipherPair::stealthProxies().cipher().crypt(list)));
    }
};

HALVOREN_BUNDLED_TEST_MAIN(TestStealthTunnels)
#include "tst_stealthtunnels.moc"
