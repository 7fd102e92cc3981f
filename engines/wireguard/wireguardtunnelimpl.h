#pragma once

#include "backend/defaultroutemonitor.h"
#include "engines/openvpn/abstractmanagementsocket.h"
#include "engines/wireguard/wireguardapicallbacks.h"
#include "engines/wireguard/wireguardserverconnectivitycheck.h"
#include "engines/wireguard/wireguardsetupresponse.h"

#include <QHostAddress>
#include <QPointer>
#include <QSharedPointer>
#include <QString>

#include <functional>

class ConnectionParameters;
class OpenVpnLifeCycleHandler;
class OsAbstraction;
class QNetworkAccessManager;
class Remote;
class VpnInterface;
class BackendTimer;

// The back end's controller of one WireGuard tunnel. No tunnel program runs:
// the interface is configured through the VPN interface from the answer of
// the chosen server's setup API. So that the handlers built for OpenVPN
// (DNS, firewall, kill switch, the front end's connection state) work
// unchanged, it feeds them the events an OpenVPN process would cause: the
// server gate, the password request, the pushed gateway and DNS servers and
// the states up to connected.
//
// While up it refreshes the traffic counters and checks the interface and
// the last handshake every 3 s, re-authenticates every 30 min, and picks a
// server anew when the interface vanishes, the handshake gets old or the
// default route changes. Its timers, its delays and the time it judges a
// handshake's age by come from the back end's clock, so a test moves time
// instead of waiting.
class WireGuardTunnelImpl : public AbstractManagementSocket,
                            public DefaultRouteMonitorListener,
                            public WireGuardApiCallbacks
{
    Q_OBJECT

public:
    static constexpr int REFRESH_INTERVAL_MS = 3000;
    static constexpr int REAUTH_INTERVAL_MS = 1800000;
    static constexpr int START_DELAY_MS = 1000;
    static constexpr int SETUP_RETRY_DELAY_MS = 1000;
    static constexpr int HANDSHAKE_CHECK_DELAY_MS = 100;
    static constexpr int HANDSHAKE_CHECKS = 50;
    static constexpr int REAUTH_RETRY_DELAY_MS = 10000;
    static constexpr int REAUTH_RETRIES = 5;
    static constexpr int MAXIMUM_HANDSHAKE_AGE_S = 180;
    static constexpr int PERSISTENT_KEEPALIVE_S = 15;
    static constexpr int CONNECTIVITY_FAILURE_TOLERANCE = 3;

    WireGuardTunnelImpl(OsAbstraction& os, QSharedPointer<VpnInterface> vpnInterface,
                        QSharedPointer<ConnectionParameters> parameters,
                        QSharedPointer<OpenVpnLifeCycleHandler> handler, QNetworkAccessManager* manager);
    ~WireGuardTunnelImpl() override;

    void startVPN() override;
    bool isVPNRunning() override;

    void onOnline() override;
    void onOffline() override;
    void reconnect() override;

    void onSetUpFinished(WireGuardSetupResponse response) override;
    void onSetUpFailed() override;
    void onPasswordFailed() override;
    void onSslHandShakeFailed() override;
    void onTeardownFinished(QJsonObject response) override;
    void onTeardownFailed() override;
    void reAuthFailed() override;
    void reAuthUnauthorized() override;
    void reAuthResponse(QJsonObject response) override;

    // The connectivity check is never scheduled (nothing asks for it); a
    // test may run it.
    void makeConnectivityCheck();

public slots:
    void sendSigTerm() override;
    void sendUsernamePassword(const QString& username, const QString& password) override;

private:
    void startConnection();
    void pickServer(bool atStart);
    void remoteLockRelease_onStart();
    void remoteLockRelease_onReconnect();
    void remoteLockAbort();
    // Takes the released server: interface remote, server address and port.
    void useReleasedRemote();
    void reconnectVPN();
    void isConnect();
    void wgStarted();
    void addIPV4Address();
    bool removeAllPeer();
    bool addPeer();
    void updateInterfaceInfo();
    void reAuthenticateUser();
    void reAuthRequest();
    void onConnectivityCheckSuccess();
    void onConnectivityCheckFailure();
    void stopTimers();
    void tearDown();
    void tearDownVPN();
    // Runs `step` once after `milliseconds`, unless the controller stops
    // or goes first.
    void after(int milliseconds, std::function<void()> step);
    void cancelDelays();

    OsAbstraction& m_os;
    QSharedPointer<VpnInterface> m_vpnInterface;
    QSharedPointer<ConnectionParameters> m_parameters;
    QSharedPointer<OpenVpnLifeCycleHandler> m_handler;
    QString m_username;
    QString m_password;
    BackendTimer* m_refreshTimer;
    BackendTimer* m_reAuthTimer;
    BackendTimer* m_connectivityTimer;
    WireGuardServerConnectivityCheck m_connectivityCheck;
    int m_connectivityFailures = 0;
    int m_connectivityFailureTolerance = CONNECTIVITY_FAILURE_TOLERANCE;
    int m_maximumHandshakeAge = MAXIMUM_HANDSHAKE_AGE_S;
    int m_handshakeWaitCount = 0;
    bool m_running = false;
    Remote* m_pendingRemote = nullptr;
    WireGuardSetupResponse m_setupResponse;
    QHostAddress m_serverAddress;
    int m_serverPort = 1443;
    DefaultRouteMonitor m_defaultRouteMonitor;
    int m_reAuthFailures = 0;
    int m_reAuthRefusals = 0;
    QList<QPointer<BackendTimer>> m_delays;
};
