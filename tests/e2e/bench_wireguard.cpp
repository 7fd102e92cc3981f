// Benchmark, not a test (make bench): on the WireGuard lab, how long the
// back end takes from a start request to the CONNECTED state, against the
// bare path to a working tunnel: a key pair, the same HTTPS setup request
// to the lab's setup API, wireguard-go, wg set, the address and route, and
// the first ping reply through the tunnel. Ten runs of each, side by side in
// one run; prints the medians and their ratio, then the median of what the
// application adds to the bare path in each pair of runs:
//   wireguard: app 1.40 s, bare 0.30 s, ratio 4.67
//   wireguard: added 1.10 s
// With HALVOREN_BENCH_TRACE set, every message the application logs and
// every call it makes to the front end during its runs is printed with its
// time since the request, and the bare path's steps with theirs.
// The slot "cycles" (`bench_wireguard cycles`, run by make bench in a
// process of its own) makes one OpenVPN connect to the configuration's
// other site, then connects and disconnects WireGuard 60 times in one
// process and fails when the heap in use, the descriptors or the threads
// grow with the cycles:
//   wireguard-cycles: 60 cycles, heap in use grows 0.50 KiB per cycle ...

#include "support/testsupport.h"

#include "e2e/benchsupport.h"
#include "e2e/labbackendservices.h"
#include "e2e/labprerequisites.h"
#include "e2e/recordedcalls.h"

#include "backend/vpnbackendimpl.h"
#include "config/halvorenconfig.h"
#include "config/halvorenserversiteslist.h"
#include "engines/wireguard/wireguardsetupresponse.h"
#include "fixtures/labconfiguration.h"
#include "fixtures/labopenvpnserver.h"
#include "fixtures/labstandins.h"
#include "fixtures/labwireguard.h"
#include "fixtures/privatewireguardrun.h"
#include "fixtures/testbundle.h"
#include "fixtures/tunnellab.h"
#include "messaging/connectedstate.h"
#include "messaging/recorders.h"
#include "model/openvpnconnectionpreferences.h"
#include "model/wireguardconnectionpreferences.h"
#include "platform/macos/macosxabstractionimpl.h"
#include "web/securenetworkaccessmanager.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QSslConfiguration>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <cstdio>
#include <functional>
#include <memory>

#include <malloc.h>

namespace {

const QString USER = QStringLiteral("p7654321");
const QString PASSWORD = QStringLiteral("lab password");
const QString APP_INTERFACE = QStringLiteral("utun705");
// Another name, so that the bare run never meets what is left of the
// application's interface while it goes.
const QString BARE_INTERFACE = QStringLiteral("utun706");
const int RUNS = 10;
const int CYCLES = 60;
const int WARM_UP = 5;
const double CYCLE_GROWTH_LIMIT = 4096;

// What the process holds after a cycle, once what was let go of is gone.
struct ProcessSample
{
    size_t heap = 0;
    int descriptors = 0;
    int threads = 0;

    static ProcessSample settled()
    {
        // Objects released with deleteLater, and the network thread's
        // connections that end with their request, go first.
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QTest::qWait(100);
        }
        ProcessSample sample;
        const struct mallinfo2 heap = mallinfo2();
        sample.heap = heap.uordblks + heap.hblkhd;
        sample.descriptors = int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size());
        QFile status(QStringLiteral("/proc/self/status"));
        if (status.open(QIODevice::ReadOnly)) {
            for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
                if (line.startsWith("Threads:")) {
                    sample.threads = line.mid(8).trimmed().toInt();
                }
            }
        }
        return sample;
    }

    // Bytes per sample of the least-squares line through the heap figures.
    static double heapSlope(const QList<ProcessSample>& samples)
    {
        const double n = double(samples.size());
        double sumX = 0, sumY = 0, sumXY = 0, sumXX = 0;
        for (qsizetype i = 0; i < samples.size(); ++i) {
            const double x = double(i);
            const double y = double(samples.at(i).heap);
            sumX += x;
            sumY += y;
            sumXY += x * y;
            sumXX += x * x;
        }
        return (n * sumXY - sumX * sumY) / (n * sumXX - sumX * sumX);
    }
};

// Runs a program to its end; false unless it exits with 0.
bool run(const QString& program, const QStringList& arguments, QByteArray* output = nullptr,
         const QByteArray& input = QByteArray())
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted(10000))
        return false;
    if (!input.isEmpty())
        process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(30000))
        return false;
    if (output)
        *output = process.readAll();
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace

class BenchWireGuard : public QObject
{
    Q_OBJECT

    QString m_wg;
    QString m_wireGuardGo;

