// The DNS handlers on the tunnel lab. The test program stands in a bundle
// of its own with the set-uid tool, runs in the lab's client namespace and
// follows one openvpn run through a chain of handlers in the order the
// connect sequence builds it. The network services are the networksetup
// stand-in's, kept for the client namespace; the lab's DNS server answers on
// the address the openvpn server pushes as the tunnel's DNS server, so it is
// reached through the tunnel only. The back end's clock is the test's.

#include "support/testsupport.h"

#include "e2e/labprerequisites.h"

#include "backend/dnsjsonrefreshscheduler.h"
#include "backend/dnsstack.h"
#include "backend/dnsstages.h"
#include "backend/ippoolutilities.h"
#include "backend/nullvpnstatetracker.h"
#include "backend/shuffleippoollist.h"
#include "backend/unbound.h"
#include "buildconfig.h"
#include "config/backendsettings.h"
#include "config/dnsjson.h"
#include "engines/handlers/dnshandler.h"
#include "engines/handlers/localdnsjsonrefreshhandler.h"
#include "engines/openvpn/handlerlist.h"
#include "engines/openvpn/managementsocket.h"
#include "engines/openvpn/openvpncommand.h"
#include "engines/openvpn/openvpngenericstate.h"
#include "fixtures/configbuilder.h"
#include "fixtures/dnsserverfixture.h"
#include "fixtures/labconfiguration.h"
#include "fixtures/labopenvpnserver.h"
#include "fixtures/manualbackendclock.h"
#include "fixtures/recordinghandler.h"
#include "fixtures/testbundle.h"
#include "fixtures/tunnellab.h"
#include "model/dnslistentry.h"
#include "model/dnspreferenceaction.h"
#include "model/openvpnconnectionparameters.h"
#include "platform/macos/macosxabstractionimpl.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <algorithm>
#include <memory>

namespace {

const qint64 FIRST_DELAY_MS = 180000;
const qint64 HOUR_MS = 3600000;
const int RUN_TIMEOUT_MS = 30000;
// The machine's services before any run: static servers, servers from
// DHCP, and a service that is switched off.
const QByteArray ORIGINAL = "Ethernet\tEnabled\t192.0.2.53\nWi-Fi\tEnabled\t\nThunderbolt Bridge\tDisabled\t\n";
const QString START_DNS = QStringLiteral("192.0.2.11");
const QString BEFORE_CONNECT_DNS = QStringLiteral("192.0.2.12");
// A name of the zone that stands for the lab's own server. A function: the
// zone's name is another file's static, not yet there while ours are made.
QString labServerName()
{
    return QStringLiteral("lab-server.") + DnsServerFixture::ZONE;
}

// What the stand-ins show of the services once a stage set `servers`: the
// platform layer sets them on every service, switched off or not.
QByteArray servicesWith(const QString& servers)
{
    const QByteArray s = servers.toUtf8();
    return "Ethernet\tEnabled\t" + s + "\nWi-Fi\tEnabled\t" + s + "\nThunderbolt Bridge\tDisabled\t" + s + "\n";
}

QList<QHostAddress> sorted(QList<QHostAddress> list)
{
    std::sort(list.begin(), list.end(),
              [](const QHostAddress& a, const QHostAddress& b) { return a.toString() < b.toString(); });
    return list;
}

QList<QHostAddress> cached(const QString& name)
{
    return sorted(DnsJson::getLocalDnsCache().resolve(name));
}

// The stand-ins' state of a namespace: theirs to keep while the lab runs,
// ours to set up before and to remove after.
class StandinStateOfNamespace
{
public:
    explicit StandinStateOfNamespace(const QString& netns)
    {
        struct stat info = {};
        if (::stat(QFile::encodeName("/run/netns/" + netns).constData(), &info) != 0)
            return;
        m_directory = QStringLiteral(HALVOREN_SYSTEM_ROOT)
            + QStringLiteral("/var/standin/net-%1").arg(static_cast<qulonglong>(info.st_ino));
        // Inode numbers come back: never inherit an older namespace's state.
        QDir(m_directory).removeRecursively();
        if (!QDir().mkpath(m_directory) || ::chmod(QFile::encodeName(m_directory).constData(), 0700) != 0)
            m_directory.clear();
    }
    ~StandinStateOfNamespace()
    {
        if (!m_directory.isEmpty())
            QDir(m_directory).removeRecursively();
    }
    StandinStateOfNamespace(const StandinStateOfNamespace&) = delete;
    StandinStateOfNamespace& operator=(const StandinStateOfNamespace&) = delete;

