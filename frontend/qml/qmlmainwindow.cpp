/*
 * Joins three parties: the QML view, the controller with its screen models, and the back end. The
 * constructor binds the main model into the view, loads the screens and connects the models'
 * signals to controller calls, many of which end at the back end. The other way round, back-end
 * messages arrive in the VpnFrontend overrides, which choose a screen and hand the message to the
 * controller. Screen changes run through the controller's setScreen, which comes back to
 * loadScreen so that the target exists before it is shown. Closing, minimising to the tray and
 * rebuilding are only requested by signal.
 */
#include "qmlmainwindow.h"

#include "frontend/qml/qmlguifirstpageloginmodel.h"
#include "frontend/qml/qmlmainmodel.h"
#include "frontend/qml/qmlmainwindowcontroller.h"
#include "frontend/qml/qmlguiconnectmodel.h"
#include "frontend/qml/qmlguiloadingmodel.h"
#include "frontend/qml/qmlguiloginmodel.h"
#include "frontend/qml/qmlguiserverlistmodel.h"
#include "frontend/qml/qmlguistatusmodel.h"
#include "frontend/widgets/logdialog.h"
#include "frontend/widgets/messageboxfactory.h"
#include "messaging/disconnectedstate.h"
#include "messaging/newconfigdownloadedmessage.h"
#include "messaging/passwordrequestmessage.h"
#include "messaging/vpnconnectionstate.h"
#include "messaging/vpnfrontenderrormessage.h"
#include "messaging/vpnstartupprogress.h"
#include "messaging/vpnterminationreport.h"
#include "model/guisettings.h"
#include "model/loghandleroption.h"
#include "model/serversitedetailslistsholder.h"
#include "web/halvorenapiclient.h"
#include "web/lifecycleclient.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDebug>
#include <QEvent>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QQmlContext>
#include <QQuickItem>
#include <QShortcut>
#include <QTimer>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

// Building the screens allocates and frees a good deal on the way; glibc
// keeps freed memory for later unless asked to give it back.
void releaseFreedMemory()
{
#ifdef __GLIBC__
    // The argument is the slack to leave at the top of the heap; 0 asks for as much as possible to
    // go back. loadNextScreen calls this once no screen is left to create, as trimming earlier
    // would return memory that the next screen needs again.
    malloc_trim(0);
#endif
}

} // namespace

const QString QmlMainWindow::MAIN_QML = QStringLiteral("qrc:qml/main.qml");
const QString QmlMainWindow::ERROR_TITLE = QStringLiteral("Halvoren Error");
const QString QmlMainWindow::FATAL_ERROR_TITLE = QStringLiteral("Halvoren VPN Fatal Error");

// Both limits are inclusive and either one alone can fail the picture: 2300 x 600 passes, 2301 x
// 10 and 100 x 601 do not. A null pixmap measures 0 x 0 and passes, so the caller has to rule it
// out first.
bool VpnFrontendWhiteLabelLogoChecker::securityCheckPixmapSize(const QPixmap& pixmap)
{
    if (pixmap.width() > MAXIMUM_WIDTH || pixmap.height() > MAXIMUM_HEIGHT) {
        qDebug().nospace() << "HalvorenAPIClient Warning: pixmap is unusually big: " << pixmap.width() << "*"
                           << pixmap.height() << " pixels " << " while the maximum size is " << MAXIMUM_WIDTH << "*"
                           << MAXIMUM_HEIGHT;
        return false;
    }
    qDebug().nospace() << "HalvorenAPIClient pixmap size: " << pixmap.height() << "*" << pixmap.width() << " pixels";
    return true;
}

