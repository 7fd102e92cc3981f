/*
 * Tests the tray icon by feeding it back-end messages and menu clicks, then reading its icon, menu
 * states, tool tip, notifications and the calls it makes on a recording back end. Most tests build
 * a fresh tray subclass that keeps notifications in a list, and pass it messages by name through
 * deliver(). Look and menu states are folded into short strings so that tables can compare them.
 * Settings, published server sites and user statistics are shared by the whole process, so init
 * resets them before each row; what a tray must see at construction has to be stored before it is
 * built.
 */
#include "support/testsupport.h"

#include "config/backendsettings.h"
#include "fixtures/connectionsites.h"
#include "fixtures/logcapture.h"
#include "fixtures/manualbackendclock.h"
#include "fixtures/neutralosabstraction.h"
#include "fixtures/serversiterecords.h"
#include "fixtures/shots.h"
#include "frontend/widgets/trayicon.h"
#include "messaging/recorders.h"
#include "model/countrycode.h"
#include "model/guisettings.h"
#include "model/nullconnectionparameters.h"
#include "model/userstatistics.h"
#include "model/wireguardconnectionparameters.h"
#include "model/wireguardconnectionpreferences.h"

#include <QAction>
#include <QDate>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QMenu>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QTranslator>

namespace {

// One notification with the arguments the tray icon passed for display, so that tests can check
// text, severity and duration.
struct Shown
{
    QString title;
    QString msg;
    QSystemTrayIcon::MessageIcon icon;
    int msecs;
};

// Offscreen there is no menu bar: this one stands in for it, shows what it
// is given and takes the user's notification switch as the system would.
class WatchedTrayIcon : public TrayIcon
{
public:
    using TrayIcon::TrayIcon;
    // Filled only by showSystemMessage, so a notification that the tray icon holds back does not
    // appear here. Tests clear it to leave out what their own preparation caused.
    QList<Shown> shown;

    // Keeps order and duplicates, so one comparison covers which notifications came, how often and
    // in what sequence.
    QStringList titles() const
    {
        QStringList result;
        for (const Shown& s : shown)
            result << s.title;
        return result;
    }

protected:
    // Reads the stored setting at each call, so a switch changed in the middle of a test counts
    // from the next notification on.
    bool notificationsWanted() const override { return GuiSettings().isDisplayNotificationsSetInPreference(); }
    void showSystemMessage(const QString& title, const QString& msg, QSystemTrayIcon::MessageIcon icon,
                           int msecs) override
    {
        shown.append({title, msg, icon, msecs});
    }
};

// Stands in for the web browser. QDesktopServices calls the handler by the name of its slot, so
// open must remain a slot of a class with Q_OBJECT.
class Browser : public QObject
{
    Q_OBJECT
public:
    // The one Browser lives as long as the test object, so init empties this list between tests.
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened << url; }
};

// The full name, as the menus show it. The tool tip and the connected notification are expected to
// show it shortened to L.A.(Asia Opt.).
const QString LA = QStringLiteral("Los Angeles (Asia Optimized)");

// The lookup result is used unchecked, so pass only codes that the country table holds.
QString countryName(const QString& code)
{
    return CountryCode::findByIsoCode(code)->getCountryName();
}

// QIcon has no comparison of its own, so icons are drawn at one fixed size and compared pixel by
// pixel.
QImage picture(const QIcon& icon)
{
    return icon.pixmap(QSize(32, 32)).toImage();
}

// The icon by its file, with its mask flag, per tray theme.
QString iconName(const QIcon& icon)
{
    // Each key is the short name that tests compare with. The pictures have to differ at 32 by 32
    // pixels, because the first one that matches decides the name.
    const QMap<QString, QString> files{
        {QStringLiteral("disconnected"), QStringLiteral(":/images/trayicon-disconnected.png")},
        {QStringLiteral("connecting"), QStringLiteral(":/images/trayicon-connecting.png")},
        {QStringLiteral("connected"), QStringLiteral(":/images/trayicon.png")},
        {QStringLiteral("disconnected svg"), QStringLiteral(":/icons/disconnected-darkMode-Mac.svg")},
        {QStringLiteral("connecting svg"), QStringLiteral(":/icons/connecting-darkMode.svg")},
        {QStringLiteral("connected svg"), QStringLiteral(":/icons/connected-darkMode-Mac.svg")},
    };
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        if (picture(icon) == picture(QIcon(it.value())))
            return it.key() + (icon.isMask() ? QStringLiteral(" mask") : QString());
    }
    // An icon that matches no file gives a name that no test expects, so the comparison fails and
    // shows it.
    return QStringLiteral("unknown");
}

// Icon and the enabled states of Disconnect, the server menu and Connect.
QString lookOf(const TrayIcon& tray)
{
    // The theme suffixes are dropped, so the same expected look fits both tray themes: "connecting
    // svg mask" becomes "connecting".
    QString name = iconName(tray.systemTrayIcon()->icon());
    name.remove(QStringLiteral(" svg")).remove(QStringLiteral(" mask"));
    QAction* connect = nullptr;
    QAction* disconnect = nullptr;
    // The entries are found by their English text, and both must exist, since the pointers are
    // used unchecked below.
    for (QAction* action : tray.contextMenu()->actions()) {
        if (action->text() == QLatin1String("Connect"))
            connect = action;
        if (action->text() == QLatin1String("Disconnect"))
            disconnect = action;
    }
    // With the icon for disconnected, Disconnect greyed out and the other two usable, this gives
    // "disconnected D- S+ C+".
    return QStringLiteral("%1 D%2 S%3 C%4")
        .arg(name, disconnect->isEnabled() ? "+" : "-", tray.serverMenu()->isEnabled() ? "+" : "-",
             connect->isEnabled() ? "+" : "-");
}

// Holds only while a default server is saved. Without one Connect is disabled too, and startLook
// expects C- at the end.
const QString DISCONNECTED = QStringLiteral("disconnected D- S+ C+");
const QString CONNECTING = QStringLiteral("connecting D+ S- C-");
const QString CONNECTED = QStringLiteral("connected D+ S- C-");

