// The stand-ins for networksetup, route, ifconfig and pfctl on their own, in
// a namespace of the test (recording only): what they answer in the macOS
// programs' words where the application reads it, the state they keep, and
// the command lines they refuse. Then route and pfctl in a namespace that
// they change: the kernel's table and the nftables rules read back.

#include "support/testsupport.h"

#include "helper-tool/kalvixfixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace KalvixFixture;

namespace {

struct Result
{
    // Minus one lies outside the exit codes a process can return, so a run that never ended
    // normally cannot pass a comparison with 0 or 1, nor the "greater than zero" check in
    // refused().
    int status = -1;
    QByteArray out;
    QByteArray err;
};

} // namespace

class TestStandins : public QObject
{
    Q_OBJECT

private:
    // Made with the flag false: changes are only recorded. It is created in initTestCase and
    // deleted in cleanupTestCase, and stays null when the run is skipped.
    TestNamespace* m_namespace = nullptr;
    // Made with the flag true: route and pfctl changes reach the kernel of this namespace. It is
    // created after m_namespace, so it can still be null when setup stops early.
    TestNamespace* m_applying = nullptr;

    // Shorthand for the recording namespace; tests that need the kernel changed call standinIn
    // with m_applying instead.
    Result standin(const QString& program, const QStringList& arguments) const
    {
        return standinIn(*m_namespace, program, arguments);
    }

    static Result standinIn(const TestNamespace& space, const QString& program, const QStringList& arguments)
    {
        QProcess process;
        process.start("ip", QStringList{"netns", "exec", space.name(), systemRoot() + program} + arguments);
        Result result;
        // False covers both a process that did not start and one still running after ten seconds.
        // The untouched Result then carries status -1 and empty output, and the QProcess
        // destructor kills what is still running.
        if (!process.waitForFinished(10000))
            return result;
        // exitCode() means something only after a normal exit, so a crash is reported as -1.
        result.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        result.out = process.readAllStandardOutput();
        result.err = process.readAllStandardError();
        return result;
    }

    // The routes of the applying namespace as "ip route show" prints them, one per entry in ip's
    // order. The family is ip's own switch, "-4" or "-6". If ip fails and prints nothing the list
    // is empty.
    QStringList kernelRoutes(const QString& family) const
    {
        QByteArray output;
        m_applying->ip({family, "route", "show"}, &output);
        QStringList lines;
        for (const QByteArray& line : output.split('\n')) {
            // Splitting leaves an empty piece after the last newline, and ip ends route lines with
            // a space; without dropping the one and trimming the other, the exact comparisons with
            // expected routes would fail.
            if (!line.trimmed().isEmpty())
                lines << QString::fromUtf8(line.trimmed());
        }
        return lines;
    }

    static QString writeFile(const QTemporaryDir& directory, const QString& name, const QByteArray& content)
    {
        QFile file(directory.filePath(name));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
            return QString();
        return file.fileName();
    }

    // A main ruleset that loads the "halvoren" anchor from `rules`, written
    // beside it; the rules file is written as given.
    static QString anchorLoader(const QTemporaryDir& directory, const QByteArray& rules)
    {
        // The rules go first because the loader has to name their full path.
        const QString rulesFile = writeFile(directory, "rules", rules);
        return writeFile(directory, "loader",
                         "anchor \"halvoren\"\nload anchor \"halvoren\" from \"" + rulesFile.toUtf8() + "\"\n");
    }

    static QByteArray tableText(const TestNamespace& space)
    {
        QByteArray output;
        if (space.exec("nft", {"-a", "list", "table", "inet", "standin_pf"}, &output) != 0)
            return QByteArray();
        return output;
    }