// Members are initialised in declaration order, so m_view does not exist yet when the controller
// is created. The controller's constructor may keep or pass on the window pointer, but must not
// reach the view through it.
QmlMainWindow::QmlMainWindow(OsAbstraction& os, UserStatistics& statistics, VpnBackend& backend,
                             HalvorenAPIClient& apiClient, LifeCycleClient& lifeCycleClient,
                             const QString& whatIsMyIpUrl, const QString& changePasswordUrl)
    : QMainWindow(nullptr)
    , m_apiClient(apiClient)
    , m_lifeCycleClient(lifeCycleClient)
    , m_controller(QSharedPointer<QmlMainWindowController>::create(this, os, statistics, backend, whatIsMyIpUrl,
                                                                   changePasswordUrl))
{
    // Command+M (Ctrl is Command on macOS). The QMainWindow is never shown,
    // so the shortcut lives on the view, which is what the user sees.
    m_minimizeShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_M), &m_view);
    m_minimizeShortcut->setContext(Qt::WindowShortcut);
    connect(m_minimizeShortcut, &QShortcut::activated, this, &QmlMainWindow::minimizeMacWindow);

    // Created without a parent; setMenuBar below hands it to the QMainWindow, which then deletes
    // it together with the menu.
    auto* menuBar = new QMenuBar(nullptr);
    QMenu* menu = menuBar->addMenu(QStringLiteral("Halvoren"));
    m_quitAction = menu->addAction(QStringLiteral("Quit"));
    // The role lets macOS move the entry into the application menu, whatever its text says.
    m_quitAction->setMenuRole(QAction::QuitRole);
    connect(m_quitAction, &QAction::triggered, this, &QmlMainWindow::quitReceived);
    setMenuBar(menuBar);

    m_view.setResizeMode(QQuickView::SizeRootObjectToView);
    // Has to come before setSource: bindings are evaluated while the file loads, and one that
    // names qmlMainModel would not find it.
    m_view.rootContext()->setContextProperty(QStringLiteral("qmlMainModel"), m_controller->getQmlMainModel().data());
    m_view.setSource(QUrl(MAIN_QML));
    // A qrc address loads synchronously, so the result is already known here. After a failure
    // there is no root object, and screenLoader answers null for every screen.
    if (m_view.status() == QQuickView::Error)
        qWarning() << "QmlMainWindow - the screens did not load:" << m_view.errors();

    // Only the minimum height depends on the theme. expandedTo then takes the larger value for
    // each dimension separately: under the modern theme a view of 360 x 520 becomes 367 x 520, the
    // width raised and the height kept.
    if (GuiSettings().showTheme() == GuiSettings::MODERN_THEME)
        m_view.setMinimumSize(QSize(367, 508));
    else
        m_view.setMinimumSize(QSize(367, 578));
    // The switcher's own size may lie below the theme's minimum.
    m_view.resize(m_view.size().expandedTo(m_view.minimumSize()));

    m_controller->updateGUIFromSettings();
    // Comes back to loadScreen, which needs the root object, so the source must be set by now. It
    // also makes the connect screen the first one created.
    m_controller->setScreen(CONNECT);
    // The screens not shown at start wait until the window is on the screen,
    // so that creating them does not hold up its first frame.
    connect(&m_view, &QQuickWindow::frameSwapped, this, &QmlMainWindow::loadNextScreen,
            Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));

    // Shows a logo file that is already on disk; the logoImageRefreshed connection below covers
    // one that arrives later.
    displayWhiteLabelLogo();

    // Naming this as the context object in the connections below removes each of them along with
    // the window that its lambda captures.
    QmlGuiStatusModel* status = m_controller->getStatusModel();
    connect(status, &QmlGuiStatusModel::stopOpenVpn, this, [this] { m_controller->sendStopVPNToBackend(); });
    connect(status, &QmlGuiStatusModel::refreshPublicIp, this, [this] { m_controller->requestToRefreshPublicIp(); });
    QmlGuiLoadingModel* loading = m_controller->getLoadingModel();
    connect(loading, &QmlGuiLoadingModel::abortConnection, this, [this] { m_controller->sendAbortToBackend(); });
    connect(loading, &QmlGuiLoadingModel::skipCurrentOperation, this, [this] { m_controller->sendSkipToBackend(); });
    QmlGuiLoginModel* login = m_controller->getLoginModel();
    connect(login, &QmlGuiLoginModel::login, this,
            [this](const QString& username, const QString& password, bool save) {
                m_controller->sendUsernamePasswordToBackend(username, password, save);
            });
    // Giving up on this screen stops the VPN, whereas cancelling the first-page login below only
    // dismisses that page at the back end.
    connect(login, &QmlGuiLoginModel::abort, this, [this] { m_controller->sendStopVPNToBackend(); });
    QmlGuiFirstPageLoginModel* firstPage = m_controller->getFirstPageLoginModel();
    connect(firstPage, &QmlGuiFirstPageLoginModel::login, this,
            [this](const QString& username, const QString& password, bool save) {
                m_controller->sendUsernamePasswordToBackend(username, password, save);
            });
    connect(firstPage, &QmlGuiFirstPageLoginModel::cancel, this,
            [this] { m_controller->sendDismissLoginPageToBackend(); });
    QmlGuiConnectModel* connectModel = m_controller->getConnectModel();
    connect(connectModel, &QmlGuiConnectModel::startVpn, this,
            [this](QSharedPointer<ConnectionPreferences> preferences) { m_controller->onStartVpn(preferences); });
    connect(connectModel, &QmlGuiConnectModel::selectServerSite, this,
            [this](const ServerSiteDetails& site) { m_controller->showServerListPage(site); });
    // The tray signals are passed straight on to the window's own signals, for its owner to act
    // on.
    connect(connectModel, &QmlGuiConnectModel::attachTrayIcon, this, &QmlMainWindow::attachTrayIcon);
    connect(connectModel, &QmlGuiConnectModel::detachTrayIcon, this, &QmlMainWindow::detachTrayIcon);
    connect(connectModel, &QmlGuiConnectModel::closeWindowAndCreateNew, this,
            &QmlMainWindow::emitCloseWindowAndCreateNew);
    QmlGuiServerListModel* serverList = m_controller->getServerListModel();
    connect(serverList, &QmlGuiServerListModel::serverSiteSelected, this,
            [this](const ServerSiteDetails& site, const GuiServerFilter& filter) {
                m_controller->onServerSiteSelected(site, filter);
            });
    connect(serverList, &QmlGuiServerListModel::dismissed, this, [this] { m_controller->showConnectPage(); });
    connect(&m_apiClient, &HalvorenAPIClient::logoImageRefreshed, this, &QmlMainWindow::displayWhiteLabelLogo);
    connect(&m_lifeCycleClient, &LifeCycleClient::updateAvailable, this, &QmlMainWindow::onUpdateAvailable);
    // The event type is private to Qt Quick: joined by name.
    connect(&m_view, SIGNAL(closing(QQuickCloseEvent*)), this, SLOT(closeEventQml()));
    connect(&m_view, &QWindow::windowStateChanged, this, &QmlMainWindow::windowStateChanged);

    // Asked only after updateAvailable has been connected, so that the answer cannot arrive before
    // anyone listens.
    m_lifeCycleClient.checkVersion();

    setWindowTitle(QCoreApplication::applicationName());
    m_view.setTitle(QCoreApplication::applicationName());
    const QIcon icon(QStringLiteral(":images/halvoren.png"));
    setWindowIcon(icon);
    m_view.setIcon(icon);

    // Comes after the minimum size and the resize above, which would otherwise overwrite the
    // restored size.
    GuiSettings settings;
    if (settings.getRememberWindowGeometry())
        settings.restoreQmlWindowGeometry(&m_view);
}

