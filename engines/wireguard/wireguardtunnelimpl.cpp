/*
 * Runs a WireGuard tunnel behind the same life-cycle events that an OpenVPN process would produce,
 * so that its handlers need no second protocol. A start picks a server, waits until the handlers
 * release it, asks for credentials and sends the setup request; the answer configures the
 * interface, and isConnect then polls for a handshake before it reports the connection. From there
 * one timer watches the interface and another re-authenticates. Trouble leads either to
 * reconnectVPN, which picks a server again with the stored credentials, or to tearDown. Delayed
 * steps go through after, so that tearDown can cancel them.
 */
#include "wireguardtunnelimpl.h"

#include "backend/backendclock.h"
#include "config/backendsettings.h"
#include "config/halvorenserversite.h"
#include "engines/openvpn/bytecount.h"
#include "engines/openvpn/openvpngenericstate.h"
#include "engines/openvpn/openvpnlifecyclehandler.h"
#include "engines/openvpn/pushedoptions.h"
#include "engines/openvpn/remote.h"
#include "engines/wireguard/wireguardcommand.h"
#include "model/connectionparameters.h"
#include "model/vpndatetime.h"
#include "platform/macos/vpninterface.h"
#include "web/credentialsstore.h"

#include <QDebug>
#include <QJsonDocument>
#include <QProcess>

namespace {

// Whole seconds since the handshake, on the back end's clock; negative for
// a time ahead of it.
qint64 ageOf(const VpnDateTime& handshake)
{
    // With the clock at 1000 and a handshake at 1005 the age is -5, which isConnect treats as no
    // handshake yet.
    return BackendClock::current().now().toSecsSinceEpoch() - handshake.getDate().toSecsSinceEpoch();
}

} // namespace

WireGuardTunnelImpl::WireGuardTunnelImpl(OsAbstraction& os, QSharedPointer<VpnInterface> vpnInterface,
                                         QSharedPointer<ConnectionParameters> parameters,
                                         QSharedPointer<OpenVpnLifeCycleHandler> handler,
                                         QNetworkAccessManager* manager)
    : m_os(os)
    , m_vpnInterface(vpnInterface)
    , m_parameters(parameters)
    , m_handler(handler)
    , m_refreshTimer(BackendClock::current().createTimer(this))
    , m_reAuthTimer(BackendClock::current().createTimer(this))
    // Never started: see makeConnectivityCheck.
    , m_connectivityTimer(BackendClock::current().createTimer(this))
    , m_connectivityCheck(manager)
    , m_defaultRouteMonitor(os, this)
{
    // Hands this object over while it is still being built, so the call must do no more than
    // register it.
    m_vpnInterface->setWireGuardApi(manager, this);
    connect(m_refreshTimer, &BackendTimer::timeout, this, &WireGuardTunnelImpl::updateInterfaceInfo);
    connect(m_reAuthTimer, &BackendTimer::timeout, this, &WireGuardTunnelImpl::reAuthenticateUser);
    connect(m_connectivityTimer, &BackendTimer::timeout, this, &WireGuardTunnelImpl::makeConnectivityCheck);
    connect(&m_connectivityCheck, &WireGuardServerConnectivityCheck::connectivitySuccess, this,
            &WireGuardTunnelImpl::onConnectivityCheckSuccess);
    connect(&m_connectivityCheck, &WireGuardServerConnectivityCheck::connectivityFailure, this,
            &WireGuardTunnelImpl::onConnectivityCheckFailure);
    // Started last, when the timers and signals it may set in motion are connected.
    m_defaultRouteMonitor.start();
}

WireGuardTunnelImpl::~WireGuardTunnelImpl()
{
    // The members are destroyed before the QObject base drops its connections; a signal in between
    // would run a slot on a half-destroyed object.
    disconnect(&m_connectivityCheck, nullptr, this, nullptr);
    if (m_pendingRemote) {
        m_pendingRemote->deleteLater();
    }
}

void WireGuardTunnelImpl::startVPN()
{
    // Set before the delay, so isVPNRunning is true from the call on, long before there is a
    // connection.
    m_running = true;
    after(START_DELAY_MS, [this] { startConnection(); });
}

