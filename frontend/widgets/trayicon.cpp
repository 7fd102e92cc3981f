/*
 * Turns back-end messages into the tray icon's picture, tooltip, menu state and notifications, and
 * turns menu picks into requests to the back end. Connect and the server entries meet in
 * startVPN(); the answers arrive through the message methods, several of which end in
 * onConnecting(), onConnected() or onDisconnected(). The last connected or disconnected message is
 * kept and decides whether the VPN counts as running, while the current server site supplies the
 * names shown. Quitting may wait in a nested event loop that the next disconnected message ends.
 */
#include "trayicon.h"

#include "buildconfig.h"
#include "backend/backendclock.h"
#include "config/backendsettings.h"
#include "engines/openvpn/bytecount.h"
#include "frontend/controllers/guivpnstartup.h"
#include "frontend/widgets/servicelink.h"
#include "messaging/advertisementmessage.h"
#include "messaging/connectedstate.h"
#include "messaging/disconnectedstate.h"
#include "messaging/newconfigdownloadedmessage.h"
#include "messaging/passwordrequestmessage.h"
#include "messaging/vpnbackend.h"
#include "messaging/vpnfrontenderrormessage.h"
#include "messaging/vpnstartupprogress.h"
#include "messaging/vpnstartupresult.h"
#include "messaging/vpnterminationreport.h"
#include "model/connectionparameters.h"
#include "model/connectionpreferences.h"
#include "model/countrycode.h"
#include "model/guisettings.h"
#include "model/nullconnectionparameters.h"
#include "model/serversitedetailslistsholder.h"
#include "model/stealthproxyinfolist.h"
#include "model/userstatistics.h"

#include <QAction>
#include <QDebug>
#include <QEventLoop>
#include <QHash>
#include <QMenu>
#include <QPixmap>
#include <QTimer>

#include <algorithm>

// 300000 ms, so five minutes between reminders.
const int TrayIcon::REMINDER_INTERVAL_MS = 300000;
const int TrayIcon::NOTIFICATION_MS = 10000;
// Thirty seconds, the starting value of the wait limit used by terminateVPN().
const int TrayIcon::QUIT_WAIT_LIMIT_MS = 30000;
const QString TrayIcon::SUPPORT_PAGE_PATH = QStringLiteral("/submitticket.php");

namespace {

// Asks the shared holder at each call, so the result follows whatever list it has at that moment.
QList<ServerSiteDetails> currentServerSites()
{
    return ServerSiteDetailsListsHolder::getServerSiteDetailsListsHolder()->getServerSiteDetailsList().getAllServers();
}

// Too long for a notification line.
QString shortCityName(const QString& city)
{
    // Matches this one name exactly; any other city comes back unchanged.
    return city == QLatin1String("Los Angeles (Asia Optimized)") ? QStringLiteral("L.A.(Asia Opt.)") : city;
}

} // namespace

// The host macro must be a string literal, because QStringLiteral is resolved at compile time.
QUrl TrayIcon::defaultSupportPage()
{
    return QUrl(QStringLiteral("https://") + QStringLiteral(HALVOREN_WEBSITE_HOST) + SUPPORT_PAGE_PATH);
}

