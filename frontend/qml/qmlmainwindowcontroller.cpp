/*
 * Stands between the window, the screen models and the back end. Back-end messages handed over by
 * the window are spread to the models and their own controllers, which do the detailed work; user
 * actions come back through the window's connections and become calls on the back end. The last
 * connected or disconnected state is kept in m_lastState and shared with the connect controller.
 * setScreen settles the drawers and has the window create the screen before the main model
 * switches to it. Server lists come either from the caller or from the shared
 * ServerSiteDetailsListsHolder.
 */
#include "qmlmainwindowcontroller.h"

#include "frontend/controllers/guivpnstartup.h"
#include "frontend/controllers/vpnfrontendconnectcontroller.h"
#include "frontend/controllers/vpnfrontendloadingcontroller.h"
#include "frontend/controllers/vpnfrontendlogincontroller.h"
#include "frontend/controllers/vpnfrontendserverlistcontroller.h"
#include "frontend/controllers/vpnfrontendstatuscontroller.h"
#include "frontend/qml/qmladvertisementpopupmodel.h"
#include "frontend/qml/qmlfullimageadvertisementpopupmodel.h"
#include "frontend/qml/qmlguiconnectmodel.h"
#include "frontend/qml/qmlguifirstpageloginmodel.h"
#include "frontend/qml/qmlguiloadingmodel.h"
#include "frontend/qml/qmlguiloginmodel.h"
#include "frontend/qml/qmlguiserverlistmodel.h"
#include "frontend/qml/qmlguistatusmodel.h"
#include "frontend/qml/qmlmainmodel.h"
#include "frontend/qml/qmlmainwindow.h"
#include "frontend/qml/qmlnotificationadvertisementpopupmodel.h"
#include "messaging/advertisementmessage.h"
#include "engines/openvpn/bytecount.h"
#include "messaging/connectedstate.h"
#include "messaging/disconnectedstate.h"
#include "messaging/newconfigdownloadedmessage.h"
#include "messaging/passwordreplymessage.h"
#include "messaging/passwordrequestmessage.h"
#include "messaging/vpnbackend.h"
#include "messaging/vpnstartupprogress.h"
#include "messaging/vpnstartupresult.h"
#include "model/guisettings.h"
#include "model/nullconnectionparameters.h"
#include "model/serversitedetailslistsholder.h"
#include "model/stealthproxyinfolist.h"

namespace {

// Asks the shared holder on each call, so that callers get the lists of the moment and not a set
// remembered from earlier.
ServerSiteDetailsLists currentServerSites()
{
    return ServerSiteDetailsListsHolder::getServerSiteDetailsListsHolder()->getServerSiteDetailsList();
}

} // namespace

// Runs while the window is still being constructed, so the window pointer is only stored and
// passed on here, and nothing is called on it. The OS abstraction, the statistics and the back end
// are handed to the connect controller by address and must outlive it.
QmlMainWindowController::QmlMainWindowController(QmlMainWindow* window, OsAbstraction& os,
                                                 UserStatistics& statistics, VpnBackend& backend,
                                                 const QString& whatIsMyIpUrl, const QString& changePasswordUrl)
    : m_window(window)
    , m_mainModel(QSharedPointer<QmlMainModel>::create(this))
    , m_os(os)
    , m_statistics(statistics)
    , m_backend(backend)
{
    m_lastState = QSharedPointer<DisconnectedState>::create(
        QSharedPointer<ConnectionParameters>(NullConnectionParametersFactory::create()), false, QString(), QString(),
        false, ServerSiteDetailsLists(), StealthProxyInfoList());

    m_loadingModel = new QmlGuiLoadingModel(window);
    m_statusModel = new QmlGuiStatusModel(whatIsMyIpUrl, window);
    m_loginModel = new QmlGuiLoginModel(changePasswordUrl, window);
    m_connectModel = new QmlGuiConnectModel(window);
    m_serverListModel = new QmlGuiServerListModel(window);
    m_firstPageLoginModel = new QmlGuiFirstPageLoginModel(changePasswordUrl, window);
    m_advertisementPopUp = new QmlAdvertisementPopUpModel(window);
    m_fullImagePopUp = new QmlFullImageAdvertisementPopUpModel(window);
    m_notificationPopUp = new QmlNotificationAdvertisementPopUpModel(window);

    QSharedPointer<VpnFrontendConnectController> connect = m_connectModel->getController();
    connect->setOsAbstraction(&m_os);
    connect->setVpnBackend(&m_backend);
    connect->setUserStatistics(&m_statistics);
    // The lists start out empty; real ones arrive with the first disconnected state or downloaded
    // configuration.
    connect->setServerSites(ServerSiteDetailsLists());
    connect->setLastVpnConnectionState(m_lastState);
    m_serverListModel->getController()->setServerSites(ServerSiteDetailsLists());
    // Comes last because the connect controller must have its collaborators, lists and state
    // before it is asked to choose a site. Without a stored location the choice is left to a later
    // call of setDefaultCurrentServerSite.
    if (GuiSettings().hasMyLocation())
        connect->setDefaultCurrentServerSite();
}

