// Benchmark, not a test (make bench): on the OpenVPN lab, how long the back
// end takes from a start request to the CONNECTED state, against bare
// openvpn with the same configuration up to "Initialization Sequence
// Completed". Ten runs of each (HALVOREN_BENCH_RUNS for more), side by side
// in one run; prints the medians and their ratio, then the median of what
// the application adds to the bare engine in each pair of runs:
//   openvpn-udp: app 2.10 s, bare 2.00 s, ratio 1.05
//   openvpn-udp: added 0.10 s
// The slot "soak" (not run by make bench; `bench_connectsequence soak`, or
// the target bench_openvpn_soak) connects HALVOREN_SOAK_CONNECTS times (200
// by default), UDP and TCP in turn, and fails on a stalled connect: one that
// takes more than SOAK_STALL_SECONDS; it prints what the server logged
// meanwhile. Every connect of either slot uses source ports of its own
// (useOwnPorts).
// With HALVOREN_BENCH_TRACE set, every start-up step of the application's
// runs is printed with its time since the request; with
// HALVOREN_BENCH_TRACE_LOG set as well, every log line too.

#include "support/testsupport.h"

#include "e2e/benchsupport.h"
#include "e2e/labbackendservices.h"
#include "e2e/labprerequisites.h"
#include "e2e/recordedcalls.h"

#include "backend/vpnbackendimpl.h"
#include "fixtures/labconfiguration.h"
#include "fixtures/labopenvpnserver.h"
#include "fixtures/labstandins.h"
#include "fixtures/testbundle.h"
#include "fixtures/tunnellab.h"
#include "messaging/recorders.h"
#include "model/openvpnconnectionparameters.h"
#include "model/openvpnconnectionpreferences.h"
#include "platform/macos/macosxabstractionimpl.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

const int RUNS = 10;
// Far beyond a normal connect in the lab (about two seconds), far below the
// wait for one.
const double SOAK_STALL_SECONDS = 6.0;

// openvpn goes on after its remote question only once the wall clock has
// passed the next whole second, so the point of the second at which a
// connect starts decides up to a second of its time. Runs paced by the
// benchmark alone would all meet the second at about the same point and
// measure one point of it; run `run` of `runs` starts at its own point
// instead, spread evenly over the second, as users' connects are.
void waitForPointOfSecond(int run, int runs)
{
    const qint64 target = qint64(run) * 1000 / runs;
    const qint64 now = QDateTime::currentMSecsSinceEpoch() % 1000;
    QTest::qWait(int((target - now + 1000) % 1000));
}

// The lab's openvpn server ignores push requests from an address for 30 s
// after it answered one, and keeps a client that left without a word until
// its ping times out. The lab's one client address, connecting every two
// seconds, meets that rule whenever the kernel gives a new connect the
// source port of one of the last connects: the connect then waits for half
// a minute, the bare engine's as much as the application's. Clients of a
// real server do not come back from the same port that soon, so here each
// connect (`index`) takes its ports from a range of its own. The calling
// thread must be in the client namespace.
bool useOwnPorts(int index)
{
    const int width = 128;
    const int low = 32768 + (index % 200) * width;
    QFile range(QStringLiteral("/proc/sys/net/ipv4/ip_local_port_range"));
    return range.open(QIODevice::WriteOnly)
        && range.write(QByteArray::number(low) + ' ' + QByteArray::number(low + width - 1)) > 0;
}

} // namespace

class BenchConnectSequence : public QObject
{
    Q_OBJECT

    // One start request up to CONNECTED, and the stop after it; the time
    // in seconds, negative on failure.
    double appRun(VpnBackendImpl& backend, RecordingFrontend& gui, QSharedPointer<ConnectionPreferences> preferences,
                  const LabOpenVpnServer& server)
    {
        gui.calls.clear();
        QElapsedTimer clock;
        const bool trace = BenchSupport::tracing();
        if (trace)
            gui.onCall = BenchSupport::callTracer(gui, clock);
        const QtMessageHandler previous = trace && qEnvironmentVariableIsSet("HALVOREN_BENCH_TRACE_LOG")
            ? qInstallMessageHandler(BenchSupport::traceMessage)
            : nullptr;
        BenchSupport::setTraceClock(&clock);
        clock.start();
        backend.startVPN(StartVpnMessage(preferences, server.options().username, server.options().password, false));
        const bool up = QTest::qWaitFor([&] { return RecordedCalls::connected(gui.calls); }, 90000);
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        BenchSupport::setTraceClock(nullptr);
        if (previous)
            qInstallMessageHandler(previous);
        gui.onCall = nullptr;
        backend.stopVPN();
        if (!LabBackendServices::waitForStopped(backend))
            return -1;
        QTest::qWait(300);
        return up ? seconds : -1;
    }

    // Bare openvpn with the connection's own files, in the client
    // namespace.
    double bareRun(TunnelLab& lab, const LabOpenVpnServer& server, const QString& directory)
    {
        const QFileInfo config = LabConfiguration::openVpnConnection(server)->getConfigFile();
        const QString credentials = directory + "/credentials";
        TestSupport::writeFile(credentials,
                               (server.options().username + "\n" + server.options().password + "\n").toUtf8());
        QFile::setPermissions(credentials, QFile::ReadOwner | QFile::WriteOwner);
        const QStringList arguments{"--cd", config.absolutePath(), "--config", config.fileName(),
                                    "--data-ciphers", server.options().cipher, "--auth", server.options().auth,
                                    "--tls-crypt", "lab-" + server.protocolName() + "-tc.key",
                                    "--auth-user-pass", credentials, "--verb", "3"};
        QString error;
        QElapsedTimer clock;
        clock.start();
        LabProcess* process = lab.startInClient("bare-openvpn", "/usr/sbin/openvpn", arguments, &error);
        if (!process)
            return -1;
        const bool up = process->waitForOutput("Initialization Sequence Completed", 90000);
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        process->stop();
        QTest::qWait(300);
        return up ? seconds : -1;
    }

