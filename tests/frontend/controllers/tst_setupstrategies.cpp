#include "support/testsupport.h"

#include "../connectscreen.h"
#include "fixtures/logcapture.h"
#include "fixtures/serversiterecords.h"
#include "frontend/controllers/guiserverfilter.h"
#include "frontend/controllers/nullsetupconnectwidget.h"
#include "frontend/controllers/vpnfrontendconnectcontroller.h"
#include "model/guisettings.h"
#include "model/openconnectconnectionpreferences.h"
#include "model/openvpnconnectionpreferences.h"
#include "model/tunneltype.h"
#include "model/wireguardconnectionpreferences.h"

#include <QSignalSpy>

using namespace ConnectScreen;
using Mode = ConnectionParameterInterface::SecureTunnelMode;

namespace {
// The connect screen over the given list, with the list published as the
// front end's current one and handed to the controller.
struct Screen {
    explicit Screen(const QList<ServerSiteDetails>& sites)
    {
        model.getController()->setServerSites(ServerSiteRecords::publish(sites));
    }
    VpnFrontendConnectController& controller() { return *model.getController(); }

    QmlGuiConnectModel model;
    // Must stay declared after model: it is given the model's address, and reverse destruction
    // order makes it go first.
    ScreenStandIn standIn {&model};
};

// The settings object lives only for this call. Readers open their own GuiSettings afterwards and
// find the values there, as choicesOnTheScreenAreKept() does.
void save(const ConnectionPreferences& preferences)
{
    GuiSettings settings;
    preferences.writeToSettings(settings);
}

// The port is passed twice, as the chosen port and as the whole port list, so this helper can only
// describe an entry with one port. A choice of "Auto" needs port 0 and several listed ports, which
// stealthOptionsFromTheSavedChoice() builds itself. via is dereferenced unchecked and must not be
// null.
void saveOpenVpn(const ServerSiteDetails& site, ConnectVia* via, int port, Mode mode, int shadowSocksPort = 0,
                 int wsTunnelPort = 0, const QString& cipher = QStringLiteral("AES-256-GCM"))
{
    save(OpenVpnConnectionPreferences(site, *via, cipher, QStringLiteral("SHA256"), port, {port}, mode, shadowSocksPort,
                                      wsTunnelPort));
}

// Each item must hold a QObject pointer: value<QObject*>() gives null for anything else and the
// result is used unchecked. An object without a "text" property adds an empty string.
QStringList texts(const QVariantList& items)
{
    QStringList result;
    for (const QVariant& item : items) {
        result.append(item.value<QObject*>()->property("text").toString());
    }
    return result;
}

// Port has to be the exact type stored in the variants. With another type value<Port>() returns a
// default-constructed object, so a mismatch appears as wrong numbers in the comparison and not as
// a compile error.
template <typename Port> QList<int> ports(const QVariantList& items)
{
    QList<int> result;
    for (const QVariant& item : items) {
        result.append(item.value<Port>().getPort());
    }
    return result;
}

// toInt() returns 0 for a value it can't convert, so an entry of the wrong kind shows up as 0 in
// the compared list.
QList<int> ints(const QVariantList& list)
{
    QList<int> result;
    for (const QVariant& value : list) {
        result.append(value.toInt());
    }
    return result;
}

// Ticked: stunnel, shadowsocks, websocket tunnel.
QList<bool> ticked(const QmlGuiConnectModel& model)
{
    return {model.isCheckedSTunnelOpenVpn243(), model.isCheckedShadowSocksOpenVpn243(), model.isCheckedWsstunnel()};
}

// Uses the same order as ticked(), so expected lists for both can be read side by side. An option
// can be enabled without being ticked.
QList<bool> enabled(const QmlGuiConnectModel& model)
{
    return {model.isStunnelEnabled(), model.isShadowsocksEnabled(), model.isWsstunnelEnabled()};
}

// These texts must follow the wording that is logged. If the wording drifts, rows that expect a
// warning fail, but checks that a warning is absent keep passing.
const QString WS_WARNING = QStringLiteral("Warning: WsTunnel was selected but not supported or no valid port found");
const QString SS_WARNING = QStringLiteral("Warning: ShadowSocks was selected but not supported");
const QString STUNNEL_WARNING = QStringLiteral("Warning: STunnel was selected but not supported");
} // namespace

// Lets the enum travel in a QVariant, which addColumn<Mode>() and QFETCH depend on. The macro has
// to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Mode)

