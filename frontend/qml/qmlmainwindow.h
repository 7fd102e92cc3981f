#pragma once

#include "frontend/qml/qmlquickview.h"
#include "frontend/widgets/eventmessagecloserimpl.h"
#include "messaging/vpnfrontend.h"
#include "model/geolocation.h"

#include <QMainWindow>
#include <QPixmap>
#include <QSharedPointer>
#include <QString>
#include <QUrl>

class HalvorenAPIClient;
class LifeCycleClient;
class OsAbstraction;
class QAction;
class QQuickCloseEvent;
class QQuickItem;
class QShortcut;
class QmlMainWindowController;
class UserStatistics;
class VpnBackend;

// Checks the white-label logo the account service hands over before it is
// shown.
class VpnFrontendWhiteLabelLogoChecker
{
public:
    static constexpr int MAXIMUM_WIDTH = 2300;
    static constexpr int MAXIMUM_HEIGHT = 600;
    // True when the picture is at most 2300 x 600 pixels.
    static bool securityCheckPixmapSize(const QPixmap& pixmap);
};

// The application's main window: a front end of the back end whose visible
// part is a QML view of six screens. It hands every back-end message to its
// controller, shows the back end's errors in boxes the back end can close,
// and asks its owner through signals to drop it, minimise it to the tray,
// rebuild it, or show or hide the tray icon. The QMainWindow itself stays
// hidden; it carries the menu bar.
class QmlMainWindow : public QMainWindow, public VpnFrontend, public EventMessageCloserImpl
{
    Q_OBJECT

public:
    enum Window : int {
        CONNECT = 1,
        SERVER_LIST = 2,
        LOADING = 3,
        LOGIN = 4,
        STATUS = 5,
        FIRST_PAGE_LOGIN = 6,
    };

    static const QString MAIN_QML;
    static const QString ERROR_TITLE;
    static const QString FATAL_ERROR_TITLE;

    // The addresses are those of the what-is-my-IP and change-password pages.
    QmlMainWindow(OsAbstraction& os, UserStatistics& statistics, VpnBackend& backend, HalvorenAPIClient& apiClient,
                  LifeCycleClient& lifeCycleClient, const QString& whatIsMyIpUrl, const QString& changePasswordUrl);
    ~QmlMainWindow() override;

    void showWindow(Window window);
    // Creates the screen now when it has not been created yet, hidden: the
    // controller calls it before every switch, so that a screen asked for
    // before its turn comes up ready, as if it had been there all along.
    void loadScreen(int screen);
    void showConnectPage();
    // The end of an error box: the message is dismissed, then the log
    // dialog opens when the user asked for it.
    void endError(quint64 messageId, bool showLog);

    QmlQuickView* view() { return &m_view; }
    QSharedPointer<QmlMainWindowController> controller() const { return m_controller; }
    QAction* quitAction() const { return m_quitAction; }
    QShortcut* minimizeShortcut() const { return m_minimizeShortcut; }

    // VpnFrontend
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

signals:
    void detachMe(QmlMainWindow* me);
    void detachMeToTray(QmlMainWindow* me);
    void attachTrayIcon();
    void detachTrayIcon();
    void closeWindowAndCreateNew(QmlMainWindow* me);

public slots:
    void show();
    void displayWhiteLabelLogo();
    void onUpdateAvailable(QString version, QUrl downloadUrl, QUrl changelogUrl);
    bool closeEventQml();
    void windowStateChanged(Qt::WindowState windowState);
    void updateMyLocation(GeoLocation location);
    void emitCloseWindowAndCreateNew();
    void minimizeMacWindow();
    void quitReceived();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void showErrorBox(const VpnFrontendErrorMessage& message, const QString& title);
    QQuickItem* screenLoader(int screen) const;
    // Creates the next screen not yet created and comes back for the one
    // after it in a later turn of the event loop.
    void loadNextScreen();
    void clearLoadingScreen();

    HalvorenAPIClient& m_apiClient;
    LifeCycleClient& m_lifeCycleClient;
    // Released after the view, which binds the controller's models.
    QSharedPointer<QmlMainWindowController> m_controller;
    QmlQuickView m_view;
    QAction* m_quitAction = nullptr;
    QShortcut* m_minimizeShortcut = nullptr;
};
