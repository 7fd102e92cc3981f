/*
 * Runs the GUI on top of a message client: run() prepares style, font and translation,
 * startFrontend() attaches the front ends to the client's dispatcher, and the Qt event loop then
 * drives the rest. The dispatcher's list is the one record of what is attached; closers, tray icon
 * and windows are looked up there by dynamic type, and no pointer to them is kept in this class.
 * Signals from the tray icon and the windows come back here to show, remove or replace windows.
 * Quitting goes through the attached DaemonFrontendCloser, which is why it is added first.
 */
#include "halvorenfrontendrunnable.h"

#include "app/daemon.h"
#include "app/daemonfrontendcloser.h"
#include "app/daemonvpnfrontend.h"
#include "buildconfig.h"
#include "config/backendsettings.h"
#include "frontend/controllers/guiserversitesorder.h"
#include "frontend/controllers/guivpnstartup.h"
#include "frontend/qml/qmlmainwindow.h"
#include "frontend/widgets/messageboxfactory.h"
#include "frontend/widgets/messageboxhalvoren.h"
#include "frontend/widgets/nulleventmessagecloser.h"
#include "frontend/widgets/resourcefile.h"
#include "frontend/widgets/trayicon.h"
#include "frontend/widgets/vekwidgets.h"
#include "messaging/messagepassingclient.h"
#include "messaging/vpnfrontenddispatcher.h"
#include "model/connectionpreferences.h"
#include "model/dnspreferenceaction.h"
#include "model/guisettings.h"
#include "model/serversitedetailslistsholder.h"
#include "model/userstatistics.h"
#include "platform/macos/osabstraction.h"
#include "web/whatismylocation.h"

#include <QApplication>
#include <QDebug>
#include <QFile>
#include <QFontDatabase>
#include <QMainWindow>
#include <QMessageBox>
#include <QSettings>
#include <QTranslator>
#include <QQuickWindow>
#include <QWindow>

#include <algorithm>
#include <memory>

#include <unistd.h>

const QString HalvorenFrontendRunnable::LEGACY_DNS_STACK_WARNING = QStringLiteral(
    "Setting the DNS\n - \"at application start\"\n - \"while establishing VPN connection\"\nis not recommended and "
    "will be removed in the near future.\nPlease disable them selecting \"None\"\nand keep only the selection\n - "
    "\"when VPN is connected\".");
const QString HalvorenFrontendRunnable::LEGACY_DNS_RECOVERY_WARNING = QStringLiteral(
    "The option\n\"Enable DNS state recovery on start = Ask on start\"\nis removed.\nUser can choose between:\n - "
    "\"No (forget information)\"\n - \"Auto recover\" (default)\nUsers with \"Ask on start\" selected are switched "
    "to the default.");
const QString HalvorenFrontendRunnable::OBSOLETE_IKS_WARNING = QStringLiteral(
    "Disabling Interfaces is removed in this version.\nIt has been replaced with \"Seamless reconnect / Kill "
    "Switch\".\nPlease enable the new options in Settings.");
const QString HalvorenFrontendRunnable::ADMIN_PASSWORD_WARNING = QStringLiteral(
    "Enabling 'Require an administrator password to access system-wide preferences' prevents Halvoren in setting "
    "DNS servers.\nPlease disable: 'System Preferences > Security & Privacy > Advanced\u2026 >\n'Require an "
    "administrator password to access system-wide preferences'");
const QString HalvorenFrontendRunnable::WHATS_MY_IP_PATH = QStringLiteral("/whats-my-ip.php");
const QString HalvorenFrontendRunnable::CHANGE_PASSWORD_PATH = QStringLiteral("/clientarea.php?action=changepw");