    bool isValid() const { return !m_directory.isEmpty(); }
    bool write(const QString& name, const QByteArray& content) const
    {
        return TestSupport::writeFile(m_directory + "/" + name, content);
    }
    QByteArray read(const QString& name) const
    {
        QFile file(m_directory + "/" + name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
    QString m_directory;
};

// Starts the tool's openvpn command as prepared, but from a program that
// is not there: the tunnel program fails to start.
class UnstartableCommand : public AbstractVpnCommand
{
public:
    explicit UnstartableCommand(std::unique_ptr<OpenVpnCommand> real)
        : m_real(std::move(real))
    {
    }
    QString getProgram() override { return m_real->getProgram(); }
    void enableManagementUpDown() override { m_real->enableManagementUpDown(); }
    bool isIPv6DisableNeeded() override { return m_real->isIPv6DisableNeeded(); }
    void start(QProcess& process) override
    {
        process.start(TestBundle::helpers() + "no-such-tool", m_real->getArguments());
    }
    void enableManagementQuery() override { m_real->enableManagementQuery(); }
    void setCipher(const BackendOpenVPNConfigCipher& cipher) override { m_real->setCipher(cipher); }
    void addRemote(const QHostAddress& address) override { m_real->addRemote(address); }
    void setPersistTun() override { m_real->setPersistTun(); }
    void clearPersistTun() override { m_real->clearPersistTun(); }
    void setDirectConnection() override { m_real->setDirectConnection(); }
    void setHttpProxy(const QString& address, const QString& port) override { m_real->setHttpProxy(address, port); }
    void setSocks5Proxy(const QString& address, const QString& port) override
    {
        m_real->setSocks5Proxy(address, port);
    }

    OpenVpnCommand& real() { return *m_real; }

private:
    std::unique_ptr<OpenVpnCommand> m_real;
};

class UnstartableSocket : public ManagementSocket
{
public:
    UnstartableSocket(OsAbstraction& os, QSharedPointer<OpenVpnConnectionParameters> parameters,
                      QSharedPointer<OpenVpnLifeCycleHandler> handler)
        : ManagementSocket(os, parameters, handler)
        , m_os(os)
        , m_parameters(parameters)
    {
    }

protected:
    std::unique_ptr<AbstractVpnCommand> createCommand(int managementPort) override
    {
        return std::make_unique<UnstartableCommand>(
            std::make_unique<OpenVpnCommand>(m_os, m_parameters->getConfigFile(), managementPort));
    }

private:
    OsAbstraction& m_os;
    QSharedPointer<OpenVpnConnectionParameters> m_parameters;
};

// Stands right after the DNS handler and notes, at each event that moves
// the DNS, the stack and the services as they are then.
class DnsProbe : public NullHandler
{
public:
    DnsProbe(DnsStack& dns, const StandinStateOfNamespace& state)
        : m_dns(dns)
        , m_state(state)
    {
    }

    struct Note
    {
        QString event;
        QStringList stack;
        QByteArray services;
    };
    QList<Note> notes;
    QList<QString> preparedArguments;

    void onOpenVpnPrepareArguments(AbstractVpnCommand& command) override
    {
        auto* unstartable = dynamic_cast<UnstartableCommand*>(&command);
        preparedArguments = unstartable ? unstartable->real().getArguments()
                                        : dynamic_cast<OpenVpnCommand&>(command).getArguments();
        note("prepare");
    }
    void onOpenVpnFailedToStart() override { note("failedToStart"); }
    void onOpenVpnTerminated() override { note("terminated"); }
    void onUp(const PushedOptions&) override { note("up"); }
    void onDown(const PushedOptions&) override { note("down"); }

    QStringList events() const
    {
        QStringList list;
        for (const Note& n : notes)
            list << n.event;
        return list;
    }
    const Note* last(const QString& event) const
    {
        for (auto it = notes.crbegin(); it != notes.crend(); ++it) {
            if (it->event == event)
                return &*it;
        }
        return nullptr;
    }

private:
    void note(const QString& event) { notes.append({event, m_dns.getStack(), m_state.read("services")}); }

    DnsStack& m_dns;
    const StandinStateOfNamespace& m_state;
};

} // namespace

class TestDnsHandlers : public QObject
{
    Q_OBJECT

private:
    // One connection on the lab, with the back end's DNS stack and clock.
    struct Tunnel
    {
        TunnelLab lab;
        LabOpenVpnServer* server = nullptr;
        QTemporaryDir dnsDirectory;
        LabProcess* dnsServer = nullptr;
        QTemporaryDir configuration;
        QSharedPointer<OpenVpnConnectionParameters> parameters;
        std::unique_ptr<StandinStateOfNamespace> standins;
        std::unique_ptr<TunnelLab::ClientScope> scope;
        std::unique_ptr<MacOSXAbstractionImpl> os;
        // Made before the test clock: its guard keeps Qt's timer, so moving
        // the clock by hours does not run hundreds of checks.
        std::unique_ptr<DnsStack> dns;
        std::unique_ptr<ManualBackendClock> clock;
        NullVpnStateTracker tracker;
        QSharedPointer<HandlerList> handlers = QSharedPointer<HandlerList>::create();
        QSharedPointer<RecordingHandler> earlier = QSharedPointer<RecordingHandler>::create();
        QSharedPointer<DnsProbe> probe;
        QSharedPointer<LocalDnsJsonRefreshHandler> cacheHandler;
        QSharedPointer<RecordingHandler> recorder = QSharedPointer<RecordingHandler>::create();
        std::unique_ptr<ManagementSocket> socket;
        QList<QString> earlierArguments;