// Starts from a made-up disconnected state, so there is a last state to ask before the back end
// has sent anything. The menus and actions have no parent and are deleted in the destructor; the
// tray icon itself is a child of this object.
TrayIcon::TrayIcon(VpnBackend& backend, OsAbstraction& os, UserStatistics& statistics)
    : QObject(nullptr)
    , m_backend(backend)
    , m_os(os)
    , m_lastState(new DisconnectedState(QSharedPointer<ConnectionParameters>(NullConnectionParametersFactory::create()),
                                        false, QString(), QString(), false, ServerSiteDetailsLists(),
                                        StealthProxyInfoList()))
    , m_statistics(statistics)
    , m_trayIcon(new QSystemTrayIcon(this))
    , m_contextMenu(new QMenu())
    , m_serverMenu(new QMenu(QStringLiteral("Server")))
    , m_showHide(new QAction(QStringLiteral("Show/Hide")))
    , m_connect(new QAction(QStringLiteral("Connect")))
    , m_disconnect(new QAction(QStringLiteral("Disconnect")))
    , m_contactSupport(new QAction(QStringLiteral("Contact Support")))
    , m_quit(new QAction(QStringLiteral("Quit")))
    , m_newMainWindow(new QAction(QStringLiteral("New MainWindow")))
    , m_reminder(BackendClock::current().createTimer(this))
    , m_supportPage(defaultSupportPage())
    , m_quitWaitLimit(QUIT_WAIT_LIMIT_MS)
{
    // The tray theme is read once, here. A later change of the setting shows when a new TrayIcon
    // is made.
    if (GuiSettings().showTrayTheme() == GuiSettings::CLASSIC_TRAY_THEME) {
        m_disconnectedIcon = QIcon(QStringLiteral(":/images/trayicon-disconnected.png"));
        m_connectingIcon = QIcon(QStringLiteral(":/images/trayicon-connecting.png"));
        m_connectedIcon = QIcon(QStringLiteral(":/images/trayicon.png"));
    } else {
        // Mask icons take the menu bar's colour; the grey one keeps its own.
        m_disconnectedIcon = QIcon(QStringLiteral(":/icons/disconnected-darkMode-Mac.svg"));
        m_connectingIcon = QIcon(QStringLiteral(":/icons/connecting-darkMode.svg"));
        m_connectingIcon.setIsMask(true);
        m_connectedIcon = QIcon(QStringLiteral(":/icons/connected-darkMode-Mac.svg"));
        m_connectedIcon.setIsMask(true);
    }
    m_trayIcon->setIcon(m_disconnectedIcon);
    m_trayIcon->setToolTip(productName());

    // Off at first if no default server is saved. onDisconnected() later enables the entry without
    // this test, which is why connectToDefault() checks again.
    m_connect->setEnabled(BackendSettings().isDefaultServerSiteSavedInConnectionParameters());
    m_disconnect->setEnabled(false);
    m_contextMenu->addAction(m_showHide);
    m_contextMenu->addMenu(m_serverMenu);
    m_contextMenu->addAction(m_connect);
    m_contextMenu->addAction(m_disconnect);
    m_contextMenu->addAction(m_contactSupport);
    m_contextMenu->addAction(m_quit);
    m_trayIcon->setContextMenu(m_contextMenu);

    connect(m_showHide, &QAction::triggered, this, &TrayIcon::toggleMainWindowVisibility);
    connect(m_connect, &QAction::triggered, this, &TrayIcon::connectToDefault);
    connect(m_disconnect, &QAction::triggered, this, &TrayIcon::sendStopVPNToBackend);
    connect(m_quit, &QAction::triggered, this, &TrayIcon::onQuitApplication);
    // The address is read at the click, not when connecting, so a page set later is the one
    // opened.
    connect(m_contactSupport, &QAction::triggered, this, [this] { ServiceLink::open(m_supportPage); });
    connect(m_trayIcon, &QSystemTrayIcon::messageClicked, this, &TrayIcon::showMainWindow);
    connect(m_trayIcon, &QSystemTrayIcon::activated, this, &TrayIcon::onIconActivated);
    // City entries are joined one by one in setServerSites: a menu's own
    // triggered() also reports picks made in its sub-menus.

    setServerSites(currentServerSites());

    // Started, for a full period each time, by every disconnected state.
    m_reminder->setSingleShot(false);
    connect(m_reminder, &BackendTimer::timeout, this, &TrayIcon::sendDisconnectedNotification);

    // The icon is built with its menu even when it stays hidden, so setVisible() can bring it up
    // later.
    if (GuiSettings().trayIconEnabled())
        m_trayIcon->show();
}

