// The DNS stack and the back end's start-up repair through the real
// set-uid tool and the networksetup stand-in, in a network namespace of the
// test's own: what a run changed is put back, also after the run was killed
// with SIGKILL.

#include "backend/dnsstack.h"
#include "backend/vpnbackendimpl.h"
#include "config/backendsettings.h"
#include "config/webconfigsource.h"
#include "engines/openvpn/handlerlist.h"
#include "fixtures/manualbackendclock.h"
#include "fixtures/standinnamespace.h"
#include "fixtures/testbundle.h"
#include "messaging/recorders.h"
#include "model/dnslistentry.h"
#include "model/dnspreferenceaction.h"
#include "platform/macos/macosxabstractionimpl.h"
#include "platform/macos/vpninterface.h"
#include "web/halvorenapiclient.h"
#include "web/lifecycleclient.h"
#include "web/whatismyip.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>

#include <memory>

namespace {

const QString NOWHERE = QStringLiteral("https://127.0.0.1:1/");
const char* CHILD_VARIABLE = "HALVOREN_DNS_KILLED_RUN_SETTINGS";
// Services of the machine before any run: one with static servers, one
// taking them from DHCP, one switched off.
const QByteArray ORIGINAL = "Ethernet\tEnabled\t192.0.2.53\nWi-Fi\tEnabled\t\nThunderbolt Bridge\tDisabled\t\n";

// The back end with the services the runnable builds once.
struct BackEnd
{
    ManualBackendClock clock;
    MacOSXAbstractionImpl os;
    DnsStack dnsStack{os};
    QNetworkAccessManager network;
    LifeCycleClient lifeCycle{&network, "Halvoren", SemVer("1.0.0"), NOWHERE, "salt", QString()};
    WebConfigSource webConfig{&network, "Halvoren", SemVer("1.0.0"), NOWHERE + "config.txt"};
    WhatIsMyIp whatIsMyIp{&network, "Halvoren", SemVer("1.0.0"), NOWHERE};
    HalvorenAPIClient api{NOWHERE, &network, "Halvoren", "1.0.0"};
    RecordingFrontend gui;
    std::unique_ptr<VpnBackendImpl> backend;
    QSignalSpy errors{&os, &OsAbstraction::errorMessage};

    BackEnd()
    {
        backend = std::make_unique<VpnBackendImpl>(os, dnsStack, gui, &network, lifeCycle, false, webConfig,
                                                   whatIsMyIp, QSharedPointer<HandlerList>(new HandlerList),
                                                   [] {}, [] {}, api);
    }
    ~BackEnd() { backend.reset(); }

    // What a connection does to the DNS: before connecting, and once the
    // tunnel is up.
    void connect()
    {
        dnsStack.pushBeforeConnect({"192.0.2.12"});
        QSharedPointer<VpnInterface> tun = os.createOpenVpnTunInterface();
        tun->setInterfaceName("utun7");
        dnsStack.pushAfterConnect(tun, {"10.8.0.1", "10.8.0.2"});
    }
};

void chooseStartDns()
{
    BackendSettings().setDnsPreferenceActionOnStart(DnsPreferenceAction::getDnsPreferenceActionCustom(
        DnsListEntry("Start", QHostAddress("192.0.2.11"), QHostAddress(), true)));
}

} // namespace

