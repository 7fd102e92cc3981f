#include "support/testsupport.h"

#include "../connectscreen.h"
#include "config/backendsettings.h"
#include "fixtures/logcapture.h"
#include "fixtures/modaldialoganswerer.h"
#include "fixtures/neutralosabstraction.h"
#include "fixtures/serversiterecords.h"
#include "fixtures/serversitespages.h"
#include "fixtures/widgetfield.h"
#include "frontend/controllers/guiserverfilter.h"
#include "frontend/controllers/vpnfrontendconnectcontroller.h"
#include "frontend/qml/tunneltypelist.h"
#include "frontend/widgets/settingsdialog.h"
#include "messaging/newconfigdownloadedmessage.h"
#include "messaging/recorders.h"
#include "model/guisettings.h"
#include "model/openconnectconnectionpreferences.h"
#include "model/openvpnconnectionpreferences.h"
#include "model/tunneltype.h"
#include "model/wireguardconnectionpreferences.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace ConnectScreen;
using Mode = ConnectionParameterInterface::SecureTunnelMode;
using PreferencesPointer = QSharedPointer<ConnectionPreferences>;

namespace {
// Holds a connect screen ready for use. Settings that should influence the first choice of site or
// tunnel type have to be saved before this is constructed, because the constructor already hands
// the sites over.
struct Screen {
    explicit Screen(const QList<ServerSiteDetails>& sites)
    {
        model.getController()->setServerSites(ServerSiteRecords::publish(sites));
    }
    VpnFrontendConnectController& controller() { return *model.getController(); }

    QmlGuiConnectModel model;
    ScreenStandIn standIn {&model};
};

// Stores the preferences as the last used connection, the way a later Screen finds them. The call
// is virtual in effect: the concrete type decides what is written, so one helper serves OpenVPN,
// OpenConnect and WireGuard.
void save(const ConnectionPreferences& preferences)
{
    // A short-lived object is enough, since GuiSettings instances work on the same stored
    // settings; elsewhere temporaries are used to write a value that the controller then reads.
    GuiSettings settings;
    preferences.writeToSettings(settings);
}

// Builds a site from the full specification, so it offers all three tunnel types, and changes just
// the country, the city and the place. The country code goes into both the site and its location
// so that the two agree.
ServerSiteDetails city(const QString& country, const QString& name, double latitude, double longitude)
{
    Spec spec = fullSpec();
    spec.country = country;
    spec.city = name;
    spec.location = GeoLocation(latitude, longitude, country);
    return site(spec);
}

// Degrees, with north and east positive, hence the negative longitude of Dallas. The distances
// matter: Paris has to stay the nearest to Brussels and Tokyo the nearest to the Japanese location
// used below.
const ServerSiteDetails BERLIN = city(QStringLiteral("DEU"), QStringLiteral("Berlin"), 52.52, 13.40);
const ServerSiteDetails PARIS = city(QStringLiteral("FRA"), QStringLiteral("Paris"), 48.86, 2.35);
const ServerSiteDetails DALLAS = city(QStringLiteral("USA"), QStringLiteral("Dallas"), 32.78, -96.80);
const ServerSiteDetails TOKYO = city(QStringLiteral("JPN"), QStringLiteral("Tokyo"), 35.68, 139.69);
const ServerSiteDetails ROME = city(QStringLiteral("ITA"), QStringLiteral("Rome"), 41.90, 12.50);

// Fixed for the tests: the connect press builds the preferences from what
// the screen shows, so the whole record is compared through its JSON form.
QByteArray json(const ConnectionPreferences& preferences)
{
    // QJsonDocument writes object keys in sorted order, so two records with equal values give
    // equal bytes, and a failed comparison prints the text of both.
    return QJsonDocument(preferences.toJsonMessage()).toJson(QJsonDocument::Compact);
}

// Creates the concrete preferences but returns the pointer to the base type, so that one data
// column can hold OpenVPN, OpenConnect and WireGuard records side by side.
template <typename Preferences, typename... Args> PreferencesPointer make(Args&&... args)
{
    return QSharedPointer<Preferences>::create(std::forward<Args>(args)...);
}

// The tooltip expected in pinnedIp() spells this address out, so the two have to change together.
const QString PINNED = QStringLiteral("203.0.113.7");
} // namespace

// Needed for the test data columns and for reading the pointer out of the startVpn arguments with
// value(). The macro specialises a Qt template, so it has to stand at global scope, outside the
// unnamed namespace.
Q_DECLARE_METATYPE(PreferencesPointer)

class TestVpnFrontendConnectController : public QObject
{
    Q_OBJECT

    // The configuration the dedicated-IP entry dialog reads.
    QTemporaryDir m_config;

private slots:
    // Written once for the whole run into the temporary directory. The setting that points to it
    // is cleared before each test, so settingsLink() sets the path again itself.
    void initTestCase() { QVERIFY(ServerSitesPages::writeConfiguration(m_config.path())); }

