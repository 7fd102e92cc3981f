// The DNS handler over a recording operating-system layer and tunnel
// interface: which stages it pushes and pops at which tunnel event, which
// servers each after-connect choice pushes, and the outside-DNS blocker.

#include "backend/dnstestdoubles.h"

#include "backend/dnsstack.h"
#include "config/backendsettings.h"
#include "engines/handlers/dnshandler.h"
#include "engines/openvpn/abstractvpncommand.h"
#include "engines/openvpn/handlerlist.h"
#include "engines/openvpn/pushedoptions.h"
#include "fixtures/logcapture.h"
#include "fixtures/manualbackendclock.h"
#include "model/dnslistentry.h"
#include "model/dnspreferenceaction.h"
#include "support/testsupport.h"

#include <QProcess>

#include <memory>

namespace {

const QString PROGRAM = QStringLiteral("/Applications/Halvoren.app/Contents/Helpers/Kalvix");

// Inert apart from two members: getProgram() gives PROGRAM, which the blocker tests expect to
// arrive unchanged in Tun::blockersAskedFor, and upDownEnabled counts how often the handler asked
// for up/down reports. The other overrides are empty because the base class declares them and the
// handler's effect on them is not checked here.
class RecordingCommand : public AbstractVpnCommand
{
public:
    int upDownEnabled = 0;

    QString getProgram() override { return PROGRAM; }
    void enableManagementUpDown() override { ++upDownEnabled; }
    bool isIPv6DisableNeeded() override { return false; }
    void start(QProcess&) override {}
    void enableManagementQuery() override {}
    void setCipher(const BackendOpenVPNConfigCipher&) override {}
    void addRemote(const QHostAddress&) override {}
    void setPersistTun() override {}
    void clearPersistTun() override {}
    void setDirectConnection() override {}
    void setHttpProxy(const QString&, const QString&) override {}
    void setSocks5Proxy(const QString&, const QString&) override {}
};

// Counts the blockers alive and remembers what each was made for.
class CountedBlocker : public OutsideDnsBlokerAbstract
{
public:
    // Takes the counter by reference, so the count changes in the Tun that made the blocker and a
    // test can read it there after the blocker is gone.
    explicit CountedBlocker(int& alive)
        : m_alive(alive)
    {
        ++m_alive;
    }
    ~CountedBlocker() override { --m_alive; }

private:
    // Refers to Tun::blockersAlive and is written by the destructor, so a blocker must be
    // destroyed before its Tun. The member order in Connection sees to that.
    int& m_alive;
};

class Tun : public RecordingTunInterface
{
public:
    Tun()
        : RecordingTunInterface(QString())
    {
    }

    // Set to false, the interface answers each request for a blocker with null. Requests are still
    // recorded.
    bool makesBlockers = true;
    int blockersAlive = 0;
    QStringList blockersAskedFor;
    QStringList names;

    void setInterfaceName(const QString& name) override { names << name; }
    OutsideDnsBlokerAbstract* getOutsideDnsBlocker(QString program) override
    {
        // Recorded before the choice below, so a request that yields no blocker counts as well;
        // noBlockerMade() relies on it.
        blockersAskedFor << program;
        // Ownership goes to the caller. If the handler failed to delete the blocker, blockersAlive
        // would stay above zero.
        return makesBlockers ? new CountedBlocker(blockersAlive) : nullptr;
    }
};

PushedOptions upOptions(const QString& device, const QStringList& foreignOptions)
{
    PushedOptions options;
    options.setUpDown("UP");
    options.addOption("dev=" + device);
    // Foreign options are numbered from 1, not 0. The number is filled in before the text, so a
    // percent sign inside an option could not be mistaken for a place marker.
    for (int i = 0; i < foreignOptions.size(); ++i)
        options.addOption(QStringLiteral("foreign_option_%1=%2").arg(i + 1).arg(foreignOptions.at(i)));
    return options;
}

QStringList stack(const DnsStack& dns)
{
    return dns.getStack();
}

const OpenVpnStateConnected CONNECTED_STATE("SUCCESS", "10.8.0.6", "203.0.113.5");

} // namespace

// Every test drives the handler through the HandlerList, as events of a connection, and then
// compares three records: the names on the DNS stack, the calls made on the operating-system layer
// and the calls made on the tunnel interface.
class TestDnsHandler : public QObject
{
    Q_OBJECT

private:
    // The back end's services and one connection's handler, as the connect
    // sequence makes it.
    struct Connection
    {
        ManualBackendClock clock;
        NeutralOsAbstraction os;
        DnsStack dns{os};
        // A plain pointer kept beside the owning shared pointer, to reach the recording fields
        // that VpnInterface does not have. It must be declared before the shared pointer, which is
        // initialised from it, and must not be deleted by hand.
        Tun* tun = new Tun;
        QSharedPointer<VpnInterface> interface{tun};
        // Declared after the stack and the interface it is built from. Members are destroyed in
        // reverse order, so the list and this pointer let go of the handler, and with it of a
        // blocker still held, while the Tun and its counter exist.
        QSharedPointer<DnsHandler> handler;
        HandlerList list;
        RecordingCommand command;