bool WireGuardTunnelImpl::isVPNRunning()
{
    return m_running;
}

// There is no process to signal; the request is carried out as a full tear-down.
void WireGuardTunnelImpl::sendSigTerm()
{
    tearDownVPN();
}

void WireGuardTunnelImpl::sendUsernamePassword(const QString& username, const QString& password)
{
    CredentialsStore::setUsernamePassword(username, password);
    // Kept for later use: a reconnect and each re-authentication send these again without asking
    // the user.
    m_username = username;
    m_password = password;
    m_vpnInterface->setUpWireGuardConnection(username, password);
}

void WireGuardTunnelImpl::onOnline()
{
    reconnectVPN();
}

// Nothing is stopped while offline; the reconnect happens in onOnline.
void WireGuardTunnelImpl::onOffline() {}

void WireGuardTunnelImpl::reconnect()
{
    reconnectVPN();
}

void WireGuardTunnelImpl::startConnection()
{
    m_handler->onManagementSocketConnected();
    pickServer(true);
}

// Both signals are connected before the lock is taken, because letting go of the last lock may
// emit release at once, within this method. The own lock spans onRemote, so a handler that locks
// and releases quickly cannot set off the release while later handlers have yet to see the server.
void WireGuardTunnelImpl::pickServer(bool atStart)
{
    m_pendingRemote = m_parameters->getServerSite().getWireguardServer(m_parameters->getWireGuardPort());
    Remote* remote = m_pendingRemote;
    if (atStart) {
        connect(remote, &Remote::release, this, &WireGuardTunnelImpl::remoteLockRelease_onStart);
    } else {
        connect(remote, &Remote::release, this, &WireGuardTunnelImpl::remoteLockRelease_onReconnect);
    }
    connect(remote, &Remote::abort, this, &WireGuardTunnelImpl::remoteLockAbort);
    // Handlers may take locks of their own and change the server before the
    // last one lets go.
    RemoteLock* lock = remote->getRemoteLock();
    m_handler->onRemote(*remote);
    lock->release();
}

// Must run after the release, since host and port may change until then, and before the setup
// request, which goes to the remote set here. QHostAddress does no name lookup, so a host that is
// not a literal address leaves m_serverAddress null.
void WireGuardTunnelImpl::useReleasedRemote()
{
    m_vpnInterface->setWireGuardRemote(m_pendingRemote->getHost(), m_pendingRemote->getPort());
    m_serverAddress = QHostAddress(m_pendingRemote->getHost());
    m_serverPort = m_pendingRemote->getPort();
}

void WireGuardTunnelImpl::remoteLockRelease_onStart()
{
    // The remote is already gone if an abort came first; the release then has nothing to act on.
    if (!m_pendingRemote) {
        return;
    }
    useReleasedRemote();
    WireguardCommand command(m_os);
    m_handler->onOpenVpnPrepareArguments(command);
    {
        // Nothing is started: the process only stands where a tunnel
        // program's would.
        QProcess process;
        command.start(process);
        // The process lives just for this block, so a handler must not keep the pointer.
        m_handler->onOpenVpnStarted(&process);
    }
    m_pendingRemote->deleteLater();
    // Cleared before the handlers are asked for a password, because reconnectVPN does nothing
    // while a remote is pending.
    m_pendingRemote = nullptr;
    // The setup goes on when the answer arrives through sendUsernamePassword.
    m_handler->onPassword(0);
}

void WireGuardTunnelImpl::remoteLockRelease_onReconnect()
{
    if (!m_pendingRemote) {
        return;
    }
    useReleasedRemote();
    m_pendingRemote->deleteLater();
    m_pendingRemote = nullptr;
    // Skips the password request and the start events of the first connection, and goes straight
    // to a new setup with the stored credentials.
    sendUsernamePassword(m_username, m_password);
}

void WireGuardTunnelImpl::remoteLockAbort()
{
    qDebug() << "Remote Lock Abort";
    if (m_pendingRemote) {
        m_pendingRemote->deleteLater();
        m_pendingRemote = nullptr;
    }
    sendSigTerm();
}