// The tray icon, a child, dies after this body, so its menu is detached before being deleted. The
// server menu is emptied before the shared pointers let go of the entries, and needs its own
// delete because adding it as a sub-menu did not pass on ownership.
TrayIcon::~TrayIcon()
{
    m_trayIcon->setContextMenu(nullptr);
    m_serverMenu->clear();
    m_cityActions.clear();
    m_countryMenus.clear();
    delete m_contextMenu;
    delete m_serverMenu;
    delete m_showHide;
    delete m_connect;
    delete m_disconnect;
    delete m_contactSupport;
    delete m_quit;
    delete m_newMainWindow;
}

// Puts the entry at the end, after Quit. A repeated call does no harm: Qt does not list an action
// twice in one menu, and the unique connection keeps one click from opening two windows.
void TrayIcon::setMultiWindows()
{
    m_contextMenu->addAction(m_newMainWindow);
    connect(m_newMainWindow, &QAction::triggered, this, &TrayIcon::createNewMainWindow, Qt::UniqueConnection);
}

// Without a translation for this key, the key itself is displayed as the name.
QString TrayIcon::productName() const
{
    return tr("APPLICATION_NAME");
}

QString TrayIcon::shownCityName() const
{
    return shortCityName(m_currentServerSite.getCityName());
}

// Goes by the last connected or disconnected message. Startup progress does not replace that
// state, so a start that has not yet produced a connected message does not count as running.
bool TrayIcon::isVpnRunning() const
{
    return m_lastState && m_lastState->isVpnRunning();
}

// Orders by country and then city by comparing the joined names: "GermanyBerlin" comes before
// "GermanyFrankfurt", and both before "NorwayOslo".
bool TrayIcon::cmpServerSites(const ServerSiteDetails& a, const ServerSiteDetails& b)
{
    const QString left = CountryCode::findByIsoCode(a.getCountryCode())->getCountryName() + a.getCityName();
    const QString right = CountryCode::findByIsoCode(b.getCountryCode())->getCountryName() + b.getCityName();
    return left < right;
}

// Rebuilds the server menu from scratch. The list is taken by value because it is sorted in place.
void TrayIcon::setServerSites(QList<ServerSiteDetails> serverSites)
{
    // Out of the menu at once; the objects themselves go later, as a pick
    // may be running in one of them now.
    m_serverMenu->clear();
    m_cityActions.clear();
    m_countryMenus.clear();

    // Stable, so several servers in the same city keep the order in which they came.
    std::stable_sort(serverSites.begin(), serverSites.end(), &TrayIcon::cmpServerSites);
    // The multi-hash gives a key's values newest first; the menu wants them
    // in the order they were made.
    QHash<QString, QList<QAction*>> byCountry;
    for (const ServerSiteDetails& site : std::as_const(serverSites)) {
        const CountryCode* country = CountryCode::findByIsoCode(site.getCountryCode());
        QSharedPointer<QAction> action(new QAction(site.getCityName()), &QObject::deleteLater);
        // Stores the id, not the site, so a pick is looked up in the list that is current when it
        // is made.
        action->setData(site.getId());
        action->setIcon(QIcon(QPixmap(country->getFlag())));
        QAction* raw = action.data();
        // Captures the raw pointer on purpose: a shared pointer held by the action's own
        // connection would keep the action alive forever.
        connect(raw, &QAction::triggered, this, [this, raw] { onChangeServer(raw); });
        m_cityActions.insert(country->getCountryName(), action);
        byCountry[country->getCountryName()].append(raw);
    }

    // A hash returns its keys in no fixed order, so the countries are sorted again; the cities
    // inside each one are already in order from the sort above.
    QStringList countries = byCountry.keys();
    std::sort(countries.begin(), countries.end());
    for (const QString& country : std::as_const(countries)) {
        const QList<QAction*>& actions = byCountry[country];
        // A country with one server gets no sub-menu: its action moves up and is renamed after the
        // country. One server in Oslo shows as "Norway", while two German cities become a
        // "Germany" menu with two entries.
        if (actions.size() == 1) {
            actions.first()->setText(country);
            m_serverMenu->addAction(actions.first());
            continue;
        }
        QSharedPointer<QMenu> menu(new QMenu(country), &QObject::deleteLater);
        for (QAction* action : actions)
            menu->addAction(action);
        menu->setIcon(actions.first()->icon());
        m_serverMenu->addMenu(menu.data());
        // Keeps the sub-menu alive, as addMenu() does not take ownership.
        m_countryMenus.append(menu);
    }
}

