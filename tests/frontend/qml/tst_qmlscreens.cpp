/*
 * Loads the QML screens one at a time into a real window, drives them through their models, mouse
 * and keyboard, and checks the resulting items, signals and opened links. A test picks a Screen by
 * its index in screens(), builds a Host around it, fills the models before or after show(), and
 * then uses the Host helpers to find, click and measure items by object name. The models push
 * changes into the QML bindings, and clicks come back as model signals caught by QSignalSpy. Links
 * go to one LinkRecorder shared by the tests and emptied before each of them. A Host must have
 * shown successfully before its items are looked up, because the lookup starts from the loaded
 * root object.
 */
#include "fixtures/quickitems.h"
#include "fixtures/shots.h"
#include "frontend/controllers/vpnfrontendlogincontroller.h"
#include "frontend/qml/qmlguifirstpageloginmodel.h"
#include "frontend/qml/qmlguiloadingmessage.h"
#include "frontend/qml/qmlguiloadingmodel.h"
#include "frontend/qml/qmlguiloginmodel.h"
#include "frontend/qml/qmlguistatusmodel.h"
#include "frontend/qml/qmlimagecustom.h"
#include "frontend/qml/qmlservicelink.h"
#include "frontend/widgets/vekwidgets.h"
#include "support/testsupport.h"

#include <QDesktopServices>
#include <QFontDatabase>
#include <QPixmap>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSGRendererInterface>
#include <QSignalSpy>
#include <QtTest>

// The loading, status, login and first-page login screens of both themes,
// loaded from the resources as the main window loads them, over a stand-in
// of the main model that carries the real screen models.

namespace {

// What the screens read of the main model.
class MainModelStandIn : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString version MEMBER version NOTIFY changed)
    Q_PROPERTY(QString versionToolTip MEMBER versionToolTip NOTIFY changed)
    Q_PROPERTY(bool showCustomLogo MEMBER showCustomLogo NOTIFY changed)
    Q_PROPERTY(QPixmap customLogo READ getCustomLogo WRITE setCustomLogo NOTIFY changed)
    Q_PROPERTY(bool nextDueDateWarningVisible MEMBER nextDueDateWarningVisible NOTIFY changed)
    Q_PROPERTY(QString nextDueDateWarningText MEMBER nextDueDateWarningText NOTIFY changed)
    Q_PROPERTY(bool updateAvailable MEMBER updateAvailable NOTIFY changed)
    Q_PROPERTY(QString updateText MEMBER updateText NOTIFY changed)
    Q_PROPERTY(bool advertisementVisible MEMBER advertisementVisible NOTIFY changed)
    Q_PROPERTY(QString advertisementText MEMBER advertisementText NOTIFY changed)
    Q_PROPERTY(QString newAccountLink MEMBER newAccountLink NOTIFY changed)
    Q_PROPERTY(QString halvGreenColor MEMBER halvGreenColor CONSTANT)
    Q_PROPERTY(bool isAccessibility MEMBER isAccessibility NOTIFY changed)
    Q_PROPERTY(int showScreen MEMBER showScreen NOTIFY changed)
    Q_PROPERTY(QmlGuiLoadingModel* loadingModel MEMBER loadingModel CONSTANT)
    Q_PROPERTY(QmlGuiStatusModel* statusModel MEMBER statusModel NOTIFY statusModelChanged)
    Q_PROPERTY(QmlGuiLoginModel* loginModel MEMBER loginModel CONSTANT)
    Q_PROPERTY(QmlGuiFirstPageLoginModel* firstPageLoginMode MEMBER firstPageLoginModel CONSTANT)

public:
    QString version = QStringLiteral("v4.9.0");
    QString versionToolTip = QStringLiteral("v4.9.0-build.337.1+di8d8389");
    bool showCustomLogo = false;
    QPixmap customLogo;
    bool nextDueDateWarningVisible = false;
    QString nextDueDateWarningText = QStringLiteral(
        "<center>Your invoice will be due shortly!<br><a href=\"https://account.halvoren.example/"
        "clientarea.php?action=invoices\" style=\"color:white;\">Pay now</a>  to prevent any interruption!</center>");
    bool updateAvailable = false;
    QString updateText = QStringLiteral("<html><head/><body>\n<center>\nUpdate available Now.\n<a "
                                        "href=\"https://www.halvoren.example/download\" style=\"color:white;\" >Get It "
                                        "Now!</a>\n</center>\n</body></html>");
    bool advertisementVisible = false;
    QString advertisementText = QStringLiteral("No news");
    QString newAccountLink = QStringLiteral(
        "Sign Up for an Account <a href=\"https://www.halvoren.example/\" style=\"border-bottom: 2px solid "
        "#000000; color: #ffffff;\">here!</a>");
    QString halvGreenColor = QStringLiteral("#A1F016");
    bool isAccessibility = false;
    // Compared by the screens with their own number. The Host overwrites it with Screen::number,
    // so 1 belongs to none of the screens listed in screens().
    int showScreen = 1;
    // The three CONSTANT model pointers are not watched by bindings, so they must be set before
    // the QML is loaded. The object does not own any of the four models.
    QmlGuiLoadingModel* loadingModel = nullptr;
    QmlGuiStatusModel* statusModel = nullptr;
    QmlGuiLoginModel* loginModel = nullptr;
    QmlGuiFirstPageLoginModel* firstPageLoginModel = nullptr;
    int hiddenAdvertisements = 0;

    QPixmap getCustomLogo() const { return customLogo; }
    // Emits on each call, even for the same picture, since nothing is compared here.
    void setCustomLogo(const QPixmap& logo)
    {
        customLogo = logo;
        emit changed();
    }

    // Called from QML. Writing the member directly sends no signal, so changed() is emitted by
    // hand; without it the banner would stay visible.
    Q_INVOKABLE void hideAdvertisement()
    {
        ++hiddenAdvertisements;
        advertisementVisible = false;
        emit changed();
    }
    // Goes through the property system, so that a changed value also emits its NOTIFY signal and
    // the bindings follow; assigning the member alone would leave the screen as it was.
    // setProperty() returns false for a name that is not declared, which turns a misspelt name
    // into a test failure. QVERIFY leaves only this function, so the calling test runs on after
    // such a failure.
    void set(const char* name, const QVariant& value)
    {
        QVERIFY(setProperty(name, value));
    }

signals:
    // Shared by nearly all properties: one change makes the bindings on the others evaluate again
    // too.
    void changed();
    void statusModelChanged();
};

// Takes the links the screens hand to the system instead of a browser.
class LinkRecorder : public QObject
{
    Q_OBJECT

public:
    // In the order of opening. init() empties it, so a test can compare the size with its own
    // number of clicks.
    QList<QUrl> opened;

public slots:
    // QDesktopServices invokes this by its name as a string, so it must stay a slot named open
    // that takes one QUrl.
    void open(const QUrl& url) { opened.append(url); }
};

