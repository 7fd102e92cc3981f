// The helper tool's argument list for one openvpn start, item by item, as
// the settings and the handlers' calls make it.

#include "support/testsupport.h"

#include "config/backendopenvpnconfigcipher.h"
#include "config/backendsettings.h"
#include "engines/openvpn/openvpncommand.h"
#include "fixtures/logcapture.h"
#include "model/mtupreference.h"
#include "platform/macos/macosxabstractionimpl.h"
#include "platform/macos/route4entry.h"

#include <QCoreApplication>
#include <QProcess>

namespace {

// The macOS layer with its IPv6 answer replaced by a field, so that the result does not depend on
// the machine the test runs on.
class FakeOs : public MacOSXAbstractionImpl
{
public:
    bool ipv6 = true;
    bool isIPv6Enabled() override { return ipv6; }
};

// The file need not exist. Its directory and its name are expected as separate items, 2 and 3 of
// the list counted from 0.
const QFileInfo CONFIG_FILE(QStringLiteral("/var/lib/halvoren/configs/USA-Dallas-UDP.ovpn"));

// An offer with fixed cipher and digest. tlsCrypt comes out as item 9 of the argument list and
// tlsAuth as item 10; the remaining key arguments stay empty.
BackendOpenVPNConfigCipher offer(const QString& tlsCrypt = QString(), const QString& tlsAuth = QString())
{
    return BackendOpenVPNConfigCipher("AES-256-GCM", 1194, "SHA512", tlsCrypt, tlsAuth, QString(), QString(), 0);
}

} // namespace

// Checks the positional list that OpenVpnCommand::getArguments() returns and what start() logs.
// Counted from 0, items 7 to 12 come from the cipher offer, 13 to 15 are the proxy, 16 is the
// persist-tun flag and 17 the number of remotes; the remotes follow, then the TLS minimum and the
// MTU. Values reach a command from the stored BackendSettings and from calls on the object, so a
// test writes the settings before it makes the command.
class TestOpenVpnCommand : public QObject
{
    Q_OBJECT

private:
    FakeOs m_os;

private slots:
    // Runs before every test function and data row, so that settings stored by one do not reach
    // the next.
    void init() { TestSupport::clearSettings(); }

    void defaultList()
    {
        OpenVpnCommand command(m_os, CONFIG_FILE, 40123);
        command.setCipher(offer());
        // The program beside the application does not exist here: its
        // canonical path is empty, and the tool refuses it.
        const QList<QString> expected = {
            "OpenVPN", "", "/var/lib/halvoren/configs", "USA-Dallas-UDP.ovpn", "40123", "false", "false",
            "AES-256-GCM", "SHA512", "", "", "", "", "direct", "", "1", "false", "0", "1.2", "0"};
        QCOMPARE(command.getArguments(), expected);
        // Twenty is the length without remotes. A remote adds one item and moves the TLS minimum
        // and the MTU back by one.
        QCOMPARE(command.getArguments().size(), 20);
        QCOMPARE(command.getProgram(), QCoreApplication::applicationDirPath() + "/../Helpers/Kalvix");
    }

    void handlerCalls()
    {
        OpenVpnCommand command(m_os, CONFIG_FILE, 1);
        command.enableManagementQuery();
        command.enableManagementUpDown();
        command.setCipher(offer("tc.key"));
        command.setCipher(offer(QString(), "ta.key")); // the last call wins
        command.addRemote(QHostAddress("203.0.113.7"));
        command.addRemote(QHostAddress("198.51.100.2"));
        command.setPersistTun();
        command.setHttpProxy("proxy.example", "3128");
        const QList<QString> arguments = command.getArguments();
        QCOMPARE(arguments.mid(5, 2), QList<QString>({"true", "true"}));
        // The second setCipher() replaces the whole offer: item 9, which tc.key would have filled,
        // is empty again.
        QCOMPARE(arguments.mid(7, 6), QList<QString>({"AES-256-GCM", "SHA512", "", "ta.key", "", ""}));
        QCOMPARE(arguments.mid(13, 3), QList<QString>({"http", "proxy.example", "3128"}));
        // With two remotes the count is "2", the addresses follow in the order they were added,
        // and the list has 22 items.
        QCOMPARE(arguments.mid(16), QList<QString>({"true", "2", "203.0.113.7", "198.51.100.2", "1.2", "0"}));
        command.clearPersistTun();
        // The list reflects the command at the time of the call, so a change made after an earlier
        // getArguments() shows in the next one.
        QCOMPARE(command.getArguments().at(16), QString("false"));
    }

    void proxySettings_data()
    {
        QTest::addColumn<int>("proxyType");
        QTest::addColumn<int>("protocol");
        QTest::addColumn<bool>("shadowsocks");
        QTest::addColumn<QList<QString>>("items");
        QTest::newRow("stealth: wired in by its own handler")
            << int(ServerSiteProperties::PROXY_STEALTH) << int(BackendSettings::HTTP) << false
            << QList<QString>{"direct", "", "1"};
        QTest::newRow("custom HTTP") << int(ServerSiteProperties::PROXY_CUSTOM) << int(BackendSettings::HTTP) << false
                                     << QList<QString>{"http", "192.0.2.8", "8080"};
        QTest::newRow("custom SOCKS5") << int(ServerSiteProperties::PROXY_CUSTOM) << int(BackendSettings::SOCKS5)
                                       << false << QList<QString>{"socks5", "192.0.2.8", "8080"};
        QTest::newRow("custom SOCKS5, then the shadowsocks client")
            << int(ServerSiteProperties::PROXY_CUSTOM) << int(BackendSettings::SOCKS5) << true
            << QList<QString>{"socks5", "127.0.0.1", "15000"};
    }

