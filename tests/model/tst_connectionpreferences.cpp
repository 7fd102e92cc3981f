/*
 * Checks the connection preference classes along the two ways their values travel, through the
 * settings store and through a JSON message, and also by asking the objects directly. init()
 * empties the store and publishes a list holding Dallas and Berlin before a test runs, so a test
 * that needs other sites or stored values sets them up itself. openVpn() supplies the reference
 * object, and openVpnJsonWith() derives bad messages from it by changing one member. Stored data
 * is examined through a separate QSettings object, which shows the keys themselves and not how
 * Settings interprets them. The two readers differ on purpose: odd stored values fall back to
 * defaults, while a message with a missing key or an unknown tunnel mode throws.
 */
#include "support/testsupport.h"

#include "fixtures/serversiterecords.h"
#include "model/connectvia.h"
#include "model/ipsecconnectionpreferences.h"
#include "model/jsonmessageexception.h"
#include "model/nullconnectionpreferences.h"
#include "model/openconnectconnectionpreferences.h"
#include "model/openvpnconnectionpreferences.h"
#include "model/settings.h"
#include "model/tunneltype.h"
#include "model/unexpectedswitchvalueexception.h"
#include "model/wireguardconnectionpreferences.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSettings>

#include <functional>

using Prefs = QSharedPointer<ConnectionPreferences>;
using Mode = ConnectionParameterInterface::SecureTunnelMode;

namespace {
// Exposes the group the settings object currently stands in. Reading or writing preferences has to
// leave the group, and tests use this to see that the object is back in "preferences" afterwards;
// otherwise later reads would resolve their keys in the wrong place.
class ProbeSettings : public Settings
{
public:
    QString currentGroup() const { return m_settings.group(); }
};

ServerSiteDetails berlin()
{
    return ServerSiteRecords::site(QStringLiteral("DEU"), QStringLiteral("Berlin"));
}

ServerSiteDetails dallas()
{
    return ServerSiteRecords::site(QStringLiteral("USA"), QStringLiteral("Dallas"));
}

// Builds a new object per call, so a test that changes its site does not affect another. The
// single port, 443, is also the first list entry, while 8388 and 8458 differ from it and from each
// other, so a mix-up of the three port fields shows in a comparison.
Prefs openVpn()
{
    return Prefs(new OpenVpnConnectionPreferences(berlin(), *ConnectVia::TCP(), QStringLiteral("AES-256-GCM"),
                                                  QStringLiteral("SHA512"), 443, {443, 8443},
                                                  ConnectionParameterInterface::SECURETUNNEL_WSSTUNNEL, 8388, 8458));
}

// Lists the stored keys relative to the "connection-pref" group, array entries included, for
// example "availablePorts/1/port". Sorting makes the result independent of the order in which the
// store returns them, so expected lists have to be written in sorted order.
QStringList connectionPrefKeys()
{
    QSettings raw;
    raw.beginGroup(QStringLiteral("connection-pref"));
    QStringList keys = raw.allKeys();
    keys.sort();
    return keys;
}

// QJsonObject keeps its keys sorted, so two equal objects give the same text whatever the order of
// insertion, and a failing comparison prints readable JSON.
QString compact(const QJsonObject& json)
{
    return QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Compact));
}

// A valid OpenVPN object with one member replaced (or removed when the
// value is undefined).
QJsonObject openVpnJsonWith(const QString& key, const QJsonValue& value)
{
    QJsonObject json = openVpn()->toJsonMessage();
    // QJsonValue() is null, not undefined, so it takes the other branch and leaves the key present
    // with a null value. Only QJsonValue::Undefined removes the key. The tests depend on the
    // difference: a null port is read as 0, a missing port makes the message malformed.
    if (value.isUndefined()) {
        json.remove(key);
    } else {
        json.insert(key, value);
    }
    return json;
}
} // namespace

