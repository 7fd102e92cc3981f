#pragma once

#include "backend/vpnstartup.h"
#include "config/backendsettings.h"
#include "messaging/vpnstartupprogress.h"
#include "messaging/vpnstartupresult.h"
#include "model/serversitedetailslists.h"
#include "model/serversiteproperties.h"

#include <QObject>
#include <QSharedPointer>
#include <QWeakPointer>

#include <functional>
#include <memory>

class AbstractManagementSocket;
class DnsStack;
class HandlerList;
class IpPoolList;
class OpenVpnLifeCycleHandler;
class OsAbstraction;
class QNetworkAccessManager;
class VpnFrontend;
class VpnInterface;
class VpnStartupSupport;
class VpnStateTracker;

// The connect sequence: one object per accepted start request. startVPN
// runs the whole attempt on the event-loop thread: the preliminary checks,
// the wait for a default route, the optional WireGuard key refresh and
// host-name look-up (waits that keep the event loop running, so the front
// end's skip and abort requests reach the two flags), then the tunnel
// interface, the controller and its handler chain from the tunnel type's
// start-up support, the address pools, the before-connect script, and the
// request to start the tunnel program. It returns a StartedVpnProcess once
// that start was requested, an AbortedVpnProcess otherwise.
class VpnStartupImpl : public VpnStartup
{
public:
    // The pause between two passes of a wait.
    static constexpr int PAUSE_MS = 250;
    // The warning of a skippable wait comes right after this many pauses
    // (about 30 s).
    static constexpr int WARNING_AFTER_PAUSES = 121;

    VpnStartupImpl(BackendSettings& settings, QSharedPointer<ConnectionParameters> parameters,
                   QNetworkAccessManager* networkAccessManager, VpnFrontend& frontend, VpnStateTracker& tracker,
                   OsAbstraction& os, DnsStack& dnsStack, IpPoolList& pools,
                   QSharedPointer<OpenVpnLifeCycleHandler> additionalHandlers,
                   QSharedPointer<OpenVpnLifeCycleHandler> terminationHandler);
    ~VpnStartupImpl() override;

    QSharedPointer<VpnProcess> startVPN(Credentials credentials, BlackHoleRouteManager& blackHoleRouteManager,
                                        ConnectedState& state, LifeCycleClient& lifeCycleClient,
                                        WebConfigSource& webConfigSource, WhatIsMyIp& whatIsMyIp,
                                        std::function<void(QString, QString)> errorSender) override;

    void reportProgress(const VpnStartupProgress& progress);
    static ServerSiteDetailsLists getServerSiteDetailsLists();
    void addTunnelHandler(ServerSiteProperties::ProxyType proxyType, BackendSettings::STunnelVersion version,
                          QSharedPointer<HandlerList> list, QSharedPointer<VpnInterface> vpnInterface);
    void fillIpPoolList();

    bool checkDefaultRoute();
    bool refreshWireGuardPrivateKeyBeforeConnecting();
    bool lookupHostnameBeforeConnecting();
    void waitLoop(const std::function<bool()>& condition, bool endOnAbort, bool endOnSkip,
                  VpnStartupProgress progress, bool warn, const QString& warningMessage,
                  const QString& warningInformativeText);

    // The handler chain of the last attempt that got that far, while its
    // controller lives.
    QSharedPointer<HandlerList> lastHandlerList() const { return m_lastHandlerList.toStrongRef(); }

    // The pause of the waits; tests put in one that does not sleep. An empty
    // function restores the 250 ms sleep.
    static void setPauseFunction(std::function<void()> pause);

    // One key-refresh request: started at once; exactly one of the two
    // callbacks follows, from within the event loop. Destroying the returned
    // object cancels it. Tests put in a request of their own; an empty
    // factory restores the key service's.
    using KeyRefreshFactory = std::function<std::unique_ptr<QObject>(
        QNetworkAccessManager* networkAccessManager, OsAbstraction& os, const QString& username,
        const QString& dedicatedIp, const QString& token, std::function<void(QString)> received,
        std::function<void()> failed)>;
    static void setKeyRefreshFactory(KeyRefreshFactory factory);

private:
    QSharedPointer<VpnProcess> endAttempt(VpnStartupResult::ResultType type, const QString& message,
                                          unsigned char problems = 0);
    void buildHandlerChain(QSharedPointer<HandlerList> list, QSharedPointer<VpnInterface> vpnInterface,
                           AbstractManagementSocket& controller, Credentials& credentials);
    void report(const QString& key, VpnStartupProgress::ProgressState state);

    BackendSettings& m_settings;
    QNetworkAccessManager* m_networkAccessManager;
    VpnFrontend& m_frontend;
    VpnStateTracker& m_tracker;
    OsAbstraction& m_os;
    DnsStack& m_dnsStack;
    QSharedPointer<OpenVpnLifeCycleHandler> m_additionalHandlers;
    IpPoolList& m_pools;
    QSharedPointer<OpenVpnLifeCycleHandler> m_terminationHandler;

    // What one call of startVPN is given and makes; valid while it runs.
    std::unique_ptr<VpnStartupSupport> m_support;
    BlackHoleRouteManager* m_blackHoleRouteManager = nullptr;
    ConnectedState* m_state = nullptr;
    LifeCycleClient* m_lifeCycleClient = nullptr;
    WebConfigSource* m_webConfigSource = nullptr;
    WhatIsMyIp* m_whatIsMyIp = nullptr;
    std::function<void(QString, QString)> m_errorSender;
    ServerSiteDetailsLists m_serverList;
    QWeakPointer<HandlerList> m_lastHandlerList;
};
