// The tunnel handlers on a real OpenVPN tunnel of the lab: the chain is
// assembled in the connect sequence's order (the handlers that exist so
// far), the back end itself is the state tracker, and a recording front end
// sees what a user would: the TLS version and forward secrecy, their reset
// when the tunnel connects anew, the byte counts, the termination report,
// fatal errors, and tunnels through a user's own HTTP and SOCKS5 proxy.

#include "support/testsupport.h"

#include "e2e/labbackendservices.h"
#include "e2e/labprerequisites.h"

#include "backend/startedvpnprocess.h"
#include "backend/vpnbackendimpl.h"
#include "backend/vpnstartup.h"
#include "config/backendsettings.h"
#include "engines/handlers/advertisementsloaderhandler.h"
#include "engines/handlers/halvorenapiclienthandler.h"
#include "engines/handlers/legacysignalshandler.h"
#include "engines/handlers/notunnelhandler.h"
#include "engines/handlers/onvpnterminatedhandler.h"
#include "engines/handlers/proxyconfigurator.h"
#include "engines/handlers/whatismyiphandler.h"
#include "engines/openvpn/handlerlist.h"
#include "engines/openvpn/managementsocket.h"
#include "engines/openvpn/openvpncommand.h"
#include "fixtures/labconfiguration.h"
#include "fixtures/labopenvpnserver.h"
#include "fixtures/labproxy.h"
#include "fixtures/manualbackendclock.h"
#include "fixtures/manualwebclock.h"
#include "fixtures/neutralosabstraction.h"
#include "fixtures/recordinghandler.h"
#include "fixtures/testbundle.h"
#include "fixtures/tunnellab.h"
#include "messaging/recorders.h"
#include "model/nullconnectionpreferences.h"
#include "model/openvpnconnectionparameters.h"
#include "platform/macos/blackholeroute.h"
#include "platform/macos/macosxabstractionimpl.h"

#include <QNetworkAccessManager>
#include <QPointer>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <csignal>
#include <memory>

namespace {

const QString SUPPRESSED = QStringLiteral(
    "ERROR: could not read Auth username/password/ok/string from management interface");

// The platform layer of the tunnel, with the default-route switches and the
// tunnel's tear-down recorded.
class RecordingOs : public MacOSXAbstractionImpl
{
public:
    QStringList calls;
    bool enableDefaultRoutes() override
    {
        calls << "enableDefaultRoutes";
        return MacOSXAbstractionImpl::enableDefaultRoutes();
    }
    bool disableDefaultRoutes() override
    {
        calls << "disableDefaultRoutes";
        return MacOSXAbstractionImpl::disableDefaultRoutes();
    }
    void tearDownTun() override
    {
        calls << "tearDownTun";
        MacOSXAbstractionImpl::tearDownTun();
    }
};

// One connection record as the front end got it.
struct Record
{
    QString state;
    QString remoteIp;
    bool pfs = false;
    QString tlsVersion;
    QString cipher;
};

} // namespace

class TestServiceHandlersLab : public QObject
{
    Q_OBJECT

    // One tunnel of a test, from the lab up to the back end. Members go in
    // reverse order: the back end (and with it the tunnel) first, the lab
    // last.
    struct Rig
    {
        TunnelLab lab;
        LabOpenVpnServer* server = nullptr;
        LabProxy* proxy = nullptr;
        QTemporaryDir configuration;
        QSharedPointer<OpenVpnConnectionParameters> parameters;
        std::unique_ptr<TunnelLab::ClientScope> scope;
        ManualWebClock webClock;
        ManualBackendClock backendClock;
        std::unique_ptr<RecordingOs> os;
        NeutralOsAbstraction backendOs;
        QNetworkAccessManager network;
        // Nothing of the service answers here: the clients' outcomes are the
        // service handlers' tests; this test looks at the tunnel.
        std::unique_ptr<LabBackendServices> services;
        RecordingFrontend frontend;
        QSharedPointer<HandlerList> extra = QSharedPointer<HandlerList>::create();
        // Where the credentials handler stands, it answers openvpn's
        // question; another after the proxy configurator keeps the tool's
        // arguments.
        QSharedPointer<RecordingHandler> recorder = QSharedPointer<RecordingHandler>::create();
        QSharedPointer<RecordingHandler> tail = QSharedPointer<RecordingHandler>::create();
        QList<QString> arguments;
        QPointer<ManagementSocket> socket;
        std::unique_ptr<VpnBackendImpl> backend;
    };