    // One start request up to CONNECTED, and the stop after it; the time
    // in seconds, negative on failure.
    double appRun(TunnelLab& lab, VpnBackendImpl& backend, RecordingFrontend& gui,
                  QSharedPointer<ConnectionPreferences> preferences)
    {
        gui.calls.clear();
        QElapsedTimer clock;
        if (BenchSupport::tracing()) {
            BenchSupport::setTraceClock(&clock);
            gui.onCall = BenchSupport::callTracer(gui, clock);
        }
        clock.start();
        backend.startVPN(StartVpnMessage(preferences, USER, PASSWORD, false));
        const bool up = QTest::qWaitFor([&] { return RecordedCalls::connected(gui.calls); }, 90000);
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        BenchSupport::setTraceClock(nullptr);
        gui.onCall = nullptr;
        backend.stopVPN();
        const bool down = LabBackendServices::waitForStopped(backend)
            && QTest::qWaitFor([&] { return !lab.ipInClient({"link", "show", APP_INTERFACE}); }, 20000);
        return up && down ? seconds : -1;
    }

    // An OpenVPN connect to the lab's OpenVPN site, held until the back end
    // has learnt the public address, then stopped; false on failure.
    bool openVpnRun(VpnBackendImpl& backend, RecordingFrontend& gui, const LabOpenVpnServer& server)
    {
        gui.calls.clear();
        backend.startVPN(StartVpnMessage(LabConfiguration::openVpnPreferences(server), server.options().username,
                                         server.options().password, false));
        const bool detected = QTest::qWaitFor(
            [&] {
                return RecordedCalls::lastOf(gui.calls, "vpnConnectionState")
                           .value(ConnectedState::JSONKEY_PUBLIC_IP_DETECTION_STATE)
                           .toString()
                    == ConnectedState::PUBLIC_IP_DETECTION_STATE_DETECTED;
            },
            60000);
        backend.stopVPN();
        return LabBackendServices::waitForStopped(backend) && detected;
    }

    // The same steps by hand, in the client namespace; the time in seconds
    // to the first ping reply, negative on failure.
    double bareRun(TunnelLab& lab, LabWireGuardPeer& peer, QNetworkAccessManager& network, const QString& directory)
    {
        QElapsedTimer clock;
        const auto step = [&](const char* what) {
            if (BenchSupport::tracing())
                std::printf("  %7.3f s bare: %s\n", double(clock.nsecsElapsed()) / 1e9, what);
        };
        clock.start();
        QByteArray privateKey;
        QByteArray publicKey;
        if (!run(m_wg, {"genkey"}, &privateKey) || !run(m_wg, {"pubkey"}, &publicKey, privateKey))
            return -1;
        publicKey = publicKey.trimmed();
        step("key pair");

        QUrl url;
        url.setScheme("https");
        url.setHost(TunnelLab::SERVER_ADDRESS);
        url.setPort(LabWireGuardSetupApi::PORT);
        url.setPath("/api/v1/setup");
        url.setQuery("public-key=" + QString::fromLatin1(QUrl::toPercentEncoding(publicKey, "/="))
                         + "&preferred-port=" + QString::number(LabWireGuardSetupApi::PORT),
                     QUrl::StrictMode);
        QNetworkRequest request(url);
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates(QSslCertificate::fromData(lab.pki().caCertificate()));
        request.setSslConfiguration(tls);
        request.setRawHeader("Authorization", "Basic " + (USER + ':' + PASSWORD).toUtf8().toBase64());
        QNetworkReply* reply = network.get(request);
        const bool finished = QTest::qWaitFor([reply] { return reply->isFinished(); }, 45000);
        const QByteArray body = reply->readAll();
        const bool answered = finished && reply->error() == QNetworkReply::NoError;
        reply->deleteLater();
        if (!answered)
            return -1;
        const WireGuardSetupResponse answer
            = WireGuardSetupResponse::parseServerResponse(QJsonDocument::fromJson(body).object());
        if (answer.containsErrors())
            return -1;
        step("setup answer");

        if (!run(m_wireGuardGo, {BARE_INTERFACE}))
            return -1;
        step("wireguard-go");
        const QString keyFile = directory + "/bare.key";
        {
            QFile file(keyFile);
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
                || !file.setPermissions(QFile::ReadOwner | QFile::WriteOwner) || file.write(privateKey) < 0)
                return -1;
        }
        QStringList allowed;
        for (qsizetype i = 0; i < answer.getRouteAddress().size(); ++i)
            allowed << answer.getRouteAddress().at(i).toString() + '/' + QString::number(answer.getRouteMask().at(i));
        const QString endpoint
            = TunnelLab::SERVER_ADDRESS + ':' + QString::number(answer.getServerEndPointPort());
        if (!run(m_wg, {"set", BARE_INTERFACE, "private-key", keyFile, "peer", QString::fromLatin1(answer.getServerPubKey()),
                        "allowed-ips", allowed.join(','), "endpoint", endpoint, "persistent-keepalive", "15"}))
            return -1;
        step("wg set");
        const QString address = answer.getClientIPv4Address().toString();
        if (!lab.ipInClient({"address", "add", address + "/32", "dev", BARE_INTERFACE})
            || !lab.ipInClient({"link", "set", BARE_INTERFACE, "up"}))
            return -1;
        for (const QString& route : allowed) {
            if (!lab.ipInClient({"route", "add", route, "dev", BARE_INTERFACE}))
                return -1;
        }
        step("address and route");
        const bool replied = QTest::qWaitFor(
            [&] {
                return run("/usr/bin/ping",
                           {"-n", "-c", "1", "-W", "5", answer.getServerIPv4Gateway().toString()});
            },
            30000);
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        step("ping reply");