// Deletes the models in the reverse of their order of creation. The window empties its view before
// it gives up its reference to this controller, so the QML root object that was bound to them is
// gone by then.
QmlMainWindowController::~QmlMainWindowController()
{
    delete m_notificationPopUp;
    delete m_fullImagePopUp;
    delete m_advertisementPopUp;
    delete m_firstPageLoginModel;
    delete m_serverListModel;
    delete m_connectModel;
    delete m_loginModel;
    delete m_statusModel;
    delete m_loadingModel;
}

// The window compares this number with its own Window values and passes those to setScreen, so the
// enum and the screen constants of QmlMainModel have to keep the same numbering.
int QmlMainWindowController::getShowScreen() const
{
    return m_mainModel->getShowScreen();
}

QSharedPointer<VpnFrontendLoginController> QmlMainWindowController::getLoginController() const
{
    return m_loginModel->getController();
}

QSharedPointer<VpnFrontendLoginController> QmlMainWindowController::getFirstPageLoginController() const
{
    return m_firstPageLoginModel->getController();
}

// The connect drawer is closed on every switch, the status drawer on every switch except one to
// the status screen itself. The loading drawer is set from the settings each time the loading
// screen is entered, so a changed setting takes effect at the next attempt. Going from status to
// loading thus closes the status drawer and opens or closes the loading drawer as configured.
void QmlMainWindowController::setScreen(int screen)
{
    if (screen != QmlMainModel::STATUS_SCREEN) {
        if (screen == QmlMainModel::LOADING_SCREEN)
            m_loadingModel->setShowLoadingDrawer(GuiSettings().showConnectingProcessDetails());
        m_statusModel->setShowStatusDrawer(false);
    }
    m_connectModel->setShowConnectDrawer(false);
    // A screen asked for before its turn is created now, while still hidden.
    if (m_window != nullptr)
        m_window->loadScreen(screen);
    m_mainModel->setScreen(screen);
}

// The state is copied, because the reference is only good for the duration of the call while the
// connect controller goes on using the shared copy. The refresh comes last so that it works with
// the new state and lists.
void QmlMainWindowController::vpnDisconnectedState(const DisconnectedState& state)
{
    m_lastState = QSharedPointer<DisconnectedState>::create(state);
    QSharedPointer<VpnFrontendConnectController> connect = m_connectModel->getController();
    connect->setLastVpnConnectionState(m_lastState);
    connect->setServerSites(currentServerSites());
    connect->updateGUIFromSettings();
}

void QmlMainWindowController::vpnStartupProgress(const VpnStartupProgress& progress)
{
    // The status controller learns the connection parameters when the attempt begins, well before
    // the status screen is shown for it.
    if (progress.isInitialState())
        m_statusModel->getController()->initialize(progress.getConnectionParameters());
    m_loadingModel->getController()->updateProgress(progress);
}

// A false answer from onVpnStartupResult leads back to the connect screen, refreshed from the
// settings before it appears. After a true answer this method leaves the screen as it is.
void QmlMainWindowController::vpnStartupResult(const VpnStartupResult& result)
{
    GuiSettings settings;
    GuiVpnStartup startup(m_backend, settings, m_os);
    if (!startup.onVpnStartupResult(m_window, result, QString(), QString(), false)) {
        m_connectModel->getController()->updateGUIFromSettings();
        m_window->showWindow(QmlMainWindow::CONNECT);
    }
}

// The connected counterpart of vpnDisconnectedState, again with a copy that outlives the call. The
// change signal is sent only after the status controller has taken in the state, so that QML
// reading the model in response gets the new values.
void QmlMainWindowController::vpnConnectionState(const ConnectedState& state)
{
    m_lastState = QSharedPointer<ConnectedState>::create(state);
    m_connectModel->getController()->setLastVpnConnectionState(m_lastState);
    m_statusModel->getController()->onUpdateState(state);
    m_mainModel->emitStatusModelChanged();
}