    // The lab with both servers, the shipped and then the lab's
    // configuration, and a back end; `run` goes on inside the client
    // namespace.
    void withLab(const std::function<void(VpnBackendImpl&, RecordingFrontend&, TunnelLab&, LabOpenVpnServer&,
                                          LabOpenVpnServer&, const QString&)>& run)
    {
        TunnelLab lab;
        QVERIFY2(lab.isValid(), qPrintable(lab.error()));
        LabOpenVpnServer::Options udpOptions;
        LabOpenVpnServer::Options tcpOptions;
        tcpOptions.protocol = LabOpenVpnServer::TCP;
        LabOpenVpnServer* udp = lab.add<LabOpenVpnServer>(udpOptions);
        QVERIFY2(udp, qPrintable(lab.error()));
        LabOpenVpnServer* tcp = lab.add<LabOpenVpnServer>(tcpOptions);
        QVERIFY2(tcp, qPrintable(lab.error()));
        QTemporaryDir configuration;
        LabStandins standins(lab);
        QVERIFY2(standins.isValid(), qPrintable(standins.error()));
        TunnelLab::ClientScope scope(lab);
        QVERIFY2(scope.isValid(), qPrintable(scope.error()));

        MacOSXAbstractionImpl os;
        QNetworkAccessManager network;
        LabBackendServices services(os, network);
        RecordingFrontend gui;
        const std::unique_ptr<VpnBackendImpl> backend = services.makeBackend(gui);
        // After the back end, which installs the shipped configuration.
        QVERIFY(LabConfiguration::install(configuration.path(), udp, tcp));
        run(*backend, gui, lab, *udp, *tcp, configuration.path());
    }

private slots:
    void initTestCase()
    {
        HALVOREN_LAB_READY({"openvpn", "openvpn-engine"});
    }

    void measure()
    {
        withLab([this](VpnBackendImpl& backend, RecordingFrontend& gui, TunnelLab& lab, LabOpenVpnServer& udp,
                       LabOpenVpnServer& tcp, const QString& directory) {
            const int runs = BenchSupport::countFromEnvironment("HALVOREN_BENCH_RUNS", RUNS);
            int connects = 0;
            for (LabOpenVpnServer* server : {&udp, &tcp}) {
                const char* name = server == &udp ? "udp" : "tcp";
                const auto preferences = LabConfiguration::openVpnPreferences(*server);
                QList<double> app;
                QList<double> bare;
                QList<double> added;
                // Side by side, so both see the same load of the machine.
                for (int run = 0; run < runs; ++run) {
                    waitForPointOfSecond(run, runs);
                    QVERIFY(useOwnPorts(connects++));
                    const double a = appRun(backend, gui, preferences, *server);
                    QVERIFY2(a > 0, "the application's run did not connect");
                    app << a;
                    QVERIFY(useOwnPorts(connects++));
                    const double b = bareRun(lab, *server, directory);
                    QVERIFY2(b > 0, "bare openvpn did not connect");
                    bare << b;
                    added << a - b;
                }
                const double appMedian = BenchSupport::median(app);
                const double bareMedian = BenchSupport::median(bare);
                std::printf("openvpn-%s: app %.2f s, bare %.2f s, ratio %.2f\n", name, appMedian, bareMedian,
                            appMedian / bareMedian);
                std::printf("openvpn-%s: added %.2f s\n", name, BenchSupport::median(added));
                std::fflush(stdout);
            }
        });
    }

    void soak()
    {
        withLab([this](VpnBackendImpl& backend, RecordingFrontend& gui, TunnelLab&, LabOpenVpnServer& udp,
                       LabOpenVpnServer& tcp, const QString&) {
            const int connects = BenchSupport::countFromEnvironment("HALVOREN_SOAK_CONNECTS", 200);
            const auto udpPreferences = LabConfiguration::openVpnPreferences(udp);
            const auto tcpPreferences = LabConfiguration::openVpnPreferences(tcp);
            QList<double> times;
            int stalled = 0;
            for (int run = 0; run < connects; ++run) {
                const bool isUdp = run % 2 == 0;
                LabOpenVpnServer& server = isUdp ? udp : tcp;
                const qsizetype serverLogStart = server.log().size();
                QVERIFY(useOwnPorts(run));
                const double seconds = appRun(backend, gui, isUdp ? udpPreferences : tcpPreferences, server);
                QVERIFY2(seconds > 0, qPrintable(QStringLiteral("connect %1 did not connect").arg(run + 1)));
                times << seconds;
                if (seconds > SOAK_STALL_SECONDS) {
                    ++stalled;
                    std::printf("soak: connect %d (%s) stalled: %.2f s\n", run + 1, isUdp ? "udp" : "tcp",
                                seconds);
                    // What the server made of it.
                    std::printf("%s", server.log().mid(serverLogStart).constData());
                    std::fflush(stdout);
                }
            }
            std::sort(times.begin(), times.end());
            std::printf("openvpn-soak: %d connects, %d stalled (over %.0f s), median %.2f s, "
                        "99th percentile %.2f s, slowest %.2f s\n",
                        connects, stalled, SOAK_STALL_SECONDS, BenchSupport::median(times),
                        times.at(qMin(times.size() - 1, qsizetype(times.size() * 0.99))), times.last());
            std::fflush(stdout);
            QCOMPARE(stalled, 0);
        });
    }
};

HALVOREN_BUNDLED_TEST_MAIN(BenchConnectSequence)
#include "bench_connectsequence.moc"