        lab.ipInClient({"link", "del", BARE_INTERFACE});
        QFile::remove(PrivateWireGuardRun::socketPath(BARE_INTERFACE));
        peer.removeClient(QString::fromLatin1(publicKey));
        return replied ? seconds : -1;
    }

    // The lab with a peer and its setup API and an OpenVPN server, the
    // configuration that names them (a WireGuard and an OpenVPN site, as
    // the service ships them together), and a back end; `run` goes on
    // inside the client namespace.
    void withLab(const std::function<void(TunnelLab&, LabWireGuardPeer&, LabWireGuardSetupApi&, LabOpenVpnServer&,
                                          VpnBackendImpl&, RecordingFrontend&, QSharedPointer<ConnectionPreferences>,
                                          const QString&)>& run)
    {
        PrivateWireGuardRun wireGuardRun;
        QVERIFY2(wireGuardRun.isValid(), qPrintable(wireGuardRun.error()));
        TunnelLab lab;
        QVERIFY2(lab.isValid(), qPrintable(lab.error()));
        LabWireGuardPeer* peer = lab.add<LabWireGuardPeer>();
        QVERIFY2(peer, qPrintable(lab.error()));
        LabWireGuardSetupApi* setupApi = lab.add<LabWireGuardSetupApi>(*peer, USER, PASSWORD);
        QVERIFY2(setupApi, qPrintable(lab.error()));
        // The service's configurations hold OpenVPN sites besides the
        // WireGuard ones.
        LabOpenVpnServer* openVpn = lab.add<LabOpenVpnServer>();
        QVERIFY2(openVpn, qPrintable(lab.error()));
        QTemporaryDir configuration;
        QVERIFY(configuration.isValid());
        const QString directory = configuration.path();
        const auto install = [&] {
            return LabConfiguration::install(directory, openVpn, nullptr)
                && LabConfiguration::installWireGuard(directory, *setupApi);
        };
        QVERIFY(install());
        LabStandins standins(lab);
        QVERIFY2(standins.isValid(), qPrintable(standins.error()));
        TunnelLab::ClientScope scope(lab);
        QVERIFY2(scope.isValid(), qPrintable(scope.error()));

        MacOSXAbstractionImpl os;
        SecureNetworkAccessManager network;
        LabBackendServices services(os, network);
        RecordingFrontend gui;
        auto backend = services.makeBackend(gui);
        // After the back end, which installs the shipped configuration.
        QVERIFY(install());
        HalvorenServerSite site = HalvorenConfig::getServerSitesList().getServerSiteById("DEU-Berlin");
        QCOMPARE(site.getId(), QString("DEU-Berlin"));
        const auto preferences = QSharedPointer<WireGuardConnectionPreferences>::create(
            site.toServerSiteDetails(), int(LabWireGuardSetupApi::PORT));

        run(lab, *peer, *setupApi, *openVpn, *backend, gui, preferences, directory);

        backend.reset();
        // Handlers the back end let go of hold the tunnel interface, which
        // needs the platform layer: release them while it lives.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

private slots:
    void initTestCase()
    {
        const QString why = LabPrerequisites::unavailableReason();
        if (!why.isEmpty())
            QSKIP(qPrintable(why));
        m_wg = QStandardPaths::findExecutable("wg");
        m_wireGuardGo = QStandardPaths::findExecutable("wireguard-go");
        QVERIFY(!m_wg.isEmpty() && !m_wireGuardGo.isEmpty());
    }

    void measure()
    {
        withLab([this](TunnelLab& lab, LabWireGuardPeer& peer, LabWireGuardSetupApi&, LabOpenVpnServer&,
                       VpnBackendImpl& backend, RecordingFrontend& gui,
                       QSharedPointer<ConnectionPreferences> preferences, const QString& directory) {
            QNetworkAccessManager bareNetwork;
            const bool trace = BenchSupport::tracing();
            const QtMessageHandler previous = trace ? qInstallMessageHandler(BenchSupport::traceMessage) : nullptr;
            QList<double> app;
            QList<double> bare;
            QList<double> added;
            // Side by side, so both see the same load of the machine.
            for (int run = 0; run < BenchSupport::countFromEnvironment("HALVOREN_BENCH_RUNS", RUNS); ++run) {
                const double a = appRun(lab, backend, gui, preferences);
                QVERIFY2(a > 0, "the application's run did not connect");
                app << a;
                const double b = bareRun(lab, peer, bareNetwork, directory);
                QVERIFY2(b > 0, "the bare path did not carry a ping");
                bare << b;
                added << a - b;
            }
            if (trace)
                qInstallMessageHandler(previous);
            const double appMedian = BenchSupport::median(app);
            const double bareMedian = BenchSupport::median(bare);
            std::printf("wireguard: app %.2f s, bare %.2f s, ratio %.2f\n", appMedian, bareMedian,
                        appMedian / bareMedian);
            std::printf("wireguard: added %.2f s\n", BenchSupport::median(added));
            std::fflush(stdout);
        });
    }

    // Connect and disconnect CYCLES times in this one process, as a user
    // would over days: after WARM_UP cycles, the heap in use must grow by
    // less than CYCLE_GROWTH_LIMIT bytes per cycle (the slope of a line
    // through the samples after each cycle), and the open descriptors and
    // the threads must stay where they were.
    void cycles()
    {
        QVERIFY(LabPrerequisites::installHelpers({"openvpn", "openvpn-engine"}).isEmpty());
        withLab([this](TunnelLab& lab, LabWireGuardPeer&, LabWireGuardSetupApi& setupApi, LabOpenVpnServer& openVpn,
                       VpnBackendImpl& backend, RecordingFrontend& gui,
                       QSharedPointer<ConnectionPreferences> preferences, const QString&) {
            // First, as a user may well have done, a connect to the other
            // site: the back end asks the public address of the WireGuard
            // server, on the port of its setup API.
            QVERIFY2(openVpnRun(backend, gui, openVpn), "the OpenVPN connect did not learn the public address");
            QVERIFY(!setupApi.service().requests(ServiceFixture::SERVER_WHATISMYIP_PATH).isEmpty());
            const int cycles = BenchSupport::countFromEnvironment("HALVOREN_WIREGUARD_CYCLES", CYCLES);
            QList<ProcessSample> samples;
            for (int cycle = 0; cycle < cycles; ++cycle) {
                QVERIFY2(appRun(lab, backend, gui, preferences) > 0,
                         qPrintable(QStringLiteral("cycle %1 did not connect").arg(cycle + 1)));
                // The lab's setup API lives in this process and keeps every
                // request it was sent: not the application's heap.
                setupApi.service().clearLog();
                samples << ProcessSample::settled();
                if (BenchSupport::tracing()) {
                    std::printf("  cycle %2d: heap %zu B, %d descriptors, %d threads\n", cycle + 1,
                                samples.last().heap, samples.last().descriptors, samples.last().threads);
                }
            }
            QVERIFY(samples.size() > WARM_UP + 2);
            const QList<ProcessSample> measured = samples.mid(WARM_UP);
            const double slope = ProcessSample::heapSlope(measured);
            const ProcessSample& first = measured.first();
            const ProcessSample& last = measured.last();
            std::printf("wireguard-cycles: %d cycles, heap in use grows %.2f KiB per cycle after %d warm-up "
                        "(%.1f KiB then %.1f KiB), descriptors %d then %d, threads %d then %d\n",
                        cycles, slope / 1024.0, WARM_UP, double(first.heap) / 1024.0, double(last.heap) / 1024.0,
                        first.descriptors, last.descriptors, first.threads, last.threads);
            std::fflush(stdout);
            QVERIFY2(slope < CYCLE_GROWTH_LIMIT, "the heap grows with every connect");
            QVERIFY2(last.descriptors <= first.descriptors, "descriptors grow with the connects");
            QVERIFY2(last.threads <= first.threads, "threads grow with the connects");
        });
    }
};

HALVOREN_BUNDLED_TEST_MAIN(BenchWireGuard)
#include "bench_wireguard.moc"