namespace {
const QString ROBOTO_FILE = QStringLiteral(":/resources/Roboto-Regular.ttf");
const QString SYSTEM_VERSION_FILE = QStringLiteral("/System/Library/CoreServices/SystemVersion.plist");

// The path must bring its own leading slash, as both page constants do; nothing is put between
// host and path.
QString websitePage(const QString& path)
{
    return QStringLiteral("https://") + QStringLiteral(HALVOREN_WEBSITE_HOST) + path;
}

// The window a person sees: the QML view of a main window, else the window
// itself.
QWindow* visibleWindowOf(const QMainWindow* window)
{
    // The const_cast is needed because view() is called through a non-const pointer; the window is
    // not changed here. For a plain widget the result is null until its native window has been
    // created, so callers must check it.
    auto* qmlWindow = dynamic_cast<QmlMainWindow*>(const_cast<QMainWindow*>(window));
    if (qmlWindow != nullptr) {
        return qmlWindow->view();
    }
    return window->windowHandle();
}

// For the start-up benchmark: the moment the first window has its first
// frame, on standard error, whatever log handler is installed.
void reportFirstFrame(QQuickWindow* view)
{
    // One report per process: windows opened later leave at once. The flag stays false while the
    // environment variable is empty, so nothing is connected then.
    static bool reported = false;
    if (reported || qEnvironmentVariableIsEmpty("HALVOREN_REPORT_FIRST_FRAME")) {
        return;
    }
    reported = true;
    // The lambda has to disconnect itself, but its connection is known only after connect()
    // returns. The shared object is captured first and filled afterwards, and it lives as long as
    // the lambda.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(view, &QQuickWindow::frameSwapped, view, [connection]() {
        QObject::disconnect(*connection);
        // sizeof counts the closing null character, so 18 of the 19 bytes are written. The result
        // is dropped on purpose: a failed write must not disturb the GUI.
        static const char line[] = "first frame shown\n";
        (void)!::write(2, line, sizeof(line) - 1);
    });
}

// A part that is missing or not a number counts as 0, so "11" is read as major 11, minor 0.
int versionPart(const QStringList& parts, int index)
{
    if (index >= parts.size()) {
        return 0;
    }
    bool ok = false;
    const int value = parts.at(index).toInt(&ok);
    return ok ? value : 0;
}
} // namespace

// Apart from the statistics, everything is borrowed from the caller, who must keep these objects
// alive longer than this one.
HalvorenFrontendRunnable::HalvorenFrontendRunnable(MessagePassingClient& client, OsAbstraction& os,
                                                   DnsStack& dnsStack, QNetworkAccessManager* networkAccessManager,
                                                   LifeCycleClient& lifeCycleClient,
                                                   WebConfigSource& webConfigSource, WhatIsMyLocation& location,
                                                   WhatIsMyIp& whatIsMyIp, HalvorenAPIClient& apiClient)
    : m_client(client)
    , m_os(os)
    , m_dnsStack(dnsStack)
    , m_networkAccessManager(networkAccessManager)
    , m_lifeCycleClient(lifeCycleClient)
    , m_webConfigSource(webConfigSource)
    , m_location(location)
    , m_whatIsMyIp(whatIsMyIp)
    , m_apiClient(apiClient)
    , m_statistics(*UserStatistics::getUserStatistics())
{
    // Each reported position is stored in the GUI settings, where connectAtLaunchIfNecessary() can
    // use it at a later start to choose the nearest server.
    connect(&m_location, &WhatIsMyLocation::updateLocation, this, &HalvorenFrontendRunnable::updateMyLocation);
}

HalvorenFrontendRunnable::~HalvorenFrontendRunnable() = default;

// Call this before run(): the tray icon reads the flag only when it is created, whereas each new
// main window passes it to the dispatcher again.
void HalvorenFrontendRunnable::setMultiWindows()
{
    m_multiWindows = true;
}

int HalvorenFrontendRunnable::run()
{
    // The application keeps only a pointer to the translator, so it has to live until the event
    // loop has ended, and it is removed before this function returns.
    QTranslator translator;
    qDebug().noquote() << "HalvorenDesktop " HALVOREN_VERSION;
    // Must be in place before startFrontend(), whose start-up warnings already ask the factory for
    // their boxes.
    MessageBoxFactory::setInstance(QSharedPointer<MessageBoxFactory>(new MessageBoxHalvoren));
    QApplication::setStyle(QStringLiteral("fusion"));
    VekWidgets widgets;

    // Only logged: the bundled font is loaded in either case.
    if (QFontDatabase::hasFamily(QStringLiteral("Roboto"))) {
        qDebug() << "HalvorenFrontendRunnable: Roboto is already installed";
    }
    QFile font(ROBOTO_FILE);
    if (!font.open(QIODevice::ReadOnly)) {
        qDebug().noquote() << ROBOTO_FILE + QStringLiteral(" unavailable");
    } else {
        const QByteArray data = ResourceFile::contents(font);
        if (data.isEmpty()) {
            qDebug().noquote() << ROBOTO_FILE + QStringLiteral(" not read or empty");
        } else {
            if (QFontDatabase::addApplicationFontFromData(data) == -1) {
                qDebug() << "HalvorenFrontendRunnable: Roboto could not be loaded";
            }
            // Selected by name even when the bundled data was refused: an installed Roboto is then
            // used, and without one Qt picks a substitute.
            QApplication::setFont(QFont(QStringLiteral("Roboto")));
        }
        font.close();
    }

    // The result is not needed: without a catalogue the texts stay as
    // written.
    (void)translator.load(QStringLiteral(":/halvoren"));
    QCoreApplication::installTranslator(&translator);

    // Start-up warnings run their own event loops inside this call, so signals can already be
    // handled before exec() below is reached.
    startFrontend();
    const int result = QCoreApplication::exec();
    QCoreApplication::removeTranslator(&translator);
    return result;
}