        ~Tunnel()
        {
            socket.reset();
            handlers->clear();
            probe.reset();
            cacheHandler.reset();
            if (dns) {
                // What the back end does as it goes.
                dns->popTo(DnsStack::start);
            }
        }
    };

    std::unique_ptr<Tunnel> m_tunnel;

    void makeTunnel(bool startable = true)
    {
        m_tunnel = std::make_unique<Tunnel>();
        Tunnel& t = *m_tunnel;
        QVERIFY2(t.lab.isValid(), qPrintable(t.lab.error()));
        t.server = t.lab.add<LabOpenVpnServer>(LabOpenVpnServer::Options());
        QVERIFY2(t.server, qPrintable(t.lab.error()));

        // The lab's DNS server, on the server's end of the tunnel.
        QList<DnsServerFixture::Record> zone = DnsServerFixture::defaultZone();
        zone.append({labServerName(), QHostAddress(TunnelLab::SERVER_ADDRESS)});
        const DnsServerFixture dnsZone(zone);
        QString error;
        QVERIFY(t.dnsDirectory.isValid());
        QVERIFY2(dnsZone.writeConfiguration(t.dnsDirectory.path(), QHostAddress(t.server->tunnelAddress()),
                                            Unbound::DNS_PORT, &error),
                 qPrintable(error));
        t.dnsServer = t.lab.startInServer("dns", DnsServerFixture::program(),
                                          DnsServerFixture::arguments(t.dnsDirectory.path()), &error);
        QVERIFY2(t.dnsServer, qPrintable(error));
        QVERIFY2(t.dnsServer->waitForOutput(DnsServerFixture::READY_TEXT, 20000), t.dnsServer->output().constData());
        Unbound::setForwarderPort(Unbound::DNS_PORT);
        DnsJsonRefreshScheduler::setForwarders({QHostAddress(t.server->tunnelAddress())});

        // The lab's site, and a second one whose servers go by names of the
        // zone: the host names the cache handler refreshes.
        QVERIFY(t.configuration.isValid());
        QVERIFY(LabConfiguration::install(t.configuration.path(), t.server, nullptr));
        TestSupport::ConfigBuilder builder = TestSupport::ConfigBuilder::fromDirectory(t.configuration.path());
        builder.set("configs2.csv", builder.member("configs2.csv") + "USA;Names;lab-names.ovpn;;no;no;40.0;-75.0;no\n");
        builder.set("lab-names.ovpn", "client\nremote " + DnsServerFixture::TWO_ADDRESSES.toUtf8() + " 1194\nremote "
                                          + labServerName().toUtf8() + " 1194\n");
        QVERIFY(builder.writeDirectory(t.configuration.path()));
        QVERIFY(DnsJson::cleanLocalDNSCache());
        t.parameters = LabConfiguration::openVpnConnection(*t.server);

        t.standins = std::make_unique<StandinStateOfNamespace>(t.lab.clientNamespace());
        QVERIFY(t.standins->isValid());
        QVERIFY(t.standins->write("services", ORIGINAL));
        {
            BackendSettings settings;
            settings.setDnsPreferenceActionOnStart(DnsPreferenceAction::getDnsPreferenceActionCustom(
                DnsListEntry("Start", QHostAddress(START_DNS), QHostAddress(), true)));
            settings.setDnsPreferenceActionBeforeConnect(DnsPreferenceAction::getDnsPreferenceActionCustom(
                DnsListEntry("Before", QHostAddress(BEFORE_CONNECT_DNS), QHostAddress(), true)));
        }

        t.scope = std::make_unique<TunnelLab::ClientScope>(t.lab);
        QVERIFY2(t.scope->isValid(), qPrintable(t.scope->error()));
        t.os = std::make_unique<MacOSXAbstractionImpl>();
        t.dns = std::make_unique<DnsStack>(*t.os);
        // The back end's start.
        BackendSettings settings;
        t.dns->pushStart(DnsStages::getStartupDns(settings));
        QCOMPARE(t.standins->read("services"), servicesWith(START_DNS));
        t.clock = std::make_unique<ManualBackendClock>();

        // The chain in the connect sequence's order, with what exists of it:
        // the credentials, server-address and cipher handlers are stood in
        // for by a recorder that does their part of the start.
        const QSharedPointer<VpnInterface> interface = t.os->createOpenVpnTunInterface();
        const BackendOpenVPNConfigCipher cipher = t.parameters->getCipher();
        t.earlier->prepareHook = [cipher, &t](AbstractVpnCommand& command) {
            command.setCipher(cipher);
            command.enableManagementQuery();
            auto* unstartable = dynamic_cast<UnstartableCommand*>(&command);
            t.earlierArguments = unstartable ? unstartable->real().getArguments()
                                             : dynamic_cast<OpenVpnCommand&>(command).getArguments();
        };
        t.handlers->add(t.earlier);
        t.os->addHandlers(*t.handlers);
        t.handlers->add(t.parameters->createCipherHandler(t.tracker));
        t.handlers->add(QSharedPointer<DnsHandler>::create(interface, *t.dns, settings.blockOutsideDns()));
        t.probe = QSharedPointer<DnsProbe>::create(*t.dns, *t.standins);
        t.handlers->add(t.probe);
        QVERIFY(settings.getRefreshDNSCache());
        t.cacheHandler = QSharedPointer<LocalDnsJsonRefreshHandler>::create();
        t.handlers->add(t.cacheHandler);
        t.handlers->add(t.recorder);

        if (startable)
            t.socket = std::make_unique<ManagementSocket>(*t.os, t.parameters, t.handlers);
        else
            t.socket = std::make_unique<UnstartableSocket>(*t.os, t.parameters, t.handlers);
        ManagementSocket* socket = t.socket.get();
        const QString username = LabOpenVpnServer::Options().username;
        const QString password = LabOpenVpnServer::Options().password;
        t.earlier->passwordHook = [socket, username, password](int) {
            socket->sendUsernamePassword(username, password);
        };
    }

