/*
 * Drives a real window, with its QML screens loaded, from both ends. Back-end messages go in
 * through the window's vpn methods, the controller passes them to the screens' models and switches
 * screens, and the tests then look up items by object name, click them and read the requests that
 * come out of the recorded back-end calls. Settings and the published server list are global, so
 * init() resets them before each test. The theme and the settings a window reads while it is built
 * have to be written before the Rig is created.
 */
#include "support/testsupport.h"

#include "frontend/connectscreen.h"
#include "frontend/step.h"
#include "backend/dnsstack.h"
#include "backend/vpnbackendimpl.h"
#include "config/backendsettings.h"
#include "config/webconfigsource.h"
#include "engines/openvpn/handlerlist.h"
#include "fixtures/modaldialoganswerer.h"
#include "fixtures/neutralosabstraction.h"
#include "fixtures/qmlwindowrig.h"
#include "fixtures/quickitems.h"
#include "fixtures/serversiterecords.h"
#include "fixtures/shots.h"
#include "frontend/controllers/guiserverfilter.h"
#include "frontend/controllers/guiserversitesorder.h"
#include "frontend/controllers/vpnfrontendlogincontroller.h"
#include "frontend/qml/qmlguiconnectmodel.h"
#include "frontend/qml/qmlguifirstpageloginmodel.h"
#include "frontend/qml/qmlguiloadingmodel.h"
#include "frontend/qml/qmlguiloginmodel.h"
#include "frontend/qml/qmlguiserverlistmodel.h"
#include "frontend/qml/qmlguistatusmodel.h"
#include "frontend/qml/qmlmainmodel.h"
#include "frontend/qml/qmlmainwindow.h"
#include "frontend/qml/qmlmainwindowcontroller.h"
#include "frontend/widgets/vekwidgets.h"
#include "messaging/advertisementmessage.h"
#include "messaging/backendmessagefactory.h"
#include "messaging/connectedstate.h"
#include "messaging/disconnectedstate.h"
#include "messaging/newconfigdownloadedmessage.h"
#include "messaging/passwordrequestmessage.h"
#include "messaging/recorders.h"
#include "messaging/startvpnmessage.h"
#include "messaging/vpnbackenddispatcher.h"
#include "messaging/vpnfrontenddispatcher.h"
#include "messaging/vpnfrontenderrormessage.h"
#include "messaging/vpnstartupprogress.h"
#include "messaging/vpnterminationreport.h"
#include "model/connectionpreferences.h"
#include "model/guisettings.h"
#include "model/loghandleroption.h"
#include "model/nullconnectionparameters.h"
#include "model/stealthproxyinfolist.h"
#include "model/tunneltype.h"
#include "model/userstatistics.h"
#include "web/halvorenapiclient.h"
#include "web/lifecycleclient.h"
#include "web/whatismyip.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QQmlContext>
#include <QQmlProperty>
#include <QQuickItem>
#include <QSGRendererInterface>
#include <QShortcut>
#include <QSignalSpy>

// The main window over a recording back end: the screen switcher and its
// six screens, the controller's handling of the back end's messages and of
// the user's actions, the main model's shared texts, error boxes and the
// white-label logo; and the connect and server-list screens of both themes
// as a user drives them.

namespace {

const QString PUBLIC_IP_PAGE = QStringLiteral("https://www.halvoren.example/whats-my-ip.php");
const QString CHANGE_PASSWORD_PAGE = QStringLiteral("https://www.halvoren.example/clientarea.php?action=changepw");

// Filler for messages that must carry connection parameters; the tests look at what the window
// does with the message around them.
QSharedPointer<ConnectionParameters> nullParameters()
{
    return QSharedPointer<ConnectionParameters>(NullConnectionParametersFactory::create());
}

// Takes the links the screens hand to the system instead of a browser.
class LinkRecorder : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    // QDesktopServices finds this slot by the name "open" given in initTestCase(), so renaming it
    // or changing its single QUrl argument would break the recording at run time, not at compile
    // time.
    void open(const QUrl& url) { opened.append(url); }
};

// What the runnable builds around a window.
struct Rig : QmlWindowRig
{
    Rig()
        : QmlWindowRig(PUBLIC_IP_PAGE, CHANGE_PASSWORD_PAGE)
    {
    }

    // Null if main.qml could not be loaded; switcher() checks the view's status before it uses the
    // root.
    QQuickItem* root() { return view()->rootObject(); }

    // Returns false when the window does not get exposed or activated within Qt's default waiting
    // time. Activation matters for the focus tests, since an item has active focus only in an
    // active window.
    bool show()
    {
        window->show();
        view()->requestActivate();
        return QTest::qWaitForWindowExposed(view()) && QTest::qWaitForWindowActive(view());
    }

    // The named item of the shown screen (or of the switcher).
    QQuickItem* item(const QString& name)
    {
        // Grabbing renders a frame, which also carries out pending layout work, so the positions
        // and sizes read afterwards are current.
        view()->grabWindow();
        // Several screens can use the same object name, such as "username" on both login screens.
        // A visible match wins; failing that the first hidden one is returned, so callers can
        // still read its properties, and null means that no item has the name.
        QQuickItem* hidden = nullptr;
        for (QQuickItem* it : allItems()) {
            if (it->objectName() != name)
                continue;
            if (it->isVisible())
                return it;
            hidden = hidden ? hidden : it;
        }
        return hidden;
    }

    bool shown(const QString& name)
    {
        QQuickItem* it = item(name);
        // isVisible() takes the parents into account, so an item on a hidden screen does not
        // count. It says nothing about size, hence the extra test for an item collapsed to
        // nothing.
        return it && it->isVisible() && it->width() > 0 && it->height() > 0;
    }

    // The point is in the item's own coordinates, and a negative x asks for the centre: an item of
    // 100 x 40 is then clicked at (50, 20). The result is false only for a missing or hidden item.
    // A disabled item still gives true, because the mouse event is sent whatever the item does
    // with it, so callers check the effect separately.
    bool click(const QString& name, QPointF at = QPointF(-1, -1))
    {
        QQuickItem* target = item(name);
        if (!target || !target->isVisible())
            return false;
        if (at.x() < 0)
            at = QPointF(target->width() / 2, target->height() / 2);
        const QPoint point = target->mapToScene(at).toPoint();
        // The pointer is moved there first, so that hover state matches the place of the click as
        // it would for a user.
        QTest::mouseMove(view(), point);
        QTest::mouseClick(view(), Qt::LeftButton, Qt::NoModifier, point);
        return true;
    }

    // Scrolls the settings rows, as a user would, until the named item is
    // in view.
    void reveal(const QString& name)
    {
        QQuickItem* target = item(name);
        // Climbs from the item to the scrolling area around it. Items outside such an area, and
        // names that match nothing, end the climb with null and are left where they are.
        QQuickItem* area = target;
        while (area && area->objectName() != QLatin1String("settingsArea"))
            area = area->parentItem();
        if (!area)
            return;
        const QRectF shown = area->mapRectToScene(QRectF(0, 0, area->width(), area->height()));
        const QRectF rect = target->mapRectToScene(QRectF(0, 0, target->width(), target->height()));
        // An item already in full view is not scrolled, which keeps the position steady over
        // several clicks.
        if (shown.contains(rect))
            return;
        // Scrolls the item's top edge to the top of the area. With contentY 100, the area's top at
        // 50 and the item's top at 400, this gives 100 + 400 - 50 = 450.
        const qreal top = area->property("contentY").toReal() + rect.top() - shown.top();
        // The furthest the content can scroll. For content of 600 in an area of 300 that is 300,
        // so the 450 above is cut to 300. Content shorter than the area would give a negative
        // limit, which qMax() raises to 0 to keep the range valid.
        const qreal last = area->property("contentHeight").toReal() - area->height();
        area->setProperty("contentY", qBound(0.0, top, qMax(0.0, last)));
        // Renders once more, so that the click that follows uses the scrolled positions.
        view()->grabWindow();
    }

    // Clicks the named control of the settings rows, in view.
    bool clickSetting(const QString& name)
    {
        reveal(name);
        return click(name);
    }

    // Picks the entry of the named box whose text is `text` as a user
    // does: opens the box's list and clicks the entry.
    bool pick(const QString& name, const QString& text)
    {
        QQuickItem* box = item(name);
        // A disabled box is refused here, because click() would report success and the wait for
        // the list would then run to its time-out.
        if (!box || !box->isEnabled() || !clickSetting(name))
            return false;
        auto* popup = box->property("popup").value<QObject*>();
        // "opened" turns true when the opening transition has ended; before that the entries may
        // still be moving under the pointer.
        if (!popup || !QTest::qWaitFor([&] { return popup->property("opened").toBool(); }))
            return false;
        view()->grabWindow();
        auto* list = popup->property("contentItem").value<QQuickItem*>();
        for (QQuickItem* entry : QuickItems::belowInVisualTree(list)) {
            // The entry's text label can carry the same text as the entry, so the class is tested
            // too. It is tested by name because the class is private to Qt Quick. Only entries the
            // list has created are found.
            if (entry->inherits("QQuickAbstractButton") && entry->isVisible()
                && entry->property("text").toString() == text) {
                const QPoint point = entry->mapToScene(QPointF(entry->width() / 2, entry->height() / 2)).toPoint();
                QTest::mouseClick(view(), Qt::LeftButton, Qt::NoModifier, point);
                // The pick counts when the list has gone and the box displays the chosen text, so
                // an entry that took the click without being accepted gives false.
                return QTest::qWaitFor([&] { return !popup->property("visible").toBool(); })
                    && box->property("displayText").toString() == text;
            }
        }
        // No entry had the text. The list is closed again so that it does not cover the controls
        // for the steps after it.
        QMetaObject::invokeMethod(popup, "close");
        return false;
    }

    // Opens or closes the modern screen's drawer by its burgers.
    bool drawer(bool open)
    {
        QObject* drawer = root()->findChild<QObject*>(QStringLiteral("connectDrawer"));
        // The classic screen has no drawer, so either request counts as fulfilled and the tests
        // can call this in both themes.
        if (!drawer)
            return true;
        // The position runs from 0 to 1 while the drawer slides, and 1 means that it is all the
        // way in.
        const auto isOpen = [drawer] {
            return drawer->property("opened").toBool() && drawer->property("position").toReal() >= 1.0;
        };
        // Closed is read from visibility, since a drawer on its way out is still visible and can
        // still take clicks.
        const auto isClosed = [drawer] { return !drawer->property("visible").toBool(); };
        // A screen change closes it, sliding.
        if (!QTest::qWaitFor([&] { return isOpen() || isClosed(); }))
            return false;
        // Nothing to do when the drawer already rests in the wanted state.
        if (open ? isOpen() : isClosed())
            return true;
        return click(open ? QStringLiteral("openDrawerArea") : QStringLiteral("closeDrawerArea"))
            && QTest::qWaitFor(open ? std::function<bool()>(isOpen) : std::function<bool()>(isClosed));
    }