    // The attempt: the chain in the connect sequence's order, then the
    // start of openvpn.
    class LabStartup : public VpnStartup
    {
    public:
        LabStartup(Rig& rig, bool customProxy)
            : VpnStartup(rig.parameters)
            , m_rig(rig)
            , m_customProxy(customProxy)
        {
        }

        QSharedPointer<VpnProcess> startVPN(Credentials, BlackHoleRouteManager&, ConnectedState&,
                                            LifeCycleClient& lifeCycle, WebConfigSource& webConfig,
                                            WhatIsMyIp& whatIsMyIp, std::function<void(QString, QString)> errorSender) override
        {
            Rig& r = m_rig;
            VpnStateTracker& tracker = *r.backend;
            const QSharedPointer<ConnectionParameters> parameters = r.parameters;
            const auto handlers = QSharedPointer<HandlerList>::create();
            const QSharedPointer<ManagementSocket> socket(new ManagementSocket(*r.os, r.parameters, handlers),
                                                         &QObject::deleteLater);
            r.socket = socket.data();
            handlers->add(r.recorder);
            r.os->addHandlers(*handlers);
            handlers->add(parameters->createCipherHandler(tracker));
            handlers->add(QSharedPointer<WhatIsMyIpHandler>(new WhatIsMyIpHandler(tracker, whatIsMyIp),
                                                            &QObject::deleteLater));
            handlers->add(QSharedPointer<NoTunnelHandler>::create(tracker));
            if (m_customProxy)
                handlers->add(QSharedPointer<ProxyConfigurator>::create());
            handlers->add(r.tail);
            handlers->add(QSharedPointer<AdvertisementsLoaderHandler>::create(&r.network, r.frontend, parameters));
            handlers->add(QSharedPointer<LegacySignalsHandler>::create(r.frontend, *r.os, &r.network, lifeCycle,
                                                                       webConfig, parameters, errorSender));
            handlers->add(r.extra);
            handlers->add(QSharedPointer<OnVpnTerminatedHandler>::create(tracker));
            socket->startVPN();
            return QSharedPointer<VpnProcess>(new StartedVpnProcess(
                VpnStartupResult(parameters, VpnStartupResult::ResultType::Running, "VPN started", 0), socket,
                QSharedPointer<BlackHoleRoute>(new NullBlackHoleRoute)));
        }

    private:
        Rig& m_rig;
        bool m_customProxy;
    };

    std::unique_ptr<Rig> m_rig;

    // The lab with a TCP server (and a proxy when asked), the installed
    // configuration naming it, and the back end in the client namespace.
    void makeRig(int proxyKind = -1)
    {
        m_rig = std::make_unique<Rig>();
        Rig& r = *m_rig;
        QVERIFY2(r.lab.isValid(), qPrintable(r.lab.error()));
        LabOpenVpnServer::Options options;
        options.protocol = LabOpenVpnServer::TCP;
        r.server = r.lab.add<LabOpenVpnServer>(options);
        QVERIFY2(r.server, qPrintable(r.lab.error()));
        if (proxyKind >= 0) {
            r.proxy = r.lab.add<LabProxy>(LabProxy::Kind(proxyKind));
            QVERIFY2(r.proxy, qPrintable(r.lab.error()));
        }
        QVERIFY(r.configuration.isValid());
        QVERIFY(LabConfiguration::install(r.configuration.path(), nullptr, r.server));
        r.parameters = LabConfiguration::openVpnConnection(*r.server);
        QVERIFY(r.parameters->getCipher().isValid());

        r.scope = std::make_unique<TunnelLab::ClientScope>(r.lab);
        QVERIFY2(r.scope->isValid(), qPrintable(r.scope->error()));
        r.os = std::make_unique<RecordingOs>();
        r.services = std::make_unique<LabBackendServices>(r.backendOs, r.network);
        r.extra->add(QSharedPointer<HalvorenAPIClientHandler>::create(r.services->api));
        r.backend = r.services->makeBackend(r.frontend, r.extra);
        const bool customProxy = proxyKind >= 0;
        r.backend->setVpnStartupFactory([&r, customProxy](BackendSettings&, QSharedPointer<ConnectionParameters>) {
            return QSharedPointer<VpnStartup>(new LabStartup(r, customProxy));
        });
        const LabOpenVpnServer::Options& accepted = r.server->options();
        r.recorder->passwordHook = [&r, accepted](int) {
            r.socket->sendUsernamePassword(accepted.username, accepted.password);
        };
        r.tail->prepareHook = [&r](AbstractVpnCommand& command) {
            r.arguments = dynamic_cast<OpenVpnCommand&>(command).getArguments();
        };
        r.frontend.calls.clear();
    }

