// The WireGuard interfaces with the real wireguard-go and wg, through the
// real set-uid tool, from a bundle of the test's own, in a network
// namespace of its own with a private /run/wireguard: making "utun705"
// (and removing what an earlier run left), its key, its peers and what it
// reads back, the addresses the platform layer gives it, and which object
// may remove it.

#include "support/testsupport.h"

#include "config/backendsettings.h"
#include "engines/wireguard/macosxwireguardimpl.h"
#include "engines/wireguard/macosxwireguardinterface.h"
#include "engines/wireguard/macosxwireguardinterfacewithcustomconfig.h"
#include "engines/wireguard/wireguardexception.h"
#include "engines/wireguard/wireguardinterfaceinfo.h"
#include "engines/wireguard/wireguardparser.h"
#include "engines/wireguard/wireguardpeer.h"
#include "fixtures/logcapture.h"
#include "fixtures/privatewireguardrun.h"
#include "fixtures/recordingwireguardcallbacks.h"
#include "fixtures/standinnamespace.h"
#include "fixtures/testbundle.h"
#include "platform/macos/macosxabstractionimpl.h"

#include <QDir>
#include <QFile>

#include <memory>

namespace {

const QString INTERFACE = QStringLiteral("utun705");
const QString PRIVATE_KEY = QStringLiteral("mI8gLGrl6NPKZMPmFd3JDvwgVr2EaoA+BW1GySv5z2Q=");
const QString PUBLIC_KEY = QStringLiteral("o6jrrrge83Wh6U1F4FPUbRdchW+0KW++V9sMU4P6mhE=");
const QString PEER_KEY = QStringLiteral("JmZQ5igV0PQ2hVQhgxx3gq8THbAWTMz2TIP4VPxEzTc=");
const QString SECOND_PEER_KEY = QStringLiteral("VncblHKGEedCvSyL5wlhxmr73YDB+0MAdDeBXdpg+GM=");

QString configurationText()
{
    return QStringLiteral("[Interface]\nPrivateKey = %1\nAddress = 10.66.0.2/24\nDNS = 10.66.0.1\n\n"
                          "[Peer]\nPublicKey = %2\nAllowedIPs = 10.66.0.0/24\nEndpoint = 198.51.100.4:51820\n")
        .arg(PRIVATE_KEY, PEER_KEY);
}

} // namespace

class TestMacOSXWireGuardInterface : public QObject
{
    Q_OBJECT

    std::unique_ptr<StandinNamespace> m_namespace;
    std::unique_ptr<PrivateWireGuardRun> m_wireGuardRun;
    std::unique_ptr<MacOSXAbstractionImpl> m_os;

    void requireNamespace()
    {
        if (!TestBundle::isInside() || !TestBundle::hasRealTool()) {
            QSKIP("needs root: runs the set-uid Kalvix and makes namespaces");
        }
        QVERIFY2(m_namespace && m_namespace->isValid(), qPrintable(m_namespace ? m_namespace->error() : ""));
        QVERIFY2(m_wireGuardRun->isValid(), qPrintable(m_wireGuardRun->error()));
    }

    bool exists(const QString& name) const
    {
        return m_namespace->ip({QStringLiteral("link"), QStringLiteral("show"), name});
    }

    WireGuardInterfaceInfo* state(WireGuardParser& parser)
    {
        MacOSXWireGuardImpl utility;
        parser.parseShowInterfaceDump(INTERFACE, utility.getInterfaceDump(INTERFACE));
        return parser.interfaces().value(0);
    }

private slots:
    void initTestCase()
    {
        if (!TestBundle::hasRealTool()) {
            return;
        }
        m_namespace = std::make_unique<StandinNamespace>(QStringLiteral("wgi"), true);
        m_wireGuardRun = std::make_unique<PrivateWireGuardRun>();
        m_os = std::make_unique<MacOSXAbstractionImpl>();
    }

    void cleanup()
    {
        if (m_namespace && m_namespace->isValid()) {
            MacOSXWireGuardImpl().removeWireGuardInterface(INTERFACE);
            QTRY_VERIFY_WITH_TIMEOUT(!exists(INTERFACE), 20000);
        }
        BackendSettings().setWireGuardInterfaceName(QString());
    }

    void cleanupTestCase()
    {
        m_os.reset();
        m_wireGuardRun.reset();
        m_namespace.reset();
    }