void HalvorenFrontendRunnable::startFrontend()
{
    // Only the quit paths end the process, never the last closed window.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    if (GuiSettings().getHideFromDock()) {
        m_os.hideDockIcon();
    } else {
        m_os.showDockIcon();
    }

    VpnFrontendDispatcher& dispatcher = m_client.getFrontendDispatcher();
    // Attached before the warnings: while one of them is open the transport may be lost, and
    // onTransportLost() reaches only closers that are already in the dispatcher.
    dispatcher.add(QSharedPointer<VpnFrontend>(
        new DaemonFrontendCloser(m_client.getBackend(), dispatcher, DaemonFrontendCloser::STILL_ACTIVE_TEXT,
                                 DaemonFrontendCloser::STILL_ACTIVE_INFORMATIVE_TEXT)));
    dispatcher.add(QSharedPointer<VpnFrontend>(new DaemonVpnFrontend(m_location)));

    {
        BackendSettings backendSettings;
        const DnsPreferenceAction none = DnsPreferenceAction::getDnsPreferenceActionNone();
        // Either of the two actions being set is enough for the warning, and it comes back at each
        // start until both are "none".
        if (!(backendSettings.getDnsPreferenceActionOnStart() == none)
            || !(backendSettings.getDnsPreferenceActionBeforeConnect() == none)) {
            showWarningForLegacyDnsStack();
        }
    }
    GuiSettings settings;
    // The mark is cleared only after the box has been closed, so the notice is shown once; a
    // process that ends while the box is open shows it again next time.
    if (settings.wasMigrationFromVersion7Necessary()) {
        showWarningForLegacyDnsRecovery();
        settings.resetWasMigrationFromVersion7Necessary();
    }
    if (settings.wasMigrationFromVersion8Necessary()) {
        showWarningForObsoleteIKS();
        settings.resetWasMigrationFromVersion8Necessary();
    }
    // The version is tested first, so the system preference is queried only on versions where it
    // matters.
    if (isMacOSVersionRequiringAdminPasswordCheck() && m_os.macOSRequiresAdminPasswordEnabled()) {
        showWarningForMacOSRequiresAdminPasswordEnabled();
    }

    // The tray icon first: with one window only, the dispatcher takes
    // nothing after the main window.
    createNewTrayIcon();
    // When starting minimized no window is built at all; showMainWindow() or
    // toggleMainWindowVisibility() creates it when the tray icon asks.
    if (!GuiSettings().shouldStartMinimized()) {
        createNewMainWindow();
    }
    connectAtLaunchIfNecessary(m_client.getBackend(), m_os);
}

// Finds the attached front ends that are also a T. The dynamic_cast may go sideways, from
// VpnFrontend to an unrelated base such as QMainWindow. The returned list holds its own
// references, so callers can remove entries from the dispatcher while looping, and the objects
// stay alive until the list is gone.
template<typename T>
QList<QSharedPointer<VpnFrontend>> HalvorenFrontendRunnable::attached() const
{
    QList<QSharedPointer<VpnFrontend>> result;
    for (const QSharedPointer<VpnFrontend>& frontend : m_client.getFrontendDispatcher().frontends()) {
        if (dynamic_cast<T*>(frontend.data()) != nullptr) {
            result.append(frontend);
        }
    }
    return result;
}

int HalvorenFrontendRunnable::mainWindowCount() const
{
    // Counts every attached QMainWindow, whereas mainWindows() below returns only those that are
    // QmlMainWindow.
    return int(attached<QMainWindow>().size());
}

