// Every command word of the real tool, run from a fake bundle in a network
// namespace of the test's own: the argument vector that reaches the stand-in
// or engine, its empty environment, the refusal of every argument the tool
// must not pass on, the tests of program paths, the caller's rights on the
// files it names and the copies of them that the programs get instead.

#include "support/testsupport.h"

#include "helper-tool/kalvixfixture.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QProcess>
#include <QScopeGuard>
#include <QScopedPointer>
#include <QTcpServer>
#include <QTemporaryDir>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

using namespace KalvixFixture;

namespace {

// It has the form of a WireGuard public key, 44 base64 characters, so the peer commands get past
// their key check and the rows can test the arguments after it.
const QString PeerKey = "hFrg0jyjbMGn37CQBXC6jvsB2E7iCvhWjAn8xD21SGo=";

// One case of argumentVector: what the caller types, which program must be started and with what
// arguments. The lists may hold the marks %H, %S and %FD, which are resolved or matched when the
// row runs.
struct Row
{
    // A plain C string because QTest::newRow takes one.
    const char* name;
    // Written as a caller might, not in the form the program gets: a port "051820" reaches wg as
    // "51820", and a flag "TRUE" counts like "true", while "yes" counts as not true.
    QStringList arguments;
    QString program; // a stand-in, or "@engine" for the bundle's engine
    // Without the program's own path, which argumentVector puts in front before it compares.
    QStringList expected;
};

// A file handed over by the tool: "/dev/fd/<n>".
const QString Handed = "%FD";

// The part that openvpn's argument vector begins with in these rows, up to the first option that
// depends on the caller. The order counts, for whole vectors are compared. 7505 is the management
// port that the OpenVPN rows pass.
QStringList openVpnFixed()
{
    return {"--cd", "/", "--config", Handed, "--management", "127.0.0.1", "7505",
            "--management-client", "--management-hold", "--management-query-passwords",
            "--management-up-down", "--auth-retry", "interact", "--script-security", "1",
            "--route-noexec"};
}

// %H: the bundle's Helpers, %S: its vpnc script, %T: the test's files.
QList<Row> rows(const QString& t)
{
    return {
        {"Interface up", {"Interface", "Wi-Fi", "up"}, "networksetup", {"-setnetworkserviceenabled", "Wi-Fi", "on"}},
        {"Interface down", {"Interface", "Thunderbolt Bridge", "down"}, "networksetup",
         {"-setnetworkserviceenabled", "Thunderbolt Bridge", "off"}},
        {"CheckInterfaceState", {"CheckInterfaceState", "Wi-Fi"}, "networksetup", {"-getnetworkserviceenabled", "Wi-Fi"}},
        {"CheckDefaultRoute", {"CheckDefaultRoute", "ignored"}, "route", {"-n", "get", "default"}},
        {"SetNameServers", {"SetNameServers", "Wi-Fi", "10.0.0.1", "fd00::53"}, "networksetup",
         {"setdnsservers", "Wi-Fi", "10.0.0.1", "fd00::53"}},
        {"SetNameServers empty", {"SetNameServers", "Wi-Fi", "empty"}, "networksetup", {"setdnsservers", "Wi-Fi", "empty"}},
        {"ProtectHost", {"ProtectHost", "203.0.113.7", "192.168.1.1"}, "route", {"add", "203.0.113.7/32", "192.168.1.1"}},
        {"ProtectHost no gateway", {"ProtectHost", "203.0.113.7", ""}, "route", {"add", "203.0.113.7/32", ""}},
        {"ReleaseHost", {"ReleaseHost", "203.0.113.7", "ignored"}, "route", {"delete", "203.0.113.7/32"}},
        {"ProtectHostIPv6", {"ProtectHostIPv6", "2001:db8::7", "fe80::1"}, "route",
         {"add", "-inet6", "2001:db8::7/128", "fe80::1"}},
        {"ReleaseHostIPv6", {"ReleaseHostIPv6", "2001:db8::7"}, "route", {"delete", "-inet6", "2001:db8::7/128"}},
        {"OpenVPN plain",
         {"OpenVPN", "%H/openvpn", t, "client.ovpn", "7505", "false", "false", "AES-256-GCM", "", "", "", "", "",
          "direct", "", "1", "false", "1", "198.51.100.1", "1.2", "0"},
         "@openvpn",
         openVpnFixed() + QStringList{"--ncp-disable", "--cipher", "AES-256-GCM", "--remote", "198.51.100.1",
                                       "--tls-version-min", "1.2"}},
        {"OpenVPN with everything",
         {"OpenVPN", "%H/openvpn", t, "client.ovpn", "7505", "TRUE", "true", "AES-128-GCM", "SHA256", "tc.key",
          "ta.key", "xormask", "abc", "http", "proxy.example", "8080", "true", "3", "198.51.100.1", "198.51.100.2",
          "2001:db8::1", "1.2", "1400"},
         "@openvpn",
         openVpnFixed() + QStringList{"--management-query-remote", "--ncp-disable", "--cipher", "AES-128-GCM",
                                       "--auth", "SHA256", "--tls-crypt", Handed, "--tls-auth", Handed, "1",
                                       "--scramble", "xormask", "abc", "--persist-tun", "--http-proxy",
                                       "proxy.example", "8080", "--remote", "198.51.100.1", "--remote",
                                       "198.51.100.2", "--remote", "2001:db8::1", "--tls-version-min", "1.2",
                                       "--tun-mtu", "1400"}},
        {"OpenVPN socks, no remote",
         {"OpenVPN", "%H/openvpn", t, "client.ovpn", "7505", "false", "true", "AES-256-GCM", "", "", "", "xormask",
          "", "socks5", "127.0.0.1", "1080", "false", "0", "1.2", "-1"},
         "@openvpn",
         openVpnFixed() + QStringList{"--ncp-disable", "--cipher", "AES-256-GCM", "--socks-proxy", "127.0.0.1",
                                       "1080", "--tls-version-min", "1.2"}},
        {"OpenVPN HTTP proxy by IPv6 address",
         {"OpenVPN", "%H/openvpn", t, "client.ovpn", "7505", "false", "false", "AES-256-GCM", "", "", "", "", "",
          "http", "2001:db8::31", "3128", "false", "0", "1.2", "0"},
         "@openvpn",
         openVpnFixed() + QStringList{"--ncp-disable", "--cipher", "AES-256-GCM", "--http-proxy", "2001:db8::31",
                                       "3128", "--tls-version-min", "1.2"}},
        {"OpenConnect verbose",
         {"OpenConnect", "%H/openconnect", "https://vpn.example:443/", "true", "7001", "7002", "%S", "false", "30"},
         "@openconnect",
         {"https://vpn.example:443/", "--verbose", "--vek-port-cmd-fd", "7001", "--vek-port-cmd-fd-write", "7002",
          "--script", "%S", "--reconnect-timeout", "30"}},
        {"OpenConnect without DTLS",
         {"OpenConnect", "%H/openconnect", "https://vpn.example:443/", "yes", "7001", "7002", "%S", "TRUE", "30"},
         "@openconnect",
         {"https://vpn.example:443/", "--vek-port-cmd-fd", "7001", "--vek-port-cmd-fd-write", "7002", "--script", "%S",
          "--no-dtls", "--reconnect-timeout", "30"}},
        {"SetInterfaceUp", {"SetInterfaceUp", "utun5"}, "ifconfig", {"utun5", "up"}},
        {"SetIPv4Address", {"SetIPv4Address", "utun5", "10.8.0.2", "255.255.255.255", "10.8.0.1"}, "ifconfig",
         {"utun5", "10.8.0.2", "10.8.0.1", "netmask", "255.255.255.255", "up"}},
        {"DeleteIPv4Address", {"DeleteIPv4Address", "utun5", "10.8.0.2"}, "ifconfig", {"utun5", "delete", "10.8.0.2"}},
        {"SetIPv6Address", {"SetIPv6Address", "utun5", "fd00::2", "64"}, "ifconfig", {"utun5", "inet6", "fd00::2/64", "up"}},
        {"DeleteIPv6Address", {"DeleteIPv6Address", "utun5", "fd00::2"}, "ifconfig", {"utun5", "inet6", "delete", "fd00::2"}},
        {"quarter to gateway", {"Add4SplittedRouteToGateway", "10.0.0.1", "3"}, "route", {"add", "128.0.0.0/2", "10.0.0.1"}},
        {"quarter, empty gateway", {"Add4SplittedRouteToGateway", "", "1"}, "route", {"add", "0.0.0.0/2"}},
        {"quarter to interface", {"Add4SplittedRouteToInterface", "utun3", "2"}, "route",
         {"add", "64.0.0.0/2", "-interface", "utun3"}},
        {"quarter, empty interface", {"Add4SplittedRouteToInterface", "", "4"}, "route", {"add", "192.0.0.0/2"}},
        {"quarter removed", {"Remove4SplittedRoute", "4"}, "route", {"delete", "192.0.0.0/2"}},
        {"black hole", {"AddSimpleSplittedRouteToBlackhole", "1"}, "route", {"add", "0.0.0.0/1", "127.0.0.1", "-blackhole"}},
        {"black hole removed", {"RemoveSimpleSplittedRouteToBlackhole", "2"}, "route", {"delete", "128.0.0.0/1", "-blackhole"}},
        {"unreachable", {"AddSimpleSplittedIPV6RouteToUnreachable", "1"}, "route",
         {"add", "-inet6", "0000::/1", "::1", "-reject"}},
        {"unreachable removed", {"RemoveSimpleSplittedIPV6RouteToUnreachable", "2"}, "route",
         {"delete", "-inet6", "8000::/1", "-reject"}},
        {"IPv6 quarter to gateway", {"Add4SplittedIPv6RouteToGateway", "fe80::1", "2"}, "route",
         {"add", "-inet6", "4000::/2", "fe80::1"}},
        {"IPv6 quarter to interface", {"Add4SplittedIPv6RouteToInterface", "utun3", "4"}, "route",
         {"add", "-inet6", "C000::/2", "-interface", "utun3"}},
        {"IPv6 quarter removed", {"Remove4SplittedIPv6Route", "3"}, "route", {"delete", "-inet6", "8000::/2"}},
        {"AddWireGuardInterface", {"AddWireGuardInterface", "%H/wireguard-go", "utun4"}, "@wireguard-go", {"utun4"}},
        {"SetWireGuardConfFile", {"SetWireGuardConfFile", "%H/wg", "utun4", t + "/wg.conf"}, "@wg",
         {"setconf", "utun4", Handed}},
        {"SetWireGuardPrivateKey", {"SetWireGuardPrivateKey", "%H/wg", "utun4", t + "/private.key"}, "@wg",
         {"set", "utun4", "private-key", Handed}},
        {"peer with preshared key",
         {"SetWireGuardPeer", "%H/wg", "utun4", PeerKey, t + "/psk", "0.0.0.0/0", "198.51.100.2", "51820", "25"},
         "@wg",
         {"set", "utun4", "peer", PeerKey, "preshared-key", Handed, "allowed-ips", "0.0.0.0/0", "endpoint",
          "198.51.100.2:51820", "persistent-keepalive", "25"}},
        {"peer, empty preshared key",
         {"SetWireGuardPeer", "%H/wg", "utun4", PeerKey, t + "/empty", "10.0.0.0/8,192.168.1.0/24", "2001:db8::2",
          "051820", "0"},
         "@wg",
         {"set", "utun4", "peer", PeerKey, "allowed-ips", "10.0.0.0/8,192.168.1.0/24", "endpoint",
          "2001:db8::2:51820", "persistent-keepalive", "0"}},
        {"peer, no preshared-key file",
         {"SetWireGuardPeer", "%H/wg", "utun4", PeerKey, t + "/none", "", "198.51.100.2", "51820", "25"},
         "@wg",
         {"set", "utun4", "peer", PeerKey, "allowed-ips", "", "endpoint", "198.51.100.2:51820",
          "persistent-keepalive", "25"}},
        {"peer, no preshared-key path",
         {"SetWireGuardPeer", "%H/wg", "utun4", PeerKey, "", "0.0.0.0/0", "198.51.100.2", "51820", "25"},
         "@wg",
         {"set", "utun4", "peer", PeerKey, "allowed-ips", "0.0.0.0/0", "endpoint", "198.51.100.2:51820",
          "persistent-keepalive", "25"}},
        {"GetWireGuardInterfaceInfo", {"GetWireGuardInterfaceInfo", "%H/wg", "utun4"}, "@wg", {"show", "utun4", "dump"}},
        {"GetWireGuardTransferInfo", {"GetWireGuardTransferInfo", "%H/wg", "utun4"}, "@wg", {"show", "utun4", "transfer"}},
        {"GetWireGuardHandShakeInfo", {"GetWireGuardHandShakeInfo", "%H/wg", "utun4"}, "@wg",
         {"show", "utun4", "latest-handshakes"}},
        {"RemoveWireGuardPeer", {"RemoveWireGuardPeer", "%H/wg", "utun4", PeerKey}, "@wg",
         {"set", "utun4", "peer", PeerKey, "remove"}},
        {"GetFirewallInfo", {"GetFirewallInfo", "ignored"}, "pfctl", {"-s", "info"}},
        {"EnableFireWall", {"EnableFireWall"}, "pfctl", {"-e"}},
        {"DisableFireWall", {"DisableFireWall"}, "pfctl", {"-d"}},
        {"ResetFireWallRules", {"ResetFireWallRules", "halvoren"}, "pfctl", {"-a", "halvoren", "-F", "rules"}},
        {"ApplyFireWallRules", {"ApplyFireWallRules", "halvoren", t + "/loader.conf"}, "pfctl", {"-f", Handed}},
        {"setInterfaceMtu", {"setInterfaceMtu", "utun5", "1400"}, "ifconfig", {"utun5", "mtu", "1400"}},
    };
}

// Where the tool looks for the system programs, below systemRoot(). A row that names a new one
// needs an entry here: value() gives an empty string for an unknown name, and the comparison then
// fails.
const QMap<QString, QString> StandinPaths = {
    {"networksetup", "/usr/sbin/networksetup"},
    {"route", "/sbin/route"},
    {"ifconfig", "/sbin/ifconfig"},
    {"pfctl", "/sbin/pfctl"},
};

} // namespace