    // The start request of the last press of Connect, read back as the back
    // end reads it; saved as the back end saves it, as the user's choice.
    QSharedPointer<ConnectionPreferences> pressConnect()
    {
        // Counted before anything is clicked, so that a call left over from an earlier press
        // cannot be taken for the new one.
        const qsizetype before = backend.calls.size();
        // The drawer is put away first, then the disc is pressed and the call awaited. A failure
        // at one of these steps yields an empty pointer, which callers must test before they use
        // the result.
        if (!drawer(false) || !click(QStringLiteral("connectArea"))
            || !QTest::qWaitFor([&] { return backend.calls.size() > before; }))
            return {};
        const RecordedCall call = backend.calls.last();
        // Some other request arriving last is treated as a failure too, as its data would not
        // parse into preferences.
        if (call.operation != QLatin1String("startVPN"))
            return {};
        // Taking the preferences from the JSON, not from the model, checks what was actually sent,
        // including how it was written out.
        const QSharedPointer<ConnectionPreferences> sent =
            StartVpnMessage::fromJsonMessage(BackendMessageFactory(), call.data).getPreferences();
        // Both settings receive the sent preferences here because the recording back end just
        // notes the call. Later refreshes of the screen can then meet the same stored choice as
        // after a real Connect.
        BackendSettings settings;
        sent->writeToSettings(settings);
        GuiSettings guiSettings;
        sent->writeToSettings(guiSettings);
        return sent;
    }

    // Visible items drawn beyond the window, outside anything that clips.
    QStringList outside()
    {
        view()->grabWindow();
        // Item rectangles are mapped to the scene below, whose origin is the window's top left
        // corner, so both can be compared directly.
        const QRectF window(QPointF(0, 0), view()->size());
        QStringList found;
        for (QQuickItem* it : allItems()) {
            // Hidden, fully transparent and empty items draw nothing, and neither do mouse areas,
            // which may reach past the edge without being seen. The opacity is the item's own;
            // that of its parents is not looked at.
            if (!it->isVisible() || it->opacity() <= 0 || it->width() <= 0 || it->height() <= 0
                || it->inherits("QQuickMouseArea"))
                continue;
            // A single clipping ancestor is enough, as it cuts off whatever reaches past it.
            // Scrolled lists are the usual case, with rows beyond their visible part.
            bool clipped = false;
            for (QQuickItem* up = it->parentItem(); up; up = up->parentItem())
                clipped = clipped || up->clip();
            if (clipped)
                continue;
            const QRectF rect = it->mapRectToScene(QRectF(0, 0, it->width(), it->height()));
            // Half a pixel is allowed for fractional layout positions. In a window 367 wide a
            // right edge at 367.5 still passes and one at 368 is reported.
            if (rect.left() < -0.5 || rect.top() < -0.5 || rect.right() > window.right() + 0.5
                || rect.bottom() > window.bottom() + 0.5) {
                QString text;
                // Class, object name and rectangle make up one entry, so a failing test can print
                // which item sticks out and by how much.
                QDebug(&text) << it->metaObject()->className() << it->objectName() << rect;
                found << text;
            }
        }
        return found;
    }

    QImage grab() { return view()->grabWindow(); }
};

// The numbers of the screens created so far.
QList<int> createdScreens(Rig& rig)
{
    QList<int> created;
    // The root's direct children are the six loaders in screen order, which switcher() verifies. A
    // loader has no item until its screen is created, so items in the first and third loader give
    // {1, 3}.
    const QList<QQuickItem*> loaders = rig.root()->childItems();
    for (int i = 0; i < loaders.size(); ++i) {
        if (loaders.at(i)->property("item").value<QObject*>() != nullptr)
            created.append(i + 1);
    }
    return created;
}

// A site with every offer of the connect screen, at the default server's id.
ServerSiteDetails dallas()
{
    ConnectScreen::Spec spec = ConnectScreen::fullSpec();
    // Country and city together give the id "USA-Dallas", which the tests look for in the list and
    // in the start request.
    spec.country = QStringLiteral("USA");
    spec.city = QStringLiteral("Dallas");
    return ConnectScreen::site(spec);
}

// Positions matter here: tests take entry 2, Amsterdam, as the site without stealth options, and
// expect Sydney to come first once the list is sorted alphabetically. New sites are best added at
// the end.
QList<ServerSiteDetails> someSites()
{
    using ServerSiteRecords::site;
    return {
        dallas(),
        site(QStringLiteral("DEU"), QStringLiteral("Frankfurt"), {.stealth = true}),
        site(QStringLiteral("NLD"), QStringLiteral("Amsterdam")),
        site(QStringLiteral("JPN"), QStringLiteral("Tokyo")),
        site(QStringLiteral("CHE"), QStringLiteral("Zurich"), {.dedicatedIp = QStringLiteral("198.51.100.20")}),
        site(QStringLiteral("GBR"), QStringLiteral("London")),
        site(QStringLiteral("CAN"), QStringLiteral("Toronto")),
        site(QStringLiteral("SWE"), QStringLiteral("Stockholm")),
        site(QStringLiteral("AUS"), QStringLiteral("Sydney")),
        site(QStringLiteral("BRA"), QStringLiteral("Sao Paulo")),
    };
}

// The flag is handed on to the state as it is; screensFollowTheBackEnd() is the one test that sets
// it.
DisconnectedState disconnected(const QList<ServerSiteDetails>& sites, bool remember = false)
{
    return DisconnectedState(nullParameters(), false, QString(), QString(), remember, ServerSiteDetailsLists(sites),
                             StealthProxyInfoList());
}

// The first message of a connection attempt. Sent to the window, it brings up the loading screen.
VpnStartupProgress initialProgress()
{
    return VpnStartupProgress(nullParameters(), QStringLiteral("Init"), VpnStartupProgress::ProgressState::Init);
}

// The time-out is in seconds, as banner() shows with 5 becoming a timer of 5000 ms, and 0 means
// that the banner stays. The id is what closing a banner remembers. The announcement part is left
// at its default.
AdvertisementMessage bannerMessage(qint64 id, const QString& text, qint64 timeout)
{
    return AdvertisementMessage(nullParameters(), AdvertisementBanner(id, text, timeout), AdvertisementAnnouncement());
}

// Stands in for the windowless front end, which keeps the front end's
// server list as the back end reports it.
class HolderFillingFrontend : public RecordingFrontend
{
public:
    void vpnDisconnectedState(const DisconnectedState& state) override
    {
        // Published before the state is recorded and before the call returns, so a front end
        // served after this one finds the list already filled when the same message reaches it.
        ServerSiteRecords::publish(state.getServerSiteDetailsLists().getAllServers());
        RecordingFrontend::vpnDisconnectedState(state);
    }
    void newConfigDownloaded(const NewConfigDownloadedMessage& message) override
    {
        // A downloaded configuration replaces the published list just as a disconnected state
        // does.
        ServerSiteRecords::publish(message.getServerSiteDetailsLists().getAllServers());
        RecordingFrontend::newConfigDownloaded(message);
    }
};

QMessageBox* openBox()
{
    // Goes through the top-level widgets because the window gives out no pointer to its boxes
    // here. A box that has been closed but not yet deleted is hidden and does not count; null
    // means that no box is open.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        if (box && box->isVisible())
            return box;
    }
    return nullptr;
}

} // namespace

class TestQmlMainWindow : public QObject
{
    Q_OBJECT

private:
    // Lives as long as the test object, since the URL handlers installed in initTestCase() point
    // to it until cleanupTestCase() takes them away.
    LinkRecorder m_links;

    // The patterns hold until the running test function ends, so a test that wants this check has
    // to call it itself, and before the window is built, to catch warnings from loading as well.
    static void failOnScreenWarnings()
    {
        // The optional slash covers both spellings, "qrc:qml/" and "qrc:/qml/".
        QTest::failOnWarning(QRegularExpression(QStringLiteral("qrc:/?qml/")));
        QTest::failOnWarning(QRegularExpression(QStringLiteral("Binding loop")));
    }

    // A window of the theme over someSites() with Dallas current, as the
    // first disconnected state leaves it; not shown yet.
    static std::unique_ptr<Rig> connectScreen(int theme)
    {
        // Written before the Rig is built, because the connect screen is already created during
        // its construction and takes its QML file from the theme.
        GuiSettings().setTheme(GuiSettings::Theme(theme));
        ServerSiteRecords::publish(someSites());
        auto rig = std::make_unique<Rig>();
        rig->window->vpnDisconnectedState(disconnected(someSites()));
        // Has to follow the site list: it picks the current site from the servers known at that
        // point, and the tests rely on that being Dallas.
        rig->controller().setDefaultCurrentServerSite();
        return rig;
    }