QList<QmlMainWindow*> HalvorenFrontendRunnable::mainWindows() const
{
    // These are plain pointers that own nothing: they are good only while the dispatcher still
    // holds the windows.
    QList<QmlMainWindow*> windows;
    for (const QSharedPointer<VpnFrontend>& frontend : attached<QmlMainWindow>()) {
        windows.append(dynamic_cast<QmlMainWindow*>(frontend.data()));
    }
    return windows;
}

bool HalvorenFrontendRunnable::hasTrayIcon() const
{
    return !attached<TrayIcon>().isEmpty();
}

bool HalvorenFrontendRunnable::hasCloser() const
{
    return !attached<DaemonFrontendCloser>().isEmpty();
}

bool HalvorenFrontendRunnable::isTrayIconVisible() const
{
    const QList<QSharedPointer<VpnFrontend>> trayIcons = attached<TrayIcon>();
    // Looking at the first is enough, because createNewTrayIcon() refuses to add a second icon.
    // With no icon attached the answer is false.
    return !trayIcons.isEmpty() && dynamic_cast<TrayIcon*>(trayIcons.first().data())->isVisible();
}

bool HalvorenFrontendRunnable::onlyDaemonFrontends() const
{
    const QList<QSharedPointer<VpnFrontend>> all = m_client.getFrontendDispatcher().frontends();
    // An empty list also gives true, so having nothing attached is treated like having only
    // background front ends.
    return std::all_of(all.cbegin(), all.cend(), [](const QSharedPointer<VpnFrontend>& frontend) {
        return dynamic_cast<Daemon*>(frontend.data()) != nullptr;
    });
}

void HalvorenFrontendRunnable::createNewTrayIcon()
{
    if (hasTrayIcon()) {
        return;
    }
    // deleteLater postpones the deletion to the event loop. The last reference may be dropped in a
    // slot called by the icon's own signal, and deleting it at once would destroy the sender while
    // it is still emitting.
    QSharedPointer<TrayIcon> trayIcon(new TrayIcon(m_client.getBackend(), m_os, m_statistics),
                                      &QObject::deleteLater);
    if (m_multiWindows) {
        trayIcon->setMultiWindows();
    }
    connect(trayIcon.data(), &TrayIcon::exitApplication, this, &HalvorenFrontendRunnable::onExitApplication);
    connect(trayIcon.data(), &TrayIcon::createNewMainWindow, this, &HalvorenFrontendRunnable::createNewMainWindow);
    connect(trayIcon.data(), &TrayIcon::showMainWindow, this, &HalvorenFrontendRunnable::showMainWindow);
    connect(trayIcon.data(), &TrayIcon::toggleMainWindowVisibility, this,
            &HalvorenFrontendRunnable::toggleMainWindowVisibility);
    m_client.getFrontendDispatcher().add(trayIcon);
}

void HalvorenFrontendRunnable::createNewMainWindow()
{
    VpnFrontendDispatcher& dispatcher = m_client.getFrontendDispatcher();
    // Set before add() below, because this flag decides whether the dispatcher takes a window next
    // to one already attached.
    dispatcher.setMultiWindows(m_multiWindows);
    // Deferred deletion matters here too: detachMe, detachMeToTray and closeWindowAndCreateNew are
    // sent by the window that their slots then remove.
    QSharedPointer<QmlMainWindow> window(new QmlMainWindow(m_os, m_statistics, m_client.getBackend(), m_apiClient,
                                                           m_lifeCycleClient, websitePage(WHATS_MY_IP_PATH),
                                                           websitePage(CHANGE_PASSWORD_PATH)),
                                         &QObject::deleteLater);
    window->setEnabled(true);
    window->show();
    reportFirstFrame(window->view());
    connect(window.data(), &QmlMainWindow::detachMeToTray, this, &HalvorenFrontendRunnable::detachMainWindowToTrayQml);
    connect(window.data(), &QmlMainWindow::attachTrayIcon, this, &HalvorenFrontendRunnable::showTrayIcon);
    connect(window.data(), &QmlMainWindow::detachTrayIcon, this, &HalvorenFrontendRunnable::detachTrayIcon);
    connect(window.data(), &QmlMainWindow::detachMe, this, &HalvorenFrontendRunnable::detachQmlWindow);
    connect(window.data(), &QmlMainWindow::closeWindowAndCreateNew, this,
            &HalvorenFrontendRunnable::closeQmlAndCreateNewWindow);
    // The window is the receiver, so Qt drops this connection by itself when the window is
    // destroyed.
    connect(&m_location, &WhatIsMyLocation::updateLocation, window.data(), &QmlMainWindow::updateMyLocation);
    // Not taken while another window is attached and multi-windows is off;
    // the window then goes with its last reference.
    dispatcher.add(window);
}