    // The handle the kernel gave the pfctl stand-in's nftables table when
    // it was made (a new one each time it is made again), -1 when there is
    // none.
    static int tableHandle(const TestNamespace& space)
    {
        // Rules in the listing carry handles too, so the pattern is tied to the table's own line,
        // with ^ and $ matching at line ends. A line "table inet standin_pf { # handle 7" gives 7.
        const QRegularExpressionMatch match =
            QRegularExpression("^table inet standin_pf \\{ # handle (\\d+)$", QRegularExpression::MultilineOption)
                .match(QString::fromUtf8(tableText(space)));
        return match.hasMatch() ? match.captured(1).toInt() : -1;
    }

private slots:
    void initTestCase()
    {
        // A skip in initTestCase skips every test function, so none of them runs with null
        // namespaces.
        if (!isRoot())
            QSKIP("needs root: makes a network namespace for the stand-ins' state");
        m_namespace = new TestNamespace("sti", false);
        QVERIFY2(m_namespace->isValid(), qPrintable(m_namespace->error()));
        // A link with an address of each family for routes to go out of.
        m_applying = new TestNamespace("sta", true);
        QVERIFY2(m_applying->isValid(), qPrintable(m_applying->error()));
        for (const QStringList& step : QList<QStringList>{{"link", "add", "kxa", "type", "veth", "peer", "name", "kxb"},
                                                          {"link", "set", "kxb", "up"},
                                                          {"link", "set", "kxa", "up"},
                                                          {"addr", "add", "10.61.0.1/24", "dev", "kxa"},
                                                          {"-6", "addr", "add", "fd61::1/64", "dev", "kxa", "nodad"}})
            QVERIFY2(m_applying->ip(step), qPrintable(step.join(' ')));
    }

    void cleanupTestCase()
    {
        // Deleting a null pointer does nothing, so this also holds after a skipped or
        // half-finished setup.
        delete m_namespace;
        delete m_applying;
    }

    void init()
    {
        // The record of calls is cleared along with the tables: refused() counts on finding
        // exactly its own call there.
        m_namespace->clearState();
        if (m_applying)
            m_applying->clearState();
    }

    // Works through one service table from its default content to one written by the test,
    // checking the answers and the stored rows against each other.
    void networkServices()
    {
        const QString ns = "/usr/sbin/networksetup";
        Result r = standin(ns, {"listallnetworkservices"});
        QCOMPARE(r.out, QByteArray("An asterisk (*) denotes that a network service is disabled.\n"
                                   "Ethernet\nWi-Fi\n*Thunderbolt Bridge\n"));
        r = standin(ns, {"getdnsservers", "Wi-Fi"});
        QCOMPARE(r.out, QByteArray("There aren't any DNS Servers set on Wi-Fi.\n"));

        // Addresses are stored in their canonical form, so fd00::0053 comes back as fd00::53.
        QCOMPARE(standin(ns, {"setdnsservers", "Wi-Fi", "10.0.0.1", "fd00::0053"}).status, 0);
        r = standin(ns, {"getdnsservers", "Wi-Fi"});
        QCOMPARE(r.out, QByteArray("10.0.0.1\nfd00::53\n"));
        // The dash belongs to this command word, while the listing above goes without one;
        // refused_data has the dashed listing turned down.
        QCOMPARE(standin(ns, {"-setnetworkserviceenabled", "Thunderbolt Bridge", "on"}).status, 0);
        QCOMPARE(standin(ns, {"-getnetworkserviceenabled", "Thunderbolt Bridge"}).out, QByteArray("Enabled\n"));
        // A row holds the name, the state and the DNS servers joined by commas. Changing one
        // service writes the others out too, with an empty last column where no server is set.
        QCOMPARE(m_namespace->table("services"),
                 (QList<QStringList>{{"Ethernet", "Enabled", ""},
                                     {"Wi-Fi", "Enabled", "10.0.0.1,fd00::53"},
                                     {"Thunderbolt Bridge", "Enabled", ""}}));
        // The word "empty" clears the server list instead of being taken for an address.
        QCOMPARE(standin(ns, {"setdnsservers", "Wi-Fi", "empty"}).status, 0);
        QCOMPARE(standin(ns, {"getdnsservers", "Wi-Fi"}).out, QByteArray("There aren't any DNS Servers set on Wi-Fi.\n"));

        // A test lays out its own machine by writing the table.
        QFile services(m_namespace->stateDirectory() + "/services");
        QVERIFY(services.open(QIODevice::WriteOnly));
        services.write("USB LAN\tDisabled\t192.168.7.1\n");
        services.close();
        // The written table replaces the default services entirely, and its Disabled state turns
        // into the asterisk.
        QCOMPARE(standin(ns, {"listallnetworkservices"}).out,
                 QByteArray("An asterisk (*) denotes that a network service is disabled.\n*USB LAN\n"));
        QCOMPARE(standin(ns, {"getdnsservers", "USB LAN"}).out, QByteArray("192.168.7.1\n"));

        r = standin(ns, {"getdnsservers", "Bluetooth"});
        QVERIFY(r.status != 0);
        // The complaint about an unknown service comes on standard output, not on standard error.
        QVERIFY(r.out.startsWith("Bluetooth is not a recognized network service."));
        // 300 does not fit an octet, so the command fails and the servers set before must survive.
        r = standin(ns, {"setdnsservers", "USB LAN", "10.0.0.300"});
        QVERIFY(r.status != 0);
        QCOMPARE(standin(ns, {"getdnsservers", "USB LAN"}).out, QByteArray("192.168.7.1\n"));
    }

