/*
 * Tests the connect screen's model from both sides: calls as the screens make them, by property
 * writes and on_... handlers, and calls that refill lists or move an index from C++. Signal spies
 * check which notifications follow, how many and in which order, since bindings depend on them.
 * The recurring rules are that stealth choices exclude each other, that an index outside its list
 * gives a default, and that some writes only show a value while others store it. Server list,
 * settings and user statistics are shared by the process, so they are set afresh where a test
 * depends on them.
 */
#include "support/testsupport.h"

#include "../connectscreen.h"
#include "config/backendsettings.h"
#include "fixtures/logcapture.h"
#include "fixtures/serversiterecords.h"
#include "frontend/controllers/guiserverfilter.h"
#include "frontend/controllers/vpnfrontendconnectcontroller.h"
#include "frontend/qml/openconnectprotocol.h"
#include "frontend/qml/tunneltypelist.h"
#include "model/guisettings.h"
#include "model/tunneltype.h"
#include "model/userstatistics.h"

#include <QPointer>
#include <QSignalSpy>

using namespace ConnectScreen;

namespace {
// Records the stealth-related notifications in the order they come.
class StealthRecorder
{
public:
    explicit StealthRecorder(QmlGuiConnectModel* model)
    {
        record(model, &QmlGuiConnectModel::enableStealthIconChanged, "icon");
        record(model, &QmlGuiConnectModel::enableSSLInfoChanged, "ssl");
        record(model, &QmlGuiConnectModel::checkSTunnelChanged, "stunnel");
        record(model, &QmlGuiConnectModel::checkShadowsocksChanged, "shadowsocks");
        record(model, &QmlGuiConnectModel::checkWsstunnelChanged, "wss");
    }
    // Empties the record as it returns it, so a second call gives only what came in between.
    QStringList take()
    {
        QStringList taken = m_names;
        m_names.clear();
        return taken;
    }

private:
    // The parameter type admits only signals without arguments.
    void record(QmlGuiConnectModel* model, void (QmlGuiConnectModel::*signal)(), const char* name)
    {
        // The connection has no context object and captures this, so it isn't cut when the
        // recorder goes. The model must not emit after that. Only the name's address is captured,
        // which holds for the string literals passed above.
        QObject::connect(model, signal, [this, name] { m_names.append(QString::fromLatin1(name)); });
    }
    QStringList m_names;
};

// stunnel, shadowsocks, wss, stealth icon, SSL indicator
QList<bool> stealthState(const QmlGuiConnectModel& model)
{
    // The order has to match the columns of the expected state in the data function, since the
    // lists are compared position by position.
    return {model.isCheckedSTunnelOpenVpn243(), model.isCheckedShadowSocksOpenVpn243(), model.isCheckedWsstunnel(),
            model.isEnableStealthIcon(), model.isEnableSSLInfo()};
}

// Unwraps the variants so that QCOMPARE can compare and print plain numbers. A value that is no
// number becomes 0.
QList<int> ints(const QVariantList& list)
{
    QList<int> result;
    for (const QVariant& value : list) {
        result.append(value.toInt());
    }
    return result;
}
} // namespace