    // QtTest calls this before each data row as well as before each plain test, so rows can't
    // inherit a saved server, location, pin or favourite from one another.
    void init()
    {
        TestSupport::clearSettings();
        // The published list lives outside the Screen, and clearing the settings doesn't empty it.
        ServerSiteRecords::publish({});
    }

    // Rows give the offered sites, the id of the site in the saved connection (empty for none),
    // whether the user's location is known, and the id expected to become current. Together they
    // fix the order of precedence: a saved site that is listed, then the nearest one, then a
    // fallback.
    void defaultServer_data()
    {
        QTest::addColumn<QList<ServerSiteDetails>>("sites");
        QTest::addColumn<QString>("saved");
        QTest::addColumn<bool>("located");
        QTest::addColumn<QString>("current");
        // Tokyo comes first on purpose: the fallback to the first entry then differs from Dallas,
        // from the nearest site and from the saved one, so each rule gives its own answer.
        const QList<ServerSiteDetails> all {TOKYO, BERLIN, DALLAS, PARIS};
        const QList<ServerSiteDetails> noDallas {TOKYO, BERLIN, PARIS};
        QTest::newRow("nothing known") << all << QString() << false << DALLAS.getId();
        QTest::newRow("nothing known, no Dallas") << noDallas << QString() << false << TOKYO.getId();
        QTest::newRow("located") << all << QString() << true << PARIS.getId();
        // The location is known too and would give Paris, so this row shows that the saved site
        // wins over the nearest.
        QTest::newRow("saved") << all << BERLIN.getId() << true << BERLIN.getId();
        QTest::newRow("saved, unlisted, located") << all << ROME.getId() << true << PARIS.getId();
        // With a saved site that is no longer listed and no location, the first entry is expected,
        // here Tokyo, although Dallas is in the list. Dallas is the choice when nothing has been
        // saved at all.
        QTest::newRow("saved, unlisted") << all << ROME.getId() << false << TOKYO.getId();
        // Neither the saved site nor the location can help without a list: the current server is
        // then an empty site with an empty id.
        QTest::newRow("no list") << QList<ServerSiteDetails>() << BERLIN.getId() << true << QString();
    }

    // Puts the row's saved connection and location in place, builds the screen, and checks both
    // the controller's choice and what the model shows for it.
    void defaultServer()
    {
        QFETCH(QList<ServerSiteDetails>, sites);
        QFETCH(QString, saved);
        QFETCH(bool, located);
        QFETCH(QString, current);
        if (!saved.isEmpty()) {
            // The preferences need a whole site, not an id, so the id is mapped back. Any id other
            // than Rome's becomes Berlin; a new row that saves a third site needs this line
            // extended.
            const ServerSiteDetails savedSite = saved == ROME.getId() ? ROME : BERLIN;
            save(WireGuardConnectionPreferences(savedSite, 1443));
        }
        if (located) {
            // Brussels: Paris is nearest.
            GuiSettings().setMyLocation(GeoLocation(50.85, 4.35, QStringLiteral("BEL")));
        }
        // Has to follow the settings above, because the default server is chosen while the
        // constructor runs.
        Screen screen(sites);
        const ServerSiteDetails picked = screen.controller().getCurrentServerInfo();
        QCOMPARE(picked.getId(), current);
        QCOMPARE(screen.model.getCityName(), picked.getCityName());
        QCOMPARE(screen.model.isConnectEnable(), !sites.isEmpty());
        QCOMPARE(screen.model.isServerSiteEnable(), !sites.isEmpty());
        // With sites, either half may hold; the rows save WireGuard or nothing, so the selected
        // type is not OpenVPN. Without sites both halves have to be false: OpenVPN is then the
        // selected type and its protocol box is off.
        QCOMPARE(screen.model.isProtocolOpenVpnEnable()
                     || screen.model.getTunnelTypeSelected() != TunnelType::OPENVPN243(),
                 !sites.isEmpty());
        QCOMPARE(screen.model.isProtocolOpenConnectEnable(), !sites.isEmpty());
        // Berlin stands for the lookup from country code to name and flag: DEU gives Germany and
        // the two "de" images.
        if (current == BERLIN.getId()) {
            QCOMPARE(screen.model.getCountryName(), QStringLiteral("Germany"));
            QCOMPARE(screen.model.getCountryFlag(), QStringLiteral(":/images/flag_de.png"));
            QCOMPARE(screen.model.getCountryFlagSvg(), QStringLiteral(":/images/flag_de.svg"));
        }
        if (sites.isEmpty()) {
            // The placeholder country of an empty site.
            QCOMPARE(screen.model.getCountryName(), QStringLiteral("---"));
            QCOMPARE(screen.model.getTunnelTypesCount(), 0);
        }
    }