// The request type chooses between the account page and the ordinary login page; both have the
// same kind of controller, so the remaining steps are shared. The page is filled in before it is
// shown, and the focus is set last, once the screen exists and has been switched to.
void QmlMainWindowController::vpnPasswordRequest(const PasswordRequestMessage& message)
{
    const bool account = message.getRequestType() == PasswordRequestMessage::REQUEST_TYPE_ACCOUNT_LOGIN;
    QSharedPointer<VpnFrontendLoginController> login =
        account ? m_firstPageLoginModel->getController() : m_loginModel->getController();
    // Zero means a first request and clears the failure mark; any other value, such as 1 or 2,
    // sets it.
    login->authFailed(message.getAuthRetry() != 0);
    login->configure(message.getUsername(), message.getPassword(), message.remembersPassword());
    m_window->showWindow(account ? QmlMainWindow::FIRST_PAGE_LOGIN : QmlMainWindow::LOGIN);
    login->setFocusUserName();
}

void QmlMainWindowController::byteCount(const ByteCount& count)
{
    m_statusModel->getController()->onUpdateByteCount(count);
}

// The server list gets its current site set again after the lists, because the lists it was chosen
// from have just been replaced.
void QmlMainWindowController::newConfigDownloaded()
{
    m_connectModel->getController()->setServerSites(currentServerSites());
    QSharedPointer<VpnFrontendServerListController> serverList = m_serverListModel->getController();
    serverList->setServerSites(currentServerSites());
    serverList->setCurrentServerSite();
}

// One message feeds two places: the login status on the connect screen and the due-date warning,
// which belongs to the main model and not to a single screen.
void QmlMainWindowController::setLoginStatus(const NewConfigDownloadedMessage& message)
{
    m_connectModel->getController()->setLoginStatus(message);
    m_mainModel->setNextDueDateWarningVisible(message.isNextDueDateForthComing());
}

// Brings the connect and server-list screens to the same lists. vpnDisconnectedState and
// showServerListPage refresh only one of the two.
void QmlMainWindowController::setServerSites(const ServerSiteDetailsLists& lists)
{
    m_connectModel->getController()->setServerSites(lists);
    m_serverListModel->getController()->setServerSites(lists);
}

void QmlMainWindowController::setDefaultCurrentServerSite()
{
    m_connectModel->getController()->setDefaultCurrentServerSite();
}

void QmlMainWindowController::updateGUIFromSettings()
{
    m_connectModel->getController()->updateGUIFromSettings();
}

void QmlMainWindowController::updateGUIFromLastSelection()
{
    m_connectModel->getController()->updateGUIFromLastSelection();
}

// The same message goes to both pop-ups and to the main model; which of them shows something is
// not decided here.
void QmlMainWindowController::setAdvertisement(const AdvertisementMessage& message)
{
    m_fullImagePopUp->setAdvertisementMessage(message);
    m_notificationPopUp->setAdvertisementMessage(message);
    m_mainModel->setAdvertisementMessage(message);
}

void QmlMainWindowController::setHalvorenLogo(const QPixmap& logo)
{
    m_mainModel->setHalvorenLogo(logo);
}

// Works on a copy of the template, so each notice starts from fresh markers, and replaces every
// occurrence of a marker. A query of a=1&b=2 is written as a=1&amp;b=2, which rich text reads back
// as the original address. Encoded addresses are plain ASCII, so fromLatin1 loses nothing.
QString QmlMainWindowController::fillUpdateText(const QString& version, const QUrl& downloadUrl,
                                                const QUrl& changelogUrl)
{
    // The addresses come from the service: their encoded form cannot end
    // the attribute, and escaping keeps "&" literal in the rich text.
    QString text = QmlMainModel::UPDATE_TEXT_TEMPLATE;
    text.replace(QStringLiteral("VERSION"), version.toHtmlEscaped());
    text.replace(QStringLiteral("DOWNLOAD_URL"), QString::fromLatin1(downloadUrl.toEncoded()).toHtmlEscaped());
    text.replace(QStringLiteral("CHANGELOG_URL"), QString::fromLatin1(changelogUrl.toEncoded()).toHtmlEscaped());
    return text;
}

void QmlMainWindowController::showUpdate(const QString& version, const QUrl& downloadUrl, const QUrl& changelogUrl)
{
    m_mainModel->setUpdateAvailable(true);
    m_mainModel->setUpdateText(fillUpdateText(version, downloadUrl, changelogUrl));
}

void QmlMainWindowController::setLoadingTimeoutWarning(bool warning)
{
    m_loadingModel->setTimeoutWarning(warning);
}

void QmlMainWindowController::clearLoadingMessage()
{
    m_loadingModel->clearLoadingMessage();
}

// The way back from a dismissed server list. The favourites may have changed in the meantime, so
// they are set up again before the window restores the last selection and switches.
void QmlMainWindowController::showConnectPage()
{
    m_connectModel->getController()->setUpFavorite();
    m_window->showConnectPage();
}

