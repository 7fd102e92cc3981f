/*
 * Checks the connection parameter family: building a member from stored preferences, sending it as
 * JSON and reading it back, describing it, moving it to another site, copying it with a changed
 * check, and writing it to settings. Most tests take their rows from one shared list with an
 * object of each member, and tell the members apart by comparing runtime class names. The site
 * list has to be installed before an object is built, so initTestCase() does that first and the
 * helpers look sites up by id. The tests also share the process-wide QSettings store, from which
 * two groups are cleared before each row. What is expected is mostly the read-back form of an
 * object, so a change to a key name, a default or the order of the shared list shows up in several
 * tests at once.
 */
#include "support/testsupport.h"

#include "backend/ipsecvpnstartupsupport.h"
#include "backend/nullvpnstartupsupport.h"
#include "backend/openconnectvpnstartupsupport.h"
#include "backend/openvpnvpnstartupsupport.h"
#include "backend/vpnstatetracker.h"
#include "config/backendsettings.h"
#include "engines/openvpn/cipherhandler.h"
#include "engines/wireguard/wireguardvpnstartupsupport.h"
#include "fixtures/connectionsites.h"
#include "fixtures/neutralosabstraction.h"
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
#include "model/unexpectedswitchvalueexception.h"
#include "model/wireguardconnectionparameters.h"
#include "model/wireguardconnectionpreferences.h"
#include "platform/macos/osabstraction.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSettings>
#include <QTemporaryDir>

#include <memory>

using Params = QSharedPointer<ConnectionParameters>;
using Prefs = QSharedPointer<ConnectionPreferences>;
using Mode = ConnectionParameterInterface::SecureTunnelMode;

namespace {
// Adds nothing to its base. It exists so that createVpnStartupSupport() can be handed an OS object
// by reference.
class TestOs : public NeutralOsAbstraction
{
};

// Drops every report. createCipherHandler() needs a tracker by reference, and the tests look at
// the kind of handler that comes back, not at what it reports.
class TestTracker : public VpnStateTracker
{
public:
    void updateState(const QString&, const QString&, const QString&, const QString&) override {}
    void tlsCipherChanged(bool, const QString&, const QString&) override {}
    void clearDetectedPublicIp() override {}
    void updatedDetectedPublicIp(ConnectedState::PublicIpDetectionState, QHostAddress, int) override {}
    void sendStartupProgress(const VpnStartupProgress&) override {}
    void dtlsCipherChanged(const QString&, const QString&) override {}
    void onVpnProcessTerminated() override {}
};

// Looks the site up on each call, so it depends on ConnectionSites::install() having run. Data
// slots may use it too, because Qt Test runs initTestCase() before the first of them.
HalvorenServerSite dallas()
{
    return ConnectionSites::site("USA-Dallas");
}

// The site to move to in the changeServer tests. It has a UDP host for OpenVPN but none for
// WireGuard, which hostNames_data() uses for its empty list.
HalvorenServerSite amsterdam()
{
    return ConnectionSites::site("NLD-Amsterdam");
}

// Fixes the shadowsocks port at 8388 and the websocket port at 8080, and the expected JSON and
// preferences elsewhere repeat these two numbers. The object picks its offer from the site by
// protocol, cipher and port, so a combination the site lacks still builds an object, but one whose
// getCipher() is invalid.
Params openVpn(const ConnectVia& connectVia, const QString& cipher, int port, const QList<int>& ports,
               const QString& auth, Mode mode = ConnectionParameterInterface::SECURETUNNEL_NONE, bool check = true,
               const HalvorenServerSite& site = dallas())
{
    return Params(new OpenVpnConnectionParameters(site, connectVia, cipher, port, ports, auth, mode, 8388, 8080, check));
}

// One object of every member over Dallas, with the check set.
QList<QPair<const char*, Params>> everyMember()
{
    // The order is part of the contract: malformedJson_data() takes index 2 for WireGuard, and the
    // lenient JSON and startup tests also address members by position. Add new members at the end.
    // Each call builds new objects, so a test that changes one does not affect the rows of
    // another.
    return {
        {"OpenVPN", openVpn(*ConnectVia::TCP(), "AES-256-GCM", 443, {443, 1443}, "SHA512",
                            ConnectionParameterInterface::SECURETUNNEL_STUNNEL)},
        {"OpenConnect", Params(new OpenConnectConnectionParameters(dallas(), *ConnectVia::UDP(), true))},
        {"WireGuard", Params(new WireGuardConnectionParameters(dallas(), 1443, true))},
        {"IPsec", Params(new IpSecConnectionParameters(dallas(), true))},
        {"null", Params(NullConnectionParametersFactory::create())},
    };
}

// typeid on a reference to a polymorphic object gives the class it was created as, not the
// declared one. The text of name() differs between compilers, so compare it with classOf() and not
// with a literal.
QString className(const ConnectionParameters& parameters)
{
    return QString::fromLatin1(typeid(parameters).name());
}

// The counterpart of className() for a class known at compile time. Both go through
// typeid().name(), so equal classes give equal texts.
template <typename T>
QString classOf()
{
    return QString::fromLatin1(typeid(T).name());
}

// A new QSettings starts at the root, so the key is the full path whatever group another settings
// object has open. Objects on the same store within one process see each other's changes at once,
// so no sync() is needed before reading.
QVariant storedValue(const QString& key)
{
    return QSettings().value(key);
}
} // namespace

// Qt Test calls a data slot once before its test, and init() before each row. A data slot can
// therefore rely on the installed sites, but not on cleared settings.
class TestConnectionParameters : public QObject
{
    Q_OBJECT

private:
    // A member and not a local, because the directory is deleted with the object, and the tests
    // still look for the .ovpn files of the sites later on.
    QTemporaryDir m_config;

private slots:
    // The last check makes a failed installation stop the run here, instead of showing up as wrong
    // site ids in the tests that follow.
    void initTestCase()
    {
        QVERIFY(m_config.isValid());
        ConnectionSites::install(m_config);
        QCOMPARE(dallas().getId(), QStringLiteral("USA-Dallas"));
    }