    // A construction removes the interface the last run recorded and
    // "utun705", makes "utun705" anew with its key and records it; the key
    // never shows in the log.
    void construction()
    {
        requireNamespace();
        MacOSXWireGuardImpl utility;
        QVERIFY(utility.addWireGuardInterface(QStringLiteral("wgold"), QString()));
        QVERIFY(utility.addWireGuardInterface(INTERFACE, INTERFACE));
        QVERIFY(utility.setPeer(INTERFACE, PEER_KEY, QString(), {QHostAddress("10.9.0.0")}, {24},
                                QHostAddress("198.51.100.9"), 51820, 0));
        BackendSettings().setWireGuardInterfaceName(QStringLiteral("wgold"));

        LogCapture log;
        auto wireGuard = MacOSXWireGuardInterface::createInterfaceWithCustomKey(*m_os, PRIVATE_KEY.toLatin1());
        QTRY_VERIFY_WITH_TIMEOUT(!exists(QStringLiteral("wgold")), 20000);
        QVERIFY(exists(INTERFACE));
        QCOMPARE(BackendSettings().getWireGuardInterfaceName(), INTERFACE);
        WireGuardParser parser;
        const WireGuardInterfaceInfo* info = state(parser);
        QVERIFY(info);
        // The helper tool never hands out the key; the public key shows it was set.
        QCOMPARE(info->privateKey(), QStringLiteral("(hidden)"));
        // The old interface's peer went with it.
        QVERIFY(info->peers().isEmpty());
        auto* own = static_cast<MacOSXWireGuardInterface*>(wireGuard.data());
        QCOMPARE(own->getWireGuardPublicKey(), PUBLIC_KEY.toLatin1());
        QCOMPARE(wireGuard->getInterfaceName(), INTERFACE);
        QVERIFY(!wireGuard->isNullVpnInterface());
        QVERIFY(wireGuard->areCredentialsNeeded());

        // A fresh key each time otherwise.
        wireGuard.reset();
        auto first = MacOSXWireGuardInterface::createInterface(*m_os);
        const QByteArray firstKey = static_cast<MacOSXWireGuardInterface*>(first.data())->getWireGuardPublicKey();
        first.reset();
        auto second = MacOSXWireGuardInterface::createInterfaceForceDynamicIp(*m_os);
        const QByteArray secondKey = static_cast<MacOSXWireGuardInterface*>(second.data())->getWireGuardPublicKey();
        QCOMPARE(firstKey.size(), 44);
        QCOMPARE(secondKey.size(), 44);
        QVERIFY(firstKey != secondKey);
        // The generated key is not to be read back: the helper tool hands out
        // a fixed text in its place.
        const QByteArray dump = MacOSXWireGuardImpl().getInterfaceDump(INTERFACE);
        QCOMPARE(dump.split('\t').value(0), QByteArray("(hidden)"));
        for (const QString& message : log.messages()) {
            QVERIFY2(!message.contains(PRIVATE_KEY), "a private key was logged");
        }
    }

    // The platform layer's factories make the interfaces.
    void platformFactories()
    {
        requireNamespace();
        QSharedPointer<VpnInterface> made = m_os->createWireGuardInterfaceWithCustomKey(PRIVATE_KEY.toLatin1());
        QVERIFY(!made->isNullVpnInterface());
        QVERIFY(exists(INTERFACE));
        QCOMPARE(static_cast<MacOSXWireGuardInterface*>(made.data())->getWireGuardPublicKey(), PUBLIC_KEY.toLatin1());
        made = m_os->createWireGuardInterfaceWithCustomConfig(WireGuardConfig("DEU", "home", configurationText()));
        QVERIFY(!made->isNullVpnInterface());
        QVERIFY(!made->areCredentialsNeeded());
        made = m_os->createWireGuardInterface();
        QVERIFY(made->isWireGuardInterfaceUp());
        made.reset();
        QTRY_VERIFY_WITH_TIMEOUT(!exists(INTERFACE), 20000);
    }

    // Destroying an older object leaves the interface a newer one made.
    void newerObjectKeepsItsInterface()
    {
        requireNamespace();
        auto older = MacOSXWireGuardInterface::createInterfaceWithCustomKey(*m_os, PRIVATE_KEY.toLatin1());
        auto newer = QSharedPointer<VpnInterface>(
            new MacOSXWireGuardInterfaceWithCustomConfig(*m_os, WireGuardConfig("DEU", "home", configurationText())));
        QVERIFY(exists(INTERFACE));
        QVERIFY(older->removeWireGuardInterface());
        QVERIFY(exists(INTERFACE));
        older.reset();
        QTest::qWait(500);
        QVERIFY(exists(INTERFACE));
        QVERIFY(newer->isWireGuardInterfaceUp());
        newer.reset();
        QTRY_VERIFY_WITH_TIMEOUT(!exists(INTERFACE), 20000);
    }