void TrayIcon::onChangeServer(QAction* action)
{
    startVPN(action->data().toString());
}

// Reports a missing default with a notification, since the Connect entry may be enabled without
// one.
void TrayIcon::connectToDefault()
{
    GuiSettings settings;
    if (!settings.isDefaultServerSiteSavedInConnectionPreferences()) {
        displayNotifications(QStringLiteral("No default server found!"),
                             QStringLiteral("Please select a server from the list."), QSystemTrayIcon::Warning);
        return;
    }
    const QSharedPointer<ConnectionPreferences> preferences =
        ConnectionPreferences::createConnectionPreferencesFromSettings(settings);
    startVPN(preferences->getServerSite().getId());
}

// Both ways of connecting from this menu end here. The site is looked up afresh by id, because the
// list may have changed since the id was stored.
void TrayIcon::startVPN(QString serverSiteId)
{
    bool found = false;
    for (const ServerSiteDetails& site : currentServerSites()) {
        if (site.getId() == serverSiteId) {
            // The search does not stop at a hit, so with a duplicated id the last one counts. If
            // nothing matches, the previous site stays.
            m_currentServerSite = site;
            found = true;
        }
    }
    if (!found) {
        displayNotifications(QStringLiteral("Server not found!"),
                             QStringLiteral("The server might be out of date. Please try another server."),
                             QSystemTrayIcon::Warning);
        qDebug().noquote() << "Warning: server not found, maybe the server is out of date. Server ID: " + serverSiteId;
        return;
    }
    GuiSettings settings;
    const QSharedPointer<ConnectionPreferences> preferences =
        ConnectionPreferences::createConnectionPreferencesFromSettingsAndServer(settings, m_currentServerSite);
    if (!preferences) {
        qDebug() << "Error: unexpected exit point. ConnectionParameters should not be null at this point.";
        return;
    }
    // Counts the attempt before the startup runs, so a connection that fails afterwards is counted
    // as well.
    m_statistics.addOneUsageToServer(m_currentServerSite);
    GuiSettings startupSettings;
    GuiVpnStartup startup(m_backend, startupSettings, m_os);
    startup.startVPN(preferences, QString(), QString(), false);
}

// Sets what the user sees but not the stored last state, which changes when vpnDisconnectedState()
// receives its message.
void TrayIcon::onDisconnected()
{
    m_disconnect->setEnabled(false);
    m_serverMenu->setEnabled(true);
    m_connect->setEnabled(true);
    m_trayIcon->setIcon(m_disconnectedIcon);
    m_trayIcon->setToolTip(tr("%1 - Disconnected").arg(productName()));
    displayNotifications(QStringLiteral("Disconnected!"), tr("Disconnected from %1 service!").arg(productName()),
                         QSystemTrayIcon::Information);
}

// Blocks further starts while one is under way, but leaves Disconnect enabled so that it can be
// broken off. The tooltip is left to the caller.
void TrayIcon::onConnecting()
{
    m_disconnect->setEnabled(true);
    m_serverMenu->setEnabled(false);
    m_connect->setEnabled(false);
    m_trayIcon->setIcon(m_connectingIcon);
}