// Gives the first entry with exactly this text, or null, which menuActions uses to show that an
// entry is absent. A sub-menu is found by its title, since that is the text of its action.
QAction* entry(QMenu* menu, const QString& text)
{
    for (QAction* action : menu->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

// Separators are written out as dashes, so an unexpected one breaks the comparison instead of
// going unseen.
QStringList entries(QMenu* menu)
{
    QStringList texts;
    for (QAction* action : menu->actions())
        texts << (action->isSeparator() ? QStringLiteral("---") : action->text());
    return texts;
}

// Counts the start requests since the call list was last cleared.
int starts(const RecordingBackend& backend)
{
    return int(backend.operations().count(QStringLiteral("startVPN")));
}

// Looks at the first start only. A test that makes several must read this before the second one or
// clear the calls in between; with no start it gives a null string.
QString startedSite(const RecordingBackend& backend)
{
    for (const RecordedCall& call : backend.calls) {
        if (call.operation == QLatin1String("startVPN"))
            return call.data.value(QStringLiteral("parameters")).toObject().value(QStringLiteral("serversite")).toString();
    }
    return QString();
}

} // namespace

class TestTrayIcon : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_configDir.isValid());
        // The application keeps only a pointer to an installed translator, so it is a member and
        // not a local variable.
        QVERIFY(m_translator.load(QStringLiteral(":/halvoren")));
        QCoreApplication::installTranslator(&m_translator);
        // From here on https addresses go to m_browser instead of opening a real browser.
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &m_browser, "open");
    }

    // The handler points at a member of this object, so it is taken out before that member is
    // destroyed.
    void cleanupTestCase() { QDesktopServices::unsetUrlHandler(QStringLiteral("https")); }

    // Runs before each test and each data row. The empty statistics let tests expect a usage count
    // of exactly 1, and the four sites give one country with three sites and one with a single
    // site, the two shapes the server menu knows.
    void init()
    {
        TestSupport::clearSettings();
        ConnectionSites::install(m_configDir);
        UserStatistics::initEmptyUserStatistics();
        m_browser.opened.clear();
        ServerSiteRecords::publish({dallas(), atlanta(), losAngeles(), berlin()});
    }

    // Objects released with deleteLater wait for an event loop that a test may never enter, so
    // their deletion is carried out here before the next test.
    void cleanup() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    void startLook_data()
    {
        QTest::addColumn<int>("theme");
        QTest::addColumn<bool>("defaultSaved");
        QTest::addColumn<QStringList>("icons");
        // The order is disconnected, connecting, connected; startLook reads the names by position.
        const QStringList classic{"disconnected", "connecting", "connected"};
        // Only the connecting and connected icons of the modern theme are expected to carry the
        // mask flag.
        const QStringList modern{"disconnected svg", "connecting svg mask", "connected svg mask"};
        QTest::newRow("classic tray, no default") << 1 << false << classic;
        QTest::newRow("classic tray, default saved") << 1 << true << classic;
        QTest::newRow("modern tray, default saved") << 2 << true << modern;
        // 7 is neither of the two numbers used above, and the tray is expected to fall back to the
        // modern icons.
        QTest::newRow("another number is modern") << 7 << false << modern;
    }
    // Checks a tray straight after construction, then takes it once through connecting, connected
    // and back by calling its slots directly.
    void startLook()
    {
        QFETCH(int, theme);
        QFETCH(bool, defaultSaved);
        QFETCH(QStringList, icons);
        GuiSettings settings;
        settings.setTrayTheme(GuiSettings::TrayTheme(theme));
        // Saved before the tray is built, because the state of Connect is checked right after
        // construction.
        if (defaultSaved)
            WireGuardConnectionPreferences(dallas(), 1443).writeToSettings(settings);
        // Written through GuiSettings and read through BackendSettings, which confirms the
        // starting condition before the tray depends on it.
        QCOMPARE(BackendSettings().isDefaultServerSiteSavedInConnectionParameters(), defaultSaved);

        RecordingBackend backend;
        NeutralOsAbstraction os;
        WatchedTrayIcon tray(backend, os, *UserStatistics::getUserStatistics());
        QCOMPARE(entries(tray.contextMenu()),
                 (QStringList{"Show/Hide", "Server", "Connect", "Disconnect", "Contact Support", "Quit"}));
        // The second entry is the server menu itself, hung into the context menu, not a copy of
        // it.
        QCOMPARE(tray.contextMenu()->actions().at(1)->menu(), tray.serverMenu());
        QCOMPARE(tray.systemTrayIcon()->contextMenu(), tray.contextMenu());
        QCOMPARE(lookOf(tray), defaultSaved ? DISCONNECTED : QStringLiteral("disconnected D- S+ C-"));
        QCOMPARE(iconName(tray.systemTrayIcon()->icon()), icons.at(0));
        QCOMPARE(tray.systemTrayIcon()->toolTip(), QStringLiteral("Halvoren"));
        // No menu bar offscreen: the icon is not shown.
        QVERIFY(!tray.isVisible());
        QVERIFY(!tray.reminderTimer()->isActive());

        const QString shot = QStringLiteral("trayicon-theme%1-").arg(theme);
        Shots::save(tray.systemTrayIcon()->icon().pixmap(QSize(44, 44)).toImage(), shot + "disconnected");
        tray.onConnecting();
        QCOMPARE(iconName(tray.systemTrayIcon()->icon()), icons.at(1));
        Shots::save(tray.systemTrayIcon()->icon().pixmap(QSize(44, 44)).toImage(), shot + "connecting");
        tray.onConnected();
        QCOMPARE(iconName(tray.systemTrayIcon()->icon()), icons.at(2));
        Shots::save(tray.systemTrayIcon()->icon().pixmap(QSize(44, 44)).toImage(), shot + "connected");
        tray.onDisconnected();
        QCOMPARE(iconName(tray.systemTrayIcon()->icon()), icons.at(0));
        // Changing the look must not send anything to the back end.
        QCOMPARE(backend.calls.size(), 0);
    }

    void menuActions()
    {
        RecordingBackend backend;
        NeutralOsAbstraction os;
        WatchedTrayIcon tray(backend, os, *UserStatistics::getUserStatistics());
        QSignalSpy toggle(&tray, &TrayIcon::toggleMainWindowVisibility);
        QSignalSpy show(&tray, &TrayIcon::showMainWindow);
        QSignalSpy newWindow(&tray, &TrayIcon::createNewMainWindow);

        entry(tray.contextMenu(), QStringLiteral("Show/Hide"))->trigger();
        QCOMPARE(toggle.size(), 1);
        // Emitted by hand, as a click on a notification would; it must bring up the main window
        // and not toggle it.
        emit tray.systemTrayIcon()->messageClicked();
        QCOMPARE(show.size(), 1);
        // A click on the icon itself must ask for nothing: the sum stays at 2, one toggle and one
        // show from the steps before.
        emit tray.systemTrayIcon()->activated(QSystemTrayIcon::Trigger);
        QCOMPARE(toggle.size() + show.size() + newWindow.size(), 2);

        // Disconnect is disabled in a new tray, and triggering a disabled action does nothing, so
        // the tray has to be connecting first.
        tray.onConnecting();
        entry(tray.contextMenu(), QStringLiteral("Disconnect"))->trigger();
        QCOMPARE(backend.operations(), QStringList{"stopVPN"});

        entry(tray.contextMenu(), QStringLiteral("Contact Support"))->trigger();
        QCOMPARE(m_browser.opened, (QList<QUrl>{QUrl("https://www.halvoren.example/submitticket.php")}));
        tray.setSupportPageUrl(QUrl(QStringLiteral("http://www.halvoren.example/submitticket.php")));
        entry(tray.contextMenu(), QStringLiteral("Contact Support"))->trigger();
        QCOMPARE(m_browser.opened.size(), 1);

        QVERIFY(!entry(tray.contextMenu(), QStringLiteral("New MainWindow")));
        // The entry does not exist until this call and is then added at the very end, after Quit.
        tray.setMultiWindows();
        QCOMPARE(entries(tray.contextMenu()).last(), QStringLiteral("New MainWindow"));
        entry(tray.contextMenu(), QStringLiteral("New MainWindow"))->trigger();
        QCOMPARE(newWindow.size(), 1);

        tray.setVisible(true);
        QVERIFY(tray.isVisible());
        tray.setVisible(false);
        QVERIFY(!tray.isVisible());
    }

    // One-site countries flat, named after the country; others sub-menus
    // named after the country; both orders case-sensitive.
    void serverMenu()
    {
        // Written in lower case to test the sorting: 'a' is 97 and 'L' is 76, so abilene comes
        // after Los Angeles.
        ServerSiteDetails abilene = ServerSiteRecords::site(QStringLiteral("USA"), QStringLiteral("abilene"));
        // A name the country table does not know becomes a country of its own.
        ServerSiteDetails atlantis = ServerSiteRecords::site(QStringLiteral("atlantis"), QStringLiteral("Poseidonia"));
        // Replaces the sites from init and lists them out of order, so the order found in the menu
        // can only come from sorting.
        ServerSiteRecords::publish({dallas(), abilene, berlin(), atlantis, losAngeles(), atlanta()});
        RecordingBackend backend;
        NeutralOsAbstraction os;
        WatchedTrayIcon tray(backend, os, *UserStatistics::getUserStatistics());

        const QString usa = countryName(QStringLiteral("USA"));
        const QString germany = countryName(QStringLiteral("DEU"));
        QCOMPARE(entries(tray.serverMenu()), (QStringList{germany, usa, QStringLiteral("atlantis")}));
        // Germany has a single site, so its entry is a plain action and carries the site's
        // identifier as its data.
        QAction* germanyEntry = tray.serverMenu()->actions().at(0);
        QVERIFY(!germanyEntry->menu());
        QCOMPARE(germanyEntry->data().toString(), QStringLiteral("DEU-Berlin"));
        QCOMPARE(picture(germanyEntry->icon()), picture(QIcon(QPixmap(CountryCode::findByIsoCode("DEU")->getFlag()))));
        // Two empty icons would also compare equal above, so the flag must be shown to exist.
        QVERIFY(!germanyEntry->icon().isNull());

        QMenu* usaMenu = tray.serverMenu()->actions().at(1)->menu();
        QVERIFY(usaMenu);
        QCOMPARE(usaMenu->title(), usa);
        // Capitals sort before lower case, which puts abilene last although it would lead an
        // alphabetical list that ignores case.
        QCOMPARE(entries(usaMenu), (QStringList{"Atlanta", "Dallas", LA, "abilene"}));
        QStringList ids;
        for (QAction* action : usaMenu->actions())
            ids << action->data().toString();
        QCOMPARE(ids, (QStringList{"USA-Atlanta", "USA-Dallas", "USA-" + LA, "USA-abilene"}));
        // The sub-menu and the entries in it carry the same flag.
        QCOMPARE(picture(usaMenu->icon()), picture(usaMenu->actions().first()->icon()));
        QCOMPARE(picture(usaMenu->icon()), picture(QIcon(QPixmap(CountryCode::findByIsoCode("USA")->getFlag()))));
        QCOMPARE(tray.serverMenu()->actions().at(2)->data().toString(), QStringLiteral("atlantis-Poseidonia"));

        // Rebuilt from a disconnected state's lists: the old entries go.
        const QPointer<QAction> oldDallas = usaMenu->actions().at(1);
        // Both pointers turn null when their objects are deleted, which is how the checks below
        // see that the old entries are gone.
        const QPointer<QMenu> oldUsaMenu = usaMenu;
        // The message holds Dallas alone. With one site left, the USA turns from a sub-menu into a
        // plain entry.
        tray.vpnDisconnectedState(DisconnectedState(QSharedPointer<ConnectionParameters>(NullConnectionParametersFactory::create()), false, QString(), QString(), false,
                                                    ServerSiteDetailsLists({dallas()}), StealthProxyInfoList()));
        QCOMPARE(entries(tray.serverMenu()), QStringList{usa});
        QCOMPARE(tray.serverMenu()->actions().first()->data().toString(), QStringLiteral("USA-Dallas"));
        // Carries out pending deletions now, because this test does not return to an event loop
        // before the pointers are checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(oldDallas.isNull());
        QVERIFY(oldUsaMenu.isNull());

        // A new configuration rebuilds from the front end's own list, not
        // from the message.
        tray.newConfigDownloaded(NewConfigDownloadedMessage(
            QSharedPointer<ConnectionParameters>(NullConnectionParametersFactory::create()),
            ServerSiteDetailsLists({berlin()}), StealthProxyInfoList(), true, QDate(), QString()));
        // The published list still holds the six sites from the start of the test, so all three
        // countries are back even though the message names only Berlin.
        QCOMPARE(entries(tray.serverMenu()), (QStringList{germany, usa, QStringLiteral("atlantis")}));
        QCOMPARE(TrayIcon::cmpServerSites(atlanta(), dallas()), true);
        // The comparison goes by character code: 'a' is 97 and 'D' is 68, so abilene does not come
        // before Dallas.
        QCOMPARE(TrayIcon::cmpServerSites(abilene, dallas()), false);
    }

    // A pick through the menus, as the user makes it, starts one
    // connection, also from a country's sub-menu; a picture of the open
    // menus is kept for a person to look at.
    void pickFromTheMenus()
    {
        RecordingBackend backend;
        NeutralOsAbstraction os;
        WatchedTrayIcon tray(backend, os, *UserStatistics::getUserStatistics());
        QMenu* menu = tray.contextMenu();
        // popup() returns at once, whereas exec() would block here and the test could not make its
        // clicks.
        menu->popup(QPoint(10, 10));
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(menu->actions().at(1)).center());
        // A sub-menu need not be open as soon as the click returns, so the test waits for it
        // before working out positions inside it.
        QTRY_VERIFY(tray.serverMenu()->isVisible());
        QMenu* usaMenu = entry(tray.serverMenu(), countryName(QStringLiteral("USA")))->menu();
        // The position comes from the action that stands for the USA menu within the server menu.
        QTest::mouseClick(tray.serverMenu(), Qt::LeftButton, {},
                          tray.serverMenu()->actionGeometry(usaMenu->menuAction()).center());
        QTRY_VERIFY(usaMenu->isVisible());
        // The pictures have to be taken now, since the pick below closes all three menus.
        Shots::save(menu, QStringLiteral("trayicon-menu"));
        Shots::save(tray.serverMenu(), QStringLiteral("trayicon-server-menu"));
        Shots::save(usaMenu, QStringLiteral("trayicon-country-menu"));

        QTest::mouseClick(usaMenu, Qt::LeftButton, {}, usaMenu->actionGeometry(entry(usaMenu, "Dallas")).center());
        QCOMPARE(starts(backend), 1);
        QCOMPARE(startedSite(backend), QStringLiteral("USA-Dallas"));
        // A pick also counts towards the usage statistics, under the same identifier that was sent
        // to the back end.
        QCOMPARE(UserStatistics::getUserStatistics()->getServerFrecuencyUsage().value("USA-Dallas"), 1u);
        // The menu must be closed before it is opened a second time.
        QTRY_VERIFY(!menu->isVisible());

        // A one-site country, straight from the server menu.
        backend.calls.clear();
        // The calls were cleared just above, because startedSite reports the first start it finds
        // and would still give Dallas.
        menu->popup(QPoint(10, 10));
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(menu->actions().at(1)).center());
        QTRY_VERIFY(tray.serverMenu()->isVisible());
        QAction* germany = entry(tray.serverMenu(), countryName(QStringLiteral("DEU")));
        QTest::mouseClick(tray.serverMenu(), Qt::LeftButton, {}, tray.serverMenu()->actionGeometry(germany).center());
        QCOMPARE(starts(backend), 1);
        QCOMPARE(startedSite(backend), QStringLiteral("DEU-Berlin"));
    }

    // The start takes the stored choice of tunnel for the picked site.
    void startAndConnect()
    {
        GuiSettings settings;
        RecordingBackend backend;
        NeutralOsAbstraction os;
        WatchedTrayIcon tray(backend, os, *UserStatistics::getUserStatistics());
        LogCapture log;

        // Nothing saved: the notification, and no request.
        tray.connectToDefault();
        // Without a saved default the request stops in the tray, and the user is told instead.
        QCOMPARE(starts(backend), 0);
        QCOMPARE(tray.titles(), QStringList{"No default server found!"});

        WireGuardConnectionPreferences(atlanta(), 1443).writeToSettings(settings);
        tray.connectToDefault();
        QCOMPARE(starts(backend), 1);
        // Read before the second start, since startedSite looks only at the first.
        QCOMPARE(startedSite(backend), QStringLiteral("USA-Atlanta"));
        const QJsonObject sent = backend.calls.first().data;
        QCOMPARE(sent.value("parameters").toObject().value("tunneltype").toString(), QStringLiteral("WireGuard"));
        // The tray does not send stored credentials with the request: the name is empty and saving
        // the password is off.
        QCOMPARE(sent.value("username").toString(), QString());
        QCOMPARE(sent.value("save-password"), QJsonValue(false));

        tray.startVPN(QStringLiteral("USA-Dallas"));
        // One start came from the saved default and one from this direct call.
        QCOMPARE(starts(backend), 2);
        QCOMPARE(UserStatistics::getUserStatistics()->getServerFrecuencyUsage().value("USA-Dallas"), 1u);

        // A site that left the list between building the menu and the pick.
        QAction* stale = entry(tray.serverMenu(), countryName(QStringLiteral("DEU")));
        // Berlin leaves the published list, but the menu is not rebuilt, so its old entry can
        // still be triggered.
        ServerSiteRecords::publish({dallas()});
        stale->trigger();
        // An empty identifier ends in the same way as an unknown one. Its notification equals the
        // one just shown, so it is held back as a repeat.
        tray.startVPN(QString());
        // Neither failed pick may reach the back end, so the count stays at 2.
        QCOMPARE(starts(backend), 2);
        QCOMPARE(log.matching("Warning: server not found, maybe the server is out of date. Server ID: DEU-Berlin").size(), 1);
        QCOMPARE(tray.shown.last().title, QStringLiteral("Server not found!"));
        QCOMPARE(tray.titles().count("Server not found!"), 1); // the second in a row is not shown
    }

    // Which look each back-end message leaves, and what it notifies.
    void looksFollowMessages_data()
    {
        // The columns are the look to start from, the message by its name in deliver(), the look
        // expected afterwards and the titles expected in order.
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("look");
        QTest::addColumn<QStringList>("notified");
        const QStringList none;
        const QStringList disconnected{"Disconnected!"};
        QTest::newRow("progress, initial") << "disconnected" << "progress init" << CONNECTING << none;
        // Only the initial step switches to connecting; a later step arriving at a disconnected
        // tray leaves it as it was.
        QTest::newRow("progress, later step") << "disconnected" << "progress ongoing" << DISCONNECTED << none;
        QTest::newRow("result running") << "disconnected" << "result running" << CONNECTING << none;
        QTest::newRow("result aborted") << "connecting" << "result aborted" << DISCONNECTED << disconnected;
        QTest::newRow("result try again") << "connecting" << "result try again" << DISCONNECTED << disconnected;
        // A result type outside the known ones is treated like a failure, and a warning is logged,
        // which the test checks separately.
        QTest::newRow("result of unknown type") << "connecting" << "result unknown" << DISCONNECTED << disconnected;
        QTest::newRow("state CONNECTED") << "connecting" << "state CONNECTED" << CONNECTED
                                         << QStringList{"Connection established!"};
        QTest::newRow("state RECONNECTING") << "connected" << "state RECONNECTING" << CONNECTING << none;
        QTest::newRow("state UPDATEINFO") << "connected" << "state UPDATEINFO" << CONNECTED << none;
        QTest::newRow("state EXITING") << "connected" << "state EXITING" << DISCONNECTED << disconnected;
        // A connection message without a state update must not move the look away from connecting.
        QTest::newRow("state, no state update") << "connecting" << "cipher change" << CONNECTING << none;
        // An ordinary error is only reported; the connection counts as still up. The fatal one
        // below also ends it and therefore gives two notifications.
        QTest::newRow("error") << "connected" << "error" << CONNECTED << QStringList{"Oops"};
        QTest::newRow("fatal error") << "connected" << "fatal error" << DISCONNECTED
                                     << QStringList{"Tunnel lost", "Disconnected!"};
        QTest::newRow("terminated") << "connecting" << "terminated" << DISCONNECTED << disconnected;
        // This message refreshes the server menu and starts the reminder, but the look stays at
        // connecting and nothing is notified.
        QTest::newRow("disconnected state") << "connecting" << "disconnected state" << CONNECTING << none;
        QTest::newRow("byte count") << "connected" << "byte count" << CONNECTED << none;
        QTest::newRow("announcement") << "connected" << "announcement" << CONNECTED << none;
        QTest::newRow("dismiss") << "connected" << "dismiss" << CONNECTED << none;
    }
    void looksFollowMessages()
    {
        QFETCH(QString, from);
        QFETCH(QString, message);
        QFETCH(QString, look);
        QFETCH(QStringList, notified);
        GuiSettings settings;
        // With a default saved, Connect is usable while disconnected, which the DISCONNECTED
        // constant takes for granted.
        WireGuardConnectionPreferences(dallas(), 1443).writeToSettings(settings);
        RecordingBackend backend;
        NeutralOsAbstraction os;
        WatchedTrayIcon tray(backend, os, *UserStatistics::getUserStatistics());
        // Brings the tray to the starting look through the same messages. "disconnected" needs no
        // step, because a new tray is in that state.
        if (from == QLatin1String("connecting"))
            deliver(tray, QStringLiteral("progress init"));
        else if (from == QLatin1String("connected"))
            deliver(tray, QStringLiteral("state CONNECTED"));
        // Reaching the connected state has already produced a notification, which must not be
        // counted with those of the message under test.
        tray.shown.clear();

        LogCapture log;
        deliver(tray, message);
        QCOMPARE(lookOf(tray), look);
        QCOMPARE(tray.titles(), notified);
        if (message == QLatin1String("result unknown"))
            QCOMPARE(log.matching("Warning: unknown VpnStartupResult Type").size(), 1);
        // None of these messages may make the tray send a request of its own.
        QCOMPARE(backend.calls.size(), 0);
    }

    void notificationTexts_data()
    {
        QTest::addColumn<QString>("occasion");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("icon");
        // Held as plain numbers because the column is an int, so no metatype for the icon enum is
        // needed.
        const int information = QSystemTrayIcon::Information;
        const int warning = QSystemTrayIcon::Warning;
        const int critical = QSystemTrayIcon::Critical;
        QTest::newRow("disconnected") << "result aborted" << "Disconnected!" << "Disconnected from Halvoren service!"
                                      << information;
        // The double space after "to" is part of the expected text. The two addresses are the
        // fixed ones that stateOn puts into the message.
        QTest::newRow("connected")
            << "state CONNECTED" << "Connection established!"
            << "Connected to  L.A.(Asia Opt.) - " + countryName("USA") + "\nLocal IP: 10.8.0.2\nRemote IP: 203.0.113.9"
            << information;
        QTest::newRow("no such site") << "start unknown" << "Server not found!"
                                      << "The server might be out of date. Please try another server." << warning;
        QTest::newRow("no default") << "connect default" << "No default server found!"
                                    << "Please select a server from the list." << warning;
        QTest::newRow("quit while connected") << "quit" << "VPN is still active!"
                                              << "Please, disconnect the VPN before closing Halvoren service!"
                                              << information;
        QTest::newRow("reminder") << "reminder" << "You are not protected!"
                                  << "The VPN is not connected. Your public IP address is visible." << warning;
        QTest::newRow("credentials") << "password request" << "Login Required!"
                                     << "Please enter your credentials to log into Halvoren service." << information;
        QTest::newRow("credentials again") << "password retry" << "Login Failed!" << "Wrong username or password."
                                           << information;
        QTest::newRow("error") << "error" << "Oops" << "Details" << critical;
        QTest::newRow("fatal error") << "fatal error" << "Tunnel lost" << "Lost it" << critical;
    }
    void notificationTexts()
    {
        QFETCH(QString, occasion);
        QFETCH(QString, title);
        QFETCH(QString, text);
        QFETCH(int, icon);
        RecordingBackend backend;
        NeutralOsAbstraction os;
        WatchedTrayIcon tray(backend, os, *UserStatistics::getUserStatistics());
        if (occasion == QLatin1String("quit")) {
            // Quit warns only while the VPN is up, so the tray is connected first and that
            // notification is dropped. The warning is on here because init cleared the settings;
            // neither the exit signal nor a stop request may follow.
            deliver(tray, QStringLiteral("state CONNECTED"));
            tray.shown.clear();
            QSignalSpy exit(&tray, &TrayIcon::exitApplication);
            entry(tray.contextMenu(), QStringLiteral("Quit"))->trigger();
            QCOMPARE(exit.size(), 0);
            QCOMPARE(backend.calls.size(), 0);
        } else if (occasion == QLatin1String("state CONNECTED")) {
            // Uses the Los Angeles site, so that the shortened city name is covered too.
            deliver(tray, QStringLiteral("state CONNECTED on L.A."));
        } else if (occasion == QLatin1String("result aborted")) {
            // An abort is reported as a disconnection when a connection was being set up, so the
            // tray is put into connecting first.
            deliver(tray, QStringLiteral("progress init"));
            deliver(tray, occasion);
        } else {
            deliver(tray, occasion);
        }
        // first() needs a list that is not empty, so this check has to come before it.
        QVERIFY(!tray.shown.isEmpty());
        // The first one is meant, because a fatal error is followed by a second notification about
        // the disconnection.
        QCOMPARE(tray.shown.first().title, title);
        QCOMPARE(tray.shown.first().msg, text);
        QCOMPARE(int(tray.shown.first().icon), icon);
        QCOMPARE(tray.shown.first().msecs, 10000);
    }

    // The same notification twice in a row is shown once, unless it asks to
    // repeat; the key is kept even while notifications are off.
    void repeatedNotifications()
    {
        RecordingBackend backend;
        NeutralOsAbstraction os;
        WatchedTrayIcon tray(backend, os, *UserStatistics::getUserStatistics());
        deliver(tray, QStringLiteral("error"));
        // Same title and text directly after the first, so it is held back.
        deliver(tray, QStringLiteral("error"));
        QCOMPARE(tray.titles(), QStringList{"Oops"});
        deliver(tray, QStringLiteral("password request"));
        // The login request came in between, so the error is no longer a repeat and is shown
        // again.
        deliver(tray, QStringLiteral("error"));
        QCOMPARE(tray.titles(), (QStringList{"Oops", "Login Required!", "Oops"}));

        tray.shown.clear();
        // The last argument asks for repeats. Both of these calls are shown, while the third,
        // without it, counts as a repeat, which leaves two.
        tray.displayNotifications(QStringLiteral("Same"), QStringLiteral("again"), QSystemTrayIcon::Warning, 10000,
                                  true);
        tray.displayNotifications(QStringLiteral("Same"), QStringLiteral("again"), QSystemTrayIcon::Warning, 10000,
                                  true);
        tray.displayNotifications(QStringLiteral("Same"), QStringLiteral("again"));
        QCOMPARE(tray.titles(), (QStringList{"Same", "Same"}));

        GuiSettings().setDisplayNotifications(false);
        tray.shown.clear();
        // Nothing is shown while the switch is off, but the notification is still remembered as
        // the latest.
        deliver(tray, QStringLiteral("password retry"));
        QVERIFY(tray.shown.isEmpty());
        GuiSettings().setDisplayNotifications(true);
        // Therefore the same one stays hidden even after switching on again, and only the
        // different one that follows gets through.
        deliver(tray, QStringLiteral("password retry"));
        QVERIFY(tray.shown.isEmpty());
        deliver(tray, QStringLiteral("password request"));
        QCOMPARE(tray.titles(), QStringList{"Login Required!"});
    }

    // Every five minutes while disconnected; each disconnected state starts
    // a new period, each connection state stops it.
    void reminder()
    {
        RecordingBackend backend;
        NeutralOsAbstraction os;
        WatchedTrayIcon tray(backend, os, *UserStatistics::getUserStatistics());
        const QStringList reminded{"You are not protected!"};
        // This timer follows m_clock and not real time, so minutes pass at once and to the
        // millisecond.
        BackendTimer* timer = tray.reminderTimer();
        QVERIFY(!timer->isActive());
        // Twice the reminder period passes without effect, because the timer starts only with a
        // disconnected state.
        m_clock.advance(600000);
        QVERIFY(tray.shown.isEmpty());

        LogCapture log;
        deliver(tray, QStringLiteral("disconnected state"));
        QVERIFY(timer->isActive());
        QCOMPARE(timer->interval(), 300000);
        // One millisecond short of the five minutes nothing may appear; the next one completes
        // 300000 and brings the reminder.
        m_clock.advance(299999);
        QVERIFY(tray.shown.isEmpty());
        m_clock.advance(1);
        QCOMPARE(tray.titles(), reminded);
        QCOMPARE(tray.shown.first().icon, QSystemTrayIcon::Warning);
        // It repeats, and so does its notification.
        m_clock.advance(600000);
        // Another 600000 ms are two more periods, which makes three reminders. They repeat
        // directly after each other, so the usual suppression of repeats must not apply.
        QCOMPARE(tray.titles(), reminded + reminded + reminded);
        QCOMPARE(log.matching("VPN was disconnected for some time...").size(), 3);

        // Another disconnected state begins a full period again.
        tray.shown.clear();
        // Two thirds of a period pass before the new state arrives. If the timer were not
        // restarted, the next 200000 ms would take it to 400000 and past the limit.
        m_clock.advance(200000);
        deliver(tray, QStringLiteral("disconnected state"));
        m_clock.advance(200000);
        QVERIFY(tray.shown.isEmpty());
        // Completes 200000 + 100000 = 300000 ms counted from the latest disconnected state.
        m_clock.advance(100000);
        QCOMPARE(tray.titles(), reminded);

        // Any connection state stops it, a state update or not.
        deliver(tray, QStringLiteral("cipher change"));
        QVERIFY(!timer->isActive());
        tray.shown.clear();
        // Three full periods, in which a running timer would have fired three times.
        m_clock.advance(900000);
        QVERIFY(tray.shown.isEmpty());

        // Switched off: the timer runs, the user is not bothered.
        deliver(tray, QStringLiteral("disconnected state"));
        // Changed after the timer was started, so the setting has to be looked up when it fires.
        GuiSettings().setDisconnectWarning(false);
        m_clock.advance(300000);
        QVERIFY(timer->isActive());
        QVERIFY(tray.shown.isEmpty());
        // Three messages from the first part and one from the restarted period. The muted reminder
        // adds none, so the log line depends on the setting as well.
        QCOMPARE(log.matching("VPN was disconnected for some time...").size(), 4);
    }

    void toolTip()
    {
        RecordingBackend backend;
        NeutralOsAbstraction os;
        WatchedTrayIcon tray(backend, os, *UserStatistics::getUserStatistics());
        QSystemTrayIcon* icon = tray.systemTrayIcon();
        deliver(tray, QStringLiteral("byte count"));
        // Byte counts alone do not fill in a state, so nothing follows the dash yet.
        QCOMPARE(icon->toolTip(), QStringLiteral("Halvoren - "));

        deliver(tray, QStringLiteral("state CONNECTED on L.A."));
        // deliver() reports 10 bytes in and 1536 out before the state. 1536 / 1024 gives 1.500 KiB
        // sent, and values below 1024 stay in bytes.
        QCOMPARE(icon->toolTip(), QStringLiteral("Halvoren - CONNECTED\nUSA - L.A.(Asia Opt.)\nSent: 1.500 KiB\nRcvd: 10 B\n"
                                                 "Local IP: 10.8.0.2\nRemote IP: 203.0.113.9"));
        // The first argument is what was received: 2048 bytes are 2.000 KiB, and the 5 bytes are
        // what was sent. The state and address lines stay.
        tray.byteCount(ByteCount(2048, 5));
        QCOMPARE(icon->toolTip(), QStringLiteral("Halvoren - CONNECTED\nUSA - L.A.(Asia Opt.)\nSent: 5 B\nRcvd: 2.000 KiB\n"
                                                 "Local IP: 10.8.0.2\nRemote IP: 203.0.113.9"));
        // Only a state update changes the state line.
        deliver(tray, QStringLiteral("cipher change"));
        QVERIFY(icon->toolTip().startsWith(QStringLiteral("Halvoren - CONNECTED\n")));
        deliver(tray, QStringLiteral("state RECONNECTING"));
        // Site, counts and addresses are shown only while connected.
        QCOMPARE(icon->toolTip(), QStringLiteral("Halvoren - RECONNECTING"));
        deliver(tray, QStringLiteral("state EXITING"));
        // EXITING is shown to the user as Disconnected and not under its own name.
        QCOMPARE(icon->toolTip(), QStringLiteral("Halvoren - Disconnected"));
    }

    // With no VPN running, Quit asks for the exit at once: no stop request, no waiting and no
    // warning.
    void quitWhileIdle()
    {
        RecordingBackend backend;
        NeutralOsAbstraction os;
        WatchedTrayIcon tray(backend, os, *UserStatistics::getUserStatistics());
        QSignalSpy exit(&tray, &TrayIcon::exitApplication);
        deliver(tray, QStringLiteral("disconnected state"));
        entry(tray.contextMenu(), QStringLiteral("Quit"))->trigger();
        QCOMPARE(exit.size(), 1);
        QCOMPARE(backend.calls.size(), 0);
        QVERIFY(tray.shown.isEmpty());
    }

    // With the warning off, Quit stops the VPN and waits for the back end
    // to report it stopped, however it answers; a back end that never
    // answers holds the quit only as long as the limit.
    void quitStopsAndWaits_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::newRow("later") << "later";
        QTest::newRow("at once") << "at once";
        QTest::newRow("never") << "never";
    }
    void quitStopsAndWaits()
    {
        QFETCH(QString, answer);
        // With the warning on, Quit would only notify and stay, as notificationTexts shows.
        GuiSettings().setStillActiveWarningEnable(false);
        RecordingBackend backend;
        NeutralOsAbstraction os;
        WatchedTrayIcon tray(backend, os, *UserStatistics::getUserStatistics());
        deliver(tray, QStringLiteral("state CONNECTED"));
        QSignalSpy exit(&tray, &TrayIcon::exitApplication);
        // Plays the back end's part: when the stop request arrives it answers at once, after 50 ms
        // or not at all. The locals it captures by reference stay valid, because the test is still
        // inside Quit while the delayed answer runs.
        backend.onCall = [&](const QString& operation) {
            if (operation != QLatin1String("stopVPN"))
                return;
            if (answer == QLatin1String("at once"))
                deliver(tray, QStringLiteral("disconnected state"));
            else if (answer == QLatin1String("later"))
                QTimer::singleShot(50, &tray, [&] {
                    // An ordinary message on the way, then the state.
                    deliver(tray, QStringLiteral("state EXITING"));
                    // EXITING changes the look to disconnected but is not the report that Quit
                    // waits for, so the exit must not have been asked for yet.
                    QCOMPARE(exit.size(), 0);
                    deliver(tray, QStringLiteral("disconnected state"));
                });
        };
        // Short for the silent back end, so the row ends soon. The long limit in the other rows
        // makes it plain that the answer ended the wait and not the time.
        const int limit = answer == QLatin1String("never") ? 300 : 60000;
        tray.setQuitWaitLimit(limit);
        LogCapture log;
        QElapsedTimer clock;
        clock.start();
        // Returns only when the wait is over, and events must keep running meanwhile, or the 50 ms
        // timer could not deliver its answer.
        entry(tray.contextMenu(), QStringLiteral("Quit"))->trigger();
        const qint64 waited = clock.elapsed();

        QCOMPARE(backend.operations(), QStringList{"stopVPN"});
        QCOMPARE(exit.size(), 1);
        QVERIFY(!tray.titles().contains(QStringLiteral("VPN is still active!")));
        if (answer == QLatin1String("never")) {
            // With a limit of 300 ms, a wait of 250 ms or more counts as having used it up.
            QVERIFY(waited >= limit - 50); // a coarse timer may end a little early
            QCOMPARE(log.matching("the VPN did not report stopped within 300 ms; quitting").size(), 1);
        } else {
            QVERIFY(waited < limit);
            QCOMPARE(log.matching("did not report stopped").size(), 0);
        }
        // Logged only after a real wait. An answer given within the stop request leaves nothing to
        // wait for, so that row expects no such line.
        QCOMPARE(log.matching("TrayIcon: the VPN stopped; quitting").size(), answer == QLatin1String("later") ? 1 : 0);
        // The usual limit is 30 seconds; setQuitWaitLimit changed it for this one tray only.
        QCOMPARE(TrayIcon::QUIT_WAIT_LIMIT_MS, 30000);
    }

