#pragma once

#include "app/abstractrunnable.h"
#include "model/geolocation.h"

#include <QObject>
#include <QSharedPointer>
#include <QString>

#include <functional>

class DnsStack;
class HalvorenAPIClient;
class LifeCycleClient;
class MessagePassingClient;
class OsAbstraction;
class QMainWindow;
class QNetworkAccessManager;
class QmlMainWindow;
class UserStatistics;
class VpnBackend;
class VpnFrontend;
class WebConfigSource;
class WhatIsMyIp;
class WhatIsMyLocation;

// The GUI front end of the application, on the front-end side of a
// transport: the process-wide look, the windowless front ends, the tray
// icon and the QML main window on the transport's dispatcher, the start-up
// warnings, the connection at launch and the event loop. Its slots are the
// only place where main windows and the tray icon come and go, and where
// closing a window turns into quitting.
class HalvorenFrontendRunnable : public QObject, public AbstractRunnable
{
    Q_OBJECT

public:
    // Nothing is owned; everything must outlive this object.
    HalvorenFrontendRunnable(MessagePassingClient& client, OsAbstraction& os, DnsStack& dnsStack,
                             QNetworkAccessManager* networkAccessManager, LifeCycleClient& lifeCycleClient,
                             WebConfigSource& webConfigSource, WhatIsMyLocation& location, WhatIsMyIp& whatIsMyIp,
                             HalvorenAPIClient& apiClient);
    ~HalvorenFrontendRunnable() override;

    void setMultiWindows();
    bool isMultiWindows() const { return m_multiWindows; }

    int run() override;

    // Everything run() does before the event loop; the tests drive it
    // without one.
    void startFrontend();

    void createNewTrayIcon();
    void createNewMainWindow();
    void connectAtLaunchIfNecessary(VpnBackend& backend, OsAbstraction& os);

    void showWarningForLegacyDnsStack();
    void showWarningForLegacyDnsRecovery();
    void showWarningForObsoleteIKS();
    void showWarningForMacOSRequiresAdminPasswordEnabled();

    static std::function<void(QMainWindow*)> getMainWindowRaiserFunction();
    static std::function<bool(const QMainWindow*)> getMainWindowIsVisibleCheckerFunction();
    static void closeAllModalWindows();

    // The macOS version test on a "ProductUserVisibleVersion" text: 10.15.5
    // and later pass.
    static bool isMacOSVersionRequiringAdminPasswordCheck(const QString& version);
    // The same on the version this system reports.
    static bool isMacOSVersionRequiringAdminPasswordCheck();

    // What the dispatcher holds, by kind.
    int mainWindowCount() const;
    QList<QmlMainWindow*> mainWindows() const;
    bool hasTrayIcon() const;
    bool hasCloser() const;
    bool isTrayIconVisible() const;
    bool onlyDaemonFrontends() const;

    static const QString LEGACY_DNS_STACK_WARNING;
    static const QString LEGACY_DNS_RECOVERY_WARNING;
    static const QString OBSOLETE_IKS_WARNING;
    static const QString ADMIN_PASSWORD_WARNING;
    static const QString WHATS_MY_IP_PATH;
    static const QString CHANGE_PASSWORD_PATH;

public slots:
    void onExitApplication();
    void showMainWindow();
    void toggleMainWindowVisibility();
    void detachQmlWindow(QmlMainWindow* mainWindow);
    void detachMainWindowToTrayQml(QmlMainWindow* mainWindow);
    void detachTrayIcon();
    void updateMyLocation(GeoLocation geoLocation);
    void showTrayIcon();
    void hideTrayIcon();
    void closeQmlAndCreateNewWindow(QmlMainWindow* mainWindow);
    // The transport to the back end is gone: a quit that waits for the
    // back end's disconnected state waits no longer.
    void onTransportLost();

private:
    template<typename T>
    QList<QSharedPointer<VpnFrontend>> attached() const;
    void showStartupWarning(const QString& text);
    void askAndExit(QmlMainWindow* mainWindow);
    void removeAllMainWindows();

    MessagePassingClient& m_client;
    OsAbstraction& m_os;
    DnsStack& m_dnsStack;
    QNetworkAccessManager* m_networkAccessManager;
    LifeCycleClient& m_lifeCycleClient;
    WebConfigSource& m_webConfigSource;
    WhatIsMyLocation& m_location;
    WhatIsMyIp& m_whatIsMyIp;
    HalvorenAPIClient& m_apiClient;
    UserStatistics& m_statistics;
    bool m_multiWindows = false;
};