// Expects the current site and both addresses to be set already, as vpnConnectionState() does
// before calling it.
void TrayIcon::onConnected()
{
    const QString country = CountryCode::findByIsoCode(m_currentServerSite.getCountryCode())->getCountryName();
    displayNotifications(QStringLiteral("Connection established!"),
                         QStringLiteral("Connected to  %1 - %2\nLocal IP: %3\nRemote IP: %4")
                             .arg(shownCityName(), country, m_localIp, m_remoteIp),
                         QSystemTrayIcon::Information);
    m_disconnect->setEnabled(true);
    m_serverMenu->setEnabled(false);
    m_connect->setEnabled(false);
    m_trayIcon->setIcon(m_connectedIcon);
}

// In any state other than CONNECTED the tip is just the product and state names; the byte counts
// and addresses are kept but not shown.
void TrayIcon::updateTooltip()
{
    QString tip = tr("%1 - %2").arg(productName(), m_stateName);
    if (m_stateName == QLatin1String("CONNECTED")) {
        const QString alpha3 = CountryCode::findByIsoCode(m_currentServerSite.getCountryCode())->getIsoAlpha3Code();
        tip += QStringLiteral("\n%1 - %2").arg(alpha3, shownCityName());
        tip += QStringLiteral("\nSent: %1").arg(m_sent);
        tip += QStringLiteral("\nRcvd: %1").arg(m_received);
        tip += QStringLiteral("\nLocal IP: %1").arg(m_localIp);
        tip += QStringLiteral("\nRemote IP: %1").arg(m_remoteIp);
    }
    m_trayIcon->setToolTip(tip);
}

// Drops a message equal to the one directly before it: A, A shows once, while A, B, A shows three
// times. The caller can switch this off for messages that are meant to recur.
void TrayIcon::displayNotifications(QString title, QString msg, QSystemTrayIcon::MessageIcon icon, int msecs,
                                    bool repeatNotification)
{
    const QString key = QStringLiteral("Title: ") + title + QStringLiteral(" - Message: ") + msg;
    if (!repeatNotification && key == m_lastNotification)
        return;
    // Remembered even when notifications are turned off, so turning them on does not let the same
    // message through a moment later.
    m_lastNotification = key;
    if (notificationsWanted())
        showSystemMessage(title, msg, icon, msecs);
}

// Read for every message, so a changed setting works at once.
bool TrayIcon::notificationsWanted() const
{
    return GuiSettings().shouldDisplayNotifications();
}

void TrayIcon::showSystemMessage(const QString& title, const QString& msg, QSystemTrayIcon::MessageIcon icon,
                                 int msecs)
{
    m_trayIcon->showMessage(title, msg, icon, msecs);
}

void TrayIcon::notifyUserForCredentials()
{
    displayNotifications(QStringLiteral("Login Required!"),
                         tr("Please enter your credentials to log into %1 service.").arg(productName()),
                         QSystemTrayIcon::Information);
}

void TrayIcon::notifyUserLoginFailed()
{
    displayNotifications(QStringLiteral("Login Failed!"), QStringLiteral("Wrong username or password."),
                         QSystemTrayIcon::Information);
}

void TrayIcon::onIconActivated(QSystemTrayIcon::ActivationReason)
{
    // Clicking the icon only opens its menu.
}

// While the VPN runs, the setting decides: with the warning enabled, quitting is refused until the
// user disconnects; otherwise the VPN is stopped first. The exit signal is then sent even if the
// stop was not confirmed in time.
void TrayIcon::onQuitApplication()
{
    if (isVpnRunning() && GuiSettings().stillActiveWarningEnable()) {
        displayNotifications(QStringLiteral("VPN is still active!"),
                             tr("Please, disconnect the VPN before closing %1 service!").arg(productName()),
                             QSystemTrayIcon::Information);
        return;
    }
    if (isVpnRunning())
        terminateVPN();
    emit exitApplication();
}