private:
    // The country code and the city together make up the identifier used throughout, here
    // USA-Dallas.
    static ServerSiteDetails dallas() { return ServerSiteRecords::site(QStringLiteral("USA"), QStringLiteral("Dallas")); }
    static ServerSiteDetails atlanta() { return ServerSiteRecords::site(QStringLiteral("USA"), QStringLiteral("Atlanta")); }
    static ServerSiteDetails losAngeles() { return ServerSiteRecords::site(QStringLiteral("USA"), LA); }
    static ServerSiteDetails berlin() { return ServerSiteRecords::site(QStringLiteral("DEU"), QStringLiteral("Berlin")); }

    // Builds real WireGuard parameters for a site in the USA, so city has to be a name that fits
    // that country. The shared pointer owns the result.
    static QSharedPointer<ConnectionParameters> parametersOn(const QString& city)
    {
        BackendSettings settings;
        const HalvorenServerSite site = HalvorenServerSite::publicWireGuardServerSite(
            QStringLiteral("USA"), city, QDir(), GeoLocation(), settings);
        return QSharedPointer<ConnectionParameters>(new WireGuardConnectionParameters(site, 1443, true));
    }

    // Only the city and the state name vary. The addresses are fixed, because the expected tool
    // tip and notification texts spell them out.
    static ConnectedState stateOn(const QString& city, const QString& name)
    {
        return ConnectedState(parametersOn(city), false)
            .withState(name, QStringLiteral("SUCCESS"), QStringLiteral("10.8.0.2"), QStringLiteral("203.0.113.9"),
                       QString());
    }

    // Hands the tray icon one back-end message, by name.
    void deliver(TrayIcon& tray, const QString& name)
    {
        // Made anew for each message, so no two deliveries share parameters.
        const QSharedPointer<ConnectionParameters> params = parametersOn(QStringLiteral("Dallas"));
        if (name == QLatin1String("progress init")) {
            tray.vpnStartupProgress(VpnStartupProgress(params, VpnStartupProgress::INIT_CONNECTION,
                                                       VpnStartupProgress::ProgressState::Init));
        } else if (name == QLatin1String("progress ongoing")) {
            tray.vpnStartupProgress(VpnStartupProgress(params, VpnStartupProgress::CHECKING_DEFAULT_ROUTE,
                                                       VpnStartupProgress::ProgressState::Ongoing));
        } else if (name.startsWith(QLatin1String("result "))) {
            // 5 stands for a type the tray does not know. A name missing from this table would
            // give 0 and be taken for an abort.
            const QMap<QString, int> types{{"result aborted", 0}, {"result try again", 1}, {"result running", 2},
                                           {"result unknown", 5}};
            tray.vpnStartupResult(
                VpnStartupResult(params, VpnStartupResult::ResultType(types.value(name)), QString(), 0));
        } else if (name == QLatin1String("state CONNECTED on L.A.")) {
            // This branch has to stand before the general one for states, which would take
            // "CONNECTED on L.A." as the state name. The counts go first so that the tool tip
            // already has them when the state arrives.
            tray.byteCount(ByteCount(10, 1536));
            tray.vpnConnectionState(stateOn(LA, QStringLiteral("CONNECTED")));
        } else if (name.startsWith(QLatin1String("state "))) {
            // Drops the six characters of "state ", so "state EXITING" sends EXITING.
            tray.vpnConnectionState(stateOn(QStringLiteral("Dallas"), name.mid(6)));
        } else if (name == QLatin1String("cipher change")) {
            // Carries cipher details but no state, which lets tests tell a connection message from
            // a state update.
            tray.vpnConnectionState(
                ConnectedState(params, false).withTlsCipher(true, QStringLiteral("TLSv1.3"), QStringLiteral("AES")));
        } else if (name == QLatin1String("error")) {
            tray.error(VpnFrontendErrorMessage(params, false, QStringLiteral("Oops"), QStringLiteral("Details")));
        } else if (name == QLatin1String("fatal error")) {
            tray.fatalError(VpnFrontendErrorMessage(params, true, QStringLiteral("Tunnel lost"), QStringLiteral("Lost it")));
        } else if (name == QLatin1String("terminated")) {
            tray.vpnTerminated(VpnTerminationReport(params).withFailedToStartFlag());
        } else if (name == QLatin1String("disconnected state")) {
            // Publishes the four standard sites again while building the message, so a test that
            // had narrowed the list gets all of them back.
            tray.vpnDisconnectedState(DisconnectedState(params, false, QString(), QString(), false,
                                                        ServerSiteRecords::publish({dallas(), atlanta(), losAngeles(), berlin()}),
                                                        StealthProxyInfoList()));
        } else if (name == QLatin1String("byte count")) {
            tray.byteCount(ByteCount(10, 1536));
        } else if (name == QLatin1String("announcement")) {
            tray.advertisement(AdvertisementMessage::GetAdvertisementMessage(
                params, AdvertisementBanner(1, QStringLiteral("Banner"), 0),
                AdvertisementAnnouncement(2, QStringLiteral("News"), QString(), QStringLiteral("<b>Hi</b>"), 0, 0, 0)));
        } else if (name == QLatin1String("dismiss")) {
            tray.dismissFrontendMessage(7);
        } else if (name == QLatin1String("password request") || name == QLatin1String("password retry")) {
            // A retry is marked by 1 where a first request has 0, and this turns "Login Required!"
            // into "Login Failed!".
            tray.vpnPasswordRequest(PasswordRequestMessage(params, name.endsWith(QLatin1String("retry")) ? 1 : 0,
                                                           QString(), QString(), false,
                                                           PasswordRequestMessage::REQUEST_TYPE_VPN_CREDENTIALS));
        } else if (name == QLatin1String("start unknown")) {
            tray.startVPN(QStringLiteral("XXX-Nowhere"));
        } else if (name == QLatin1String("connect default")) {
            tray.connectToDefault();
        } else if (name == QLatin1String("reminder")) {
            // The timer runs only after a disconnected state, so that is delivered first; then
            // exactly one period passes and the reminder fires once.
            deliver(tray, QStringLiteral("disconnected state"));
            m_clock.advance(TrayIcon::REMINDER_INTERVAL_MS);
        } else {
            // Catches a misspelt name in a table, which would otherwise look like a message
            // without effect.
            QFAIL(qPrintable("unknown message " + name));
        }
    }

    // Shared by all tests and never set back, so tests may rely only on the time they advance
    // themselves.
    ManualBackendClock m_clock;
    // Holds the site configuration that init installs for each test, and removes itself at the
    // end.
    QTemporaryDir m_configDir;
    QTranslator m_translator;
    Browser m_browser;
};

// The classes with Q_OBJECT, Browser among them, are declared in this source file, so their moc
// code is included below.
HALVOREN_TEST_MAIN(TestTrayIcon)
#include "tst_trayicon.moc"