    // An interface released after the platform layer (a tunnel's handlers
    // go with deleteLater) skips the layer's steps and still removes
    // "utun705".
    void releasedAfterThePlatformLayer()
    {
        requireNamespace();
        auto layer = std::make_unique<MacOSXAbstractionImpl>();
        auto wireGuard = MacOSXWireGuardInterface::createInterfaceWithCustomKey(*layer, PRIVATE_KEY.toLatin1());
        QVERIFY(exists(INTERFACE));
        layer.reset();
        LogCapture log;
        wireGuard->remove4SplittedRoutesFromVPNInterface();
        QCOMPARE(log.matching("WireGuard: the platform layer is gone, step skipped: "
                              "remove4SplittedRoutesFromVPNInterface")
                     .size(),
                 1);
        QVERIFY(!wireGuard->resetWireGuardInterface());
        wireGuard.reset();
        QTRY_VERIFY_WITH_TIMEOUT(!exists(INTERFACE), 20000);
    }

    // Peers set, read back and removed; the state read anew each time.
    void peersAndState()
    {
        requireNamespace();
        auto wireGuard = MacOSXWireGuardInterface::createInterfaceWithCustomKey(*m_os, PRIVATE_KEY.toLatin1());
        QVERIFY(wireGuard->isWireGuardInterfaceUp());
        LogCapture log;
        QVERIFY(wireGuard->removeAllWireGuardPeers());
        QCOMPARE(log.matching("No WireGuard peers to remove").size(), 1);
        QVERIFY(!wireGuard->getWireGuardLatestHandShake().isValid());
        QCOMPARE(wireGuard->getWireGuardTransferBytes(), ByteCount(0, 0));

        QVERIFY(wireGuard->setWireGuardPeer(PEER_KEY, QString(), {QHostAddress("10.9.0.0")}, {24},
                                            QHostAddress("198.51.100.9"), 51820, 15));
        QVERIFY(wireGuard->setWireGuardPeer(SECOND_PEER_KEY, QString(), {QHostAddress("10.8.0.0")}, {24},
                                            QHostAddress("198.51.100.8"), 51820, 15));
        // A peer without handshake yet gives an unset time.
        QVERIFY(!wireGuard->getWireGuardLatestHandShake().isValid());
        QCOMPARE(wireGuard->getWireGuardTransferBytes(), ByteCount(0, 0));
        WireGuardParser parser;
        QCOMPARE(state(parser)->peers().size(), 2);
        QCOMPARE(state(parser)->peers().first()->persistentKeepalive(), 15);
        QVERIFY(wireGuard->removeAllWireGuardPeers());
        QVERIFY(state(parser)->peers().isEmpty());

        // Lists of different lengths set nothing.
        QTest::ignoreMessage(QtWarningMsg, "WireGuard: Could not add Peer");
        QVERIFY(!wireGuard->setWireGuardPeer(PEER_KEY, QString(), {QHostAddress("10.9.0.0")}, {24, 16},
                                             QHostAddress("198.51.100.9"), 51820, 15));

        QVERIFY(wireGuard->setWireGuardMtu(1380));
        QByteArray link;
        QVERIFY(m_namespace->ip({"link", "show", INTERFACE}, &link));
        QVERIFY2(link.contains("mtu 1380"), link.constData());
    }

    // Whatever name a handler passes, the addresses go to "utun705".
    void addressThroughThePlatformLayer()
    {
        requireNamespace();
        auto wireGuard = MacOSXWireGuardInterface::createInterfaceWithCustomKey(*m_os, PRIVATE_KEY.toLatin1());
        wireGuard->setVPNInterfaceIPV4AddressAndGateway(QStringLiteral("WireGuard"), QHostAddress("10.14.0.7"),
                                                        QHostAddress("255.255.0.0"), QHostAddress("10.14.0.1"));
        QByteArray address;
        QVERIFY(m_namespace->ip({"-4", "address", "show", "dev", INTERFACE}, &address));
        QVERIFY2(address.contains("inet 10.14.0.7 peer 10.14.0.1/16"), address.constData());
    }