// Given to the status model and also put into the link that fillStatus() sets, so the opened
// address can be compared with the same constant.
const QString PUBLIC_IP_PAGE = QStringLiteral("https://www.halvoren.example/whats-my-ip.php");
const QString CHANGE_PASSWORD_PAGE = QStringLiteral("https://account.halvoren.example/clientarea.php?action=changepw");

// The screens and what each needs.
struct Screen
{
    // Relative resource address; its file name also gives the name of the data row and of the
    // screenshots.
    QString url;
    // The value of showScreen that selects this screen. Both themes of a screen share it, so tests
    // branch on it without regard to the theme.
    int number;
    bool modern;
    // Items that must exist after loading with filled models, whether they are visible or not.
    QStringList objectNames;
};

// The names messageRect, messageLabel and fontAwesome belong to the rows of the message list, so
// they are found only after fillLoading() has added messages.
QStringList loadingNames(bool modern)
{
    QStringList names = {"loadingWidget", "version", "country", "city", "status", "stealthIcon", "stealthLabel",
                         "sslInfoIcon", "sslInfoLabel", "obsTCPIcon", "obsTCPLabel", "HalvorenProgressMessageGUI",
                         "messageRect", "messageLabel", "fontAwesome", "timeoutWarning", "skip", "disconnect"};
    if (modern)
        names << "fastatus" << "flag" << "closeDrawerIcon" << "closeDrawerText";
    return names;
}

QStringList statusNames(bool modern)
{
    QStringList names = {"statusWidget", "version", "country", "city", "status", "fastatus",
                         "tunnelTypeNameLabel", "tunnelTypeName", "connectedForLabel", "connectedFor",
                         "protocolLabel", "protocol", "cipherLabel", "cipher", "hmacWidget", "hmacLabel", "hmac",
                         "pfsLabel", "pfsAndTlsVersion", "localIpLabel", "localIp", "remoteIpLabel", "remoteIp",
                         "dnsInfoLabel", "dnsName", "pinServerIP", "fasent", "sent", "fareceived", "received",
                         "stealthIcon", "sslInfoIcon", "obsTCPIcon"};
    if (modern)
        names << "disconnect" << "closeDrawerStatusScreen" << "closeDrawerStatusScreenText" << "dnsInfoRow";
    else
        names << "favoriteLabel";
    return names;
}

// Seven names are common, two more come with the classic theme and two with the kind of login. The
// classic login therefore has 7 + 2 + 2 = 11 names, the modern first page 7 + 2 = 9.
QStringList loginNames(bool modern, bool firstPage)
{
    QStringList names = {"loginWidget", "authFailed", "username", "password", "forgotPassLink", "login",
                         "signUpLabel"};
    if (!modern)
        names << "usernameLabel" << "passwordLabel";
    if (firstPage)
        names << "buttonDismiss" << "buttonCancel";
    else
        names << "rememberCredentials" << "rememberCredentialsText";
    return names;
}

// The order is a contract: tests address the entries by fixed index, 0 and 1 for loading, 2 and 3
// for status, 4 and 5 for login, 6 and 7 for the first page, with classic on the even index and
// modern on the odd one. New entries belong at the end, or the numbers in the _data functions have
// to change as well.
QList<Screen> screens()
{
    return {
        {"qrc:qml/classic/ClassicLoadingScreen.qml", 3, false, loadingNames(false)},
        {"qrc:qml/modern/ModernLoadingScreen.qml", 3, true, loadingNames(true)},
        {"qrc:qml/classic/ClassicStatusScreen.qml", 5, false, statusNames(false)},
        {"qrc:qml/modern/ModernStatusScreen.qml", 5, true, statusNames(true)},
        {"qrc:qml/classic/ClassicLoginScreen.qml", 4, false, loginNames(false, false)},
        {"qrc:qml/modern/ModernLoginScreen.qml", 4, true, loginNames(true, false)},
        {"qrc:qml/classic/ClassicFirstPageLoginScreen.qml", 6, false, loginNames(false, true)},
        {"qrc:qml/modern/ModernFirstPageLoginScreen.qml", 6, true, loginNames(true, true)},
    };
}

// One screen in a window of the theme's minimum size, over fresh models.
// The view goes before the models it binds.
class Host
{
public:
    // The order of the steps matters. The models and the context property have to be in place
    // before setSource(), because the bindings are evaluated while the file loads and would
    // otherwise find no qmlMainModel. Plain assignment to the members is enough here, since
    // nothing is bound yet.
    explicit Host(const Screen& screen)
        : status(PUBLIC_IP_PAGE)
        , login(CHANGE_PASSWORD_PAGE)
        , firstPage(CHANGE_PASSWORD_PAGE)
        , view(new QQuickView)
    {
        main.loadingModel = &loading;
        main.statusModel = &status;
        main.loginModel = &login;
        main.firstPageLoginModel = &firstPage;
        main.showScreen = screen.number;
        // The root item follows the window size, so outside() can measure the layout against the
        // window.
        view->setResizeMode(QQuickView::SizeRootObjectToView);
        view->rootContext()->setContextProperty(QStringLiteral("qmlMainModel"), &main);
        view->resize(367, screen.modern ? 508 : 578);
        // A file from the resources loads synchronously: the view is either ready or has errors
        // when the constructor returns, and show() reports which.
        view->setSource(QUrl(screen.url));
    }
    // The body of a destructor runs before the members are destroyed, so the bindings are gone
    // while the models they read still exist. Making the view a plain member or dropping this
    // delete would change that order or leak the window.
    ~Host() { delete view; }

    // Returns false with the QML errors logged when loading failed, or when the window was not
    // exposed and activated in time. Activation is needed besides exposure, because an item has
    // active focus only in the active window and the tests check that.
    bool show()
    {
        if (view->status() != QQuickView::Ready) {
            qWarning() << view->errors();
            return false;
        }
        view->show();
        view->requestActivate();
        return QTest::qWaitForWindowExposed(view) && QTest::qWaitForWindowActive(view);
    }

    // Null when loading failed, so allItems() and the functions built on it may be called only
    // after show() has succeeded.
    QQuickItem* root() const { return view->rootObject(); }

