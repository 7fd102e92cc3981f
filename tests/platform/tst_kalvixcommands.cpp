// Every wrapper whose command ends in a system program, through the real
// set-uid tool: what reaches the stand-ins (their record of each call),
// which statuses count as done already, and a real WireGuard interface
// whose dump comes back whole while its private key never reaches the log.

#include "fixtures/logcapture.h"
#include "fixtures/standinnamespace.h"
#include "fixtures/testbundle.h"
#include "platform/macos/kalvix.h"
#include "platform/macos/kalvixfailed.h"

#include "buildconfig.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <unistd.h>

namespace {

// Stands for a file argument that the tool may hand on in another form.
const QString AnyFile = QStringLiteral("<file>");

// One call of a wrapper and the complete list of program calls it should cause, in order. A
// wrapper that returns an answer is checked inside its own function, where a failed QVERIFY leaves
// only that function and the test goes on to compare the calls.
struct Row
{
    const char* name;
    std::function<void(Kalvix&)> call;
    QList<QStringList> expected; // the stand-ins' argument vectors, program path first
};

} // namespace

class TestKalvixCommands : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<StandinNamespace> m_space;
    QTemporaryDir m_files;

    QString rulesFile() const { return m_files.filePath("pf.conf"); }

    QList<Row> rows() const
    {
        const QString route = "/sbin/route";
        const QString ifconfig = "/sbin/ifconfig";
        const QString networksetup = "/usr/sbin/networksetup";
        const QString pfctl = "/sbin/pfctl";
        // Captured by value below, because the rows are called after this function has returned
        // and a reference would dangle.
        const QString rules = rulesFile();
        // Some wrappers translate their arguments: "up" reaches networksetup as "on", and removing
        // name servers sends the word "empty". The four /2 routes start at 0, 64, 128 and 192, so
        // each covers 64 values of the first octet and together they cover all 256. Being more
        // specific, they also win over the two /1 black-hole routes, so both sets can exist side
        // by side.
        return {
            {"setNameServers", [](Kalvix& k) { k.setNameServers("Wi-Fi", {"10.0.0.1", "fd00::53"}); },
             {{networksetup, "setdnsservers", "Wi-Fi", "10.0.0.1", "fd00::53"}}},
            {"removeNameServers", [](Kalvix& k) { k.removeNameServers("Wi-Fi"); },
             {{networksetup, "setdnsservers", "Wi-Fi", "empty"}}},
            {"setInterfaceState", [](Kalvix& k) { k.setInterfaceState("Thunderbolt Bridge", "up"); },
             {{networksetup, "-setnetworkserviceenabled", "Thunderbolt Bridge", "on"}}},
            {"isInterfaceEnabled", [](Kalvix& k) { QVERIFY(k.isInterfaceEnabled("Thunderbolt Bridge")); },
             {{networksetup, "-getnetworkserviceenabled", "Thunderbolt Bridge"}}},
            {"protectHost", [](Kalvix& k) { k.protectHost(QHostAddress("203.0.113.7"), QHostAddress("192.168.1.1")); },
             {{route, "add", "203.0.113.7/32", "192.168.1.1"}}},
            {"releaseHost", [](Kalvix& k) { k.releaseHost(QHostAddress("203.0.113.7")); },
             {{route, "delete", "203.0.113.7/32"}}},
            {"setInterfaceUp", [](Kalvix& k) { k.setInterfaceUp("utun5"); }, {{ifconfig, "utun5", "up"}}},
            {"setIPv4AddressAndGateway",
             [](Kalvix& k) {
                 // The caller gives the netmask before the gateway, but ifconfig takes the gateway
                 // as the peer address directly after the own one and the netmask behind its
                 // keyword.
                 k.setIPv4AddressAndGateway("utun5", QHostAddress("10.8.0.2"), QHostAddress("255.255.255.255"),
                                            QHostAddress("10.8.0.1"));
             },
             {{ifconfig, "utun5", "10.8.0.2", "10.8.0.1", "netmask", "255.255.255.255", "up"}}},
            {"deleteIPv4Address", [](Kalvix& k) { k.deleteIPv4Address("utun5", QHostAddress("10.8.0.2")); },
             {{ifconfig, "utun5", "delete", "10.8.0.2"}}},
            {"setIPv6Address", [](Kalvix& k) { k.setIPv6Address("utun5", QHostAddress("fd00::2"), 128); },
             {{ifconfig, "utun5", "inet6", "fd00::2/128", "up"}}},
            {"deleteIPv6Address", [](Kalvix& k) { k.deleteIPv6Address("utun5", QHostAddress("fd00::2")); },
             {{ifconfig, "utun5", "inet6", "delete", "fd00::2"}}},
            {"setInterfaceMtu", [](Kalvix& k) { k.setInterfaceMtu("utun5", 1420); },
             {{ifconfig, "utun5", "mtu", "1420"}}},
            {"add4SplittedRoutesToGateway", [](Kalvix& k) { k.add4SplittedRoutesToGateway(QHostAddress("10.8.0.1")); },
             {{route, "add", "0.0.0.0/2", "10.8.0.1"},
              {route, "add", "64.0.0.0/2", "10.8.0.1"},
              {route, "add", "128.0.0.0/2", "10.8.0.1"},
              {route, "add", "192.0.0.0/2", "10.8.0.1"}}},
            {"remove4SplittedRoutes", [](Kalvix& k) { k.remove4SplittedRoutes(); },
             {{route, "delete", "0.0.0.0/2"},
              {route, "delete", "64.0.0.0/2"},
              {route, "delete", "128.0.0.0/2"},
              {route, "delete", "192.0.0.0/2"}}},
            {"add4SplittedRoutesToInterface", [](Kalvix& k) { k.add4SplittedRoutesToInterface("utun5"); },
             {{route, "add", "0.0.0.0/2", "-interface", "utun5"},
              {route, "add", "64.0.0.0/2", "-interface", "utun5"},
              {route, "add", "128.0.0.0/2", "-interface", "utun5"},
              {route, "add", "192.0.0.0/2", "-interface", "utun5"}}},
            {"remove4SplittedRoutes again", [](Kalvix& k) { k.remove4SplittedRoutes(); },
             {{route, "delete", "0.0.0.0/2"},
              {route, "delete", "64.0.0.0/2"},
              {route, "delete", "128.0.0.0/2"},
              {route, "delete", "192.0.0.0/2"}}},
            {"addSimpleSplittedRoutesToBlackhole", [](Kalvix& k) { k.addSimpleSplittedRoutesToBlackhole(); },
             {{route, "add", "0.0.0.0/1", "127.0.0.1", "-blackhole"},
              {route, "add", "128.0.0.0/1", "127.0.0.1", "-blackhole"}}},
            {"removeSimpleSplittedRoutesToBlackhole", [](Kalvix& k) { k.removeSimpleSplittedRoutesToBlackhole(); },
             {{route, "delete", "0.0.0.0/1", "-blackhole"}, {route, "delete", "128.0.0.0/1", "-blackhole"}}},
            {"addSimpleSplittedIPV6RoutesToUnreachable",
             [](Kalvix& k) { k.addSimpleSplittedIPV6RoutesToUnreachable(); },
             {{route, "add", "-inet6", "0000::/1", "::1", "-reject"},
              {route, "add", "-inet6", "8000::/1", "::1", "-reject"}}},
            {"removeSimpleSplittedIPV6RoutesToUnreachable",
             [](Kalvix& k) { k.removeSimpleSplittedIPV6RoutesToUnreachable(); },
             {{route, "delete", "-inet6", "0000::/1", "-reject"}, {route, "delete", "-inet6", "8000::/1", "-reject"}}},
            {"isFirewallActive", [](Kalvix& k) { QVERIFY(!k.isFirewallActive()); }, {{pfctl, "-s", "info"}}},
            {"applyFireWallRules", [rules](Kalvix& k) { k.applyFireWallRules("halvoren", rules); },
             {{pfctl, "-f", AnyFile}, {pfctl, "-e"}}},
            {"isFirewallActive after", [](Kalvix& k) { QVERIFY(k.isFirewallActive()); }, {{pfctl, "-s", "info"}}},
            {"resetFirewallRules", [](Kalvix& k) { k.resetFirewallRules("halvoren"); },
             {{pfctl, "-a", "halvoren", "-F", "rules"}, {pfctl, "-d"}}},
        };
    }

    // Gives the trimmed standard output, or an empty string when the program does not start, takes
    // longer than 30 seconds or ends with another status than 0. Callers have to notice the empty
    // result themselves.
    QString runProgram(const QString& program, const QStringList& arguments, const QByteArray& input = QByteArray())
    {
        QProcess process;
        process.start(program, arguments);
        process.write(input);
        // A program that reads its input to the end, such as "wg pubkey", would wait until the
        // timeout if the channel stayed open. Data already written is still delivered.
        process.closeWriteChannel();
        if (!process.waitForFinished(30000) || process.exitCode() != 0)
            return QString();
        return QString::fromLatin1(process.readAllStandardOutput()).trimmed();
    }