    // A table larger than any the stand-ins write is refused, not taken for
    // a machine nobody has set up and written over.
    void oversizeTable()
    {
        // 15 bytes a row times 400000 rows make 6000000 bytes. Every row is well formed, so it is
        // the size that gets the table refused.
        const QByteArray huge = QByteArray("Wi-Fi\tEnabled\t\n").repeated(400000);
        QFile services(m_namespace->stateDirectory() + "/services");
        QVERIFY(services.open(QIODevice::WriteOnly));
        services.write(huge);
        services.close();
        const Result r = standin("/usr/sbin/networksetup", {"setdnsservers", "Wi-Fi", "10.0.0.1"});
        QCOMPARE(r.status, 1);
        QCOMPARE(r.err, QByteArray("networksetup: the service table cannot be read\n"));
        // Comparing all the bytes shows that the refused command neither truncated nor rewrote the
        // table.
        QCOMPARE(m_namespace->stateFile("services"), huge);
    }

    void routeTable()
    {
        const QString route = "/sbin/route";
        // Outside a namespace that applies changes, the table of a small
        // home network is all there is.
        Result r = standin(route, {"-n", "get", "default"});
        QCOMPARE(r.status, 0);
        QVERIFY(r.out.contains("    gateway: 192.168.1.1\n  interface: en0\n"));
        // A full-length prefix is reported as "host" without the /32, and shorter ones as "net",
        // as the deletion further down shows.
        QCOMPARE(standin(route, {"add", "203.0.113.7/32", "192.168.1.1"}).out,
                 QByteArray("add host 203.0.113.7: gateway 192.168.1.1\n"));
        r = standin(route, {"add", "203.0.113.7/32", "192.168.1.1"});
        QCOMPARE(r.status, 1);
        QCOMPARE(r.err, QByteArray("route: writing to routing socket: File exists\n"));
        QCOMPARE(standin(route, {"add", "128.0.0.0/1", "127.0.0.1", "-blackhole"}).status, 0);
        QCOMPARE(standin(route, {"add", "-inet6", "C000::/2", "-interface", "utun3"}).status, 0);
        // The first three rows are the home network's own and are skipped. The refused second add
        // must not leave a row, the interface en0 was worked out from the gateway, C000::/2 is
        // stored in lower case, and a route straight to an interface has an empty gateway column.
        QCOMPARE(m_namespace->table("routes").mid(3),
                 (QList<QStringList>{{"inet", "203.0.113.7/32", "192.168.1.1", "en0", "unicast"},
                                     {"inet", "128.0.0.0/1", "127.0.0.1", "lo0", "blackhole"},
                                     {"inet6", "c000::/2", "", "utun3", "unicast"}}));
        QCOMPARE(standin(route, {"delete", "128.0.0.0/1", "-blackhole"}).out, QByteArray("delete net 128.0.0.0\n"));
        // The first deletion removed the row, so the same command now has nothing to match.
        r = standin(route, {"delete", "128.0.0.0/1", "-blackhole"});
        QCOMPARE(r.status, 1);
        QCOMPARE(r.err, QByteArray("route: writing to routing socket: not in table\n"));
    }

    void interfaceFacts()
    {
        const QString ifconfig = "/sbin/ifconfig";
        QCOMPARE(standin(ifconfig, {"utun5", "10.8.0.2", "10.8.0.1", "netmask", "255.255.255.255", "up"}).status, 0);
        QCOMPARE(standin(ifconfig, {"utun5", "inet6", "fd00::2/64", "up"}).status, 0);
        QCOMPARE(standin(ifconfig, {"utun5", "mtu", "1400"}).status, 0);
        // Each fact is a row of its own. The prefix of fd00::2/64 goes into a separate column, and
        // "up", given in two commands, is kept once.
        QCOMPARE(m_namespace->table("interfaces"),
                 (QList<QStringList>{{"utun5", "inet", "10.8.0.2", "10.8.0.1", "255.255.255.255"},
                                     {"utun5", "inet6", "fd00::2", "64"},
                                     {"utun5", "up"},
                                     {"utun5", "mtu", "1400"}}));
        // A deletion takes away only the row of that address; the up state and the mtu stay, as
        // the next table shows. Repeating it at the end fails with 1.
        QCOMPARE(standin(ifconfig, {"utun5", "delete", "10.8.0.2"}).status, 0);
        QCOMPARE(standin(ifconfig, {"utun5", "inet6", "delete", "fd00::2"}).status, 0);
        QCOMPARE(m_namespace->table("interfaces"), (QList<QStringList>{{"utun5", "up"}, {"utun5", "mtu", "1400"}}));
        QCOMPARE(standin(ifconfig, {"utun5", "delete", "10.8.0.2"}).status, 1);
    }

