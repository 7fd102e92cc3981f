#include "support/testsupport.h"

#include "fixtures/serversiterecords.h"
#include "messaging/backendmessagefactory.h"
#include "model/connectvia.h"
#include "model/ipsecconnectionpreferences.h"
#include "model/jsonmessageexception.h"
#include "model/nullconnectionpreferences.h"
#include "model/openconnectconnectionpreferences.h"
#include "model/openvpnconnectionpreferences.h"
#include "model/tunneltype.h"
#include "model/wireguardconnectionpreferences.h"

#include <QJsonObject>

using Prefs = QSharedPointer<ConnectionPreferences>;

class TestBackendMessageFactory : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        ServerSiteRecords::publish({ServerSiteRecords::site(QStringLiteral("NLD"), QStringLiteral("Amsterdam"))});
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