// The tests share one bundle, one network namespace and one set of files. Engines in the bundle
// leave their traces in its records directory, system programs in the namespace's state. A test
// that asserts what was or was not started clears the place it looks at first.
class TestKalvixCommands : public QObject
{
    Q_OBJECT

private:
    // Its Helpers hold recorders in place of the engines. openConnectEngine swaps one for the
    // built program and puts the recorder back.
    FakeBundle* m_bundle = nullptr;
    // The system programs here only note how they were called, so the network of the machine is
    // not touched. run() sends its calls into it.
    TestNamespace* m_namespace = nullptr;
    QTemporaryDir* m_files = nullptr;  // readable by anybody
    QTemporaryDir* m_secret = nullptr; // root's alone
    // The application's listeners on the ports the rows name: an engine is
    // started only for its caller's own.
    QList<QTcpServer*> m_listeners;

    // Fills in the paths that are known only once the bundle exists. helpers() ends in a slash and
    // the rows write their own, so the last character is cut: "/x/Helpers/" turns "%H/wg" into
    // "/x/Helpers/wg". "%FD" is left as it is, and the test's own directory needs no mark because
    // the rows get it as a parameter.
    QStringList expand(QStringList list) const
    {
        for (QString& item : list) {
            item.replace("%H", m_bundle->helpers().chopped(1));
            item.replace("%S", m_bundle->script());
        }
        return list;
    }