class TestConnectionPreferences : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and again before each data row, so rows cannot
    // see what an earlier row stored or published.
    void init()
    {
        TestSupport::clearSettings();
        ServerSiteRecords::publish({dallas(), berlin()});
    }

    void secureTunnelModeTexts()
    {
        const QList<QPair<Mode, QString>> texts{
            {ConnectionParameterInterface::SECURETUNNEL_NONE, QStringLiteral("securetunnel-none")},
            {ConnectionParameterInterface::SECURETUNNEL_SHADOWSOCKS, QStringLiteral("securetunnel-shadowsocks")},
            {ConnectionParameterInterface::SECURETUNNEL_STUNNEL, QStringLiteral("securetunnel-stunnel")},
            {ConnectionParameterInterface::SECURETUNNEL_WSSTUNNEL, QStringLiteral("securetunnel-wsstunnel")},
        };
        // Both directions are checked from one table, which keeps the written text and the
        // accepted text the same.
        for (const auto& [mode, text] : texts) {
            QCOMPARE(ConnectionParameterInterface::convertSecureTunnelModeToQString(mode), text);
            QCOMPARE(ConnectionParameterInterface::convertSecureTunnelModeFromQString(text), mode);
        }
        // 4 matches none of the four modes. The conversion has to throw here instead of returning
        // some text that would then be stored or sent.
        QVERIFY_THROWS_EXCEPTION(UnexpectedSwitchValueException,
                                 ConnectionParameterInterface::convertSecureTunnelModeToQString(Mode(4)));
        // The match is on the whole text and on its case, and a null string does not stand for the
        // mode without a tunnel.
        for (const QString& text : {QString(), QStringLiteral("securetunnel-STUNNEL"), QStringLiteral("none")}) {
            QVERIFY_THROWS_EXCEPTION(UnexpectedSwitchValueException,
                                     ConnectionParameterInterface::convertSecureTunnelModeFromQString(text));
        }
    }

    void emptyStore_data()
    {
        QTest::addColumn<bool>("dallasListed");
        QTest::newRow("default site listed") << true;
        QTest::newRow("default site not listed") << false;
    }

    // With nothing stored, the result is WireGuard with port 0 and the default site USA-Dallas.
    // The default is looked up in the published list like any other site, so the second row, which
    // publishes Berlin alone, gets a record with an empty id.
    void emptyStore()
    {
        QFETCH(bool, dallasListed);
        if (!dallasListed) {
            ServerSiteRecords::publish({berlin()});
        }
        ProbeSettings settings;
        QVERIFY(!settings.isDefaultServerSiteSavedInConnectionPreferences());
        const Prefs preferences = ConnectionPreferences::createConnectionPreferencesFromSettings(settings);
        QCOMPARE(settings.currentGroup(), QStringLiteral("preferences"));
        QCOMPARE(&preferences->getTunnelType(), TunnelType::WIREGUARD());
        // The tunnel type alone does not prove the class, because NullConnectionPreferences also
        // answers WIREGUARD. The cast tells the two apart.
        QVERIFY(preferences.dynamicCast<WireGuardConnectionPreferences>());
        QCOMPARE(preferences->getServerSite().getId(), dallasListed ? QStringLiteral("USA-Dallas") : QString());
        QCOMPARE(preferences->getWireGuardPort(), 0);
        // Reading wrote nothing.
        QVERIFY(QSettings().allKeys().isEmpty());
    }

    // Each member is stored with its own keys and the stored tunnel type,
    // reads back as the same member, and travels as JSON unchanged.
    void roundTrip_data()
    {
        QTest::addColumn<Prefs>("preferences");
        QTest::addColumn<QStringList>("keys");
        // The key list follows the order of sort(), since roundTrip() compares it with sorted
        // keys. QSettings numbers array entries from 1 in its keys, so the two ports 443 and 8443
        // appear as entries 1 and 2 beside the size.
        QTest::newRow("OpenVPN") << openVpn()
                                 << QStringList{
                                        QStringLiteral("auth"),
                                        QStringLiteral("availablePorts/1/port"),
                                        QStringLiteral("availablePorts/2/port"),
                                        QStringLiteral("availablePorts/size"),
                                        QStringLiteral("cipher"),
                                        QStringLiteral("connectvia"),
                                        QStringLiteral("port"),
                                        QStringLiteral("securetunnelmode"),
                                        QStringLiteral("serverSiteid"),
                                        QStringLiteral("shadowsocks-port"),
                                        QStringLiteral("wstunnel-port"),
                                    };
        QTest::newRow("OpenConnect")
            << Prefs(new OpenConnectConnectionPreferences(berlin(), *ConnectVia::TCP_WITH_STEALTH_PROXY()))
            << QStringList{QStringLiteral("connectvia"), QStringLiteral("serverSiteid")};
        QTest::newRow("WireGuard") << Prefs(new WireGuardConnectionPreferences(berlin(), 51820))
                                   << QStringList{QStringLiteral("port"), QStringLiteral("serverSiteid")};
        // IPsec has no options of its own to store, so the site id is its one key in the group.
        QTest::newRow("IPsec") << Prefs(new IpSecConnectionPreferences(berlin()))
                               << QStringList{QStringLiteral("serverSiteid")};
    }

    void roundTrip()
    {
        QFETCH(Prefs, preferences);
        QFETCH(QStringList, keys);
        {
            // The inner scope ends the writing object before anything is read back. The checks
            // below use new objects, so they do not depend on state held in this one.
            ProbeSettings settings;
            preferences->writeToSettings(settings);
            QCOMPARE(settings.currentGroup(), QStringLiteral("preferences"));
            QVERIFY(settings.isDefaultServerSiteSavedInConnectionPreferences());
        }
        // The whole list is compared, so a member that stores a key too many fails just as one
        // that forgets a key.
        QCOMPARE(connectionPrefKeys(), keys);
        QCOMPARE(QSettings().value(QStringLiteral("connect/tunnelType")).toString(),
                 preferences->getTunnelType().getName());

        // The site is looked up again by id: a changed record in the list shows.
        ServerSiteRecords::publish(
            {ServerSiteRecords::site(QStringLiteral("DEU"), QStringLiteral("Berlin"), {.favorite = true})});
        Settings settings;
        const Prefs read = ConnectionPreferences::createConnectionPreferencesFromSettings(settings);
        // Tunnel types and connect-via values are compared by address throughout: there is one
        // shared instance per value, and reading has to return that instance, not an equal copy.
        QCOMPARE(&read->getTunnelType(), &preferences->getTunnelType());
        // The message carries the site's id but not its favorite flag, so it stays equal although
        // the published record has changed. The flag needs its own check below.
        QCOMPARE(compact(read->toJsonMessage()), compact(preferences->toJsonMessage()));
        QCOMPARE(&read->getConnectVia(), &preferences->getConnectVia());
        QCOMPARE(&read->getOpenConnectConnectVia(), &preferences->getOpenConnectConnectVia());
        QVERIFY(read->getServerSite().hasFavorite());

        const Prefs received = ConnectionPreferences::fromJsonMessage(preferences->toJsonMessage());
        QCOMPARE(&received->getTunnelType(), &preferences->getTunnelType());
        QCOMPARE(compact(received->toJsonMessage()), compact(preferences->toJsonMessage()));
    }

    void openVpnJsonForm()
    {
        // The message names differ from the store's keys: "serversite" against "serverSiteid",
        // "available-ports" against "availablePorts", "securetunnel-mode" against
        // "securetunnelmode". Ports are JSON numbers, not texts. Changing a name or type here
        // changes what the other side of the exchange has to read.
        const QJsonObject expected{
            {QStringLiteral("tunneltype"), QStringLiteral("OpenVPN")},
            {QStringLiteral("serversite"), QStringLiteral("DEU-Berlin")},
            {QStringLiteral("connectvia"), QStringLiteral("TCP")},
            {QStringLiteral("cipher"), QStringLiteral("AES-256-GCM")},
            {QStringLiteral("port"), 443},
            {QStringLiteral("available-ports"), QJsonArray{443, 8443}},
            {QStringLiteral("auth"), QStringLiteral("SHA512")},
            {QStringLiteral("securetunnel-mode"), QStringLiteral("securetunnel-wsstunnel")},
            {QStringLiteral("shadowsocks-port"), 8388},
            {QStringLiteral("wstunnel-port"), 8458},
        };
        QCOMPARE(openVpn()->toJsonMessage(), expected);
        // The extra parentheses around the expected object are needed because the preprocessor
        // would otherwise split the macro's arguments at the commas inside the braces.
        QCOMPARE(IpSecConnectionPreferences(berlin()).toJsonMessage(),
                 (QJsonObject{{QStringLiteral("tunneltype"), QStringLiteral("IpSec")},
                              {QStringLiteral("serversite"), QStringLiteral("DEU-Berlin")}}));
    }

    // What each member answers for the choices it does not hold.
    void memberAnswers()
    {
        const Prefs vpn = openVpn();
        QCOMPARE(vpn->getProtocol(), ServerSiteProperties::TCP);
        QVERIFY(vpn->isCipherObfuscated());
        QVERIFY(vpn->hasCipherAuthName());
        // OpenVPN holds TCP in getConnectVia() and answers UDP for the OpenConnect choice.
        // OpenConnect below does the reverse: its own getter gives TCP and getConnectVia() gives
        // UDP. Code that asks the wrong getter gets a plausible value, not an error.
        QCOMPARE(&vpn->getOpenConnectConnectVia(), ConnectVia::UDP());
        QCOMPARE(vpn->getWireGuardPort(), 0);
        QVERIFY(!OpenVpnConnectionPreferences().hasCipherAuthName());

        const OpenConnectConnectionPreferences openConnect(berlin(), *ConnectVia::TCP());
        QCOMPARE(openConnect.getProtocol(), ServerSiteProperties::TCP);
        QCOMPARE(&openConnect.getOpenConnectConnectVia(), ConnectVia::TCP());
        QCOMPARE(&openConnect.getConnectVia(), ConnectVia::UDP());
        QVERIFY(!openConnect.isCipherObfuscated());
        QCOMPARE(openConnect.getSecureTunnelMode(), ConnectionParameterInterface::SECURETUNNEL_NONE);

        const WireGuardConnectionPreferences wireGuard(berlin(), 1443);
        QCOMPARE(wireGuard.getProtocol(), ServerSiteProperties::UDP);
        // Questions that do not apply to WireGuard get neutral answers: port 0, an empty list and
        // a null cipher name. Its own port is available from getWireGuardPort() alone, not from
        // the OpenVPN getter.
        QCOMPARE(wireGuard.getOpenVpnPort(), 0);
        QVERIFY(wireGuard.getOpenVpnPorts().isEmpty());
        QVERIFY(wireGuard.getCipherName().isNull());

        // A copy keeps the same connect-via instance.
        OpenVpnConnectionPreferences copy(*vpn.staticCast<OpenVpnConnectionPreferences>());
        // Assignment from a temporary is exercised in addition to the copy construction above. The
        // temporary is gone after this statement, so the check also shows that the connect-via
        // value does not belong to the object it was copied from.
        copy = OpenVpnConnectionPreferences(*vpn.staticCast<OpenVpnConnectionPreferences>());
        QCOMPARE(&copy.getConnectVia(), ConnectVia::TCP());
    }

    // The null member reports WireGuard as its type but holds nothing: a new server is ignored,
    // its message is empty and writing it leaves the store empty. Its JSON reader accepts the
    // empty object it produces and refuses one with OpenVPN content.
    void nullMember()
    {
        NullConnectionPreferences null;
        QCOMPARE(&null.getTunnelType(), TunnelType::WIREGUARD());
        QVERIFY(null.toJsonMessage().isEmpty());
        null.changeServer(berlin());
        QVERIFY(null.getServerSite().getId().isEmpty());
        Settings settings;
        null.writeToSettings(settings);
        QVERIFY(QSettings().allKeys().isEmpty());
        QVERIFY(NullConnectionPreferences::fromJsonMessage(QJsonObject()));
        QVERIFY_THROWS_EXCEPTION(JsonMessageException,
                                 NullConnectionPreferences::fromJsonMessage(openVpn()->toJsonMessage()));
    }

    // Both members use the key "port" in the same group. Writing WireGuard after OpenVPN replaces
    // 443 with 1443 and leaves the other OpenVPN keys in place, so the group can hold keys that do
    // not belong to the current tunnel type.
    void wireGuardAfterOpenVpnSharesPort()
    {
        Settings settings;
        openVpn()->writeToSettings(settings);
        WireGuardConnectionPreferences(berlin(), 1443).writeToSettings(settings);
        QSettings raw;
        raw.beginGroup(QStringLiteral("connection-pref"));
        QCOMPARE(raw.value(QStringLiteral("port")).toInt(), 1443);
        for (const char* key : {"connectvia", "cipher", "auth", "availablePorts/size", "securetunnelmode",
                                "shadowsocks-port", "wstunnel-port"}) {
            // The key is passed as the message so that a failure inside the loop says which one is
            // missing.
            QVERIFY2(raw.contains(QLatin1String(key)), key);
        }
        QCOMPARE(ConnectionPreferences::createConnectionPreferencesFromSettings(settings)->getWireGuardPort(), 1443);
    }

    // The store is the program's own, but may come from an older version or
    // be edited by hand: reading it never throws.
    void openVpnFromOddStore_data()
    {
        QTest::addColumn<QVariant>("modeText");
        // An invalid variant makes the test skip writing the key. The next row holds a null
        // string, but the variant itself is valid, so that row does write the key, with an empty
        // value.
        QTest::newRow("mode absent") << QVariant();
        QTest::newRow("mode empty") << QVariant(QString());
        QTest::newRow("mode other case") << QVariant(QStringLiteral("securetunnel-Stunnel"));
        QTest::newRow("mode unknown") << QVariant(QStringLiteral("securetunnel-tor"));
    }

    void openVpnFromOddStore()
    {
        QFETCH(QVariant, modeText);
        {
            // The values are written with plain QSettings because the preference classes would not
            // produce them. "SCTP" is no known connect-via value and has to read as UDP.
            QSettings raw;
            raw.setValue(QStringLiteral("connect/tunnelType"), QStringLiteral("OpenVPN"));
            raw.beginGroup(QStringLiteral("connection-pref"));
            raw.setValue(QStringLiteral("serverSiteid"), QStringLiteral("DEU-Berlin"));
            raw.setValue(QStringLiteral("connectvia"), QStringLiteral("SCTP"));
            if (modeText.isValid()) {
                raw.setValue(QStringLiteral("securetunnelmode"), modeText);
            }
            raw.beginWriteArray(QStringLiteral("availablePorts"));
            raw.setArrayIndex(0);
            raw.setValue(QStringLiteral("port"), 443);
            raw.setArrayIndex(1);
            raw.setValue(QStringLiteral("port"), 0);
            raw.setArrayIndex(2);
            raw.setValue(QStringLiteral("port"), QStringLiteral("https"));
            // Ending the array stores its size, here 3, taken from the highest index written. It
            // also has to come before the next "port": inside the array that key would land in the
            // third entry instead of the group's own port.
            raw.endArray();
            raw.setValue(QStringLiteral("port"), QStringLiteral("https"));
            raw.setValue(QStringLiteral("shadowsocks-port"), QStringLiteral("8388"));
        }
        Settings settings;
        const Prefs read = ConnectionPreferences::createConnectionPreferencesFromSettings(settings);
        QCOMPARE(&read->getTunnelType(), TunnelType::OPENVPN243());
        // All four rows end without a secure tunnel. The same texts in a JSON message throw, see
        // unknownSecureTunnelModeFromJson().
        QCOMPARE(read->getSecureTunnelMode(), ConnectionParameterInterface::SECURETUNNEL_NONE);
        QCOMPARE(&read->getConnectVia(), ConnectVia::UDP());
        // Stored entries all count, 0 included; one that is no number is 0.
        QCOMPARE(read->getOpenVpnPorts(), (QList<int>{443, 0, 0}));
        QCOMPARE(read->getOpenVpnPort(), 0);
        // A text of digits reads as its number.
        QCOMPARE(read->getShadowSocksPort(), 8388);
        QCOMPARE(read->getServerSite().getId(), QStringLiteral("DEU-Berlin"));
    }

    // Tokyo is not in the list that init() publishes. Writing needs only the id, but reading looks
    // the record up, finds none and gives one with an empty id, while port 1443 survives. Reading
    // does not overwrite the stored id either, so the choice is kept in case the site is listed
    // again.
    void storedSiteMissingFromList()
    {
        Settings settings;
        WireGuardConnectionPreferences(ServerSiteRecords::site(QStringLiteral("JPN"), QStringLiteral("Tokyo")), 1443)
            .writeToSettings(settings);
        const Prefs read = ConnectionPreferences::createConnectionPreferencesFromSettings(settings);
        QVERIFY(read->getServerSite().getId().isEmpty());
        QCOMPARE(read->getWireGuardPort(), 1443);
        QCOMPARE(settings.defaultServerSite(), QStringLiteral("JPN-Tokyo"));
    }

    void settingsAndServerReplacesOnlyTheSite()
    {
        Settings settings;
        openVpn()->writeToSettings(settings);
        const Prefs read = ConnectionPreferences::createConnectionPreferencesFromSettingsAndServer(settings, dallas());
        QCOMPARE(read->getServerSite().getId(), QStringLiteral("USA-Dallas"));
        // The expected message is the reference with only the site exchanged, so a change in any
        // other member carried by the message fails the comparison.
        QJsonObject expected = openVpn()->toJsonMessage();
        expected.insert(QStringLiteral("serversite"), QStringLiteral("USA-Dallas"));
        QCOMPARE(read->toJsonMessage(), expected);
    }

    // A site record inside a preferences object is a snapshot. The user's flags are kept in the
    // settings under the site's id and reach the object only through refreshServerSite(). The
    // pinned address and the flag that there is one are two separate settings.
    void refreshServerSiteReadsUserFlags()
    {
        Settings settings;
        settings.setHasFavorite(QStringLiteral("DEU-Berlin"));
        settings.setPinnedIP(QStringLiteral("DEU-Berlin"), QHostAddress(QStringLiteral("192.0.2.7")));
        settings.setHasPinnedIP(QStringLiteral("DEU-Berlin"), true);
        const Prefs preferences = openVpn();
        // The flags were stored before this object was built and still do not show, which proves
        // that the refresh below is what brings them in.
        QVERIFY(!preferences->getServerSite().hasFavorite());
        preferences->refreshServerSite(settings);
        QVERIFY(preferences->getServerSite().hasFavorite());
        QCOMPARE(preferences->getServerSite().pinnedIp(), QHostAddress(QStringLiteral("192.0.2.7")));
    }

    void readerRunsAtTheRoot()
    {
        ProbeSettings settings;
        settings.setDefaultServerSiteConnectionParameters(QStringLiteral("USA-Dallas"));
        // The root group's name is an empty string, so the variable starts with another text.
        // Otherwise the check would pass even if the reader were not called.
        QString seenGroup = QStringLiteral("unset");
        settings.getConnectionPreferences([&](QSettings& store) {
            seenGroup = store.group();
            return Prefs(new NullConnectionPreferences());
        });
        QCOMPARE(seenGroup, QString());
        QCOMPARE(settings.currentGroup(), QStringLiteral("preferences"));

        // Calling an empty std::function throws. The group has to be restored on that path too,
        // not only after a normal return, or the settings object would go on working at the root.
        QVERIFY_THROWS_EXCEPTION(std::bad_function_call,
                                 settings.getConnectionPreferences(
                                     std::function<QSharedPointer<ConnectionPreferences>(QSettings&)>()));
        QCOMPARE(settings.currentGroup(), QStringLiteral("preferences"));
    }

    // From a message, entries that come out as 0 are dropped, while the text "1194" is converted
    // and kept. The store reader treats zeros differently: there {443, 0, "https"} gives three
    // entries.
    void availablePortsFromJson()
    {
        const Prefs read = ConnectionPreferences::fromJsonMessage(
            openVpnJsonWith(QStringLiteral("available-ports"), QJsonArray{443, 0, QStringLiteral("1194")}));
        QCOMPARE(read->getOpenVpnPorts(), (QList<int>{443, 1194}));
    }

    // Values of another type than the form's are read as a variant reads
    // them, not refused: peers rely on it.
    void lenientValuesFromJson_data()
    {
        QTest::addColumn<QJsonObject>("json");
        QTest::addColumn<int>("port");
        QTest::addColumn<QList<int>>("ports");
        QTest::addColumn<int>("shadowSocksPort");
        QTest::addColumn<int>("wsTunnelPort");
        QTest::addColumn<QString>("siteId");
        QTest::addColumn<QString>("cipher");

        // A lambda with a deduced return type returns by value, and a test row cannot be copied,
        // so the address is returned and dereferenced at the call. Values are then streamed in
        // column order: port, ports, shadowsocks port, websocket port, site id, cipher.
        const auto row = [](const char* tag, const QString& key, const QJsonValue& value) {
            return &(QTest::newRow(tag) << openVpnJsonWith(key, value));
        };
        const QString berlinId = berlin().getId();
        // These are the reference values. A row changes one member and expects the others
        // unchanged, so a value that cannot be read must not disturb its neighbours. Single ports
        // are read more strictly than list entries: 443.5 as the port gives 0, while 443.6 in the
        // list gives 444.
        const QList<int> ports{443, 8443};
        *row("port as text", "port", QStringLiteral("443")) << 0 << ports << 8388 << 8458 << berlinId << "AES-256-GCM";
        *row("port null", "port", QJsonValue()) << 0 << ports << 8388 << 8458 << berlinId << "AES-256-GCM";
        *row("port fraction", "port", 443.5) << 0 << ports << 8388 << 8458 << berlinId << "AES-256-GCM";
        *row("port beyond int", "port", 1e12) << 0 << ports << 8388 << 8458 << berlinId << "AES-256-GCM";
        *row("shadowsocks port as text", "shadowsocks-port", QStringLiteral("8388"))
            << 443 << ports << 0 << 8458 << berlinId << "AES-256-GCM";
        *row("websocket port null", "wstunnel-port", QJsonValue())
            << 443 << ports << 8388 << 0 << berlinId << "AES-256-GCM";
        *row("port element no number", "available-ports", QJsonArray{443, QStringLiteral("https"), 1194})
            << 443 << QList<int>{443, 1194} << 8388 << 8458 << berlinId << "AES-256-GCM";
        *row("port elements null, array, beyond int", "available-ports",
             QJsonArray{QJsonValue(), QJsonArray{443}, 1e12, 1194})
            << 443 << QList<int>{1194} << 8388 << 8458 << berlinId << "AES-256-GCM";
        // A variant reads true as 1 and rounds a fraction.
        *row("port elements bool and fraction", "available-ports", QJsonArray{true, 443.6})
            << 443 << QList<int>{1, 444} << 8388 << 8458 << berlinId << "AES-256-GCM";
        *row("ports not an array", "available-ports", 443) << 443 << QList<int>() << 8388 << 8458 << berlinId
                                                           << "AES-256-GCM";
        *row("site id no text", "serversite", 7) << 443 << ports << 8388 << 8458 << QString() << "AES-256-GCM";
        *row("cipher no text", "cipher", QJsonArray()) << 443 << ports << 8388 << 8458 << berlinId << QString();
    }

    void lenientValuesFromJson()
    {
        QFETCH(QJsonObject, json);
        const Prefs read = ConnectionPreferences::fromJsonMessage(json);
        QTEST(read->getOpenVpnPort(), "port");
        QTEST(read->getOpenVpnPorts(), "ports");
        QTEST(read->getShadowSocksPort(), "shadowSocksPort");
        QTEST(read->getWsTunnelPort(), "wsTunnelPort");
        QTEST(read->getServerSite().getId(), "siteId");
        QTEST(read->getCipherName(), "cipher");
        // None of the rows touches the mode, so the reference's value has to come through in all
        // of them.
        QCOMPARE(read->getSecureTunnelMode(), ConnectionParameterInterface::SECURETUNNEL_WSSTUNNEL);
    }

    // A WireGuard port that is not a JSON number reads as 0: the text "1443" is not converted, and
    // true does not become 1 as it does in the OpenVPN port list.
    void lenientWireGuardPort_data()
    {
        QTest::addColumn<QJsonValue>("port");
        QTest::newRow("text") << QJsonValue(QStringLiteral("1443"));
        QTest::newRow("null") << QJsonValue();
        QTest::newRow("bool") << QJsonValue(true);
    }

    void lenientWireGuardPort()
    {
        QFETCH(QJsonValue, port);
        QJsonObject json = WireGuardConnectionPreferences(berlin(), 1443).toJsonMessage();
        json.insert(QStringLiteral("port"), port);
        const Prefs read = ConnectionPreferences::fromJsonMessage(json);
        // The cast makes sure that a bad port still yields a real WireGuard object and not a
        // substitute that merely reports the same tunnel type.
        QVERIFY(dynamic_cast<const WireGuardConnectionPreferences*>(read.data()));
        QCOMPARE(read->getWireGuardPort(), 0);
        QCOMPARE(read->getServerSite().getId(), berlin().getId());
    }

    // Only the four texts name a mode; the receiver of the start request
    // catches what any other gives.
    void unknownSecureTunnelModeFromJson_data()
    {
        // In the null row the key is present, so the message does not count as malformed. It fails
        // at the conversion of the mode, with the same exception as an unknown text.
        QTest::addColumn<QJsonValue>("mode");
        QTest::newRow("unknown") << QJsonValue(QStringLiteral("securetunnel-tor"));
        QTest::newRow("other case") << QJsonValue(QStringLiteral("securetunnel-Stunnel"));
        QTest::newRow("empty") << QJsonValue(QString());
        QTest::newRow("number") << QJsonValue(2);
        QTest::newRow("null") << QJsonValue();
    }

    void unknownSecureTunnelModeFromJson()
    {
        QFETCH(QJsonValue, mode);
        const QJsonObject json = openVpnJsonWith(QStringLiteral("securetunnel-mode"), mode);
        // The general reader and the OpenVPN class's own reader are both tried, because the
        // general one has to pass the exception on unchanged.
        QVERIFY_THROWS_EXCEPTION(UnexpectedSwitchValueException, ConnectionPreferences::fromJsonMessage(json));
        QVERIFY_THROWS_EXCEPTION(UnexpectedSwitchValueException, OpenVpnConnectionPreferences::fromJsonMessage(json));
    }

    // Only a missing key makes an object malformed.
    void malformedJson_data()
    {
        QTest::addColumn<QJsonObject>("json");
        // These are the reference message's keys apart from "tunneltype". A key that becomes
        // required for OpenVPN has to be added here by hand to get a row of its own.
        const QStringList openVpnKeys{QStringLiteral("serversite"),       QStringLiteral("connectvia"),
                                      QStringLiteral("cipher"),           QStringLiteral("port"),
                                      QStringLiteral("available-ports"),  QStringLiteral("auth"),
                                      QStringLiteral("securetunnel-mode"), QStringLiteral("shadowsocks-port"),
                                      QStringLiteral("wstunnel-port")};
        for (const QString& key : openVpnKeys) {
            QTest::addRow("OpenVPN without %s", qPrintable(key)) << openVpnJsonWith(key, QJsonValue::Undefined);
        }
        // The keys are checked before any value: an unknown mode does not
        // hide a missing key.
        QJsonObject unknownModeWithoutPort = openVpnJsonWith(QStringLiteral("port"), QJsonValue::Undefined);
        // This message has two faults. If the mode were converted first, its exception would
        // escape malformedJson(), which catches JsonMessageException alone, and the row would
        // fail.
        unknownModeWithoutPort.insert(QStringLiteral("securetunnel-mode"), QStringLiteral("securetunnel-tor"));
        QTest::newRow("OpenVPN without port, unknown mode") << unknownModeWithoutPort;

        const QJsonObject openConnect = OpenConnectConnectionPreferences(berlin(), *ConnectVia::TCP()).toJsonMessage();
        for (const char* key : {"serversite", "connectvia"}) {
            // A fresh copy per key keeps the rows to one missing member; removing from the shared
            // object would leave the second row without both.
            QJsonObject json = openConnect;
            json.remove(QLatin1String(key));
            QTest::addRow("OpenConnect without %s", key) << json;
        }
        const QJsonObject wireGuard = WireGuardConnectionPreferences(berlin(), 1443).toJsonMessage();
        for (const char* key : {"serversite", "port"}) {
            QJsonObject json = wireGuard;
            json.remove(QLatin1String(key));
            QTest::addRow("WireGuard without %s", key) << json;
        }
        QTest::newRow("IPsec without serversite") << QJsonObject{{QStringLiteral("tunneltype"), QStringLiteral("IpSec")}};
    }

    void malformedJson()
    {
        QFETCH(QJsonObject, json);
        // The exception is caught by hand because its text is checked as well as its type. If
        // nothing is thrown, QFAIL ends the test as failed.
        try {
            ConnectionPreferences::fromJsonMessage(json);
            QFAIL("accepted");
        } catch (const JsonMessageException& e) {
            QCOMPARE(e.message(), QStringLiteral("Json malformed"));
        }
    }

    // An id that is not in the list is no error in a message: the result has a record with an
    // empty id and keeps its other values. A caller that needs a usable site has to check the id
    // itself.
    void unknownSiteFromJsonGivesEmptyRecord()
    {
        const Prefs read = ConnectionPreferences::fromJsonMessage(
            openVpnJsonWith(QStringLiteral("serversite"), QStringLiteral("XXX-Nowhere")));
        QVERIFY(read->getServerSite().getId().isEmpty());
        QCOMPARE(read->getCipherName(), QStringLiteral("AES-256-GCM"));
    }
};

// The moc output is included below because the class with Q_OBJECT is declared in this source file
// and not in a header; without it the class's meta-object code would be missing at link time.
HALVOREN_TEST_MAIN(TestConnectionPreferences)
#include "tst_connectionpreferences.moc"