std::function<void(QMainWindow*)> HalvorenFrontendRunnable::getMainWindowRaiserFunction()
{
    return [](QMainWindow* window) {
        // Null for a plain window that was never shown; such a window is only shown, without being
        // activated or raised.
        QWindow* shown = visibleWindowOf(window);
        if (shown != nullptr) {
            // Clears only the minimized bit, so a maximized or full-screen window keeps that state
            // when it comes back.
            shown->setWindowStates(shown->windowStates() & ~Qt::WindowMinimized);
        }
        auto* qmlWindow = dynamic_cast<QmlMainWindow*>(window);
        if (qmlWindow != nullptr) {
            qmlWindow->show();
        } else {
            window->show();
        }
        if (shown != nullptr) {
            shown->requestActivate();
            shown->raise();
        }
    };
}

std::function<bool(const QMainWindow*)> HalvorenFrontendRunnable::getMainWindowIsVisibleCheckerFunction()
{
    return [](const QMainWindow* window) {
        const QWindow* shown = visibleWindowOf(window);
        // Visible here means not minimized; whether other windows cover it plays no part. Without
        // a native window the widget's own state is asked.
        return shown != nullptr ? !(shown->windowStates() & Qt::WindowMinimized) : !window->isMinimized();
    };
}

// Modal windows can be stacked: closing the active one makes the next one active, so the question
// is asked again after each close, 100 times at most.
void HalvorenFrontendRunnable::closeAllModalWindows()
{
    // A widget that refuses to close would keep this loop going.
    for (int guard = 0; guard < 100 && QApplication::activeModalWidget() != nullptr; ++guard) {
        QApplication::activeModalWidget()->close();
    }
}

void HalvorenFrontendRunnable::onExitApplication()
{
    const QList<QSharedPointer<VpnFrontend>> closers = attached<DaemonFrontendCloser>();
    // Without a closer nobody could carry out the orderly exit, so the event loop is ended
    // directly with code 0.
    if (closers.isEmpty()) {
        qDebug() << "Error, no frontend of type DaemonFrontendCloser found!";
        QCoreApplication::exit(0);
        return;
    }
    for (const QSharedPointer<VpnFrontend>& closer : closers) {
        static_cast<DaemonFrontendCloser*>(closer.data())->exitApplication();
    }
}

void HalvorenFrontendRunnable::showMainWindow()
{
    // After the last window has gone to the tray there is nothing to raise, so a new one is built
    // in its place.
    if (!m_client.getFrontendDispatcher().hasMainWindowFrontend()) {
        createNewMainWindow();
        return;
    }
    const auto raise = getMainWindowRaiserFunction();
    for (QmlMainWindow* window : mainWindows()) {
        raise(window);
    }
}

void HalvorenFrontendRunnable::removeAllMainWindows()
{
    // The loop runs over a separate list, so removing entries from the dispatcher does not disturb
    // it.
    for (const QSharedPointer<VpnFrontend>& window : attached<QMainWindow>()) {
        m_client.getFrontendDispatcher().remove(window);
    }
}

void HalvorenFrontendRunnable::toggleMainWindowVisibility()
{
    closeAllModalWindows();
    if (!m_client.getFrontendDispatcher().hasMainWindowFrontend()) {
        createNewMainWindow();
        const QWindowList windows = QGuiApplication::topLevelWindows();
        // first() needs a non-empty list, hence the check.
        if (!windows.isEmpty()) {
            windows.first()->raise();
        }
        return;
    }
    const auto visible = getMainWindowIsVisibleCheckerFunction();
    const QList<QmlMainWindow*> windows = mainWindows();
    // One window that is not minimized is enough to hide them all: with one open and one
    // minimized, both are removed. Only when all are minimized are they brought back.
    if (std::any_of(windows.cbegin(), windows.cend(), [&](QmlMainWindow* window) { return visible(window); })) {
        removeAllMainWindows();
        // If what remains is only Daemon front ends, the user has nothing left to operate, so the
        // application exits instead of running on unseen.
        if (onlyDaemonFrontends()) {
            onExitApplication();
        }
        return;
    }
    const auto raise = getMainWindowRaiserFunction();
    for (QmlMainWindow* window : windows) {
        raise(window);
    }
}

