#pragma once

#include "backend/ippoollist.h"
#include "backend/vpnstatetracker.h"
#include "messaging/connectedstate.h"
#include "messaging/vpnbackend.h"
#include "messaging/vpnbackenderrormessage.h"
#include "platform/macos/blackholeroutemanager.h"
#include "web/loginandgetconfig.h"

#include <QObject>
#include <QSharedPointer>

#include <functional>

class BackendSettings;
class ConnectionParameters;
class DisconnectedState;
class DnsStack;
class HalvorenAPIClient;
class HandlerList;
class LifeCycleClient;
class NewConfigDownloadedMessage;
class OsAbstraction;
class QNetworkAccessManager;
class ServerSiteDetailsLists;
class VpnFrontend;
class VpnProcess;
class VpnStartup;
class WebConfigSource;
class WhatIsMyIp;

// The VPN back end: one per process. Front ends reach it only through
// VpnBackend, the tunnel's handlers only through VpnStateTracker; it talks
// back through one VpnFrontend, the dispatcher that fans out to every front
// end. What the VPN is doing is the type of the current VpnProcess, never a
// flag.
//
// Construction repairs DNS changes left by a crashed run, pushes the "start"
// DNS stage and tells the front ends the disconnected state and the
// configuration (or asks for the account login). Destruction pops every DNS
// stage, "start" included.
class VpnBackendImpl : public QObject, public VpnBackend, public VpnStateTracker
{
    Q_OBJECT

public:
    // Builds the attempt object of a start request, over the settings the
    // request stored the preferences in and the request's parameters.
    using VpnStartupFactory
        = std::function<QSharedPointer<VpnStartup>(BackendSettings&, QSharedPointer<ConnectionParameters>)>;

    VpnBackendImpl(OsAbstraction& os, DnsStack& dnsStack, VpnFrontend& frontend,
                   QNetworkAccessManager* networkAccessManager, LifeCycleClient& lifeCycleClient,
                   bool useTestEnvironment, WebConfigSource& webConfigSource, WhatIsMyIp& whatIsMyIp,
                   QSharedPointer<HandlerList> extraHandlers, std::function<void()> preferenceFileCheck,
                   std::function<void()> afterInitialization, HalvorenAPIClient& apiClient);
    ~VpnBackendImpl() override;

    // The attempt object of later start requests; an empty factory gives the
    // real connect sequence again.
    void setVpnStartupFactory(VpnStartupFactory factory);
    // The real connect sequence over this back end's services.
    VpnStartupFactory defaultVpnStartupFactory();

    static ServerSiteDetailsLists getServerSiteDetailsLists();
    static void printApplicationLabel();
    void showFirstLoginPageLogin();

    void activateSigTermHandler();
    void initializeUserStatisticsFromSettings();
    static void executeLocalConfig();
    void enableIPv6onAllInterfaces();
    void recoverDnsStackFromCrashIfNeeded();
    void initializeDnsStack();
    void deInitializeDnsStack();
    void saveUserStatisticsToSettings();
    bool isNetworkGloballyProtected();

    // Calling it with (message, informative text) puts a non-fatal error
    // before every front end.
    std::function<void(QString, QString)> getErrorSenderFunction();

    // What tests and the runnable may look at.
    QSharedPointer<VpnProcess> currentVpnProcess() const { return m_vpnProcess; }
    const ConnectedState& connectedState() const { return m_connectedState; }
    QSharedPointer<ConnectionParameters> connectionParameters() const { return m_connectionParameters; }
    IpPoolList& ipPoolList() { return m_ipPoolList; }
    BlackHoleRouteManager& blackHoleRouteManager() { return m_blackHoleRouteManager; }
    LoginAndGetConfig& loginAndGetConfig() { return m_loginAndGetConfig; }

    // VpnBackend
    void startVPN(const StartVpnMessage& message) override;
    void skipCurrentOperation() override;
    void abortConnection() override;
    void passwordReply(const PasswordReplyMessage& message) override;
    void stopVPN() override;
    void setSystemNameServers(const DnsListEntry& entry) override;
    void dismissFrontendMessage(unsigned long long id) override;
    void refreshPublicIp() override;
    void resetDefaultConfig() override;
    void updateServerList() override;
    void dismissFirstLoginPage() override;
    void logout() override;
    void loginRequested() override;
    void changeTapTunDriver() override;

    // VpnStateTracker
    void updateState(const QString& state, const QString& cause, const QString& localIp,
                     const QString& remoteIp) override;
    void tlsCipherChanged(bool perfectForwardSecrecy, const QString& tlsVersion, const QString& cipher) override;
    void clearDetectedPublicIp() override;
    void updatedDetectedPublicIp(ConnectedState::PublicIpDetectionState state, QHostAddress address,
                                 int detectionCycle) override;
    void sendStartupProgress(const VpnStartupProgress& progress) override;
    void dtlsCipherChanged(const QString& dtlsVersion, const QString& cipher) override;
    void onVpnProcessTerminated() override;

signals:
    void onSkip();
    void onAbort();

public slots:
    void sendError(const VpnBackendErrorMessage& message) override;

    void onNewConfigWasDownloaded();
    void onNewUserConfigDownloded();
    void loginAndGetConfigRecieved();
    void loginAndGetConfigAuthFailed(const QString& message);
    void loginAndGetConfigDownloadFailed(const QString& message);

private:
    DisconnectedState buildDisconnectedState(BackendSettings& settings);
    NewConfigDownloadedMessage buildNewConfigMessage(BackendSettings& settings);
    void makeStopped(BackendSettings& settings);
    void sendRecord();
    void sendPasswordRequest(BackendSettings& settings, int authRetry);

    OsAbstraction& m_os;
    DnsStack& m_dnsStack;
    VpnFrontend& m_frontend;
    LifeCycleClient& m_lifeCycleClient;
    WebConfigSource& m_webConfigSource;
    WhatIsMyIp& m_whatIsMyIp;
    QNetworkAccessManager* m_networkAccessManager;
    QSharedPointer<ConnectionParameters> m_connectionParameters;
    QSharedPointer<VpnProcess> m_vpnProcess;
    // Replaced states, released when the event loop is back.
    QList<QSharedPointer<VpnProcess>> m_retiredVpnProcesses;
    IpPoolList m_ipPoolList;
    QSharedPointer<HandlerList> m_extraHandlers;
    BlackHoleRouteManager m_blackHoleRouteManager;
    ConnectedState m_connectedState;
    HalvorenAPIClient& m_apiClient;
    LoginAndGetConfig m_loginAndGetConfig;
    VpnStartupFactory m_vpnStartupFactory;
};