    void start()
    {
        const LabOpenVpnServer::Options& accepted = m_rig->server->options();
        m_rig->backend->startVPN(StartVpnMessage(QSharedPointer<ConnectionPreferences>(new NullConnectionPreferences),
                                                 accepted.username, accepted.password, false));
    }

    QStringList& journal() { return m_rig->recorder->journal; }

    // Gives up early when the run ends without it.
    bool waitFor(const QString& prefix, int timeoutMs = 60000, int from = 0)
    {
        return m_rig->recorder->waitFor(prefix, timeoutMs, from);
    }

    bool waitForFrontend(const QString& operation, int count = 1, int timeoutMs = 60000)
    {
        return QTest::qWaitFor([&] { return m_rig->frontend.operations().count(operation) >= count; }, timeoutMs);
    }

    QList<Record> records() const
    {
        QList<Record> result;
        for (const RecordedCall& call : m_rig->frontend.calls) {
            if (call.operation != "vpnConnectionState")
                continue;
            result.append({call.data.value("state").toString(), call.data.value("remote-ip").toString(),
                           call.data.value("is-pfs").toBool(), call.data.value("tls-version").toString(),
                           call.data.value("cipher-info").toString()});
        }
        return result;
    }

    QList<QJsonObject> calls(const QString& operation) const
    {
        QList<QJsonObject> result;
        for (const RecordedCall& call : m_rig->frontend.calls) {
            if (call.operation == operation)
                result.append(call.data);
        }
        return result;
    }

    // The remote address of openvpn's own CONNECTED notification.
    QString openVpnRemote(int nth = 0)
    {
        int at = -1;
        for (int i = 0; i <= nth; ++i)
            at = journalIndexOf(journal(), "state CONNECTED", at + 1);
        return at < 0 ? QString() : journal().at(at).section("remoteIp=", 1).chopped(1);
    }

    // Stops the tunnel through the back end and waits for its end.
    void stopTunnel()
    {
        const int terminated = int(calls("vpnTerminated").size());
        m_rig->backend->stopVPN();
        QVERIFY(waitForFrontend("vpnTerminated", terminated + 1, 30000));
        QVERIFY(waitForFrontend("vpnDisconnectedState", 1, 30000));
    }

private slots:
    void initTestCase()
    {
        HALVOREN_LAB_READY({"openvpn", "openvpn-engine"});
    }

    void cleanup()
    {
        m_rig.reset();
        TestSupport::clearSettings();
    }

