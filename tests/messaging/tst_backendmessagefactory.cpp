#include "support/testsupport.h"

#include "fixtures/connectionsites.h"
#include "fixtures/serversiterecords.h"
#include "messaging/backendmessagefactory.h"
#include "model/connectvia.h"
#include "model/ipsecconnectionparameters.h"
#include "model/ipsecconnectionpreferences.h"
#include "model/jsonmessageexception.h"
#include "model/nullconnectionparameters.h"
#include "model/nullconnectionpreferences.h"
#include "model/openconnectconnectionparameters.h"
#include "model/openconnectconnectionpreferences.h"
#include "model/openvpnconnectionparameters.h"
#include "model/openvpnconnectionpreferences.h"
#include "model/tunneltype.h"
#include "model/wireguardconnectionparameters.h"
#include "model/wireguardconnectionpreferences.h"

#include <QJsonObject>
#include <QTemporaryDir>

using Params = QSharedPointer<ConnectionParameters>;
using Prefs = QSharedPointer<ConnectionPreferences>;

class TestBackendMessageFactory : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_config;

private slots:
    void initTestCase()
    {
        ServerSiteRecords::publish({ServerSiteRecords::site(QStringLiteral("NLD"), QStringLiteral("Amsterdam"))});
        QVERIFY(m_config.isValid());
        ConnectionSites::install(m_config);
    }

    void picksTheParametersMemberByTunnelType_data()
    {
        QTest::addColumn<Params>("sent");
        QTest::addColumn<QString>("expectedClass");
        const HalvorenServerSite site = ConnectionSites::site(QStringLiteral("USA-Dallas"));
        const auto row = [](const char* tag, ConnectionParameters* parameters, const char* expectedClass) {
            QTest::newRow(tag) << Params(parameters) << QString::fromLatin1(expectedClass);
        };
        row("OpenVPN",
            new OpenVpnConnectionParameters(site, *ConnectVia::UDP(), QStringLiteral("AES-256-GCM"), 1194, {1194},
                                            QStringLiteral("SHA512"), ConnectionParameterInterface::SECURETUNNEL_NONE,
                                            0, 0, true),
            typeid(OpenVpnConnectionParameters).name());
        row("OpenConnect", new OpenConnectConnectionParameters(site, *ConnectVia::TCP(), true),
            typeid(OpenConnectConnectionParameters).name());
        row("WireGuard", new WireGuardConnectionParameters(site, 1443, false),
            typeid(WireGuardConnectionParameters).name());
        // IPsec parameters travel as the empty object.
        row("IPsec", new IpSecConnectionParameters(site, true), typeid(NullConnectionParameters).name());
        row("null", new NullConnectionParameters(), typeid(NullConnectionParameters).name());
    }

    void picksTheParametersMemberByTunnelType()
    {
        QFETCH(Params, sent);
        const Params received = BackendMessageFactory().connectionParametersFromJsonMessage(sent->toJsonMessage());
        QTEST(QString::fromLatin1(typeid(*received).name()), "expectedClass");
        QCOMPARE(received->toJsonMessage(), sent->toJsonMessage());
    }

    void unknownParametersTunnelTypeIsMalformed_data()
    {
        QTest::addColumn<QJsonObject>("json");
        const QJsonObject wireGuard{{QStringLiteral("serversite"), QStringLiteral("USA-Dallas")},
                                    {QStringLiteral("port"), 1443},
                                    {QStringLiteral("manage-route-program-check"), true}};
        QTest::newRow("no tunneltype") << wireGuard;
        // IPsec has preferences of its own but no parameters reader.
        for (const char* name : {"IpSec", "openvpn", "WIREGUARD"}) {
            QJsonObject json = wireGuard;
            json.insert(QStringLiteral("tunneltype"), QString::fromLatin1(name));
            QTest::newRow(name) << json;
        }
    }

    void unknownParametersTunnelTypeIsMalformed()
    {
        QFETCH(QJsonObject, json);
        QVERIFY_THROWS_EXCEPTION(JsonMessageException, BackendMessageFactory().connectionParametersFromJsonMessage(json));
    }

    void dnsListEntry()
    {
        const BackendMessageFactory factory;
        const DnsListEntry entry(QStringLiteral("Office"), QHostAddress(QStringLiteral("192.0.2.53")), QHostAddress(),
                                 false);
        const QJsonObject json = factory.toJsonMessage(entry);
        QCOMPARE(json, entry.toJsonMessage());
        QCOMPARE(factory.createDnsListEntry(json), entry);

        QJsonObject badAddress = json;
        badAddress.insert(QStringLiteral("dns-1"), QStringLiteral("not an address"));
        QVERIFY_THROWS_EXCEPTION(JsonMessageException, factory.createDnsListEntry(badAddress));
        QVERIFY_THROWS_EXCEPTION(JsonMessageException, factory.createDnsListEntry(QJsonObject()));
    }

    void picksTheMemberByTunnelType_data()
    {
        QTest::addColumn<Prefs>("sent");
        const ServerSiteDetails site = ServerSiteRecords::site(QStringLiteral("NLD"), QStringLiteral("Amsterdam"));
        QTest::newRow("OpenVPN") << Prefs(new OpenVpnConnectionPreferences(
            site, *ConnectVia::UDP(), QStringLiteral("AES-128-GCM"), QString(), 1194, {1194},
            ConnectionParameterInterface::SECURETUNNEL_NONE, 0, 0));
        QTest::newRow("OpenConnect") << Prefs(new OpenConnectConnectionPreferences(site, *ConnectVia::TCP()));
        QTest::newRow("WireGuard") << Prefs(new WireGuardConnectionPreferences(site, 1443));
        QTest::newRow("IPsec") << Prefs(new IpSecConnectionPreferences(site));
        QTest::newRow("null") << Prefs(new NullConnectionPreferences());
    }

    void picksTheMemberByTunnelType()
    {
        QFETCH(Prefs, sent);
        const Prefs received = BackendMessageFactory().connectionPreferencesFromJsonMessage(sent->toJsonMessage());
        QCOMPARE(typeid(*received).name(), typeid(*sent).name());
        QCOMPARE(received->toJsonMessage(), sent->toJsonMessage());
        QCOMPARE(received->getServerSite().getId(), sent->getServerSite().getId());
    }

    void unknownTunnelTypeIsMalformed_data()
    {
        QTest::addColumn<QJsonObject>("json");
        const QJsonObject site{{QStringLiteral("serversite"), QStringLiteral("NLD-Amsterdam")},
                               {QStringLiteral("port"), 1443}};
        QTest::newRow("no tunneltype") << site;
        const QList<QPair<const char*, QJsonValue>> types{
            {"small letters", QStringLiteral("wireguard")},
            {"IPsec spelled otherwise", QStringLiteral("IPsec")},
            {"empty", QString()},
            {"number", 3},
            {"null", QJsonValue()},
        };
        for (const auto& [tag, type] : types) {
            QJsonObject json = site;
            json.insert(QStringLiteral("tunneltype"), type);
            QTest::newRow(tag) << json;
        }
    }

    void unknownTunnelTypeIsMalformed()
    {
        QFETCH(QJsonObject, json);
        QVERIFY_THROWS_EXCEPTION(JsonMessageException, BackendMessageFactory().connectionPreferencesFromJsonMessage(json));
        QVERIFY_THROWS_EXCEPTION(JsonMessageException, ConnectionPreferences::fromJsonMessage(json));
    }
};

HALVOREN_TEST_MAIN(TestBackendMessageFactory)
#include "tst_backendmessagefactory.moc"