void HalvorenFrontendRunnable::askAndExit(QmlMainWindow* mainWindow)
{
    for (const QSharedPointer<VpnFrontend>& closer : attached<DaemonFrontendCloser>()) {
        static_cast<DaemonFrontendCloser*>(closer.data())->onAskAndExitApplication(mainWindow);
    }
}

void HalvorenFrontendRunnable::detachQmlWindow(QmlMainWindow* mainWindow)
{
    closeAllModalWindows();
    // With two windows open, closing one just removes it. For the last one the count is 1, so it
    // may go without a question only if closing to the tray is switched on and the icon can be
    // seen; otherwise the user is asked about quitting.
    if ((GuiSettings().shouldCloseToTray() && isTrayIconVisible()) || mainWindowCount() >= 2) {
        m_client.getFrontendDispatcher().remove(static_cast<VpnFrontend*>(mainWindow));
        return;
    }
    askAndExit(mainWindow);
}

void HalvorenFrontendRunnable::detachMainWindowToTrayQml(QmlMainWindow* mainWindow)
{
    closeAllModalWindows();
    // The window asked for the tray itself, so neither the close-to-tray setting nor the number of
    // windows is consulted. Without a visible icon there would be no way back to it, and the exit
    // question comes instead.
    if (isTrayIconVisible()) {
        m_client.getFrontendDispatcher().remove(static_cast<VpnFrontend*>(mainWindow));
        return;
    }
    askAndExit(mainWindow);
}

void HalvorenFrontendRunnable::detachTrayIcon()
{
    for (const QSharedPointer<VpnFrontend>& trayIcon : attached<TrayIcon>()) {
        // The icon is only hidden and stays attached, so showTrayIcon() can bring back the same
        // object.
        dynamic_cast<TrayIcon*>(trayIcon.data())->setVisible(false);
    }
    if (onlyDaemonFrontends()) {
        onExitApplication();
    }
}

void HalvorenFrontendRunnable::updateMyLocation(GeoLocation geoLocation)
{
    GuiSettings().setMyLocation(geoLocation);
}

void HalvorenFrontendRunnable::showTrayIcon()
{
    for (const QSharedPointer<VpnFrontend>& trayIcon : attached<TrayIcon>()) {
        dynamic_cast<TrayIcon*>(trayIcon.data())->setVisible(true);
    }
}

void HalvorenFrontendRunnable::hideTrayIcon()
{
    for (const QSharedPointer<VpnFrontend>& trayIcon : attached<TrayIcon>()) {
        dynamic_cast<TrayIcon*>(trayIcon.data())->setVisible(false);
    }
}

void HalvorenFrontendRunnable::closeQmlAndCreateNewWindow(QmlMainWindow* mainWindow)
{
    closeAllModalWindows();
    // The old window must leave first: with multi-windows off the dispatcher would not take the
    // new one while it is attached. The pointer must not be used after this.
    m_client.getFrontendDispatcher().remove(static_cast<VpnFrontend*>(mainWindow));
    createNewMainWindow();
}

// Passes the news to every attached closer, so that an exit already waiting for the back end can
// go on.
void HalvorenFrontendRunnable::onTransportLost()
{
    for (const QSharedPointer<VpnFrontend>& closer : attached<DaemonFrontendCloser>()) {
        static_cast<DaemonFrontendCloser*>(closer.data())->transportLost();
    }
}