// Asks the back end to stop and returns when it has reported so or the limit has passed.
void TrayIcon::terminateVPN()
{
    m_backend.stopVPN();
    // An in-process back end may have answered already.
    if (!isVpnRunning())
        return;
    // Back-end messages keep arriving while the user cannot act; a back end
    // that never answers (gone, or stuck) must not hold the quit forever.
    QEventLoop wait;
    QTimer limit;
    limit.setSingleShot(true);
    connect(&limit, &QTimer::timeout, &wait, &QEventLoop::quit);
    limit.start(m_quitWaitLimit);
    // Lets vpnDisconnectedState() end the wait. It is cleared right after, as the loop is a local
    // object and the pointer must not survive it.
    m_quitWait = &wait;
    wait.exec(QEventLoop::ExcludeUserInputEvents);
    m_quitWait = nullptr;
    // The loop ends the same way for an answer and for the timeout, so the last state is what
    // tells them apart.
    if (isVpnRunning())
        qWarning().noquote() << QStringLiteral("TrayIcon: the VPN did not report stopped within %1 ms; quitting")
                                    .arg(m_quitWaitLimit);
    else
        qDebug() << "TrayIcon: the VPN stopped; quitting";
}

// Does not wait, unlike terminateVPN(); the icon changes when the back end's messages arrive.
void TrayIcon::sendStopVPNToBackend()
{
    m_backend.stopVPN();
}

// The setting is tested at each tick while the timer runs on, so enabling it later needs no
// restart. The text is the same every time, hence the repeat flag, without which the second
// reminder would be dropped.
void TrayIcon::sendDisconnectedNotification()
{
    if (!GuiSettings().isDisconnectWarningSetInPreference())
        return;
    qDebug() << "VPN was disconnected for some time...";
    displayNotifications(QStringLiteral("You are not protected!"),
                         QStringLiteral("The VPN is not connected. Your public IP address is visible."),
                         QSystemTrayIcon::Warning, NOTIFICATION_MS, true);
}

// Stores the state, refreshes the server menu and restarts the reminder, but leaves icon and
// entries alone. The state must be replaced before the waiting quit is released, because
// terminateVPN() then asks whether the VPN still runs.
void TrayIcon::vpnDisconnectedState(const DisconnectedState& state)
{
    qDebug() << "TrayIcon::vpnDisconnectedState";
    m_lastState = QSharedPointer<VpnConnectionState>(new DisconnectedState(state));
    setServerSites(state.getServerSiteDetailsLists().getAllServers());
    m_reminder->start(REMINDER_INTERVAL_MS);
    if (m_quitWait)
        m_quitWait->quit();
}

void TrayIcon::vpnStartupProgress(const VpnStartupProgress& progress)
{
    qDebug().noquote() << "TrayIcon::vpnStartupProgress - " + progress.getProgressMessageKey();
    // Later progress steps are logged only, as the first one has already switched the icon and
    // menu.
    if (progress.isInitialState())
        onConnecting();
}

void TrayIcon::vpnStartupResult(const VpnStartupResult& result)
{
    qDebug() << "TrayIcon::vpnStartupResult";
    switch (result.getType()) {
    case VpnStartupResult::ResultType::Aborted:
    case VpnStartupResult::ResultType::TryAgain:
        onDisconnected();
        break;
    // Running does not yet mean connected; that is announced by vpnConnectionState(). Aborted and
    // TryAgain, and any unknown result, undo the connecting look.
    case VpnStartupResult::ResultType::Running:
        onConnecting();
        break;
    default:
        qDebug() << "Warning: unknown VpnStartupResult Type";
        onDisconnected();
        break;
    }
}