    // Follows one screen through a series of lists. The controller keeps the current site while a
    // new list still has it and falls back to the default otherwise, and the model has to follow
    // each time.
    void newServerLists()
    {
        Screen screen({TOKYO, BERLIN, DALLAS, PARIS});
        VpnFrontendConnectController& controller = screen.controller();
        QCOMPARE(controller.getCurrentServerInfo().getId(), DALLAS.getId());
        controller.setCurrentServerSiteFromUISelection(PARIS, GuiServerFilter());
        QCOMPARE(screen.model.getCityName(), QStringLiteral("Paris"));

        // Still listed: it stays current.
        controller.setServerSites(ServerSiteRecords::publish({BERLIN, PARIS, DALLAS}));
        QCOMPARE(controller.getCurrentServerInfo().getId(), PARIS.getId());
        // Gone: the default server again.
        controller.setServerSites(ServerSiteRecords::publish({BERLIN, DALLAS}));
        QCOMPARE(controller.getCurrentServerInfo().getId(), DALLAS.getId());
        QCOMPARE(screen.model.getCityName(), QStringLiteral("Dallas"));

        // An empty list switches the controls off and clears the city. The next list has to bring
        // the screen back: Berlin alone has no Dallas beside it, so the first entry becomes
        // current.
        controller.setServerSites(ServerSiteDetailsLists());
        QCOMPARE(controller.getCurrentServerInfo().getId(), QString());
        QVERIFY(!screen.model.isConnectEnable());
        QVERIFY(!screen.model.isServerSiteEnable());
        QCOMPARE(screen.model.getCityName(), QString());
        controller.setServerSites(ServerSiteRecords::publish({BERLIN}));
        QCOMPARE(controller.getCurrentServerInfo().getId(), BERLIN.getId());
        QVERIFY(screen.model.isConnectEnable());

        // A new location makes the nearest site current.
        GuiSettings().setMyLocation(GeoLocation(35.0, 139.0, QStringLiteral("JPN")));
        controller.setServerSites(ServerSiteRecords::publish({BERLIN, TOKYO, PARIS}));
        // A list that still holds the current site keeps it, as checked above with Paris, so the
        // location alone wouldn't move the screen away from Berlin. This call asks for the default
        // again, and Tokyo is nearest to 35.0, 139.0.
        controller.setDefaultCurrentServerSite();
        QCOMPARE(controller.getCurrentServerInfo().getId(), TOKYO.getId());
    }

    // Moves between sites that offer different tunnel types and checks which type ends up
    // selected, at which index, and which configuration widget goes with it.
    void tunnelTypes()
    {
        // A default Spec offers OpenVPN and WireGuard but no OpenConnect; with OpenVPN off, one
        // type remains, which the count of 1 further down confirms.
        Spec wireGuardOnly;
        wireGuardOnly.openVpn = false;
        wireGuardOnly.city = QStringLiteral("Hamburg");
        const ServerSiteDetails hamburg = site(wireGuardOnly);
        // Saved before the screen is built, so that OpenConnect is the type selected at first, at
        // index 1 of the three that Berlin offers.
        save(OpenConnectConnectionPreferences(BERLIN, *ConnectVia::TCP()));
        Screen screen({BERLIN, hamburg});
        QmlGuiConnectModel& model = screen.model;
        QCOMPARE(model.getTunnelTypesCount(), 3);
        QCOMPARE(model.getTunnelTypeSelected(), TunnelType::OPENCONNECT());
        QCOMPARE(model.getSetIndexTunnelType(), 1);
        // Reads the other way round from its name: false while there are several types to choose
        // from, true below when the site has a single one.
        QVERIFY(!model.isEnableTunnelType());

        // One type only: the box has nothing to choose.
        screen.controller().setCurrentServerSiteString(hamburg.getId());
        QCOMPARE(model.getTunnelTypesCount(), 1);
        QCOMPARE(model.getTunnelTypeAt(0), TunnelType::WIREGUARD());
        QVERIFY(model.isEnableTunnelType());
        // OpenConnect is not offered, nor the earlier selection: the site's
        // one type, which the box shows and Connect sends.
        QCOMPARE(model.getTunnelTypeSelected(), TunnelType::WIREGUARD());
        QCOMPARE(model.getSetIndexTunnelType(), 0);
        QVERIFY(model.isEnableWireGuardConfigWidget());
        QVERIFY(!model.isEnableOpenConnectConfigWidget());

        // Back in Berlin the saved OpenConnect is offered again; a site
        // without it keeps the earlier selection where it has it.
        screen.controller().setCurrentServerSiteString(BERLIN.getId());
        QCOMPARE(model.getTunnelTypeSelected(), TunnelType::OPENCONNECT());
        // Entry 2 is WireGuard in Berlin's list of three. The handler takes the list entry itself
        // as a QObject, as the screen passes it, not an index.
        model.on_tunnelTypeSelect_activated(model.getTunnelTypeList().at(2).value<QObject*>());
        QCOMPARE(model.getTunnelTypeSelected(), TunnelType::WIREGUARD());
        // Leaves OpenVPN and WireGuard. The index belongs to the site's own list: WireGuard was
        // entry 2 in Berlin and becomes entry 1 in Bremen, so a remembered index would point past
        // the end.
        Spec noOpenConnect = fullSpec();
        noOpenConnect.openConnect.clear();
        noOpenConnect.city = QStringLiteral("Bremen");
        const ServerSiteDetails bremen = site(noOpenConnect);
        screen.controller().setServerSites(ServerSiteRecords::publish({BERLIN, hamburg, bremen}));
        screen.controller().setCurrentServerSiteString(bremen.getId());
        QCOMPARE(model.getTunnelTypesCount(), 2);
        QCOMPARE(model.getTunnelTypeSelected(), TunnelType::WIREGUARD());
        QCOMPARE(model.getSetIndexTunnelType(), 1);

        // The user picks WireGuard on the screen.
        screen.controller().setCurrentServerSiteString(hamburg.getId());
        model.on_tunnelTypeSelect_activated(model.getTunnelTypeList().at(0).value<QObject*>());
        QCOMPARE(model.getTunnelTypeSelected(), TunnelType::WIREGUARD());
        QVERIFY(model.isEnableWireGuardConfigWidget());
        QVERIFY(!model.isEnableOpenConnectConfigWidget());
        QVERIFY(!model.isEnableOpenVpnConfigWidget());
        QCOMPARE(model.getCountWireGuardPort(), 1);
    }