class TestSetupStrategies : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and again before each data row, so neither
    // preferences nor sites carry over from one row to the next.
    void init()
    {
        TestSupport::clearSettings();
        ServerSiteRecords::publish({});
    }

    void openVpnFromTheSavedChoice()
    {
        const ServerSiteDetails berlin = site(fullSpec());
        // The mode is stunnel, yet a shadowsocks port is saved as well. 1080 is second in {443,
        // 1080, 8388}, so index 1 is expected below even though shadowsocks is not ticked.
        saveOpenVpn(berlin, ConnectVia::TCP(), 443, Mode::SECURETUNNEL_STUNNEL, 1080);
        Screen screen({berlin});
        const QmlGuiConnectModel& model = screen.model;

        QCOMPARE(model.getTunnelTypeSelected(), TunnelType::OPENVPN243());
        QVERIFY(model.isEnableOpenVpnConfigWidget());
        QVERIFY(!model.isEnableOpenConnectConfigWidget());
        QVERIFY(!model.isEnableWireGuardConfigWidget());
        QCOMPARE(texts(model.getOpenVpnProtocol()), (QStringList {"UDP", "TCP"}));
        QCOMPARE(model.getSetProtocolOpenVpnAt(), 1);
        QVERIFY(model.isProtocolOpenVpnEnable());
        QCOMPARE(texts(model.getOpenVpnPort()), (QStringList {"Auto", "443 ( SHA256 )", "80 ( SHA512 )"}));
        QCOMPARE(model.getSetPortOpenVpnAt(), QStringLiteral("443 ( SHA256 )"));
        QVERIFY(model.isEnablePortOpenVpnSelection());
        QCOMPARE(model.getCipherOpenVpnList(), (QStringList {"AES-256-GCM", "CHACHA20-POLY1305"}));
        QCOMPARE(model.getCipherTextOpenVpn243(), QStringLiteral("AES-256-GCM"));
        QVERIFY(model.isEnableCipherOpenVpnSelection());

        QCOMPARE(enabled(model), (QList<bool> {true, true, true}));
        QCOMPARE(ticked(model), (QList<bool> {true, false, false}));
        // Stunnel lights the SSL indicator but not the stealth icon. stealthServerFilter() shows
        // the icon lit when shadowsocks is ticked.
        QVERIFY(model.isEnableSSLInfo());
        QVERIFY(!model.isEnableStealthIcon());
        // Shadowsocks ports ascending, the saved one chosen.
        QCOMPARE(ints(model.getShadowSocksPorts()), (QList<int> {443, 1080, 8388}));
        QCOMPARE(model.getShadowSocksPortIndex(), 1);
        QCOMPARE(ports<WsTunnelPort>(model.getWsstunnelPortVariantList()), (QList<int> {8458, 8459}));
    }

    // Every row must stream its values in the order and with the types of these columns, because
    // Qt Test checks each value's type against its column at run time. That is why empty lists and
    // strings are spelled out with their types.
    void stealthOptionsFromTheSavedChoice_data()
    {
        QTest::addColumn<Spec>("spec");
        QTest::addColumn<int>("port");
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<QList<bool>>("enabledOptions");
        QTest::addColumn<QList<bool>>("tickedOptions");
        QTest::addColumn<QList<int>>("wsTunnelPorts");
        QTest::addColumn<int>("wsTunnelIndex");
        QTest::addColumn<QString>("warning");

        Spec noShadowSocks = fullSpec();
        noShadowSocks.shadowSocksPorts.clear();
        Spec noStunnel = fullSpec();
        // Replaces all offers by one TCP offer on 443 that is created without the further
        // arguments of offer(). Stunnel is then expected to be disabled, while shadowsocks and the
        // websocket tunnel stay available.
        noStunnel.offers = {offer(Props::TCP, 443, {QStringLiteral("AES-256-GCM")}, QStringLiteral("SHA256"))};
        const QList<int> wsPorts {8458, 8459};

        // The saved websocket-tunnel port is 8459, the second.
        QTest::newRow("none") << fullSpec() << 443 << Mode::SECURETUNNEL_NONE << QList<bool> {true, true, true}
                              << QList<bool> {false, false, false} << wsPorts << 1 << QString();
        QTest::newRow("shadowsocks") << fullSpec() << 443 << Mode::SECURETUNNEL_SHADOWSOCKS
                                     << QList<bool> {true, true, true} << QList<bool> {false, true, false} << wsPorts
                                     << 1 << QString();
        // A saved mode the site can't serve is dropped with a warning. No other option is ticked
        // in its place, although stunnel and the websocket tunnel are both available here.
        QTest::newRow("shadowsocks unsupported")
            << noShadowSocks << 443 << Mode::SECURETUNNEL_SHADOWSOCKS << QList<bool> {true, false, true}
            << QList<bool> {false, false, false} << wsPorts << 1 << SS_WARNING;
        // No websocket tunnel beside port 80.
        QTest::newRow("stunnel on 80") << fullSpec() << 80 << Mode::SECURETUNNEL_STUNNEL
                                       << QList<bool> {true, true, false} << QList<bool> {true, false, false}
                                       << QList<int>() << 0 << QString();
        // The mirror case for stunnel: its option is disabled and unticked, and the websocket
        // tunnel keeps its saved port at index 1.
        QTest::newRow("stunnel without its port")
            << noStunnel << 443 << Mode::SECURETUNNEL_STUNNEL << QList<bool> {false, true, true}
            << QList<bool> {false, false, false} << wsPorts << 1 << STUNNEL_WARNING;
        QTest::newRow("websocket tunnel")
            << fullSpec() << 443 << Mode::SECURETUNNEL_WSSTUNNEL << QList<bool> {true, true, true}
            << QList<bool> {false, false, true} << wsPorts << 1 << QString();
        // The "Auto" entry holds several ports: no websocket tunnel.
        QTest::newRow("websocket tunnel on Auto")
            << fullSpec() << 0 << Mode::SECURETUNNEL_WSSTUNNEL << QList<bool> {true, true, false}
            << QList<bool> {false, false, false} << QList<int>() << 0 << WS_WARNING;
        // The site and port are those of "stunnel on 80", and the same options are enabled. The
        // warning appears only here because the websocket tunnel was the saved mode; merely being
        // unavailable is not worth a log line.
        QTest::newRow("websocket tunnel on 80")
            << fullSpec() << 80 << Mode::SECURETUNNEL_WSSTUNNEL << QList<bool> {true, true, false}
            << QList<bool> {false, false, false} << QList<int>() << 0 << WS_WARNING;
    }

    void stealthOptionsFromTheSavedChoice()
    {
        QFETCH(Spec, spec);
        QFETCH(int, port);
        QFETCH(Mode, mode);
        QFETCH(QList<bool>, enabledOptions);
        QFETCH(QList<bool>, tickedOptions);
        QFETCH(QList<int>, wsTunnelPorts);
        QFETCH(int, wsTunnelIndex);
        QFETCH(QString, warning);
        const ServerSiteDetails berlin = site(spec);
        // Port 0 stands for the "Auto" entry over both TCP offers.
        save(OpenVpnConnectionPreferences(berlin, *ConnectVia::TCP(), QStringLiteral("AES-256-GCM"),
                                          QStringLiteral("SHA256"), port,
                                          port == 0 ? QList<int> {443, 80} : QList<int> {port}, mode, 8388, 8459));
        // Has to exist before the Screen, since the warnings are logged while the Screen's
        // constructor fills the model.
        LogCapture log;
        Screen screen({berlin});
        const QmlGuiConnectModel& model = screen.model;
        // Proves that saved port 0 really led to the "Auto" entry; otherwise the row would be
        // checking the options of some other entry.
        if (port == 0) {
            QCOMPARE(model.getSetPortOpenVpnAt(), QStringLiteral("Auto"));
        }
        QCOMPARE(enabled(model), enabledOptions);
        QCOMPARE(ticked(model), tickedOptions);
        QCOMPARE(ports<WsTunnelPort>(model.getWsstunnelPortVariantList()), wsTunnelPorts);
        QCOMPARE(model.getIndexWsstunnelPort(), wsTunnelIndex);
        // Checks both directions: the expected line must be logged and the other two must not. In
        // rows with an empty warning no line equals it, so all three have to be absent.
        for (const QString& line : {SS_WARNING, STUNNEL_WARNING, WS_WARNING}) {
            QCOMPARE(log.matching(line).isEmpty(), line != warning);
        }
        // All rows save 8388, but the port can only be asked for where shadowsocks is offered; the
        // row with the cleared port list has none to select.
        if (model.isShadowsocksEnabled()) {
            QCOMPARE(model.getCurrentSelectedShadowSocksPort(), 8388);
        }
    }

    // The stealth-server filter demands TCP and shadowsocks, whatever was saved.
    void stealthServerFilter()
    {
        const ServerSiteDetails berlin = site(fullSpec());
        // The starting point differs from what the filter demands in both respects, UDP instead of
        // TCP and stunnel instead of shadowsocks, so the later checks can't pass by accident.
        saveOpenVpn(berlin, ConnectVia::UDP(), 1194, Mode::SECURETUNNEL_STUNNEL);
        Screen screen({berlin});
        QCOMPARE(screen.model.getSetProtocolOpenVpnAt(), 0);
        QCOMPARE(ticked(screen.model), (QList<bool> {false, false, false}));

        // Saved after the Screen was filled, so the settings now name WireGuard. The filter must
        // override the saved tunnel type too, not just the protocol and the stealth option.
        save(WireGuardConnectionPreferences(berlin, 1443));
        screen.controller().setCurrentServerSiteFromUISelection(
            berlin, GuiServerFilter(GuiServerFilter::STEALTH_SERVERS, Region()));
        QCOMPARE(screen.model.getTunnelTypeSelected(), TunnelType::OPENVPN243());
        // Compares pointers, so it relies on ConnectVia::TCP() handing out the same object on
        // every call.
        QCOMPARE(screen.model.getConnectViaProtocolVpn243(), ConnectVia::TCP());
        QCOMPARE(ticked(screen.model), (QList<bool> {false, true, false}));
        QVERIFY(screen.model.isEnableStealthIcon());
    }

    // The extra offer on 8443 differs from the plain ones by the last argument of offer(), which
    // appears as "| ObsTCP" in the entry's text. The filter has to move the selection from the
    // saved 443 to that entry and switch the indicator on.
    void obfuscatedFilter()
    {
        Spec spec = fullSpec();
        spec.offers.append(offer(Props::TCP, 8443, {QStringLiteral("AES-256-GCM")}, QStringLiteral("SHA256"), 0, true));
        const ServerSiteDetails berlin = site(spec);
        saveOpenVpn(berlin, ConnectVia::TCP(), 443, Mode::SECURETUNNEL_NONE);
        Screen screen({berlin});
        QCOMPARE(screen.model.getSetPortOpenVpnAt(), QStringLiteral("443 ( SHA256 )"));
        QVERIFY(!screen.model.isEnableObsTCPInfo());
        screen.controller().setCurrentServerSiteFromUISelection(
            berlin, GuiServerFilter(GuiServerFilter::OBFUSCATED_TCP, Region()));
        QCOMPARE(screen.model.getTunnelTypeSelected(), TunnelType::OPENVPN243());
        QCOMPARE(screen.model.getSetPortOpenVpnAt(), QStringLiteral("8443 ( SHA256 ) | ObsTCP"));
        QVERIFY(screen.model.isEnableObsTCPInfo());
        // Another entry picked on the screen takes the indicator away.
        screen.standIn.pickPort(1);
        QVERIFY(!screen.model.isEnableObsTCPInfo());
    }

    // With a proxy in between, no stealth option is offered.
    void proxySite()
    {
        Spec spec = fullSpec();
        spec.proxy = Props::PROXY_STEALTH;
        const ServerSiteDetails berlin = site(spec);
        // The same saved choice ticks stunnel in openVpnFromTheSavedChoice(). Here only the proxy
        // differs, so the empty ticks below are its doing.
        saveOpenVpn(berlin, ConnectVia::TCP(), 443, Mode::SECURETUNNEL_STUNNEL);
        Screen screen({berlin});
        QCOMPARE(texts(screen.model.getOpenVpnProtocol()), QStringList {"Stealth Proxy"});
        QCOMPARE(enabled(screen.model), (QList<bool> {false, false, false}));
        QCOMPARE(ticked(screen.model), (QList<bool> {false, false, false}));
    }

    // The saved cipher is the same in every row and only the offer varies, which brings out the
    // order of preference: the saved cipher if offered, then a usable one from the offer, then a
    // fixed one.
    void cipherChoice_data()
    {
        QTest::addColumn<QList<QString>>("offered");
        QTest::addColumn<QString>("saved");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("saved") << QList<QString> {"AES-256-GCM", "CHACHA20-POLY1305"}
                               << QStringLiteral("CHACHA20-POLY1305") << QStringLiteral("CHACHA20-POLY1305");
        QTest::newRow("only one") << QList<QString> {"AES-256-GCM"} << QStringLiteral("CHACHA20-POLY1305")
                                  << QStringLiteral("AES-256-GCM");
        // The first two names are passed over, so the choice falls on the third entry,
        // AES-192-CBC.
        QTest::newRow("first real one") << QList<QString> {"none", "BF-CBC", "AES-192-CBC"}
                                        << QStringLiteral("CHACHA20-POLY1305") << QStringLiteral("AES-192-CBC");
        // With nothing offered the result is AES-128-GCM, which is neither the saved cipher nor
        // one from the site. The test also expects the selection to be disabled and the count to
        // be 0.
        QTest::newRow("none offered") << QList<QString>() << QStringLiteral("CHACHA20-POLY1305")
                                      << QStringLiteral("AES-128-GCM");
    }

    void cipherChoice()
    {
        QFETCH(QList<QString>, offered);
        QFETCH(QString, saved);
        QFETCH(QString, chosen);
        Spec spec;
        spec.offers = {offer(Props::UDP, 1194, offered)};
        const ServerSiteDetails berlin = site(spec);
        // The two zeros repeat the default ports; they are spelled out only to reach the cipher
        // parameter behind them.
        saveOpenVpn(berlin, ConnectVia::UDP(), 1194, Mode::SECURETUNNEL_NONE, 0, 0, saved);
        Screen screen({berlin});
        QCOMPARE(screen.model.getCipherTextOpenVpn243(), chosen);
        QCOMPARE(screen.model.isEnableCipherOpenVpnSelection(), !offered.isEmpty());
        // The box lists what the site offers, unfiltered. In the "first real one" row the count is
        // 3, so the names that were passed over can still be picked by hand.
        QCOMPARE(screen.model.getCountCipherOpenVpn243(), int(offered.size()));
        QCOMPARE(screen.controller().getCurrentCipherString(), chosen);
    }

    // "Auto" groups offers: the offer is drawn among those with the cipher.
    void offerOfTheChosenEntry()
    {
        const ServerSiteDetails berlin = site(fullSpec());
        saveOpenVpn(berlin, ConnectVia::TCP(), 443, Mode::SECURETUNNEL_NONE);
        Screen screen({berlin});
        screen.standIn.pickPort(0);
        QCOMPARE(screen.model.getSetPortOpenVpnAt(), QStringLiteral("Auto"));
        QSet<int> drawn;
        // The draw is random, so one call proves little. If both ports are equally likely, the
        // chance that 64 draws miss one of them is 2 in 2^64, about 1 in 10^19.
        for (int i = 0; i < 64; ++i) {
            const OpenVpnConfigCipher config = screen.controller().getCurrentConfigCipher();
            QVERIFY(config.isValid());
            drawn.insert(config.getPort());
        }
        QCOMPARE(drawn, (QSet<int> {443, 80}));
        // Of the two TCP offers only the one on 443 has this cipher, so the draw has a single
        // candidate and one call is enough.
        screen.model.on_cipherSelect_openVpn243_currentIndexChanged(QStringLiteral("CHACHA20-POLY1305"));
        QCOMPARE(screen.controller().getCurrentConfigCipher().getPort(), 443);
        // Neither offer has this cipher. With no candidate left the result is an invalid config,
        // not an arbitrary offer, so callers have to check isValid().
        screen.model.on_cipherSelect_openVpn243_currentIndexChanged(QStringLiteral("BF-CBC"));
        QVERIFY(!screen.controller().getCurrentConfigCipher().isValid());
    }

    // A choice on the screen refills the boxes and keeps what they showed.
    void choicesOnTheScreenAreKept()
    {
        const ServerSiteDetails berlin = site(fullSpec());
        // Saves no stealth mode and port 8388, so a shadowsocks tick or port 443 found later can
        // only come from the screen.
        saveOpenVpn(berlin, ConnectVia::TCP(), 443, Mode::SECURETUNNEL_NONE, 8388);
        Screen screen({berlin});
        QmlGuiConnectModel& model = screen.model;
        // Set by name through the meta-object, as QML would do it. A misspelt name would not stop
        // the test here; the ticked() check below would catch it.
        model.setProperty("checkShadowsocks", true);
        // Index 0 is 443 in the ascending list {443, 1080, 8388}.
        model.setShadowSocksPortIndex(0);
        model.on_cipherSelect_openVpn243_activated(QStringLiteral("CHACHA20-POLY1305"));
        QCOMPARE(model.getCipherTextOpenVpn243(), QStringLiteral("CHACHA20-POLY1305"));
        QCOMPARE(ticked(model), (QList<bool> {false, true, false}));
        QCOMPARE(model.getCurrentSelectedShadowSocksPort(), 443);

        // The offer on 80 lacks CHACHA20-POLY1305, so the cipher falls back to AES-256-GCM. The
        // shadowsocks tick and port don't depend on the entry and have to survive the change.
        screen.standIn.pickPort(2);
        QCOMPARE(model.getSetPortOpenVpnAt(), QStringLiteral("80 ( SHA512 )"));
        QCOMPARE(model.getCipherTextOpenVpn243(), QStringLiteral("AES-256-GCM"));
        QCOMPARE(ticked(model), (QList<bool> {false, true, false}));
        QCOMPARE(model.getCurrentSelectedShadowSocksPort(), 443);
        // Nothing was saved.
        {
            GuiSettings settings;
            QCOMPARE(ConnectionPreferences::createConnectionPreferencesFromSettings(settings)->getSecureTunnelMode(),
                     Mode::SECURETUNNEL_NONE);
        }

        // Connect; the back end saves the choice. When the attempt ends the
        // drawer is drawn from the settings (the disconnected state), then
        // from the screen (the configuration message): the tick stays, and
        // the next Connect sends it.
        QSharedPointer<ConnectionPreferences> sent;
        // Model and test object live in the same thread, so the lambda runs directly inside
        // connectVPN() and sent is already filled when that call returns.
        connect(&model, &QmlGuiConnectModel::startVpn, this,
                [&sent](QSharedPointer<ConnectionPreferences> preferences) { sent = preferences; });
        model.connectVPN();
        QVERIFY(sent);
        QCOMPARE(sent->getSecureTunnelMode(), Mode::SECURETUNNEL_SHADOWSOCKS);
        QCOMPARE(sent->getShadowSocksPort(), 443);
        // Plays the part of the back end. Without it updateGUIFromSettings() would read the old
        // choice, with port 443 and no stealth mode.
        save(*sent);
        screen.controller().updateGUIFromSettings();
        screen.controller().updateGUIFromLastSelection();
        QCOMPARE(model.getSetPortOpenVpnAt(), QStringLiteral("80 ( SHA512 )"));
        QCOMPARE(ticked(model), (QList<bool> {false, true, false}));
        QCOMPARE(model.getCurrentSelectedShadowSocksPort(), 443);
        // Cleared so that the next QVERIFY proves a fresh signal and doesn't pass on the
        // preferences of the first Connect.
        sent.clear();
        model.connectVPN();
        QVERIFY(sent);
        QCOMPARE(sent->getSecureTunnelMode(), Mode::SECURETUNNEL_SHADOWSOCKS);

        // UDP unticks shadowsocks on the way, and offers none of the three
        // here; the shadowsocks port stays for TCP.
        screen.standIn.pickProtocol(0);
        QCOMPARE(texts(model.getOpenVpnPort()), QStringList {"1194 ( SHA256 )"});
        QCOMPARE(model.getSetPortOpenVpnAt(), QStringLiteral("1194 ( SHA256 )"));
        QCOMPARE(ticked(model), (QList<bool> {false, false, false}));
        QCOMPARE(enabled(model), (QList<bool> {false, false, false}));
        // A refill from the last selection must not bring the options back while UDP is chosen.
        screen.controller().updateGUIFromLastSelection();
        QCOMPARE(enabled(model), (QList<bool> {false, false, false}));
        screen.standIn.pickProtocol(1);
        // Going back to TCP makes stunnel and shadowsocks available again, but the tick lost on
        // UDP is not restored. The websocket tunnel stays disabled, as the earlier data rows show
        // for both "Auto" and port 80.
        QCOMPARE(enabled(model), (QList<bool> {true, true, false}));
        QCOMPARE(ticked(model), (QList<bool> {false, false, false}));
        QCOMPARE(model.getCurrentSelectedShadowSocksPort(), 443);
    }

    // ss-local relays no UDP, so OpenVPN over UDP through it never comes up
    // (e2e_tst_stealthtunnels shadowSocksOverUdpDoesNotConnect): over UDP
    // shadowsocks is not offered, whatever was saved or filtered for.
    void shadowSocksOverTcpOnly()
    {
        const ServerSiteDetails berlin = site(fullSpec());
        Spec udpOnly = fullSpec();
        udpOnly.city = QStringLiteral("Hamburg");
        // Keeps only the first offer of the full spec, the UDP one, so that no TCP entry is left
        // for a filter to switch to.
        udpOnly.offers = {fullSpec().offers.first()};
        const ServerSiteDetails hamburg = site(udpOnly);
        saveOpenVpn(berlin, ConnectVia::UDP(), 1194, Mode::SECURETUNNEL_SHADOWSOCKS, 1080);
        LogCapture log;
        Screen screen({berlin, hamburg});
        const QmlGuiConnectModel& model = screen.model;
        QCOMPARE(model.getConnectViaProtocolVpn243(), ConnectVia::UDP());
        QCOMPARE(enabled(model), (QList<bool> {false, false, false}));
        QCOMPARE(ticked(model), (QList<bool> {false, false, false}));
        // Exactly one line: the warning must appear when the saved mode is dropped, and must not
        // be repeated within the same fill.
        QCOMPARE(log.matching(SS_WARNING).size(), 1);
        // The saved port is kept, hidden.
        QCOMPARE(model.getCurrentSelectedShadowSocksPort(), 1080);

        // The stealth-server filter asks for shadowsocks; a site with UDP
        // only cannot give it.
        screen.controller().setCurrentServerSiteFromUISelection(
            hamburg, GuiServerFilter(GuiServerFilter::STEALTH_SERVERS, Region()));
        QCOMPARE(texts(model.getOpenVpnProtocol()), QStringList {"UDP"});
        QCOMPARE(enabled(model), (QList<bool> {false, false, false}));
        QCOMPARE(ticked(model), (QList<bool> {false, false, false}));
        QVERIFY(!model.isEnableStealthIcon());
    }

    void wireGuardPorts_data()
    {
        QTest::addColumn<Spec>("spec");
        QTest::addColumn<int>("saved");
        QTest::addColumn<QList<int>>("offered");
        QTest::addColumn<int>("index");
        Spec plain = fullSpec();
        Spec dedicated = fullSpec();
        dedicated.dedicatedIp = QStringLiteral("198.51.100.4");
        dedicated.dedicatedWireGuardPort = 51900;
        // The ordinary ports are filled in on purpose: the "dedicated" row expects only 51900,
        // which shows that the dedicated port replaces them and is not added to them.
        dedicated.wireGuardPorts = {51820, 1443, 443};
        Spec none = fullSpec();
        none.wireGuardPorts.clear();
        // The site's own order, unsorted.
        QTest::newRow("saved second") << plain << 1443 << QList<int> {51820, 1443} << 1;
        // A saved port the site doesn't offer falls back to the first entry, here 51820.
        QTest::newRow("saved unknown") << plain << 9999 << QList<int> {51820, 1443} << 0;
        QTest::newRow("dedicated") << dedicated << 51900 << QList<int> {51900} << 0;
        // Index 0 is also reported for an empty list, so the index alone doesn't prove that there
        // is an entry to read.
        QTest::newRow("no port") << none << 1443 << QList<int>() << 0;
    }

    void wireGuardPorts()
    {
        QFETCH(Spec, spec);
        QFETCH(int, saved);
        QFETCH(QList<int>, offered);
        QFETCH(int, index);
        const ServerSiteDetails berlin = site(spec);
        save(WireGuardConnectionPreferences(berlin, saved));
        Screen screen({berlin});
        const QmlGuiConnectModel& model = screen.model;
        QCOMPARE(model.getTunnelTypeSelected(), TunnelType::WIREGUARD());
        QVERIFY(model.isEnableWireGuardConfigWidget());
        QVERIFY(!model.isEnableOpenVpnConfigWidget());
        QCOMPARE(ports<WireGuardPort>(model.getWireGuardPortVariantList()), offered);
        QCOMPARE(model.getIndexWireGuardPort(), index);
        QCOMPARE(model.isEnableWireGuardSelection(), !offered.isEmpty());
        // Normally the port shown is the port used: for the saved 9999 that is 51820. With nothing
        // offered the controller still returns 1443, the number saved in that row.
        QCOMPARE(screen.controller().currentWireGuardPort(), offered.isEmpty() ? 1443 : offered.at(index));
        // No OpenVPN indicator for WireGuard.
        QVERIFY(!model.isEnableObsTCPInfo());
        QVERIFY(!model.isEnableSSLInfo());
        QVERIFY(!model.isEnableStealthIcon());
        QVERIFY(!screen.controller().getCurrentConfigCipher().isValid());
        // Stricter than isEmpty(): an empty but non-null string would fail, so "no cipher" stays
        // distinct from a blank one.
        QVERIFY(screen.controller().getCurrentCipherString().isNull());
    }

    void openConnectWays()
    {
        const ServerSiteDetails berlin = site(fullSpec());
        save(OpenConnectConnectionPreferences(berlin, *ConnectVia::TCP()));
        Screen screen({berlin});
        QmlGuiConnectModel& model = screen.model;
        QCOMPARE(model.getTunnelTypeSelected(), TunnelType::OPENCONNECT());
        QVERIFY(model.isEnableOpenConnectConfigWidget());
        QCOMPARE(texts(model.getOpenConnectProtocol()), (QStringList {"UDP", "TCP"}));
        QCOMPARE(model.getSetIndexOpenConnectAt(), 1);
        QVERIFY(model.isEnableOpenConnectSelection());

        // The screen reports UDP; a refill keeps it.
        model.on_openConnectProtocolSelect_activated(model.getOpenConnectProtocol().at(0).value<QObject*>());
        QCOMPARE(model.getSetIndexOpenConnectAt(), 0);
        QCOMPARE(screen.controller().currentOpenConnectProtocol(), ConnectVia::UDP());
    }

    // A site without the protocol the screen shows: its first protocol and
    // port entry are chosen, so the screen shows what Connect sends.
    void aSiteWithoutTheShownChoice()
    {
        const ServerSiteDetails berlin = site(fullSpec());
        Spec tcpOnly = fullSpec();
        tcpOnly.city = QStringLiteral("Hamburg");
        // Drops the UDP offer and leaves TCP on 443 and 80, the two ports that "Auto" then
        // combines.
        tcpOnly.offers.removeFirst();
        tcpOnly.openConnect = {ConnectVia::TCP()};
        const ServerSiteDetails hamburg = site(tcpOnly);
        saveOpenVpn(berlin, ConnectVia::UDP(), 1194, Mode::SECURETUNNEL_NONE);
        Screen screen({berlin, hamburg});
        QmlGuiConnectModel& model = screen.model;
        QCOMPARE(model.getConnectViaProtocolVpn243(), ConnectVia::UDP());

        screen.controller().setCurrentServerSiteFromUISelection(hamburg, GuiServerFilter());
        QCOMPARE(texts(model.getOpenVpnProtocol()), QStringList {"TCP"});
        QCOMPARE(model.getSetProtocolOpenVpnAt(), 0);
        QCOMPARE(model.getConnectViaProtocolVpn243(), ConnectVia::TCP());
        QCOMPARE(model.getSetPortOpenVpnAt(), QStringLiteral("Auto"));
        QCOMPARE(model.getComboBoxConfigOpenVpn243Port().getPort(), (QList<int> {443, 80}));
        QSharedPointer<ConnectionPreferences> sent;
        connect(&model, &QmlGuiConnectModel::startVpn, this,
                [&sent](QSharedPointer<ConnectionPreferences> preferences) { sent = preferences; });
        model.connectVPN();
        QVERIFY(sent);
        QCOMPARE(sent->getConnectVia(), *ConnectVia::TCP());
        // Checked against the same list as the box above: the whole "Auto" group has to be sent,
        // not one port picked from it.
        QCOMPARE(sent->getOpenVpnPorts(), (QList<int> {443, 80}));

        // OpenConnect over UDP, then the site with TCP only.
        save(OpenConnectConnectionPreferences(berlin, *ConnectVia::UDP()));
        // Choosing the site by its id takes up the preferences just saved, so the screen moves
        // from OpenVPN to OpenConnect over UDP. The selection after it starts from that state.
        screen.controller().setCurrentServerSiteString(berlin.getId());
        QCOMPARE(model.getOpenConnectConnectViaProtocol(), ConnectVia::UDP());
        screen.controller().setCurrentServerSiteFromUISelection(hamburg, GuiServerFilter());
        QCOMPARE(texts(model.getOpenConnectProtocol()), QStringList {"TCP"});
        QCOMPARE(model.getSetIndexOpenConnectAt(), 0);
        QCOMPARE(model.getOpenConnectConnectViaProtocol(), ConnectVia::TCP());
    }

    // Calls the strategy directly, without a Screen, so no site list or saved preferences take
    // part.
    void nothingToChooseForIpSec()
    {
        QmlGuiConnectModel model;
        // Indicators and tick are switched on first, so the checks below show that the strategy
        // turns them off and not that they were never on.
        model.setObsTCPInfoVisibility(true);
        model.setSSLInfoVisibility(true);
        model.setCheckedShadowSocks(true);
        model.addItemToWireGuard(WireGuardPort());
        const ServerSiteDetails berlin = site(fullSpec());
        NullSetupConnectWidget strategy(&model);
        strategy.setUpComboBoxesFromSettings(berlin);
        QVERIFY(!model.isEnableObsTCPInfo());
        QVERIFY(!model.isEnableSSLInfo());
        QVERIFY(!model.isEnableStealthIcon());
        QVERIFY(!model.isEnableStealthLabel());
        // The entry added by hand is still there: the strategy clears the indicators but leaves
        // the WireGuard box alone.
        QCOMPARE(model.getCountWireGuardPort(), 1);
        // The first call has already switched this off. It is set again so that the next check
        // tests setUpComboBoxesFromUI() itself.
        model.setSSLInfoVisibility(true);
        strategy.setUpComboBoxesFromUI(berlin, GuiServerFilter());
        QVERIFY(!model.isEnableSSLInfo());
        QVERIFY(!strategy.getCurrentConfigCipher().isValid());
        QVERIFY(strategy.getCurrentCipherString().isNull());
    }
};

// The moc include that follows is needed because a class with Q_OBJECT is defined in this .cpp;
// without it the class's meta-object code would be undefined at link time.
HALVOREN_TEST_MAIN(TestSetupStrategies)
#include "tst_setupstrategies.moc"