    // Clears what the tests write about the connection and the tunnel type, so that no row sees
    // what an earlier one saved. The "preferences" group is left alone, so a value such as
    // wireGuardMTUSize outlives the test that set it.
    void init()
    {
        QSettings settings;
        settings.remove("connection-pref");
        settings.remove("connect");
    }

    void fromPreferences_data()
    {
        QTest::addColumn<Prefs>("preferences");
        QTest::addColumn<QString>("expectedClass");
        QTest::addColumn<QString>("tunnelType");
        QTest::addColumn<QString>("siteId");
        // Expected from each member, not just WireGuard. The OpenVPN row has port 443 and still
        // expects 0 here, since its port is part of its offer.
        QTest::addColumn<int>("wireGuardPort");

        const ServerSiteDetails site = dallas().toServerSiteDetails();
        QTest::newRow("OpenVPN") << Prefs(new OpenVpnConnectionPreferences(
            site, *ConnectVia::TCP(), "AES-256-GCM", "SHA512", 443, {443}, ConnectionParameterInterface::SECURETUNNEL_STUNNEL, 0, 0))
                                 << classOf<OpenVpnConnectionParameters>() << "OpenVPN" << "USA-Dallas" << 0;
        QTest::newRow("OpenConnect") << Prefs(new OpenConnectConnectionPreferences(site, *ConnectVia::TCP()))
                                     << classOf<OpenConnectConnectionParameters>() << "OpenConnect" << "USA-Dallas"
                                     << 0;
        QTest::newRow("WireGuard") << Prefs(new WireGuardConnectionPreferences(site, 1443))
                                   << classOf<WireGuardConnectionParameters>() << "WireGuard" << "USA-Dallas" << 1443;
        QTest::newRow("IPsec") << Prefs(new IpSecConnectionPreferences(site)) << classOf<IpSecConnectionParameters>()
                               << "IpSec" << "USA-Dallas" << 0;
        // The null preferences stand for WireGuard without a site.
        QTest::newRow("null") << Prefs(new NullConnectionPreferences()) << classOf<WireGuardConnectionParameters>()
                              << "WireGuard" << "-" << 0;
        // A port without a usable site: the site id becomes "-", but the port 1443 is kept, unlike
        // in the null row, where both are at their defaults.
        QTest::newRow("site not installed")
            << Prefs(new WireGuardConnectionPreferences(ServerSiteDetails(), 1443))
            << classOf<WireGuardConnectionParameters>() << "WireGuard" << "-" << 1443;
    }

    void fromPreferences()
    {
        QFETCH(Prefs, preferences);
        QFETCH(QString, expectedClass);

        // The dispatching step under test: the class of the result follows from the class of the
        // preferences, which the caller sees only through the base type.
        const Params parameters = ConnectionParameters::createConnectionParametersFromConnectionPreferences(preferences);
        QCOMPARE(className(*parameters), expectedClass);
        QTEST(parameters->getTunnelType().getName(), "tunnelType");
        QTEST(parameters->getServerSite().getId(), "siteId");
        QTEST(parameters->getWireGuardPort(), "wireGuardPort");
        // The preferences are built without any value for this check, so a new parameters object
        // has to start with it set, the one from null preferences included.
        QVERIFY(parameters->getManageRouteProgramCheck());
    }

    // Traces one OpenVPN choice in full. The TCP protocol, the cipher AES-256-GCM and port 443
    // select an offer of the Dallas site, and the object then answers with what that offer holds
    // as well as with what the preferences held.
    void openVpnFromPreferencesChoosesTheOffer()
    {
        const Params parameters = ConnectionParameters::createConnectionParametersFromConnectionPreferences(
            Prefs(new OpenVpnConnectionPreferences(dallas().toServerSiteDetails(), *ConnectVia::TCP(), "AES-256-GCM",
                                                   "SHA512", 443, {443, 1443},
                                                   ConnectionParameterInterface::SECURETUNNEL_STUNNEL, 8388, 8080)));
        // The cast to a reference throws std::bad_cast when the factory built another class, so
        // the test fails here and not at a later line.
        const auto& openVpnParameters = dynamic_cast<const OpenVpnConnectionParameters&>(*parameters);
        const BackendOpenVPNConfigCipher cipher = parameters->getCipher();
        QVERIFY(cipher.isValid());
        QCOMPARE(cipher.getCipher(), QStringLiteral("AES-256-GCM"));
        QCOMPARE(cipher.getPort(), 443);
        // The preferences name no stunnel port, so 8443 can come only from the chosen offer. This
        // tells a real lookup from a plain copy of the preferences.
        QCOMPARE(cipher.getStunnelPort(), 8443);
        QCOMPARE(parameters->getProtocol(), ServerSiteProperties::TCP);
        QCOMPARE(parameters->getSecureTunnelMode(), ConnectionParameterInterface::SECURETUNNEL_STUNNEL);
        QCOMPARE(parameters->getShadowSocksPort(), 8388);
        QCOMPARE(parameters->getWsTunnelPort(), 8080);
        QCOMPARE(openVpnParameters.getAvailablePorts(), QList<int>({443, 1443}));
        // The file name is put together from the site id and the protocol. With UDP the same site
        // would give another file, as the Amsterdam name in changeServerKeepsTheOpenVpnOffer()
        // shows.
        QCOMPARE(openVpnParameters.getConfigFile().fileName(), QStringLiteral("USA-Dallas-TCP.ovpn"));
        QVERIFY(openVpnParameters.getConfigFile().exists());
    }