    // Runs the tool in the test's namespace with the marks resolved. The tests call it as
    // this->run because they name their result "run" too, which hides the method.
    ToolRun run(const QStringList& arguments, QStringList options = {}) const
    {
        return m_bundle->run(expand(arguments), options << "--netns" << m_namespace->name());
    }

    // Arguments that name a handed descriptor, as the rows mark them.
    static QStringList handedAsMarked(QStringList arguments)
    {
        // The number of a handed descriptor is not part of what is tested, so "/dev/fd/5" becomes
        // "%FD" and equals the row's mark. The pattern covers the whole argument; "/dev/fd/5x"
        // stays as it is and the comparison fails.
        static const QRegularExpression descriptor("^/dev/fd/[0-9]+$");
        for (QString& argument : arguments) {
            if (descriptor.match(argument).hasMatch())
                argument = Handed;
        }
        return arguments;
    }

    // What the recording engine read from a handed "/dev/fd/<n>".
    QByteArray handed(const QString& engine, const QString& path) const
    {
        // Failures come back as text in angle brackets and not as an empty array, so they cannot
        // pass for an empty file and the failed comparison tells which of the two happened.
        if (!path.startsWith("/dev/fd/"))
            return "<not handed: " + path.toUtf8() + ">";
        // "/dev/fd/" is eight characters long: "/dev/fd/5" read by wg is found in records/wg.fd5.
        QFile file(m_bundle->path() + "/records/" + engine + ".fd" + path.mid(8));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<not open>");
    }

private slots:
    void initTestCase()
    {
        // Skipping here skips the whole class; the pointers stay null and cleanupTestCase has
        // nothing to free.
        if (!isRoot())
            QSKIP("needs root: runs the set-uid Kalvix and makes a network namespace");
        m_bundle = new FakeBundle(FakeBundle::Recorders);
        QVERIFY2(m_bundle->isValid(), qPrintable(m_bundle->error()));
        // Record only: the stand-ins change nothing in this namespace.
        m_namespace = new TestNamespace("cmd", false);
        QVERIFY2(m_namespace->isValid(), qPrintable(m_namespace->error()));

        // 7505 is the management port of the OpenVPN rows, 7001 and 7002 are the two ports of the
        // OpenConnect rows. A new row that is meant to start an engine on another port needs that
        // port here as well.
        for (quint16 port : {7505, 7001, 7002}) {
            // Put into the list before it is tested, so that cleanupTestCase frees it even if
            // listening fails.
            m_listeners << new QTcpServer;
            QVERIFY(m_namespace->listenInside(*m_listeners.last(), port));
        }

        m_files = new QTemporaryDir;
        m_secret = new QTemporaryDir;
        // QTemporaryDir makes directories that only their owner can enter. This one is opened so
        // that nobody can read the files in it; m_secret is left closed, which keeps nobody from
        // its files whatever their own modes are.
        QCOMPARE(::chmod(QFile::encodeName(m_files->path()).constData(), 0755), 0);
        const QString t = m_files->path();
        // The certificate is named relative to the configuration, while openvpn is started with
        // "--cd /". It is found only because the tool looks beside the configuration and hands
        // over a copy, which handedCopies checks.
        writeFile(t + "/client.ovpn", "client\ndev tun\nca ca.crt\n");
        writeFile(t + "/ca.crt", "certificate\n");
        writeFile(t + "/tc.key", "tls-crypt key\n");
        writeFile(t + "/ta.key", "tls-auth key\n");
        writeFile(t + "/wg.conf", "[Interface]\n");
        // Readable by root alone, which is enough for the row that uses it, as that row runs as
        // root.
        writeFile(t + "/private.key", "key\n", 0600);
        writeFile(t + "/psk", "psk\n");
        // Used to show that an empty preshared key counts as none. The file "none", which other
        // rows name, is deliberately not made here.
        writeFile(t + "/empty", "");
        writeFile(t + "/rules.conf", "block out on en0\npass out from any to 127.0.0.1/8\n");
        // The link leads to a regular file that anybody can read, so a refusal of it can only be
        // due to the link.
        QVERIFY(QFile::link(t + "/psk", t + "/psk-link"));
        // The loader names the rules by their path. The tool has to replace that path by a copy as
        // well, or pfctl would open the caller's file itself.
        writeFile(t + "/loader.conf", "include \"/etc/pf.conf\"\nanchor \"halvoren\"\nload anchor \"halvoren\" from \""
                                           + (t + "/rules.conf").toUtf8() + "\"\n");
        // Files that exist but that nobody cannot reach, for callerRights.
        writeFile(m_secret->path() + "/client.ovpn", "client\n");
        writeFile(m_secret->path() + "/key", "key\n");
    }

