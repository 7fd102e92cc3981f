// The DNS stack over an operating-system layer that records: what each push
// and pop saves, sets and restores, what "dns/current-dns-stack" holds after
// each change, and the DNS stages read from the settings.

#include "dnstestdoubles.h"

#include "backend/dnsstack.h"
#include "backend/dnsstages.h"
#include "config/backendsettings.h"
#include "fixtures/logcapture.h"
#include "fixtures/manualbackendclock.h"
#include "model/dnslistentry.h"
#include "model/dnspreferenceaction.h"
#include "support/testsupport.h"

#include <QSettings>

namespace {
// A list that no push or pop in these tests would write. If it is still stored after an operation,
// that operation left the settings alone.
const QStringList SENTINEL{"left", "alone"};

// Reads through a new settings object and not from the stack's own list, so a match shows that the
// change was really written out.
QStringList stored()
{
    return BackendSettings().getDnsStackNames();
}
} // namespace

// Most tests build a fresh stack over the recording layer and compare up to three records: the
// calls made of the system, the names the stack holds and the names in the settings. The tests
// share nothing but the stored settings.
class TestDnsStack : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before each test function and each data row, so names left in the settings
    // by one row, such as a "start" that was never popped, cannot reach the next.
    void init()
    {
        TestSupport::clearSettings();
    }

    // The life of one connection, and the names written after each step.
    void connectionLife()
    {
        ManualBackendClock clock;
        DnsAnsweringOs os;
        DnsStack stack(os);
        // The raw pointer is kept only to read the recorded calls. The shared pointer on the next
        // line owns the object, so it must not be deleted here.
        auto* interface = new RecordingTunInterface("utun7");
        QSharedPointer<VpnInterface> shared(interface);

        LogCapture log;
        stack.pushStart({"192.0.2.1"});
        QCOMPARE(stored(), QStringList{"start"});
        stack.pushBeforeConnect({"192.0.2.2", "192.0.2.3"});
        QCOMPARE(stored(), (QStringList{"start", "beforeConnect"}));
        // The last match is taken because an earlier push can have logged a line with the same
        // beginning. The QList(...) form is how Qt 6 prints a string list through QDebug, so this
        // comparison depends on that format.
        QCOMPARE(log.matching("Current Dns stack list after Push: ").last(),
                 QStringLiteral(R"(Current Dns stack list after Push: QList("start", "beforeConnect"))"));
        stack.pushAfterConnect(shared, {"10.8.0.1"});
        QCOMPARE(stored(), (QStringList{"start", "beforeConnect", "afterConnect"}));
        // The after-connect push also arms the guard: it now watches the tunnel interface and
        // expects exactly the servers just pushed.
        QCOMPARE(stack.guard().watchedInterface(), shared);
        QCOMPARE(stack.guard().expectedServers(), QStringList{"10.8.0.1"});

        // popTo takes off the named stage too, not only those above it, and returns the name of
        // the last stage it removed.
        QCOMPARE(stack.popTo(DnsStack::afterConnect), QStringLiteral("afterConnect"));
        QCOMPARE(stored(), (QStringList{"start", "beforeConnect"}));
        // With the after-connect stage gone the guard holds a null-object interface, not a null
        // pointer, which is why it can be dereferenced here.
        QVERIFY(stack.guard().watchedInterface()->isNullVpnInterface());
        QCOMPARE(stack.popTo(DnsStack::beforeConnect), QStringLiteral("beforeConnect"));
        QCOMPARE(stored(), QStringList{"start"});
        QCOMPARE(stack.popTo(DnsStack::start), QStringLiteral("start"));
        QCOMPARE(stored(), QStringList());

        // Two sets but three restores: the after-connect servers were set on the tunnel interface,
        // yet their restore goes through the system layer like the other two.
        QCOMPARE(os.calls, (QStringList{"setNameServersToUpInterfaces start 192.0.2.1",
                                        "setNameServersToUpInterfaces beforeConnect 192.0.2.2 192.0.2.3",
                                        "restoreNameServers afterConnect", "restoreNameServers beforeConnect",
                                        "restoreNameServers start"}));
        // The after-connect stage goes through the tunnel interface.
        QCOMPARE(interface->calls, QStringList{"setNameServers afterConnect 10.8.0.1"});
    }

    // A push pops its own name first, with everything above it; the
    // operations a push or pop makes of the layer, in order.
    void pushAndPop_data()
    {
        // An operation is a verb and, except for popAll, a stage name. Expected calls that start
        // with "tun " are those made on the tunnel interface; the rest go to the system layer. The
        // "after" names must be found both in the stack and in the settings.
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QStringList>("after");

        const QStringList full{"start", "beforeConnect", "afterConnect"};
        // The name is already at index 1, so afterConnect and then beforeConnect are restored
        // before the new servers are set. Only "start", below it, is left untouched.
        QTest::newRow("push beforeConnect on a full stack")
            << full << "push beforeConnect"
            << QStringList{"restoreNameServers afterConnect", "restoreNameServers beforeConnect",
                           "setNameServersToUpInterfaces beforeConnect 192.0.2.9"}
            << QStringList{"start", "beforeConnect"};
        // The stack does not insist on the usual sequence: afterConnect may sit directly on start.
        // As the name is absent, nothing is popped first.
        QTest::newRow("push afterConnect on start alone")
            << QStringList{"start"} << "push afterConnect" << QStringList{"tun setNameServers afterConnect 192.0.2.9"}
            << QStringList{"start", "afterConnect"};
        // "start" is the bottom name, so pushing it again unwinds the whole stack and leaves a
        // single stage.
        QTest::newRow("push start on a full stack")
            << full << "push start"
            << QStringList{"restoreNameServers afterConnect", "restoreNameServers beforeConnect",
                           "restoreNameServers start", "setNameServersToUpInterfaces start 192.0.2.9"}
            << QStringList{"start"};
        // Any other name takes the after-connect road.
        QTest::newRow("push of another name")
            << QStringList{"start"} << "push custom" << QStringList{"tun setNameServers custom 192.0.2.9"}
            << QStringList{"start", "custom"};
        // "Start" does not match the "start" already there, so nothing is popped, both names stay,
        // and the servers go to the tunnel interface as for an unknown name.
        QTest::newRow("stage names are case-sensitive")
            << QStringList{"start"} << "push Start" << QStringList{"tun setNameServers Start 192.0.2.9"}
            << QStringList{"start", "Start"};
        // The restores run from the top of the stack down, the reverse of the order in which the
        // stages were pushed.
        QTest::newRow("popAll") << full << "popAll"
                                << QStringList{"restoreNameServers afterConnect", "restoreNameServers beforeConnect",
                                               "restoreNameServers start"}
                                << QStringList();
        // The named stage is restored as well as the one above it, which leaves "start" alone.
        QTest::newRow("popTo beforeConnect")
            << full << "popTo beforeConnect"
            << QStringList{"restoreNameServers afterConnect", "restoreNameServers beforeConnect"}
            << QStringList{"start"};
    }

    void pushAndPop()
    {
        QFETCH(QStringList, before);
        QFETCH(QString, operation);
        QFETCH(QStringList, calls);
        QFETCH(QStringList, after);

        ManualBackendClock clock;
        DnsAnsweringOs os;
        DnsStack stack(os);
        // setStack puts the names in place without calling the system, so the calls recorded below
        // come from the operation under test alone.
        stack.setStack(before);
        auto* interface = new RecordingTunInterface("utun7");
        QSharedPointer<VpnInterface> shared(interface);

        // popAll is a single word, so words.at(1) may be read only in the other two branches.
        const QStringList words = operation.split(' ');
        if (words.at(0) == "push") {
            stack.push(shared, words.at(1), {"192.0.2.9"});
        } else if (words.at(0) == "popAll") {
            stack.popAll();
        } else {
            stack.popTo(words.at(1));
        }
        // The two recorders are joined with the system calls first, so this list cannot show how
        // calls of both kinds were interleaved. No row expects both kinds.
        QStringList seen = os.calls;
        for (const QString& call : interface->calls) {
            seen << "tun " + call;
        }
        QCOMPARE(seen, calls);
        QCOMPARE(stack.getStack(), after);
        QCOMPARE(stored(), after);
    }

    // Nothing to pop: only a log line, and the stored names stay as they are.
    void popOfNothing_data()
    {
        // A null name selects popAll in the test body; any other value is passed to popTo.
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("line");
        QTest::newRow("absent name") << QStringList{"start", "beforeConnect"} << "afterConnect"
                                     << "DnsStack does not contain afterConnect";
        QTest::newRow("empty stack") << QStringList() << "start" << "DnsStack empty!";
        QTest::newRow("popAll of an empty stack") << QStringList() << QString() << "DnsStack empty!";
    }

    void popOfNothing()
    {
        QFETCH(QStringList, before);
        QFETCH(QString, name);
        QFETCH(QString, line);
        ManualBackendClock clock;
        DnsAnsweringOs os;
        DnsStack stack(os);
        stack.setStack(before);
        // Written after setStack, so the settings differ from the stack's names. A pop that wrote
        // back even an unchanged list would replace the sentinel and be noticed.
        BackendSettings().setDnsStackNames(SENTINEL);

        LogCapture log;
        // An empty string as the result tells the caller that no stage was removed.
        QCOMPARE(name.isNull() ? stack.popAll() : stack.popTo(name), QString());
        QCOMPARE(log.matching(line).size(), 1);
        QVERIFY(os.calls.isEmpty());
        QCOMPARE(stack.getStack(), before);
        QCOMPARE(stored(), SENTINEL);
    }

    // Taking an earlier run's names touches neither the system nor the
    // settings; popping them restores top first and stores the empty list.
    void recovery()
    {
        ManualBackendClock clock;
        DnsAnsweringOs os;
        DnsStack stack(os);
        BackendSettings().setDnsStackNames(SENTINEL);
        // The same three names a full connection leaves behind, taken over here without any push,
        // so the stack has only the names to restore by.
        stack.setStack({"start", "beforeConnect", "afterConnect"});
        QVERIFY(os.calls.isEmpty());
        QCOMPARE(stored(), SENTINEL);

        // The result is the last name popped, which is the bottom of the stack.
        QCOMPARE(stack.popAll(), QStringLiteral("start"));
        QCOMPARE(os.calls, (QStringList{"restoreNameServers afterConnect", "restoreNameServers beforeConnect",
                                        "restoreNameServers start"}));
        QCOMPARE(stored(), QStringList());
        QVERIFY(BackendSettings().getDnsStackNames().isEmpty());
    }

    // An empty list still saves under the name and is recorded.
    void emptyServerList()
    {
        ManualBackendClock clock;
        DnsAnsweringOs os;
        DnsStack stack(os);
        stack.pushStart({});
        // The recorder writes no trailing space when there are no servers, so the text ends with
        // the stage name.
        QCOMPARE(os.calls, QStringList{"setNameServersToUpInterfaces start"});
        QCOMPARE(stored(), QStringList{"start"});
        stack.popAll();
        // The pop restores this stage although no server was ever given for it, because a stage
        // counts by its name and not by its servers.
        QCOMPARE(os.calls.last(), QStringLiteral("restoreNameServers start"));
    }

    // A plain QSettings sees full key paths, so it shows where the names really lie: at the top
    // level under "dns", not inside the "preferences" group. Other code that reads this key relies
    // on the exact path.
    void storedAsRootKey()
    {
        ManualBackendClock clock;
        DnsAnsweringOs os;
        DnsStack stack(os);
        stack.pushStart({"192.0.2.1"});
        QSettings root;
        QCOMPARE(root.value("dns/current-dns-stack").toStringList(), QStringList{"start"});
        QVERIFY(!root.contains("preferences/dns/current-dns-stack"));
    }

    // The front end's request to set the computer's own servers: every stage
    // is restored, the new base is set, and "start" is pushed over it.
    void systemNameServers_data()
    {
        // "base" is the one call expected between the restore of the old start stage and the new
        // push of it.
        QTest::addColumn<DnsListEntry>("entry");
        QTest::addColumn<QString>("base");
        QTest::newRow("DHCP") << DnsListEntry::DHCPDEFAULT << "restoreSystemDHCPNameServer";
        const DnsListEntry& dhcp = DnsListEntry::DHCPDEFAULT;
        // An entry that differs from the DHCP default only in this flag is not taken as DHCP and
        // goes down the static road. The space is added only when servers follow, to match the
        // recorder's text for an empty list.
        QTest::newRow("DHCP but the editable flag")
            << DnsListEntry(dhcp.getName(), dhcp.getDns1(), dhcp.getDns2(), !dhcp.isEditable())
            << "setSystemStaticNameServers" + QString(dhcp.getNameServerList().isEmpty() ? "" : " ")
                   + dhcp.getNameServerList().join(' ');
        QTest::newRow("static pair")
            << DnsListEntry("Mine", QHostAddress("192.0.2.7"), QHostAddress("192.0.2.8"), true)
            << "setSystemStaticNameServers 192.0.2.7 192.0.2.8";
        // The null first address is dropped, so the second server becomes the only one and no
        // empty item is passed on.
        QTest::newRow("second server only")
            << DnsListEntry("Mine", QHostAddress(), QHostAddress("192.0.2.8"), true)
            << "setSystemStaticNameServers 192.0.2.8";
    }

    void systemNameServers()
    {
        QFETCH(DnsListEntry, entry);
        QFETCH(QString, base);
        ManualBackendClock clock;
        DnsAnsweringOs os;
        DnsStack stack(os);
        BackendSettings settings;
        settings.setDnsPreferenceActionOnStart(DnsPreferenceAction::getDnsPreferenceActionCustom(
            DnsListEntry("Start", QHostAddress("192.0.2.1"), QHostAddress(), true)));
        stack.pushStart(DnsStages::getStartupDns(settings));
        // Drops the call made by the first push, so that only those of the request are compared.
        os.calls.clear();

        LogCapture log;
        stack.setSystemNameServers(settings, entry);
        QCOMPARE(os.calls,
                 (QStringList{"restoreNameServers start", base, "setNameServersToUpInterfaces start 192.0.2.1"}));
        QCOMPARE(stored(), QStringList{"start"});
        QVERIFY(log.matching("Warning, unexpected stackList").isEmpty());
    }

    // Off the start stage the request warns and goes on all the same.
    void systemNameServersWhileConnected()
    {
        ManualBackendClock clock;
        DnsAnsweringOs os;
        DnsStack stack(os);
        BackendSettings settings;
        stack.setStack({"start", "beforeConnect"});

        LogCapture log;
        // Both stages are unwound from the top before the base is changed. No start action is
        // stored in this test, so the final push of "start" carries no servers.
        stack.restoreSystemDHCPNameServer(settings);
        QCOMPARE(log.matching("Warning, unexpected stackList: ").size(), 1);
        QCOMPARE(log.matching("The option restoreSystemDHCPNameServer should be used only when the dnsstack is on start")
                     .size(),
                 1);
        QCOMPARE(os.calls, (QStringList{"restoreNameServers beforeConnect", "restoreNameServers start",
                                        "restoreSystemDHCPNameServer", "setNameServersToUpInterfaces start"}));
        QCOMPARE(stored(), QStringList{"start"});

        // An empty stack is also off the start stage: the warning appears, there is nothing to
        // restore, and the base is set before "start" is pushed. The log still holds the earlier
        // warning, but its text names the other method, so the count stays at one.
        stack.setStack({});
        os.calls.clear();
        stack.setSystemNameServersTo(settings, {"192.0.2.7"});
        QCOMPARE(log.matching("The option setSystemNameServersTo should be used only when the dnsstack is on start")
                     .size(),
                 1);
        QCOMPARE(os.calls, (QStringList{"setSystemStaticNameServers 192.0.2.7", "setNameServersToUpInterfaces start"}));
    }

    // The destructor neither restores the servers nor clears the stored names. The names thus
    // outlive the object, and a later one can take them with setStack and undo them with popAll,
    // as recovery() does.
    void destructionRestoresNothing()
    {
        ManualBackendClock clock;
        DnsAnsweringOs os;
        {
            // The inner block ends the stack's life before the checks; the system layer must
            // outlive it.
            DnsStack stack(os);
            stack.pushStart({"192.0.2.1"});
            os.calls.clear();
        }
        QVERIFY(os.calls.isEmpty());
        QCOMPARE(stored(), QStringList{"start"});
    }

    // The stages read the three actions of the settings group "dns".
    void stages()
    {
        BackendSettings settings;
        QCOMPARE(DnsStages::getStartupDns(settings), QStringList());
        // Absent, the after-connect action is the pushed DNS: no servers.
        QCOMPARE(DnsStages::getAfterConnectDns(settings), QStringList());
        settings.setDnsPreferenceActionOnStart(DnsPreferenceAction::getDnsPreferenceActionCustom(
            DnsListEntry("A", QHostAddress("192.0.2.1"), QHostAddress("192.0.2.2"), true)));
        settings.setDnsPreferenceActionBeforeConnect(DnsPreferenceAction::getDnsPreferenceActionCustom(
            DnsListEntry("B", QHostAddress(), QHostAddress("192.0.2.3"), true)));
        settings.setDnsPreferenceActionAfterConnect(DnsPreferenceAction::getDnsPreferenceActionAdBlocking());
        QCOMPARE(DnsStages::getStartupDns(settings), (QStringList{"192.0.2.1", "192.0.2.2"}));
        QCOMPARE(DnsStages::getOnConnectDns(settings), QStringList{"192.0.2.3"});
        QCOMPARE(DnsStages::getAfterConnectDns(settings),
                 DnsPreferenceAction::getDnsPreferenceActionAdBlocking().getNameServerDNSs());
        // Pins one real address, since the comparison above would also hold if both sides were
        // empty.
        QVERIFY(DnsStages::getAfterConnectDns(settings).contains("10.26.0.1"));
        QSettings root;
        QVERIFY(root.childGroups().contains("dns"));
    }
};

// The .moc file has to be included below because the Q_OBJECT class is defined in a .cpp file;
// without it the test would not link.
HALVOREN_TEST_MAIN(TestDnsStack)
#include "tst_dnsstack.moc"
