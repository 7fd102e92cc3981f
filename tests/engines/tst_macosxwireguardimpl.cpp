// The WireGuard utility with the real wireguard-go and wg, through the real
// set-uid tool, from a bundle of the test's own (TestBundle), in a network
// namespace of its own (StandinNamespace).
//
// The interface has the fixed name "utun705"; the test's thread also gets a
// private /run/wireguard (PrivateWireGuardRun), so tests run side by side
// never meet. A wireguard-go left running after a failure dies with the
// network namespace.

#include "support/testsupport.h"

#include "engines/wireguard/cidraddress.h"
#include "engines/wireguard/endpoint.h"
#include "engines/wireguard/macosxwireguardimpl.h"
#include "engines/wireguard/wireguardinterfaceinfo.h"
#include "engines/wireguard/wireguardparser.h"
#include "engines/wireguard/wireguardpeer.h"
#include "engines/wireguard/wireguardutilityfactory.h"
#include "fixtures/logcapture.h"
#include "fixtures/privatewireguardrun.h"
#include "fixtures/standinnamespace.h"
#include "fixtures/testbundle.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <memory>

namespace {

const QString INTERFACE = QStringLiteral("utun705");
// Keys made for these tests only.
const QString PRIVATE_KEY = QStringLiteral("mI4hHXqr7LRTZPWmAp6IVoipFj5GzeG+RC5BtQs7e3X=");
// Belongs to PRIVATE_KEY: keysFromWg derives it with wg, and the interface test finds it in the
// dump as proof that the private key was set.
const QString PUBLIC_KEY = QStringLiteral("o6jrrrge83Wh6U1F4FPUbRdchW+0KW++V9sMU4P6mhE=");
const QString PEER_KEY = QStringLiteral("JmZQ5igV0PQ2hVQhgxx3gq8THbAWTMz2TIP4VPxEzTc=");
const QString PRESHARED_KEY = QStringLiteral("VncblHKGEedCvSyL5wlhxmr73YDB+0MAdDeBXdpg+GM=");

QString helper(const QString& name)
{
    return TestBundle::helpers() + name;
}

// The control socket of wireguard-go for INTERFACE. The program ends when this file is removed,
// which the guard below makes use of.
QString socketPath()
{
    return PrivateWireGuardRun::socketPath(INTERFACE);
}

// A helper program swapped for the length of a test.
class SwappedHelper
{
public:
    // Moves the real program aside under the suffix .orig and puts the script in its place; an
    // empty script leaves the place empty, so the program is missing. QFile::rename does not
    // replace an existing file, so two swaps of the same program must not overlap.
    SwappedHelper(const QString& name, const QByteArray& script)
        : m_path(helper(name))
    {
        QFile::rename(m_path, m_path + ".orig");
        if (!script.isEmpty()) {
            QFile file(m_path);
            file.open(QIODevice::WriteOnly);
            file.write(script);
            file.close();
            // A file newly written by QFile has no execute permission, so without this the script
            // could not be started.
            file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                | QFileDevice::ReadOther | QFileDevice::ExeOther);
        }
    }
    // The script has to go first, since QFile::rename fails when the target exists. For a missing
    // program there is nothing to remove and only the renaming counts.
    ~SwappedHelper()
    {
        QFile::remove(m_path);
        QFile::rename(m_path + ".orig", m_path);
    }

private:
    QString m_path;
};

} // namespace

// The slots that reach the helper tool Kalvix begin with requireNamespace; those that need just
// wireguard-go and wg from the bundle begin with requireBundle. The bundle, the namespace and the
// interface name are shared by all slots, so a slot has to put back what it changes.
class TestMacOSXWireGuardImpl : public QObject
{
    Q_OBJECT

    QTemporaryDir m_files;
    // Both pointers stay null when the real tool is not there, because initTestCase returns before
    // making them.
    std::unique_ptr<StandinNamespace> m_namespace;
    std::unique_ptr<PrivateWireGuardRun> m_wireGuardRun;