    // Loads, enables, flushes and disables in the recording namespace, where pfctl's effect shows
    // only in its pf.* state files.
    void packetFilter()
    {
        const QString pfctl = "/sbin/pfctl";
        QTemporaryDir files;
        const QString rules = files.filePath("rules");
        const QString loader = files.filePath("loader");
        QFile file(rules);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("block out on en0\npass out from any to 192.168.1.0/24\npass out from any to 203.0.113.7\n"
                   "pass out from any to 127.0.0.1/8\n");
        file.close();
        // A QFile may only be given another name while it is closed, so the rules file is closed
        // first.
        file.setFileName(loader);
        QVERIFY(file.open(QIODevice::WriteOnly));
        const QByteArray loaderText = "include \"/etc/pf.conf\"\nanchor \"halvoren\"\nload anchor \"halvoren\" from \""
            + rules.toUtf8() + "\"\n";
        file.write(loaderText);
        file.close();

        QVERIFY(standin(pfctl, {"-s", "info"}).out.startsWith("Status: Disabled"));
        QCOMPARE(standin(pfctl, {"-f", loader}).status, 0);
        QCOMPARE(standin(pfctl, {"-e"}).status, 0);
        QVERIFY(standin(pfctl, {"-s", "info"}).out.startsWith("Status: Enabled for "));
        QCOMPARE(standin(pfctl, {"-e"}).err, QByteArray("pfctl: pf already enabled\n"));
        QCOMPARE(m_namespace->stateFile("pf.ruleset"), loaderText);
        QCOMPARE(m_namespace->stateFile("pf.anchor.halvoren"),
                 QByteArray("block out on en0\npass out from any to 192.168.1.0/24\npass out from any to 203.0.113.7\n"
                            "pass out from any to 127.0.0.1/8\n"));

        QCOMPARE(standin(pfctl, {"-a", "halvoren", "-F", "rules"}).status, 0);
        // Flushing empties the anchor's rules only. pf.ruleset is untouched, as the last check of
        // this test relies on.
        QCOMPARE(m_namespace->stateFile("pf.anchor.halvoren"), QByteArray());
        QCOMPARE(standin(pfctl, {"-d"}).status, 0);
        QCOMPARE(m_namespace->stateFile("pf.status"), QByteArray("Disabled\n"));

        // A file it refuses is named by its line, never echoed.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("anchor \"halvoren\"\nsecret text here\n");
        file.close();
        const Result r = standin(pfctl, {"-f", loader});
        QCOMPARE(r.status, 1);
        QVERIFY(r.err.startsWith((loader + ":2: syntax error\n").toUtf8()));
        QVERIFY(!r.err.contains("secret"));
        // A refused file is refused as a whole: its valid first line does not replace the ruleset
        // loaded before.
        QCOMPARE(m_namespace->stateFile("pf.ruleset"), loaderText);
    }