// The steps build on each other: MTU, address, removal of old peers, new peer, then the wait for a
// handshake. A failed step reports a fatal error, tears down and returns at once, because after
// tearDown this object may no longer exist.
void WireGuardTunnelImpl::onSetUpFinished(WireGuardSetupResponse response)
{
    m_setupResponse = response;
    if (response.containsErrors()) {
        m_handler->onFatal(QStringLiteral("WireGuard: Server Response is not valid. Error: ") + response.getError());
        tearDown();
        return;
    }
    const int mtu = BackendSettings().getWireGuardMTUSize();
    // An MTU of 0 means that the interface keeps the one it has.
    if (mtu != 0 && !m_vpnInterface->setWireGuardMtu(mtu)) {
        m_handler->onFatal(QStringLiteral("WireGuard: Could not set MTU size"));
        tearDown();
        return;
    }
    addIPV4Address();
    // After a reconnect the interface may still hold the previous server's peer, which has to go
    // before the new one is added.
    if (!removeAllPeer()) {
        m_handler->onFatal(QStringLiteral("WireGuard: Could not remove peers"));
        tearDown();
        return;
    }
    if (!addPeer()) {
        m_handler->onFatal(QStringLiteral("WireGuard: Could not add Server as Peer"));
        tearDown();
        return;
    }
    wgStarted();
}

void WireGuardTunnelImpl::wgStarted()
{
    // Each setup starts with fresh counts, so failures of an earlier connection do not shorten the
    // wait for this one.
    m_handshakeWaitCount = 0;
    m_connectivityFailures = 0;
    isConnect();
}

void WireGuardTunnelImpl::addIPV4Address()
{
    m_vpnInterface->setVPNInterfaceIPV4AddressAndGateway(QStringLiteral("WireGuard"),
                                                         m_setupResponse.getClientIPv4Address(),
                                                         m_setupResponse.getClientIPv4Mask(),
                                                         m_setupResponse.getServerIPv4Gateway());
}

bool WireGuardTunnelImpl::removeAllPeer()
{
    return m_vpnInterface->removeAllWireGuardPeers();
}

// The address is that of the chosen server but the port is the one in the answer; m_serverPort,
// used for the setup, plays no part here.
bool WireGuardTunnelImpl::addPeer()
{
    // The endpoint is the server the setup request went to, whatever the
    // answer names.
    return m_vpnInterface->setWireGuardPeer(QString::fromUtf8(m_setupResponse.getServerPubKey()),
                                            QString::fromUtf8(m_setupResponse.getServerPreSharedKey()),
                                            m_setupResponse.getRouteAddress(), m_setupResponse.getRouteMask(),
                                            m_serverAddress, m_setupResponse.getServerEndPointPort(),
                                            PERSISTENT_KEEPALIVE_S);
}

void WireGuardTunnelImpl::isConnect()
{
    const VpnDateTime handshake = m_vpnInterface->getWireGuardLatestHandShake();
    if (!handshake.isValid() || ageOf(handshake) < 0) {
        // The count is compared before it rises: if HANDSHAKE_CHECKS were 3, three checks would
        // schedule another and the fourth would reconnect.
        if (m_handshakeWaitCount++ < HANDSHAKE_CHECKS) {
            after(HANDSHAKE_CHECK_DELAY_MS, [this] { isConnect(); });
        } else {
            reconnectVPN();
        }
        return;
    }

    PushedOptions options;
    options.addOption(QStringLiteral("route_vpn_gateway=") + m_setupResponse.getServerIPv4Gateway().toString());
    int number = 1;
    for (const QHostAddress& dns : m_setupResponse.getDns()) {
        // Numbered from 1 without gaps, as OpenVPN does: two DNS servers give foreign_option_1 and
        // foreign_option_2.
        options.addOption(QStringLiteral("foreign_option_%1=dhcp-option DNS %2").arg(number++).arg(dns.toString()));
    }
    const QString localIp = m_setupResponse.getClientIPv4Address().toString();
    m_handler->onUp(options);
    // The handshake is already done; these states are played through in OpenVPN's order for
    // handlers that follow its sequence.
    m_handler->onState(OpenVpnStateConnecting());
    m_handler->onState(OpenVpnStateWait());
    m_handler->onState(OpenVpnStateAuth());
    m_handler->onState(OpenVpnStateGetConfig());
    m_handler->onState(OpenVpnStateAssignIp(localIp));
    m_handler->onState(OpenVpnStateAddRoutes());
    m_handler->onTlsCipher(QString(), QString());
    // Both timers start before the connected state is announced, so a handler that reacts by
    // ending the tunnel finds them running and stops them.
    m_refreshTimer->start(REFRESH_INTERVAL_MS);
    m_reAuthTimer->start(REAUTH_INTERVAL_MS);
    m_handler->onState(OpenVpnStateConnected(QString(), localIp, m_serverAddress.toString()));
}