// Chooses a server in three steps: the site saved in the connection preferences, else the nearest
// one to the stored position, else a fixed id. The id must then be found in the current server
// list, or no connection is made.
void HalvorenFrontendRunnable::connectAtLaunchIfNecessary(VpnBackend& backend, OsAbstraction& os)
{
    if (!BackendSettings().autoConnectOnStartup()) {
        return;
    }
    GuiSettings settings;
    QList<ServerSiteDetails> servers
        = ServerSiteDetailsListsHolder::getServerSiteDetailsListsHolder()->getServerSiteDetailsList().getAllServers();
    QString serverId;
    if (settings.isDefaultServerSiteSavedInConnectionPreferences()) {
        const QSharedPointer<ConnectionPreferences> saved
            = ConnectionPreferences::createConnectionPreferencesFromSettings(settings);
        // If no preferences can be built, no id is chosen and the other two ways are not tried;
        // the search below then decides.
        if (saved) {
            serverId = saved->getServerSite().getId();
        }
    } else if (settings.hasMyLocation() && !servers.isEmpty()) {
        QList<ServerSiteDetails> nearest = servers;
        // Sorts a copy, so the list searched below keeps its order; the stable sort leaves servers
        // that compare equal in their original order.
        std::stable_sort(nearest.begin(), nearest.end(), GuiServerSitesOrder::PROXIMITYORDER()->getComparator());
        serverId = nearest.first().getId();
    } else {
        serverId = QStringLiteral("USA-Dallas");
    }

    // Points into the servers list, which must therefore stay unchanged until the end of this
    // function. If an id occurs twice, the last entry is taken.
    const ServerSiteDetails* found = nullptr;
    for (const ServerSiteDetails& server : servers) {
        if (server.getId() == serverId) {
            found = &server;
        }
    }
    if (found == nullptr) {
        qDebug().noquote() << "Warning: server not found, maybe the server is out of date. Server ID: " + serverId;
        return;
    }
    // The site that was found and counted is the one asked for; the saved
    // preferences give everything else.
    const QSharedPointer<ConnectionPreferences> preferences
        = ConnectionPreferences::createConnectionPreferencesFromSettingsAndServer(settings, *found);
    if (!preferences) {
        qDebug() << "Error: unexpected exit point. ConnectionParameters should not be null at this point.";
        return;
    }
    // Counted before the connection is started, so the figure covers attempts, including those
    // that fail later.
    m_statistics.addOneUsageToServer(*found);
    GuiVpnStartup startup(backend, settings, os);
    startup.startVPN(preferences, QString(), QString(), false);
}

// exec() blocks until the box is closed, so several warnings in startFrontend() appear one after
// the other, and the tray icon and main window come only after the last.
void HalvorenFrontendRunnable::showStartupWarning(const QString& text)
{
    NullEventMessageCloser closer;
    const QSharedPointer<QMessageBox> box = MessageBoxFactory::getInstance()->getMessageBox(
        nullptr, QString(), QMessageBox::Ok, MessageBoxFactory::CRITICAL, QString(), QString(), QMessageBox::NoButton,
        0, &closer);
    box->setText(text);
    box->exec();
}

void HalvorenFrontendRunnable::showWarningForLegacyDnsStack()
{
    showStartupWarning(LEGACY_DNS_STACK_WARNING);
}

void HalvorenFrontendRunnable::showWarningForLegacyDnsRecovery()
{
    showStartupWarning(LEGACY_DNS_RECOVERY_WARNING);
}

void HalvorenFrontendRunnable::showWarningForObsoleteIKS()
{
    showStartupWarning(OBSOLETE_IKS_WARNING);
}

void HalvorenFrontendRunnable::showWarningForMacOSRequiresAdminPasswordEnabled()
{
    showStartupWarning(ADMIN_PASSWORD_WARNING);
}

// True from 10.15.5 on. "10.15.5", "10.16" and "11.0" pass; "10.15.4" and "10.15" do not.
bool HalvorenFrontendRunnable::isMacOSVersionRequiringAdminPasswordCheck(const QString& version)
{
    // Empty parts are kept so that each number stays at its position. An empty text gives one
    // empty part, which reads as major 0 and so as false.
    const QStringList parts = version.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    const int major = versionPart(parts, 0);
    const int minor = versionPart(parts, 1);
    bool patchCounts = false;
    if (parts.size() == 3) {
        bool ok = false;
        const int patch = parts.at(2).toInt(&ok);
        patchCounts = ok && patch >= 5;
    }
    return major > 10 || (major == 10 && minor > 15) || (major == 10 && minor == 15 && patchCounts);
}

bool HalvorenFrontendRunnable::isMacOSVersionRequiringAdminPasswordCheck()
{
    // On macOS the native format reads property list files. If the file or the key is missing the
    // text is empty, and the check answers false.
    const QSettings systemVersion(SYSTEM_VERSION_FILE, QSettings::NativeFormat);
    return isMacOSVersionRequiringAdminPasswordCheck(
        systemVersion.value(QStringLiteral("ProductUserVisibleVersion")).toString());
}