// The empty source destroys the QML root object while every member is still alive. After the body,
// m_view is destroyed before m_controller, because it is declared after it; keep that order in the
// class.
QmlMainWindow::~QmlMainWindow()
{
    // The view goes before the models it binds.
    m_view.setSource(QUrl());
}

void QmlMainWindow::show()
{
    m_view.show();
}

// The loading and first-page login screens need some state reset on entry; the others are switched
// to directly.
void QmlMainWindow::showWindow(Window window)
{
    switch (window) {
    case SERVER_LIST:
    case LOGIN:
    case STATUS:
        m_controller->setScreen(window);
        break;
    case LOADING:
        // When the screen is already up, its message and timeout warning belong to the running
        // attempt and are kept. They are cleared only on entering the screen.
        if (m_controller->getShowScreen() == LOADING)
            break;
        clearLoadingScreen();
        m_controller->setScreen(LOADING);
        break;
    case FIRST_PAGE_LOGIN:
        // Reset before the page appears, so that an indicator from an earlier visit is not carried
        // over.
        m_controller->getFirstPageLoginModel()->setShowIndicator(false);
        m_controller->setScreen(FIRST_PAGE_LOGIN);
        break;
    // CONNECT has no case of its own and lands here, together with any value outside the enum.
    default:
        m_controller->setScreen(CONNECT);
        break;
    }
}