        explicit Connection(bool blockOutsideDns = true)
            : handler(new DnsHandler(interface, dns, blockOutsideDns))
        {
            list.add(handler);
            // Puts "start" at the bottom of the stack, the entry that is still there after each
            // program end below.
            dns.pushStart({});
            // Forgets what the setup recorded, so the tests can compare the whole call list with
            // what the handler caused.
            os.calls.clear();
        }
    };

private slots:
    // Qt Test runs this before each test function and before each data row, so no row sees the
    // after-connect choice of the row before it. The two servers set here are the ones expected in
    // the setNameServersToUpInterfaces calls.
    void init()
    {
        TestSupport::clearSettings();
        BackendSettings().setDnsPreferenceActionBeforeConnect(DnsPreferenceAction::getDnsPreferenceActionCustom(
            DnsListEntry("Before", QHostAddress("192.0.2.12"), QHostAddress("192.0.2.13"), true)));
    }

    // One connection with each after-connect choice: the before-connect
    // stage when the arguments are prepared, the after-connect stage at
    // every up through the tunnel interface, popped at every down, and
    // everything down to the start stage when the program ends.
    void connectionLife_data()
    {
        QTest::addColumn<int>("action"); // -1: never chosen
        QTest::addColumn<bool>("adBlocking");
        QTest::addColumn<QStringList>("foreignOptions");
        // Whether an up puts an afterConnect stage on the stack. This is separate from the server
        // list: the "none" row pushes a stage with no servers.
        QTest::addColumn<bool>("pushes");
        QTest::addColumn<QStringList>("servers");

        const QStringList twoServers{"dhcp-option DNS 10.8.0.1", "dhcp-option DOMAIN lab.example",
                                     "dhcp-option DNS 10.8.0.2"};
        const QStringList adBlocking{"10.26.0.1", "10.26.0.1"};
        QTest::newRow("pushed, never chosen") << -1 << false << twoServers << true
                                              << QStringList{"10.8.0.1", "10.8.0.2"};
        QTest::newRow("pushed") << int(DnsPreferenceAction::PUSHED) << false << twoServers << true
                                << QStringList{"10.8.0.1", "10.8.0.2"};
        // A DOMAIN option alone gives no server, and then no stage is pushed at all, unlike the
        // "none" row.
        QTest::newRow("pushed, none pushed") << int(DnsPreferenceAction::PUSHED) << false
                                             << QStringList{"dhcp-option DOMAIN lab.example"} << false
                                             << QStringList();
        // A blank at the end, a word that is no address: left out.
        QTest::newRow("pushed, some unusable")
            << int(DnsPreferenceAction::PUSHED) << false
            << QStringList{"dhcp-option DNS 10.8.0.1 ", "dhcp-option DNS resolver.lab.example",
                           "dhcp-option DNS6 fd00::53", "dhcp-option DNS 10.8.0.3"}
            << true << QStringList{"fd00::53", "10.8.0.3"};
        // An empty address and a word beginning with a dash are both dropped. With nothing left
        // the result is the same as when no server was pushed.
        QTest::newRow("pushed, none usable") << int(DnsPreferenceAction::PUSHED) << false
                                             << QStringList{"dhcp-option DNS ", "dhcp-option DNS -delete"} << false
                                             << QStringList();
        // The stage is recorded; no server changes.
        QTest::newRow("none") << int(DnsPreferenceAction::NONE) << false << twoServers << true << QStringList();
        QTest::newRow("custom") << int(DnsPreferenceAction::CUSTOM) << false << twoServers << true
                                << QStringList{"192.0.2.53", "192.0.2.54"};
        QTest::newRow("vpn") << int(DnsPreferenceAction::VPN) << false << twoServers << true
                             << QStringList{"10.9.0.1", "10.8.0.1"};
        QTest::newRow("ad blocking over pushed") << int(DnsPreferenceAction::PUSHED) << true << twoServers << true
                                                 << adBlocking;
        // Ad blocking brings its own servers, so a stage is pushed even though the tunnel offered
        // none.
        QTest::newRow("ad blocking over none pushed")
            << int(DnsPreferenceAction::PUSHED) << true << QStringList() << true << adBlocking;
        QTest::newRow("ad blocking over custom") << int(DnsPreferenceAction::CUSTOM) << true << twoServers << true
                                                 << adBlocking;
        QTest::newRow("ad blocking over none") << int(DnsPreferenceAction::NONE) << true << twoServers << true
                                               << adBlocking;
    }