    // With WireGuard as the type assumed when nothing is saved, and a site that doesn't have it,
    // the selection has to move to the type the site does offer.
    void noTypeSelectedMeansOpenVpn()
    {
        // The offers come from the full specification so that the protocol box has its two
        // entries; switching WireGuard off leaves OpenVPN as the one type.
        Spec openVpnOnly;
        openVpnOnly.offers = fullSpec().offers;
        openVpnOnly.wireGuard = false;
        // Nothing saved means WireGuard, which the site lacks.
        Screen screen({site(openVpnOnly)});
        QCOMPARE(screen.model.getTunnelTypesCount(), 1);
        QCOMPARE(screen.model.getTunnelTypeSelected(), TunnelType::OPENVPN243());
        QVERIFY(screen.model.isEnableOpenVpnConfigWidget());
        QCOMPARE(screen.model.getCountProtocolOpenVpn243(), 2);
    }

    // Follows a pinned address through its states: on, switched off, on again, forgotten. The
    // address and its switch are stored separately under the site's id, so switching off keeps the
    // address on the screen, while forgetting it hides the whole row.
    void pinnedIp()
    {
        {
            GuiSettings settings;
            settings.setPinnedIP(BERLIN.getId(), QHostAddress(PINNED));
            settings.setHasPinnedIP(BERLIN.getId(), true);
        }
        Screen screen({BERLIN, PARIS});
        QmlGuiConnectModel& model = screen.model;
        VpnFrontendConnectController& controller = screen.controller();
        controller.setCurrentServerSiteFromUISelection(BERLIN, GuiServerFilter());
        // Reads the five flags of the pinned address row at the moment of the call, so the same
        // lambda serves after each step. The order is widget, pin, address, label, forget.
        auto shown = [&model] {
            return QList<bool> {model.isEnableRemoteIpWidget(), model.isEnablePinServerIp(), model.isEnableRemoteIp(),
                                model.isEnableRemoteIpLabel(), model.isEnableRemoteIpForget()};
        };
        const QList<bool> all {true, true, true, true, true};
        const QList<bool> none {false, false, false, false, false};
        // The site object passed in was made before any pin was stored, so the pinned state shown
        // here comes from the settings.
        QCOMPARE(shown(), all);
        QVERIFY(model.isPinServerIpChecked());
        QCOMPARE(model.getTextRemoteIp(), PINNED);
        QCOMPARE(model.getToolTipPinSerIp(), QStringLiteral("Disable pinned IP address."));
        QCOMPARE(model.getToolTipRemoteIp(),
                 QStringLiteral("Pinned IP is turned on.\nYour public IP address will be 203.0.113.7."));
        QVERIFY(!model.isLineThroughPinIp());
        QVERIFY(controller.getCurrentServerInfo().isPinnedIpEnabled());

        // Clicking the address turns pinning off.
        model.on_remoteIp_clicked();
        QVERIFY(!GuiSettings().hasPinnedIP(BERLIN.getId()));
        QVERIFY(!model.isPinServerIpChecked());
        QCOMPARE(model.getToolTipPinSerIp(), QStringLiteral("Enable pinned IP address."));
        QCOMPARE(model.getToolTipRemoteIp(),
                 QStringLiteral("Pinned IP is turned off.\nYour public IP address will be random."));
        QVERIFY(model.isLineThroughPinIp());
        QCOMPARE(shown(), all);
        QVERIFY(!controller.getCurrentServerInfo().isPinnedIpEnabled());

        // The pin: the screen writes the switch, then calls the handler.
        model.setProperty("checkPinServerIp", true);
        model.on_pinServerIp_clicked();
        QVERIFY(GuiSettings().hasPinnedIP(BERLIN.getId()));
        QCOMPARE(model.getToolTipPinSerIp(), QStringLiteral("Disable pinned IP address."));

        // Removes the address itself, not just the switch: the stored value is null afterwards and
        // the current site no longer reports a pin.
        model.on_remoteIpForget_clicked();
        QVERIFY(GuiSettings().getPinnedIP(BERLIN.getId()).isNull());
        QCOMPARE(shown(), none);
        QVERIFY(!controller.getCurrentServerInfo().hasPinnedIp());

        // Another site has none.
        controller.setCurrentServerSiteFromUISelection(PARIS, GuiServerFilter());
        QCOMPARE(shown(), none);
    }