// Screen numbers start at 1 and array indexes at 0: STATUS is 5 and gives names[4],
// "statusScreenLoader". A new screen therefore needs its name at the matching place and a new
// upper bound in the range test. The answer is null for a number out of range, for a view without
// a root object and for a name that is not found, and callers must expect that.
QQuickItem* QmlMainWindow::screenLoader(int screen) const
{
    // The switcher's loaders, in the order of the screen numbers.
    static const char* const names[] = {"connectScreenLoader", "serverListScreenLoader", "loadingScreenLoader",
                                        "loginScreenLoader",   "statusScreenLoader",     "firstPageLoginScreenLoader"};
    QQuickItem* root = m_view.rootObject();
    if (root == nullptr || screen < CONNECT || screen > FIRST_PAGE_LOGIN)
        return nullptr;
    // Only direct children of the root object are searched, so a loader moved deeper into the QML
    // tree would no longer be found.
    return root->findChild<QQuickItem*>(QLatin1String(names[screen - 1]), Qt::FindDirectChildrenOnly);
}

// Turning a QML Loader active makes it create its item. A loader that is missing or already active
// is passed over, so repeated switches to the same screen cost nothing more.
void QmlMainWindow::loadScreen(int screen)
{
    QQuickItem* loader = screenLoader(screen);
    if (loader != nullptr && !loader->property("active").toBool())
        loader->setProperty("active", true);
}

// Started once, by the first frame swapped. Each turn scans from the beginning instead of
// remembering a position, because loadScreen may have created a screen out of turn. If the connect
// screen is active at the start and the status screen (5) is asked for early, the turns create 2,
// 3, 4 and 6, and one last turn finds nothing to do.
void QmlMainWindow::loadNextScreen()
{
    for (int screen = CONNECT; screen <= FIRST_PAGE_LOGIN; ++screen) {
        QQuickItem* loader = screenLoader(screen);
        if (loader == nullptr || loader->property("active").toBool())
            continue;
        loader->setProperty("active", true);
        // One screen per turn, so that input and painting go on between them.
        QTimer::singleShot(0, this, &QmlMainWindow::loadNextScreen);
        // Leaves after one activation; without this the loop would create all the remaining
        // screens in a single turn.
        return;
    }
    releaseFreedMemory();
}

void QmlMainWindow::clearLoadingScreen()
{
    m_controller->setLoadingTimeoutWarning(false);
    m_controller->clearLoadingMessage();
}

// Taken when the server list is dismissed. Unlike showWindow(CONNECT), it first puts the last
// selection back into the connect screen.
void QmlMainWindow::showConnectPage()
{
    m_controller->updateGUIFromLastSelection();
    m_controller->setScreen(CONNECT);
}

void QmlMainWindow::onUpdateAvailable(QString version, QUrl downloadUrl, QUrl changelogUrl)
{
    m_controller->showUpdate(version, downloadUrl, changelogUrl);
}

// The location itself is not passed on; its arrival only makes the connect controller choose its
// default site again.
void QmlMainWindow::updateMyLocation(GeoLocation location)
{
    Q_UNUSED(location)
    m_controller->setDefaultCurrentServerSite();
}