    void connectionLife()
    {
        QFETCH(int, action);
        QFETCH(bool, adBlocking);
        QFETCH(QStringList, foreignOptions);
        QFETCH(bool, pushes);
        QFETCH(QStringList, servers);
        {
            BackendSettings settings;
            // The custom choice needs a server entry and is made by its own factory function; the
            // others are made from the enum value alone. An action of -1 matches neither branch
            // and leaves the setting as init() cleared it.
            if (action == DnsPreferenceAction::CUSTOM) {
                settings.setDnsPreferenceActionAfterConnect(DnsPreferenceAction::getDnsPreferenceActionCustom(
                    DnsListEntry("Mine", QHostAddress("192.0.2.53"), QHostAddress("192.0.2.54"), true)));
            } else if (action >= 0) {
                settings.setDnsPreferenceActionAfterConnect(
                    DnsPreferenceAction(DnsPreferenceAction::DnsPreference(action)));
            }
            settings.setAdBlockingDnsPreferred(adBlocking);
        }
        Connection c;
        const QString afterCall = (QStringList{"setNameServers", "afterConnect"} + servers).join(' ');
        const PushedOptions up = upOptions("utun4", foreignOptions);

        c.list.onOpenVpnPrepareArguments(c.command);
        // The before-connect stage is in place as soon as the arguments are prepared, before any
        // state or up event.
        QCOMPARE(stack(c.dns), (QStringList{"start", "beforeConnect"}));
        QCOMPARE(c.os.calls, QStringList{"setNameServersToUpInterfaces beforeConnect 192.0.2.12 192.0.2.13"});
        QCOMPARE(c.command.upDownEnabled, 1);

        c.list.onState(CONNECTED_STATE);
        c.list.onUp(up);
        QCOMPARE(c.tun->names, QStringList{"utun4"});
        QCOMPARE(stack(c.dns), pushes ? QStringList({"start", "beforeConnect", "afterConnect"})
                                      : QStringList({"start", "beforeConnect"}));
        // The after-connect servers go through the tunnel interface, while the before-connect
        // servers above went through the operating-system layer.
        QCOMPARE(c.tun->calls, pushes ? QStringList{afterCall} : QStringList());

        {
            // Captures only inside this block, so the count below covers the down event and not
            // the earlier steps.
            LogCapture log;
            // A copy, because the original must still say UP for the second up after this block.
            PushedOptions down = up;
            down.setUpDown("DOWN");
            c.list.onDown(down);
            QCOMPARE(stack(c.dns), (QStringList{"start", "beforeConnect"}));
            // The handler pops at a down without knowing whether its up pushed anything. Popping a
            // stage that is not there leaves the stack alone and is logged once.
            QCOMPARE(log.matching("DnsStack does not contain").size(), pushes ? 0 : 1);
        }
        // Up again, then the program ends without a down.
        c.list.onUp(up);
        // Two equal calls: the second up pushed the stage and its servers afresh after the down
        // had removed it.
        QCOMPARE(c.tun->calls, pushes ? QStringList({afterCall, afterCall}) : QStringList());
        c.os.calls.clear();
        c.list.onOpenVpnTerminated();
        QCOMPARE(stack(c.dns), QStringList{"start"});
        // Stages are taken off from the top, so afterConnect is restored before beforeConnect.
        QCOMPARE(c.os.calls, pushes ? QStringList({"restoreNameServers afterConnect", "restoreNameServers beforeConnect"})
                                    : QStringList({"restoreNameServers beforeConnect"}));
        // The names are stored in the settings too, and must shrink together with the stack in
        // memory.
        QCOMPARE(BackendSettings().getDnsStackNames(), QStringList{"start"});
    }

    // A program that never started takes its before-connect stage with it;
    // so does one whose start is prepared again (a second run).
    void failedStart()
    {
        Connection c;
        c.list.onOpenVpnPrepareArguments(c.command);
        c.list.onOpenVpnFailedToStart();
        QCOMPARE(stack(c.dns), QStringList{"start"});
        QCOMPARE(c.os.calls, (QStringList{"setNameServersToUpInterfaces beforeConnect 192.0.2.12 192.0.2.13",
                                          "restoreNameServers beforeConnect"}));
        // A second run of the same connection starts over.
        c.list.onOpenVpnPrepareArguments(c.command);
        QCOMPARE(stack(c.dns), (QStringList{"start", "beforeConnect"}));
        // The same command object serves both runs, so the count adds up: each preparation asks
        // for up/down reports once.
        QCOMPARE(c.command.upDownEnabled, 2);
        c.list.onOpenVpnFailedToStart();
        QCOMPARE(stack(c.dns), QStringList{"start"});
    }