void WireGuardTunnelImpl::reconnectVPN()
{
    // A server pick is already under way and will end in a setup, so a second request is dropped.
    // The guard ends once that remote is released or aborted.
    if (m_pendingRemote) {
        return;
    }
    m_handler->onState(OpenVpnStateReconnecting(QString()));
    // Neither the refresh nor the re-authentication should act on the old connection while a
    // server is picked; isConnect starts them again.
    stopTimers();
    pickServer(false);
}

void WireGuardTunnelImpl::updateInterfaceInfo()
{
    if (!m_vpnInterface->isWireGuardInterfaceUp()) {
        qDebug() << "Warning: WgInterface disappeared, recreating it...";
        if (!m_vpnInterface->resetWireGuardInterface()) {
            qDebug() << "Warning: WgInterface could not be recreated...";
            // The refresh timer keeps running, so the next tick tries again.
            return;
        }
        // The recreated interface needs a new setup to get its address and peer back.
        reconnectVPN();
    }
    m_handler->onByteCount(m_vpnInterface->getWireGuardTransferBytes());
    const VpnDateTime handshake = m_vpnInterface->getWireGuardLatestHandShake();
    // With a maximum age of 180, a handshake 181 seconds old leads to a reconnect and one of
    // exactly 180 does not. A missing handshake is no reason to reconnect here.
    if (handshake.isValid() && ageOf(handshake) > m_maximumHandshakeAge) {
        qDebug() << "Last connection is old, reconnecting";
        reconnectVPN();
    }
}

void WireGuardTunnelImpl::reAuthenticateUser()
{
    qDebug() << "Re-Authenticating User";
    // The counts belong to one round, so each tick of the timer gets its full number of retries.
    m_reAuthFailures = 0;
    m_reAuthRefusals = 0;
    reAuthRequest();
}

void WireGuardTunnelImpl::reAuthRequest()
{
    m_vpnInterface->refreshWireGuardConnection(m_username, m_password);
}

void WireGuardTunnelImpl::reAuthFailed()
{
    // If REAUTH_RETRIES were 3, failures one to three would see counts 0, 1 and 2 and retry, while
    // the fourth sees 3 and gives up. Giving up leaves the tunnel running until the next round.
    if (m_reAuthFailures++ > REAUTH_RETRIES - 1) {
        return;
    }
    qDebug() << "Re-Authentication failed, retrying...";
    after(REAUTH_RETRY_DELAY_MS, [this] { reAuthRequest(); });
}

void WireGuardTunnelImpl::reAuthUnauthorized()
{
    // Counted apart from other failures, with the same number of retries, but the end differs: a
    // lasting refusal is fatal and takes the tunnel down.
    if (m_reAuthRefusals++ <= REAUTH_RETRIES - 1) {
        qDebug() << "Re-Authentication failed with unauthorized error...retrying...";
        after(REAUTH_RETRY_DELAY_MS, [this] { reAuthRequest(); });
        return;
    }
    qDebug() << "Re-Authentication Error: Unauthorized";
    m_handler->onFatal(QStringLiteral(
        "Re-Authentication Error: Unauthorized. Please make sure your username/password is still valid."));
    tearDownVPN();
}

// The answer is logged and not applied; the interface keeps the settings from onSetUpFinished.
void WireGuardTunnelImpl::reAuthResponse(QJsonObject response)
{
    qDebug().noquote() << "Re-Authentication" << QString::fromUtf8(QJsonDocument(response).toJson(QJsonDocument::Compact));
}

void WireGuardTunnelImpl::onSetUpFailed()
{
    // There is no limit on these retries: they go on until a setup gets through or tearDown
    // cancels the delay.
    after(SETUP_RETRY_DELAY_MS, [this] { reconnectVPN(); });
}