    // Selecting a site refreshes both its dedicated address and its favourite mark. Going on to
    // Berlin, which has neither, shows that nothing of the earlier site is left over.
    void dedicatedIpAndFavourite()
    {
        Spec spec = fullSpec();
        spec.dedicatedIp = QStringLiteral("198.51.100.4");
        const ServerSiteDetails dedicated = site(spec);
        // Stored by site id before the screen exists; the model picks it up when the site is
        // selected.
        GuiSettings().setHasFavorite(dedicated.getId());
        Screen screen({BERLIN, dedicated});
        QmlGuiConnectModel& model = screen.model;
        screen.controller().setCurrentServerSiteFromUISelection(dedicated, GuiServerFilter());
        QVERIFY(model.isEnableDedicatedIpWidget());
        QVERIFY(model.isEnableDedicatedIpLabel());
        QVERIFY(model.isEnableDedicatedIp());
        QCOMPARE(model.getTextDedicatedIp(), QStringLiteral("198.51.100.4"));
        QVERIFY(model.hasFavorite());

        screen.controller().setCurrentServerSiteFromUISelection(BERLIN, GuiServerFilter());
        QVERIFY(!model.isEnableDedicatedIpWidget());
        QVERIFY(!model.isEnableDedicatedIpLabel());
        QVERIFY(!model.isEnableDedicatedIp());
        QVERIFY(!model.hasFavorite());
        // Marked elsewhere (the server list): shown when the page comes back.
        GuiSettings().setHasFavorite(BERLIN.getId());
        // Reads the mark again for the current site without a new selection, since writing the
        // setting doesn't tell the model.
        screen.controller().setUpFavorite();
        QVERIFY(model.hasFavorite());
    }

    // Sends a failed and then a successful configuration message and checks the text and the error
    // flag after each.
    void loginStatus()
    {
        Screen screen({BERLIN});
        QmlGuiConnectModel& model = screen.model;
        QSignalSpy shown(&model, &QmlGuiConnectModel::loginStatusHasErrorChanged);
        // Takes the connection parameters of the dummy message and empty lists, so the error text
        // is the one part that matters here.
        const NewConfigDownloadedMessage failed =
            NewConfigDownloadedMessage::GetNewConfigDownloadedMessage_withLoginError(
                NewConfigDownloadedMessage::GetDummyNewConfigDownloadedMessage().getConnectionParameters(),
                ServerSiteDetailsLists(), StealthProxyInfoList(),
                QStringLiteral("Host api.halvoren.example not found"));
        screen.controller().setLoginStatus(failed);
        QCOMPARE(model.getLoginStatusError(),
                 QStringLiteral("Configuration could not be downloaded\n"
                                "Please retry or Connect VPN to download config\n"
                                "Error: Host api.halvoren.example not found"));
        QVERIFY(model.isLoginStatusHasError());
        screen.controller().setLoginStatus(NewConfigDownloadedMessage::GetDummyNewConfigDownloadedMessage());
        QCOMPARE(model.getLoginStatusError(), QStringLiteral("Login successful!"));
        QVERIFY(!model.isLoginStatusHasError());
        // One change for the error appearing and one for it going away.
        QCOMPARE(shown.count(), 2);
    }

    void autoConnectShown()
    {
        BackendSettings().setAutoConnectOnStartup(true);
        Screen screen({BERLIN});
        QVERIFY(screen.model.isAutoConnectOnStartup());
    }

