// The user's own proxy on the OpenVPN command line, and what a proxy
// address may be before it goes to the privileged tool.

#include "support/testsupport.h"

#include "config/backendsettings.h"
#include "config/backendopenvpnconfigcipher.h"
#include "engines/handlers/proxyconfigurator.h"
#include "engines/openvpn/openvpncommand.h"
#include "fixtures/logcapture.h"
#include "fixtures/neutralosabstraction.h"

namespace {

// Items 14 to 16 of the tool's list, or what stands there when they are
// missing.
QList<QString> proxyItems(const OpenVpnCommand& command)
{
    return command.getArguments().mid(13, 3);
}

} // namespace

class TestProxyConfigurator : public QObject
{
    Q_OBJECT

    NeutralOsAbstraction m_os;

    std::unique_ptr<OpenVpnCommand> command()
    {
        auto openVpn = std::make_unique<OpenVpnCommand>(m_os, QFileInfo("/tmp/lab/site.ovpn"), 7505);
        // As the cipher handler does on every connection: the proxy items
        // then stand where the tool reads them.
        openVpn->setCipher(BackendOpenVPNConfigCipher("AES-256-GCM", 1194, "", "", "", "", "", 0));
        return openVpn;
    }

private slots:
    void cleanup() { TestSupport::clearSettings(); }

    // The direct form the tool must go on accepting: "direct", an empty
    // address and the port "1"; the stealth proxy starts from it too.
    void directForm_data()
    {
        QTest::addColumn<int>("proxy");
        QTest::newRow("direct") << int(ServerSiteProperties::PROXY_DIRECT);
        QTest::newRow("stealth") << int(ServerSiteProperties::PROXY_STEALTH);
    }

    void directForm()
    {
        QFETCH(int, proxy);
        BackendSettings settings;
        settings.setProxySettings(ServerSiteProperties::ProxyType(proxy));
        settings.setProxyAddress("-x");
        const auto openVpn = command();
        QCOMPARE(proxyItems(*openVpn), QList<QString>({"direct", "", "1"}));
        QCOMPARE(openVpn->getArguments().size(), 14 + 6);
    }

    void customProxy_data()
    {
        QTest::addColumn<int>("protocol");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QList<QString>>("items");
        const QList<QString> refused;
        QTest::newRow("HTTP by name") << int(BackendSettings::HTTP) << "proxy.example" << "3128"
                                      << QList<QString>({"http", "proxy.example", "3128"});
        QTest::newRow("SOCKS5 by address") << int(BackendSettings::SOCKS5) << "10.200.0.1" << "1080"
                                           << QList<QString>({"socks5", "10.200.0.1", "1080"});
        QTest::newRow("SOCKS5 by IPv6 address") << int(BackendSettings::SOCKS5) << "2001:db8::1" << "1080"
                                                << QList<QString>({"socks5", "2001:db8::1", "1080"});
        // The port goes on as typed: the tool reads nothing but a number
        // from it and refuses the rest.
        QTest::newRow("port as typed") << int(BackendSettings::HTTP) << "proxy.example" << ""
                                       << QList<QString>({"http", "proxy.example", ""});
        QTest::newRow("option as address") << int(BackendSettings::HTTP) << "--up" << "3128" << refused;
        QTest::newRow("blank in address") << int(BackendSettings::SOCKS5) << "proxy.example --up x" << "1080"
                                          << refused;
        QTest::newRow("line feed in address") << int(BackendSettings::HTTP) << "proxy\nexample" << "3128" << refused;
        QTest::newRow("empty address") << int(BackendSettings::HTTP) << "" << "3128" << refused;
    }

    // The configurator puts the custom proxy in place of what the command
    // had; an address that is neither an IP address nor a host name leaves
    // no proxy items at all, so the tool refuses the list rather than
    // connect without the proxy the user asked for.
    void customProxy()
    {
        QFETCH(int, protocol);
        QFETCH(QString, address);
        QFETCH(QString, port);
        QFETCH(QList<QString>, items);
        const auto openVpn = command();
        QCOMPARE(proxyItems(*openVpn), QList<QString>({"direct", "", "1"}));
        BackendSettings settings;
        settings.setProxyProtocol(BackendSettings::ProxyProtocol(protocol));
        settings.setProxyAddress(address);
        settings.setProxyPort(port);

        LogCapture log;
        ProxyConfigurator().onOpenVpnPrepareArguments(*openVpn);
        const QList<QString> arguments = openVpn->getArguments();
        if (items.isEmpty()) {
            QCOMPARE(arguments.size(), 14 + 3);
            QVERIFY(address.isEmpty() || !arguments.contains(address));
            QCOMPARE(log.matching("Proxy address refused").size(), 1);
        } else {
            QCOMPARE(arguments.size(), 14 + 6);
            QCOMPARE(proxyItems(*openVpn), items);
        }
    }

    // The command built for a custom proxy checks the stored address the
    // same way.
    void customProxyFromTheStart()
    {
        BackendSettings settings;
        settings.setProxySettings(ServerSiteProperties::PROXY_CUSTOM);
        settings.setProxyProtocol(BackendSettings::SOCKS5);
        settings.setProxyAddress("proxy.example");
        settings.setProxyPort("1080");
        QCOMPARE(proxyItems(*command()), QList<QString>({"socks5", "proxy.example", "1080"}));
        settings.setProxyAddress("-oProxyCommand=x");
        QCOMPARE(command()->getArguments().size(), 14 + 3);
    }

    void acceptableAddress_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("IPv4") << "192.0.2.7" << true;
        QTest::newRow("IPv6") << "2001:db8::7" << true;
        QTest::newRow("IPv6 mapped") << "::ffff:192.0.2.7" << true;
        QTest::newRow("host name") << "proxy-1.corp_net.example" << true;
        QTest::newRow("single label") << "proxy" << true;
        QTest::newRow("trailing dot") << "proxy.example." << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("leading dash") << "-proxy" << false;
        QTest::newRow("label with leading dash") << "proxy.-example" << false;
        QTest::newRow("blank") << "proxy example" << false;
        QTest::newRow("tab") << "proxy\texample" << false;
        QTest::newRow("line feed") << "proxy\n--up" << false;
        QTest::newRow("empty label") << "proxy..example" << false;
        QTest::newRow("leading dot") << ".example" << false;
        QTest::newRow("slash") << "proxy/example" << false;
        QTest::newRow("port attached") << "proxy.example:3128" << false;
        QTest::newRow("IPv6 with scope") << "fe80::1%en0" << false;
        QTest::newRow("IPv6 in brackets") << "[2001:db8::7]" << false;
        QTest::newRow("not IPv6") << "2001:db8::zz" << false;
        QTest::newRow("label of 64") << QString(64, 'a') + ".example" << false;
        QTest::newRow("label of 63") << QString(63, 'a') + ".example" << true;
        QTest::newRow("name of 254") << (QString(62, 'a') + ".").repeated(4) + "ab" << false;
        QTest::newRow("not ASCII") << "pr\u00f6xy.example" << false;
    }

    void acceptableAddress()
    {
        QFETCH(QString, address);
        QFETCH(bool, accepted);
        QCOMPARE(OpenVpnCommand::isAcceptableProxyAddress(address), accepted);
    }
};

HALVOREN_TEST_MAIN(TestProxyConfigurator)
#include "tst_proxyconfigurator.moc"