    void proxySettings()
    {
        QFETCH(int, proxyType);
        QFETCH(int, protocol);
        QFETCH(bool, shadowsocks);
        QFETCH(QList<QString>, items);
        {
            // This object is gone before the command is made, so the values have to arrive through
            // the stored settings.
            BackendSettings settings;
            settings.setProxySettings(ServerSiteProperties::ProxyType(proxyType));
            settings.setProxyProtocol(BackendSettings::ProxyProtocol(protocol));
            settings.setProxyAddress("192.0.2.8");
            settings.setProxyPort("8080");
        }
        OpenVpnCommand command(m_os, CONFIG_FILE, 1);
        command.setCipher(offer());
        if (shadowsocks)
            command.setSocks5Proxy("127.0.0.1", "15000");
        QCOMPARE(command.getArguments().mid(13, 3), items);
    }

    void tlsMinimumAndMtu_data()
    {
        QTest::addColumn<int>("tls");
        // The number also selects the preference: 0 leaves the default, a positive value is a
        // custom MTU, and a negative one picks the low preference, expected as "1300".
        QTest::addColumn<int>("mtu");
        QTest::addColumn<QString>("tlsItem");
        QTest::addColumn<QString>("mtuItem");
        QTest::newRow("TLS 1.3 gives 1.2") << int(BackendSettings::TLS_1_3) << 0 << "1.2" << "0";
        QTest::newRow("TLS 1.2") << int(BackendSettings::TLS_1_2) << 0 << "1.2" << "0";
        QTest::newRow("TLS 1.0") << int(BackendSettings::TLS_1_0) << 0 << "1.0" << "0";
        QTest::newRow("custom MTU") << int(BackendSettings::TLS_1_3) << 1400 << "1.2" << "1400";
        QTest::newRow("low MTU") << int(BackendSettings::TLS_1_3) << -1 << "1.2" << "1300";
    }

    void tlsMinimumAndMtu()
    {
        QFETCH(int, tls);
        QFETCH(int, mtu);
        QFETCH(QString, tlsItem);
        QFETCH(QString, mtuItem);
        {
            BackendSettings settings;
            settings.setTlsMinimumVersion(BackendSettings::TlsMinimumVersion(tls));
            if (mtu > 0) {
                // The value is set through one call and handed over through another, so it has to
                // be set first, and both calls have to reach the same object.
                MtuPreference::CUSTOM_MTUPREFERENCE()->setMtuIfCustom(mtu);
                settings.setMtuPreference(*MtuPreference::CUSTOM_MTUPREFERENCE());
            } else if (mtu < 0) {
                settings.setMtuPreference(*MtuPreference::LOW_MTUPREFERENCE());
            }
        }
        OpenVpnCommand command(m_os, CONFIG_FILE, 1);
        command.setCipher(offer());
        // Item 18 is the TLS minimum here because no remote was added.
        QCOMPARE(command.getArguments().mid(18), QList<QString>({tlsItem, mtuItem}));
    }

    // IPv6 has to be switched off when both conditions hold: the setting asks for it and the
    // system has IPv6 enabled. Either one missing gives false.
    void ipv6()
    {
        BackendSettings().setPreventIPv6Leak(false);
        m_os.ipv6 = true;
        QVERIFY(!OpenVpnCommand(m_os, CONFIG_FILE, 1).isIPv6DisableNeeded());
        BackendSettings().setPreventIPv6Leak(true);
        QVERIFY(OpenVpnCommand(m_os, CONFIG_FILE, 1).isIPv6DisableNeeded());
        m_os.ipv6 = false;
        QVERIFY(!OpenVpnCommand(m_os, CONFIG_FILE, 1).isIPv6DisableNeeded());
    }

    void startLineMasksTheKeyFiles()
    {
        OpenVpnCommand command(m_os, CONFIG_FILE, 1);
        command.setCipher(BackendOpenVPNConfigCipher("AES-256-GCM", 1194, "SHA512", "secret-tc.key", QString(),
                                                     QString(), QString(), 0));
        LogCapture log;
        QProcess process;
        // The program need not run. QProcess keeps the arguments it was started with even when the
        // start fails, and they are compared below.
        command.start(process);
        process.waitForFinished();
        const QStringList lines = log.matching("Starting ");
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.at(0).contains("with arguments"), qPrintable(lines.at(0)));
        QVERIFY2(lines.at(0).contains("<hidden>"), qPrintable(lines.at(0)));
        QVERIFY2(!lines.at(0).contains("secret-tc.key"), qPrintable(lines.at(0)));
        // The masking concerns the log line alone: the process still gets the real name, at item
        // 9.
        QCOMPARE(process.arguments(), command.getArguments());
        QCOMPARE(process.arguments().at(9), QString("secret-tc.key"));
    }
};

HALVOREN_TEST_MAIN(TestOpenVpnCommand)
#include "tst_openvpncommand.moc"