    // Each row has the connection saved beforehand, what the user does on the screen (empty for
    // nothing), the preferences expected from Connect, and the exact log line. Rows without a user
    // action show which saved values survive and which are replaced by what the site offers.
    void connectPress_data()
    {
        QTest::addColumn<PreferencesPointer>("saved");
        QTest::addColumn<QString>("onScreen");
        QTest::addColumn<PreferencesPointer>("sent");
        QTest::addColumn<QString>("debugLine");
        using OpenVpn = OpenVpnConnectionPreferences;
        const QString aes = QStringLiteral("AES-256-GCM");
        const QString sha256 = QStringLiteral("SHA256");
        // The start of the log line for TCP on port 443, shared by several rows; each adds its
        // cipher at the end.
        const QString tcp443 = QStringLiteral("Connect OpenVPN 2.4 - connectVia: TCP - cipher: 443 ( SHA256 ) ");
        Spec noWireGuardPort = fullSpec();
        noWireGuardPort.wireGuardPorts.clear();
        const ServerSiteDetails bare = site(noWireGuardPort);

        QTest::newRow("OpenVPN, stunnel") << make<OpenVpn>(BERLIN, *ConnectVia::TCP(), aes, sha256, 443,
                                                           QList<int> {443}, Mode::SECURETUNNEL_STUNNEL, 1080, 8459)
                                          << QString()
                                          << make<OpenVpn>(BERLIN, *ConnectVia::TCP(), aes, sha256, 443,
                                                           QList<int> {443}, Mode::SECURETUNNEL_STUNNEL, 1080, 8459)
                                          << tcp443 + aes;
        // The saved record has no tunnel and 0 as its last number. Ticking shadowsocks changes the
        // mode, and the 0 goes out as 8458, the port the model reports.
        QTest::newRow("OpenVPN, shadowsocks ticked")
            << make<OpenVpn>(BERLIN, *ConnectVia::TCP(), aes, sha256, 443, QList<int> {443}, Mode::SECURETUNNEL_NONE,
                             8388, 0)
            << QStringLiteral("shadowsocks")
            << make<OpenVpn>(BERLIN, *ConnectVia::TCP(), aes, sha256, 443, QList<int> {443},
                             Mode::SECURETUNNEL_SHADOWSOCKS, 8388, 8458)
            << tcp443 + aes;
        QTest::newRow("OpenVPN, websocket tunnel and cipher picked")
            << make<OpenVpn>(BERLIN, *ConnectVia::TCP(), aes, sha256, 443, QList<int> {443}, Mode::SECURETUNNEL_NONE,
                             443, 8458)
            << QStringLiteral("wss 8459, CHACHA20-POLY1305")
            << make<OpenVpn>(BERLIN, *ConnectVia::TCP(), QStringLiteral("CHACHA20-POLY1305"), sha256, 443,
                             QList<int> {443}, Mode::SECURETUNNEL_WSSTUNNEL, 443, 8459)
            << tcp443 + QStringLiteral("CHACHA20-POLY1305");
        // The hash isn't carried over from the saved record: SHA256 is saved, but SHA512 goes out
        // with port 80.
        QTest::newRow("OpenVPN, port 80")
            << make<OpenVpn>(BERLIN, *ConnectVia::TCP(), aes, sha256, 80, QList<int> {80}, Mode::SECURETUNNEL_STUNNEL,
                             1080, 0)
            << QString()
            << make<OpenVpn>(BERLIN, *ConnectVia::TCP(), aes, QStringLiteral("SHA512"), 80, QList<int> {80},
                             Mode::SECURETUNNEL_STUNNEL, 1080, 8458)
            << QStringLiteral("Connect OpenVPN 2.4 - connectVia: TCP - cipher: 80 ( SHA512 ) AES-256-GCM");
        // The shadowsocks port the model reports goes along unused.
        QTest::newRow("OpenVPN, UDP")
            << make<OpenVpn>(BERLIN, *ConnectVia::UDP(), QStringLiteral("AES-128-GCM"), sha256, 1194, QList<int> {1194},
                             Mode::SECURETUNNEL_NONE, 1080, 0)
            << QString()
            << make<OpenVpn>(BERLIN, *ConnectVia::UDP(), QStringLiteral("AES-128-GCM"), sha256, 1194, QList<int> {1194},
                             Mode::SECURETUNNEL_NONE, 1080, 8458)
            << QStringLiteral("Connect OpenVPN 2.4 - connectVia: UDP - cipher: 1194 ( SHA256 ) AES-128-GCM");
        // The user moves from UDP to TCP on the screen: the first TCP entry.
        QTest::newRow("OpenVPN, TCP picked") << make<OpenVpn>(BERLIN, *ConnectVia::UDP(), aes, sha256, 1194,
                                                              QList<int> {1194}, Mode::SECURETUNNEL_NONE, 443, 0)
                                             << QStringLiteral("TCP, port 1")
                                             << make<OpenVpn>(BERLIN, *ConnectVia::TCP(), aes, sha256, 443,
                                                              QList<int> {443}, Mode::SECURETUNNEL_NONE, 443, 8458)
                                             << tcp443 + aes;
        QTest::newRow("OpenConnect, UDP")
            << make<OpenConnectConnectionPreferences>(BERLIN, *ConnectVia::UDP()) << QString()
            << make<OpenConnectConnectionPreferences>(BERLIN, *ConnectVia::UDP())
            << QStringLiteral("Connect OpenConnect - connectVia: UDP");
        QTest::newRow("OpenConnect, TCP")
            << make<OpenConnectConnectionPreferences>(BERLIN, *ConnectVia::TCP()) << QString()
            << make<OpenConnectConnectionPreferences>(BERLIN, *ConnectVia::TCP())
            << QStringLiteral("Connect OpenConnect - connectVia: TCP");
        QTest::newRow("WireGuard") << make<WireGuardConnectionPreferences>(BERLIN, 51820) << QString()
                                   << make<WireGuardConnectionPreferences>(BERLIN, 51820)
                                   << QStringLiteral("Connect WireGuard");
        // Picking entry 1 of the port box replaces the saved 51820 with 1443.
        QTest::newRow("WireGuard, port picked")
            << make<WireGuardConnectionPreferences>(BERLIN, 51820) << QStringLiteral("WireGuard 1")
            << make<WireGuardConnectionPreferences>(BERLIN, 1443) << QStringLiteral("Connect WireGuard");
        // This site lists no WireGuard ports, so the saved 51820 isn't offered, and 1443 goes out
        // instead.
        QTest::newRow("WireGuard, no port")
            << make<WireGuardConnectionPreferences>(bare, 51820) << QString()
            << make<WireGuardConnectionPreferences>(bare, 1443) << QStringLiteral("Connect WireGuard");
    }

