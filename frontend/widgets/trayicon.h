#pragma once

#include "messaging/vpnfrontend.h"
#include "model/serversitedetails.h"

#include <QIcon>
#include <QList>
#include <QMultiHash>
#include <QObject>
#include <QSharedPointer>
#include <QSystemTrayIcon>
#include <QUrl>

class BackendTimer;
class OsAbstraction;
class QAction;
class QEventLoop;
class QMenu;
class UserStatistics;
class VpnBackend;
class VpnConnectionState;

// The icon in the menu bar with its menus: a front end of its own beside
// the main window. It follows the back end's messages with its icon, menu
// states, tool tip and notifications, and lets the user show the window,
// connect to the default or any server site, disconnect, ask for support
// and quit.
class TrayIcon : public QObject, public VpnFrontend
{
    Q_OBJECT

public:
    TrayIcon(VpnBackend& backend, OsAbstraction& os, UserStatistics& statistics);
    ~TrayIcon() override;

    // Adds "New MainWindow" (multi-window mode).
    void setMultiWindows();
    // Stops the VPN and waits, user input excluded, until the disconnected
    // state arrives or quitWaitLimit() has passed.
    void terminateVPN();

    void vpnDisconnectedState(const DisconnectedState& state) override;
    void vpnStartupProgress(const VpnStartupProgress& progress) override;
    void vpnStartupResult(const VpnStartupResult& result) override;
    void vpnConnectionState(const ConnectedState& state) override;
    void error(const VpnFrontendErrorMessage& message) override;
    void fatalError(const VpnFrontendErrorMessage& message) override;
    void vpnTerminated(const VpnTerminationReport& report) override;
    void dismissFrontendMessage(unsigned long long id) override;
    void vpnPasswordRequest(const PasswordRequestMessage& request) override;
    void byteCount(const ByteCount& count) override;
    void newConfigDownloaded(const NewConfigDownloadedMessage& message) override;
    void advertisement(const AdvertisementMessage& message) override;
    void setVisible(bool visible) override;
    bool isVisible() override;

    // Country name then city name, compared case-sensitively.
    static bool cmpServerSites(const ServerSiteDetails& a, const ServerSiteDetails& b);

    // The support page, on the service's web site; opened only when https.
    void setSupportPageUrl(const QUrl& url) { m_supportPage = url; }
    QUrl supportPageUrl() const { return m_supportPage; }
    // How long Quit waits for the back end to report the VPN stopped.
    void setQuitWaitLimit(int milliseconds) { m_quitWaitLimit = milliseconds; }
    int quitWaitLimit() const { return m_quitWaitLimit; }

    QSystemTrayIcon* systemTrayIcon() const { return m_trayIcon; }
    QMenu* contextMenu() const { return m_contextMenu; }
    QMenu* serverMenu() const { return m_serverMenu; }
    // From the current BackendClock, so tests move time instead of waiting.
    BackendTimer* reminderTimer() const { return m_reminder; }

    static const int REMINDER_INTERVAL_MS;
    static const int NOTIFICATION_MS;
    static const int QUIT_WAIT_LIMIT_MS;
    static const QString SUPPORT_PAGE_PATH;
    // The support page on the default web site of the build.
    static QUrl defaultSupportPage();

signals:
    void exitApplication();
    void createNewMainWindow();
    void showMainWindow();
    void toggleMainWindowVisibility();

public slots:
    void displayNotifications(QString title, QString msg,
                              QSystemTrayIcon::MessageIcon icon = QSystemTrayIcon::Information, int msecs = 10000,
                              bool repeatNotification = false);
    void notifyUserForCredentials();
    void notifyUserLoginFailed();
    void onDisconnected();
    void setServerSites(QList<ServerSiteDetails> serverSites);
    void onChangeServer(QAction* action);
    void connectToDefault();
    void startVPN(QString serverSiteId);
    void onConnecting();
    void onConnected();

protected:
    // The system's part, apart so that tests can stand in for a menu bar.
    virtual bool notificationsWanted() const;
    virtual void showSystemMessage(const QString& title, const QString& msg, QSystemTrayIcon::MessageIcon icon,
                                   int msecs);

private slots:
    void onIconActivated(QSystemTrayIcon::ActivationReason reason);
    void updateTooltip();
    void onQuitApplication();
    void sendStopVPNToBackend();
    void sendDisconnectedNotification();

private:
    QString productName() const;
    QString shownCityName() const;
    bool isVpnRunning() const;

    VpnBackend& m_backend;
    OsAbstraction& m_os;
    QSharedPointer<VpnConnectionState> m_lastState;
    UserStatistics& m_statistics;
    QSystemTrayIcon* m_trayIcon;
    QMenu* m_contextMenu;
    QMenu* m_serverMenu;
    QAction* m_showHide;
    QAction* m_connect;
    QAction* m_disconnect;
    QAction* m_contactSupport;
    QAction* m_quit;
    QMultiHash<QString, QSharedPointer<QAction>> m_cityActions;
    QList<QSharedPointer<QMenu>> m_countryMenus;
    QAction* m_newMainWindow;
    QString m_stateName;
    QString m_sent;
    QString m_received;
    QString m_localIp;
    QString m_remoteIp;
    ServerSiteDetails m_currentServerSite;
    QString m_lastNotification;
    BackendTimer* m_reminder;
    QIcon m_disconnectedIcon;
    QIcon m_connectingIcon;
    QIcon m_connectedIcon;
    QUrl m_supportPage;
    int m_quitWaitLimit;
    // Ends the wait of Quit when the disconnected state arrives.
    QEventLoop* m_quitWait = nullptr;
};