private slots:
    void initTestCase()
    {
        // A skip at this point skips all test functions of the class, so they can rely on m_space
        // being set.
        if (!TestBundle::isInside() || !TestBundle::hasRealTool())
            QSKIP("needs root: the set-uid tool runs from a test bundle");
        m_space = std::make_unique<StandinNamespace>("kxkc", false);
        QVERIFY2(m_space->isValid(), qPrintable(m_space->error()));
        QVERIFY(m_files.isValid());
        const QString anchorRules = m_files.filePath("anchor.rules");
        // The main rules file only declares the anchor and names this second file as the source of
        // its rules, so both have to exist before the row that applies them.
        QVERIFY(TestSupport::writeFile(anchorRules, "block out on en0\npass out from any to 198.51.100.1\n"));
        QVERIFY(TestSupport::writeFile(rulesFile(), "anchor \"halvoren\"\nload anchor \"halvoren\" from \""
                                                        + QFile::encodeName(anchorRules) + "\"\n"));
    }

    void cleanupTestCase()
    {
        m_space.reset();
    }

    void everyCommandReachesItsProgram_data()
    {
        // The table carries an index and not the row itself, which keeps the std::function out of
        // QtTest's data. The list is built again for each row and must therefore come out in the
        // same order each time.
        QTest::addColumn<int>("index");
        const QList<Row> list = rows();
        for (int i = 0; i < list.size(); ++i)
            QTest::newRow(list[i].name) << i;
    }

    void everyCommandReachesItsProgram()
    {
        QFETCH(int, index);
        const Row row = rows().at(index);
        m_space->clearCalls();
        Kalvix kalvix;
        row.call(kalvix);
        const QList<QStringList> calls = m_space->calls();
        // Checked before the loop, because it indexes the expected list by the number of recorded
        // calls.
        QCOMPARE(calls.size(), row.expected.size());
        for (int i = 0; i < calls.size(); ++i) {
            // A record holds the status, then the size of the environment, then the argument
            // vector, which is why mid(2) follows below. value() gives an empty string for a
            // missing field, so a short record fails the comparison instead of reading out of
            // range.
            QCOMPARE(calls[i].value(0), QStringLiteral("0")); // the program's status
            QCOMPARE(calls[i].value(1), QStringLiteral("0")); // its environment is empty
            QStringList expected = row.expected[i];
            expected[0] = QStringLiteral(HALVOREN_SYSTEM_ROOT) + expected[0];
            QStringList actual = calls[i].mid(2);
            const qsizetype any = expected.indexOf(AnyFile);
            if (any >= 0 && any < actual.size())
                actual[any] = AnyFile;
            QCOMPARE(actual, expected);
        }
    }

    void statusesOfWhatIsDoneAlready()
    {
        // No interface of this name was created, so even the first removal finds nothing to do.
        // The process id keeps test runs at the same time apart.
        const QString gone = QStringLiteral("kxn%1").arg(::getpid());
        Kalvix kalvix;
        // Each of these is sent twice; the second finds its end state there.
        for (const QStringList& command : QList<QStringList>{{"EnableFireWall"},
                                                             {"DisableFireWall"},
                                                             {"ProtectHost", "203.0.113.8", "192.168.1.1"},
                                                             {"AddSimpleSplittedRouteToBlackhole", "1"},
                                                             {"RemoveSimpleSplittedRouteToBlackhole", "1"},
                                                             {"ReleaseHost", "203.0.113.8"},
                                                             {"RemoveWireGuardInterface", gone}}) {
            // Cleared for each command, so index 1 below is the second of its two calls. The
            // commands come in pairs that undo each other, such as protecting and releasing a
            // host, and each pair leaves the state as it was.
            m_space->clearCalls();
            kalvix.execute(command, false);
            // execute() throws when a command fails, so returning from this second call is itself
            // the proof that the status counts as done already.
            kalvix.execute(command, false);
            const QList<QStringList> calls = m_space->calls();
            if (command[0] != "RemoveWireGuardInterface") {
                QCOMPARE(calls.size(), 2);
                QCOMPARE(calls[1].value(0), QStringLiteral("1")); // refused by the program itself
            }
        }

        m_space->clearCalls();
        kalvix.execute({"Add4SplittedRouteToGateway", "10.8.0.1", "1"}, false);
        // Adding one of the four split routes twice is a failure, unlike the commands above: a
        // route that is there already does not count as done. The removal after it clears the
        // route away again.
        QVERIFY_THROWS_EXCEPTION(KalvixFailed, kalvix.execute({"Add4SplittedRouteToGateway", "10.8.0.1", "1"}, false));
        kalvix.execute({"Remove4SplittedRoute", "1"}, false);

        try {
            kalvix.setInterfaceUp("bad/name");
            QFAIL("the tool refuses the name");
        } catch (const KalvixFailed& failure) {
            // toString() gives only the general sentence with the exit code, while getInfo() adds
            // the arguments and the tool's error output. Only the beginning of the latter is
            // compared, so the tool may append further detail.
            QCOMPARE(failure.toString(), QStringLiteral("Kalvix Failed: The program Kalvix failed with exit code 255."));
            QVERIFY(failure.getInfo().startsWith("Arguments:\nSetInterfaceUp bad/name\nError output:\n"
                                                 "Failure creating command 'SetInterfaceUp'"));
        }
    }

    void wireGuardDumpComesBackButIsNeverLogged()
    {
        const QString wg = TestBundle::helpers() + "wg";
        const QString privateKey = runProgram(wg, {"genkey"});
        // A WireGuard key has 32 bytes, which base64 writes as 44 characters including one for
        // padding. The check also catches the empty string of a failed run.
        QCOMPARE(privateKey.size(), 44);
        const QString keyFile = m_files.filePath("private.key");
        QVERIFY(TestSupport::writeFile(keyFile, privateKey.toLatin1() + '\n'));
        QVERIFY(QFile::setPermissions(keyFile, QFile::ReadOwner | QFile::WriteOwner));

        // Linux allows 15 characters for an interface name. The remainder has at most five digits,
        // so process id 4194303 gives "kxwg94303" with nine.
        const QString interfaceName = QStringLiteral("kxwg%1").arg(::getpid() % 100000);
        // Has to exist before the first command, or an early log line with the key would escape
        // the checks at the end.
        LogCapture log;
        Kalvix kalvix;
        kalvix.addWireGuardInterface(interfaceName);
        kalvix.setWireGuardPrivateKey(interfaceName, keyFile);
        const QString dump = kalvix.getWireGuardInterfaceInfo(interfaceName);
        // Removed before the comparisons, since a failing one returns at once and would leave the
        // interface behind.
        kalvix.removeWireGuardInterface(interfaceName);

        // The key itself never leaves the tool: a fixed text stands in its field.
        QCOMPARE(dump.section('\t', 0, 0), QStringLiteral("(hidden)"));
        // The public key is derived from the private one by a separate run of the wg program. If
        // it matches, the interface really took the key from the file, although the dump hides the
        // key itself.
        QCOMPARE(dump.section('\t', 1, 1), runProgram(wg, {"pubkey"}, privateKey.toLatin1()));
        // Searching for the first 12 characters also finds a key that was logged only in part or
        // cut short.
        QVERIFY(log.matching(privateKey.left(12)).isEmpty());
        // Exactly one note: of the four commands above, only the dump has its output kept out of
        // the log.
        QCOMPARE(log.matching("stdout not logged").size(), 1);
    }
};

HALVOREN_BUNDLED_TEST_MAIN(TestKalvixCommands)
#include "tst_kalvixcommands.moc"