    // Saves the row's connection, opens the screen on it, applies the user's action, presses
    // Connect and compares the one signal and the one log line with the row.
    void connectPress()
    {
        QFETCH(PreferencesPointer, saved);
        QFETCH(QString, onScreen);
        QFETCH(PreferencesPointer, sent);
        QFETCH(QString, debugLine);
        save(*saved);
        // The saved site comes from the row because one row uses a site without WireGuard ports.
        // Paris is there as a second choice, and the check below makes sure the saved site was
        // taken.
        Screen screen({saved->getServerSite(), PARIS});
        QmlGuiConnectModel& model = screen.model;
        QCOMPARE(screen.controller().getCurrentServerInfo().getId(), saved->getServerSite().getId());
        // The text selects a branch by its beginning, and an empty one matches none. What follows
        // the prefix is for the reader: the indexes and the cipher are fixed in the branches, so
        // changing a row's text alone doesn't change what is picked.
        if (onScreen == QLatin1String("shadowsocks")) {
            model.setProperty("checkShadowsocks", true);
        } else if (onScreen.startsWith(QLatin1String("wss"))) {
            // Writes the property as the screen's switch does. QObject::setProperty() accepts an
            // undeclared name as a dynamic property, so a mistyped one would show up just in the
            // comparison at the end.
            model.setProperty("checkWsstunnel", true);
            model.setIndexWsstunnelPort(1);
            model.on_wsstunnelPortSelect_activated();
            model.on_cipherSelect_openVpn243_activated(QStringLiteral("CHACHA20-POLY1305"));
        } else if (onScreen.startsWith(QLatin1String("TCP"))) {
            screen.standIn.pickProtocol(1);
            screen.standIn.pickPort(1);
        } else if (onScreen.startsWith(QLatin1String("WireGuard"))) {
            model.setIndexWireGuardPort(1);
            model.on_wireguardPortSelect_activated();
        }

        QSignalSpy start(&model, &QmlGuiConnectModel::startVpn);
        LogCapture log;
        model.connectVPN();
        // Checked before first() is used below, which must not be called on an empty list;
        // QCOMPARE leaves the test when it fails.
        QCOMPARE(start.count(), 1);
        const auto preferences = start.first().first().value<PreferencesPointer>();
        QVERIFY(preferences);
        QCOMPARE(json(*preferences), json(*sent));
        QCOMPARE(log.matching(QStringLiteral("Connect ")), QStringList {debugLine});
    }