    // A whole run: the handshake's TLS version and forward secrecy, byte
    // counts, a reconnection that empties the cipher report until the new
    // handshake, and the end.
    void wholeRun()
    {
        makeRig();
        Rig& r = *m_rig;
        start();
        QVERIFY2(waitFor("state CONNECTED"), qPrintable(journal().join('\n')));
        QVERIFY(r.lab.pingFromClient(r.server->tunnelAddress()));
        QVERIFY(waitForFrontend("byteCount", 2, 15000));
        QVERIFY(QTest::qWaitFor([&] { return !records().isEmpty() && records().last().state == "CONNECTED"; }, 10000));

        // openvpn's control channel: TLS 1.3, so forward secret; its suite
        // is not shown. The remote address is openvpn's own.
        QVERIFY(journalIndexOf(journal(), "tls TLSv1.3 TLS_") > 0);
        const Record connected = records().last();
        QCOMPARE(connected.remoteIp, openVpnRemote());
        QCOMPARE(connected.remoteIp, TunnelLab::SERVER_ADDRESS);
        QVERIFY(connected.pfs);
        QCOMPARE(connected.tlsVersion, "v1.3");
        QCOMPARE(connected.cipher, "");
        QCOMPARE(r.os->calls, QStringList{"disableDefaultRoutes"});
        QCOMPARE(r.arguments.mid(5, 3), QList<QString>({"true", "false", r.server->options().cipher}));
        QCOMPARE(r.arguments.mid(13, 3), QList<QString>({"direct", "", "1"}));

        // A restart of openvpn: RECONNECTING empties the cipher report at
        // once, the new handshake fills it again.
        const int before = int(records().size());
        QVERIFY(r.recorder->process);
        QCOMPARE(::kill(pid_t(r.recorder->process->processId()), SIGUSR1), 0);
        QVERIFY2(waitFor("state RECONNECTING"), qPrintable(journal().join('\n')));
        const int reconnecting = journalIndexOf(journal(), "state RECONNECTING");
        QVERIFY2(waitFor("state CONNECTED", 90000, reconnecting), qPrintable(journal().join('\n')));
        QVERIFY(QTest::qWaitFor([&] { return records().last().state == "CONNECTED"; }, 10000));
        const QList<Record> after = records().mid(before);
        int reset = -1;
        for (int i = 0; i < after.size() && reset < 0; ++i) {
            if (after.at(i).state == "RECONNECTING")
                reset = i;
        }
        QVERIFY(reset >= 0);
        QVERIFY(!after.at(reset).pfs);
        QCOMPARE(after.at(reset).tlsVersion, "n/a");
        QCOMPARE(after.at(reset).cipher, "");
        QVERIFY(after.last().pfs);
        QCOMPARE(after.last().tlsVersion, "v1.3");
        QCOMPARE(after.last().remoteIp, openVpnRemote(1));
        QCOMPARE(r.os->calls, QStringList({"disableDefaultRoutes", "disableDefaultRoutes"}));

        // The end: routes back, the tunnel torn down, one report without the
        // failed-start flag, then the back end's disconnected state.
        r.frontend.calls.clear();
        stopTunnel();
        QCOMPARE(r.os->calls.mid(2), QStringList({"enableDefaultRoutes", "tearDownTun"}));
        const QList<QJsonObject> reports = calls("vpnTerminated");
        QCOMPARE(reports.size(), 1);
        QCOMPARE(reports.at(0).value("failed-to-start").toBool(), false);
        const QStringList operations = r.frontend.operations();
        QVERIFY(operations.indexOf("vpnTerminated") < operations.indexOf("vpnDisconnectedState"));
        QVERIFY(calls("fatalError").isEmpty());
    }

    // The user disconnects while openvpn asks for credentials: openvpn
    // ends with a fatal message that is no news to the user.
    void stoppedWhileAskedForCredentials()
    {
        makeRig();
        Rig& r = *m_rig;
        r.recorder->passwordHook = [&r](int) { r.socket->sendSigTerm(); };
        start();
        QVERIFY2(waitFor("terminated", 60000), qPrintable(journal().join('\n')));
        QVERIFY2(journal().contains("fatal " + SUPPRESSED), qPrintable(journal().join('\n')));
        QVERIFY(waitForFrontend("vpnTerminated", 1, 30000));
        QVERIFY(calls("fatalError").isEmpty());
        QCOMPARE(calls("vpnTerminated").at(0).value("failed-to-start").toBool(), false);
        QCOMPARE(r.os->calls, QStringList({"enableDefaultRoutes", "tearDownTun"}));
    }