    // Every item of the screen: by the visual tree (delegates, open popups)
    // and by the object tree (closed popups).
    QList<QQuickItem*> allItems() const
    {
        // An item that is in both trees is taken once. Tests count rows through items(), and a
        // duplicate would give ten rows where there are five.
        QList<QQuickItem*> found = QuickItems::belowInVisualTree(view->contentItem());
        for (QQuickItem* it : root()->findChildren<QQuickItem*>()) {
            if (!found.contains(it))
                found.append(it);
        }
        return found;
    }
    QList<QQuickItem*> items(const QString& name) const
    {
        // Keeps the order of allItems(), which the colour check of the loading lines depends on.
        // No frame is drawn here, so the result shows the tree exactly as it is at the call.
        QList<QQuickItem*> named;
        for (QQuickItem* it : allItems()) {
            if (it->objectName() == name)
                named.append(it);
        }
        return named;
    }
    // The first match when a name occurs several times, as in list rows, and null when there is
    // none, because value() returns a default for an index out of range.
    QQuickItem* item(const QString& name) const { return items(name).value(0); }

    // Lays out and draws what changed, as the next frame would.
    void settle() { view->grabWindow(); }

    // Whether the item and all its parents are visible and it has a size.
    bool shown(const QString& name)
    {
        // A change made just before the call takes part in layout only with a frame; without it
        // the sizes could still be the old ones.
        settle();
        const QQuickItem* it = item(name);
        // isVisible() already includes the parents, but the opacity is the item's own, and the
        // position does not count: an item scrolled out of view is still reported as shown.
        return it && it->isVisible() && it->width() > 0 && it->height() > 0 && it->opacity() > 0;
    }

    // Presses the middle of the item, or a point relative to its top left.
    bool click(const QString& name, QPointF at = QPointF(-1, -1))
    {
        // Brings the geometry up to date, or the press could land where the item was before the
        // last change.
        settle();
        QQuickItem* target = item(name);
        if (!target || !target->isVisible())
            return false;
        // A negative x stands for the middle; y alone is not looked at. For an item of 40 by 20
        // the point becomes (20, 10), while a given (8, 8) is used as it is.
        if (at.x() < 0)
            at = QPointF(target->width() / 2, target->height() / 2);
        // The event goes to the window at this point, not to the item, so whatever lies on top
        // there receives it. The signal spies in the tests show whether the right area reacted.
        const QPoint point = target->mapToScene(at).toPoint();
        // Lets areas that react to hovering see the pointer arrive before the press.
        QTest::mouseMove(view, point);
        QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, point);
        return true;
    }

    // Waits for the drawer to have slid in completely.
    bool drawerOpened(const QString& name)
    {
        // A drawer is a popup and not an item, so item() cannot find it and the search goes
        // through the object tree. Its position runs from 0 for closed to 1 for fully open. A
        // missing drawer gives false at once, a stuck one after five seconds.
        QObject* drawer = root()->findChild<QObject*>(name);
        return drawer && QTest::qWaitFor([drawer] { return drawer->property("position").toReal() >= 1.0; }, 5000);
    }

    static bool clippedByAncestor(const QQuickItem* it)
    {
        // Starts at the parent: the item's own clipping does not count, which keeps a clipping
        // view itself among the items that are checked.
        for (const QQuickItem* up = it->parentItem(); up; up = up->parentItem()) {
            if (up->clip())
                return true;
        }
        return false;
    }

    // The visible items that reach beyond the window, drawn cut off.
    QStringList outside()
    {
        // Drawers still sliding in lie partly above the window.
        for (QObject* popup : root()->findChildren<QObject*>()) {
            // The drawer's class is private to Qt, hence the test by class name. The result of the
            // wait is dropped: a drawer that never arrives is measured where it stands and shows
            // up in the list.
            if (popup->inherits("QQuickDrawer") && popup->property("visible").toBool())
                (void)QTest::qWaitFor([popup] { return popup->property("position").toReal() >= 1.0; }, 5000);
        }
        settle();
        // Built after settle() in scene coordinates, the same system the item rectangles are
        // mapped to below.
        const QRectF window(QPointF(0, 0), view->size());
        QStringList found;
        for (QQuickItem* it : allItems()) {
            // An item with zero size or full transparency draws nothing, so it may lie anywhere.
            if (!it->isVisible() || it->opacity() <= 0 || it->width() <= 0 || it->height() <= 0)
                continue;
            // Mouse areas draw nothing; what scrolls inside a clipping view
            // is cut on purpose, and the view itself is checked.
            if (it->inherits("QQuickMouseArea") || clippedByAncestor(it))
                continue;
            const QRectF rect = it->mapRectToScene(QRectF(0, 0, it->width(), it->height()));
            // Half a pixel is allowed for rounding. With a window 367 wide, a right edge at 367.5
            // passes and one at 367.6 is reported.
            const bool across = rect.left() < window.left() - 0.5 || rect.right() > window.right() + 0.5;
            const bool down = rect.top() < window.top() - 0.5 || rect.bottom() > window.bottom() + 0.5;
            if (across || down) {
                QString text;
                // The text names class, object name and rectangle, so a failure can be traced to
                // the item from the test log alone.
                QDebug(&text) << it->metaObject()->className() << it->objectName() << rect;
                found.append(text);
            }
        }
        return found;
    }

    // Draws a frame as settle() does and also returns the picture; some tests call it just for the
    // frame.
    QImage grab() { return view->grabWindow(); }

    // The models are public so that tests can change them directly, as the controllers would, and
    // watch the screen follow.
    MainModelStandIn main;
    QmlGuiLoadingModel loading;
    QmlGuiStatusModel status;
    QmlGuiLoginModel login;
    QmlGuiFirstPageLoginModel firstPage;
    // Owned and deleted in the destructor, ahead of the members above.
    QQuickView* view;
};

// Types into the item that has the keyboard focus.
void type(QWindow* window, const QString& text)
{
    // Works for Latin-1 text only: another character would turn into 0 and be sent as that. A
    // click or a focus request has to come first, since the keys follow the focus.
    for (const QChar c : text)
        QTest::keyClick(window, c.toLatin1());
}

QString shotName(const Screen& screen, const QString& state)
{
    // For ClassicLoadingScreen.qml and the state "banners", the four characters of ".qml" are cut
    // off and the result is screen-ClassicLoadingScreen-banners. An empty state leaves out the
    // last dash as well.
    QString file = QUrl(screen.url).fileName();
    file.chop(4);
    return QStringLiteral("screen-") + file + (state.isEmpty() ? QString() : QLatin1Char('-') + state);
}