    QStringList& journal() { return m_tunnel->recorder->journal; }

    // Gives up early when the run ends without it.
    bool waitFor(const QString& entry, int count = 1, int timeoutMs = 60000)
    {
        auto seen = [&] {
            int n = 0;
            for (const QString& e : journal())
                n += e.startsWith(entry) ? 1 : 0;
            return n;
        };
        (void)QTest::qWaitFor([&] { return seen() >= count || journal().contains("terminated"); }, timeoutMs);
        return seen() >= count;
    }

    // Each once (a resolver may ask again). The server may write its line of
    // a query after the answer is out: compare with a wait.
    QStringList labQueries() const
    {
        QStringList names = DnsServerFixture::queriesIn(m_tunnel->dnsServer->output());
        names.removeDuplicates();
        return names;
    }

private slots:
    void initTestCase()
    {
        const QString why = LabPrerequisites::unavailableReason();
        if (!why.isEmpty())
            QSKIP(qPrintable(why));
        if (!DnsServerFixture::unavailableReason().isEmpty())
            QSKIP(qPrintable(DnsServerFixture::unavailableReason()));
        const QString missing = LabPrerequisites::installHelpers({"openvpn", "openvpn-engine"});
        QVERIFY2(missing.isEmpty(), qPrintable(missing));
    }