    // An interface deleted from outside is seen as gone and made anew.
    void reset()
    {
        requireNamespace();
        auto wireGuard = MacOSXWireGuardInterface::createInterfaceWithCustomKey(*m_os, PRIVATE_KEY.toLatin1());
        QVERIFY(m_namespace->ip({"link", "del", INTERFACE}));
        QTRY_VERIFY_WITH_TIMEOUT(!wireGuard->isWireGuardInterfaceUp(), 20000);
        QVERIFY(wireGuard->resetWireGuardInterface());
        QVERIFY(wireGuard->isWireGuardInterfaceUp());
        QCOMPARE(static_cast<MacOSXWireGuardInterface*>(wireGuard.data())->getWireGuardPublicKey(), PUBLIC_KEY.toLatin1());
    }

    // The setup API's requests go through the client installed last, with
    // the interface's public key.
    void setupApiClients()
    {
        requireNamespace();
        auto wireGuard = MacOSXWireGuardInterface::createInterfaceWithCustomKey(*m_os, PRIVATE_KEY.toLatin1());
        LogCapture log;
        wireGuard->setWireGuardRemote(QStringLiteral("127.0.0.1"), 1443);
        wireGuard->setUpWireGuardConnection(QStringLiteral("user"), QStringLiteral("password"));
        QCOMPARE(log.matching("Warning: WireGuardNullImp::setHost called").size(), 1);
        QCOMPARE(log.matching("Warning: WireGuardNullImp::setupConnection called").size(), 1);

        // The custom configuration answers at once from its file, with its
        // interface's key, and needs no credentials.
        RecordingWireGuardCallbacks callbacks;
        auto custom = QSharedPointer<VpnInterface>(
            new MacOSXWireGuardInterfaceWithCustomConfig(*m_os, WireGuardConfig("DEU", "home", configurationText())));
        QVERIFY(!custom->areCredentialsNeeded());
        custom->setWireGuardApi(nullptr, &callbacks);
        custom->refreshWireGuardConnection(QStringLiteral("user"), QStringLiteral("password"));
        custom->tearDownWireGuardConnection();
        custom->setWireGuardRemote(QStringLiteral("127.0.0.1"), 1443);
        QVERIFY(callbacks.outcomes.isEmpty());
        custom->setUpWireGuardConnection(QStringLiteral("user"), QStringLiteral("password"));
        QCOMPARE(callbacks.outcomes, QStringList{"onSetUpFinished"});
        QCOMPARE(callbacks.responses.first().getServerPubKey(), PEER_KEY.toLatin1());
        QCOMPARE(callbacks.responses.first().getServerIPv4Gateway(), QHostAddress("10.66.0.2"));

        // Without an interface nothing is sent.
        QVERIFY(m_namespace->ip({"link", "del", INTERFACE}));
        QTRY_VERIFY_WITH_TIMEOUT(!custom->isWireGuardInterfaceUp(), 20000);
        custom->setUpWireGuardConnection(QString(), QString());
        QCOMPARE(callbacks.outcomes.size(), 1);
        QVERIFY(!log.matching(" No Interface Available").isEmpty());
    }

    // A configuration without its key leaves no object.
    void customConfigWithoutKey()
    {
        requireNamespace();
        WireGuardConfig config("DEU", "home", configurationText());
        config.privateKey.clear();
        QVERIFY_THROWS_EXCEPTION(WireGuardException, MacOSXWireGuardInterfaceWithCustomConfig(*m_os, config));
    }

    void missingPrograms()
    {
        if (!TestBundle::isInside()) {
            QSKIP("no bundle of the test's own could be laid out");
        }
        const QString path = TestBundle::helpers() + "wireguard-go";
        QVERIFY(QFile::rename(path, path + ".away"));
        QTest::ignoreMessage(QtWarningMsg, "WireGuard: wireguard command not found in the system");
        bool thrown = false;
        MacOSXAbstractionImpl os;
        try {
            MacOSXWireGuardInterface::createInterface(os);
        } catch (const WireGuardException& exception) {
            thrown = exception.message() == QLatin1String("WireGuard: wireguard command not found in the system");
        }
        // The platform layer's factories hand out the null interface instead.
        LogCapture log;
        const QSharedPointer<VpnInterface> fallback = os.createWireGuardInterfaceForceDynamicIp();
        QVERIFY(QFile::rename(path + ".away", path));
        QVERIFY(thrown);
        QVERIFY(fallback->isNullVpnInterface());
        QCOMPARE(log.matching("WireGuard interface could not be created").size(), 1);
    }
};

HALVOREN_BUNDLED_TEST_MAIN(TestMacOSXWireGuardInterface)

#include "tst_macosxwireguardinterface.moc"