    void cleanupTestCase()
    {
        // The listeners go first, while the namespace they listen in still exists.
        qDeleteAll(m_listeners);
        delete m_secret;
        delete m_files;
        delete m_namespace;
        delete m_bundle;
    }

    // Runs after initTestCase, so the directory that the rows are built with exists by then.
    void argumentVector_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("expected");
        // In the OpenVPN rows a count stands before the remotes and tells where they end: with
        // "3", three addresses are taken and "1.2" and "1400" are left for the TLS version and the
        // MTU. An MTU of "0" or "-1" gives no --tun-mtu, and "xormask" with an empty mask gives no
        // --scramble.
        for (const Row& row : rows(m_files->path()))
            QTest::newRow(row.name) << row.arguments << row.program << row.expected;
    }

    // Checks a row in one of two ways: an engine of the bundle by the records it leaves, a system
    // program by the calls noted in the namespace. In both the path, the arguments and the empty
    // environment must match, and the program's status must come back as the tool's own.
    void argumentVector()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, program);
        QFETCH(QStringList, expected);
        // Both places are emptied, so what is found afterwards comes from this run.
        m_bundle->clearRecords();
        m_namespace->clearState();
        const ToolRun run = this->run(arguments);
        QVERIFY(run.finished);
        if (program.startsWith('@')) {
            const QString engine = program.mid(1);
            // The recorder's own status, passed through by the tool.
            QCOMPARE(run.exitCode, 7);
            // The recorded vector begins with the program's path, hence the path in front of the
            // expected list. The expected list is expanded too, since the OpenConnect rows name
            // the script by %S.
            QCOMPARE(handedAsMarked(m_bundle->recordedArguments(engine)), QStringList{m_bundle->helpers() + engine} + expand(expected));
            QCOMPARE(m_bundle->recordedEnvironment(engine), QStringList());
        } else {
            const QList<QStringList> calls = m_namespace->calls();
            // Exactly one call: the tool must neither try first nor repeat.
            QCOMPARE(calls.size(), 1);
            // A noted call holds the exit status, the size of the environment and then the vector,
            // so the vector begins at index 2. These rows expect neither %H nor %S, so their list
            // needs no expanding.
            QCOMPARE(handedAsMarked(calls[0].mid(2)), QStringList{systemRoot() + StandinPaths.value(program)} + expected);
            QCOMPARE(calls[0][1], QString("0")); // environment size
            // The status that the program noted for itself must be the one the tool ends with.
            QCOMPARE(QString::number(run.exitCode), calls[0][0]);
        }
    }

    // What the programs read through the handed descriptors is what the
    // caller's files held when the tool read them; the configuration of
    // openvpn is the checked copy, naming its files by their copies too.
    void handedCopies()
    {
        const QString t = m_files->path();
        m_bundle->clearRecords();
        ToolRun run = this->run({"SetWireGuardConfFile", "%H/wg", "utun4", t + "/wg.conf"});
        QCOMPARE(run.exitCode, 7);
        QCOMPARE(handed("wg", m_bundle->recordedArguments("wg").last()), QByteArray("[Interface]\n"));
        run = this->run({"SetWireGuardPeer", "%H/wg", "utun4", PeerKey, t + "/psk", "0.0.0.0/0", "198.51.100.2", "51820", "25"});
        // Index 6 counts from the program's path: wg, set, utun4, peer, the key, "preshared-key"
        // and then the handed file.
        QCOMPARE(handed("wg", m_bundle->recordedArguments("wg").at(6)), QByteArray("psk\n"));

        // This call hands over four files: the configuration, the certificate it names and the two
        // keys. The count of open descriptors further down rests on that.
        run = this->run({"OpenVPN", "%H/openvpn", t, "client.ovpn", "7505", "false", "false", "AES-256-GCM", "", "tc.key", "ta.key",
                         "", "", "direct", "", "1", "false", "0", "1.2", "0"});
        QCOMPARE(run.exitCode, 7);
        const QStringList arguments = m_bundle->recordedArguments("openvpn");
        // The value stands right after its option. Were the option missing, indexOf would give -1
        // and the program's own path would be taken, for which handed() answers "<not handed:
        // ...>".
        const QByteArray config = handed("openvpn", arguments.at(arguments.indexOf("--config") + 1));
        const QList<QByteArray> lines = config.split('\n');
        // Three lines and the empty piece after the last line feed: the copy has neither gained
        // nor lost a line.
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines.mid(0, 2), (QList<QByteArray>{"client", "dev tun"}));
        QVERIFY2(lines[2].startsWith("ca /dev/fd/"), config.constData());
        // The three characters dropped are "ca ", so what is left is the path that openvpn would
        // open.
        QCOMPARE(handed("openvpn", QString::fromUtf8(lines[2].mid(3))), QByteArray("certificate\n"));
        QCOMPARE(handed("openvpn", arguments.at(arguments.indexOf("--tls-crypt") + 1)), QByteArray("tls-crypt key\n"));
        QCOMPARE(handed("openvpn", arguments.at(arguments.indexOf("--tls-auth") + 1)), QByteArray("tls-auth key\n"));
        // Only the handed files are open beside the standard streams.
        QCOMPARE(m_bundle->recordedInfo("openvpn").value("fds").split(',').size(), 3 + 4);

        m_namespace->clearState();
        run = this->run({"ApplyFireWallRules", "halvoren", t + "/loader.conf"});
        QCOMPARE(run.exitCode, 0);
        // The anchor holds the text of rules.conf although pfctl was given another path for it, so
        // the copy of the inner file is complete as well.
        QCOMPARE(m_namespace->stateFile("pf.anchor.halvoren"), QByteArray("block out on en0\npass out from any to 127.0.0.1/8\n"));
        // Only the beginning is compared, because the descriptor's number follows.
        QVERIFY(m_namespace->stateFile("pf.ruleset").startsWith("include \"/etc/pf.conf\"\nanchor \"halvoren\"\n"
                                                                 "load anchor \"halvoren\" from \"/dev/fd/"));
    }

    // The host route's trace, then route's own answer.
    void hostRouteTrace()
    {
        m_namespace->clearState();
        const ToolRun run = this->run({"ProtectHost", "203.0.113.7", "192.168.1.1"});
        // The first line comes from the tool, the second from route. This order also shows that
        // the tool's text is out before route takes its place.
        QCOMPARE(run.out, QByteArray("hostroute\nadd host 203.0.113.7: gateway 192.168.1.1\n"));
        // The trace on standard error gives route's arguments one to a line, without the program's
        // path. The address already has its "/32" there.
        QCOMPARE(run.err, QByteArray("add\n203.0.113.7/32\n192.168.1.1\n"));
        QCOMPARE(run.exitCode, 0);
    }

    void removeWireGuardInterface()
    {
        QDir().mkpath("/var/run/wireguard");
        // The process number keeps the name apart from a real interface and from another run of
        // this test, as /var/run is shared with the machine.
        const QString name = QString("kxrm%1").arg(::getpid());
        const QString socket = "/var/run/wireguard/" + name + ".sock";
        // A plain file will do: the tool has it removed by name.
        writeFile(socket, "");
        ToolRun run = this->run({"RemoveWireGuardInterface", name});
        QCOMPARE(run.exitCode, 0);
        QVERIFY(!QFile::exists(socket));
        // rm's own answer names its path and the one argument it was given.
        run = this->run({"RemoveWireGuardInterface", name});
        // The status is rm's. It also shows that rm is run without "-f", which would make a
        // missing file a silent success.
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.err, (systemRoot() + "/bin/rm: cannot remove '" + socket).toUtf8()
                              + "': No such file or directory\n");
    }

    void refusedArguments_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        const QString t = m_files->path();
        // The seven words up to the cipher. The rows add cipher, digest, tls-crypt and tls-auth
        // key, scramble word and mask, proxy protocol, address and port, a flag, the number of
        // remotes, the remotes, the TLS version and the MTU.
        const QStringList openVpnHead = {"OpenVPN", "%H/openvpn", t, "client.ovpn", "7505", "false", "false"};
        QTest::newRow("dns option") << QStringList{"SetNameServers", "Wi-Fi", "10.0.0.1", "--x"}
                                    << "IllegalArgumentException: <dns1> [dns2] [...]=--x";
        // "empty" is a word of its own that is accepted only when it is the single server.
        QTest::newRow("empty among servers") << QStringList{"SetNameServers", "Wi-Fi", "empty", "10.0.0.1"}
                                             << "IllegalArgumentException: <dns1> [dns2] [...]=empty";
        // Service names may hold blanks, as "Thunderbolt Bridge" does, but must not begin with a
        // dash, or networksetup would take the name for one of its options.
        QTest::newRow("service option") << QStringList{"CheckInterfaceState", "-listallnetworkservices"}
                                        << "IllegalArgumentException: InterfaceName=-listallnetworkservices";
        QTest::newRow("interface name") << QStringList{"SetIPv4Address", "utun5;x", "10.8.0.2", "255.255.255.255", "10.8.0.1"}
                                        << "IllegalArgumentException: interface_name=utun5;x";
        // The IPv4 mask must be written as an address; a prefix length belongs to SetIPv6Address,
        // where it ends at 128.
        QTest::newRow("mask as address") << QStringList{"SetIPv4Address", "utun5", "10.8.0.2", "32", "10.8.0.1"}
                                         << "IllegalArgumentException: mask=32";
        QTest::newRow("prefix 129") << QStringList{"SetIPv6Address", "utun5", "fd00::2", "129"}
                                    << "IllegalArgumentException: mask_in_integer=129";
        QTest::newRow("mtu 20") << QStringList{"setInterfaceMtu", "utun5", "20"} << "IllegalArgumentException: mtu=20";
        QTest::newRow("gateway option") << QStringList{"ProtectHost", "203.0.113.7", "-blackhole"}
                                        << "IllegalArgumentException: Gateway=-blackhole";
        QTest::newRow("IPv6 host as IPv4") << QStringList{"ReleaseHost", "fd00::1"} << "IllegalArgumentException: IPAddress=fd00::1";
        QTest::newRow("route interface option") << QStringList{"Add4SplittedRouteToInterface", "-x", "1"}
                                                << "IllegalArgumentException: interface_name=-x";
        // A port ends at 65535.
        QTest::newRow("endpoint port") << QStringList{"SetWireGuardPeer", "%H/wg", "utun4", PeerKey, "", "", "198.51.100.2", "70000", "25"}
                                       << "IllegalArgumentException: endpoint_port=70000";
        // 0 is accepted by the "peer, empty preshared key" row of argumentVector, so the refusal
        // is about the sign.
        QTest::newRow("keep-alive") << QStringList{"SetWireGuardPeer", "%H/wg", "utun4", PeerKey, "", "", "198.51.100.2", "51820", "-1"}
                                    << "IllegalArgumentException: keepAlive=-1";
        QTest::newRow("allowed ips") << QStringList{"SetWireGuardPeer", "%H/wg", "utun4", PeerKey, "", "x", "198.51.100.2", "51820", "1"}
                                     << "IllegalArgumentException: allowed_ips=x";
        QTest::newRow("peer key") << QStringList{"RemoveWireGuardPeer", "%H/wg", "utun4", "--help"}
                                  << "IllegalArgumentException: peer_public_key=--help";
        // The endpoint must be an address, so wg is never made to look up a name.
        QTest::newRow("endpoint name") << QStringList{"SetWireGuardPeer", "%H/wg", "utun4", PeerKey, "", "", "vpn.example", "51820", "1"}
                                       << "IllegalArgumentException: endpoint_ip=vpn.example";
        // A path that is not absolute is an error, unlike an absolute one to a missing file, for
        // which the peer is set without the key.
        QTest::newRow("relative preshared key") << QStringList{"SetWireGuardPeer", "%H/wg", "utun4", PeerKey, "-psk", "", "198.51.100.2", "51820", "1"}
                                                << "IllegalArgumentException: preshared_key_file_path=-psk";
        // The name becomes part of the path of a socket to be removed, so a slash in it could lead
        // rm to a file outside /var/run/wireguard.
        QTest::newRow("socket name with slash") << QStringList{"RemoveWireGuardInterface", "../../etc/x"}
                                                << "IllegalArgumentException: interface_name=../../etc/x";
        // The private key is required. A missing file is refused here, where the preshared key of
        // a peer would be left out.
        QTest::newRow("no such key file") << QStringList{"SetWireGuardPrivateKey", "%H/wg", "utun4", t + "/none"}
                                          << "IllegalArgumentException: private_key_file_path=" + t + "/none";
        QTest::newRow("key directory") << QStringList{"SetWireGuardPrivateKey", "%H/wg", "utun4", t}
                                       << "IllegalArgumentException: private_key_file_path=" + t;
        QTest::newRow("key through a link") << QStringList{"SetWireGuardPrivateKey", "%H/wg", "utun4", t + "/psk-link"}
                                            << "IllegalArgumentException: private_key_file_path=" + t + "/psk-link";
        QTest::newRow("configuration through a link") << QStringList{"SetWireGuardConfFile", "%H/wg", "utun4", t + "/psk-link"}
                                                      << "IllegalArgumentException: conf_file_path=" + t + "/psk-link";
        QTest::newRow("rules through a link") << QStringList{"ApplyFireWallRules", "halvoren", t + "/psk-link"}
                                              << "IllegalArgumentException: pf_conf_file_path=" + t + "/psk-link";
        QTest::newRow("relative rules") << QStringList{"ApplyFireWallRules", "halvoren", "loader.conf"}
                                        << "IllegalArgumentException: pf_conf_file_path=loader.conf";
        QTest::newRow("anchor option") << QStringList{"ResetFireWallRules", "-a"} << "IllegalArgumentException: pf_anchor=-a";
        // A missing argument has a message of its own, which gives the argument's name but no
        // value.
        QTest::newRow("missing rules file") << QStringList{"ApplyFireWallRules", "halvoren"}
                                            << "Missing argument: pf_conf_file_path";
        QTest::newRow("server scheme") << QStringList{"OpenConnect", "%H/openconnect", "http://vpn.example/", "true", "1", "2", "%S", "false", "3"}
                                       << "IllegalArgumentException: server=http://vpn.example/";
        // Port 0 fails while the arguments are read. The "2" after it has no listener either, but
        // the report does not get that far.
        QTest::newRow("command port") << QStringList{"OpenConnect", "%H/openconnect", "https://vpn.example/", "true", "0", "2", "%S", "false", "3"}
                                      << "IllegalArgumentException: cmd_fd_port=0";
        QTest::newRow("reconnect time-out") << QStringList{"OpenConnect", "%H/openconnect", "https://vpn.example/", "true", "1", "2", "%S", "false", "-3"}
                                            << "IllegalArgumentException: reconnect_timeout=-3";
        QTest::newRow("cipher option") << openVpnHead + QStringList{"--plugin", "", "", "", "", "", "direct", "", "1", "false", "0", "1.2", "0"}
                                       << "IllegalArgumentException: cipher=--plugin";
        // The count promises one remote, so "--up" is read as an address and refused and does not
        // become an option of openvpn.
        QTest::newRow("remote option") << openVpnHead + QStringList{"AES-256-GCM", "", "", "", "", "", "direct", "", "1", "false", "1", "--up", "1.2", "0"}
                                       << "IllegalArgumentException: remote=--up";
        // The protocol words are compared with their case, unlike the flags, where "TRUE" is
        // accepted.
        QTest::newRow("proxy protocol") << openVpnHead + QStringList{"AES-256-GCM", "", "", "", "", "", "HTTP", "proxy.example", "1", "false", "0", "1.2", "0"}
                                        << "IllegalArgumentException: ProxyProtocol=HTTP";
        // A proxy address is an IP address or a host name; only the direct
        // form goes without one.
        QTest::newRow("proxy address option") << openVpnHead + QStringList{"AES-256-GCM", "", "", "", "", "", "http", "-oProxyCommand", "8080", "false", "0", "1.2", "0"}
                                              << "IllegalArgumentException: ProxyAddress=-oProxyCommand";
        // A host name is tested label by label: the name begins well, but its second label begins
        // with a dash.
        QTest::newRow("proxy address label option") << openVpnHead + QStringList{"AES-256-GCM", "", "", "", "", "", "socks5", "proxy.-x", "1080", "false", "0", "1.2", "0"}
                                                    << "IllegalArgumentException: ProxyAddress=proxy.-x";
        QTest::newRow("proxy address blank") << openVpnHead + QStringList{"AES-256-GCM", "", "", "", "", "", "socks5", "proxy --up", "1080", "false", "0", "1.2", "0"}
                                             << "IllegalArgumentException: ProxyAddress=proxy --up";
        QTest::newRow("proxy address control") << openVpnHead + QStringList{"AES-256-GCM", "", "", "", "", "", "http", "proxy\tx", "8080", "false", "0", "1.2", "0"}
                                               << "IllegalArgumentException: ProxyAddress=proxy\tx";
        QTest::newRow("proxy address empty") << openVpnHead + QStringList{"AES-256-GCM", "", "", "", "", "", "http", "", "8080", "false", "0", "1.2", "0"}
                                             << "IllegalArgumentException: ProxyAddress=";
        // The direct form passes no proxy on, yet an address given with it is still tested, and so
        // is the port in the next row. That is why the direct rows carry "1" as their port.
        QTest::newRow("proxy address with direct") << openVpnHead + QStringList{"AES-256-GCM", "", "", "", "", "", "direct", "-x", "1", "false", "0", "1.2", "0"}
                                                   << "IllegalArgumentException: ProxyAddress=-x";
        QTest::newRow("proxy port with direct") << openVpnHead + QStringList{"AES-256-GCM", "", "", "", "", "", "direct", "", "0", "false", "0", "1.2", "0"}
                                                << "IllegalArgumentException: ProxyPort=0";
        // The list stops right after the bad port. Arguments are read in order, so the port is
        // reported and not the missing ones behind it.
        QTest::newRow("management port first") << QStringList{"OpenVPN", "%H/openvpn", t, "client.ovpn", "abc"}
                                               << "IllegalArgumentException: ManagementPort=abc";
        // Two remotes are announced and one is given. The end of the list is reported as a missing
        // remote.
        QTest::newRow("remote count short") << openVpnHead + QStringList{"AES-256-GCM", "", "", "", "", "", "direct", "", "1", "false", "2", "198.51.100.1"}
                                            << "Missing argument: remote";
        // The key's name is relative, like that of tc.key in the good rows, and the message
        // repeats it as it was given.
        QTest::newRow("tls-crypt key missing") << openVpnHead + QStringList{"AES-256-GCM", "", "none.key", "", "", "", "direct", "", "1", "false", "0", "1.2", "0"}
                                               << "IllegalArgumentException: tlscrypt=none.key";
        QTest::newRow("ping host option") << QStringList{"LatencyCheck", "-f", "1000"} << "IllegalArgumentException: host=-f";
    }

    // Checks the refusal and also that nothing was started: neither a system program in the
    // namespace nor an engine in the bundle may have left a trace.
    void refusedArguments()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        m_bundle->clearRecords();
        m_namespace->clearState();
        const ToolRun run = this->run(arguments);
        QCOMPARE(run.exitCode, 255);
        QCOMPARE(run.out, QByteArray());
        // Just the end is compared. The beginning repeats the whole command line, and its form is
        // covered by the reports test of TestKalvixCaller.
        QVERIFY2(run.err.endsWith(", error message: " + expand({message}).first().toUtf8() + "\n"), run.err.constData());
        QVERIFY(m_namespace->calls().isEmpty());
        QVERIFY(QDir(m_bundle->path() + "/records").isEmpty());
    }

    // The numbers can be read but name no part: quarters go from 1 to 4, halves from 1 to 2. Both
    // ends are tried, and a negative number, which must not be used to count backwards.
    void indexOutOfRange_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("quarter 0") << QStringList{"Add4SplittedRouteToGateway", "10.0.0.1", "0"};
        QTest::newRow("quarter 5") << QStringList{"Remove4SplittedRoute", "5"};
        QTest::newRow("quarter -1") << QStringList{"Add4SplittedIPv6RouteToInterface", "utun3", "-1"};
        QTest::newRow("half 3") << QStringList{"AddSimpleSplittedRouteToBlackhole", "3"};
        QTest::newRow("IPv6 half 0") << QStringList{"RemoveSimpleSplittedIPV6RouteToUnreachable", "0"};
    }

    void indexOutOfRange()
    {
        QFETCH(QStringList, arguments);
        m_namespace->clearState();
        const ToolRun run = this->run(arguments);
        QCOMPARE(run.exitCode, 255);
        QCOMPARE(run.out, QByteArray());
        // Unlike other bad arguments, an index out of range gives status 255 without a word. A
        // caller can tell the failure by the status alone.
        QCOMPARE(run.err, QByteArray());
        QVERIFY(m_namespace->calls().isEmpty());
    }

    // Programs the tool starts must lie in its own directory, and they and
    // every directory above them must be root's and writable by nobody else.
    void programPaths_data()
    {
        // Code 404 is for the program, 405 for openconnect's script, and the word in front names
        // the engine. These refusals end with status 10, not with the 255 of a bad argument.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("err");
        QTest::newRow("wg of the system") << QStringList{"GetWireGuardTransferInfo", "/usr/bin/wg", "utun4"}
                                          << QByteArray("WireGuard: Err 404\n");
        QTest::newRow("wg not found") << QStringList{"GetWireGuardTransferInfo", "", "utun4"} << QByteArray("WireGuard: Err 404\n");
        // The text begins with the right directory, but the path leads elsewhere. It has to be
        // resolved before it is compared.
        QTest::newRow("climbing out") << QStringList{"AddWireGuardInterface", "%H/../../../../../../usr/bin/wireguard-go", "utun4"}
                                      << QByteArray("WireGuard: Err 404\n");
        QTest::newRow("link out of the bundle") << QStringList{"GetWireGuardTransferInfo", "%H/linked", "utun4"}
                                                << QByteArray("WireGuard: Err 404\n");
        // This file lies in the right directory and is refused for its mode alone, 0775.
        QTest::newRow("writable by the group") << QStringList{"GetWireGuardTransferInfo", "%H/writable", "utun4"}
                                               << QByteArray("WireGuard: Err 404\n");
        QTest::newRow("openvpn of the system")
            << QStringList{"OpenVPN", "/usr/sbin/openvpn", m_files->path(), "client.ovpn", "7505", "false", "false", "AES-256-GCM", "", "",
                           "", "", "", "direct", "", "1", "false", "0", "1.2", "0"}
            << QByteArray("OpenVpn: Err 404\n");
        // Before any file the caller names is looked at.
        QTest::newRow("openvpn of the system, configuration refused")
            << QStringList{"OpenVPN", "/usr/sbin/openvpn", m_files->path(), "absent.ovpn", "7505", "false", "false", "AES-256-GCM", "", "",
                           "", "", "", "direct", "", "1", "false", "0", "1.2", "0"}
            << QByteArray("OpenVpn: Err 404\n");
        QTest::newRow("wg of the system, file refused") << QStringList{"SetWireGuardConfFile", "/usr/bin/wg", "utun4", m_files->path() + "/none"}
                                                        << QByteArray("WireGuard: Err 404\n");
        QTest::newRow("openconnect of the system")
            << QStringList{"OpenConnect", "/usr/sbin/openconnect", "https://vpn.example/", "true", "1", "2", "%S", "false", "3"}
            << QByteArray("OpenConnect: Err 404\n");
        // Lying in Helpers is enough for a program but not for the script.
        QTest::newRow("script among the helpers")
            << QStringList{"OpenConnect", "%H/openconnect", "https://vpn.example/", "true", "1", "2", "%H/openvpn", "false", "3"}
            << QByteArray("OpenConnect: Err 405\n");
        // The program is tested before the script: both are wrong, and 404 is reported.
        QTest::newRow("both wrong")
            << QStringList{"OpenConnect", "/usr/sbin/openconnect", "https://vpn.example/", "true", "1", "2", "/bin/sh", "false", "3"}
            << QByteArray("OpenConnect: Err 404\n");
    }

    void programPaths()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, err);
        // This function runs once for each row, and QFile::link does not replace an existing file,
        // so the link of the row before is removed first.
        QFile::remove(m_bundle->helpers() + "linked");
        QVERIFY(QFile::link("/usr/bin/wg", m_bundle->helpers() + "linked"));
        QVERIFY(m_bundle->installHelper(KALVIX_TEST_RECORDER, "writable"));
        // The mode is set after installing, so that the group's write bit is the one thing that
        // differs from a good helper.
        QCOMPARE(::chmod(QFile::encodeName(m_bundle->helpers() + "writable").constData(), 0775), 0);
        m_bundle->clearRecords();
        const ToolRun run = this->run(arguments);
        QCOMPARE(run.err, err);
        QCOMPARE(run.out, QByteArray());
        QCOMPARE(run.exitCode, 10);
        // The refusal must come before the start: a recorder that had run would have left a file
        // here.
        QVERIFY(QDir(m_bundle->path() + "/records").isEmpty());
    }

    // Files a caller names are opened with the caller's identity: what
    // nobody cannot read is refused, or, for the preshared key, left out.
    void callerRights()
    {
        const QString secret = m_secret->path();
        const QString openSecret = secret + "/key";
        const QStringList asNobody = {"--as-nobody"};
        // No interface taken by an earlier root run stands in the way.
        m_namespace->clearState();

        ToolRun run = this->run({"SetWireGuardPrivateKey", "%H/wg", "utun4", openSecret}, asNobody);
        QCOMPARE(run.exitCode, 255);
        QVERIFY(run.err.endsWith("IllegalArgumentException: private_key_file_path=" + openSecret.toUtf8() + "\n"));
        // The same call as root succeeds, which shows that the refusal above was due to the
        // caller's rights and not to the file.
        run = this->run({"SetWireGuardPrivateKey", "%H/wg", "utun4", openSecret});
        QCOMPARE(run.exitCode, 7); // root may

        // The tool runs with root's effective identity and could read this file itself. It must
        // not do so for nobody.
        run = this->run({"SetWireGuardConfFile", "%H/wg", "utun4", "/etc/shadow"}, asNobody);
        QVERIFY(run.err.endsWith("IllegalArgumentException: conf_file_path=/etc/shadow\n"));

        run = this->run({"ApplyFireWallRules", "halvoren", openSecret}, asNobody);
        QVERIFY(run.err.endsWith("IllegalArgumentException: pf_conf_file_path=" + openSecret.toUtf8() + "\n"));

        run = this->run({"OpenVPN", "%H/openvpn", secret, "client.ovpn", "7505", "false", "false", "AES-256-GCM", "", "", "",
                         "", "", "direct", "", "1", "false", "0", "1.2", "0"},
                        asNobody);
        // The message gives the configuration's name as the caller wrote it, without its
        // directory.
        QVERIFY(run.err.endsWith("IllegalArgumentException: configFile=client.ovpn\n"));

        // The recorded arguments are searched for something absent, so what earlier calls left
        // must go first.
        m_bundle->clearRecords();
        run = this->run({"SetWireGuardPeer", "%H/wg", "utun4", PeerKey, openSecret, "0.0.0.0/0", "198.51.100.2", "51820", "25"},
                        asNobody);
        // wg was started in spite of the unreadable key. The peer is set without it, just as with
        // a missing file.
        QCOMPARE(run.exitCode, 7);
        QVERIFY(!m_bundle->recordedArguments("wg").contains("preshared-key"));
        // Readable by nobody: the key is passed.
        run = this->run({"SetWireGuardPeer", "%H/wg", "utun4", PeerKey, m_files->path() + "/psk", "0.0.0.0/0",
                         "198.51.100.2", "51820", "25"},
                        asNobody);
        QVERIFY(m_bundle->recordedArguments("wg").contains("preshared-key"));
    }

    // The bundle's openconnect, started through the tool, first connects to
    // the application's command port.
    void openConnectEngine()
    {
        // The built engine takes the place of the recorder, in the bundle's own Helpers, since the
        // tool starts programs from nowhere else.
        QVERIFY(m_bundle->installHelper(builtBundle() + "/Contents/Helpers/openconnect", "openconnect"));
        // Declared before the process object, so it runs after that is gone and the recorder is
        // put back on each way out of the function.
        const auto restore = qScopeGuard([this] { m_bundle->installHelper(KALVIX_TEST_RECORDER, "openconnect"); });
        QTcpServer command;
        QTcpServer status;
        // No port is named here; the numbers are read back with serverPort() and given to the
        // tool. Both must be listening before it starts, as an engine is started only for ports
        // its caller listens on.
        QVERIFY(m_namespace->listenInside(command) && m_namespace->listenInside(status));
        const QString pidFile = m_bundle->root() + "/openconnect.pid";
        // Started and not waited for, because the test must take the connection while the engine
        // is running.
        QScopedPointer<QProcess> process(m_bundle->start(
            expand({"OpenConnect", "%H/openconnect", "https://vpn.example:443/", "true", QString::number(command.serverPort()),
                    QString::number(status.serverPort()), "%S", "true", "30"}),
            {"--netns", m_namespace->name(), "--pid-file", pidFile}));
        // The result is kept and tested at the end. Failing here would leave the engine running.
        const bool connected = command.waitForNewConnection(15000);
        QFile file(pidFile);
        // The engine is not expected to end by itself. The tool replaces itself by the engine and
        // so keeps its process number, which makes the number in the file the engine's.
        if (file.open(QIODevice::ReadOnly))
            ::kill(pid_t(file.readAll().trimmed().toInt()), SIGKILL);
        QVERIFY(process->waitForFinished(15000));
        // Tested after the process has ended, so that its whole error output can be shown if no
        // connection came.
        QVERIFY2(connected, process->readAllStandardError().constData());
    }
};

HALVOREN_TEST_MAIN(TestKalvixCommands)
#include "tst_kalvixcommands.moc"