    void cleanup()
    {
        m_tunnel.reset();
        DnsJsonRefreshScheduler::setForwarders({});
        TestSupport::clearSettings();
    }

    // One run: the before-connect stage as the arguments are prepared, the
    // pushed DNS server on every service once the tunnel is up, the cache
    // refreshed through the tunnel three minutes after connecting, and the
    // machine's own servers back once the run and the back end are gone.
    void wholeRun()
    {
        makeTunnel();
        if (QTest::currentTestFailed())
            return;
        Tunnel& t = *m_tunnel;
        const QString pushed = t.server->tunnelAddress();

        t.socket->startVPN();
        // Prepared before the start: the stage is pushed and the tool is told
        // to report the tunnel's up and down.
        QCOMPARE(t.probe->events(), QStringList{"prepare"});
        QCOMPARE(t.probe->notes.at(0).stack, (QStringList{"start", "beforeConnect"}));
        QCOMPARE(t.probe->notes.at(0).services, servicesWith(BEFORE_CONNECT_DNS));
        QCOMPARE(t.earlierArguments.value(6), QString("false"));
        QCOMPARE(t.probe->preparedArguments.value(6), QString("true"));

        QVERIFY2(waitFor("state CONNECTED"), qPrintable(journal().join('\n')));
        QVERIFY(QTest::qWaitFor([&] { return t.probe->last("up") != nullptr; }, 30000));
        QCOMPARE(t.probe->last("up")->stack, (QStringList{"start", "beforeConnect", "afterConnect"}));
        QCOMPARE(t.standins->read("services"), servicesWith(pushed));
        QCOMPARE(BackendSettings().getDnsStackNames(), (QStringList{"start", "beforeConnect", "afterConnect"}));

        // The first refresh, three minutes after connecting, on the test clock.
        QVERIFY(t.cacheHandler->scheduler().isWaitingForFirstRun());
        QCOMPARE(t.clock->nextTimer()->deadline(), t.clock->now().addMSecs(FIRST_DELAY_MS));
        t.clock->advance(FIRST_DELAY_MS - 1);
        QVERIFY(labQueries().isEmpty());
        t.clock->advance(1);
        QVERIFY(QTest::qWaitFor([] { return !cached(labServerName()).isEmpty(); }, RUN_TIMEOUT_MS));
        const DnsServerFixture zone;
        QCOMPARE(cached(DnsServerFixture::TWO_ADDRESSES), zone.addresses(DnsServerFixture::TWO_ADDRESSES));
        QCOMPARE(cached(labServerName()), QList<QHostAddress>{QHostAddress(TunnelLab::SERVER_ADDRESS)});
        QTRY_COMPARE_WITH_TIMEOUT(labQueries(),
                                  (QStringList{labServerName() + " A", DnsServerFixture::TWO_ADDRESSES + " A"}),
                                  RUN_TIMEOUT_MS);
        QVERIFY(t.cacheHandler->scheduler().isRefreshingHourly());

        // The pools of the next attempt take the cached addresses; the
        // configuration's DNS file knows none of them.
        for (const QString& name : {labServerName(), DnsServerFixture::TWO_ADDRESSES}) {
            const QSharedPointer<ShuffleIpPoolList> fromCache = IpPoolUtilities::getShuffleIpPoolListFromCache({name});
            fromCache->shuffleIps();
            QVERIFY(fromCache->hasAddress());
            QVERIFY2(cached(name).contains(fromCache->getFirstIp()), qPrintable(fromCache->toString()));
            QVERIFY(!IpPoolUtilities::getShuffleIpPoolListFromConfig({name})->hasAddress());
        }

        t.socket->sendSigTerm();
        QVERIFY(waitFor("terminated", 1, 30000));
        const DnsProbe::Note* end = t.probe->last("terminated");
        QVERIFY(end);
        QCOMPARE(end->stack, QStringList{"start"});
        QCOMPARE(end->services, servicesWith(START_DNS));
        QCOMPARE(t.probe->events().count("terminated"), 1);
        // Nothing more is refreshed once the tunnel is gone.
        QCOMPARE(t.clock->activeTimerCount(), 0);

        t.dns->popTo(DnsStack::start);
        QCOMPARE(t.standins->read("services"), ORIGINAL);
        QCOMPARE(BackendSettings().getDnsStackNames(), QStringList());
    }

