/*
 * Pins how texts are turned into tunnel types, connection kinds, log options, protocols and
 * proxies. A known text gives its value, while an unknown one gives a fixed fallback and a debug
 * message. The table-driven tests announce that message through expectDebug() before converting,
 * so a silent fallback fails as well as a wrong value. Matching differs by type: tunnel types and
 * connection kinds need the exact case, whereas protocols and proxies also accept lower case.
 */
#include "support/testsupport.h"

#include "model/connectvia.h"
#include "model/loghandleroption.h"
#include "model/serversiteproperties.h"
#include "model/tunneltype.h"

#include <QRegularExpression>
#include <QVariant>

namespace {
// Must be called before the code that logs. Each call covers one message, and Qt Test fails the
// function if it never comes. The pattern may match any part of the message unless it is anchored
// with ^ or $.
void expectDebug(const char* pattern)
{
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QString::fromLatin1(pattern)));
}
} // namespace

class TestKinds : public QObject
{
    Q_OBJECT

private slots:
    // Names are neither trimmed nor matched without regard to case: "wireguard", "IPsec" and
    // "IpSec " with a trailing space all end up as OpenVPN.
    void tunnelTypeFromString_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("fallback");
        QTest::newRow("OpenVPN") << "OpenVPN" << "OpenVPN" << false;
        QTest::newRow("OpenConnect") << "OpenConnect" << "OpenConnect" << false;
        QTest::newRow("IpSec") << "IpSec" << "IpSec" << false;
        QTest::newRow("WireGuard") << "WireGuard" << "WireGuard" << false;
        QTest::newRow("wrong case") << "wireguard" << "OpenVPN" << true;
        QTest::newRow("IPsec spelling") << "IPsec" << "OpenVPN" << true;
        QTest::newRow("trailing space") << "IpSec " << "OpenVPN" << true;
        QTest::newRow("empty") << "" << "OpenVPN" << true;
    }

    void tunnelTypeFromString()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QFETCH(bool, fallback);
        if (fallback) {
            // The closing quote in the pattern is the one qDebug() puts around a QString, so the
            // row with the empty name matches too.
            expectDebug("^TunnelType Unexpected switch value: .*\"");
        }
        // The pointer itself is compared further down. The second lookup uses the valid expected
        // name, so it logs nothing and one registered message is enough.
        TunnelType* type = TunnelType::fromString(name);
        QCOMPARE(type->getName(), expected);
        // The accessors always hand out the same instance.
        QCOMPARE(TunnelType::fromString(expected), type);
    }

    void tunnelTypeInstances()
    {
        // Compares pointers and their order, so inserting or moving a type in the list fails here.
        QCOMPARE(TunnelType::tunnelTypes(),
                 (QList<TunnelType*>{TunnelType::OPENVPN243(), TunnelType::OPENCONNECT(), TunnelType::WIREGUARD(),
                                     TunnelType::IPSEC()}));
        QCOMPARE(TunnelType::WIREGUARD(), &TunnelTypeWireGuard::INSTANCE);
        QCOMPARE(TunnelType::OPENVPN243(), TunnelType::OPENVPN243());
        // The comparison operators work on the objects, while the checks above compare addresses.
        QVERIFY(*TunnelType::IPSEC() == TunnelTypeIpSec::INSTANCE);
        QVERIFY(*TunnelType::IPSEC() != *TunnelType::OPENCONNECT());
    }

    // Both proxy kinds run over TCP, so the protocol alone does not identify a kind. The ids 0 to
    // 3 are fixed here as well. Enumerators go into the table as int, which needs no metatype
    // registration.
    void connectViaKinds_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("displayName");
        QTest::addColumn<int>("id");
        QTest::addColumn<int>("protocol");
        QTest::addColumn<bool>("proxy");
        QTest::newRow("UDP") << "UDP" << "UDP" << 0 << int(ServerSiteProperties::UDP) << false;
        QTest::newRow("TCP") << "TCP" << "TCP" << 1 << int(ServerSiteProperties::TCP) << false;
        QTest::newRow("stealth") << "TCP_WITH_STEALTH_PROXY" << "Stealth Proxy" << 2 << int(ServerSiteProperties::TCP)
                                 << true;
        QTest::newRow("custom") << "TCP_WITH_CUSTOM_PROXY" << "Custom Proxy" << 3 << int(ServerSiteProperties::TCP)
                                << true;
    }

    void connectViaKinds()
    {
        QFETCH(QString, name);
        QFETCH(QString, displayName);
        QFETCH(int, id);
        QFETCH(int, protocol);
        QFETCH(bool, proxy);
        const ConnectVia* kind = ConnectVia::fromString(name);
        QCOMPARE(kind->getName(), name);
        QCOMPARE(kind->getDisplayName(), displayName);
        QCOMPARE(kind->id, id);
        QCOMPARE(int(kind->protocol), protocol);
        QCOMPARE(kind->isProxy(), proxy);
    }

    // The display name is not accepted as input: "Stealth Proxy" gives plain UDP, although the
    // kind with that label uses TCP. Callers have to store getName(), not getDisplayName().
    void connectViaFallback_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("display name") << "Stealth Proxy";
        QTest::newRow("lower case") << "tcp";
        QTest::newRow("empty") << "";
    }

    void connectViaFallback()
    {
        QFETCH(QString, name);
        expectDebug("^ConnectVia Unexpected switch name: ");
        QCOMPARE(ConnectVia::fromString(name), ConnectVia::UDP());
    }

    void logHandlerOptions()
    {
        // The text for NullHandler() is "None", which differs from the name of its accessor.
        QCOMPARE(LogHandlerOption::fromString(QStringLiteral("StdErr")), LogHandlerOption::StdErrHandler());
        QCOMPARE(LogHandlerOption::fromString(QStringLiteral("File")), LogHandlerOption::FileHandler());
        QCOMPARE(LogHandlerOption::fromString(QStringLiteral("None")), LogHandlerOption::NullHandler());
        QCOMPARE(LogHandlerOption::NullHandler()->getName(), QStringLiteral("None"));
        QCOMPARE(LogHandlerOption::FileHandler()->id, 1);

        // "Null" is unknown and falls back to NullHandler(), the same object that "None" gives.
        // Only the message tells the two cases apart.
        expectDebug("^Unexpected Log option: .*\"Null\"");
        QCOMPARE(LogHandlerOption::fromString(QStringLiteral("Null")), LogHandlerOption::NullHandler());
        expectDebug("^Unexpected Log option: ");
        // A null string takes the same fallback and needs its own registered message, because the
        // previous one is used up.
        QCOMPARE(LogHandlerOption::fromString(QString()), LogHandlerOption::NullHandler());

        QVERIFY(*LogHandlerOption::FileHandler() != *LogHandlerOption::NullHandler());
        // Selector items carry the option in a QVariant.
        const QVariant item = QVariant::fromValue(LogHandlerOption::FileHandler());
        QCOMPARE(item.value<LogHandlerOption*>(), LogHandlerOption::FileHandler());
    }

    // Case does not matter here, but the whole text must match. "TCP_WITH_STEALTH_PROXY" starts
    // with TCP and still falls back to UDP.
    void protocolFromString_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("protocol");
        QTest::addColumn<bool>("fallback");
        QTest::newRow("udp") << "udp" << int(ServerSiteProperties::UDP) << false;
        QTest::newRow("Udp") << "Udp" << int(ServerSiteProperties::UDP) << false;
        QTest::newRow("UDP") << "UDP" << int(ServerSiteProperties::UDP) << false;
        QTest::newRow("tcp") << "tcp" << int(ServerSiteProperties::TCP) << false;
        QTest::newRow("empty") << "" << int(ServerSiteProperties::UDP) << true;
        QTest::newRow("kind name") << "TCP_WITH_STEALTH_PROXY" << int(ServerSiteProperties::UDP) << true;
    }

    void protocolFromString()
    {
        QFETCH(QString, text);
        QFETCH(int, protocol);
        QFETCH(bool, fallback);
        if (fallback) {
            // Anchored at both ends, so the full message is fixed, unlike the other patterns,
            // which leave the end open.
            expectDebug("^Error: Protocol unknown -> switching back to default value UDP$");
        }
        QCOMPARE(int(ServerSiteProperties::protocolFromString(text)), protocol);
    }

    // The fallback is PROXY_DIRECT, so an unknown proxy text means connecting without a proxy.
    void proxyFromString_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("proxy");
        QTest::addColumn<bool>("fallback");
        QTest::newRow("lower case") << "proxy_stealth" << int(ServerSiteProperties::PROXY_STEALTH) << false;
        QTest::newRow("custom") << "PROXY_CUSTOM" << int(ServerSiteProperties::PROXY_CUSTOM) << false;
        QTest::newRow("empty") << "" << int(ServerSiteProperties::PROXY_DIRECT) << true;
        // The back-end settings' own spelling is not a proxy name here.
        QTest::newRow("settings text") << "STEALTH" << int(ServerSiteProperties::PROXY_DIRECT) << true;
    }

    void proxyFromString()
    {
        QFETCH(QString, text);
        QFETCH(int, proxy);
        QFETCH(bool, fallback);
        if (fallback) {
            expectDebug("^Error: Proxy unknown -> switching back to default value PROXY_DIRECT ");
        }
        QCOMPARE(int(ServerSiteProperties::proxyFromString(text)), proxy);
    }

    // Whatever the toString functions write must be accepted when read back. UDP and PROXY_DIRECT
    // are also the fallback results, so TCP and the two real proxies are the telling cases.
    void conversionsRoundTrip()
    {
        for (const auto p : {ServerSiteProperties::UDP, ServerSiteProperties::TCP}) {
            QCOMPARE(ServerSiteProperties::protocolFromString(ServerSiteProperties::protocolToString(p)), p);
        }
        for (const auto p : {ServerSiteProperties::PROXY_DIRECT, ServerSiteProperties::PROXY_STEALTH,
                             ServerSiteProperties::PROXY_CUSTOM}) {
            QCOMPARE(ServerSiteProperties::proxyFromString(ServerSiteProperties::proxyToString(p)), p);
        }
    }
};

HALVOREN_TEST_MAIN(TestKinds)
#include "tst_kinds.moc"