    // An offer is found when protocol, cipher and port all fit the site. Port 1194 is valid with
    // UDP in the first row and invalid with TCP further down, though the cipher in that row is one
    // the site has for TCP on port 443.
    void openVpnOffer_data()
    {
        QTest::addColumn<Params>("parameters");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<bool>("obfuscated");
        QTest::addColumn<QString>("authName");
        QTest::addColumn<QString>("storedAuth");

        QTest::newRow("offer with a digest") << openVpn(*ConnectVia::UDP(), "AES-128-GCM", 1194, {1194}, "SHA512")
                                             << true << false << "SHA512" << "SHA512";
        // OpenVPN's own default digest, while what is stored stays empty.
        QTest::newRow("offer without a digest") << openVpn(*ConnectVia::UDP(), "AES-128-GCM", 443, {443}, QString())
                                                << true << false << "SHA1" << "";
        QTest::newRow("obfuscated offer") << openVpn(*ConnectVia::TCP(), "AES-256-GCM", 1443, {1443}, "SHA512")
                                          << true << true << "SHA512" << "SHA512";
        // The digest asked for is SHA512, but without an offer it is not kept: the name falls back
        // to SHA1 and the stored text is empty, just as for an offer that has no digest.
        QTest::newRow("cipher the offer lacks")
            << openVpn(*ConnectVia::UDP(), "CHACHA20-POLY1305", 1194, {1194}, "SHA512") << false << false << "SHA1"
            << "";
        QTest::newRow("port of the other protocol")
            << openVpn(*ConnectVia::TCP(), "AES-256-GCM", 1194, {1194}, "SHA512") << false << false << "SHA1" << "";
        QTest::newRow("site not installed")
            << openVpn(*ConnectVia::UDP(), "AES-256-GCM", 1194, {1194}, "SHA512",
                       ConnectionParameterInterface::SECURETUNNEL_NONE, true, HalvorenServerSite())
            << false << false << "SHA1" << "";
    }

    void openVpnOffer()
    {
        QFETCH(Params, parameters);
        QFETCH(QString, storedAuth);

        QTEST(parameters->getCipher().isValid(), "valid");
        QTEST(parameters->isCipherObfuscated(), "obfuscated");
        // Holds for the invalid offers too, because getCipherAuthName() has a default to answer
        // with. A caller cannot use it to find out whether an offer was chosen.
        QVERIFY(parameters->hasCipherAuthName());
        QTEST(parameters->getCipherAuthName(), "authName");

        // The name used for the connection and the text stored are separate: with no digest in the
        // offer the first is SHA1 and the second empty. JSON and settings must agree on the stored
        // one, or a default would turn into an explicit choice after a round trip.
        QCOMPARE(parameters->toJsonMessage().value("auth").toString(), storedAuth);
        QSettings settings;
        parameters->writeTo(settings);
        QCOMPARE(settings.value("connection-pref/auth").toString(), storedAuth);
    }

    void jsonRoundTrip_data()
    {
        QTest::addColumn<Params>("sent");
        QTest::addColumn<QString>("expectedClass");
        QTest::addColumn<QJsonObject>("expectedJson");

        for (const auto& [tag, parameters] : everyMember()) {
            // IPsec and the null member have no JSON form that leads back to their own class. The
            // receiver gets the null member for both, so an IPsec object loses its site and its
            // check on the way.
            const bool travelsAsNull = parameters->getTunnelType() == *TunnelType::IPSEC()
                                       || className(*parameters) == classOf<NullConnectionParameters>();
            // The expected JSON of these rows comes from the object itself, so they test the
            // reading side. The rows written out below are what fix the key names and the value
            // types.
            QTest::newRow(tag) << parameters
                               << (travelsAsNull ? classOf<NullConnectionParameters>() : className(*parameters))
                               << (travelsAsNull ? QJsonObject() : parameters->toJsonMessage());
        }
        // An empty port list has to stay an empty array, and the check has to travel as false.
        // With every other row taken from objects whose check is set, a reader that ignored the
        // key would go unnoticed.
        QTest::newRow("OpenVPN, check off")
            << openVpn(*ConnectVia::UDP(), "AES-128-GCM", 1194, {}, "SHA512",
                       ConnectionParameterInterface::SECURETUNNEL_SHADOWSOCKS, false)
            << classOf<OpenVpnConnectionParameters>()
            << QJsonObject{{"tunneltype", "OpenVPN"}, {"serversite", "USA-Dallas"}, {"connectvia", "UDP"},
                           {"cipher", "AES-128-GCM"}, {"port", 1194}, {"available-ports", QJsonArray()},
                           {"auth", "SHA512"}, {"securetunnel-mode", "securetunnel-shadowsocks"},
                           {"shadowsocks-port", 8388}, {"wstunnel-port", 8080},
                           {"manage-route-program-check", false}};
        // Port 0 is kept for the single port, in contrast to the list of available ports, where
        // zeros are dropped.
        QTest::newRow("WireGuard, check off")
            << Params(new WireGuardConnectionParameters(dallas(), 0, false)) << classOf<WireGuardConnectionParameters>()
            << QJsonObject{{"tunneltype", "WireGuard"}, {"serversite", "USA-Dallas"}, {"port", 0},
                           {"manage-route-program-check", false}};
        QTest::newRow("OpenConnect, check off")
            << Params(new OpenConnectConnectionParameters(dallas(), *ConnectVia::TCP(), false))
            << classOf<OpenConnectConnectionParameters>()
            << QJsonObject{{"tunneltype", "OpenConnect"}, {"serversite", "USA-Dallas"}, {"connectvia", "TCP"},
                           {"manage-route-program-check", false}};
    }

    void jsonRoundTrip()
    {
        QFETCH(Params, sent);
        QFETCH(QString, expectedClass);
        QFETCH(QJsonObject, expectedJson);

        // An empty expectation marks a member that arrives as null. What it sends is not compared
        // then, only what is read from it.
        if (!expectedJson.isEmpty()) {
            QCOMPARE(sent->toJsonMessage(), expectedJson);
        }
        const Params received = ConnectionParameters::fromJsonMessage(sent->toJsonMessage());
        QCOMPARE(className(*received), expectedClass);
        QCOMPARE(received->toJsonMessage(), expectedJson);
        // The null member answers false whatever was sent. For IPsec the sender has the check set
        // and the receiver does not, hence the first half of the condition.
        QCOMPARE(received->getManageRouteProgramCheck(), !expectedJson.isEmpty() && sent->getManageRouteProgramCheck());
        if (!expectedJson.isEmpty()) {
            // The site is looked up again: the same site, the same offer.
            QCOMPARE(received->getServerSite(), sent->getServerSite());
            // The message carries the cipher and the port but not whether an offer was found, so
            // validity shows that the receiver made the same choice from its own site list.
            QCOMPARE(received->getCipher().isValid(), sent->getCipher().isValid());
            QCOMPARE(received->getConnectionInfo(), sent->getConnectionInfo());
        }
    }