// Produces five lines with the outcomes success, success, skipped, success and running. The
// setLast functions act on the newest line, so each outcome has to be set before the next line is
// added. loadingLinesFollowTheModel() checks the five rows and their colours, and
// manyLoadingLines() counts on top of them.
void fillLoading(QmlGuiLoadingModel& model)
{
    model.setFlag(QStringLiteral(":/images/flag_de.png"));
    model.setCountry(QStringLiteral("Germany"));
    model.setCity(QStringLiteral("Frankfurt"));
    model.setFavorite(true);
    model.showSSLInfo(true);
    // Starts from an empty list, so the number of lines stays five whatever was in the model.
    model.clearLoadingMessage();
    model.addNewMessage(QStringLiteral("Checking preconditions"));
    model.setLastLoadingMessageSuccess();
    model.addNewMessage(QStringLiteral("Discovering default route"));
    model.setLastLoadingMessageSuccess();
    model.addNewMessage(QStringLiteral("Resolving VPN server IP address"));
    model.setLastLoadingMessageSkipped();
    model.addNewMessage(QStringLiteral("Preparing OpenVPN"));
    // Takes this line through the running state before it succeeds, so the test also covers an
    // icon that changes from one to the other.
    model.setLastLoadingMessageOnGoing(QStringLiteral("Preparing OpenVPN"));
    model.setLastLoadingMessageSuccess();
    model.addNewMessage(QStringLiteral("Starting OpenVPN"));
    model.setLastLoadingMessageOnGoing(QStringLiteral("Please wait while OpenVPN is starting"));
    model.setProgressMessage(QStringLiteral("Starting"));
    model.setTextTimeOutWarning(
        QStringLiteral("Connecting to Halvoren is taking unusually long, please check your firewall!"));
    model.showTimeOutWarning();
    model.enableSkipping();
}

void fillStatus(QmlGuiStatusModel& model)
{
    model.setFlag(QStringLiteral(":/images/flag_nl.png"));
    model.setFlagSvg(QStringLiteral(":/images/flag_nl.svg"));
    model.setCountry(QStringLiteral("Netherlands"));
    model.setCity(QStringLiteral("Amsterdam"));
    // Off at the start: the click on the heart in statusScreenClicks() has to turn it on.
    model.setUpFavorite(false);
    model.setTunnelTypeName(QStringLiteral("OpenVPN"));
    model.setTextConnectedFor(QStringLiteral("01:02:03"));
    model.setTextProtocol(QStringLiteral("UDP"));
    model.setTextCipher(QStringLiteral("AES-256-GCM"));
    model.showHmacWidget();
    model.setTextHmac(QStringLiteral("SHA512"));
    model.setTextPfsAndTlsLabel(QStringLiteral("PFS / TLS"));
    model.setTextPfsAndTlsVersion(QStringLiteral("Yes / TLSv1.3"));
    model.setToolTipPfsAndTlsVersion(QStringLiteral("TLS_AES_256_GCM_SHA384"));
    model.setTextLocalIp(QStringLiteral("10.14.0.6"));
    model.setTextRemoteIpLabel(QStringLiteral("Remote IP"));
    model.setTextRemoteIp(QStringLiteral("203.0.113.25"));
    // The pin needs both calls to be visible, and it begins unchecked so that a click can be seen
    // to check it.
    model.showPinServerIp();
    model.setEnablePinServerIp(true);
    model.setPinServerIp(false);
    model.setDnsName(QStringLiteral("10.14.0.1"));
    model.setTextStatus(QStringLiteral("CONNECTED"));
    model.setStatusColor(QStringLiteral("#55ce33"));
    model.setIconColorFastatus(QStringLiteral("#55ce33"));
    // A real link in the text, so that a click on the label goes through the same path as in the
    // program.
    model.setTextPublicIp(QStringLiteral("<a href=\"%1\" style=\"color: #FFFFFF\">Verified</a>").arg(PUBLIC_IP_PAGE));
    model.setToolTipPublicIp(QStringLiteral("Verified"));
    model.setTextSent(QStringLiteral("1.500 MiB"));
    model.setTextReceived(QStringLiteral("12.250 MiB"));
}

} // namespace

// Qt Test runs the private slots: initTestCase() once, init() before every function and data row,
// and a function ending in _data to supply the rows for the function of the same name.
class TestQmlScreens : public QObject
{
    Q_OBJECT

private:
    // Registered by address as the URL handler, so it has to live until cleanupTestCase() has
    // removed the registration.
    LinkRecorder m_links;

    // The patterns last only for the running test function, so each test that wants them calls
    // this itself, before it builds the Host; otherwise warnings given while loading would be
    // missed. The optional slash matches both spellings, qrc:qml/ and qrc:/qml/.
    static void failOnScreenWarnings()
    {
        // Any warning about our files: bindings, types, pictures, loops.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("qrc:/?qml/")));
        // Catches loops whatever file the message names.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("Binding loop")));
    }