    void requireBundle()
    {
        if (!TestBundle::isInside()) {
            QSKIP("no bundle of the test's own could be laid out");
        }
    }

    void requireNamespace()
    {
        requireBundle();
        if (!TestBundle::hasRealTool()) {
            QSKIP("needs root: runs the set-uid Kalvix and makes namespaces");
        }
        // initTestCase makes both objects or neither, so once m_namespace is known to be set, the
        // next line may use m_wireGuardRun.
        QVERIFY2(m_namespace && m_namespace->isValid(), qPrintable(m_namespace ? m_namespace->error() : ""));
        QVERIFY2(m_wireGuardRun->error().isEmpty(), qPrintable(m_wireGuardRun->error()));
    }

    bool ip(const QStringList& arguments, QByteArray* output = nullptr) const
    {
        return m_namespace->ip(arguments, output);
    }

    // Asks ip to show the link inside the test's namespace; ip fails for an unknown name, and that
    // failure is the answer false.
    bool interfaceExists() const
    {
        return ip({QStringLiteral("link"), QStringLiteral("show"), INTERFACE});
    }

    // An owner-only file holding the key, as the interface writes it.
    QString keyFile(const QString& key)
    {
        // The path is the same for each call, so a later key overwrites the earlier one. An empty
        // path is returned if the file cannot be opened.
        const QString path = m_files.filePath(QStringLiteral("private.key"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            return QString();
        }
        // Narrowed before the key is written, so the key is never in a file with wider
        // permissions.
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        file.write(key.toLatin1());
        // The file object closes on return and so flushes the key; the caller gets the path of a
        // complete file.
        return path;
    }

    // Removes the interface on every exit path of a test that made it.
    struct InterfaceGuard
    {
        const StandinNamespace& ns;
        ~InterfaceGuard()
        {
            // Removing the socket makes a running wireguard-go end by itself; deleting the link
            // then covers an interface that is still there. Both results are ignored, because
            // after a test that passed there is usually nothing left to remove.
            QFile::remove(socketPath());
            ns.ip({QStringLiteral("link"), QStringLiteral("del"), INTERFACE});
        }
    };

private slots:
    void initTestCase()
    {
        if (!TestBundle::hasRealTool()) {
            return;
        }
        m_namespace = std::make_unique<StandinNamespace>(QStringLiteral("wgu"), true);
        m_wireGuardRun = std::make_unique<PrivateWireGuardRun>();
    }

    void cleanupTestCase()
    {
        // Taken down in the reverse of the order in which initTestCase made them.
        m_wireGuardRun.reset();
        m_namespace.reset();
    }

    void constructorNeedsBothPrograms()
    {
        requireBundle();
        QVERIFY(WireGuardUtilityFactory::create());
        {
            // The block ends the swap before the next one starts, so exactly one of the two
            // programs is missing each time.
            SwappedHelper missing(QStringLiteral("wireguard-go"), QByteArray());
            QVERIFY_THROWS_EXCEPTION(MacOSXWireGuardNotFound, MacOSXWireGuardImpl());
        }
        {
            SwappedHelper missing(QStringLiteral("wg"), QByteArray());
            QVERIFY_THROWS_EXCEPTION(MacOSXWireGuardNotFound, WireGuardUtilityFactory::create());
        }
        // Present is enough: whether it runs is not looked at.
        SwappedHelper broken(QStringLiteral("wg"), "not a program");
        // The constructor accepts the broken file; the failure shows only when wg is run, as an
        // empty key.
        MacOSXWireGuardImpl utility;
        QVERIFY(utility.genPrivateKey().isEmpty());
    }

    void keysFromWg()
    {
        requireBundle();
        MacOSXWireGuardImpl utility;
        LogCapture log;
        const QString privateKey = utility.genPrivateKey();
        // A key is 32 bytes, which base64 writes as 44 characters, and wg ends its output with a
        // line feed: 45 in all. The utility hands this out untrimmed, so the test trims before
        // decoding.
        QCOMPARE(privateKey.size(), 45);
        QVERIFY(privateKey.endsWith(QLatin1Char('\n')));
        QCOMPARE(QByteArray::fromBase64(privateKey.trimmed().toLatin1()).size(), 32);
        QVERIFY(utility.genPrivateKey() != privateKey);

        QCOMPARE(utility.genPublicKey(PRIVATE_KEY), (PUBLIC_KEY + '\n').toLatin1());
        // The private key goes in with its line feed still attached, and that must work as well as
        // the bare PRIVATE_KEY above.
        QCOMPARE(utility.genPublicKey(privateKey).size(), 45);
        for (const QString& message : log.messages()) {
            QVERIFY2(!message.contains(privateKey.trimmed()) && !message.contains(PRIVATE_KEY),
                     "a private key was logged");
        }
    }

    void failingWgGivesNoKey()
    {
        requireBundle();
        // The script prints something before it exits with 3, so the test shows that output of a
        // failed wg is not taken for a key.
        SwappedHelper failing(QStringLiteral("wg"), "#!/bin/sh\necho oops\nexit 3\n");
        MacOSXWireGuardImpl utility;
        QVERIFY(utility.genPrivateKey().isEmpty());
        QTest::ignoreMessage(QtWarningMsg, "Process failed with exit code: 3");
        QVERIFY(utility.genPublicKey(PRIVATE_KEY).isEmpty());
    }

    void interfaceLifeInNamespace()
    {
        requireNamespace();
        // Declared before the utility and the log, so it is destroyed after them, also when a
        // failed check leaves the test early.
        InterfaceGuard guard{*m_namespace};
        MacOSXWireGuardImpl utility;
        LogCapture log;

        // The second text is not used.
        QVERIFY(utility.addWireGuardInterface(INTERFACE, QStringLiteral("ignored")));
        QVERIFY(interfaceExists());
        QVERIFY(QFile::exists(socketPath()));

        QVERIFY(utility.setPrivateKeyToInterface(INTERFACE, keyFile(PRIVATE_KEY)));
        QVERIFY(utility.setPeer(INTERFACE, PEER_KEY, PRESHARED_KEY,
                                {QHostAddress("10.99.0.0"), QHostAddress("fd99::")}, {24, 64},
                                QHostAddress("198.51.100.2"), 51820, 25));
        QVERIFY(utility.setWireGuardMtu(INTERFACE, 1380));
        QVERIFY(utility.addIpv4Address(INTERFACE, QHostAddress("10.99.0.2"), 24, QHostAddress("10.99.0.1")));

        WireGuardParser parser;
        parser.parseShowInterfaceDump(INTERFACE, utility.getInterfaceDump(INTERFACE));
        QCOMPARE(parser.interfaces().size(), 1);
        const WireGuardInterfaceInfo* info = parser.interfaces().first();
        // The helper tool never hands out the key; the public key shows it was set.
        QCOMPARE(info->privateKey(), QStringLiteral("(hidden)"));
        QCOMPARE(info->publicKey(), PUBLIC_KEY);
        QCOMPARE(info->peers().size(), 1);
        const WireGuardPeer* peer = info->peers().first();
        QCOMPARE(peer->publicKey(), PEER_KEY);
        QCOMPARE(peer->presharedKey(), PRESHARED_KEY);
        QCOMPARE(peer->endpoint().address(), QHostAddress("198.51.100.2"));
        QCOMPARE(peer->endpoint().port(), 51820);
        QCOMPARE(peer->allowedIps().size(), 2);
        QCOMPARE(peer->allowedIps().at(0).address(), QHostAddress("10.99.0.0"));
        QCOMPARE(peer->allowedIps().at(0).prefixLength(), 24);
        QCOMPARE(peer->allowedIps().at(1).address(), QHostAddress("fd99::"));
        QCOMPARE(peer->allowedIps().at(1).prefixLength(), 64);
        QCOMPARE(peer->persistentKeepalive(), 25);

        // One line for each peer, the fields separated by tabs. For the handshake, 0 is what wg
        // prints when there has been none.
        QCOMPARE(utility.getTransferBytes(INTERFACE), (PEER_KEY + "\t0\t0\n").toLatin1());
        QCOMPARE(utility.getLatestHandShake(INTERFACE), (PEER_KEY + "\t0\n").toLatin1());

        QByteArray link;
        QVERIFY(ip({QStringLiteral("addr"), QStringLiteral("show"), QStringLiteral("dev"), INTERFACE}, &link));
        // The last address passed to addIpv4Address becomes the peer of a point-to-point address,
        // and ip prints the prefix length 24 with that peer.
        QVERIFY2(link.contains("mtu 1380") && link.contains("inet 10.99.0.2 peer 10.99.0.1/24"), link.constData());

        // A peer without a preshared key: the empty key file gives none.
        QVERIFY(utility.removePeer(INTERFACE, PEER_KEY));
        QVERIFY(utility.setPeer(INTERFACE, PEER_KEY, QString(), {QHostAddress("10.99.0.0")}, {24},
                                QHostAddress("198.51.100.3"), 51821, 0));
        parser.parseShowInterfaceDump(INTERFACE, utility.getInterfaceDump(INTERFACE));
        QCOMPARE(parser.interfaces().first()->peers().size(), 1);
        QVERIFY(!parser.interfaces().first()->peers().first()->hasPresharedKey());
        // An interval of 0 turns the keepalive off, which the parser must give as having none.
        QVERIFY(!parser.interfaces().first()->peers().first()->hasPersistentKeepalive());

        QVERIFY(utility.removePeer(INTERFACE, PEER_KEY));
        parser.parseShowInterfaceDump(INTERFACE, utility.getInterfaceDump(INTERFACE));
        // The same parser has now read three dumps and still holds one interface, so a new dump
        // does not add to the earlier ones.
        QCOMPARE(parser.interfaces().size(), 1);
        QVERIFY(parser.interfaces().first()->peers().isEmpty());

        // Without its control socket wireguard-go ends and the interface goes.
        QVERIFY(utility.removeWireGuardInterface(INTERFACE));
        QVERIFY(!QFile::exists(socketPath()));
        // The socket file is gone at once, but wireguard-go needs time to notice and end, so the
        // interface is polled for up to 20 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(!interfaceExists(), 20000);

        // Keys reach wg only through files: no log line, the tool's command
        // lines included, shows one, nor the dump that holds them.
        QCOMPARE(log.matching(QStringLiteral("setInterfaceMtu utun705 1380")).size(), 1);
        // Proves that the tool's command lines were captured at all; without that, finding no key
        // in the log would mean nothing. It also shows the allowed addresses joined with a comma
        // into one argument.
        QCOMPARE(log.matching(QStringLiteral(" 10.99.0.0/24,fd99::/64 198.51.100.2 51820 25")).size(), 1);
        for (const QString& message : log.messages()) {
            QVERIFY2(!message.contains(PRIVATE_KEY) && !message.contains(PRESHARED_KEY),
                     qPrintable("a key was logged: " + message.left(40)));
        }
    }

    void failuresAnswerFalse()
    {
        requireNamespace();
        InterfaceGuard guard{*m_namespace};
        MacOSXWireGuardImpl utility;
        // The calls below fail because there is no interface of this name, so it must be absent at
        // the start.
        QVERIFY(!interfaceExists());

        // Nothing to remove is no failure.
        QVERIFY(utility.removeWireGuardInterface(INTERFACE));

        // The two forms of the warning, each where it belongs.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
            "^Kalvix failed - error: Kalvix Failed: .* - info: Arguments:\nSetWireGuardPrivateKey "),
            QRegularExpression::DotMatchesEverythingOption));
        // The expected warning is registered before the call that gives it. Its pattern lets the
        // dot match line feeds too, so the tool's error text may run over several lines.
        QVERIFY(!utility.setPrivateKeyToInterface(INTERFACE, keyFile(PRIVATE_KEY)));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
            "^Kalvix failed with error: Kalvix Failed: .* - Info:Arguments:\nsetInterfaceMtu utun705 1380"),
            QRegularExpression::DotMatchesEverythingOption));
        QVERIFY(!utility.setWireGuardMtu(INTERFACE, 1380));
        QVERIFY(!utility.setPeer(INTERFACE, PEER_KEY, QString(), {QHostAddress("10.99.0.0")}, {24},
                                 QHostAddress("198.51.100.2"), 51820, 25));
        QVERIFY(!utility.removePeer(INTERFACE, PEER_KEY));
        QVERIFY(!utility.setConfigurationFile(INTERFACE, m_files.filePath(QStringLiteral("none.conf"))));
        // The reading calls have no false to return; a failure gives empty output instead.
        QVERIFY(utility.getInterfaceDump(INTERFACE).isEmpty());
        QVERIFY(utility.getTransferBytes(INTERFACE).isEmpty());
        // wireguard-go refuses a name longer than an interface name may be.
        QVERIFY(!utility.addWireGuardInterface(QStringLiteral("utun705utun705utun705"), QString()));
    }

    // A tool that cannot be started is a failure like any other.
    void missingToolAnswersFalse()
    {
        requireNamespace();
        MacOSXWireGuardImpl utility;
        QVERIFY(TestBundle::removeHelper(QStringLiteral("Kalvix")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
            "^Kalvix failed with error: Kalvix Failed: The program Kalvix failed to start\\. - Info:Arguments:\\n"
            "AddWireGuardInterface ")));
        // The answers are kept and checked only after the tool is back. A failing QVERIFY leaves
        // the function, and doing so here would leave the tests after this one without a tool.
        const bool added = utility.addWireGuardInterface(INTERFACE, INTERFACE);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
            "^Kalvix failed - error: Kalvix Failed: The program Kalvix failed to start\\.")));
        const QByteArray dump = utility.getInterfaceDump(INTERFACE);
        QVERIFY(TestBundle::installRealTool());
        QVERIFY(!added);
        QVERIFY(dump.isEmpty());
        QVERIFY(!interfaceExists());
    }

    // Lists of different lengths set no peer, and say so.
    void setPeerWithUnequalLists()
    {
        requireNamespace();
        InterfaceGuard guard{*m_namespace};
        MacOSXWireGuardImpl utility;
        QVERIFY(utility.addWireGuardInterface(INTERFACE, INTERFACE));
        LogCapture log;
        QVERIFY(!utility.setPeer(INTERFACE, PEER_KEY, QString(),
                                 {QHostAddress("10.99.0.0"), QHostAddress("10.98.0.0")}, {24},
                                 QHostAddress("198.51.100.2"), 51820, 25));
        QCOMPARE(log.matching(QStringLiteral("Warning: Allowed Ip size is ")).size(), 1);
        // The log began after the interface was added, and no command line for the peer appears in
        // it: the lists are compared before the tool is asked.
        QVERIFY(log.matching(QStringLiteral("SetWireGuardPeer")).isEmpty());
        WireGuardParser parser;
        parser.parseShowInterfaceDump(INTERFACE, utility.getInterfaceDump(INTERFACE));
        QCOMPARE(parser.interfaces().size(), 1);
        QVERIFY(parser.interfaces().first()->peers().isEmpty());
        QVERIFY(utility.removeWireGuardInterface(INTERFACE));
        // Waits for the end of wireguard-go here, so that the guard finds nothing left to delete.
        QTRY_VERIFY_WITH_TIMEOUT(!interfaceExists(), 20000);
    }
};

HALVOREN_BUNDLED_TEST_MAIN(TestMacOSXWireGuardImpl)

#include "tst_macosxwireguardimpl.moc"