    // Held from connected until reconnecting or the end of the program, one
    // at a time, for the program of the start command.
    void outsideDnsBlocker()
    {
        Connection c;
        LogCapture log;
        c.list.onOpenVpnPrepareArguments(c.command);
        c.list.onState(OpenVpnStateConnecting());
        c.list.onState(OpenVpnStateWait());
        // No blocker is requested while the connection is still being made.
        QCOMPARE(c.tun->blockersAskedFor, QStringList());

        c.list.onState(CONNECTED_STATE);
        c.list.onState(CONNECTED_STATE);
        // The second connected state finds a blocker already held, so there is one request, one
        // blocker and one log line.
        QCOMPARE(c.tun->blockersAskedFor, QStringList{PROGRAM});
        QCOMPARE(c.tun->blockersAlive, 1);
        QCOMPARE(log.matching("Blocking outside DNS").size(), 1);

        c.list.onState(OpenVpnStateReconnecting("ping-restart"));
        QCOMPARE(c.tun->blockersAlive, 0);
        QCOMPARE(log.matching("Unblocking outside DNS").size(), 1);
        c.list.onState(CONNECTED_STATE);
        QCOMPARE(c.tun->blockersAlive, 1);
        c.list.onState(OpenVpnStateExiting());
        // The exiting state does not release the blocker; the end of the program, two lines on,
        // does.
        QCOMPARE(c.tun->blockersAlive, 1);
        c.list.onOpenVpnTerminated();
        QCOMPARE(c.tun->blockersAlive, 0);
        // One request before the reconnect and one after it.
        QCOMPARE(c.tun->blockersAskedFor.size(), 2);

        // A connection that ends while connected releases it too.
        c.list.onOpenVpnPrepareArguments(c.command);
        c.list.onState(CONNECTED_STATE);
        QCOMPARE(c.tun->blockersAlive, 1);
        // The handler is shared by this pointer and the list, so both must let go before its
        // destructor runs. No end of the program is reported here; destruction alone has to
        // release the blocker.
        c.handler.reset();
        c.list.clear();
        QCOMPARE(c.tun->blockersAlive, 0);
    }

    // Where the interface makes none (macOS), every connected state asks
    // again and says so.
    void noBlockerMade()
    {
        Connection c;
        c.tun->makesBlockers = false;
        LogCapture log;
        c.list.onOpenVpnPrepareArguments(c.command);
        c.list.onState(CONNECTED_STATE);
        c.list.onState(CONNECTED_STATE);
        QCOMPARE(c.tun->blockersAskedFor, (QStringList{PROGRAM, PROGRAM}));
        // The line is logged with each request, even though no blocker came back.
        QCOMPARE(log.matching("Blocking outside DNS").size(), 2);
    }

    // With the setting off nothing is blocked or said, and the stages move
    // as ever.
    void blockingSwitchedOff()
    {
        Connection c(false);
        LogCapture log;
        c.list.onOpenVpnPrepareArguments(c.command);
        c.list.onState(CONNECTED_STATE);
        c.list.onUp(upOptions("utun4", {"dhcp-option DNS 10.8.0.1"}));
        c.list.onState(OpenVpnStateReconnecting("ping-restart"));
        // Empty options, without a device or a direction: popping the stage does not depend on
        // what the down event carries.
        c.list.onDown(PushedOptions());
        QCOMPARE(stack(c.dns), (QStringList{"start", "beforeConnect"}));
        c.list.onUp(upOptions("utun4", {"dhcp-option DNS 10.8.0.1"}));
        QCOMPARE(stack(c.dns), (QStringList{"start", "beforeConnect", "afterConnect"}));
        c.list.onOpenVpnTerminated();
        QCOMPARE(stack(c.dns), QStringList{"start"});
        QCOMPARE(c.tun->blockersAskedFor, QStringList());
        // Cut short so that it matches both "Blocking" and "Unblocking".
        QCOMPARE(log.matching("locking outside DNS").size(), 0);
        QCOMPARE(c.tun->calls, (QStringList{"setNameServers afterConnect 10.8.0.1",
                                            "setNameServers afterConnect 10.8.0.1"}));
    }
};

HALVOREN_TEST_MAIN(TestDnsHandler)
#include "tst_dnshandler.moc"