    // A row carries just the index, and the test fetches the Screen from screens() again. The file
    // names serve as row names and differ between all entries.
    static void addScreens()
    {
        QTest::addColumn<int>("index");
        const QList<Screen> all = screens();
        for (int i = 0; i < all.size(); ++i)
            QTest::newRow(qPrintable(QUrl(all.at(i).url).fileName())) << i;
    }

private slots:
    void initTestCase()
    {
        // Has to come before the first window is created, since the backend cannot be changed
        // afterwards. The software renderer needs no graphics hardware.
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        // The next check expects the FontAwesome family to be known once this object has been
        // built. The screens draw icons with that font.
        VekWidgets widgets;
        QVERIFY(QFontDatabase::families().contains(QStringLiteral("FontAwesome")));
        // Registration holds for the whole process, so once is enough for the engines of all later
        // views, but it must precede the first screen that imports VekCustom.
        qmlRegisterType<QmlImageCustom>("VekCustom", 1, 0, "QmlImageCustom");
        QmlServiceLink::registerType();
        // No browser in a test: the links come here.
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &m_links, "open");
        // Plain http and file links are caught as well, so a link that should have been refused
        // would appear in the recorder instead of leaving the process unnoticed.
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &m_links, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_links, "open");
    }

    void cleanupTestCase()
    {
        // Drops the registrations while m_links still exists.
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    }

    // Runs before each data row too, so links opened by the classic row are not counted in the
    // modern one.
    void init() { m_links.opened.clear(); }

    void loadsCleanly_data() { addScreens(); }
    void loadsCleanly()
    {
        QFETCH(int, index);
        const Screen screen = screens().at(index);
        failOnScreenWarnings();
        Host host(screen);
        // Both models are filled whatever the screen is, before the window shows, because the rows
        // of the message list exist only with messages in the model.
        fillLoading(host.loading);
        fillStatus(host.status);
        QVERIFY(host.show());

        for (const QString& name : screen.objectNames)
            QVERIFY2(host.item(name), qPrintable(QStringLiteral("no item named ") + name));
        // Every picture of the file is found, shown or not.
        int pictures = 0;
        for (QQuickItem* item : host.allItems()) {
            // The common base of Qt's picture items, reached by name because the class is private.
            if (!item->inherits("QQuickImageBase"))
                continue;
            ++pictures;
            const QUrl source = item->property("source").toUrl();
            // Status 1 is Ready, and the retry leaves time for pictures that load in the
            // background. An item without a source stays at 0 and fails too, so each picture item
            // needs a source at this point.
            QTRY_VERIFY2(item->property("status").toInt() == 1, qPrintable(source.toString()));
        }
        // Without this the loop would also pass if it had found no picture at all.
        QVERIFY(pictures > 0);

        QStringList outside = host.outside();
        QVERIFY2(outside.isEmpty(), qPrintable(outside.join(QLatin1Char('\n'))));

        // The banners with their links, the custom logo in place of ours.
        host.main.set("nextDueDateWarningVisible", true);
        host.main.set("updateAvailable", true);
        host.main.set("advertisementVisible", true);
        host.main.set("advertisementText", QStringLiteral("Faster servers in Zurich!"));
        // Wider than the window, 434 against 367, so the logo fits only if the screen scales it
        // down; the second call of outside() would report it otherwise.
        QPixmap logo(434, 110);
        logo.fill(QColor("#ff4d6d"));
        // The picture goes in before the flag that shows it, so the logo item has something to
        // draw as soon as it appears.
        host.main.set("customLogo", logo);
        host.main.set("showCustomLogo", true);
        QVERIFY(!host.shown(QStringLiteral("logo")));
        QVERIFY(host.shown(QStringLiteral("customLogo")));
        QVERIFY(host.shown(QStringLiteral("updateRow")));
        // With all three banners the details and lines scroll.
        outside = host.outside();
        QVERIFY2(outside.isEmpty(), qPrintable(outside.join(QLatin1Char('\n'))));
        Shots::save(host.grab(), shotName(screen, QStringLiteral("banners")));
    }

    void loadingScreenClicks_data()
    {
        QTest::addColumn<int>("index");
        QTest::newRow("classic") << 0;
        QTest::newRow("modern") << 1;
    }
    void loadingScreenClicks()
    {
        QFETCH(int, index);
        const Screen screen = screens().at(index);
        failOnScreenWarnings();
        Host host(screen);
        // Keeps the drawer shut, so the first clicks reach the main part of the modern screen.
        host.loading.setShowLoadingDrawer(false);
        QVERIFY(host.show());
        QSignalSpy abort(&host.loading, &QmlGuiLoadingModel::abortConnection);
        QSignalSpy skip(&host.loading, &QmlGuiLoadingModel::skipCurrentOperation);

        // The classic screen has no drawer: cancel and skip lie on the screen itself, and its part
        // of the test ends here.
        if (!screen.modern) {
            QVERIFY(!host.shown(QStringLiteral("skip")));
            QVERIFY(host.click(QStringLiteral("cancelArea")));
            QCOMPARE(abort.size(), 1);
            host.loading.enableSkipping();
            QVERIFY(host.click(QStringLiteral("skipArea")));
            QCOMPARE(skip.size(), 1);
            return;
        }

        // Only the disc of the picture counts.
        QVERIFY(host.click(QStringLiteral("disconnectArea"), QPointF(8, 8)));
        // The point (8, 8) lies in the corner of the square around the disc. With a side of 100,
        // for example, it is about 59 from the centre, more than the radius of 50.
        QCOMPARE(abort.size(), 0);
        QVERIFY(host.click(QStringLiteral("disconnectArea")));
        QCOMPARE(abort.size(), 1);

        // The heart sets the flag itself, then tells the controller.
        QVERIFY(host.click(QStringLiteral("favoriteArea")));
        QCOMPARE(host.loading.hasFavorite(), true);
        QCOMPARE(host.item(QStringLiteral("favorite"))->property("source").toUrl(),
                 QUrl(QStringLiteral("qrc:images/activeHeart.svg")));
        // A second click takes the flag back, which shows that the area toggles and does not
        // merely set.
        QVERIFY(host.click(QStringLiteral("favoriteArea")));
        QCOMPARE(host.loading.hasFavorite(), false);

        // The drawer, with the Continue button while skipping is allowed.
        QVERIFY(!host.shown(QStringLiteral("closeDrawerText")));
        QVERIFY(host.click(QStringLiteral("infoArea")));
        // The flag changes with the click, but the drawer slides in afterwards, hence the separate
        // wait before its contents are checked or clicked.
        QCOMPARE(host.loading.getShowLoadingDrawer(), true);
        QVERIFY(host.drawerOpened(QStringLiteral("loadingDrawer")));
        QVERIFY(host.shown(QStringLiteral("closeDrawerText")));
        // An open drawer alone is not enough: the button waits for enableSkipping().
        QVERIFY(!host.shown(QStringLiteral("skip")));
        host.loading.enableSkipping();
        QTRY_VERIFY(host.shown(QStringLiteral("skip")));
        QVERIFY(host.click(QStringLiteral("skipArea")));
        QCOMPARE(skip.size(), 1);
        QVERIFY(host.click(QStringLiteral("closeDrawerTextArea")));
        QCOMPARE(host.loading.getShowLoadingDrawer(), false);
        // Retried because the drawer needs time to slide out, although the flag is already false.
        QTRY_VERIFY(!host.shown(QStringLiteral("closeDrawerText")));

        // The drawer stays shut while another screen is shown.
        host.main.set("showScreen", 5);
        // The wish to open is stored in the model while 5, the status screen, is the current one.
        host.loading.setShowLoadingDrawer(true);
        // That something does not happen cannot be waited for, so a drawer opening wrongly gets 50
        // ms to start before the check.
        QTest::qWait(50);
        QVERIFY(!host.shown(QStringLiteral("closeDrawerText")));
        // Nobody sets the drawer flag again: the return to 3 alone opens the drawer, so it has to
        // depend on both values.
        host.main.set("showScreen", 3);
        QVERIFY(host.drawerOpened(QStringLiteral("loadingDrawer")));
    }

    // Each change of the list rebuilds the rows, also when the lines it
    // showed were deleted.
    void loadingLinesFollowTheModel()
    {
        failOnScreenWarnings();
        Host host(screens().at(0));
        QVERIFY(host.show());
        // The baseline: without messages there are no rows, so the five counted next come from the
        // model.
        QCOMPARE(host.items(QStringLiteral("messageRect")).size(), 0);
        fillLoading(host.loading);
        // Compared without a retry, so the rows have to exist as soon as the model has signalled.
        QCOMPARE(host.items(QStringLiteral("messageRect")).size(), 5);
        const QList<QQuickItem*> icons = host.items(QStringLiteral("fontAwesome"));
        QStringList colours;
        for (QQuickItem* icon : icons)
            colours << icon->property("color").value<QColor>().name();
        // Green stands for success, orange for skipped and grey for running, in the order of
        // fillLoading(). The fourth line was running first and must have turned green.
        QCOMPARE(colours, QStringList({"#008000", "#008000", "#ffa500", "#008000", "#6e7275"}));
        QVERIFY(host.shown(QStringLiteral("timeoutWarning")));

        host.loading.clearLoadingMessage();
        // Draws a frame over the emptied list, which would bring out a row still reading a deleted
        // line. The count is then retried because QML may remove old rows a little later.
        host.grab();
        QTRY_COMPARE(host.items(QStringLiteral("messageRect")).size(), 0);
        host.loading.addNewMessage(QStringLiteral("Checking preconditions"));
        host.grab();
        QTRY_COMPARE(host.items(QStringLiteral("messageLabel")).size(), 1);
        QCOMPARE(host.item(QStringLiteral("messageLabel"))->property("text").toString(),
                 QStringLiteral("Checking preconditions"));
    }

    // A long attempt: the lines scroll and the newest stays in view.
    void manyLoadingLines_data()
    {
        QTest::addColumn<int>("index");
        QTest::newRow("classic") << 0;
        QTest::newRow("modern") << 1;
    }
    void manyLoadingLines()
    {
        QFETCH(int, index);
        const Screen screen = screens().at(index);
        failOnScreenWarnings();
        Host host(screen);
        fillLoading(host.loading);
        host.loading.showStealthIcon();
        host.loading.showObsTCPInfo(true);
        // Each round finishes the line before it and adds a new one: the first completes "Starting
        // OpenVPN", the last leaves "Step 9" running.
        for (int step = 1; step <= 9; ++step) {
            host.loading.setLastLoadingMessageSuccess();
            host.loading.addNewMessage(QStringLiteral("Step %1").arg(step));
            host.loading.setLastLoadingMessageOnGoing(QStringLiteral("tip"));
        }
        // The banner and the extra icons above take height away from the list, which makes
        // scrolling necessary.
        host.main.set("updateAvailable", true);
        QVERIFY(host.show());
        // This also draws a frame, which the positions read below rely on.
        const QStringList outside = host.outside();
        QVERIFY2(outside.isEmpty(), qPrintable(outside.join(QLatin1Char('\n'))));
        QQuickItem* lines = host.item(QStringLiteral("progressLines"));
        // The list and its last label are both mapped to the scene, so their rectangles can be
        // compared directly.
        const QRectF view = lines->mapRectToScene(QRectF(0, 0, lines->width(), lines->height()));
        const QList<QQuickItem*> labels = host.items(QStringLiteral("messageLabel"));
        // Five lines from fillLoading() and nine steps.
        QCOMPARE(labels.size(), 14);
        QQuickItem* last = nullptr;
        for (QQuickItem* label : labels) {
            // Found by its text, so the check does not depend on the order in which the rows are
            // found.
            if (label->property("text").toString() == QLatin1String("Step 9"))
                last = label;
        }
        QVERIFY(last);
        const QRectF shown = last->mapRectToScene(QRectF(0, 0, last->width(), last->height()));
        QVERIFY2(view.contains(shown), qPrintable(QStringLiteral("last line at %1, view ends at %2")
                                                      .arg(shown.bottom())
                                                      .arg(view.bottom())));
        Shots::save(host.grab(), shotName(screen, QStringLiteral("long")));
    }

    void detailRowsInOrder_data()
    {
        QTest::addColumn<int>("index");
        QTest::newRow("classic") << 2;
        QTest::newRow("modern") << 3;
    }
    void detailRowsInOrder()
    {
        QFETCH(int, index);
        const Screen screen = screens().at(index);
        Host host(screen);
        fillStatus(host.status);
        // Set before showing, so that the drawer opens together with the modern screen, where the
        // rows are read.
        host.status.setShowStatusDrawer(true);
        QVERIFY(host.show());
        // While the drawer slides, the rows still move and their positions would mean little.
        if (screen.modern)
            QVERIFY(host.drawerOpened(QStringLiteral("statusDrawer")));
        // Written without the common ending: "cipher" is looked up as cipherLabel.
        QStringList rows = {"tunnelTypeName", "connectedFor", "protocol", "cipher", "hmac", "pfs", "localIp",
                            "remoteIp", "dnsInfo"};
        if (!screen.modern)
            rows << "favorite";
        // Below any valid position, so a first row at y = 0 is accepted.
        qreal above = -1;
        for (const QString& row : rows) {
            QQuickItem* label = host.item(row + QStringLiteral("Label"));
            QVERIFY2(label, qPrintable(row));
            const qreal y = label->mapToScene(QPointF(0, 0)).y();
            // Strictly below the row before: two rows at the same height fail, and so do swapped
            // ones. The message names the row where the order breaks.
            QVERIFY2(y > above, qPrintable(row));
            above = y;
        }
        QCOMPARE(host.item(QStringLiteral("pfsLabel"))->property("text").toString(), QStringLiteral("PFS / TLS"));
        QCOMPARE(host.item(QStringLiteral("remoteIpLabel"))->property("text").toString(), QStringLiteral("Remote IP"));
    }

    // With accessibility on, a classic screen shown moves the keyboard focus
    // to its first control.
    void classicAccessibilityFocus_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("focused");
        QTest::newRow("loading") << 0 << "cancelButton";
        QTest::newRow("status") << 2 << "status";
        QTest::newRow("login") << 4 << "username";
        QTest::newRow("first page") << 6 << "username";
    }
    void classicAccessibilityFocus()
    {
        QFETCH(int, index);
        QFETCH(QString, focused);
        failOnScreenWarnings();
        Host host(screens().at(index));
        // Switched on before the screen shows, so the screen already knows it when its visibility
        // changes.
        host.main.set("isAccessibility", true);
        QVERIFY(host.show());
        // Hiding and showing again repeats the change of visibility in a window that is already
        // active, as when the program switches screens.
        host.root()->setVisible(false);
        host.root()->setVisible(true);
        // Active focus needs the active window that show() waited for, and the retry allows for
        // focus that is moved with a delay.
        QTRY_VERIFY(host.item(focused)->hasActiveFocus());
    }

    void statusScreenClicks_data()
    {
        QTest::addColumn<int>("index");
        QTest::newRow("classic") << 2;
        QTest::newRow("modern") << 3;
    }
    void statusScreenClicks()
    {
        QFETCH(int, index);
        const Screen screen = screens().at(index);
        failOnScreenWarnings();
        Host host(screen);
        fillStatus(host.status);
        QVERIFY(host.show());
        QSignalSpy stop(&host.status, &QmlGuiStatusModel::stopOpenVpn);
        QSignalSpy refresh(&host.status, &QmlGuiStatusModel::refreshPublicIp);

        if (screen.modern) {
            QVERIFY(host.click(QStringLiteral("disconnectArea"), QPointF(8, 8)));
            QCOMPARE(stop.size(), 0);
            QVERIFY(host.click(QStringLiteral("disconnectArea")));
        } else {
            QVERIFY(host.click(QStringLiteral("disconnectArea")));
        }
        // One count for both themes: the corner click on the modern screen has added nothing.
        QCOMPARE(stop.size(), 1);
        QVERIFY(host.click(QStringLiteral("refreshPublicIpArea")));
        QCOMPARE(refresh.size(), 1);

        // The "Verified" link opens the page; a link that is not https does not.
        QVERIFY(host.click(QStringLiteral("publicIp"), QPointF(10, host.item("publicIp")->height() / 2)));
        // The click was aimed 10 pixels from the left edge, where the text begins; the middle of a
        // wide label could lie beyond the short link.
        QCOMPARE(m_links.opened, QList<QUrl>({QUrl(PUBLIC_IP_PAGE)}));
        host.status.setTextPublicIp(QStringLiteral("<a href=\"file:///Applications/Calculator.app\">Verified</a>"));
        QVERIFY(host.click(QStringLiteral("publicIp"), QPointF(10, host.item("publicIp")->height() / 2)));
        // The recorder also takes file links, so an unchanged count means that the screen held the
        // link back and did not pass it on.
        QCOMPARE(m_links.opened.size(), 1);

        QVERIFY(host.click(QStringLiteral("favoriteArea")));
        QCOMPARE(host.status.hasFavorite(), true);

        // On the modern screen the rows checked next are in the drawer, which has to be fully open
        // before the pin can be clicked.
        if (screen.modern) {
            QVERIFY(host.click(QStringLiteral("infoArea")));
            QCOMPARE(host.status.getShowStatusDrawer(), true);
            QVERIFY(host.drawerOpened(QStringLiteral("statusDrawer")));
            QVERIFY(host.shown(QStringLiteral("dnsInfoRow")));
        }
        // The pin shows only while shown and enabled.
        QVERIFY(host.shown(QStringLiteral("pin")));
        host.status.setEnablePinServerIp(false);
        QVERIFY(!host.shown(QStringLiteral("pin")));
        host.status.setEnablePinServerIp(true);
        // Taken before the click, to show afterwards that the picture has changed and is not the
        // pushpin all along.
        const QUrl unpinned = host.item(QStringLiteral("pin"))->property("source").toUrl();
        QVERIFY(host.click(QStringLiteral("pinServerIP")));
        QVERIFY(host.status.isCheckedPinServerIP());
        QCOMPARE(host.item(QStringLiteral("pin"))->property("source").toUrl(),
                 QUrl(QStringLiteral("qrc:/images/halvoren-pushpin.png")));
        QVERIFY(unpinned != host.item(QStringLiteral("pin"))->property("source").toUrl());

        // The HMAC row goes with its flag.
        QVERIFY(host.shown(QStringLiteral("hmacWidget")));
        host.status.hideHmacWidget();
        QVERIFY(!host.shown(QStringLiteral("hmacWidget")));

        if (screen.modern) {
            // Closing works like opening: the flag turns false at once, the rows vanish when the
            // drawer has gone.
            QVERIFY(host.click(QStringLiteral("closeDrawerStatusScreenTextArea")));
            QCOMPARE(host.status.getShowStatusDrawer(), false);
            QTRY_VERIFY(!host.shown(QStringLiteral("dnsInfoRow")));
        }
    }

    void modernStatusBackgroundSettlesWhenConnected()
    {
        failOnScreenWarnings();
        Host host(screens().at(3));
        // Set before showing, so the background starts in its pulsing state.
        host.status.setTextStatus(QStringLiteral("CONNECTING"));
        QVERIFY(host.show());
        QQuickItem* pulse = host.item(QStringLiteral("backgroundPulse"));
        QVERIFY(pulse);
        // An opacity above 0.05 proves that the animation runs; otherwise the later 0 would prove
        // nothing.
        QTRY_VERIFY(pulse->opacity() > 0.05);
        host.status.setTextStatus(QStringLiteral("CONNECTED"));
        QTRY_COMPARE(pulse->opacity(), 0.0);
        // A running animation may pass through 0 by chance, so the value is read once more after a
        // pause.
        QTest::qWait(100);
        QCOMPARE(pulse->opacity(), 0.0);
    }

    void loginScreenInput_data()
    {
        QTest::addColumn<int>("index");
        QTest::newRow("classic login") << 4;
        QTest::newRow("modern login") << 5;
        QTest::newRow("classic first page") << 6;
        QTest::newRow("modern first page") << 7;
    }
    void loginScreenInput()
    {
        QFETCH(int, index);
        const Screen screen = screens().at(index);
        const bool firstPage = screen.number == 6;
        failOnScreenWarnings();
        Host host(screen);
        // The two models share signal and property names but are used here through QObject, their
        // common base. That is why the spy takes the signal as text and the values are read with
        // property(), so one test body serves all four screens.
        QObject* model = firstPage ? static_cast<QObject*>(&host.firstPage) : &host.login;
        QVERIFY(host.show());
        QSignalSpy login(model, SIGNAL(login(QString, QString, bool)));

        // A request fills the fields and moves the focus to the user name.
        VpnFrontendLoginController& controller =
            *(firstPage ? host.firstPage.getController() : host.login.getController());
        // Set ahead of configure(), so the check below also shows that filling the fields does not
        // take the message away.
        controller.authFailed(true);
        controller.configure(QStringLiteral("p1234567"), QStringLiteral("s3cret"), true);
        controller.setFocusUserName();
        QCOMPARE(host.item(QStringLiteral("username"))->property("text").toString(), QStringLiteral("p1234567"));
        QCOMPARE(host.item(QStringLiteral("password"))->property("text").toString(), QStringLiteral("s3cret"));
        QTRY_VERIFY(host.item(QStringLiteral("username"))->hasActiveFocus());
        QVERIFY(host.shown(QStringLiteral("authFailed")));
        // Empties the fields for typing. The focus stays on the user name, so the next keys go
        // there without a click.
        controller.configure(QString(), QString(), false);
        QCOMPARE(host.item(QStringLiteral("username"))->property("text").toString(), QString());

        // Typed text reaches the model; spaces being typed stay in the field.
        type(host.view, QStringLiteral("jane doe "));
        QCOMPARE(host.item(QStringLiteral("username"))->property("text").toString(), QStringLiteral("jane doe "));
        // The model trims the end, the field does not. If the trimmed text were written back, the
        // space after "jane" would be lost while typing and "jane doe" could not be entered.
        QCOMPARE(model->property("username").toString(), QStringLiteral("jane doe"));
        // Moves the keyboard focus, without which the password would be typed into the user name.
        QVERIFY(host.click(QStringLiteral("password")));
        type(host.view, QStringLiteral("pa ss"));
        QCOMPARE(model->property("password").toString(), QStringLiteral("pa ss"));
        if (!firstPage) {
            QVERIFY(host.click(QStringLiteral("rememberCredentials")));
            QCOMPARE(host.login.isRememberCredentials(), true);
        }

        // Login sends what was typed and empties the password field.
        QVERIFY(host.click(QStringLiteral("loginArea")));
        QCOMPARE(login.size(), 1);
        // The signal carries the text of the field with its last space, not the trimmed value of
        // the model. The third value is true on the first page as well, although configure() had
        // set it to false.
        QCOMPARE(login.at(0), QVariantList({QStringLiteral("jane doe "), QStringLiteral("pa ss"), true}));
        QCOMPARE(host.item(QStringLiteral("password"))->property("text").toString(), QString());
        // Return in the password field logs in too.
        QVERIFY(host.click(QStringLiteral("password")));
        QTest::keyClick(host.view, Qt::Key_Return);
        // The password was empty this time, so the screen sends the login without asking for one.
        QCOMPARE(login.size(), 2);

        // The forgot-password link opens the local help page.
        QQuickItem* link = host.item(QStringLiteral("forgotPassLink"));
        QVERIFY(host.click(QStringLiteral("forgotPassLink"), QPointF(link->width() / 2, link->height() / 2)));
        QCOMPARE(m_links.opened.size(), 1);
        QCOMPARE(m_links.opened.at(0).scheme(), QStringLiteral("file"));
        // Compared by its end only, because the part before it depends on where the program lies.
        QVERIFY(m_links.opened.at(0).path().endsWith(QStringLiteral("/Resources/doc/offline_warning.html")));
        QQuickItem* signUp = host.item(QStringLiteral("signUpLabel"));
        // Twelve pixels from the right edge, because the link is the last word of the text and the
        // middle of the label is not part of it.
        QVERIFY(host.click(QStringLiteral("signUpLabel"), QPointF(signUp->width() - 12, signUp->height() / 2)));
        QCOMPARE(m_links.opened.size(), 2);
        QCOMPARE(m_links.opened.at(1), QUrl(QStringLiteral("https://www.halvoren.example/")));

        // The ordinary login aborts at the first click and is finished here; what follows applies
        // to the first page.
        if (!firstPage) {
            QSignalSpy abort(&host.login, &QmlGuiLoginModel::abort);
            QVERIFY(host.click(QStringLiteral("abortArea")));
            QCOMPARE(abort.size(), 1);
            return;
        }

        // Cancel asks first.
        QSignalSpy cancel(&host.firstPage, &QmlGuiFirstPageLoginModel::cancel);
        QVERIFY(host.click(QStringLiteral("abortArea")));
        // The question opens with a delay, so it is waited for before one of its buttons is
        // clicked.
        QTRY_VERIFY(host.shown(QStringLiteral("buttonCancel")));
        QCOMPARE(cancel.size(), 0);
        QVERIFY(host.click(QStringLiteral("buttonCancel")));
        QTRY_VERIFY(!host.shown(QStringLiteral("buttonCancel")));
        // The button named buttonCancel closes the question and keeps the login going;
        // buttonDismiss is the one that sends cancel().
        QCOMPARE(cancel.size(), 0);
        QVERIFY(host.click(QStringLiteral("abortArea")));
        QTRY_VERIFY(host.shown(QStringLiteral("buttonDismiss")));
        QVERIFY(host.click(QStringLiteral("buttonDismiss")));
        // Counted over both rounds, so the first one has sent nothing and the second exactly one
        // signal.
        QCOMPARE(cancel.size(), 1);
        QTRY_VERIFY(!host.shown(QStringLiteral("buttonDismiss")));

        // The busy indicator runs while the configuration is fetched.
        QVERIFY(host.firstPage.isShowIndicator());
        QVERIFY(host.shown(QStringLiteral("gettingConfiguration")));
        // The item follows the flag at once, so no retry is needed.
        host.firstPage.setShowIndicator(false);
        QVERIFY(!host.shown(QStringLiteral("gettingConfiguration")));
    }

    // The screens as a user sees them, for `make shots`.
    void shots_data() { addScreens(); }
    void shots()
    {
        QFETCH(int, index);
        const Screen screen = screens().at(index);
        failOnScreenWarnings();
        Host host(screen);
        fillLoading(host.loading);
        fillStatus(host.status);
        // The first picture shows the screen without its drawer, which gets a picture of its own
        // below.
        host.loading.setShowLoadingDrawer(false);
        host.login.getController()->configure(QStringLiteral("p1234567"), QStringLiteral("secret"), true);
        host.firstPage.getController()->configure(QString(), QString(), false);
        QVERIFY(host.show());
        // An empty state gives the plain name, such as screen-ModernLoginScreen.
        Shots::save(host.grab(), shotName(screen, QString()));

        // Adds the special states of each screen. The number is the same in both themes, so the
        // drawers are guarded by the theme, while the login states are taken in both.
        switch (screen.number) {
        case 3:
            if (screen.modern) {
                host.loading.setShowLoadingDrawer(true);
                QVERIFY(host.drawerOpened(QStringLiteral("loadingDrawer")));
                Shots::save(host.grab(), shotName(screen, QStringLiteral("drawer")));
            }
            break;
        case 5:
            if (screen.modern) {
                host.status.setShowStatusDrawer(true);
                QVERIFY(host.drawerOpened(QStringLiteral("statusDrawer")));
                Shots::save(host.grab(), shotName(screen, QStringLiteral("drawer")));
            }
            break;
        case 4:
            host.login.getController()->authFailed(true);
            // Also draws the frame before the picture is taken, and stops the test if the message
            // is missing.
            QVERIFY(host.shown(QStringLiteral("authFailed")));
            Shots::save(host.grab(), shotName(screen, QStringLiteral("failed")));
            break;
        case 6:
            host.firstPage.setShowIndicator(true);
            QVERIFY(host.shown(QStringLiteral("gettingConfiguration")));
            Shots::save(host.grab(), shotName(screen, QStringLiteral("busy")));
            // Turned off again, so the picture of the question does not show the indicator behind
            // it.
            host.firstPage.setShowIndicator(false);
            QVERIFY(host.click(QStringLiteral("abortArea")));
            QTRY_VERIFY(host.shown(QStringLiteral("buttonDismiss")));
            Shots::save(host.grab(), shotName(screen, QStringLiteral("confirm")));
            break;
        }
    }
};

// The moc file is included after this because the classes with Q_OBJECT are defined in this source
// file; without it their meta-object code would be missing when linking.
HALVOREN_TEST_MAIN(TestQmlScreens)
#include "tst_qmlscreens.moc"