void QmlMainWindow::endError(quint64 messageId, bool showLog)
{
    m_controller->dismissFrontendEndMessage(messageId);
    if (showLog)
        LogDialog::openLogDialog(nullptr);
}

// Runs at start and again whenever the API client reports a refreshed logo. The model is touched
// only at the very end, so a missing, unreadable or oversized file leaves the logo shown so far in
// place.
void QmlMainWindow::displayWhiteLabelLogo()
{
    const QFileInfo file = HalvorenAPIClient::getWhiteLabelLogoFileInfo();
    if (!file.exists())
        return;
    // Read afresh: the pixmap cache could hand back an older logo of the
    // same path and file size written within the same second.
    const QPixmap logo = QPixmap::fromImage(QImage(file.absoluteFilePath()));
    // A file that cannot be decoded gives a null pixmap, which the size check alone would let
    // through.
    if (logo.isNull())
        return;
    if (VpnFrontendWhiteLabelLogoChecker::securityCheckPixmapSize(logo))
        m_controller->setHalvorenLogo(logo);
}

void QmlMainWindow::emitCloseWindowAndCreateNew()
{
    emit closeWindowAndCreateNew(this);
}

// Minimises the view, not the hidden QMainWindow. The change of state then reaches
// windowStateChanged, which may turn it into a move to the tray.
void QmlMainWindow::minimizeMacWindow()
{
    m_view.showMinimized();
}

// The common end of three ways out: the view's closing signal, the Quit action and a close event
// of the QMainWindow. The geometry is saved before the signal, since the owner may drop the window
// on receiving it; the emit should stay the last step that concerns the window.
bool QmlMainWindow::closeEventQml()
{
    GuiSettings settings;
    if (settings.getRememberWindowGeometry())
        settings.saveQmlWindowGeometry(&m_view);
    emit detachMe(this);
    return true;
}

void QmlMainWindow::quitReceived()
{
    closeEventQml();
}

// Ignoring the event keeps Qt from closing the QMainWindow itself; what happens next is left to
// whoever receives detachMe.
void QmlMainWindow::closeEvent(QCloseEvent* event)
{
    event->ignore();
    closeEventQml();
}

// Watches the view, while changeEvent does the same for the QMainWindow. The reported state and
// the view's current flags must both say minimised, so restoring or maximising passes through
// without effect.
void QmlMainWindow::windowStateChanged(Qt::WindowState windowState)
{
    if (windowState == Qt::WindowMinimized && (m_view.windowStates() & Qt::WindowMinimized)
        && GuiSettings().shouldMinimizeToTray())
        emit detachMeToTray(this);
}

// The state is a set of flags, so minimised is tested as a bit and may be combined with maximised.
// In the tray case the base class does not get the event; in all others it does.
void QmlMainWindow::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized)
        && GuiSettings().shouldMinimizeToTray()) {
        event->ignore();
        emit detachMeToTray(this);
        return;
    }
    QMainWindow::changeEvent(event);
}

// The order decides which lists the connect screen ends up with. setServerSites gives the state's
// lists to the connect and server-list screens, then the controller's vpnDisconnectedState
// replaces those of the connect screen with the lists from the shared holder.
void QmlMainWindow::vpnDisconnectedState(const DisconnectedState& state)
{
    showWindow(CONNECT);
    m_controller->setServerSites(state.getServerSiteDetailsLists());
    m_controller->vpnDisconnectedState(state);
}