void WireGuardTunnelImpl::onPasswordFailed()
{
    // Passes 1 where the first request passes 0, which lets the handler tell a refusal from the
    // first question.
    m_handler->onPassword(1);
}

// Unlike onSetUpFailed this is final, with no further attempt.
void WireGuardTunnelImpl::onSslHandShakeFailed()
{
    m_handler->onFatal(QStringLiteral("WireGuard: Could not connect to VPN Server: SSL Handshake Failure"));
    tearDown();
}

// Nothing waits for the server's answer, since tearDownVPN goes on with the local tear-down right
// after asking.
void WireGuardTunnelImpl::onTeardownFinished(QJsonObject) {}

void WireGuardTunnelImpl::onTeardownFailed() {}

void WireGuardTunnelImpl::makeConnectivityCheck()
{
    // No server has been released yet, or its host was not a literal address.
    if (m_serverAddress.isNull()) {
        qDebug() << "Warning: server address is null";
        return;
    }
    qDebug() << "Check connectivity starting...";
    m_connectivityCheck.checkConnectivity(m_serverAddress.toString(), m_serverPort);
}

void WireGuardTunnelImpl::onConnectivityCheckSuccess()
{
    qDebug() << "Connectivity check successfull";
    m_connectivityFailures = 0;
}

void WireGuardTunnelImpl::onConnectivityCheckFailure()
{
    qDebug() << "Connectivity check not successfull";
    // With a tolerance of 2, the first two failures in a row see 0 and 1 and are let pass, and the
    // third reconnects. A success in between starts the count again.
    if (m_connectivityFailures++ >= m_connectivityFailureTolerance) {
        qDebug() << "Connectivity error tolerance reached, try reconnecting...";
        reconnectVPN();
    }
}

void WireGuardTunnelImpl::stopTimers()
{
    m_refreshTimer->stop();
    m_reAuthTimer->stop();
    m_connectivityTimer->stop();
}

void WireGuardTunnelImpl::tearDown()
{
    stopTimers();
    // A stopped tunnel must not come back through a delay still pending (a
    // new server pick, a handshake check, a re-authentication).
    cancelDelays();
    m_defaultRouteMonitor.stop();
    // Cleared before the handlers run, so one that asks isVPNRunning is told the tunnel has ended.
    m_running = false;
    // The handlers may end this controller's life: only what is held here
    // is used after them.
    const QSharedPointer<OpenVpnLifeCycleHandler> handler = m_handler;
    const QSharedPointer<VpnInterface> vpnInterface = m_vpnInterface;
    handler->onManagementSocketDisconnected();
    handler->onOpenVpnTerminated();
    // Goes through the local copy because m_vpnInterface may be gone with this object by now.
    vpnInterface->removeWireGuardInterface();
}

void WireGuardTunnelImpl::tearDownVPN()
{
    // Comes first, while the interface still exists and this object is certain to be alive.
    m_vpnInterface->tearDownWireGuardConnection();
    tearDown();
}

// Runs step once after the delay, unless cancelDelays or the end of this object comes first.
void WireGuardTunnelImpl::after(int milliseconds, std::function<void()> step)
{
    BackendTimer* timer = BackendClock::current().createTimer(this);
    timer->setSingleShot(true);
    connect(timer, &BackendTimer::timeout, this, [this, timer, step] {
        // Taken off the list before step runs, since step may schedule another delay or tear the
        // tunnel down. The timer is still emitting its signal, hence deleteLater rather than
        // delete.
        m_delays.removeAll(timer);
        timer->deleteLater();
        step();
    });
    m_delays.removeIf([](const QPointer<BackendTimer>& delay) { return delay.isNull(); });
    m_delays << timer;
    timer->start(milliseconds);
}

void WireGuardTunnelImpl::cancelDelays()
{
    for (const QPointer<BackendTimer>& timer : std::as_const(m_delays)) {
        if (timer) {
            // Stopped explicitly because deleteLater waits for the event loop, and the timer could
            // still fire before that.
            timer->stop();
            timer->deleteLater();
        }
    }
    m_delays.clear();
}