// The lists are refreshed before the site is set, so that it is marked in the current list and not
// in one from an earlier visit. The screen is switched only when both are in place.
void QmlMainWindowController::showServerListPage(const ServerSiteDetails& site)
{
    QSharedPointer<VpnFrontendServerListController> serverList = m_serverListModel->getController();
    serverList->setServerSites(currentServerSites());
    serverList->setCurrentServerSite(site);
    m_window->showWindow(QmlMainWindow::SERVER_LIST);
}

// Uses showWindow and not showConnectPage, which would run updateGUIFromLastSelection on top of
// the choice just made.
void QmlMainWindowController::onServerSiteSelected(const ServerSiteDetails& site, const GuiServerFilter& filter)
{
    m_connectModel->getController()->setCurrentServerSiteFromUISelection(site, filter);
    m_window->showWindow(QmlMainWindow::CONNECT);
}

void QmlMainWindowController::onStartVpn(QSharedPointer<ConnectionPreferences> preferences)
{
    GuiSettings settings;
    startVPN(settings, preferences);
}

// The startup object lasts only for this call and carries nothing over; vpnStartupResult builds a
// new one when the outcome arrives.
void QmlMainWindowController::startVPN(GuiSettings& settings, QSharedPointer<ConnectionPreferences> preferences)
{
    GuiVpnStartup startup(m_backend, settings, m_os);
    startup.startVPN(preferences, QString(), QString(), false);
}

void QmlMainWindowController::sendStopVPNToBackend()
{
    m_backend.stopVPN();
}

void QmlMainWindowController::requestToRefreshPublicIp()
{
    m_backend.refreshPublicIp();
}

void QmlMainWindowController::sendAbortToBackend()
{
    m_backend.abortConnection();
}

void QmlMainWindowController::sendSkipToBackend()
{
    m_backend.skipCurrentOperation();
}

void QmlMainWindowController::sendDismissLoginPageToBackend()
{
    m_backend.dismissFirstLoginPage();
}

// Both login pages end here, and the reply does not say which of them it came from.
void QmlMainWindowController::sendUsernamePasswordToBackend(const QString& username, const QString& password,
                                                            bool save)
{
    m_backend.passwordReply(PasswordReplyMessage(VpnBackendMessage(), username, password, save));
}

// Called from the window's endError, to tell the back end that the user has closed the error box.
void QmlMainWindowController::dismissFrontendEndMessage(quint64 messageId)
{
    m_backend.dismissFrontendMessage(messageId);
}

// Changes the settings only. The connect screen is not told here; showConnectPage has it set up
// its favourites again.
void QmlMainWindowController::setServerAsFavorite(const QString& serverId)
{
    GuiSettings settings;
    settings.setHasFavorite(serverId);
}

void QmlMainWindowController::unsetServerAsFavorite(const QString& serverId)
{
    GuiSettings settings;
    settings.forgetHasFavorite(serverId);
}

// Shows the page with whatever it was last given; vpnPasswordRequest is the path that fills it in
// first.
void QmlMainWindowController::showLoginPage()
{
    m_window->showWindow(QmlMainWindow::LOGIN);
}

void QmlMainWindowController::showFirstLoginPage()
{
    m_window->showWindow(QmlMainWindow::FIRST_PAGE_LOGIN);
}

// Unlike vpnStartupProgress, this leaves the status controller alone even for an initial message.
void QmlMainWindowController::updateProgress(const VpnStartupProgress& progress)
{
    m_loadingModel->getController()->updateProgress(progress);
}

void QmlMainWindowController::updateMyLocation()
{
    m_connectModel->getController()->setDefaultCurrentServerSite();
}

// This setter and the four after it hand a screen's QML address to the main model. None of them
// switches the screen.
void QmlMainWindowController::setConnectScreenSrcUrl(const QString& url)
{
    m_mainModel->setConnectScreenSrcUrl(url);
}

void QmlMainWindowController::setServerListScreenSrcUrl(const QString& url)
{
    m_mainModel->setServerListScreenSrcUrl(url);
}

void QmlMainWindowController::setLoginScreenSrcUrl(const QString& url)
{
    m_mainModel->setLoginScreenSrcUrl(url);
}

void QmlMainWindowController::setLoadingScreenSrcUrl(const QString& url)
{
    m_mainModel->setLoadingScreenSrcUrl(url);
}

void QmlMainWindowController::setStatusScreenSrcUrl(const QString& url)
{
    m_mainModel->setStatusScreenSrcUrl(url);
}
