// The classes of the helper tool on their own: hashing, the caller proof with
// a fixed clock, the path tests, the argument checks, the openvpn
// configuration check, route arguments, the readers of the command line and
// the ICMP reply decoding.

#include "support/testsupport.h"

#include "buildkeys.h"
#include "helper-tool/argumentcheck.h"
#include "helper-tool/commandfactory.h"
#include "helper-tool/exceptions.h"
#include "helper-tool/macosxlatencycheckimpl.h"
#include "helper-tool/openvpnconfigcheck.h"
#include "helper-tool/prepareroutearguments.h"
#include "helper-tool/securitycheck.h"
#include "helper-tool/sha256.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <cstring>
#include <functional>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qint64 Now = 1700000000000;

QByteArray proofDigest(const QByteArray& stampText)
{
    return QCryptographicHash::hash(stampText + QByteArray::fromHex(HALVOREN_CALLER_SECRET_HEX),
                                    QCryptographicHash::Sha256)
        .toHex();
}

// Everything a function writes to standard output while it runs.
QByteArray capturedStdout(const std::function<void()>& work)
{
    fflush(stdout);
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return "<no pipe>";
    const int saved = dup(STDOUT_FILENO);
    dup2(pipeFds[1], STDOUT_FILENO);
    close(pipeFds[1]);
    work();
    dup2(saved, STDOUT_FILENO);
    close(saved);
    QByteArray text;
    char buffer[512];
    ssize_t got;
    while ((got = read(pipeFds[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, got);
    close(pipeFds[0]);
    return text;
}

// An IPv4 datagram holding an ICMP message: 20-byte header with the TTL,
// then type, code, checksum, identifier, sequence and the time-stamp.
QByteArray datagram(quint8 type, quint16 identifier, quint16 sequence, quint64 stamp, quint8 ttl)
{
    QByteArray packet(20 + sizeof(ICMPHeader), '\0');
    packet[0] = char(0x45);
    packet[8] = char(ttl);
    ICMPHeader header = {};
    header.type = type;
    header.identifier = identifier;
    header.sequence = sequence;
    header.timestamp = stamp;
    std::memcpy(packet.data() + 20, &header, sizeof header);
    return packet;
}

CommandFactory factoryOf(const QStringList& arguments, std::vector<QByteArray>& storage,
                         std::vector<char*>& argv)
{
    storage.clear();
    argv.clear();
    storage.push_back("Kalvix");
    storage.push_back("Word");
    for (const QString& argument : arguments)
        storage.push_back(argument.toUtf8());
    for (QByteArray& item : storage)
        argv.push_back(item.data());
    return CommandFactory(int(argv.size()), argv.data());
}

} // namespace

class TestKalvixUnits : public QObject
{
    Q_OBJECT

private slots:
    void rootOwnershipThroughout()
    {
        if (::geteuid() != 0) {
            QSKIP("Needs root: the files must be owned by root");
        }
        QTemporaryDir base;
        QVERIFY(base.isValid());
        const QByteArray dir = QFile::encodeName(base.path());
        const QByteArray file = dir + "/engine";
        QFile(QString::fromLocal8Bit(file)).open(QIODevice::WriteOnly);
        QCOMPARE(::chmod(file.constData(), 0755), 0);
        QCOMPARE(::chmod(dir.constData(), 0755), 0);
        QVERIFY(SecurityCheck::ownedByRootThroughout(file.toStdString()));

        QCOMPARE(::chmod(file.constData(), 0775), 0);
        QVERIFY(!SecurityCheck::ownedByRootThroughout(file.toStdString()));
        QCOMPARE(::chmod(file.constData(), 01777), 0); // sticky does not excuse the file
        QVERIFY(!SecurityCheck::ownedByRootThroughout(file.toStdString()));
        QCOMPARE(::chmod(file.constData(), 0755), 0);

        // A directory writable by all passes only with its sticky bit.
        QCOMPARE(::chmod(dir.constData(), 0777), 0);
        QVERIFY(!SecurityCheck::ownedByRootThroughout(file.toStdString()));
        QCOMPARE(::chmod(dir.constData(), 01777), 0);
        QVERIFY(SecurityCheck::ownedByRootThroughout(file.toStdString()));

        // Not owned by root anywhere on the way.
        QCOMPARE(::chmod(dir.constData(), 0755), 0);
        QCOMPARE(::chown(file.constData(), 65534, 65534), 0);
        QVERIFY(!SecurityCheck::ownedByRootThroughout(file.toStdString()));
    }

    void sha256Vectors_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("digest");
        QTest::newRow("empty") << QByteArray()
                               << QByteArray("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
        QTest::newRow("abc") << QByteArray("abc")
                             << QByteArray("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
        QTest::newRow("two blocks") << QByteArray("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")
                                    << QByteArray("248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
        QTest::newRow("million a") << QByteArray(1000000, 'a')
                                   << QByteArray("cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
    }

    void sha256Vectors()
    {
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, digest);
        const std::vector<unsigned char> bytes(input.begin(), input.end());
        QCOMPARE(QByteArray::fromStdString(sha256(bytes)), digest);

        // Streamed in uneven chunks it is the same.
        SHA256 hash;
        for (qsizetype at = 0; at < input.size();) {
            const qsizetype chunk = qMin<qsizetype>(at % 97 + 1, input.size() - at);
            hash.update(reinterpret_cast<const unsigned char*>(input.constData() + at), size_t(chunk));
            at += chunk;
        }
        unsigned char out[SHA256::DigestSize];
        hash.final(out);
        QCOMPARE(QByteArray(reinterpret_cast<char*>(out), sizeof out).toHex(), digest);
    }

    // The hash of the caller proof sees the secret: what it buffered of its
    // input is gone once it is destroyed.
    void sha256WipesItsInput()
    {
        alignas(SHA256) unsigned char storage[sizeof(SHA256)];
        auto* hash = new (storage) SHA256;
        const QByteArray secret(40, char(0xA5)); // less than a block: it stays buffered
        hash->update(reinterpret_cast<const unsigned char*>(secret.constData()), size_t(secret.size()));
        QVERIFY(QByteArray(reinterpret_cast<const char*>(storage), sizeof storage).contains(secret));
        hash->~SHA256();
        QVERIFY(!QByteArray(reinterpret_cast<const char*>(storage), sizeof storage).contains(secret.left(8)));
    }

    void challenge_data()
    {
        QTest::addColumn<QByteArray>("line1");
        QTest::addColumn<QByteArray>("line2");
        QTest::addColumn<int>("code");
        const QByteArray now = QByteArray::number(Now);
        const auto stamp = [](qint64 offset) { return QByteArray::number(Now + offset); };

        QTest::newRow("fresh") << now << proofDigest(now) << 0;
        QTest::newRow("30000 ms old") << stamp(-30000) << proofDigest(stamp(-30000)) << 0;
        QTest::newRow("30001 ms old") << stamp(-30001) << proofDigest(stamp(-30001)) << 301;
        QTest::newRow("30000 ms ahead") << stamp(30000) << proofDigest(stamp(30000)) << 0;
        QTest::newRow("30001 ms ahead") << stamp(30001) << proofDigest(stamp(30001)) << 301;
        QTest::newRow("empty input") << QByteArray() << QByteArray() << 14;
        QTest::newRow("letters") << QByteArray("abc") << proofDigest(now) << 14;
        QTest::newRow("sign alone") << QByteArray("-") << proofDigest(now) << 14;
        QTest::newRow("twenty digits") << QByteArray("12345678901234567890") << QByteArray() << 15;
        QTest::newRow("above the range") << QByteArray("9223372036854775808") << QByteArray() << 15;
        // Ends of the 64-bit range must not wrap around into the window.
        QTest::newRow("lowest value") << QByteArray("-9223372036854775808")
                                      << proofDigest("-9223372036854775808") << 301;
        QTest::newRow("highest value") << QByteArray("9223372036854775807")
                                       << proofDigest("9223372036854775807") << 301;
        QTest::newRow("leading zeros, digest of the number") << "000" + now << proofDigest(now) << 0;
        QTest::newRow("leading zeros, digest of the text") << "000" + now << proofDigest("000" + now) << 302;
        QTest::newRow("trailing letters ignored") << now + "abc" << proofDigest(now) << 0;
        QTest::newRow("space and plus") << " +" + now << proofDigest(now) << 0;
        QTest::newRow("upper-case digest") << now << proofDigest(now).toUpper() << 302;
        QTest::newRow("carriage return") << now << proofDigest(now) + "\r" << 302;
        QTest::newRow("trailing space") << now << proofDigest(now) + " " << 302;
        QTest::newRow("other stamp's digest") << now << proofDigest(stamp(1)) << 302;
    }

    void challenge()
    {
        QFETCH(QByteArray, line1);
        QFETCH(QByteArray, line2);
        QFETCH(int, code);
        QCOMPARE(SecurityCheck().challengeResult(line1.toStdString(), line2.toStdString(), Now), code);
    }

    void callerPaths_data()
    {
        QTest::addColumn<QString>("myPath");
        QTest::addColumn<QString>("parentPath");
        QTest::addColumn<int>("ownCode");
        QTest::addColumn<int>("parentCode");
        const QString tool = "/Applications/X.app/Contents/Helpers/Kalvix";
        QTest::newRow("application") << tool << "/Applications/X.app/Contents/MacOS/Brellwick" << 0 << 0;
        QTest::newRow("sibling") << tool << "/Applications/X.app/Contents/MacOS/Farrowen" << 0 << 0;
        QTest::newRow("other bundle") << tool << "/Applications/Y.app/Contents/MacOS/Brellwick" << 0 << 403;
        QTest::newRow("login") << tool << "/usr/bin/login" << 0 << 402;
        // Cut by the suffix it ends with: the length of the longer suffix
        // would let a bundle one letter longer pass as this one.
        QTest::newRow("bundle one letter longer") << tool << "/Applications/X.appQ/Contents/MacOS/Farrowen" << 0 << 403;
        QTest::newRow("copy in tmp") << "/tmp/Kalvix" << "/Applications/X.app/Contents/MacOS/Brellwick" << 401 << 403;
        QTest::newRow("tool named alike") << "/Applications/X.app/Contents/Helpers/NotKalvix"
                                          << "/Applications/X.app/Contents/MacOS/Brellwick" << 401 << 403;
    }

    void callerPaths()
    {
        QFETCH(QString, myPath);
        QFETCH(QString, parentPath);
        QFETCH(int, ownCode);
        QFETCH(int, parentCode);
        const SecurityCheck check;
        QCOMPARE(check.ownPathResult(myPath.toStdString()), ownCode);
        QCOMPARE(check.parentPathResult(myPath.toStdString(), parentPath.toStdString()), parentCode);
    }

    void programPaths_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("helpersCode");
        QTest::addColumn<int>("scriptCode");
        QTest::newRow("engine") << "/Applications/X.app/Contents/Helpers/openvpn" << 0 << 405;
        QTest::newRow("neighbouring folder") << "/Applications/X.app/Contents/HelpersX/openvpn" << 404 << 405;
        QTest::newRow("climbing out") << "/Applications/X.app/Contents/Helpers/../../../../bin/sh" << 404 << 405;
        QTest::newRow("relative") << "openvpn" << 404 << 405;
        QTest::newRow("script") << "/Applications/X.app/Contents/Resources/app/bin/vpnc-script" << 404 << 0;
        QTest::newRow("script climbing out") << "/Applications/X.app/Contents/Resources/app/bin/../../../x" << 404 << 405;
        QTest::newRow("dots in a name") << "/Applications/X.app/Contents/Helpers/..wg" << 0 << 405;
    }

    void programPaths()
    {
        QFETCH(QString, path);
        QFETCH(int, helpersCode);
        QFETCH(int, scriptCode);
        const SecurityCheck check;
        const std::string tool = "/Applications/X.app/Contents/Helpers/Kalvix";
        QCOMPARE(check.helpersPathResult(tool, path.toStdString()), helpersCode);
        QCOMPARE(check.resourcesAppBinPathResult(tool, path.toStdString()), scriptCode);
    }

    void argumentKinds_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("interface") << "interface" << "utun705" << true;
        QTest::newRow("interface with dot") << "interface" << "en0.5" << true;
        QTest::newRow("interface 15 letters") << "interface" << "abcdefghijklmno" << true;
        QTest::newRow("interface 16 letters") << "interface" << "abcdefghijklmnop" << false;
        QTest::newRow("interface digit first") << "interface" << "0tun" << false;
        QTest::newRow("interface with slash") << "interface" << "a/b" << false;
        QTest::newRow("interface option") << "interface" << "-interface" << false;
        QTest::newRow("interface empty") << "interface" << "" << false;
        QTest::newRow("service with space") << "service" << "Thunderbolt Bridge" << true;
        QTest::newRow("service option") << "service" << "-listallnetworkservices" << false;
        QTest::newRow("service newline") << "service" << "Wi\nFi" << false;
        QTest::newRow("ipv4") << "ipv4" << "10.8.0.2" << true;
        QTest::newRow("ipv4 short") << "ipv4" << "10.8.0" << false;
        QTest::newRow("ipv4 given v6") << "ipv4" << "fd00::1" << false;
        QTest::newRow("ipv6") << "ipv6" << "fd00::1" << true;
        QTest::newRow("host name") << "host" << "vpn-1.example" << true;
        QTest::newRow("host option") << "host" << "-oProxyCommand" << false;
        QTest::newRow("host space") << "host" << "a b" << false;
        QTest::newRow("token cipher") << "token" << "AES-256-GCM" << true;
        QTest::newRow("token option") << "token" << "--plugin" << false;
        QTest::newRow("token space") << "token" << "AES 256" << false;
        QTest::newRow("key") << "key" << "hFrg0jyjbMGn37CQBXC6jvsB2E7iCvhWjAn8xD21SGo=" << true;
        QTest::newRow("key low bits set") << "key" << "hFrg0jyjbMGn37CQBXC6jvsB2E7iCvhWjAn8xD21SGp=" << false;
        QTest::newRow("key too short") << "key" << "hFrg0jyjbMGn37CQ=" << false;
        QTest::newRow("allowed ips") << "allowed" << "10.0.0.0/8,192.168.1.0/24,::/0" << true;
        QTest::newRow("allowed ips empty") << "allowed" << "" << true;
        QTest::newRow("allowed ips prefix 33") << "allowed" << "10.0.0.0/33" << false;
        QTest::newRow("allowed ips no prefix") << "allowed" << "10.0.0.0" << false;
        QTest::newRow("allowed ips trailing comma") << "allowed" << "10.0.0.0/8," << false;
        QTest::newRow("server") << "server" << "https://vpn.example:443/" << true;
        QTest::newRow("server without port") << "server" << "https://198.51.100.7/" << true;
        QTest::newRow("server v6") << "server" << "https://[2001:db8::1]:8443/" << true;
        QTest::newRow("server http") << "server" << "http://vpn.example/" << false;
        QTest::newRow("server path") << "server" << "https://vpn.example/x/" << false;
        QTest::newRow("server port 0") << "server" << "https://vpn.example:0/" << false;
        QTest::newRow("server no slash") << "server" << "https://vpn.example:443" << false;
        QTest::newRow("anchor") << "anchor" << "halvoren" << true;
        QTest::newRow("anchor climbing") << "anchor" << "../x" << false;
        QTest::newRow("text option") << "text" << "-x" << false;
        QTest::newRow("text empty") << "text" << "" << true;
    }

    void argumentKinds()
    {
        QFETCH(QString, kind);
        QFETCH(QString, value);
        QFETCH(bool, accepted);
        namespace AC = ArgumentCheck;
        const std::map<QString, std::function<std::string(const std::string&, const std::string&)>> checks = {
            {"interface", AC::interfaceName}, {"service", AC::serviceName}, {"ipv4", AC::ipv4},
            {"ipv6", AC::ipv6}, {"host", AC::host}, {"token", AC::token}, {"key", AC::wireGuardKey},
            {"allowed", AC::allowedIps}, {"server", AC::httpsServer}, {"anchor", AC::anchorName},
            {"text", AC::plainText}};
        bool passed = true;
        try {
            QCOMPARE(QString::fromStdString(checks.at(kind)("name", value.toStdString())), value);
        } catch (const IllegalArgumentException& e) {
            passed = false;
            QCOMPARE(QString::fromStdString(e.toString()), "IllegalArgumentException: name=" + value);
        }
        QCOMPARE(passed, accepted);
    }

    void openVpnConfiguration_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("ordinary client") << QByteArray("client\ndev tun\nproto udp\nremote-cert-tls server\n"
                                                       "ca readable.crt\n# up /bin/sh\n; plugin x\n")
                                         << true;
        QTest::newRow("inline blocks skipped") << QByteArray("<ca>\nup /bin/sh\n</ca>\n<tls-crypt>\nx\n</tls-crypt>\n")
                                               << true;
        QTest::newRow("up script") << QByteArray("client\nup /bin/sh\n") << false;
        QTest::newRow("plugin") << QByteArray("plugin /tmp/x.so\n") << false;
        QTest::newRow("with dashes") << QByteArray("--route-up /bin/sh\n") << false;
        QTest::newRow("quoted") << QByteArray("\"script-security\" 2\n") << false;
        QTest::newRow("indented, carriage return") << QByteArray("  \tlog /etc/x\r\n") << false;
        QTest::newRow("management elsewhere") << QByteArray("management-client-user root\n") << false;
        QTest::newRow("in a connection block") << QByteArray("<connection>\nremote a\ntls-verify x\n</connection>\n")
                                               << false;
        QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBFwritepid /etc/x\n") << false;
        QTest::newRow("nested config") << QByteArray("config /etc/other\n") << false;
        QTest::newRow("key written") << QByteArray("genkey secret /etc/x\n") << false;
        QTest::newRow("provider loaded") << QByteArray("show-pkcs11-ids /tmp/x.so\n") << false;
        // Its user name and password go to the proxy.
        QTest::newRow("socks credentials") << QByteArray("socks-proxy 127.0.0.1 1080 missing.txt\n") << false;
        QTest::newRow("socks without credentials") << QByteArray("socks-proxy 127.0.0.1 1080\n") << true;
        // openvpn runs what follows "setenv opt" as a directive of its own.
        QTest::newRow("plugin behind setenv opt") << QByteArray("setenv opt plugin /tmp/x.so\n") << false;
        QTest::newRow("log behind setenv opt twice") << QByteArray("setenv opt setenv opt --log /etc/x\n") << false;
        QTest::newRow("file behind setenv opt") << QByteArray("setenv opt ca missing.crt\n") << false;
        QTest::newRow("harmless setenv") << QByteArray("setenv FOO bar\nsetenv opt block-outside-dns\n") << true;
        // Read as openvpn reads: every kind of white space separates, ...
        QTest::newRow("vertical tab before") << QByteArray("\vlog /etc/x\n") << false;
        QTest::newRow("form feed between") << QByteArray("log\f/etc/x\n") << false;
        // ... a block ends at the first line that begins with its closing tag, ...
        QTest::newRow("block closed early") << QByteArray("<ca>\n</ca>x\nlog /etc/x\n<key>\n</ca>\n\v</key>\n") << false;
        QTest::newRow("closing tag indented") << QByteArray("<ca>\nx\n \v</ca>\n") << true;
        // ... longer lines are read in chunks, so they are refused ...
        QTest::newRow("line of 254") << QByteArray("#" + QByteArray(253, 'x') + "\n") << true;
        QTest::newRow("line of 255") << QByteArray("<ca>\n" + QByteArray(250, 'A') + "</ca>\n</ca>\n") << false;
        // ... and a quote inside a parameter is an ordinary character.
        QTest::newRow("quote inside a word") << QByteArray("ca read\"able.crt\"\n") << false;
        QTest::newRow("quoted file") << QByteArray("ca \"readable.crt\"\nca 'readable.crt'\n") << true;
        QTest::newRow("unterminated block") << QByteArray("<ca>\nx\n") << false;
        QTest::newRow("binary") << QByteArray("client\0up x\n", 12) << false;
        QTest::newRow("file the caller reads") << QByteArray("ca readable.crt\n") << true;
        QTest::newRow("missing file") << QByteArray("ca missing.crt\n") << false;
        QTest::newRow("inline marker") << QByteArray("ca [inline]\ndh none\n") << true;
    }

    void openVpnConfiguration()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, accepted);
        QTemporaryDir directory;
        QFile readable(directory.filePath("readable.crt"));
        QVERIFY(readable.open(QIODevice::WriteOnly));
        readable.close();
        std::string reason;
        QCOMPARE(OpenVpnConfigCheck::textAcceptable(text.toStdString(), directory.path().toStdString(), reason),
                 accepted);
        QCOMPARE(reason.empty(), accepted);
    }

    void routeArguments_data()
    {
        QTest::addColumn<int>("operation");
        QTest::addColumn<int>("context");
        QTest::addColumn<QString>("gateway");
        QTest::addColumn<QString>("interfaceName");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("warnings");
        using P = PrepareRouteArguments;
        QTest::newRow("gateway wins") << int(P::Add) << int(P::IPv4) << "10.0.0.1" << "utun3" << int(P::Default)
                                      << QStringList{"add", "128.0.0.0/2", "10.0.0.1"} << QByteArray();
        QTest::newRow("interface") << int(P::Add) << int(P::IPv6) << "" << "utun3" << int(P::Default)
                                   << QStringList{"add", "-inet6", "128.0.0.0/2", "-interface", "utun3"} << QByteArray();
        QTest::newRow("neither") << int(P::Delete) << int(P::IPv4) << "" << "" << int(P::BlackholeRoute)
                                 << QStringList{"delete", "128.0.0.0/2", "-blackhole"} << QByteArray();
        QTest::newRow("unknown operation") << 7 << int(P::IPv4) << "" << "" << int(P::Unreachable)
                                           << QStringList{"delete", "128.0.0.0/2", "-reject"}
                                           << QByteArray("Warning: unknown switch case while preparing arguments for "
                                                         "Route command (add/delete).\nUse default value: delete\n");
        QTest::newRow("unknown context and kind")
            << int(P::Add) << 5 << "" << "" << 9 << QStringList{"add", "128.0.0.0/2"}
            << QByteArray("Warning: unknown switch case while preparing arguments for Route command (IPv4/IPv6).\n"
                          "Use default value: IPv4\n"
                          "Warning: unknown switch case while preparing arguments for Route command "
                          "(blackhole/unreachable/default).\nUse default value: default\n");
    }

    void routeArguments()
    {
        QFETCH(int, operation);
        QFETCH(int, context);
        QFETCH(QString, gateway);
        QFETCH(QString, interfaceName);
        QFETCH(int, kind);
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, warnings);
        const PrepareRouteArguments route(PrepareRouteArguments::Operation(operation),
                                          PrepareRouteArguments::IPContext(context), "128.0.0.0", 2,
                                          gateway.toStdString(), interfaceName.toStdString(),
                                          PrepareRouteArguments::Blackhole(kind));
        std::vector<std::string> list;
        QCOMPARE(capturedStdout([&] { list = route.getArgumentsList(); }), warnings);
        QStringList got;
        for (const std::string& item : list)
            got << QString::fromStdString(item);
        QCOMPARE(got, arguments);
    }

    void integerReader_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("legal");
        QTest::addColumn<int>("value");
        QTest::newRow("leading space") << " 42" << true << 42;
        QTest::newRow("trailing letters") << "42abc" << true << 42;
        QTest::newRow("negative") << "-5" << true << -5;
        QTest::newRow("plus") << "+7" << true << 7;
        QTest::newRow("lowest") << "-2147483648" << true << int(-2147483648LL);
        QTest::newRow("letters") << "abc" << false << 0;
        QTest::newRow("empty") << "" << false << 0;
        QTest::newRow("too large") << "2147483648" << false << 0;
        QTest::newRow("far too large") << "99999999999999999999" << false << 0;
    }

    void integerReader()
    {
        QFETCH(QString, text);
        QFETCH(bool, legal);
        QFETCH(int, value);
        std::vector<QByteArray> storage;
        std::vector<char*> argv;
        CommandFactory factory = factoryOf({text}, storage, argv);
        try {
            QCOMPARE(factory.requireIntArg("mtu"), value);
            QVERIFY(legal);
        } catch (const IllegalArgumentException& e) {
            QVERIFY(!legal);
            QCOMPARE(QString::fromStdString(e.toString()), "IllegalArgumentException: mtu=" + text);
        }
    }

    void otherReaders()
    {
        std::vector<QByteArray> storage;
        std::vector<char*> argv;
        {
            CommandFactory factory = factoryOf({"TrUe", "1", "yes", ""}, storage, argv);
            QVERIFY(factory.requireBoolArg("a"));
            QVERIFY(!factory.requireBoolArg("b"));
            QVERIFY(!factory.requireBoolArg("c"));
            QVERIFY(!factory.requireBoolArg("d"));
        }
        {
            CommandFactory factory = factoryOf({"2", "a", "b", "1.2"}, storage, argv);
            QCOMPARE(factory.requireSizeListArg("remote"), (std::vector<std::string>{"a", "b"}));
            QCOMPARE(factory.requireArg("next"), std::string("1.2"));
        }
        {
            // A count of zero or less reads nothing more.
            CommandFactory factory = factoryOf({"-1", "1.2"}, storage, argv);
            QVERIFY(factory.requireSizeListArg("remote").empty());
            QCOMPARE(factory.requireArg("tlsMinimumVersion"), std::string("1.2"));
        }
        {
            CommandFactory factory = factoryOf({"2", "a"}, storage, argv);
            try {
                factory.requireSizeListArg("remote");
                QFAIL("a missing item was read");
            } catch (const MissingArgumentException& e) {
                QCOMPARE(e.getName(), std::string("remote"));
            }
        }
        {
            CommandFactory factory = factoryOf({"x"}, storage, argv);
            try {
                factory.requireSizeListArg("remote");
                QFAIL("a count that is no number was read");
            } catch (const IllegalArgumentException& e) {
                QCOMPARE(e.toString(), std::string("IllegalArgumentException: remote.size=x"));
            }
        }
        {
            CommandFactory factory = factoryOf({"svc", "1.1.1.1", "", "x y"}, storage, argv);
            QCOMPARE(factory.requireArg("s"), std::string("svc"));
            QCOMPARE(factory.requireListArg("l"), (std::vector<std::string>{"1.1.1.1", "", "x y"}));
            try {
                factory.requireListArg("l");
                QFAIL("an empty rest was read");
            } catch (const MissingArgumentException& e) {
                QCOMPARE(e.getName(), std::string("l"));
            }
        }
    }

    void commandWords()
    {
        const std::vector<std::string>& words = CommandFactory::commandWords();
        QCOMPARE(int(words.size()), 41);
        QCOMPARE(words.back(), std::string("LatencyCheck"));
    }

    void echoReply_data()
    {
        QTest::addColumn<QByteArray>("packet");
        QTest::addColumn<int>("received");
        QTest::addColumn<double>("now");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("log");
        const quint16 own = MacosxLatencyCheckImpl::ownIdentifier();
        const QByteArray reply = datagram(0, own, 0, 1000, 64);
        QTest::newRow("12.4 ms") << reply << int(reply.size()) << 1012.4 << 12
                                 << "36 bytes from 10.66.0.2, icmp_seq 0, 1 hop, time: 12 ms.";
        QTest::newRow("12.6 ms") << reply << int(reply.size()) << 1012.6 << 13
                                 << "36 bytes from 10.66.0.2, icmp_seq 0, 1 hop, time: 13 ms.";
        QTest::newRow("below half a millisecond") << reply << int(reply.size()) << 1000.4 << 0
                                                  << "36 bytes from 10.66.0.2, icmp_seq 0, 1 hop, time: 0 ms.";
        QTest::newRow("ttl 128") << datagram(0, own, 3, 1000, 128) << 36 << 1005.0 << 5
                                 << "36 bytes from 10.66.0.2, icmp_seq 3, 0 hops, time: 5 ms.";
        QTest::newRow("ttl 50") << datagram(0, own, 0, 1000, 50) << 36 << 1005.0 << 5
                                << "36 bytes from 10.66.0.2, icmp_seq 0, 206 hops, time: 5 ms.";
        QTest::newRow("another process") << datagram(0, quint16(own ^ 0xffff), 0, 1000, 64) << 36 << 1005.0 << -2
                                         << "";
        QTest::newRow("unreachable") << datagram(3, own, 0, 0, 64) << 36 << 0.0 << -1 << "Destination unreachable";
        QTest::newRow("ttl expired") << datagram(11, 0, 0, 0, 64) << 36 << 0.0 << -10
                                     << "36 bytes from 10.66.0.2, icmp_seq 0, TTL expired.";
        QTest::newRow("own request") << datagram(8, own, 0, 0, 64) << 36 << 0.0 << -1
                                     << "Unknown ICMP packet type 8 received";
        // Judged by what arrived, not by the size of the request.
        QTest::newRow("ten bytes") << reply << 10 << 1005.0 << -1 << "too few bytes from 10.66.0.2";
        QTest::newRow("header only") << reply << 20 << 1005.0 << -1 << "too few bytes from 10.66.0.2";
        QTest::newRow("no time-stamp") << reply << 28 << 1005.0 << -1 << "too few bytes from 10.66.0.2";
        QByteArray longHeader = reply;
        longHeader[0] = char(0x4f); // 60-byte header, 36 bytes received
        QTest::newRow("header longer than the datagram") << longHeader << 36 << 1005.0 << -1
                                                         << "too few bytes from 10.66.0.2";
    }

    void echoReply()
    {
        QFETCH(QByteArray, packet);
        QFETCH(int, received);
        QFETCH(double, now);
        QFETCH(int, result);
        QFETCH(QString, log);
        sockaddr_in source = {};
        source.sin_family = AF_INET;
        inet_pton(AF_INET, "10.66.0.2", &source.sin_addr);
        // Only `received` bytes are valid: the rest must never be looked at.
        QByteArray buffer = packet.left(received);
        buffer.resize(MacosxLatencyCheckImpl::ReceiveBufferSize, char(0xAA));
        std::string text;
        MacosxLatencyCheckImpl probe;
        QCOMPARE(probe.decode_reply_and_take_time(reinterpret_cast<const unsigned char*>(buffer.constData()),
                                                  received, source, now, text),
                 result);
        QCOMPARE(QString::fromStdString(text), log);
    }

    void checksum()
    {
        unsigned char request[MacosxLatencyCheckImpl::RequestSize];
        MacosxLatencyCheckImpl probe;
        probe.init_ping_packet(request, sizeof request, 0);
        QCOMPARE(int(request[0]), 8);
        const quint16 sum = MacosxLatencyCheckImpl::ip_checksum(reinterpret_cast<const uint16_t*>(request),
                                                                sizeof request);
        std::memcpy(request + 2, &sum, 2);
        // A message with its checksum in place sums to zero.
        QCOMPARE(int(MacosxLatencyCheckImpl::ip_checksum(reinterpret_cast<const uint16_t*>(request),
                                                         sizeof request)),
                 0);
        const unsigned char filler[8] = {0xEF, 0xBE, 0xAD, 0xDE, 0, 0, 0, 0};
        QCOMPARE(std::memcmp(request + 16, filler, 8), 0);
        QCOMPARE(std::memcmp(request + 24, filler, 8), 0);
    }
};

HALVOREN_TEST_MAIN(TestKalvixUnits)
#include "tst_kalvixunits.moc"