    // List elements are read more generously than the single port: the text "443" counts as 443
    // here, while the same text under "port" is read as 0. From 0, "443", 1194 the result is 443,
    // 1194, in the order given.
    void jsonReadsPortTextsAndDropsZero()
    {
        QJsonObject json = openVpn(*ConnectVia::UDP(), "AES-256-GCM", 1194, {}, "SHA512")->toJsonMessage();
        json.insert("available-ports", QJsonArray{0, "443", 1194});
        const Params received = ConnectionParameters::fromJsonMessage(json);
        QCOMPARE(dynamic_cast<const OpenVpnConnectionParameters&>(*received).getAvailablePorts(),
                 QList<int>({443, 1194}));
    }

    void malformedJson_data()
    {
        QTest::addColumn<QJsonObject>("json");

        // Each required key of each member, left out in turn.
        for (const auto& [tag, parameters] : everyMember()) {
            // A member whose JSON is empty, such as null, adds no rows. WireGuard adds four, one
            // each for the tunnel type, the site, the port and the check.
            const QJsonObject complete = parameters->toJsonMessage();
            for (const QString& key : complete.keys()) {
                // A new copy for each key, so that exactly one is missing in a row and the
                // exception can have no other cause.
                QJsonObject json = complete;
                json.remove(key);
                QTest::addRow("%s without %s", tag, qPrintable(key)) << json;
            }
        }
        // The WireGuard JSON is complete, so once the name is replaced the tunnel type is the one
        // thing left to reject.
        const QJsonObject wireGuardJson = everyMember().at(2).second->toJsonMessage();
        // "openvpn" shows that case matters. "IpSec" is the name the IPsec member gives its own
        // tunnel type, yet the reader does not accept it.
        for (const char* name : {"IpSec", "openvpn", "Null", ""}) {
            QJsonObject json = wireGuardJson;
            json.insert("tunneltype", QString::fromLatin1(name));
            QTest::addRow("tunnel type '%s'", name) << json;
        }
    }

    void malformedJson()
    {
        QFETCH(QJsonObject, json);
        QVERIFY_THROWS_EXCEPTION(JsonMessageException, ConnectionParameters::fromJsonMessage(json));
    }

    // Values of another type than the form's are read as 0, false or the
    // empty text, and the member is built all the same.
    void lenientValuesFromJson_data()
    {
        // An index into everyMember(), so the row holds no object and the test builds the member
        // anew.
        QTest::addColumn<int>("member");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        // What the member read, as its own JSON form writes it back.
        QTest::addColumn<QJsonValue>("read");

        const QString check = "manage-route-program-check";
        // everyMember(): 0 OpenVPN (port 443, ports 443 and 1443, shadowsocks
        // 8388, websocket 8080), 1 OpenConnect, 2 WireGuard (port 1443); all
        // with the check set.
        QTest::newRow("OpenVPN, port as text") << 0 << "port" << QJsonValue("443") << QJsonValue(0);
        QTest::newRow("OpenVPN, port null") << 0 << "port" << QJsonValue() << QJsonValue(0);
        QTest::newRow("OpenVPN, shadowsocks port as text")
            << 0 << "shadowsocks-port" << QJsonValue("8388") << QJsonValue(0);
        QTest::newRow("OpenVPN, websocket port null") << 0 << "wstunnel-port" << QJsonValue() << QJsonValue(0);
        // Read element by element: the number 443 stays, "https" gives no port and drops out, and
        // the text "1443" becomes a number. One bad element does not spoil the rest of the list.
        QTest::newRow("OpenVPN, port element no number")
            << 0 << "available-ports" << QJsonValue(QJsonArray{443, "https", "1443"})
            << QJsonValue(QJsonArray{443, 1443});
        // A lone number is not taken as a list with one element. The list ends up empty.
        QTest::newRow("OpenVPN, ports not an array")
            << 0 << "available-ports" << QJsonValue(443) << QJsonValue(QJsonArray());
        QTest::newRow("OpenVPN, check as text") << 0 << check << QJsonValue("true") << QJsonValue(false);
        QTest::newRow("OpenVPN, check as number") << 0 << check << QJsonValue(1) << QJsonValue(false);
        // A number is read as the empty text, which names no installed site, so the null site with
        // the id "-" takes its place.
        QTest::newRow("OpenVPN, site id no text") << 0 << "serversite" << QJsonValue(7) << QJsonValue("-");
        QTest::newRow("OpenConnect, check null") << 1 << check << QJsonValue() << QJsonValue(false);
        // UDP is what an unreadable way to connect falls back to. OpenConnect starts with UDP in
        // everyMember() as well, so this row shows that the value is accepted, not that it changes
        // anything.
        QTest::newRow("OpenConnect, connect-via no text") << 1 << "connectvia" << QJsonValue(3) << QJsonValue("UDP");
        QTest::newRow("WireGuard, port as text") << 2 << "port" << QJsonValue("1443") << QJsonValue(0);
        QTest::newRow("WireGuard, port null") << 2 << "port" << QJsonValue() << QJsonValue(0);
        QTest::newRow("WireGuard, check as text") << 2 << check << QJsonValue("yes") << QJsonValue(false);
    }

    void lenientValuesFromJson()
    {
        QFETCH(int, member);
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);

        // Compares in two steps: first the changed key against the value expected for it, then,
        // with that key taken out of both sides, everything else. A bad value must not disturb its
        // neighbours.
        const Params sent = everyMember().at(member).second;
        QJsonObject json = sent->toJsonMessage();
        json.insert(key, value);
        const Params received = ConnectionParameters::fromJsonMessage(json);
        QCOMPARE(className(*received), className(*sent));