class TestDnsRepairStandins : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<StandinNamespace> m_space;

    static void removeChildHome(const QByteArray& output)
    {
        for (const QByteArray& line : output.split('\n')) {
            if (!line.startsWith("home "))
                continue;
            const QDir home(QString::fromLocal8Bit(line.mid(5)));
            // Only a private home as the test support makes it.
            if (home.isAbsolute() && home.exists("home") && home.exists("config") && home.exists("runtime")
                && home.absolutePath() != QFileInfo(qEnvironmentVariable("HOME")).absolutePath())
                QDir(home).removeRecursively();
        }
    }

    QByteArray services() const { return m_space->stateFile("services"); }

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsSet(CHILD_VARIABLE)) {
            // The killed run shares the parent's settings store.
            QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                               qEnvironmentVariable(CHILD_VARIABLE));
            return;
        }
        if (!TestBundle::isInside() || !TestBundle::hasRealTool())
            QSKIP("needs root: the set-uid tool runs from a test bundle");
    }

    void init()
    {
        if (qEnvironmentVariableIsSet(CHILD_VARIABLE))
            return;
        TestSupport::clearSettings();
        m_space = std::make_unique<StandinNamespace>("dnsr", false);
        QVERIFY2(m_space->isValid(), qPrintable(m_space->error()));
        QVERIFY(m_space->writeStateFile("services", ORIGINAL));
    }

    void cleanup() { m_space.reset(); }

    // A run's stages push and pop back to the machine's own servers.
    void stagesComeAndGo()
    {
        if (qEnvironmentVariableIsSet(CHILD_VARIABLE))
            QSKIP("the parent's test");
        chooseStartDns();
        {
            BackEnd run;
            QVERIFY(services() != ORIGINAL);
            QVERIFY(services().contains("192.0.2.11"));
            run.connect();
            QVERIFY(services().contains("10.8.0.1,10.8.0.2"));
            QCOMPARE(BackendSettings().getDnsStackNames(), (QStringList{"start", "beforeConnect", "afterConnect"}));
            run.dnsStack.popTo(DnsStack::afterConnect);
            QVERIFY(services().contains("192.0.2.12"));
            run.dnsStack.popTo(DnsStack::beforeConnect);
            QVERIFY(services().contains("192.0.2.11"));
            QCOMPARE(run.errors.count(), 0);
        }
        QCOMPARE(services(), ORIGINAL);
        QCOMPARE(BackendSettings().getDnsStackNames(), QStringList());
    }

    // A stored stack of three stages, the servers saved under each name:
    // the start-up repair pops them top first and the machine has its own
    // servers again before the new start stage.
    void repairOfAStoredStack()
    {
        if (qEnvironmentVariableIsSet(CHILD_VARIABLE))
            QSKIP("the parent's test");
        {
            // What a run leaves when it dies without popping.
            ManualBackendClock clock;
            MacOSXAbstractionImpl os;
            os.setNameServersToUpInterfaces("start", {"192.0.2.11"});
            os.setNameServersToUpInterfaces("beforeConnect", {"192.0.2.12"});
            os.setNameServersToUpInterfaces("afterConnect", {"10.8.0.1"});
            BackendSettings().setDnsStackNames({"start", "beforeConnect", "afterConnect"});
        }
        QVERIFY(services() != ORIGINAL);
        {
            BackEnd run;
            // The new start stage saved the repaired state: no start DNS is
            // chosen, so the servers are the machine's own.
            QCOMPARE(services(), ORIGINAL);
            QCOMPARE(BackendSettings().getDnsStackNames(), QStringList{"start"});
        }
        QCOMPARE(services(), ORIGINAL);
    }

    // The child's part: a run that is connected when it is killed.
    void killedRun()
    {
        if (!qEnvironmentVariableIsSet(CHILD_VARIABLE))
            QSKIP("run by crashAndRestart as its child");
        // The private home this run made; it is not removed after SIGKILL, so
        // the parent removes it.
        std::printf("home %s\n", qPrintable(QFileInfo(qEnvironmentVariable("HOME")).absolutePath()));
        chooseStartDns();
        BackEnd run;
        run.connect();
        std::printf("connected\n");
        std::fflush(stdout);
        QEventLoop untilKilled;
        untilKilled.exec();
    }

    // A run killed with SIGKILL while connected leaves its stages; the next
    // start puts the machine's servers back.
    void crashAndRestart()
    {
        if (qEnvironmentVariableIsSet(CHILD_VARIABLE))
            QSKIP("the parent's test");
        QSettings().sync();
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(CHILD_VARIABLE, qEnvironmentVariable("XDG_CONFIG_HOME"));
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.start(QCoreApplication::applicationFilePath(), {"killedRun"});
        QVERIFY(child.waitForStarted(30000));
        QByteArray output;
        while (!output.contains("connected\n")) {
            QVERIFY2(child.waitForReadyRead(60000), child.readAllStandardError().right(4000).constData());
            output += child.readAllStandardOutput();
        }
        child.kill();
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        removeChildHome(output);

        QVERIFY(services().contains("10.8.0.1,10.8.0.2"));
        QSettings().sync();
        QCOMPARE(BackendSettings().getDnsStackNames(), (QStringList{"start", "beforeConnect", "afterConnect"}));

        {
            BackEnd next;
            // Repaired, then the chosen start servers set again.
            QVERIFY(services().contains("192.0.2.11"));
            QVERIFY(!services().contains("10.8.0.1"));
            QCOMPARE(BackendSettings().getDnsStackNames(), QStringList{"start"});
            QCOMPARE(next.errors.count(), 0);
        }
        QCOMPARE(services(), ORIGINAL);
    }
};

HALVOREN_BUNDLED_TEST_MAIN(TestDnsRepairStandins)
#include "tst_dnsrepairstandins.moc"