    // The settings link of the connect screen runs the real settings dialog
    // over the OS layer and the back end, modally; once it closes, the
    // screen takes the front end's current server list, a new default
    // server (now and again with the next list), and a new theme.
    void settingsLink_data()
    {
        // The text in inDialog both names the expected dialog for the answerer and selects the
        // branch in the answer; anything other than the first three falls to the theme branch. The
        // last column tells whether the window is to be rebuilt.
        QTest::addColumn<QString>("inDialog");
        QTest::addColumn<QString>("current");
        QTest::addColumn<bool>("rebuilt");
        QTest::newRow("cancelled") << "cancel" << BERLIN.getId() << false;
        // The new list lacks Berlin, and with nothing saved and no location the default is Dallas.
        // Cancelling the dialog doesn't keep the list from being taken up.
        QTest::newRow("list arrived while open, cancelled") << "new list" << DALLAS.getId() << false;
        QTest::newRow("new default server saved") << "default" << "DEU-198.51.100.4" << false;
        QTest::newRow("theme changed and saved") << "theme" << BERLIN.getId() << true;
    }
    // The link's handler doesn't return until the dialog has closed, so the answers are prepared
    // first and the results checked after it.
    void settingsLink()
    {
        QFETCH(QString, inDialog);
        QFETCH(QString, current);
        QFETCH(bool, rebuilt);
        // The dedicated address dialog looks for its configuration here.
        QSettings().setValue("config/configDir", m_config.path());
        ServerSiteRecords::publish({TOKYO, BERLIN, DALLAS, PARIS});
        Screen screen({TOKYO, BERLIN, DALLAS, PARIS});
        screen.controller().setCurrentServerSiteFromUISelection(BERLIN, GuiServerFilter());
        NeutralOsAbstraction os;
        RecordingBackend backend;
        screen.controller().setOsAbstraction(&os);
        screen.controller().setVpnBackend(&backend);
        Spec mine = fullSpec();
        mine.dedicatedIp = QStringLiteral("198.51.100.4");
        const ServerSiteDetails dedicated = site(mine);

        ModalDialogAnswerer answerer;
        // Answers are used in the order they are given, one for each dialog that opens. This one
        // runs inside the settings dialog and has to end with a button that closes it, or the
        // modal call would not come back.
        answerer.act(inDialog, [&](QWidget* dialog) {
            auto* buttons = TestSupport::field<QDialogButtonBox>(dialog, "buttonBox");
            if (inDialog == "cancel") {
                buttons->button(QDialogButtonBox::Cancel)->click();
            } else if (inDialog == "new list") {
                // The back end's new list arrives while the dialog is open.
                ServerSiteRecords::publish({TOKYO, DALLAS, PARIS});
                buttons->button(QDialogButtonBox::Cancel)->click();
            } else if (inDialog == "default") {
                // The entry dialog, modal in its turn, is the next answer.
                TestSupport::field<QPushButton>(dialog, "serverSitesDedicatedIpAdd")->click();
                buttons->button(QDialogButtonBox::Save)->click();
                // Saving just asks the dialog to close; its event loop ends after this answer
                // returns. So the list with the new site is published before the screen reads it.
                ServerSiteRecords::publish({TOKYO, BERLIN, DALLAS, PARIS, dedicated});
            } else {
                auto* themes = TestSupport::field<QComboBox>(dialog, "themeOptionBox");
                // Switches to whichever theme isn't current, so that saving is a real change
                // whatever the settings start with.
                themes->setCurrentIndex(themes->findText(themes->currentText() == "Modern" ? "Classic" : "Modern"));
                buttons->button(QDialogButtonBox::Save)->click();
            }
        });
        // Used in the "default" row alone, where the Add button opens a second dialog from within
        // the first. In the other rows this answer stays unused, which is why the number of
        // dialogs seen is checked below.
        answerer.act(QStringLiteral("dedicated entry"), [](QWidget* entry) {
            auto* countries = TestSupport::field<QComboBox>(entry, "serverSitesDedicatedIpCountryCode");
            countries->setCurrentIndex(countries->findData(QStringLiteral("DEU")));
            TestSupport::field<QLineEdit>(entry, "serverSitesDedicatedIpAddress")->setText("198.51.100.4");
            TestSupport::field<QLineEdit>(entry, "serverSitesDedicatedIpComment")->setText("Mine");
            TestSupport::field<QCheckBox>(entry, "serverSitesSetAsDefaultCheckbox")->setChecked(true);
            TestSupport::field<QPushButton>(entry, "okButton")->click();
        });
        // Counts the requests to close the window and create a new one; a theme change has to
        // bring exactly one, and the other rows none.
        QSignalSpy rebuild(&screen.model, &QmlGuiConnectModel::closeWindowAndCreateNew);
        screen.model.on_settings_linkActivated();

        const int opened = inDialog == "default" ? 2 : 1;
        QCOMPARE(answerer.seen().size(), opened);
        QCOMPARE(answerer.seen().at(0).className, QStringLiteral("SettingsDialog"));
        QVERIFY(!answerer.seen().at(0).hasParent);
        QCOMPARE(answerer.unexpectedCount(), 0);
        QCOMPARE(screen.controller().getCurrentServerInfo().getId(), current);
        QCOMPARE(screen.model.getCityName(), screen.controller().getCurrentServerInfo().getCityName());
        QCOMPARE(rebuild.count(), rebuilt ? 1 : 0);

        // The user picks Berlin; the next list keeps it, unless the dialog
        // set a new default server, which the next list picks again.
        screen.controller().setCurrentServerSiteFromUISelection(BERLIN, GuiServerFilter());
        // This list holds both Berlin and the dedicated site in every row, so the outcome depends
        // on the dialog alone and not on a missing site.
        screen.controller().setServerSites(ServerSiteRecords::publish({TOKYO, BERLIN, DALLAS, PARIS, dedicated}));
        QCOMPARE(screen.controller().getCurrentServerInfo().getId(),
                 inDialog == "default" ? dedicated.getId() : BERLIN.getId());
    }

    // Without a valid protocol and port the defaults still go out.
    void connectWithoutChoices()
    {
        // With no sites there is no protocol, port or hash to read from the screen. Connect still
        // emits startVpn once, with an empty site, UDP, AES-128-GCM and port 0, and leaves a
        // single warning in the log.
        Screen screen({});
        QSignalSpy start(&screen.model, &QmlGuiConnectModel::startVpn);
        LogCapture log;
        screen.model.connectVPN();
        QCOMPARE(start.count(), 1);
        const OpenVpnConnectionPreferences expected(ServerSiteDetails(), *ConnectVia::UDP(),
                                                    QStringLiteral("AES-128-GCM"), QString(), 0, QList<int>(),
                                                    Mode::SECURETUNNEL_NONE, 0, 0);
        QCOMPARE(json(*start.first().first().value<PreferencesPointer>()), json(expected));
        QCOMPARE(log.matching(QStringLiteral("WARNING")),
                 QStringList {QStringLiteral("Connect OpenVPN 2.4 - WARNING: Protocol or Port not valid.")});
    }
};

// Supplies main() and runs the class; the moc output included after it is needed because the
// Q_OBJECT class is defined in this source file and not in a header.
HALVOREN_TEST_MAIN(TestVpnFrontendConnectController)
#include "tst_vpnfrontendconnectcontroller.moc"