    // The tool cannot be started: one report with the failed-start flag and
    // no stop of the back end's own.
    void failedStart()
    {
        makeRig();
        Rig& r = *m_rig;
        QVERIFY(TestBundle::removeHelper("Kalvix"));
        const auto restore = qScopeGuard([] { QVERIFY(TestBundle::installRealTool()); });
        start();
        QVERIFY(waitForFrontend("vpnTerminated", 1, 30000));
        QVERIFY2(journal().startsWith("prepare") && journal().count("failedToStart") == 1, qPrintable(journal().join('\n')));
        const QList<QJsonObject> reports = calls("vpnTerminated");
        QCOMPARE(reports.size(), 1);
        QCOMPARE(reports.at(0).value("failed-to-start").toBool(), true);
        QCOMPARE(r.os->calls, QStringList({"enableDefaultRoutes", "tearDownTun"}));
        QTest::qWait(200);
        QVERIFY(!r.frontend.operations().contains("vpnDisconnectedState"));
    }

    void customProxy_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("HTTP") << int(LabProxy::HTTP);
        QTest::newRow("SOCKS5") << int(LabProxy::SOCKS5);
    }

    // openvpn's TCP tunnel through the user's own proxy: the server sees
    // the proxy as its peer; the state keeps openvpn's own remote address.
    void customProxy()
    {
        QFETCH(int, kind);
        makeRig(kind);
        Rig& r = *m_rig;
        BackendSettings settings;
        settings.setProxySettings(ServerSiteProperties::PROXY_CUSTOM);
        settings.setProxyProtocol(kind == LabProxy::HTTP ? BackendSettings::HTTP : BackendSettings::SOCKS5);
        settings.setProxyAddress(r.proxy->address());
        settings.setProxyPort(QString::number(r.proxy->port()));

        start();
        QVERIFY2(waitFor("state CONNECTED"), qPrintable(journal().join('\n') + "\n" + r.server->log()));
        QVERIFY(r.lab.pingFromClient(r.server->tunnelAddress()));
        QCOMPARE(r.arguments.mid(13, 3), QList<QString>({kind == LabProxy::HTTP ? "http" : "socks5",
                                                         r.proxy->address(), QString::number(r.proxy->port())}));
        const QByteArray log = r.server->log();
        QVERIFY2(log.contains("TCP connection established with [AF_INET]" + TunnelLab::SERVER_ADDRESS.toUtf8() + ":"),
                 log.constData());
        QVERIFY2(!log.contains("[AF_INET]" + TunnelLab::CLIENT_ADDRESS.toUtf8()), log.constData());
        if (kind == LabProxy::HTTP) {
            const QByteArray connect = "CONNECT " + r.server->address().toUtf8() + ":"
                + QByteArray::number(r.server->port());
            QVERIFY2(r.proxy->log().contains(connect), r.proxy->log().constData());
        }
        QVERIFY(QTest::qWaitFor([&] { return !records().isEmpty() && records().last().state == "CONNECTED"; }, 10000));
        QCOMPARE(records().last().remoteIp, openVpnRemote());
        QVERIFY(records().last().pfs);
        stopTunnel();
    }

    // An address that could be read as an option never reaches the tool:
    // the list stays short, the tool refuses it, and no connection is made
    // without the proxy the user asked for.
    void customProxyAddressRefused()
    {
        makeRig(int(LabProxy::HTTP));
        Rig& r = *m_rig;
        BackendSettings settings;
        settings.setProxySettings(ServerSiteProperties::PROXY_CUSTOM);
        settings.setProxyProtocol(BackendSettings::HTTP);
        settings.setProxyAddress("--up");
        settings.setProxyPort(QString::number(r.proxy->port()));
        start();
        QVERIFY(waitForFrontend("vpnTerminated", 1, 30000));
        QCOMPARE(r.arguments.size(), 17);
        QVERIFY(!r.arguments.contains("--up"));
        QCOMPARE(r.recorder->process->exitCode(), 255);
        QVERIFY(!journal().contains("connected"));
        QVERIFY(!r.server->log().contains("TCP connection established"));
    }
};

HALVOREN_BUNDLED_TEST_MAIN(TestServiceHandlersLab)
#include "tst_servicehandlerslab.moc"