void TrayIcon::vpnConnectionState(const ConnectedState& state)
{
    qDebug() << "TrayIcon::vpnConnectionState";
    m_lastState = QSharedPointer<VpnConnectionState>(new ConnectedState(state));
    m_reminder->stop();
    // An unchanged state still refreshes the stored copy and stops the reminder, but skips the
    // tooltip, icon and notification.
    if (!state.isStateChanged())
        return;
    const QSharedPointer<ConnectionParameters> parameters = state.getConnectionParameters();
    const QString siteId = parameters ? parameters->getServerSite().getId() : QString();
    // Taken from the message and not from the last menu pick, so the names also fit a connection
    // that was not started from this menu.
    m_currentServerSite =
        ServerSiteDetailsListsHolder::getServerSiteDetailsListsHolder()->getServerSiteDetailsList().getServerSiteById(
            siteId);
    // These fields must be filled before the two calls below, which build their text from them.
    m_stateName = state.getState();
    m_localIp = state.getLocalIp();
    m_remoteIp = state.getRemoteIp();
    updateTooltip();
    // UPDATEINFO refreshes the tooltip and leaves the icon as it is. Names other than these three
    // count as still connecting.
    if (m_stateName == QLatin1String("CONNECTED"))
        onConnected();
    else if (m_stateName == QLatin1String("EXITING"))
        onDisconnected();
    else if (m_stateName != QLatin1String("UPDATEINFO"))
        onConnecting();
}

void TrayIcon::error(const VpnFrontendErrorMessage& message)
{
    qDebug().noquote() << "TrayIcon::error - " + message.getMessage() + " , " + message.getInformativeText();
    displayNotifications(message.getMessage(), message.getInformativeText(), QSystemTrayIcon::Critical);
}

// Differs from error() in returning the icon and menu to disconnected. Its own message goes first,
// so the disconnect notice becomes the last one remembered.
void TrayIcon::fatalError(const VpnFrontendErrorMessage& message)
{
    qDebug().noquote() << "TrayIcon::fatalError - " + message.getMessage() + " , " + message.getInformativeText();
    displayNotifications(message.getMessage(), message.getInformativeText(), QSystemTrayIcon::Critical);
    onDisconnected();
}

// The two flags are logged and change nothing: either way the tray goes back to disconnected.
void TrayIcon::vpnTerminated(const VpnTerminationReport& report)
{
    qDebug().noquote() << QStringLiteral("TrayIcon::vpnTerminated - failed to start flag: %1 - password request "
                                         "flag: %2")
                              .arg(report.getFailedToStartFlag() ? QStringLiteral("true") : QStringLiteral("false"),
                                   report.getPasswordRequestFlag() ? QStringLiteral("true") : QStringLiteral("false"));
    onDisconnected();
}

void TrayIcon::dismissFrontendMessage(unsigned long long id)
{
    qDebug().noquote() << QStringLiteral("TrayIcon::dismissFrontendMessage - id %1").arg(id);
}

void TrayIcon::vpnPasswordRequest(const PasswordRequestMessage& request)
{
    qDebug().noquote() << QStringLiteral("TrayIcon::vpnPasswordRequest - authRetry %1").arg(request.getAuthRetry());
    // 0 is the first request for credentials; any other count means an earlier login was refused.
    if (request.getAuthRetry() == 0)
        notifyUserForCredentials();
    else
        notifyUserLoginFailed();
}

void TrayIcon::byteCount(const ByteCount& count)
{
    qDebug() << "TrayIcon::byteCount";
    m_sent = count.bytesSent();
    m_received = count.bytesReceived();
    updateTooltip();
}

// The message content is not used. The menu is rebuilt from the shared holder, which must
// therefore have the new list before this runs.
void TrayIcon::newConfigDownloaded(const NewConfigDownloadedMessage&)
{
    qDebug() << "TrayIcon::newConfigDownloaded";
    setServerSites(currentServerSites());
}

void TrayIcon::advertisement(const AdvertisementMessage& message)
{
    qDebug().noquote() << "TrayIcon::advertisement - Banner: " + message.getBanner().getText();
    qDebug().noquote() << "TrayIcon::advertisement - Announcement: " + message.getAnnouncement().getTitle();
}

// Changes the icon alone and does not write the tray icon setting, which applies again at the next
// start.
void TrayIcon::setVisible(bool visible)
{
    m_trayIcon->setVisible(visible);
}

bool TrayIcon::isVisible()
{
    return m_trayIcon->isVisible();
}