class TestQmlGuiConnectModel : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        TestSupport::clearSettings();
        // An empty list replaces the one a previous test may have published.
        ServerSiteRecords::publish({});
    }

    void builtWithoutServerList()
    {
        QmlGuiConnectModel model;
        QVERIFY(model.isServerListEmpty());
        QVERIFY(!model.isConnectEnable());
        QVERIFY(!model.isServerSiteEnable());
        QVERIFY(!model.isProtocolOpenVpnEnable());
        QVERIFY(!model.isProtocolOpenConnectEnable());
        // Without servers the model doesn't fill its tunnel types, which is why the getters below
        // have no item to read.
        QCOMPARE(model.getTunnelTypesCount(), 0);
        QCOMPARE(model.getQWidget(), nullptr);
        QVERIFY(model.getController());

        // With no item, the read-backs give their defaults and never fail.
        QCOMPARE(model.getTunnelTypeSelected(), TunnelType::OPENVPN243());
        QCOMPARE(model.getConnectViaProtocolVpn243(), ConnectVia::UDP());
        // 0 is the protocol number of UDP, in line with the default one line above.
        QCOMPARE(model.getProtocolTypeOpenVpn243(), 0);
        QCOMPARE(model.getOpenConnectConnectViaProtocol(), ConnectVia::TCP());
        // The same defaults that WireGuardPort and WsTunnelPort have when built without a port.
        QCOMPARE(model.getWireGuardPort(), 1443);
        QCOMPARE(model.getWsstunnelPort(), 8458);
        QVERIFY(!model.hasSTunnelPortOpenVpn243());
        QVERIFY(!model.isOpenVpn243PortValid());

        QSignalSpy protocolIndex(&model, &QmlGuiConnectModel::setProtocolOpenVpnAtChanged);
        // On an empty list even index 0 is outside, so nothing is notified. With a filled list the
        // same call notifies once, as stealthAvailabilityByProtocol() shows.
        model.setIndexProtocolOpenVpn243(0);
        QCOMPARE(protocolIndex.count(), 0);
        QCOMPARE(model.getSetProtocolOpenVpnAt(), 0);
    }

    void builtWithServerList()
    {
        ServerSiteRecords::publish({ServerSiteRecords::site(QStringLiteral("DEU"), QStringLiteral("Berlin"))});
        QmlGuiConnectModel model;
        QVERIFY(!model.isServerListEmpty());
    }

    // Each row names a choice made beforehand, the call under test, the exact notifications in
    // order and the final state. "+" ticks a choice and "-" unticks it.
    void stealthChoicesExcludeEachOther_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("call");
        QTest::addColumn<QStringList>("notified");
        QTest::addColumn<QList<bool>>("state");
        const QString none;
        // state: stunnel, shadowsocks, wss, stealth icon, SSL indicator
        QTest::newRow("stunnel on") << none << QStringLiteral("stunnel+")
                                    << QStringList {"icon", "ssl", "shadowsocks", "wss", "stunnel"}
                                    << QList<bool> {true, false, false, false, true};
        // Unticking touches only the choice's own indicator: stunnel has the SSL one, shadowsocks
        // the stealth icon.
        QTest::newRow("stunnel off") << QStringLiteral("stunnel+") << QStringLiteral("stunnel-")
                                     << QStringList {"ssl", "stunnel"}
                                     << QList<bool> {false, false, false, false, false};
        // The indicators come first, then the rivals, and the choice's own signal last. By the
        // time a listener hears "shadowsocks", stunnel is already off. Rivals are notified even if
        // they were not ticked, as wss is here.
        QTest::newRow("shadowsocks over stunnel") << QStringLiteral("stunnel+") << QStringLiteral("shadowsocks+")
                                                  << QStringList {"icon", "ssl", "stunnel", "wss", "shadowsocks"}
                                                  << QList<bool> {false, true, false, true, false};
        QTest::newRow("shadowsocks off") << QStringLiteral("shadowsocks+") << QStringLiteral("shadowsocks-")
                                         << QStringList {"icon", "shadowsocks"}
                                         << QList<bool> {false, false, false, false, false};
        // The websocket tunnel has no indicator of its own, so ticking it turns both off.
        QTest::newRow("wss over shadowsocks") << QStringLiteral("shadowsocks+") << QStringLiteral("wss+")
                                              << QStringList {"icon", "ssl", "shadowsocks", "stunnel", "wss"}
                                              << QList<bool> {false, false, true, false, false};
        QTest::newRow("wss over stunnel") << QStringLiteral("stunnel+") << QStringLiteral("wss+")
                                          << QStringList {"icon", "ssl", "shadowsocks", "stunnel", "wss"}
                                          << QList<bool> {false, false, true, false, false};
        // Turning the websocket tunnel off changes no indicator.
        QTest::newRow("wss off") << QStringLiteral("wss+") << QStringLiteral("wss-") << QStringList {"wss"}
                                 << QList<bool> {false, false, false, false, false};
    }

    void stealthChoicesExcludeEachOther()
    {
        QFETCH(QString, before);
        QFETCH(QString, call);
        QFETCH(QStringList, notified);
        QFETCH(QList<bool>, state);
        QmlGuiConnectModel model;
        // Writes through the property system, as a QML check box does, and not through the C++
        // setters. An empty string matches no branch, so a row with nothing beforehand starts from
        // the fresh model.
        auto apply = [&model](const QString& what) {
            const bool on = what.endsWith(QLatin1Char('+'));
            if (what.startsWith(QLatin1String("stunnel"))) {
                model.setProperty("checkSTunnel", on);
            } else if (what.startsWith(QLatin1String("shadowsocks"))) {
                model.setProperty("checkShadowsocks", on);
            } else if (what.startsWith(QLatin1String("wss"))) {
                model.setProperty("checkWsstunnel", on);
            }
        };
        // Applied before the recorder exists, so that the preparation leaves no names in the
        // record.
        apply(before);
        StealthRecorder recorder(&model);
        apply(call);
        QCOMPARE(recorder.take(), notified);
        QCOMPARE(stealthState(model), state);
    }

    // On UDP stunnel and shadowsocks cannot run: they are unticked without
    // notice and disabled; the websocket tunnel stays available.
    void stealthAvailabilityByProtocol_data()
    {
        QTest::addColumn<bool>("shadowSocksSite");
        QTest::addColumn<int>("protocol");
        QTest::addColumn<QList<bool>>("enabled");
        QTest::addColumn<bool>("stunnelTicked");
        // enabled: stunnel, shadowsocks, wss
        QTest::newRow("UDP") << true << 0 << QList<bool> {false, false, true} << false;
        QTest::newRow("TCP, shadowsocks site") << true << 1 << QList<bool> {true, true, true} << true;
        QTest::newRow("TCP, plain site") << false << 1 << QList<bool> {true, false, true} << true;
    }

    void stealthAvailabilityByProtocol()
    {
        QFETCH(bool, shadowSocksSite);
        QFETCH(int, protocol);
        QFETCH(QList<bool>, enabled);
        QFETCH(bool, stunnelTicked);
        Spec spec = fullSpec();
        // Without shadowsocks ports the site can't offer that choice, whatever the protocol.
        if (!shadowSocksSite) {
            spec.shadowSocksPorts.clear();
        }
        QmlGuiConnectModel model;
        model.getController()->setCurrentServerSiteFromUISelection(site(spec), GuiServerFilter());
        ScreenStandIn screen(&model);
        // The flags start opposite to what the row expects, so a handler that does nothing fails.
        // The exception is shadowsocks on UDP, which starts and ends disabled.
        model.setCheckedSTunnel(true);
        model.setEnableShadowSocks(!shadowSocksSite);
        model.setEnableSTunnel(protocol == 0);
        model.setEnableWsstunnel(false);
        // In this list the position equals the protocol number, so one value can serve as both
        // index and protocol below.
        QCOMPARE(model.getItemAtConnectViaProtocolVpn243(protocol)->protocol, protocol);

        // Created after the tick above, so that only notifications from the handler count.
        QSignalSpy ticked(&model, &QmlGuiConnectModel::checkSTunnelChanged);
        model.on_protocolSelect_openVpn243_currentIndexChange(screen.protocolItem(protocol));
        QCOMPARE((QList<bool> {model.isStunnelEnabled(), model.isShadowsocksEnabled(), model.isWsstunnelEnabled()}),
                 enabled);
        QCOMPARE(model.isCheckedSTunnelOpenVpn243(), stunnelTicked);
        QVERIFY(!model.isCheckedShadowSocksOpenVpn243());
        // No notification in any row, even on UDP, where the tick does go away.
        QCOMPARE(ticked.count(), 0);
        QCOMPARE(model.getConnectViaProtocolVpn243(), model.getItemAtConnectViaProtocolVpn243(protocol));

        // The same rule runs when the strategy moves the protocol box.
        model.setCheckedSTunnel(true);
        QSignalSpy index(&model, &QmlGuiConnectModel::setProtocolOpenVpnAtChanged);
        model.setIndexProtocolOpenVpn243(protocol);
        // A filled list notifies for index 0 too, without first checking whether the index
        // differs.
        QCOMPARE(index.count(), 1);
        QCOMPARE(model.getSetProtocolOpenVpnAt(), protocol);
        QCOMPARE(model.isCheckedSTunnelOpenVpn243(), stunnelTicked);
        QCOMPARE((QList<bool> {model.isStunnelEnabled(), model.isShadowsocksEnabled(), model.isWsstunnelEnabled()}),
                 enabled);
    }

    void shadowSocksPorts()
    {
        QmlGuiConnectModel model;
        QSignalSpy list(&model, &QmlGuiConnectModel::shadowSocksPortListChanged);
        QSignalSpy index(&model, &QmlGuiConnectModel::shadowSocksPortChanged);
        // Two separate spies can't tell which signal came first, so both connections write into
        // one list.
        QStringList order;
        connect(&model, &QmlGuiConnectModel::shadowSocksPortListChanged, this, [&order] { order.append("list"); });
        connect(&model, &QmlGuiConnectModel::shadowSocksPortChanged, this, [&order] { order.append("index"); });

        // The last equal port wins.
        model.initializeShadowSocksPortListAndIndex({443, 80, 443}, 443);
        QCOMPARE(ints(model.getShadowSocksPorts()), (QList<int> {443, 80, 443}));
        // 443 is found at 0 and again at 2, and the later match stays.
        QCOMPARE(model.getShadowSocksPortIndex(), 2);
        // The list has to be announced before the index, or a combo box would apply the new index
        // to its old entries.
        QCOMPARE(order, (QStringList {"list", "index"}));
        // No equal port: the index stays.
        model.initializeShadowSocksPortListAndIndex({443, 80, 1080}, 8080);
        // 8080 is not in the list, so index 2 stays and now means 1080 instead of 443.
        QCOMPARE(model.getShadowSocksPortIndex(), 2);
        QCOMPARE(model.getCurrentSelectedShadowSocksPort(), 1080);

        // The same index notifies nothing; the screens' handler does the same.
        index.clear();
        model.setShadowSocksPortIndex(2);
        model.on_shadowSocksPort_currentIndexChanged(2);
        QCOMPARE(index.count(), 0);
        model.setProperty("shadowSocksIndex", 0);
        QCOMPARE(index.count(), 1);
        // The handler shares the setter's check: 1 differs from 0, so it notifies, and port 80 is
        // selected.
        model.on_shadowSocksPort_currentIndexChanged(1);
        QCOMPARE(index.count(), 2);
        QCOMPARE(model.getCurrentSelectedShadowSocksPort(), 80);

        // A single port ignores the index; several need an index inside.
        model.initializeShadowSocksPortListAndIndex({443}, 0);
        // Index 5 is far outside a list of one, but the single port is returned regardless.
        model.setShadowSocksPortIndex(5);
        QCOMPARE(model.getCurrentSelectedShadowSocksPort(), 443);
        model.initializeShadowSocksPortListAndIndex({443, 80}, 0);
        // Neither port equals 0, so index 5 is left from before. With two ports it is outside the
        // list, and the result is 0, meaning no port.
        QCOMPARE(model.getCurrentSelectedShadowSocksPort(), 0);
        model.setShadowSocksPortIndex(-1);
        QCOMPARE(model.getCurrentSelectedShadowSocksPort(), 0);

        LogCapture log;
        // With no port at all the answer is also 0, but this time a warning is logged, and exactly
        // once for the two calls.
        model.initializeShadowSocksPortListAndIndex({}, 0);
        QCOMPARE(model.getCurrentSelectedShadowSocksPort(), 0);
        QCOMPARE(log.matching(QStringLiteral("Warning: no valid shadowsocks port availble")).size(), 1);
    }

    // The screen reported an index in a longer list; after a strategy
    // refilled a shorter one, reading at it must not leave the list.
    void indicesFromALongerList()
    {
        QmlGuiConnectModel model;
        model.getController()->setCurrentServerSiteFromUISelection(site(fullSpec()), GuiServerFilter());
        ScreenStandIn screen(&model);
        model.clearProtocolOpenVpn243();
        model.addItemToProtocolOpenVpn243(QStringLiteral("TCP"), ConnectVia::TCP());
        model.setIndexProtocolOpenVpn243(0);
        model.clearPortOpenVpn243();
        // Differs from the next cipher in its port and in the 4443 near the end, where the other
        // has 0. hasSTunnelPortOpenVpn243() is true only for this one.
        const OpenVpnConfigCipher withStunnel(QStringLiteral("AES-256-GCM"), QStringLiteral("TCP"), 443, QString(),
                                              QString(), QString(), false, QString(), QString(), 4443, false);
        const OpenVpnConfigCipher without(QStringLiteral("AES-256-GCM"), QStringLiteral("TCP"), 80, QString(),
                                          QString(), QString(), false, QString(), QString(), 0, false);
        model.addItemToPortOpenVpn243(QStringLiteral("a"), ComboBoxConfigCipher(without));
        model.addItemToPortOpenVpn243(QStringLiteral("b"), ComboBoxConfigCipher(without));
        model.addItemToPortOpenVpn243(QStringLiteral("c"), ComboBoxConfigCipher(withStunnel));
        // Index 2 is entry "c", the only one of the three with a stunnel port, so a true result
        // shows that the reported index is used.
        model.on_portSelect_openVpn243_currentIndexChanged(2, screen.portItem(2));
        QVERIFY(model.hasSTunnelPortOpenVpn243());
        model.clearPortOpenVpn243();
        QVERIFY(!model.hasSTunnelPortOpenVpn243());
        model.addItemToPortOpenVpn243(QStringLiteral("d"), ComboBoxConfigCipher(withStunnel));
        // The new list has only index 0, yet its entry is found: the index 2 reported for the old
        // list no longer counts.
        QVERIFY(model.hasSTunnelPortOpenVpn243());
        model.on_portSelect_openVpn243_currentIndexChanged(7, screen.portItem(0));
        // The item handed over is valid and has a stunnel port, but index 7 is outside the list.
        // The index decides, not the item.
        QVERIFY(!model.hasSTunnelPortOpenVpn243());

        model.clearWireGuard();
        for (int port : {51820, 1443, 443}) {
            model.addItemToWireGuard(WireGuardPort(port));
        }
        // Index 2 is the last of the three ports, 443.
        model.setIndexWireGuardPort(2);
        QCOMPARE(model.getWireGuardPort(), 443);
        QSignalSpy wireGuardIndex(&model, &QmlGuiConnectModel::indexWireGuardPortChanged);
        model.clearWireGuard();
        // Clearing puts the index back to 0 and notifies once, so the screen follows. Left at 2,
        // it would point past the single entry added next.
        QCOMPARE(model.getIndexWireGuardPort(), 0);
        QCOMPARE(wireGuardIndex.count(), 1);
        model.addItemToWireGuard(WireGuardPort(51821));
        QCOMPARE(model.getWireGuardPort(), 51821);
        model.setIndexWireGuardPort(-1);
        // An index outside the list gives the default port, not the last valid one.
        QCOMPARE(model.getWireGuardPort(), 1443);

        model.clearWsstunnel();
        model.addItemToWsstunnel(WsTunnelPort(8458));
        model.addItemToWsstunnel(WsTunnelPort(8459));
        model.setIndexWsstunnelPort(1);
        QCOMPARE(model.getWsstunnelPort(), 8459);
        model.clearWsstunnel();
        model.addItemToWsstunnel(WsTunnelPort(9000));
        // After the refill the old index 1 would be outside; 9000 shows that clearing reset it
        // here too.
        QCOMPARE(model.getWsstunnelPort(), 9000);
        model.setIndexWsstunnelPort(3);
        // Index 3 is past the single entry, so the websocket default takes the place of 9000.
        QCOMPARE(model.getWsstunnelPort(), 8458);

        // Reads at an index outside a list give null or nothing.
        QCOMPARE(model.getTunnelTypeAt(9), nullptr);
        QCOMPARE(model.getItemAtConnectViaProtocolVpn243(-1), nullptr);
        QCOMPARE(model.getItemAtOpenConnectConnectViaProtocol(0), nullptr);
        QVERIFY(!model.getItemAtComboBoxConfigOpenVpn243Port(5).isValid());
        // The list has one entry, so index 1 is just past its end. The item getters give 0 here,
        // while getWireGuardPort() would fall back to 1443.
        QCOMPARE(model.getItemAtWireGuardPort(1), 0);
        QCOMPARE(model.getItemAtWsstunnelPort(1), 0);
    }

    void listItemsLiveUntilTheirListIsCleared()
    {
        QmlGuiConnectModel model;
        model.clearTunnelSelect();
        model.addItemToTunnelSelect(QStringLiteral("OpenVPN"), TunnelType::OPENVPN243());
        // A QPointer becomes null when its object is destroyed, so it can tell a live item from a
        // deleted one without touching freed memory.
        QPointer<QObject> item = model.getTunnelTypeList().first().value<QObject*>();
        QSignalSpy list(&model, &QmlGuiConnectModel::tunnelTypeListChanged);
        model.clearTunnelSelect();
        QCOMPARE(list.count(), 1);
        QVERIFY(model.getTunnelTypeList().isEmpty());
        // A screen handler may still hold it until the event loop turns.
        QVERIFY(item);
        // Destruction is deferred to the event loop, which this macro runs while it waits.
        // Deleting the item inside clearTunnelSelect() would pull it from under a handler still
        // using it.
        QTRY_VERIFY(!item);
    }

    void selectionsFromTheScreens()
    {
        QmlGuiConnectModel model;
        // Null items, and items of another list, are ignored.
        const TunnelType* before = model.getTunnelTypeSelected();
        model.on_tunnelTypeSelect_activated(nullptr);
        model.on_tunnelTypeSelect_currentIndexChanged(nullptr);
        model.on_openConnectProtocolSelect_activated(nullptr);
        model.on_openConnectProtocolSelect_currentIndexChange(nullptr);
        model.on_protocolSelect_openVpn243_currentIndexChange(nullptr);
        model.on_portSelect_openVpn243_currentIndexChanged(0, nullptr);
        // A valid object of the wrong class for the tunnel handler, so that handler has to check
        // the type and not just for null.
        OpenConnectProtocol stranger(QStringLiteral("UDP"), ConnectVia::UDP());
        model.on_tunnelTypeSelect_currentIndexChanged(&stranger);
        QCOMPARE(model.getTunnelTypeSelected(), before);
        QVERIFY(!model.isOpenVpn243PortValid());

        // The same object is accepted by the handler of its own kind although it was never added
        // to the list: the class is checked, not membership.
        model.on_openConnectProtocolSelect_currentIndexChange(&stranger);
        QCOMPARE(model.getOpenConnectConnectViaProtocol(), ConnectVia::UDP());

        // The cipher handlers store the text without notification.
        QSignalSpy cipher(&model, &QmlGuiConnectModel::cipherTextOpenVpnChanged);
        model.on_cipherSelect_openVpn243_currentIndexChanged(QStringLiteral("AES-256-GCM"));
        QCOMPARE(model.getCipherSelectOpenVpn243Text(), QStringLiteral("AES-256-GCM"));
        model.setCipherOpenVpn243(QStringLiteral("AES-128-GCM"));
        // The single notification is the setter's; the handler before it added none, since the
        // screen already shows the text it reports.
        QCOMPARE(cipher.count(), 1);

        // Setters notify also without a change.
        QSignalSpy connect(&model, &QmlGuiConnectModel::connectEnableChanged);
        model.enableConnect(false);
        model.enableConnect(false);
        // The second call changes nothing and still notifies, unlike the shadowsocks index, which
        // stays silent for an equal value.
        QCOMPARE(connect.count(), 2);
        // The flag of the countries' two pictures shares one notification.
        QSignalSpy flag(&model, &QmlGuiConnectModel::countryFlagChanged);
        model.setFlag(QStringLiteral(":/images/flag_de.png"));
        model.setFlagSvg(QStringLiteral(":/images/flag_de.svg"));
        QCOMPARE(flag.count(), 2);
    }

    void autoConnectAndFavourite()
    {
        const ServerSiteDetails berlin = ServerSiteRecords::site(QStringLiteral("DEU"), QStringLiteral("Berlin"));
        QmlGuiConnectModel model;
        // A favourite is stored under the id of the current site, so a site has to be selected
        // first.
        model.getController()->setCurrentServerSiteFromUISelection(berlin, GuiServerFilter());

        // The screens write the property, then call the handler.
        QSignalSpy autoConnect(&model, &QmlGuiConnectModel::enableAutoConnectChanged);
        model.setProperty("enableAutoConnect", true);
        // Writing the property is silent and only prepares the value; the click handler is what
        // puts it into the backend settings.
        QCOMPARE(autoConnect.count(), 0);
        model.on_autoConnectOnStartUp_clicked();
        QVERIFY(BackendSettings().autoConnectOnStartup());

        QSignalSpy favourite(&model, &QmlGuiConnectModel::favoriteChanged);
        // Only shows the state on the screen: it notifies, but the settings stay untouched, as the
        // next check proves.
        model.setupFavorite(true);
        QVERIFY(!GuiSettings().hasFavorite(berlin.getId()));
        model.setProperty("favorite", true);
        QVERIFY(GuiSettings().hasFavorite(berlin.getId()));
        // The controller's copy of the current server follows the stored favourite, so the two
        // don't drift apart.
        QCOMPARE(model.getController()->getCurrentServerInfo().hasFavorite(), true);
        model.setFavorite(false);
        QVERIFY(!GuiSettings().hasFavorite(berlin.getId()));
        // One each for setupFavorite(), the property write and setFavorite().
        QCOMPARE(favourite.count(), 3);
    }

    void signalsThatLeaveTheScreen()
    {
        const ServerSiteDetails berlin = ServerSiteRecords::site(QStringLiteral("DEU"), QStringLiteral("Berlin"));
        QmlGuiConnectModel model;
        model.getController()->setCurrentServerSiteFromUISelection(berlin, GuiServerFilter());
        QSignalSpy select(&model, &QmlGuiConnectModel::selectServerSite);
        model.on_selectServerSite_clicked();
        QCOMPARE(select.count(), 1);
        // The first argument of the first emission: the signal carries the site itself, and the
        // ids are compared.
        QCOMPARE(select.first().first().value<ServerSiteDetails>().getId(), berlin.getId());

        QSignalSpy rebuild(&model, &QmlGuiConnectModel::closeWindowAndCreateNew);
        model.emitUpdateGUI();
        QCOMPARE(rebuild.count(), 1);

        // This machine has no tray: the tray icon is switched off.
        QSignalSpy attach(&model, &QmlGuiConnectModel::attachTrayIcon);
        QSignalSpy detach(&model, &QmlGuiConnectModel::detachTrayIcon);
        model.on_settings_linkActivated();
        QCOMPARE(attach.count(), 0);
        QCOMPARE(detach.count(), 1);
    }

    // Each press schedules its own start 1 ms later; nothing merges them.
    void connectPresses()
    {
        // The statistics are shared by the process; starting them empty makes the usage count at
        // the end exactly the number of presses.
        UserStatistics::initEmptyUserStatistics();
        const ServerSiteDetails berlin = ServerSiteRecords::site(QStringLiteral("DEU"), QStringLiteral("Berlin"));
        // On the heap, because the test has to destroy the model while a press is still pending.
        auto* model = new QmlGuiConnectModel;
        model->getController()->setUserStatistics(UserStatistics::getUserStatistics());
        model->getController()->setCurrentServerSiteFromUISelection(berlin, GuiServerFilter());
        QSignalSpy start(model, &QmlGuiConnectModel::startVpn);
        model->on_connect_clicked();
        model->on_connect_clicked();
        // Still 0, since the delayed starts need the event loop, which hasn't run since the
        // presses.
        QCOMPARE(start.count(), 0);
        QTRY_COMPARE(start.count(), 2);
        QVERIFY(start.at(0).first().value<QSharedPointer<ConnectionPreferences>>());
        // Each press builds its own preferences object, so one start can't change the settings of
        // the other.
        QVERIFY(start.at(0).first().value<QSharedPointer<ConnectionPreferences>>()
                != start.at(1).first().value<QSharedPointer<ConnectionPreferences>>());
        // Both presses count for the site, and the stored value is unsigned, hence 2u.
        QCOMPARE(UserStatistics::getUserStatistics()->getServerFrecuencyUsage().value(berlin.getId()), 2u);

        // A press still pending dies with the model.
        int late = 0;
        // The connection uses the test object as its context and a counter of its own, which stays
        // valid after the model is gone.
        connect(model, &QmlGuiConnectModel::startVpn, this, [&late] { ++late; });
        model->on_connect_clicked();
        delete model;
        // 20 ms is well past the 1 ms delay, so a start that survived the model would have arrived
        // by now.
        QTest::qWait(20);
        QCOMPARE(late, 0);
    }
};

HALVOREN_TEST_MAIN(TestQmlGuiConnectModel)
#include "tst_qmlguiconnectmodel.moc"