    // Each form route changes in a namespace of its own, read back from the
    // kernel; the same change twice, and a deletion of what is gone, are
    // refused in route's words.
    void routeInNamespace_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<QStringList>("add");
        QTest::addColumn<QStringList>("remove");
        // The exact line "ip route show" prints, after trimming.
        QTest::addColumn<QString>("kernelRoute");
        QTest::addColumn<QStringList>("record");
        // The destination in route's words: "host" for a /32 or /128, "net" for a shorter prefix.
        QTest::addColumn<QString>("name");
        // What route prints after "gateway": the gateway address, or the interface name when there
        // is no gateway.
        QTest::addColumn<QString>("via");
        QTest::newRow("inet host via gateway")
            << "-4" << QStringList{"add", "203.0.113.7/32", "10.61.0.2"} << QStringList{"delete", "203.0.113.7/32"}
            << "203.0.113.7 via 10.61.0.2 dev kxa" << QStringList{"inet", "203.0.113.7/32", "10.61.0.2", "kxa", "unicast"}
            << "host 203.0.113.7" << "10.61.0.2";
        QTest::newRow("inet net on interface")
            << "-4" << QStringList{"add", "64.0.0.0/2", "-interface", "kxa"} << QStringList{"delete", "64.0.0.0/2"}
            << "64.0.0.0/2 dev kxa scope link" << QStringList{"inet", "64.0.0.0/2", "", "kxa", "unicast"}
            << "net 64.0.0.0" << "kxa";
        QTest::newRow("inet blackhole")
            << "-4" << QStringList{"add", "128.0.0.0/1", "127.0.0.1", "-blackhole"}
            << QStringList{"delete", "128.0.0.0/1", "-blackhole"} << "blackhole 128.0.0.0/1"
            << QStringList{"inet", "128.0.0.0/1", "127.0.0.1", "lo0", "blackhole"} << "net 128.0.0.0" << "127.0.0.1";
        // ip shows a metric and a preference for IPv6 routes even when none were given, so they
        // are part of the expected line.
        QTest::newRow("inet6 host via gateway")
            << "-6" << QStringList{"add", "-inet6", "2001:db8::7/128", "fd61::2"}
            << QStringList{"delete", "-inet6", "2001:db8::7/128"} << "2001:db8::7 via fd61::2 dev kxa metric 1024 pref medium"
            << QStringList{"inet6", "2001:db8::7/128", "fd61::2", "kxa", "unicast"} << "host 2001:db8::7" << "fd61::2";
        QTest::newRow("inet6 net on interface")
            << "-6" << QStringList{"add", "-inet6", "c000::/2", "-interface", "kxa"}
            << QStringList{"delete", "-inet6", "c000::/2"} << "c000::/2 dev kxa metric 1024 pref medium"
            << QStringList{"inet6", "c000::/2", "", "kxa", "unicast"} << "net c000::" << "kxa";
        // -reject becomes an "unreachable" route in the kernel. Its device is Linux's lo, while
        // the record says lo0.
        QTest::newRow("inet6 unreachable")
            << "-6" << QStringList{"add", "-inet6", "8000::/1", "::1", "-reject"}
            << QStringList{"delete", "-inet6", "8000::/1", "-reject"} << "unreachable 8000::/1 dev lo metric 1024 pref medium"
            << QStringList{"inet6", "8000::/1", "::1", "lo0", "reject"} << "net 8000::" << "::1";
    }

    void routeInNamespace()
    {
        QFETCH(QString, family);
        QFETCH(QStringList, add);
        QFETCH(QStringList, remove);
        QFETCH(QString, kernelRoute);
        QFETCH(QStringList, record);
        QFETCH(QString, name);
        QFETCH(QString, via);
        const QString route = "/sbin/route";
        const QStringList before = kernelRoutes(family);
        // A route already there would let the check after the add pass without the add having
        // worked.
        QVERIFY(!before.contains(kernelRoute));

        Result r = standinIn(*m_applying, route, add);
        // The error text is compared before the status, so that a failure shows the reason and not
        // just a number.
        QCOMPARE(r.err, QByteArray());
        QCOMPARE(r.status, 0);
        QCOMPARE(r.out, ("add " + name + ": gateway " + via + "\n").toUtf8());
        QVERIFY2(kernelRoutes(family).contains(kernelRoute), qPrintable(kernelRoutes(family).join('\n')));
        // In a namespace that applies changes the record starts empty, without the home network's
        // rows, so the new route is the only one.
        QCOMPARE(m_applying->table("routes"), QList<QStringList>{record});

        r = standinIn(*m_applying, route, add);
        QCOMPARE(r.status, 1);
        QCOMPARE(r.err, QByteArray("route: writing to routing socket: File exists\n"));
        QCOMPARE(r.out, ("add " + name + ": File exists\n").toUtf8());
        QCOMPARE(m_applying->table("routes"), QList<QStringList>{record});

        r = standinIn(*m_applying, route, remove);
        QCOMPARE(r.status, 0);
        QCOMPARE(r.out, ("delete " + name + "\n").toUtf8());
        // Comparing the full list shows that the deletion took this route and no other.
        QCOMPARE(kernelRoutes(family), before);
        QCOMPARE(m_applying->table("routes"), QList<QStringList>());

        r = standinIn(*m_applying, route, remove);
        QCOMPARE(r.status, 1);
        QCOMPARE(r.err, QByteArray("route: writing to routing socket: not in table\n"));
        QCOMPARE(r.out, ("delete " + name + ": not in table\n").toUtf8());
        QCOMPARE(kernelRoutes(family), before);
    }

    // What the kernel refuses is told in route's words, and nothing is kept.
    void routeRefusedInNamespace_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("reason");
        QTest::newRow("gateway off every link")
            << QStringList{"add", "10.9.0.0/24", "10.200.0.1"} << "Network is unreachable";
        QTest::newRow("unknown interface")
            << QStringList{"add", "10.9.0.0/24", "-interface", "kxnone"} << "No such device";
        QTest::newRow("blackhole over a unicast route")
            << QStringList{"delete", "10.61.0.0/24", "-blackhole"} << "not in table";
        QTest::newRow("inet6 unreachable not there")
            << QStringList{"delete", "-inet6", "::/1", "-reject"} << "not in table";
    }

    void routeRefusedInNamespace()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, reason);
        // The rows mix both families, so both tables are compared before and after.
        const QStringList before = kernelRoutes("-4") + kernelRoutes("-6");
        const Result r = standinIn(*m_applying, "/sbin/route", arguments);
        QCOMPARE(r.status, 1);
        QCOMPARE(r.err, ("route: writing to routing socket: " + reason + "\n").toUtf8());
        // The start of the line differs with the command and destination, so only the reason at
        // its end is checked.
        QVERIFY(r.out.endsWith((": " + reason + "\n").toUtf8()));
        QCOMPARE(kernelRoutes("-4") + kernelRoutes("-6"), before);
        QCOMPARE(m_applying->stateFile("routes"), QByteArray());
    }

    // nft runs only when what is in force changes: loading the same rules
    // again leaves the table the kernel has (same handle) untouched, while
    // a change of rules still reaches it.
    void pfRulesAppliedOnce()
    {
        const QString pfctl = "/sbin/pfctl";
        QTemporaryDir files;
        const QString loader = anchorLoader(files, "block out on kxa\npass out from any to 10.61.0.2\n");
        QCOMPARE(standinIn(*m_applying, pfctl, {"-f", loader}).status, 0);
        // Loading rules while pf is disabled puts nothing in force, so no table is made until -e.
        QCOMPARE(tableHandle(*m_applying), -1);
        QCOMPARE(standinIn(*m_applying, pfctl, {"-f", loader}).status, 0);
        QCOMPARE(tableHandle(*m_applying), -1);
        QCOMPARE(standinIn(*m_applying, pfctl, {"-e"}).status, 0);
        const int handle = tableHandle(*m_applying);
        QVERIFY(handle > 0);
        // Known to have no table, the namespace only gets one made: a
        // deletion would make the kernel wait.
        QVERIFY(!m_applying->stateFile("pf.nft").contains("delete"));
        QCOMPARE(standinIn(*m_applying, pfctl, {"-f", loader}).status, 0);
        QCOMPARE(standinIn(*m_applying, pfctl, {"-f", loader}).status, 0);
        // An equal handle proves that the table was not deleted and made again; equal rules alone
        // would not show that.
        QCOMPARE(tableHandle(*m_applying), handle);
        QVERIFY(tableText(*m_applying).contains("oifname \"kxa\" drop"));

        // Only the rules file changes and the loader keeps its text, so pfctl has to notice the
        // change through the file the anchor names.
        writeFile(files, "rules", "block out on kxa\npass out from any to 10.61.0.3\n");
        QCOMPARE(standinIn(*m_applying, pfctl, {"-f", loader}).status, 0);
        // The kernel hands out growing handles, so a larger one means that the table was replaced.
        // The old one had to go first, hence the "delete" in the script.
        QVERIFY(tableHandle(*m_applying) > handle);
        QVERIFY(m_applying->stateFile("pf.nft").contains("delete"));
        QVERIFY(tableText(*m_applying).contains("ip daddr 10.61.0.3 accept"));
        QVERIFY(!tableText(*m_applying).contains("10.61.0.2"));

        // With the anchor empty nothing is left to enforce, so the table goes although pf is still
        // enabled.
        QCOMPARE(standinIn(*m_applying, pfctl, {"-a", "halvoren", "-F", "rules"}).status, 0);
        QCOMPARE(tableHandle(*m_applying), -1);
        QCOMPARE(standinIn(*m_applying, pfctl, {"-d"}).status, 0);
        QCOMPARE(tableHandle(*m_applying), -1);
    }

    // A namespace that finds an older namespace's state in its directory
    // (the kernel reuses the inode number that names it) applies the rules
    // in force, though the record says that very script was applied.
    void pfRulesAfterStaleRecord()
    {
        const QString pfctl = "/sbin/pfctl";
        QTemporaryDir files;
        const QString loader = anchorLoader(files, "block out on kxa\n");
        QCOMPARE(standinIn(*m_applying, pfctl, {"-f", loader}).status, 0);
        QCOMPARE(standinIn(*m_applying, pfctl, {"-e"}).status, 0);
        QVERIFY(tableHandle(*m_applying) > 0);

        // A fresh namespace with no table in its kernel; it is local to this test and goes when
        // the test ends.
        TestNamespace later("stb", true);
        QVERIFY2(later.isValid(), qPrintable(later.error()));
        const QDir older(m_applying->stateDirectory());
        for (const QString& file : older.entryList(QDir::Files)) {
            // These two stay the new namespace's own; the remaining files are replaced by the
            // older namespace's.
            if (file == "lock" || file == "calls")
                continue;
            // QFile::copy does not overwrite, so a file already there is removed first. When there
            // is none the removal fails harmlessly.
            QFile::remove(later.stateDirectory() + "/" + file);
            QVERIFY(QFile::copy(older.filePath(file), later.stateDirectory() + "/" + file));
        }
        QCOMPARE(tableHandle(later), -1);
        // No -e is needed here: the enabled state came with the copied files. Loading the very
        // same rules must still make the table, because the kernel has none.
        QCOMPARE(standinIn(later, pfctl, {"-f", loader}).status, 0);
        QVERIFY(tableHandle(later) > 0);
        QVERIFY(tableText(later).contains("oifname \"kxa\" drop"));
    }

    void refused_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("route without words") << "/sbin/route" << QStringList();
        QTest::newRow("route flush") << "/sbin/route" << QStringList{"flush"};
        QTest::newRow("route host bits") << "/sbin/route" << QStringList{"add", "10.0.0.1/8", "192.168.1.1"};
        QTest::newRow("route v6 without -inet6") << "/sbin/route" << QStringList{"add", "fd00::/8", "-interface", "en0"};
        QTest::newRow("route trailing word") << "/sbin/route" << QStringList{"delete", "10.0.0.0/8", "x"};
        QTest::newRow("ifconfig listing") << "/sbin/ifconfig" << QStringList();
        QTest::newRow("ifconfig alias") << "/sbin/ifconfig" << QStringList{"en0", "alias", "10.0.0.1"};
        QTest::newRow("ifconfig mask") << "/sbin/ifconfig" << QStringList{"utun5", "10.8.0.2", "10.8.0.1", "netmask", "255.0.255.0", "up"};
        QTest::newRow("networksetup dashed listing") << "/usr/sbin/networksetup" << QStringList{"-listallnetworkservices"};
        QTest::newRow("networksetup state word") << "/usr/sbin/networksetup" << QStringList{"-setnetworkserviceenabled", "Wi-Fi", "up"};
        QTest::newRow("pfctl relative file") << "/sbin/pfctl" << QStringList{"-f", "pf.conf"};
        QTest::newRow("pfctl show rules") << "/sbin/pfctl" << QStringList{"-s", "rules"};
    }

    // Each command line must end with a positive exit code, be recorded once and leave the state
    // files empty.
    void refused()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        const Result r = standin(program, arguments);
        QVERIFY(r.status > 0);
        const QList<QStringList> calls = m_namespace->calls();
        QCOMPARE(calls.size(), 1);
        // The first field of a recorded call is its exit status, so the record must agree with
        // what the caller saw.
        QCOMPARE(calls[0][0], QString::number(r.status));
        // Nothing was changed.
        for (const char* file : {"services", "routes", "interfaces", "pf.ruleset"})
            QCOMPARE(m_namespace->stateFile(QString::fromLatin1(file)), QByteArray());
    }
};

// The class carries Q_OBJECT in a .cpp file, so moc's output has to be included below, after the
// class is defined.
HALVOREN_TEST_MAIN(TestStandins)
#include "tst_standins.moc"