    // A restart of the tunnel: reconnecting withdraws the first refresh
    // that is still waiting (no look-up, however long), the down pops the
    // after-connect stage and the next up pushes it again; connected again
    // schedules a new first refresh.
    void reconnect()
    {
        makeTunnel();
        if (QTest::currentTestFailed())
            return;
        Tunnel& t = *m_tunnel;
        const QString pushed = t.server->tunnelAddress();
        int timersAtReconnecting = -1;
        QStringList queriesAfterHours;
        t.recorder->stateHook = [&](const OpenVpnGenericState& state) {
            if (state.getState() != RECONNECTING || timersAtReconnecting >= 0)
                return;
            // The cache handler has seen it: hours pass on the test clock.
            timersAtReconnecting = t.clock->activeTimerCount();
            t.clock->advance(5 * HOUR_MS);
        };

        t.socket->startVPN();
        QVERIFY2(waitFor("state CONNECTED"), qPrintable(journal().join('\n')));
        QVERIFY(QTest::qWaitFor([&] { return t.probe->last("up") != nullptr; }, 30000));
        QVERIFY(t.cacheHandler->scheduler().isWaitingForFirstRun());
        t.clock->advance(FIRST_DELAY_MS - 1000);

        t.socket->sendCommand("signal SIGUSR1");
        QVERIFY2(waitFor("state RECONNECTING"), qPrintable(journal().join('\n')));
        QCOMPARE(timersAtReconnecting, 0);
        QVERIFY2(waitFor("state CONNECTED", 2), qPrintable(journal().join('\n')));
        QVERIFY(QTest::qWaitFor([&] { return t.probe->events().count("up") == 2; }, 30000));
        QVERIFY(labQueries().isEmpty());
        QVERIFY(!DnsJson::isLocalDNSCachePresent());

        const QStringList events = t.probe->events();
        QCOMPARE(events.mid(0, 2), (QStringList{"prepare", "up"}));
        const int down = int(events.indexOf("down"));
        QVERIFY2(down > 1 && events.lastIndexOf("up") > down, qPrintable(events.join(' ')));
        QCOMPARE(t.probe->notes.at(down).stack, (QStringList{"start", "beforeConnect"}));
        QCOMPARE(t.probe->notes.at(down).services, servicesWith(BEFORE_CONNECT_DNS));
        QCOMPARE(t.probe->last("up")->stack, (QStringList{"start", "beforeConnect", "afterConnect"}));
        QCOMPARE(t.standins->read("services"), servicesWith(pushed));

        // Connected again: a new first refresh three minutes on, through the
        // tunnel that is up now.
        QVERIFY(t.cacheHandler->scheduler().isWaitingForFirstRun());
        QCOMPARE(t.clock->nextTimer()->deadline(), t.clock->now().addMSecs(FIRST_DELAY_MS));
        t.clock->advance(FIRST_DELAY_MS);
        QVERIFY(QTest::qWaitFor([] { return !cached(labServerName()).isEmpty(); }, RUN_TIMEOUT_MS));
        QTRY_COMPARE_WITH_TIMEOUT(labQueries().size(), 2, RUN_TIMEOUT_MS);
        QCOMPARE(t.recorder->entries("state RECONNECTING").size(), 1);
        QCOMPARE(journalIndexOf(journal(), "terminated"), -1);
    }

    // A tunnel program that never starts: its before-connect stage goes
    // again and the services have the start stage's servers.
    void failedStart()
    {
        makeTunnel(false);
        if (QTest::currentTestFailed())
            return;
        Tunnel& t = *m_tunnel;
        t.socket->startVPN();
        QVERIFY(QTest::qWaitFor([&] { return t.probe->last("failedToStart") != nullptr; }, 30000));
        QCOMPARE(t.probe->notes.at(0).event, QString("prepare"));
        QCOMPARE(t.probe->notes.at(0).services, servicesWith(BEFORE_CONNECT_DNS));
        QCOMPARE(t.probe->last("failedToStart")->stack, QStringList{"start"});
        QCOMPARE(t.standins->read("services"), servicesWith(START_DNS));
        QCOMPARE(BackendSettings().getDnsStackNames(), QStringList{"start"});
        QCOMPARE(t.clock->activeTimerCount(), 0);

        t.dns->popTo(DnsStack::start);
        QCOMPARE(t.standins->read("services"), ORIGINAL);
    }
};

HALVOREN_BUNDLED_TEST_MAIN(TestDnsHandlers)
#include "tst_dnshandlers.moc"