        QJsonObject got = received->toJsonMessage();
        QJsonObject expected = sent->toJsonMessage();
        QTEST(got.value(key), "read");
        got.remove(key);
        expected.remove(key);
        if (member == 0 && (key == "port" || key == "serversite")) {
            // The offer is chosen again for the port and site read: there is
            // none for port 0 or the null site.
            QVERIFY(!received->getCipher().isValid());
            // These three keys are written from the offer, so they change along with it. For a bad
            // site id the port is thus no longer 443, although the message had it right. The
            // remaining keys still have to match.
            for (const char* chosen : {"cipher", "port", "auth"}) {
                got.remove(chosen);
                expected.remove(chosen);
            }
        }
        QCOMPARE(got, expected);
    }

    // Only the four texts name a mode: any other, a value that is no text
    // included, leaves the reader as UnexpectedSwitchValueException.
    void unknownSecureTunnelModeFromJson_data()
    {
        // The number 2 reads as an empty text, so it takes the same path as the row before it. It
        // is not used as the index of a mode.
        QTest::addColumn<QJsonValue>("mode");
        QTest::newRow("unknown") << QJsonValue("securetunnel-tor");
        QTest::newRow("empty") << QJsonValue("");
        QTest::newRow("number") << QJsonValue(2);
    }

    void unknownSecureTunnelModeFromJson()
    {
        QFETCH(QJsonValue, mode);
        // Index 0 is OpenVPN, the one member whose JSON has this key.
        QJsonObject json = everyMember().at(0).second->toJsonMessage();
        json.insert("securetunnel-mode", mode);
        // Checked through the dispatching reader and through the OpenVPN reader itself, so the
        // exception must pass the dispatcher unchanged. A caller that catches just
        // JsonMessageException has to allow for this one as well.
        QVERIFY_THROWS_EXCEPTION(UnexpectedSwitchValueException, ConnectionParameters::fromJsonMessage(json));
        QVERIFY_THROWS_EXCEPTION(UnexpectedSwitchValueException, OpenVpnConnectionParameters::fromJsonMessage(json));
        // A missing key is found first.
        json.remove("manage-route-program-check");
        // The unknown mode is still in the message here. The other exception therefore shows that
        // the keys are checked for presence before any value is converted.
        QVERIFY_THROWS_EXCEPTION(JsonMessageException, ConnectionParameters::fromJsonMessage(json));
    }

    // The null reader is strict where the others are lenient: a single key, even a valid tunnel
    // type, is refused. Otherwise a message cut short could pass for the null member.
    void nullReaderTakesOnlyTheEmptyObject()
    {
        QVERIFY(!NullConnectionParameters::fromJsonMessage(QJsonObject())->getManageRouteProgramCheck());
        QVERIFY_THROWS_EXCEPTION(JsonMessageException,
                                 NullConnectionParameters::fromJsonMessage(QJsonObject{{"tunneltype", "WireGuard"}}));
    }

    void connectionInfo_data()
    {
        QTest::addColumn<Params>("parameters");
        QTest::addColumn<QString>("expected");

        // Kept in a variable because the expected text ends with the info of this object's own
        // offer. The test fixes the lines before that part and leaves the wording of the offer to
        // its own class.
        const Params stunnel = openVpn(*ConnectVia::TCP(), "AES-256-GCM", 443, {443, 1194}, "SHA512",
                                       ConnectionParameterInterface::SECURETUNNEL_STUNNEL);
        QTest::newRow("OpenVPN") << stunnel
                                 << "ServerSite: USA-Dallas\nTunnelType: OpenVPN\nProtocol: TCP\n"
                                    "Available ports: 443, 1194\nSecureTunnel active: STunnel\n"
                                        + stunnel->getCipher().toInfoString();
        // Without ports the line stays, with nothing after the colon and the blank, so the number
        // of lines does not depend on the list.
        const Params noPorts = openVpn(*ConnectVia::UDP(), "AES-256-GCM", 1194, {}, "SHA512",
                                       ConnectionParameterInterface::SECURETUNNEL_WSSTUNNEL);
        QTest::newRow("OpenVPN without ports")
            << noPorts
            << "ServerSite: USA-Dallas\nTunnelType: OpenVPN\nProtocol: UDP\nAvailable ports: \n"
               "SecureTunnel active: WssTunnel\n"
                   + noPorts->getCipher().toInfoString();
        // This text ends without a line break, unlike those of WireGuard and IPsec. The comparison
        // is exact, so the difference counts.
        QTest::newRow("OpenConnect") << Params(new OpenConnectConnectionParameters(dallas(), *ConnectVia::TCP(), true))
                                     << "ServerSite: USA-Dallas\nTunnelType: OpenConnect\nProtocol: TCP";
        QTest::newRow("WireGuard") << Params(new WireGuardConnectionParameters(dallas(), 1443, true))
                                   << "ServerSite: USA-Dallas\nTunnelType: WireGuard\nPort: 1443\n";
        QTest::newRow("IPsec") << Params(new IpSecConnectionParameters(dallas(), true))
                               << "ServerSite: USA-Dallas\nTunnelType: IpSec\n";
        QTest::newRow("null") << Params(new NullConnectionParameters()) << "";
    }

    void connectionInfo()
    {
        QFETCH(Params, parameters);
        QTEST(parameters->getConnectionInfo(), "expected");
    }

    void secureTunnelDisplayNames()
    {
        // The last pair casts a bare number to Mode and expects "None", the text for no tunnel, so
        // an unlisted value must neither throw nor leave the line empty.
        const QList<QPair<Mode, QString>> modes{{ConnectionParameterInterface::SECURETUNNEL_NONE, "None"},
                                                {ConnectionParameterInterface::SECURETUNNEL_SHADOWSOCKS, "ShadowSocks"},
                                                {ConnectionParameterInterface::SECURETUNNEL_STUNNEL, "STunnel"},
                                                {ConnectionParameterInterface::SECURETUNNEL_WSSTUNNEL, "WssTunnel"},
                                                {Mode(7), "None"}};
        for (const auto& [mode, name] : modes) {
            const QString info = openVpn(*ConnectVia::UDP(), "AES-256-GCM", 1194, {}, "SHA512", mode)->getConnectionInfo();
            // The line breaks on both sides make the name match as a whole line, so a longer name
            // that merely contains the expected one would fail.
            QVERIFY2(info.contains("\nSecureTunnel active: " + name + "\n"), qPrintable(info));
        }
    }

    void startupSupportAndHandler_data()
    {
        QTest::addColumn<Params>("parameters");
        QTest::addColumn<QString>("supportClass");
        // -1: a NullHandler, not a cipher handler.
        QTest::addColumn<int>("handlerProtocol");
        QTest::addColumn<QString>("preparing");
        QTest::addColumn<QString>("starting");

        // Drops the tags and keeps the order, so the indexes below are those of everyMember().
        const QList<Params> members = [] {
            QList<Params> list;
            for (const auto& member : everyMember()) {
                list.append(member.second);
            }
            return list;
        }();
        QTest::newRow("OpenVPN") << members.at(0) << classOf<OpenVpnVpnStartupSupport>() << int(CipherHandler::OPENVPN)
                                 << "PREPARE_OPENVPN_ENVIRONMENT" << "OPENVPN_STARTING";
        QTest::newRow("OpenConnect") << members.at(1) << classOf<OpenConnectVpnStartupSupport>()
                                     << int(CipherHandler::OPENCONNECT) << "PREPARE_OPENCONNECT_ENVIRONMENT"
                                     << "OPENCONNECT_STARTING";
        QTest::newRow("WireGuard") << members.at(2) << classOf<WireGuardVpnStartupSupport>()
                                   << int(CipherHandler::WIREGUARD) << "PREPARE_WIREGUARD_ENVIRONMENT"
                                   << "WIREGUARD_STARTING";
        QTest::newRow("IPsec") << members.at(3) << classOf<IpSecVpnStartupSupport>() << -1
                               << "PREPARE_IPSEC_ENVIRONMENT" << "IPSEC_STARTING";
        // The null member has generic step names instead of empty ones, so progress can be
        // reported without asking first which member it is.
        QTest::newRow("null") << members.at(4) << classOf<NullVpnStartupSupport>() << -1
                              << "PREPARE_GENERIC_VPN_ENVIRONMENT" << "GENERIC_VPN_STARTING";
    }

    void startupSupportAndHandler()
    {
        QFETCH(Params, parameters);
        QFETCH(int, handlerProtocol);

        TestOs os;
        // The caller owns the support object that is returned. The OS object is declared first and
        // so outlives it.
        const std::unique_ptr<VpnStartupSupport> support(parameters->createVpnStartupSupport(os));
        QTEST(QString::fromLatin1(typeid(*support).name()), "supportClass");

        TestTracker tracker;
        // The handler is created with a reference to the tracker. Locals are destroyed in reverse
        // order, so declaring the tracker first keeps it alive until the handler pointer is gone.
        const QSharedPointer<OpenVpnLifeCycleHandler> handler = parameters->createCipherHandler(tracker);
        // The pointer cast gives null for a handler of another class, which is how the two kinds
        // are told apart below.
        const auto* cipherHandler = dynamic_cast<const CipherHandler*>(handler.data());
        if (handlerProtocol < 0) {
            QVERIFY(!cipherHandler);
            QVERIFY(dynamic_cast<const NullHandler*>(handler.data()));
        } else {
            QVERIFY(cipherHandler);
            QCOMPARE(int(cipherHandler->getProtocol()), handlerProtocol);
            // Only OpenVPN chooses an offer; the others carry the invalid one.
            QCOMPARE(cipherHandler->getCipher().isValid(), handlerProtocol == CipherHandler::OPENVPN);
        }
        // The same rule asked of the parameters themselves. For the members with a null handler
        // the number is -1, so an invalid offer is expected from them too.
        QCOMPARE(parameters->getCipher().isValid(), handlerProtocol == CipherHandler::OPENVPN);

        QTEST(parameters->getVpnPreparingString(), "preparing");
        QTEST(parameters->getVpnStartingString(), "starting");
    }

    // The way to connect holds more than the protocol: TCP through a custom proxy must come back
    // whole from getOpenConnectConnectVia(), while getProtocol() reduces it to plain TCP.
    void openConnectKeepsItsWayToConnect()
    {
        const OpenConnectConnectionParameters parameters(dallas(), *ConnectVia::TCP_WITH_CUSTOM_PROXY(), true);
        QCOMPARE(parameters.getOpenConnectConnectVia(), *ConnectVia::TCP_WITH_CUSTOM_PROXY());
        QCOMPARE(parameters.getProtocol(), ServerSiteProperties::TCP);
        QCOMPARE(parameters.getCipherName(), QStringLiteral("n/a"));
        // Every other member answers TCP.
        for (const auto& [tag, member] : everyMember()) {
            // Compared by tunnel type, so the list may gain other members without a change here.
            // The tag is passed as the failure message to name the member that answered
            // differently.
            if (member->getTunnelType() != *TunnelType::OPENCONNECT()) {
                QVERIFY2(member->getOpenConnectConnectVia() == *ConnectVia::TCP(), tag);
            }
        }
    }

    void withManageRouteProgramCheck_data()
    {
        QTest::addColumn<Params>("parameters");
        for (const auto& [tag, parameters] : everyMember()) {
            QTest::newRow(tag) << parameters;
        }
    }

    void withManageRouteProgramCheck()
    {
        QFETCH(Params, parameters);
        const bool isNull = className(*parameters) == classOf<NullConnectionParameters>();

        // Gives a new object of the same class, even for the null member, where there is nothing
        // to change.
        const Params off = parameters->withManageRouteProgramCheck(false);
        QCOMPARE(className(*off), className(*parameters));
        QVERIFY(!off->getManageRouteProgramCheck());
        QJsonObject expected = parameters->toJsonMessage();
        // Inserting the key into an empty object would make it non-empty and so describe a message
        // that the null member does not send.
        if (!expected.isEmpty()) {
            expected.insert("manage-route-program-check", false);
        }
        QCOMPARE(off->toJsonMessage(), expected);
        // The JSON comparison alone is not enough: some members have an empty form, and the
        // stunnel port is not among the keys. The getters cover what such a form leaves out.
        QCOMPARE(off->getServerSite(), parameters->getServerSite());
        QCOMPARE(off->getWireGuardPort(), parameters->getWireGuardPort());
        QCOMPARE(off->getConnectionInfo(), parameters->getConnectionInfo());
        QCOMPARE(off->getCipher().getCipher(), parameters->getCipher().getCipher());
        QCOMPARE(off->getCipher().getStunnelPort(), parameters->getCipher().getStunnelPort());
        // The object asked stays as it was.
        QCOMPARE(parameters->getManageRouteProgramCheck(), !isNull);

        // The null member never checks.
        QCOMPARE(off->withManageRouteProgramCheck(true)->getManageRouteProgramCheck(), !isNull);
    }

    void hostNames_data()
    {
        QTest::addColumn<Params>("parameters");
        QTest::addColumn<QStringList>("expected");

        // The Dallas site with a dedicated IP. The members treat it differently: OpenVPN returns
        // the address instead of its host names, OpenConnect and WireGuard append it after them,
        // and IPsec returns no names at all.
        const HalvorenServerSite dedicated = ConnectionSites::dedicatedDallas();
        const QString ip = ConnectionSites::DEDICATED_IP;
        // The protocol selects the hosts: UDP gives the two udp-dal names, and TCP through a proxy
        // gives the single tcp-dal name. The order of the list is compared as well.
        QTest::newRow("OpenVPN UDP") << openVpn(*ConnectVia::UDP(), "AES-256-GCM", 1194, {}, "SHA512")
                                     << QStringList{"udp-dal-1.example", "udp-dal-2.example"};
        QTest::newRow("OpenVPN through a proxy")
            << openVpn(*ConnectVia::TCP_WITH_STEALTH_PROXY(), "AES-256-GCM", 443, {}, "SHA512")
            << QStringList{"tcp-dal.example"};
        QTest::newRow("OpenVPN, dedicated IP")
            << openVpn(*ConnectVia::UDP(), "AES-256-GCM", 1194, {}, "SHA512",
                       ConnectionParameterInterface::SECURETUNNEL_NONE, true, dedicated)
            << QStringList{ip};
        QTest::newRow("OpenConnect") << Params(new OpenConnectConnectionParameters(dallas(), *ConnectVia::TCP(), true))
                                     << QStringList{"oc-dal.example"};
        QTest::newRow("OpenConnect, dedicated IP")
            << Params(new OpenConnectConnectionParameters(dedicated, *ConnectVia::TCP(), true))
            << QStringList{"oc-dal.example", ip};
        QTest::newRow("WireGuard") << Params(new WireGuardConnectionParameters(dallas(), 1443, true))
                                   << QStringList{"wg-dal.example"};
        QTest::newRow("WireGuard, dedicated IP") << Params(new WireGuardConnectionParameters(dedicated, 1443, true))
                                                 << QStringList{"wg-dal.example", ip};
        // An empty list is a valid answer for a site that has no server of this kind, so callers
        // have to cope with it.
        QTest::newRow("WireGuard, site without servers")
            << Params(new WireGuardConnectionParameters(amsterdam(), 1443, true)) << QStringList();
        QTest::newRow("IPsec") << Params(new IpSecConnectionParameters(dedicated, true)) << QStringList();
        QTest::newRow("null") << Params(new NullConnectionParameters()) << QStringList();
    }

    void hostNames()
    {
        QFETCH(Params, parameters);
        // The conversion gives QTEST the same type as the column has.
        QTEST(QStringList(parameters->getHostNamesList()), "expected");
    }

    void changeServerKeepsTheOpenVpnOffer()
    {
        const Params parameters = openVpn(*ConnectVia::UDP(), "AES-128-GCM", 443, {443}, QString());
        // A reference to the same object, not a copy, so the config file read from it at the end
        // reflects the change of server.
        auto& openVpnParameters = dynamic_cast<OpenVpnConnectionParameters&>(*parameters);
        const BackendOpenVPNConfigCipher before = parameters->getCipher();
        QVERIFY(before.isValid());

        // Changes the object in place, in contrast to withManageRouteProgramCheck(). Everyone who
        // shares the pointer sees the new site.
        parameters->changeServer(amsterdam());
        QCOMPARE(parameters->getServerSite().getId(), QStringLiteral("NLD-Amsterdam"));
        // The cipher and port 443 survive the move, while the host names and the config file
        // follow the new site: USA-Dallas gives way to NLD-Amsterdam-UDP.ovpn.
        QCOMPARE(parameters->getCipher().getCipher(), before.getCipher());
        QCOMPARE(parameters->getCipher().getPort(), 443);
        QCOMPARE(QStringList(parameters->getHostNamesList()), QStringList{"udp-ams.example"});
        QCOMPARE(openVpnParameters.getConfigFile().fileName(), QStringLiteral("NLD-Amsterdam-UDP.ovpn"));
    }

    void changeServer_data()
    {
        QTest::addColumn<Params>("parameters");
        QTest::addColumn<QString>("siteAfter");
        QTest::newRow("OpenConnect") << Params(new OpenConnectConnectionParameters(dallas(), *ConnectVia::TCP(), true))
                                     << "NLD-Amsterdam";
        QTest::newRow("WireGuard") << Params(new WireGuardConnectionParameters(dallas(), 1443, true))
                                   << "NLD-Amsterdam";
        QTest::newRow("IPsec") << Params(new IpSecConnectionParameters(dallas(), true)) << "NLD-Amsterdam";
        // The null member ignores the call and keeps the id "-", so it cannot turn into something
        // that has a site.
        QTest::newRow("null") << Params(new NullConnectionParameters()) << "-";
    }

    void changeServer()
    {
        QFETCH(Params, parameters);
        parameters->changeServer(amsterdam());
        QTEST(parameters->getServerSite().getId(), "siteAfter");
    }

    // The parameters write what the preferences read, and the two classes share nothing but the
    // keys. A key renamed on one side shows up here.
    void writeToForThePreferences()
    {
        QSettings settings;
        openVpn(*ConnectVia::TCP(), "AES-256-GCM", 443, {443, 1443}, "SHA512",
                ConnectionParameterInterface::SECURETUNNEL_STUNNEL)
            ->writeTo(settings);
        QCOMPARE(settings.value("connection-pref/serverSiteid").toString(), QStringLiteral("USA-Dallas"));
        // QSettings keeps the length of an array under "size", so this reads the number of ports
        // without opening the array.
        QCOMPARE(settings.value("connection-pref/availablePorts/size").toInt(), 2);

        // What the front end's reader makes of it.
        const Prefs preferences = OpenVpnConnectionPreferences::readFrom(settings);
        QCOMPARE(preferences->getConnectVia(), *ConnectVia::TCP());
        QCOMPARE(preferences->getCipherName(), QStringLiteral("AES-256-GCM"));
        QCOMPARE(preferences->getCipherAuthName(), QStringLiteral("SHA512"));
        QCOMPARE(preferences->getOpenVpnPort(), 443);
        QCOMPARE(preferences->getOpenVpnPorts(), QList<int>({443, 1443}));
        QCOMPARE(preferences->getSecureTunnelMode(), ConnectionParameterInterface::SECURETUNNEL_STUNNEL);
        QCOMPARE(preferences->getShadowSocksPort(), 8388);
        QCOMPARE(preferences->getWsTunnelPort(), 8080);

        // Without this the next reader could be satisfied by keys that the OpenVPN object left
        // behind.
        settings.remove("connection-pref");
        OpenConnectConnectionParameters(dallas(), *ConnectVia::TCP(), true).writeTo(settings);
        QCOMPARE(OpenConnectConnectionPreferences::readFrom(settings)->getOpenConnectConnectVia(), *ConnectVia::TCP());
        settings.remove("connection-pref");
        WireGuardConnectionParameters(dallas(), 1443, true).writeTo(settings);
        QCOMPARE(WireGuardConnectionPreferences::readFrom(settings)->getWireGuardPort(), 1443);
        QCOMPARE(settings.value("connection-pref/serverSiteid").toString(), QStringLiteral("USA-Dallas"));
    }

    void savedConnectionTest()
    {
        QSettings settings;
        QVERIFY(!ConnectionParameters::isDefaultConnectionSaved(settings));
        // The value is empty on purpose: what counts is that the key exists, not that it names a
        // site.
        settings.setValue("connection-pref/serverSiteid", QString());
        QVERIFY(ConnectionParameters::isDefaultConnectionSaved(settings));
        // The check may enter a group to look for the key, but has to leave it again, or the
        // caller's next keys would land in the wrong place.
        QCOMPARE(settings.group(), QString());

        // Through the back end's settings, which stay in "preferences".
        BackendSettings backend;
        QVERIFY(backend.isDefaultServerSiteSavedInConnectionParameters());
        // Writing after the question shows where the settings object stands: had the question
        // moved it to another group, the value would not turn up under "preferences".
        backend.setWireGuardMTUSize(1280);
        QCOMPARE(settings.value("preferences/wireGuardMTUSize").toInt(), 1280);

        for (const Params& forgetting :
             {Params(new IpSecConnectionParameters(dallas(), true)), Params(new NullConnectionParameters())}) {
            // Saves a connection anew in each round, so that the second member also has something
            // to remove.
            WireGuardConnectionParameters(dallas(), 1443, true).writeTo(settings);
            QVERIFY(ConnectionParameters::isDefaultConnectionSaved(settings));
            forgetting->writeTo(settings);
            QVERIFY(!ConnectionParameters::isDefaultConnectionSaved(settings));
            QVERIFY(!backend.isDefaultServerSiteSavedInConnectionParameters());
            // The whole group has to go, not just the site id. Left-over ports or ciphers would
            // otherwise mix with the next connection saved.
            QVERIFY(!settings.childGroups().contains("connection-pref"));
        }
    }

    void writeToSettings_data()
    {
        QTest::addColumn<Params>("parameters");
        // Empty: the stored tunnel type stays as it was.
        QTest::addColumn<QString>("storedTunnelType");
        QTest::addColumn<bool>("saved");
        for (const auto& [tag, parameters] : everyMember()) {
            const bool isNull = className(*parameters) == classOf<NullConnectionParameters>();
            // IPsec and null both forget the saved connection, but they differ in the tunnel type:
            // IPsec stores its own name, and null leaves the one stored before.
            const bool forgets = isNull || parameters->getTunnelType() == *TunnelType::IPSEC();
            QTest::newRow(tag) << parameters << (isNull ? QString("OpenConnect") : parameters->getTunnelType().getName())
                               << !forgets;
        }
    }

    void writeToSettings()
    {
        QFETCH(Params, parameters);
        // Both values are set beforehand so that each outcome can be told apart: a tunnel type
        // left alone stays "OpenConnect", and a saved site must change from Amsterdam to Dallas.
        QSettings().setValue("connect/tunnelType", "OpenConnect");
        QSettings().setValue("connection-pref/serverSiteid", "NLD-Amsterdam");

        BackendSettings settings;
        parameters->writeToSettings(settings);
        QTEST(storedValue("connect/tunnelType").toString(), "storedTunnelType");
        QTEST(settings.isDefaultServerSiteSavedInConnectionParameters(), "saved");
        // The key is absent for the members that forget the connection. When it is there, it must
        // hold the new site and not the one set above.
        if (storedValue("connection-pref/serverSiteid").isValid()) {
            QCOMPARE(storedValue("connection-pref/serverSiteid").toString(), QStringLiteral("USA-Dallas"));
        }
        // Still inside "preferences".
        settings.setWireGuardMTUSize(1300);
        QCOMPARE(storedValue("preferences/wireGuardMTUSize").toInt(), 1300);
    }
};

// The class is declared in a .cpp file, so the output of moc has to be included at its end for
// Q_OBJECT and the private slots to work.
HALVOREN_TEST_MAIN(TestConnectionParameters)
#include "tst_connectionparameters.moc"