void QmlMainWindow::vpnStartupProgress(const VpnStartupProgress& progress)
{
    qDebug().noquote() << "QmlMainWindow::vpnStartupProgress - " + progress.getProgressMessageKey();
    // An initial message marks a new attempt, so the loading screen is cleared even if it is
    // already showing, which showWindow(LOADING) would not do.
    if (progress.isInitialState()) {
        if (m_controller->getShowScreen() != LOADING) {
            clearLoadingScreen();
            m_controller->setScreen(LOADING);
        }
        clearLoadingScreen();
        // Without remembered credentials a login prompt may follow, and it needs the window. The
        // flag is read from the last connected or disconnected state, not from the attempt now
        // starting.
        if (GuiSettings().shouldMinimizeOnConnect() && m_controller->getLastVpnConnectionState()->rememberCredentials())
            emit detachMeToTray(this);
    }
    // Has to follow the clearing above, which would otherwise wipe out what this message puts on
    // the loading screen.
    m_controller->vpnStartupProgress(progress);
}

void QmlMainWindow::vpnStartupResult(const VpnStartupResult& result)
{
    m_controller->vpnStartupResult(result);
}

void QmlMainWindow::vpnConnectionState(const ConnectedState& state)
{
    showWindow(STATUS);
    m_controller->vpnConnectionState(state);
}

// The log button is offered only when logging goes to a file. The callback holds a QPointer, which
// turns null when the window is destroyed, so an answer given after that is dropped. The message
// id travels with the box, so that endError dismisses the right message.
void QmlMainWindow::showErrorBox(const VpnFrontendErrorMessage& message, const QString& title)
{
    const bool showLogButton = GuiSettings().getLogHandlerOption() == *LogHandlerOption::FileHandler();
    QPointer<QmlMainWindow> self(this);
    MessageBoxFactory::getInstance()->execErrorMessageBox(
        nullptr, message.getMessage(), message.getInformativeText(), title, showLogButton, message.getId(),
        [self](quint64 id, bool showLog) {
            if (self)
                self->endError(id, showLog);
        },
        this);
}

void QmlMainWindow::error(const VpnFrontendErrorMessage& message)
{
    qDebug().noquote() << "MainWindow::error - " + message.getMessage() + " , " + message.getInformativeText();
    showErrorBox(message, ERROR_TITLE);
}

// Takes the same path as an ordinary error; only the log prefix and the title of the box differ.
void QmlMainWindow::fatalError(const VpnFrontendErrorMessage& message)
{
    qDebug().noquote() << "MainWindow::fatalError - " + message.getMessage() + " , " + message.getInformativeText();
    showErrorBox(message, FATAL_ERROR_TITLE);
}

// The report's flags are only logged: whatever they say, the window returns to the connect screen.
void QmlMainWindow::vpnTerminated(const VpnTerminationReport& report)
{
    qDebug().noquote() << QStringLiteral("MainWindow::vpnTerminated - failed to start flag: %1 - password request "
                                         "flag: %2")
                              .arg(report.getFailedToStartFlag() ? "true" : "false",
                                   report.getPasswordRequestFlag() ? "true" : "false");
    showWindow(CONNECT);
}

// The reverse of endError: here the back end withdraws a message and its box is closed, there the
// user's answer is reported to the back end.
void QmlMainWindow::dismissFrontendMessage(unsigned long long id)
{
    qDebug() << "MainWindow::dismissFrontendMessage - id " << id;
    closeMessageBox(id);
}

void QmlMainWindow::vpnPasswordRequest(const PasswordRequestMessage& request)
{
    qDebug() << "QmlMainWindow::vpnPasswordRequest - authRetry " << request.getAuthRetry();
    m_controller->vpnPasswordRequest(request);
}

void QmlMainWindow::byteCount(const ByteCount& count)
{
    m_controller->byteCount(count);
}

// The new lists are installed first, so that the steps after them work on the new sites and not on
// those from before the download.
void QmlMainWindow::newConfigDownloaded(const NewConfigDownloadedMessage& message)
{
    m_controller->setServerSites(
        ServerSiteDetailsListsHolder::getServerSiteDetailsListsHolder()->getServerSiteDetailsList());
    m_controller->updateGUIFromLastSelection();
    m_controller->newConfigDownloaded();
    m_controller->setLoginStatus(message);
}

void QmlMainWindow::advertisement(const AdvertisementMessage& message)
{
    m_controller->setAdvertisement(message);
}