    // The back end's messages of an attempt that ended after the engine
    // ran: the disconnected state, then, logged in, the configuration.
    static void endAttempt(Rig& rig)
    {
        // Both messages make the screen take up its lists again, so a choice in the drawer has to
        // survive two refreshes in this order.
        rig.window->vpnDisconnectedState(disconnected(someSites()));
        rig.window->newConfigDownloaded(NewConfigDownloadedMessage(VpnFrontendMessage(nullParameters()),
                                                                   ServerSiteDetailsLists(someSites()),
                                                                   StealthProxyInfoList(), true, false, QString()));
    }

private slots:
    void initTestCase()
    {
        // Qt takes the graphics API only before the first Quick window exists, so this cannot move
        // into the single tests. The software renderer needs no graphics hardware.
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        VekWidgets widgets;
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &m_links, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &m_links, "open");
        // Local files are recorded too. connectScreenBanners() depends on it: a file link that got
        // through would show up in the list instead of passing unnoticed.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_links, "open");
    }

    void cleanupTestCase()
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    }

    void init()
    {
        // Runs before each data row as well. Theme, favourites, closed banner ids and connection
        // choices are all kept in settings, and would otherwise carry over from one row to the
        // next.
        TestSupport::clearSettings();
        UserStatistics::initEmptyUserStatistics();
        // The published list is global to the process. Emptying it makes a test that needs servers
        // publish its own.
        ServerSiteRecords::publish({});
        m_links.opened.clear();
    }

    // The switcher: six loaders in screen order, all loaded once the window
    // is on the screen, one visible.
    void switcher_data()
    {
        QTest::addColumn<int>("theme");
        QTest::addColumn<int>("minimumHeight");
        QTest::addColumn<QString>("folder");
        QTest::newRow("classic") << 1 << 578 << "classic";
        QTest::newRow("modern") << 2 << 508 << "modern";
        // Neither of the theme numbers used by the other rows, so the window has to fall back to a
        // known theme instead of looking for files that do not exist.
        QTest::newRow("unknown theme is classic") << 7 << 578 << "classic";
    }
    void switcher()
    {
        QFETCH(int, theme);
        QFETCH(int, minimumHeight);
        QFETCH(QString, folder);
        failOnScreenWarnings();
        GuiSettings().setTheme(GuiSettings::Theme(theme));
        Rig rig;
        QCOMPARE(rig.view()->status(), QQuickView::Ready);
        QCOMPARE(rig.view()->source(), QUrl(QStringLiteral("qrc:qml/main.qml")));
        QCOMPARE(rig.root()->objectName(), QStringLiteral("mainWindow"));
        QCOMPARE(rig.root()->implicitWidth() > 0 ? rig.root()->width() : 367.0, 367.0);
        // The width is common to both themes, while the minimum height differs and comes from the
        // data row.
        QCOMPARE(rig.view()->minimumSize(), QSize(367, minimumHeight));
        QCOMPARE(rig.view()->resizeMode(), QQuickView::SizeRootObjectToView);

        const QStringList names = {"connectScreenLoader",  "serverListScreenLoader", "loadingScreenLoader",
                                   "loginScreenLoader",    "statusScreenLoader",     "firstPageLoginScreenLoader"};
        const QStringList screens = {"ConnectScreen", "ServerList",   "LoadingScreen",
                                     "LoginScreen",   "StatusScreen", "FirstPageLoginScreen"};
        const QList<QQuickItem*> loaders = rig.root()->childItems();
        // The positions in this list serve as screen numbers throughout, one less than the number,
        // so another child of the root would shift them.
        QCOMPARE(loaders.size(), 6);
        QVERIFY(rig.show());
        // Polled, because the other five screens arrive while the event loop runs after the window
        // is shown.
        QTRY_COMPARE(createdScreens(rig), (QList<int>{1, 2, 3, 4, 5, 6}));
        const QString prefix = folder == QLatin1String("modern") ? QStringLiteral("Modern") : QStringLiteral("Classic");
        for (int i = 0; i < 6; ++i) {
            QCOMPARE(loaders.at(i)->objectName(), names.at(i));
            // Folder, prefix and screen name make up the address: the modern server list, for
            // example, is "qrc:qml/modern/ModernServerList.qml".
            QCOMPARE(loaders.at(i)->property("source").toUrl(),
                     QUrl(QStringLiteral("qrc:qml/%1/%2%3.qml").arg(folder, prefix, screens.at(i))));
            // 1 is the Loader's Ready status; a screen with a QML error would stay at another
            // value.
            QCOMPARE(loaders.at(i)->property("status").toInt(), 1);
            QCOMPARE(loaders.at(i)->isVisible(), i == 0);
        }
        // Switching keeps every screen loaded.
        QPointer<QObject> login = loaders.at(3)->property("item").value<QObject*>();
        // Goes through every screen and ends on the first one, so that the connect screen is seen
        // to come back as well.
        for (int n : {2, 3, 4, 5, 6, 1}) {
            rig.controller().setScreen(n);
            for (int i = 0; i < 6; ++i)
                QCOMPARE(loaders.at(i)->isVisible(), i == n - 1);
        }
        QVERIFY(login);
        QCOMPARE(loaders.at(3)->property("item").value<QObject*>(), login.data());
    }

    // The window's first frame waits for the connect screen alone; the
    // other five come after it, hidden.
    void hiddenScreensAfterFirstFrame_data()
    {
        QTest::addColumn<int>("theme");
        QTest::newRow("classic") << 1;
        QTest::newRow("modern") << 2;
    }
    void hiddenScreensAfterFirstFrame()
    {
        QFETCH(int, theme);
        failOnScreenWarnings();
        GuiSettings().setTheme(GuiSettings::Theme(theme));
        Rig rig;
        // Checked before the window is shown: building it creates the connect screen and no other.
        QCOMPARE(createdScreens(rig), QList<int>{1});
        QList<int> atFirstFrame;
        bool framed = false;
        connect(
            rig.view(), &QQuickWindow::frameSwapped, rig.view(),
            [&] {
                // The signal comes with each frame and the first one is what counts, so later
                // frames leave the list as it was.
                if (!framed)
                    atFirstFrame = createdScreens(rig);
                framed = true;
            },
            Qt::DirectConnection);
        QVERIFY(rig.show());
        QTRY_VERIFY(framed);
        QCOMPARE(atFirstFrame, QList<int>{1});
        QTRY_COMPARE(createdScreens(rig), (QList<int>{1, 2, 3, 4, 5, 6}));
        const QList<QQuickItem*> loaders = rig.root()->childItems();
        for (int i = 0; i < 6; ++i)
            QCOMPARE(loaders.at(i)->isVisible(), i == 0);
        // Loading the hidden screens must not move the current screen either.
        QCOMPARE(rig.main().getShowScreen(), 1);
    }

    // A screen asked for before its turn is created there and then, and
    // shown with what its model holds; it is the one kept afterwards.
    void earlySwitch_data()
    {
        // The screens are numbered 1 connect, 2 server list, 3 loading, 4 VPN login, 5 status and
        // 6 account login. The control is an item that has to be on view once that screen is
        // shown.
        QTest::addColumn<int>("screen");
        QTest::addColumn<QString>("control");
        QTest::newRow("server site clicked") << 2 << "listView"; // a row of the modern list
        QTest::newRow("first progress") << 3 << "disconnect";
        QTest::newRow("VPN credentials asked") << 4 << "username";
        QTest::newRow("connected") << 5 << "disconnectPicture";
        QTest::newRow("account login asked") << 6 << "username";
    }
    void earlySwitch()
    {
        QFETCH(int, screen);
        QFETCH(QString, control);
        failOnScreenWarnings();
        ServerSiteRecords::publish(someSites());
        Rig rig;
        QmlMainWindow& window = *rig.window;
        window.vpnDisconnectedState(disconnected(someSites()));
        // Each screen is reached by the event that leads to it in use, not by setting its number,
        // so the controller's own path is covered.
        switch (screen) {
        case 2:
            rig.controller().getConnectModel()->on_selectServerSite_clicked();
            break;
        case 3:
            window.vpnStartupProgress(initialProgress());
            break;
        case 5:
            window.vpnConnectionState(ConnectedState(nullParameters(), false));
            break;
        // Both login screens come from the same message: request type 0 asks for the account and
        // shows screen 6, type 1 asks for the VPN credentials and shows screen 4.
        default:
            window.vpnPasswordRequest(PasswordRequestMessage(nullParameters(), 0, QStringLiteral("p1234567"),
                                                             QStringLiteral("pw"), true,
                                                             PasswordRequestMessage::REQUEST_TYPE(screen == 6 ? 0 : 1)));
            break;
        }
        QCOMPARE(rig.main().getShowScreen(), screen);
        // No event loop has run since the message, so the screen must have been created within the
        // call, and the remaining ones must still be waiting.
        QCOMPARE(createdScreens(rig), (QList<int>{1, screen}));
        QQuickItem* loader = rig.root()->childItems().at(screen - 1);
        QPointer<QQuickItem> created = loader->property("item").value<QQuickItem*>();
        QVERIFY(created && created->isVisible());

        QVERIFY(rig.show());
        QTRY_COMPARE(createdScreens(rig), (QList<int>{1, 2, 3, 4, 5, 6}));
        // Loading the rest in the background has to leave this screen alone. A second copy would
        // lose what the user had already entered in the first.
        QCOMPARE(loader->property("item").value<QQuickItem*>(), created.data());
        QVERIFY(rig.shown(control));
        // "username" exists on both login screens; item() picks the visible one, so this reads the
        // text of the screen that was asked for.
        if (control == QLatin1String("username"))
            QCOMPARE(rig.item(control)->property("text").toString(), QStringLiteral("p1234567"));
        if (screen == 2) {
            QCOMPARE(rig.controller().getServerListModel()->getCountServerSites(), someSites().size());
            const QList<QQuickItem*> items = rig.allItems();
            // The name belongs to the rows here, so more than one visible match shows that rows
            // were built from the model and that the list is not just an empty frame.
            QVERIFY(std::count_if(items.begin(), items.end(), [](QQuickItem* it) {
                        return it->objectName() == QLatin1String("listView") && it->isVisible();
                    }) > 1);
        }
    }

    // Title, icon, menu, Command+M.
    void windowDressing()
    {
        Rig rig;
        QCOMPARE(rig.view()->title(), QStringLiteral("Halvoren"));
        QCOMPARE(rig.window->windowTitle(), QStringLiteral("Halvoren"));
        QVERIFY(!rig.view()->icon().isNull());
        QVERIFY(!rig.window->windowIcon().isNull());
        QMenuBar* bar = rig.window->menuBar();
        QCOMPARE(bar->actions().size(), 1);
        QCOMPARE(bar->actions().at(0)->text(), QStringLiteral("Halvoren"));
        QMenu* menu = bar->actions().at(0)->menu();
        QCOMPARE(menu->actions().size(), 1);
        QCOMPARE(menu->actions().at(0), rig.window->quitAction());
        QCOMPARE(rig.window->quitAction()->text(), QStringLiteral("Quit"));
        // The role lets macOS place the action in the application menu, where users look for it.
        QCOMPARE(rig.window->quitAction()->menuRole(), QAction::QuitRole);
        // The number is Qt's Control modifier, 67108864, plus 77 for the M key. On macOS Qt maps
        // that modifier to the Command key.
        QCOMPARE(rig.window->minimizeShortcut()->key()[0].toCombined(), 67108941);

        QSignalSpy detach(rig.window.get(), &QmlMainWindow::detachMe);
        rig.window->quitAction()->trigger();
        QCOMPARE(detach.size(), 1);
        // The signal carries the window itself, so that its receiver knows which one to drop.
        QCOMPARE(detach.at(0).at(0).value<QmlMainWindow*>(), rig.window.get());
        // The qualified call reads the visibility of the widget itself, which is separate from
        // that of the QML view.
        QVERIFY(!rig.window->QWidget::isVisible());
    }

    // Closing saves the geometry when asked to and asks to be dropped.
    void closingRemembersGeometry()
    {
        // Set before the first window is built; the saved geometry then has to reach the second
        // one through the settings.
        GuiSettings().setRememberWindowGeometry(true);
        {
            Rig rig;
            QVERIFY(rig.show());
            // 380 x 600 lies above the minimum size of either theme, so the view takes it without
            // enlarging it.
            rig.view()->setGeometry(40, 50, 380, 600);
            QSignalSpy detach(rig.window.get(), &QmlMainWindow::detachMe);
            // The view's close handler and the widget's close() each ask for the window to be
            // dropped, hence one signal here and two after the second call.
            QVERIFY(rig.window->closeEventQml());
            QCOMPARE(detach.size(), 1);
            rig.window->close();
            QCOMPARE(detach.size(), 2);
        }
        Rig again;
        QCOMPARE(again.view()->size(), QSize(380, 600));
    }

    // Which screen the back end's messages show, and the drawers with them.
    void screensFollowTheBackEnd()
    {
        Rig rig;
        QmlMainWindow& window = *rig.window;
        QCOMPARE(rig.main().getShowScreen(), 1);

        window.vpnConnectionState(ConnectedState(nullParameters(), false));
        QCOMPARE(rig.main().getShowScreen(), 5);
        // The end of a connection leads back to the connect screen from the status screen.
        window.vpnTerminated(VpnTerminationReport(nullParameters()));
        QCOMPARE(rig.main().getShowScreen(), 1);

        // The first progress of an attempt clears the loading screen; later ones keep it.
        QmlGuiLoadingModel* loading = rig.controller().getLoadingModel();
        // Stands for what an earlier attempt left on the screen: an old line and a raised time-out
        // warning.
        loading->addNewMessage(QStringLiteral("left over"));
        loading->setTimeoutWarning(true);
        window.vpnStartupProgress(initialProgress());
        QCOMPARE(rig.main().getShowScreen(), 3);
        // The first progress may or may not add a line of its own, so its count is taken as the
        // base for the check below. The line left over must not be in it.
        const int initLines = int(loading->getMessageList().size());
        QVERIFY(initLines <= 1);
        QCOMPARE(loading->getTimeoutWarning(), false);
        loading->addNewMessage(QStringLiteral("second"));
        // Showing the loading screen while it is already up keeps its lines, so the count grows by
        // just the one added above.
        window.showWindow(QmlMainWindow::LOADING);
        QCOMPARE(loading->getMessageList().size(), initLines + 1);
        // After a detour over another screen the same call starts afresh. Clearing therefore
        // depends on where the window comes from, not on the screen asked for.
        window.showWindow(QmlMainWindow::STATUS);
        window.showWindow(QmlMainWindow::LOADING);
        QCOMPARE(loading->getMessageList().size(), 0);

        // One below and one above the valid numbers 1 to 6; both lead to the connect screen
        // instead of an empty window.
        for (int odd : {0, 7}) {
            window.showWindow(QmlMainWindow::Window(odd));
            QCOMPARE(rig.main().getShowScreen(), 1);
        }

        // Drawers: loading by the setting, status kept on 5, connect always closed.
        QmlGuiStatusModel* status = rig.controller().getStatusModel();
        QmlGuiConnectModel* connect = rig.controller().getConnectModel();
        GuiSettings().setShowConnectingProcessDetails(false);
        rig.controller().setScreen(3);
        QCOMPARE(loading->getShowLoadingDrawer(), false);
        // The second switch goes from screen 3 to screen 3, so the setting is applied on each call
        // and not just when the screen changes.
        GuiSettings().setShowConnectingProcessDetails(true);
        rig.controller().setScreen(3);
        QCOMPARE(loading->getShowLoadingDrawer(), true);
        // Both drawers are opened by hand first, so that the switch to the status screen has one
        // to keep and one to close.
        status->setShowStatusDrawer(true);
        connect->setShowConnectDrawer(true);
        rig.controller().setScreen(5);
        QCOMPARE(status->getShowStatusDrawer(), true);
        QCOMPARE(connect->getShowConnectDrawer(), false);
        // Leaving the status screen closes its drawer, so the next visit does not start with it
        // open.
        rig.controller().setScreen(2);
        QCOMPARE(status->getShowStatusDrawer(), false);

        // Not remembering credentials, the window stays on a new attempt.
        QSignalSpy toTray(&window, &QmlMainWindow::detachMeToTray);
        window.vpnDisconnectedState(disconnected({}, true));
        window.vpnStartupProgress(initialProgress());
        QCOMPARE(toTray.size(), 0);
    }

    void credentialRequests_data()
    {
        // Type 0 is the account login and type 1 the VPN credentials. A retry count above 0 means
        // that an earlier answer was refused.
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("retry");
        QTest::addColumn<int>("screen");
        QTest::newRow("account, first") << 0 << 0 << 6;
        QTest::newRow("account, retried") << 0 << 2 << 6;
        QTest::newRow("vpn, first") << 1 << 0 << 4;
        QTest::newRow("vpn, retried") << 1 << 2 << 4;
    }
    void credentialRequests()
    {
        QFETCH(int, type);
        QFETCH(int, retry);
        QFETCH(int, screen);
        Rig rig;
        QmlGuiFirstPageLoginModel* firstPage = rig.controller().getFirstPageLoginModel();
        QmlGuiLoginModel* login = rig.controller().getLoginModel();
        // Switched on beforehand, so that the check at the end sees the request turn it off and
        // not a value that was false from the start.
        firstPage->setShowIndicator(true);
        rig.window->vpnPasswordRequest(PasswordRequestMessage(nullParameters(), retry, QStringLiteral("p1234567"),
                                                              QStringLiteral("pw"), true,
                                                              PasswordRequestMessage::REQUEST_TYPE(type)));
        QCOMPARE(rig.main().getShowScreen(), screen);
        // The two models have no common base with these properties, but use the same property
        // names. Reading them through QObject lets one set of checks serve both; the casts give
        // the conditional expression a common type.
        QObject* asked = type == 0 ? static_cast<QObject*>(firstPage) : login;
        QObject* other = type == 0 ? static_cast<QObject*>(login) : firstPage;
        QCOMPARE(asked->property("username").toString(), QStringLiteral("p1234567"));
        // Retry 0 gives false and retry 2 gives true, so a first request does not greet the user
        // with an error.
        QCOMPARE(asked->property("authFail").toBool(), retry != 0);
        QCOMPARE(asked->property("focusUserName").toBool(), true);
        // The request must fill the one model it is meant for; the other login screen stays blank.
        QCOMPARE(other->property("username").toString(), QString());
        if (type == 0)
            QCOMPARE(firstPage->isShowIndicator(), false);
    }

    // The users' actions reach the back end.
    void actionsReachTheBackEnd()
    {
        Rig rig;
        QmlMainWindowController& controller = rig.controller();
        // The signals are emitted directly in place of clicks, which tests the controller's
        // connections without depending on a theme's layout.
        emit controller.getStatusModel()->stopOpenVpn();
        emit controller.getStatusModel()->refreshPublicIp();
        emit controller.getLoadingModel()->abortConnection();
        emit controller.getLoadingModel()->skipCurrentOperation();
        emit controller.getLoginModel()->login(QStringLiteral("a"), QStringLiteral("b"), true);
        emit controller.getLoginModel()->abort();
        emit controller.getFirstPageLoginModel()->login(QStringLiteral("c"), QStringLiteral("d"), false);
        emit controller.getFirstPageLoginModel()->cancel();
        // The order follows the emits above. Giving up on the two login screens differs: the VPN
        // login stops the connection, while the account login just dismisses its page.
        QCOMPARE(rig.backend.operations(),
                 QStringList({"stopVPN", "refreshPublicIp", "abortConnection", "skipCurrentOperation", "passwordReply",
                              "stopVPN", "passwordReply", "dismissFirstLoginPage"}));
        // Entries 4 and 6 of the list are the two password replies, from the VPN login and from
        // the account login.
        const QJsonObject reply = rig.backend.calls.at(4).data;
        QCOMPARE(reply.value("username").toString(), QStringLiteral("a"));
        QCOMPARE(rig.backend.calls.at(6).data.value("username").toString(), QStringLiteral("c"));
        // Replies are told apart by id, so two of them must not share one, even though no request
        // came before them here.
        QVERIFY(rig.backend.calls.at(4).data.value("id") != rig.backend.calls.at(6).data.value("id"));

        // The tray requests of the connect screen pass through the window.
        QSignalSpy attach(rig.window.get(), &QmlMainWindow::attachTrayIcon);
        QSignalSpy rebuild(rig.window.get(), &QmlMainWindow::closeWindowAndCreateNew);
        emit controller.getConnectModel()->attachTrayIcon();
        emit controller.getConnectModel()->closeWindowAndCreateNew();
        QCOMPARE(attach.size(), 1);
        QCOMPARE(rebuild.size(), 1);
    }

    // Error boxes open without blocking and close when the back end says so.
    void errorBoxes_data()
    {
        QTest::addColumn<bool>("fatal");
        QTest::addColumn<bool>("fileLog");
        // With logging to a file the box offers a second button beside OK, which the button count
        // below checks.
        QTest::newRow("error") << false << false;
        QTest::newRow("fatal with file log") << true << true;
    }
    void errorBoxes()
    {
        QFETCH(bool, fatal);
        QFETCH(bool, fileLog);
        // Set before the window and the box exist, since it decides which buttons the box gets.
        if (fileLog)
            GuiSettings().setLogHandlerOption(*LogHandlerOption::FileHandler());
        Rig rig;
        const VpnFrontendErrorMessage message(nullParameters(), fatal, QStringLiteral("Connection failed"),
                                              QStringLiteral("The server did not answer."));
        if (fatal)
            rig.window->fatalError(message);
        else
            rig.window->error(message);
        // Looked up right after the call: the box is already visible and the call has returned, so
        // it does not hold up the caller until the user answers.
        QMessageBox* box = openBox();
        QVERIFY(box);
        QCOMPARE(box->windowTitle(), fatal ? QStringLiteral("Halvoren VPN Fatal Error") : QStringLiteral("Halvoren Error"));
        QCOMPARE(box->text(), QStringLiteral("Connection failed"));
        QCOMPARE(box->buttons().size(), fileLog ? 2 : 1);
        // The window keeps open boxes by message id; that entry is how the dismissal below finds
        // the right box.
        QCOMPARE(rig.window->registeredCount(), 1);
        Shots::save(box, fatal ? QStringLiteral("mainwindow-fatalerror") : QStringLiteral("mainwindow-error"));

        // Dismissed by the back end: the box closes and the id is dismissed once more.
        rig.window->dismissFrontendMessage(message.getId());
        // Closing goes through the event loop, so the check is repeated until the box has gone.
        QTRY_VERIFY(!openBox());
        QCOMPARE(rig.backend.operations(), QStringList({"dismissFrontendMessage"}));
        // The id travels as a JSON string; a number would read as an empty string here.
        QCOMPARE(rig.backend.calls.at(0).data.value("id").toString(), QString::number(message.getId()));
        // An id that was dismissed already and one that was never used both change nothing, and
        // above all send no further dismissal to the back end.
        rig.window->dismissFrontendMessage(message.getId());
        rig.window->dismissFrontendMessage(99999);
        QCOMPARE(rig.backend.operations().size(), 1);

        // Dismissed by the user.
        rig.window->error(message);
        QVERIFY(openBox());
        // The same message can be shown again after its dismissal, and its OK button reports to
        // the back end in the same way, which makes two calls in total.
        openBox()->button(QMessageBox::Ok)->click();
        QTRY_VERIFY(!openBox());
        QCOMPARE(rig.backend.operations().size(), 2);
    }

    // The white-label logo: at most 2300 x 600, both limits included.
    void logoSizeCheck_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("the limit") << QSize(2300, 600) << true;
        // One pixel over the limit in a single direction is enough for a refusal, so width and
        // height are checked on their own.
        QTest::newRow("too wide") << QSize(2301, 600) << false;
        QTest::newRow("too high") << QSize(2300, 601) << false;
        QTest::newRow("small") << QSize(217, 55) << true;
    }
    void logoSizeCheck()
    {
        QFETCH(QSize, size);
        QFETCH(bool, accepted);
        QPixmap picture(size);
        picture.fill(Qt::red);
        QCOMPARE(VpnFrontendWhiteLabelLogoChecker::securityCheckPixmapSize(picture), accepted);

        // The file goes where the API client keeps the downloaded logo, and it has to be there
        // before the Rig is built, because the model is asked for it right after construction.
        const QFileInfo file = HalvorenAPIClient::getWhiteLabelLogoFileInfo();
        QDir().mkpath(file.absolutePath());
        QVERIFY(picture.save(file.absoluteFilePath(), "PNG"));
        Rig rig;
        QCOMPARE(rig.main().getShowCustomLogo(), accepted);
        if (accepted)
            QCOMPARE(rig.main().getCustomLogo().size(), size);
        // Taken away again, since windows built later would find it and show it.
        QFile::remove(file.absoluteFilePath());
    }

    // The texts every screen shares.
    void sharedTexts()
    {
        // The short form keeps the version number and drops the build part after it.
        QCOMPARE(QmlMainModel::shortVersion(QStringLiteral("v4.9.0-build.337.1+di8d8389")), QStringLiteral("v4.9.0"));
        QCOMPARE(QmlMainModel::versionToolTipOf(QStringLiteral("v4.9.0-build.337.1+di8d8389")),
                 QStringLiteral("v4.9.0-build.337.1+di8d8389"));
        // The tool tip exists to show what the short form leaves out; when nothing was left out it
        // is empty, with or without the leading "v".
        QCOMPARE(QmlMainModel::versionToolTipOf(QStringLiteral("v4.9.0")), QString());
        QCOMPARE(QmlMainModel::versionToolTipOf(QStringLiteral("4.9.0")), QString());

        Rig rig;
        QmlMainModel& main = rig.main();
        // The starting text is in place although the row is hidden, so switching the row on early
        // would not show an empty line.
        QCOMPARE(main.getAdvertisementText(), QStringLiteral("No news"));
        QCOMPARE(main.isAdvertisementVisible(), false);
        // Until an update is announced the text is the bare template; updateText() covers how it
        // is filled.
        QCOMPARE(main.getUpdateText(), QmlMainModel::UPDATE_TEXT_TEMPLATE);
        QVERIFY(main.getUpdateText().contains(QStringLiteral("Get It Now!")));
        QVERIFY(main.getNextDueDateWarningText().contains(
            QStringLiteral("https://www.halvoren.example/clientarea.php?action=invoices")));
        QVERIFY(main.getNextDueDateWarningText().contains(QStringLiteral("Your invoice will be due shortly!")));
        QVERIFY(main.getNewAccountLink().startsWith(QStringLiteral("Sign Up for an Account <a href=\"https://www.halvoren.example/\"")));
        QCOMPARE(main.getHalvGreenColor(), QStringLiteral("#A1F016"));
        // Read by property name, as QML would. They must be the controller's own objects, or a
        // screen would show a model that receives no messages.
        QCOMPARE(main.property("firstPageLoginMode").value<QObject*>(), rig.controller().getFirstPageLoginModel());
        QCOMPARE(main.property("serverListModel").value<QObject*>(), rig.controller().getServerListModel());

        // Accessibility is read at every access.
        QCOMPARE(main.isAccessibility(), false);
        GuiSettings().setAccessibility(true);
        QCOMPARE(main.property("isAccessibility").toBool(), true);

        // The favourite invokables write the settings.
        main.setServerAsFavorite(QStringLiteral("USA-Dallas"));
        // A new settings object is made for the check, so the favourite must have been written to
        // the settings and not just kept in the model.
        QCOMPARE(GuiSettings().hasFavorite(QStringLiteral("USA-Dallas")), true);
        main.unsetServerAsFavorite(QStringLiteral("USA-Dallas"));
        QCOMPARE(GuiSettings().hasFavorite(QStringLiteral("USA-Dallas")), false);
    }

    // Each announced update fills a fresh copy of the text; the addresses
    // stay inside their attribute.
    void updateText()
    {
        Rig rig;
        // Emitted by the life-cycle client, which covers the connection from there to the main
        // model; the second update below goes straight to the window's method.
        emit rig.lifeCycle.updateAvailable(QStringLiteral("4.9.1"), QUrl(QStringLiteral("https://www.halvoren.example/a.dmg")),
                                           QUrl(QStringLiteral("https://www.halvoren.example/notes")));
        QCOMPARE(rig.main().isUpdateAvailable(), true);
        QVERIFY(rig.main().getUpdateText().contains(QStringLiteral("href=\"https://www.halvoren.example/a.dmg\"")));
        rig.window->onUpdateAvailable(QStringLiteral("4.9.2"), QUrl(QStringLiteral("https://www.halvoren.example/b.dmg?x=1&y=\"2\"")),
                                      QUrl());
        const QString text = rig.main().getUpdateText();
        // Had the first result been used as the template for the second, the old address would
        // still be in it.
        QVERIFY(!text.contains(QStringLiteral("a.dmg")));
        // A raw quote would end the href attribute early, so it becomes %22, and the ampersand
        // becomes &amp;. The query x=1&y="2" therefore reads x=1&amp;y=%222%22.
        QVERIFY2(text.contains(QStringLiteral("href=\"https://www.halvoren.example/b.dmg?x=1&amp;y=%222%22\"")),
                 qPrintable(text));
    }

    // The banner: hidden while announcements are, one timer, closed ids stay closed.
    void banner()
    {
        Rig rig;
        QmlMainModel& main = rig.main();
        main.setAdvertisementMessage(bannerMessage(1, QStringLiteral("First"), 0));
        QCOMPARE(main.getAdvertisementText(), QStringLiteral("First"));
        // With the settings just cleared announcements are hidden: the text is taken over, but the
        // row stays away.
        QCOMPARE(main.isAdvertisementVisible(), false);

        GuiSettings().hideAdvertisements(false);
        main.setAdvertisementMessage(bannerMessage(2, QStringLiteral("Second"), 5));
        QCOMPARE(main.isAdvertisementVisible(), true);
        QVERIFY(main.bannerTimer().isActive());
        // The message gives seconds and the timer takes milliseconds, so 5 becomes 5000.
        QCOMPARE(main.bannerTimer().interval(), 5000);
        // A later banner without a time-out is not hidden by the earlier one's.
        main.setAdvertisementMessage(bannerMessage(3, QStringLiteral("Third"), 0));
        QVERIFY(!main.bannerTimer().isActive());
        QCOMPARE(main.isAdvertisementVisible(), true);

        // "X" hides it and remembers the id; that id changes nothing later.
        main.hideAdvertisement();
        QCOMPARE(main.isAdvertisementVisible(), false);
        QVERIFY(GuiSettings().wasBannerClosed(3));
        // A new id shows up although the banner before it was closed, so closing applies to a
        // single banner and not to the row for good.
        main.setAdvertisementMessage(bannerMessage(4, QStringLiteral("Fourth"), 1));
        QCOMPARE(main.isAdvertisementVisible(), true);
        main.setAdvertisementMessage(bannerMessage(3, QStringLiteral("Third again"), 0));
        // The closed banner must leave the text, the id and the running timer of the fourth one
        // alone; the timer shows in the next check, where the row still disappears.
        QCOMPARE(main.getAdvertisementText(), QStringLiteral("Fourth"));
        QCOMPARE(main.getBannerId(), 4);
        // The fourth banner runs out after one second; the limit of five leaves room for a slow
        // machine.
        QTRY_COMPARE_WITH_TIMEOUT(main.isAdvertisementVisible(), false, 5000);

        main.setAdvertisementVisible(true);
        QCOMPARE(main.isAdvertisementVisible(), true);
        GuiSettings().hideAdvertisements(true);
        // Asking for the row does not overrule the setting, so the same call that showed it above
        // has no effect now.
        main.setAdvertisementVisible(true);
        QCOMPARE(main.isAdvertisementVisible(), false);
    }

    // A new configuration reaches both lists; the due-date row follows the login status.
    void newConfiguration()
    {
        Rig rig;
        // Published by hand before the message is sent. In the running program another front end
        // keeps this list, and here HolderFillingFrontend is not part of the Rig.
        ServerSiteRecords::publish(someSites());
        // Raised first, so that the message has something to take back; a row that was hidden from
        // the start would prove nothing.
        rig.main().setNextDueDateWarningVisible(true);
        rig.window->newConfigDownloaded(NewConfigDownloadedMessage(VpnFrontendMessage(nullParameters()),
                                                                   ServerSiteDetailsLists(someSites()),
                                                                   StealthProxyInfoList(), true, false, QString()));
        QCOMPARE(rig.controller().getServerListModel()->getCountServerSites(), someSites().size());
        // The connect screen shows a site although the user has not picked one, and the code "USA"
        // appears as the full country name.
        QCOMPARE(rig.controller().getConnectModel()->getCountryName(), QStringLiteral("United States"));
        QCOMPARE(rig.main().isNextDueDateWarningVisible(), false);
        // Differs from the first message in the second of its two flags alone, and that flag
        // brings the due-date row back.
        rig.window->newConfigDownloaded(NewConfigDownloadedMessage(VpnFrontendMessage(nullParameters()),
                                                                   ServerSiteDetailsLists(someSites()),
                                                                   StealthProxyInfoList(), true, true, QString()));
        QCOMPARE(rig.main().isNextDueDateWarningVisible(), true);
    }

    // Picking a server: the connect screen's server opens the list, a row
    // brings the site back, dismiss returns without one.
    void pickAServer_data()
    {
        QTest::addColumn<int>("theme");
        QTest::newRow("classic") << 1;
        QTest::newRow("modern") << 2;
    }
    void pickAServer()
    {
        QFETCH(int, theme);
        failOnScreenWarnings();
        const std::unique_ptr<Rig> window = connectScreen(theme);
        Rig& rig = *window;
        QVERIFY(rig.show());
        QCOMPARE(rig.item(QStringLiteral("countryName"))->property("text").toString(), QStringLiteral("United States"));

        // Modern: the left end of the box, away from the heart.
        if (theme == 2)
            QVERIFY(rig.click(QStringLiteral("serverBoxArea"), QPointF(20, 25)));
        else
            QVERIFY(rig.click(QStringLiteral("selectServer")));
        QCOMPARE(rig.main().getShowScreen(), 2);
        QmlGuiServerListModel* list = rig.controller().getServerListModel();
        // Opening the list from the connect screen marks the current site in it.
        QCOMPARE(list->getSelectedServer()->getId(), QStringLiteral("USA-Dallas"));
        QTRY_VERIFY(rig.shown(QStringLiteral("listView")));

        // Sort alphabetically through the box, as a user would.
        QQuickItem* sortBox = rig.item(QStringLiteral("sortComboBox"));
        QVERIFY(sortBox->property("enabled").toBool());
        // The argument is passed as a QVariant because functions written in QML take their untyped
        // parameters that way.
        QMetaObject::invokeMethod(sortBox, "select", Q_ARG(QVariant, 1));
        sortBox->setProperty("currentIndex", 1);
        QCOMPARE(GuiSettings().getServerSitesOrder()->getDisplayName(), QStringLiteral("Alphabetical"));
        // Australia comes before the other countries in someSites(), so Sydney leads as soon as
        // the order changes.
        QCOMPARE(static_cast<QmlGuiServer*>(list->getServerList().first())->getId(), QStringLiteral("AUS-Sydney"));

        // The heart toggles the favourite at once.
        QVERIFY(rig.click(QStringLiteral("heartArea")));
        QCOMPARE(GuiSettings().hasFavorite(QStringLiteral("AUS-Sydney")), true);

        // A click on the first row picks it and stores the filter.
        QVERIFY(rig.click(QStringLiteral("listView")));
        QCOMPARE(rig.main().getShowScreen(), 1);
        QCOMPARE(rig.controller().getConnectModel()->getCityName(), QStringLiteral("Sydney"));
        // Read from the raw key, as this is the stored form a later start of the program depends
        // on.
        QCOMPARE(QSettings().value(QStringLiteral("preferences/serversiteFilter/filterType")).toString(),
                 QStringLiteral("all"));

        rig.controller().showServerListPage(dallas());
        QCOMPARE(rig.main().getShowScreen(), 2);
        QVERIFY(rig.click(theme == 2 ? QStringLiteral("dismissArea") : QStringLiteral("dismiss")));
        QCOMPARE(rig.main().getShowScreen(), 1);
        // Dallas was handed to the list when it opened, but dismissing must not make it the
        // current site; Sydney stays.
        QCOMPARE(rig.controller().getConnectModel()->getCityName(), QStringLiteral("Sydney"));
        // Browsing, sorting, marking and picking are matters of the front end, so not one request
        // may have gone out.
        QCOMPARE(rig.backend.calls.size(), 0);
    }

    // Connect starts the VPN with the chosen site.
    void connectStarts_data()
    {
        QTest::addColumn<int>("theme");
        QTest::newRow("classic") << 1;
        QTest::newRow("modern") << 2;
    }
    void connectStarts()
    {
        QFETCH(int, theme);
        failOnScreenWarnings();
        const std::unique_ptr<Rig> window = connectScreen(theme);
        Rig& rig = *window;
        QVERIFY(rig.show());
        QVERIFY(rig.controller().getConnectModel()->isConnectEnable());
        if (theme == 2) {
            // A press in the corner of the picture, outside the disc, starts nothing.
            QVERIFY(rig.click(QStringLiteral("connectArea"), QPointF(3, 3)));
            // A request sent by mistake may arrive a moment later, so the event loop gets a little
            // time before the count is read.
            QTest::qWait(20);
            QCOMPARE(rig.backend.calls.size(), 0);
        }
        QVERIFY(rig.click(QStringLiteral("connectArea")));
        QTRY_COMPARE(rig.backend.operations(), QStringList({"startVPN"}));
        // The whole message is searched as text, so the check holds wherever in it the site is
        // placed.
        const QString sent = QString::fromUtf8(QJsonDocument(rig.backend.calls.at(0).data).toJson());
        QVERIFY2(sent.contains(QStringLiteral("USA-Dallas")), qPrintable(sent));
    }

    // The connect screen's controls follow the model.
    void connectScreenControls_data()
    {
        QTest::addColumn<int>("theme");
        QTest::newRow("classic") << 1;
        QTest::newRow("modern") << 2;
    }
    void connectScreenControls()
    {
        QFETCH(int, theme);
        failOnScreenWarnings();
        GuiSettings().setTheme(GuiSettings::Theme(theme));
        ServerSiteRecords::publish(someSites());
        Rig rig;
        rig.window->vpnDisconnectedState(disconnected(someSites()));
        rig.controller().setDefaultCurrentServerSite();
        QmlGuiConnectModel* model = rig.controller().getConnectModel();
        QVERIFY(rig.show());
        if (theme == 2) {
            // The modern theme keeps these controls in a drawer, so it has to be open before they
            // can be clicked.
            QVERIFY(rig.click(QStringLiteral("openDrawerArea")));
            QCOMPARE(model->getShowConnectDrawer(), true);
            QObject* drawer = rig.root()->findChild<QObject*>(QStringLiteral("connectDrawer"));
            QVERIFY(drawer);
            // Waits for the end of the slide; until then the controls move and a click would miss
            // them.
            QTRY_VERIFY(drawer->property("position").toReal() >= 1.0);
        }
        QQuickItem* tunnel = rig.item(QStringLiteral("tunnelTypeSelect"));
        QVERIFY(tunnel);
        QCOMPARE(tunnel->property("count").toInt(), model->getTunnelTypesCount());
        QCOMPARE(tunnel->property("currentIndex").toInt(), model->getSetIndexTunnelType());
        // With a single tunnel type there is nothing to choose, so the box is expected to be
        // disabled.
        QCOMPARE(tunnel->property("enabled").toBool(), model->getTunnelTypesCount() > 1);

        // Choose OpenVPN, as a user would.
        int openVpn = -1;
        // The entries are objects wrapped in variants, so their text is read as a property. The
        // position found serves as the index in the box as well, since both follow the same list.
        const QVariantList types = model->getTunnelTypeList();
        for (int i = 0; i < types.size(); ++i) {
            if (types.at(i).value<QObject*>()->property("text").toString().contains(QStringLiteral("OpenVPN")))
                openVpn = i;
        }
        QVERIFY(openVpn >= 0);
        tunnel->setProperty("currentIndex", openVpn);
        // Changing currentIndex from code does not emit "activated", which a combo box sends for a
        // user's choice. It is therefore emitted by hand, so that the screen passes the choice on
        // to the model.
        QMetaObject::invokeMethod(tunnel, "activated", Q_ARG(int, openVpn));
        QTRY_VERIFY(model->isEnableOpenVpnConfigWidget());
        QVERIFY(rig.shown(QStringLiteral("portSelect")));
        QCOMPARE(rig.item(QStringLiteral("portSelect"))->property("displayText").toString(), model->getSetPortOpenVpnAt());
        QCOMPARE(rig.item(QStringLiteral("cipherSelect"))->property("displayText").toString(),
                 model->getCipherTextOpenVpn243());
        // The port box of WireGuard must give way once OpenVPN is chosen.
        QVERIFY(!rig.shown(QStringLiteral("wireguardPort")));

        // Ticking one stealth option unticks another, through the model.
        if (model->isStunnelEnabled() && model->isShadowsocksEnabled()) {
            QVERIFY(rig.click(QStringLiteral("stunnelCheck")));
            QCOMPARE(model->isCheckedSTunnelOpenVpn243(), true);
            QVERIFY(rig.click(QStringLiteral("shadowsocksCheck")));
            QCOMPARE(model->isCheckedShadowSocksOpenVpn243(), true);
            QCOMPARE(model->isCheckedSTunnelOpenVpn243(), false);
            // The box on the screen is checked apart from the model: a click changes the box
            // itself, so it has to keep following the model after that.
            QCOMPARE(rig.item(QStringLiteral("stunnelCheck"))->property("checked").toBool(), false);
        }

        // The login-status dialog opens over the screen until its button.
        model->setLoginStatusError(QStringLiteral("The configuration could not be downloaded."));
        model->showLoginStatusError(true);
        QTRY_VERIFY(rig.shown(QStringLiteral("loginStatusButton")));
        QVERIFY(rig.click(QStringLiteral("loginStatusButtonArea")));
        QTRY_VERIFY(!rig.shown(QStringLiteral("loginStatusButton")));
    }

    // A stealth option ticked in the drawer as a user ticks it stays ticked
    // through every refresh while the boxes can carry it, and each Connect
    // sends it: the messages of an ended attempt (the disconnected state,
    // then the configuration message), another cipher, the settings dialog,
    // the server list. A protocol or a site that cannot carry it shows it
    // unticked and sends none.
    void stealthChoiceKept_data()
    {
        QTest::addColumn<int>("theme");
        QTest::addColumn<QString>("check");
        QTest::addColumn<int>("mode");
        // Two themes with three options each give six rows. The mode is stored as an int, because
        // the preferences read back from the request are compared as numbers.
        for (int theme : {1, 2}) {
            const char* name = theme == 2 ? "modern" : "classic";
            QTest::addRow("%s shadowsocks", name)
                << theme << "shadowsocksCheck" << int(ConnectionParameterInterface::SECURETUNNEL_SHADOWSOCKS);
            QTest::addRow("%s stunnel", name)
                << theme << "stunnelCheck" << int(ConnectionParameterInterface::SECURETUNNEL_STUNNEL);
            QTest::addRow("%s websocket tunnel", name)
                << theme << "wsstunnelCheck" << int(ConnectionParameterInterface::SECURETUNNEL_WSSTUNNEL);
        }
    }
    void stealthChoiceKept()
    {
        QFETCH(int, theme);
        QFETCH(QString, check);
        QFETCH(int, mode);
        failOnScreenWarnings();
        const std::unique_ptr<Rig> window = connectScreen(theme);
        Rig& rig = *window;
        QVERIFY(rig.show());
        QmlGuiConnectModel* model = rig.controller().getConnectModel();
        const bool shadowsocks = check == QLatin1String("shadowsocksCheck");
        const bool wsTunnel = check == QLatin1String("wsstunnelCheck");
        // The port box of the option and the port the user picks in it.
        const QString portBox = shadowsocks ? QStringLiteral("shadowSocksPort") : QStringLiteral("wsstunnelPort");
        const int port = shadowsocks ? 8388 : 8459;

        // The check box of the screen, also while the drawer holding it is
        // closed.
        const auto ticked = [&] {
            // A box that cannot be found counts as unticked, so a renamed item makes the checks
            // for a kept option fail.
            auto* box = rig.root()->findChild<QQuickItem*>(check);
            return box && box->property("checked").toBool();
        };
        // What the screen shows; and, with `press`, what the next Connect
        // sends.
        const auto keeps = [&](const char* after, bool kept, bool press) {
            // A failing QVERIFY2 inside a lambda leaves the lambda and not the test function; the
            // calls below go through STEP(). The text names the step that lost the choice.
            QVERIFY2(ticked() == kept, after);
            if (!press)
                return;
            const QSharedPointer<ConnectionPreferences> sent = rig.pressConnect();
            QVERIFY2(sent, after);
            // An option that was not kept has to arrive as mode 0, so a box that merely looks
            // unticked while the request still carries the tunnel is caught.
            QVERIFY2(int(sent->getSecureTunnelMode()) == (kept ? mode : 0),
                     qPrintable(QStringLiteral("%1: mode %2").arg(after).arg(int(sent->getSecureTunnelMode()))));
            if (kept && shadowsocks)
                QVERIFY2(sent->getShadowSocksPort() == port, after);
            if (kept && wsTunnel)
                QVERIFY2(sent->getWsTunnelPort() == port, after);
            // The option was ticked on TCP with port 443. A refresh that keeps the tick but falls
            // back to another protocol or port would be just as wrong.
            if (kept)
                QVERIFY2(sent->getConnectVia() == *ConnectVia::TCP() && sent->getOpenVpnPorts() == QList<int> {443},
                         after);
        };
        const auto tick = [&] {
            // The protocol and the port come first, since the options are offered for TCP and not
            // for UDP; ticking before that would click a disabled box.
            QVERIFY(rig.pick(QStringLiteral("protocolSelect"), QStringLiteral("TCP")));
            QVERIFY(rig.pick(QStringLiteral("portSelect"), QStringLiteral("443 ( SHA256 )")));
            QVERIFY(rig.clickSetting(check));
            // click() also returns true for a box that ignores it, so the tick itself is checked.
            QVERIFY(ticked());
        };

        QVERIFY(rig.drawer(true));
        QVERIFY(rig.pick(QStringLiteral("tunnelTypeSelect"), QStringLiteral("OpenVPN")));
        STEP(tick());
        if (shadowsocks || wsTunnel)
            QVERIFY(rig.pick(portBox, QString::number(port)));
        // The starting point for the later steps: the choice is sent once before anything
        // refreshes the screen.
        STEP(keeps("the first Connect", true, true));

        // The attempt ends after the engine ran.
        rig.window->vpnStartupProgress(initialProgress());
        // The attempt must really reach the loading screen, so that its end brings a full return
        // to the connect screen.
        QCOMPARE(rig.main().getShowScreen(), 3);
        endAttempt(rig);
        QCOMPARE(rig.main().getShowScreen(), 1);
        STEP(keeps("the ended attempt", true, true));

        QVERIFY(rig.drawer(true));
        QVERIFY(rig.pick(QStringLiteral("cipherSelect"), QStringLiteral("CHACHA20-POLY1305")));
        // No press of Connect here, so nothing is saved in between and the tick has to live
        // through the next refresh in the screen's own state.
        STEP(keeps("another cipher", true, false));
        // Choosing the entry already shown refills the lists as well, without a real change to go
        // with it.
        QVERIFY(rig.pick(QStringLiteral("cipherSelect"), QStringLiteral("CHACHA20-POLY1305")));
        STEP(keeps("the shown cipher again", true, true));

        {
            // Set up before the click, since the dialog may already have been answered by the time
            // click() returns.
            ModalDialogAnswerer answerer;
            answerer.closeFromFrame();
            QVERIFY(rig.click(theme == 2 ? QStringLiteral("settingsGearArea") : QStringLiteral("settingsLinkArea")));
            QVERIFY(answerer.waitForAnswered(1));
            // Makes sure that it was the settings dialog that opened, and not some other box in
            // its place.
            QCOMPARE(answerer.seen().at(0).className, QStringLiteral("SettingsDialog"));
        }
        STEP(keeps("the settings dialog", true, false));
        // In the modern theme the point lies at the left end of the box, away from the heart; the
        // negative point of the classic theme means the centre.
        QVERIFY(rig.click(theme == 2 ? QStringLiteral("serverBoxArea") : QStringLiteral("selectServer"),
                          theme == 2 ? QPointF(20, 25) : QPointF(-1, -1)));
        QCOMPARE(rig.main().getShowScreen(), 2);
        QTRY_VERIFY(rig.shown(QStringLiteral("listView")));
        QVERIFY(rig.click(theme == 2 ? QStringLiteral("dismissArea") : QStringLiteral("dismiss")));
        QCOMPARE(rig.main().getShowScreen(), 1);
        STEP(keeps("the server list dismissed", true, false));
        // The list's choice of the same site, as its row sends it.
        rig.controller().showServerListPage(dallas());
        rig.controller().onServerSiteSelected(dallas(), GuiServerFilter());
        STEP(keeps("the same site from the server list", true, true));

        // UDP carries none of the three here.
        QVERIFY(rig.drawer(true));
        QVERIFY(rig.pick(QStringLiteral("protocolSelect"), QStringLiteral("UDP")));
        // Switching to UDP unticks the option and the request carries none, although it was ticked
        // up to this moment.
        STEP(keeps("UDP", false, true));
        // Not one of the three may be left set in the model, which would bring it back with the
        // next refresh.
        QVERIFY(!model->isCheckedSTunnelOpenVpn243() && !model->isCheckedShadowSocksOpenVpn243()
                && !model->isCheckedWsstunnel());

        // Ticked again on TCP, then a site without stealth options.
        QVERIFY(rig.drawer(true));
        // The switch to UDP took the tick away, so it has to be set again before the next case can
        // show that the site removes it.
        STEP(tick());
        // Amsterdam is built without stealth options, so here it is the site, and not the
        // protocol, that cannot carry the choice.
        rig.controller().onServerSiteSelected(someSites().at(2), GuiServerFilter());
        QCOMPARE(model->getCityName(), QStringLiteral("Amsterdam"));
        STEP(keeps("a site without it", false, true));
    }

    // Over UDP shadowsocks is not offered (ss-local relays no UDP, see
    // e2e_tst_stealthtunnels): its box is disabled with the reason as its
    // tool tip, its port hidden, and neither a click nor the redraws of an
    // ended attempt tick it.
    void shadowsocksNotOfferedOverUdp_data()
    {
        QTest::addColumn<int>("theme");
        QTest::newRow("classic") << 1;
        QTest::newRow("modern") << 2;
    }
    void shadowsocksNotOfferedOverUdp()
    {
        QFETCH(int, theme);
        failOnScreenWarnings();
        const std::unique_ptr<Rig> window = connectScreen(theme);
        Rig& rig = *window;
        QVERIFY(rig.show());
        // Covers one state from all sides: the box, its tool tip, its port, a click on it and the
        // request. It runs once after UDP is picked and once after an ended attempt, which must
        // not offer the option again.
        const auto notOffered = [&](const char* when) {
            QVERIFY(rig.drawer(true));
            QQuickItem* check = rig.item(QStringLiteral("shadowsocksCheck"));
            QVERIFY2(check && rig.shown(QStringLiteral("shadowsocksCheck")), when);
            QVERIFY2(!check->isEnabled() && !check->property("checked").toBool(), when);
            // The tool tip is an attached property, which property() does not reach. QQmlProperty
            // resolves it with the imports of the box's own QML context.
            QVERIFY2(QQmlProperty(check, QStringLiteral("ToolTip.text"), qmlContext(check)).read().toString()
                         == QLatin1String("ShadowSocks not available with this configuration"),
                     when);
            QVERIFY2(!rig.shown(QStringLiteral("shadowSocksPort"))
                         && !rig.shown(QStringLiteral("shadowSocksPortLabel")),
                     when);
            // The click is delivered and click() returns true, even though the box is disabled;
            // the next line shows that it had no effect.
            QVERIFY(rig.clickSetting(QStringLiteral("shadowsocksCheck")));
            QVERIFY2(!check->property("checked").toBool(), when);
            const QSharedPointer<ConnectionPreferences> sent = rig.pressConnect();
            QVERIFY2(sent && sent->getConnectVia() == *ConnectVia::UDP(), when);
            QVERIFY2(sent->getSecureTunnelMode() == ConnectionParameterInterface::SECURETUNNEL_NONE, when);
        };
        QVERIFY(rig.drawer(true));
        QVERIFY(rig.pick(QStringLiteral("tunnelTypeSelect"), QStringLiteral("OpenVPN")));
        QVERIFY(rig.pick(QStringLiteral("protocolSelect"), QStringLiteral("TCP")));
        // Under TCP the port box is on view, so its absence under UDP is a result of the switch
        // and not of a wrong name.
        QVERIFY(rig.shown(QStringLiteral("shadowSocksPort")));
        QVERIFY(rig.pick(QStringLiteral("protocolSelect"), QStringLiteral("UDP")));
        STEP(notOffered("UDP picked"));
        rig.window->vpnStartupProgress(initialProgress());
        endAttempt(rig);
        STEP(notOffered("the ended attempt"));
    }

    // A site chosen in the list that lacks the tunnel type or the protocol
    // on the screen: the drawer shows what the site offers, and the next
    // Connect sends what the drawer shows.
    void drawerShowsWhatIsSent_data()
    {
        QTest::addColumn<int>("theme");
        QTest::addColumn<QString>("tunnel");
        QTest::addColumn<QString>("protocol");
        for (int theme : {1, 2}) {
            const char* name = theme == 2 ? "modern" : "classic";
            // Two ways to leave the screen with something Amsterdam lacks: the first row has a
            // fitting tunnel type with an unknown protocol, the second has a tunnel type the site
            // does not offer at all.
            QTest::addRow("%s OpenVPN over UDP", name) << theme << "OpenVPN" << "UDP";
            QTest::addRow("%s OpenConnect", name) << theme << "OpenConnect" << "TCP";
        }
    }
    void drawerShowsWhatIsSent()
    {
        QFETCH(int, theme);
        QFETCH(QString, tunnel);
        QFETCH(QString, protocol);
        failOnScreenWarnings();
        const std::unique_ptr<Rig> window = connectScreen(theme);
        Rig& rig = *window;
        QVERIFY(rig.show());
        QVERIFY(rig.drawer(true));
        QVERIFY(rig.pick(QStringLiteral("tunnelTypeSelect"), tunnel));
        // Each tunnel type has a protocol box of its own, so the name depends on the row.
        QVERIFY(rig.pick(tunnel == QLatin1String("OpenVPN") ? QStringLiteral("protocolSelect")
                                                             : QStringLiteral("openConnectProtocolSelect"),
                         protocol));
        // Amsterdam: OpenVPN over TCP 443 and WireGuard.
        rig.controller().onServerSiteSelected(someSites().at(2), GuiServerFilter());
        QVERIFY(rig.drawer(true));
        // Takes the displayed text and not the index, because the text is what the user relies on
        // when pressing Connect.
        const auto shown = [&](const char* box) {
            return rig.item(QLatin1String(box))->property("displayText").toString();
        };
        QCOMPARE(shown("tunnelTypeSelect"), QStringLiteral("OpenVPN"));
        QVERIFY(rig.shown(QStringLiteral("protocolSelect")));
        QCOMPARE(shown("protocolSelect"), QStringLiteral("TCP"));
        // The entry shows more than the number, as in "443 ( SHA256 )", so just its start is
        // compared.
        QVERIFY2(shown("portSelect").startsWith(QLatin1String("443")), qPrintable(shown("portSelect")));
        const QSharedPointer<ConnectionPreferences> sent = rig.pressConnect();
        QVERIFY(sent);
        // The same values as in the drawer above, now taken from the request; a mismatch would
        // mean that the screen promised something else.
        QCOMPARE(sent->getTunnelType(), *TunnelType::OPENVPN243());
        QCOMPARE(sent->getServerSite().getId(), QStringLiteral("NLD-Amsterdam"));
        QCOMPARE(sent->getConnectVia(), *ConnectVia::TCP());
        QCOMPARE(sent->getOpenVpnPorts(), QList<int> {443});
    }

    // While the drawer's lists are refilled (here by choosing the shown
    // cipher again), the model hears of no entry the boxes pass: its tunnel
    // type, protocol and port stay the user's from the first list change to
    // the last.
    void boxesReportOnlyChoices_data()
    {
        QTest::addColumn<int>("theme");
        QTest::newRow("classic") << 1;
        QTest::newRow("modern") << 2;
    }
    void boxesReportOnlyChoices()
    {
        QFETCH(int, theme);
        failOnScreenWarnings();
        const std::unique_ptr<Rig> window = connectScreen(theme);
        Rig& rig = *window;
        QVERIFY(rig.show());
        QmlGuiConnectModel* model = rig.controller().getConnectModel();
        QVERIFY(rig.drawer(true));
        QVERIFY(rig.pick(QStringLiteral("tunnelTypeSelect"), QStringLiteral("OpenVPN")));
        QVERIFY(rig.pick(QStringLiteral("protocolSelect"), QStringLiteral("TCP")));
        // Not the first entry, which the boxes pass on their way.
        const QString port = QStringLiteral("443 ( SHA256 )");
        QVERIFY(rig.pick(QStringLiteral("portSelect"), port));
        // Confirms that the model has taken the port before the watching starts, or the comparison
        // at the end would rest on a wrong value.
        QCOMPARE(model->getComboBoxConfigOpenVpn243Port().getDisplayPort(), port);

        // What the model holds after the screens have taken each change.
        QStringList seen;
        // Notes the tunnel type, protocol and port as a single text, such as "OpenVPN TCP 443 (
        // SHA256 )", so a wrong value that lasts for just one signal is still caught.
        const auto look = [&] {
            seen << QStringLiteral("%1 %2 %3").arg(model->getTunnelTypeSelected()->getName(),
                                                   model->getConnectViaProtocolVpn243()->getName(),
                                                   model->getComboBoxConfigOpenVpn243Port().getDisplayPort());
        };
        // Qt calls the receivers of a signal in the order they were connected. The screen
        // connected when it was built, so its boxes have already reacted when these run.
        const QList<QMetaObject::Connection> watches = {
            QObject::connect(model, &QmlGuiConnectModel::tunnelTypeListChanged, look),
            QObject::connect(model, &QmlGuiConnectModel::openVpnProtocolListChanged, look),
            QObject::connect(model, &QmlGuiConnectModel::openVpnPortListChanged, look),
            QObject::connect(model, &QmlGuiConnectModel::cipherOpenVpnListChanged, look),
        };
        QVERIFY(rig.pick(QStringLiteral("cipherSelect"), model->getCipherTextOpenVpn243()));
        // Stops the notes here, since the lambda writes to local variables and the window still
        // lives while the results are compared.
        for (const QMetaObject::Connection& watch : watches)
            QObject::disconnect(watch);
        // At least five notes from four signals. Without this check a refresh that emitted nothing
        // would pass with an empty list.
        QVERIFY(seen.size() > 4);
        const QString chosen = QStringLiteral("OpenVPN TCP ") + port;
        // The expected list is the chosen text repeated once per note, so a single odd value makes
        // the comparison fail and shows at which note.
        QCOMPARE(seen, QStringList(seen.size(), chosen));
    }

    // The banners of the connect screen and their links; only https opens.
    void connectScreenBanners_data()
    {
        QTest::addColumn<int>("theme");
        QTest::newRow("classic") << 1;
        QTest::newRow("modern") << 2;
    }
    void connectScreenBanners()
    {
        QFETCH(int, theme);
        failOnScreenWarnings();
        GuiSettings().setTheme(GuiSettings::Theme(theme));
        // Announcements are hidden by default, and the banner would not be drawn at all.
        GuiSettings().hideAdvertisements(false);
        ServerSiteRecords::publish(someSites());
        Rig rig;
        rig.window->vpnDisconnectedState(disconnected(someSites()));
        rig.controller().setDefaultCurrentServerSite();
        QVERIFY(rig.show());
        // The banner's text comes with a link of its own, here to a local program, to show that
        // such a link is not followed.
        rig.main().setAdvertisementMessage(bannerMessage(5, QStringLiteral("<a href=\"file:///Applications/Calculator.app\" style=\"color:white\">Faster</a> "
                                     "servers in Zurich!"),
                   0));
        rig.main().setNextDueDateWarningVisible(true);
        rig.controller().showUpdate(QStringLiteral("4.9.1"), QUrl(QStringLiteral("https://www.halvoren.example/get")), QUrl());
        QVERIFY(rig.shown(QStringLiteral("advertisementRow")));
        QVERIFY(rig.shown(QStringLiteral("updateRow")));
        QVERIFY(rig.shown(QStringLiteral("dueDateRow")));
        // With all three rows showing at once the screen is at its fullest, which is when
        // something would be pushed over the edge.
        const QStringList outside = rig.outside();
        QVERIFY2(outside.isEmpty(), qPrintable(outside.join(QLatin1Char('\n'))));

        QQuickItem* update = rig.item(QStringLiteral("updateRow"));
        // Fifty to the right of the centre is where the link in the centred text lies; a click on
        // plain text would open nothing.
        QVERIFY(rig.click(QStringLiteral("updateRow"), QPointF(update->width() / 2 + 50, update->height() / 2)));
        QCOMPARE(m_links.opened, QList<QUrl>({QUrl(QStringLiteral("https://www.halvoren.example/get"))}));
        QQuickItem* ad = rig.item(QStringLiteral("advertisementRow"));
        QVERIFY(rig.click(QStringLiteral("advertisementRow"), QPointF(ad->width() / 2 - 70, ad->height() / 2)));
        // The list still holds the update's address alone. A file link handed to the system would
        // have been recorded, as that scheme has a handler here too.
        QCOMPARE(m_links.opened.size(), 1);

        QVERIFY(rig.click(QStringLiteral("advertisementCloseArea")));
        QVERIFY(!rig.shown(QStringLiteral("advertisementRow")));
        // Closing the row with its cross stores the id, so the same banner stays away later.
        QVERIFY(GuiSettings().wasBannerClosed(5));
    }

    // With accessibility on (always the classic theme), a shown screen
    // takes the keyboard focus to its first control.
    void classicAccessibilityFocus()
    {
        failOnScreenWarnings();
        // Set to modern on purpose, so that the classic screen in the check below can come from
        // the accessibility setting alone.
        GuiSettings().setTheme(GuiSettings::MODERN_THEME);
        GuiSettings().setAccessibility(true);
        ServerSiteRecords::publish(someSites());
        Rig rig;
        QCOMPARE(rig.main().getConnectScreenSrcUrl(), QmlMainModel::CLASSIC_CONNECT_SCREEN);
        rig.window->vpnDisconnectedState(disconnected(someSites()));
        // Asked for before it was created, a screen takes the focus as well.
        rig.window->vpnStartupProgress(initialProgress());
        QVERIFY(rig.show());
        // Polled, because the focus arrives after the window has become active. The item is looked
        // up anew on each try.
        QTRY_VERIFY(rig.item(QStringLiteral("cancelButton"))->hasActiveFocus());
        // Two further switches show that the focus moves with the screen each time and not just on
        // the first one.
        rig.controller().showServerListPage(dallas());
        QTRY_VERIFY(rig.item(QStringLiteral("sortComboBox"))->hasActiveFocus());
        rig.controller().showConnectPage();
        QTRY_VERIFY(rig.item(QStringLiteral("status"))->hasActiveFocus());
    }

    // Over the real back end in-process, joined as the runnable joins them:
    // its first messages ask for the account login with the shipped
    // configuration's servers, and the user's answer reaches it.
    void overTheRealBackEnd()
    {
        failOnScreenWarnings();
        // Declared in the order of dependence and destroyed in reverse, so the back end goes
        // before the window, and the window before the dispatchers it refers to.
        NeutralOsAbstraction os;
        DnsStack dnsStack(os);
        QNetworkAccessManager network;
        LifeCycleClient lifeCycle(&network, "Halvoren", SemVer("1.0.0"), QmlWindowRig::NOWHERE, "salt", QString());
        WebConfigSource webConfig(&network, "Halvoren", SemVer("1.0.0"), QmlWindowRig::NOWHERE + "config.txt");
        WhatIsMyIp whatIsMyIp(&network, "Halvoren", SemVer("1.0.0"), QmlWindowRig::NOWHERE);
        HalvorenAPIClient api(QmlWindowRig::NOWHERE, &network, "Halvoren", "1.0.0");
        VpnFrontendDispatcher frontends;
        VpnBackendDispatcher backends;
        // The windowless front end that fills the list holder comes first.
        frontends.add(QSharedPointer<VpnFrontend>(new HolderFillingFrontend));
        // Window and back end need each other. Both therefore get a dispatcher by reference, which
        // is filled once the other side exists: the window joins the front ends before the back
        // end is built, as that one starts sending messages.
        QmlMainWindow window(os, *UserStatistics::getUserStatistics(), backends, api, lifeCycle, PUBLIC_IP_PAGE,
                             CHANGE_PASSWORD_PAGE);
        // The empty deleter keeps the shared pointer from deleting an object that lives on the
        // stack; the back end below is added in the same way.
        frontends.add(QSharedPointer<VpnFrontend>(&window, [](VpnFrontend*) {}));
        VpnBackendImpl backend(os, dnsStack, frontends, &network, lifeCycle, false, webConfig, whatIsMyIp,
                               QSharedPointer<HandlerList>(new HandlerList), [] {}, [] {}, api);
        backends.add(QSharedPointer<VpnBackend>(&backend, [](VpnBackend*) {}));

        QmlMainWindowController& controller = *window.controller();
        QTRY_COMPARE(controller.getShowScreen(), 6);
        QCOMPARE(controller.getFirstPageLoginModel()->isShowIndicator(), false);
        // The count comes from the back end itself, so the test does not depend on how many
        // servers the shipped configuration lists.
        const int shipped = VpnBackendImpl::getServerSiteDetailsLists().size();
        QVERIFY(shipped > 0);
        QCOMPARE(controller.getServerListModel()->getCountServerSites(), shipped);
        // Opened with an empty site: the list has to cope with having nothing to mark, and still
        // show all servers.
        controller.showServerListPage(ServerSiteDetails());
        QCOMPARE(controller.getShowScreen(), 2);
        QCOMPARE(controller.getServerListModel()->getCountServerSites(), shipped);
        QVERIFY(!controller.getConnectModel()->getCountryName().isEmpty());

        // The user declines to log in now; the back end takes it.
        emit controller.getFirstPageLoginModel()->cancel();
        // Gives the back end's answer time to come through the event loop while everything is
        // still alive.
        QTest::qWait(50);
        // Lets go of the front ends before the local objects are destroyed, so that a message sent
        // during the teardown does not reach a window that is going away.
        frontends.clear();
    }

    // The screens of this window as a user sees them, for `make shots`.
    void shots_data()
    {
        QTest::addColumn<int>("theme");
        QTest::newRow("classic") << 1;
        QTest::newRow("modern") << 2;
    }
    void shots()
    {
        QFETCH(int, theme);
        failOnScreenWarnings();
        GuiSettings().setTheme(GuiSettings::Theme(theme));
        GuiSettings().hideAdvertisements(false);
        ServerSiteRecords::publish(someSites());
        // Marked before the window is built, so that the server list is drawn with one heart
        // filled.
        GuiSettings().setHasFavorite(QStringLiteral("NLD-Amsterdam"));
        Rig rig;
        rig.window->vpnDisconnectedState(disconnected(someSites()));
        rig.controller().setDefaultCurrentServerSite();
        QVERIFY(rig.show());
        const QString prefix = theme == 2 ? QStringLiteral("screen-Modern") : QStringLiteral("screen-Classic");
        QStringList outside = rig.outside();
        // The pictures are for the eye; this check is what makes the test fail when an item leaves
        // the window.
        QVERIFY2(outside.isEmpty(), qPrintable(outside.join(QLatin1Char('\n'))));
        Shots::save(rig.grab(), prefix + "ConnectScreen");

        QmlGuiConnectModel* connect = rig.controller().getConnectModel();
        if (theme == 2) {
            // Opened through the model and not by a click, as the picture and not the control is
            // the point here.
            connect->setShowConnectDrawer(true);
            QObject* drawer = rig.root()->findChild<QObject*>(QStringLiteral("connectDrawer"));
            QTRY_VERIFY(drawer->property("position").toReal() >= 1.0);
            Shots::save(rig.grab(), prefix + "ConnectScreen-drawer");
            connect->setShowConnectDrawer(false);
            QTRY_VERIFY(drawer->property("position").toReal() <= 0.0);
            // The drawer stays visible, above the window, until its exit
            // transition has ended; a busy machine sees that moment.
            QTRY_VERIFY(!drawer->property("visible").toBool());
        }
        rig.main().setAdvertisementMessage(bannerMessage(9, QStringLiteral("Faster servers in Zurich!"), 0));
        rig.main().setNextDueDateWarningVisible(true);
        rig.controller().showUpdate(QStringLiteral("4.9.1"), QUrl(QStringLiteral("https://www.halvoren.example/get")), QUrl());
        // Checked again now that three rows have been added to the screen.
        outside = rig.outside();
        QVERIFY2(outside.isEmpty(), qPrintable(outside.join(QLatin1Char('\n'))));
        Shots::save(rig.grab(), prefix + "ConnectScreen-banners");
        connect->setLoginStatusError(QStringLiteral("The configuration could not be downloaded."));
        connect->showLoginStatusError(true);
        QTRY_VERIFY(rig.shown(QStringLiteral("loginStatusButton")));
        Shots::save(rig.grab(), prefix + "ConnectScreen-loginstatus");
        connect->showLoginStatusError(false);
        // The next pictures must not have the dialog fading out over them.
        QTRY_VERIFY(!rig.shown(QStringLiteral("loginStatusButton")));
        // The three rows are cleared one by one before the next screen is opened.
        rig.main().hideAdvertisement();
        rig.main().setNextDueDateWarningVisible(false);
        rig.main().setUpdateAvailable(false);

        rig.controller().showServerListPage(dallas());
        QTRY_VERIFY(rig.shown(QStringLiteral("listView")));
        outside = rig.outside();
        QVERIFY2(outside.isEmpty(), qPrintable(outside.join(QLatin1Char('\n'))));
        Shots::save(rig.grab(), prefix + "ServerList");
        QQuickItem* sortBox = rig.item(QStringLiteral("sortComboBox"));
        QObject* popup = sortBox->property("popup").value<QObject*>();
        QMetaObject::invokeMethod(popup, "open");
        // Waits until the list has fully opened, so that the picture does not catch it halfway.
        QTRY_VERIFY(popup->property("opened").toBool());
        Shots::save(rig.grab(), prefix + "ServerList-sortbox");
        QMetaObject::invokeMethod(popup, "close");
    }
};

// The moc file is included below because the classes with Q_OBJECT are defined in this source file
// and not in a header.
HALVOREN_TEST_MAIN(TestQmlMainWindow)
#include "tst_qmlmainwindow.moc"
