/*
 * Runs a connection attempt on the caller's thread, from the first checks to the start of the
 * tunnel. startVPN checks the machine, waits for a default route, optionally refreshes the
 * WireGuard key and looks up host names, then builds interface, management socket and handler
 * chain. The waits share waitLoop, which pumps the event loop so that skip and abort requests can
 * set their flags. Early ends go through endAttempt. Several helpers use members that startVPN
 * fills first, so it must be the entry point.
 */
#include "vpnstartupimpl.h"

#include "backend/abortedvpnprocess.h"
#include "backend/dedicatedippool.h"
#include "backend/ippoollist.h"
#include "backend/ippoolutilities.h"
#include "backend/lifecycleclienthandler.h"
#include "backend/localdnsjsonrefresh.h"
#include "backend/pinnedippool.h"
#include "backend/shuffleippoollist.h"
#include "backend/startedvpnprocess.h"
#include "backend/vpnstartupsupport.h"
#include "backend/vpnstatetracker.h"
#include "config/halvorenconfig.h"
#include "config/halvorenserversiteslist.h"
#include "engines/handlers/advertisementsloaderhandler.h"
#include "engines/handlers/appkillswitchhandler.h"
#include "engines/handlers/bindipv6handler.h"
#include "engines/handlers/connectiontimerhandler.h"
#include "engines/handlers/credentialshandler.h"
#include "engines/handlers/dedicatediphandler.h"
#include "engines/handlers/dnshandler.h"
#include "engines/handlers/firewallhandler.h"
#include "engines/handlers/firewallwarninghandler.h"
#include "engines/handlers/legacysignalshandler.h"
#include "engines/handlers/localdnsjsonrefreshhandler.h"
#include "engines/handlers/notunnelhandler.h"
#include "engines/handlers/pinnediphandler.h"
#include "engines/handlers/whatismyiphandler.h"
#include "engines/openvpn/abstractmanagementsocket.h"
#include "engines/openvpn/handlerlist.h"
#include "engines/tunnels/shadowsockshandler.h"
#include "engines/tunnels/stunnelhandler.h"
#include "engines/tunnels/wstunnelhandler.h"
#include "engines/wireguard/wireguardkeyrefresherapi.h"
#include "messaging/connectedstate.h"
#include "messaging/disconnectedstate.h"
#include "messaging/vpnfrontend.h"
#include "messaging/vpnfrontenderrormessage.h"
#include "model/connectionparameters.h"
#include "model/tunneltype.h"
#include "platform/macos/blackholeroutemanager.h"
#include "platform/macos/fireandforgetprocess.h"
#include "platform/macos/osabstraction.h"
#include "platform/macos/vpninterface.h"
#include "web/whatismyip.h"

#include <QCoreApplication>
#include <QDebug>
#include <QHostAddress>
#include <QThread>

using ProgressState = VpnStartupProgress::ProgressState;

namespace {

void sleepOnePause()
{
    QThread::msleep(VpnStartupImpl::PAUSE_MS);
}

// Holds the pause for the whole process, so a replacement made through setPauseFunction affects
// each attempt, even one already waiting. The default blocks the thread.
std::function<void()>& pauseFunction()
{
    static std::function<void()> pause = &sleepOnePause;
    return pause;
}

// Starts a key request and gives its ownership to the caller. The request is also the context
// object of both connections, so destroying it ends them. That matters because the callbacks refer
// to local variables of refreshWireGuardPrivateKeyBeforeConnecting.
std::unique_ptr<QObject> serviceKeyRefresh(QNetworkAccessManager* networkAccessManager, OsAbstraction& os,
                                           const QString& username, const QString& dedicatedIp, const QString& token,
                                           std::function<void(QString)> received, std::function<void()> failed)
{
    auto request = std::make_unique<WireGuardKeyRefresherApi>(networkAccessManager, os, username, dedicatedIp, token);
    QObject::connect(request.get(), &WireGuardKeyRefresherApi::wireguardKeyRefreshFailed, request.get(),
                     [failed] { failed(); });
    QObject::connect(request.get(), &WireGuardKeyRefresherApi::wireguardKeyReceived, request.get(),
                     [received](QString key) { received(key); });
    // Called after both signals are connected, so an answer or failure emitted during this call is
    // not lost.
    request->getWireguardKey();
    return request;
}

VpnStartupImpl::KeyRefreshFactory& keyRefreshFactory()
{
    static VpnStartupImpl::KeyRefreshFactory factory = &serviceKeyRefresh;
    return factory;
}

// Handlers that are QObjects may still be inside one of their own slots
// when the chain goes.
template <typename Handler>
QSharedPointer<OpenVpnLifeCycleHandler> later(Handler* handler)
{
    return QSharedPointer<OpenVpnLifeCycleHandler>(handler, &QObject::deleteLater);
}

// Deletes the handler at once when its last reference goes, so a handler with slots of its own
// belongs in later instead.
template <typename Handler>
QSharedPointer<OpenVpnLifeCycleHandler> plain(Handler* handler)
{
    return QSharedPointer<OpenVpnLifeCycleHandler>(handler);
}

} // namespace

VpnStartupImpl::VpnStartupImpl(BackendSettings& settings, QSharedPointer<ConnectionParameters> parameters,
                               QNetworkAccessManager* networkAccessManager, VpnFrontend& frontend,
                               VpnStateTracker& tracker, OsAbstraction& os, DnsStack& dnsStack, IpPoolList& pools,
                               QSharedPointer<OpenVpnLifeCycleHandler> additionalHandlers,
                               QSharedPointer<OpenVpnLifeCycleHandler> terminationHandler)
    : VpnStartup(std::move(parameters))
    , m_settings(settings)
    , m_networkAccessManager(networkAccessManager)
    , m_frontend(frontend)
    , m_tracker(tracker)
    , m_os(os)
    , m_dnsStack(dnsStack)
    , m_additionalHandlers(std::move(additionalHandlers))
    , m_pools(pools)
    , m_terminationHandler(std::move(terminationHandler))
{
}

// Defined here because the unique_ptr that owns the support object needs the complete
// VpnStartupSupport type to delete it.
VpnStartupImpl::~VpnStartupImpl() = default;

// An empty function restores the sleeping default, so waitLoop can call whatever is stored without
// testing it; calling an empty std::function would throw.
void VpnStartupImpl::setPauseFunction(std::function<void()> pause)
{
    pauseFunction() = pause ? std::move(pause) : std::function<void()>(&sleepOnePause);
}

void VpnStartupImpl::setKeyRefreshFactory(KeyRefreshFactory factory)
{
    keyRefreshFactory() = factory ? std::move(factory) : KeyRefreshFactory(&serviceKeyRefresh);
}

void VpnStartupImpl::reportProgress(const VpnStartupProgress& progress)
{
    m_tracker.sendStartupProgress(progress);
}

void VpnStartupImpl::report(const QString& key, ProgressState state)
{
    reportProgress(VpnStartupProgress(m_parameters, key, state));
}

ServerSiteDetailsLists VpnStartupImpl::getServerSiteDetailsLists()
{
    return ServerSiteDetailsLists(
        HalvorenServerSite::toServerSiteDetails(HalvorenConfig::getServerSitesList().getAllServers()));
}

// Blocks until the attempt ends and returns a StartedVpnProcess or, through endAttempt, an
// AbortedVpnProcess. A step that returns false means the user aborted; a skipped step or a failed
// key refresh returns true and the attempt goes on. Other slots can run during the waits.
QSharedPointer<VpnProcess> VpnStartupImpl::startVPN(Credentials credentials,
                                                    BlackHoleRouteManager& blackHoleRouteManager,
                                                    ConnectedState& state, LifeCycleClient& lifeCycleClient,
                                                    WebConfigSource& webConfigSource, WhatIsMyIp& whatIsMyIp,
                                                    std::function<void(QString, QString)> errorSender)
{
    abortRequested = false;
    skipRequested = false;
    // The helpers and endAttempt dereference these pointers without a null test, so they are set
    // before the first step. They point at the caller's objects, which must stay alive for the
    // run.
    m_blackHoleRouteManager = &blackHoleRouteManager;
    m_state = &state;
    m_lifeCycleClient = &lifeCycleClient;
    m_webConfigSource = &webConfigSource;
    m_whatIsMyIp = &whatIsMyIp;
    m_errorSender = errorSender;

    // Deleted when this call returns, whichever way.
    m_support.reset(m_parameters->createVpnStartupSupport(m_os));
    // Locals go in reverse order, so the local references to the interface and the controller are
    // released before the support object that created them.
    struct SupportRelease
    {
        std::unique_ptr<VpnStartupSupport>& support;
        ~SupportRelease() { support.reset(); }
    } supportRelease{m_support};

    report(VpnStartupProgress::INIT_CONNECTION, ProgressState::Init);
    state.clear();
    report(VpnStartupProgress::PRELIMINARY_CHECKS, ProgressState::Ongoing);
    m_os.setTapDriverName();

    // Every check runs, so the user hears of every problem at once.
    unsigned char problems = 0;
    // Problems are combined with OR, so a later failure does not erase an earlier one: with both
    // device checks failing, endAttempt receives both flags. A check whose setting is off is not
    // run, because && stops there; the accessibility check depends on no setting.
    if (m_parameters->getManageRouteProgramCheck() && !m_os.checkRoutingTableManageProgrammExecution()) {
        problems |= VpnStartupResult::ROUTING_TABLE_MANAGER_PROGRAM_CHECK_FAILED;
    }
    if (m_settings.getCheckTunTapOnConnect() && m_support->detectTunDeviceProblem()) {
        problems |= VpnStartupResult::TUNTAP_PROBLEM_DETECTED;
    }
    if (m_settings.getCheckTunTapOnConnect() && m_support->detectWireguardDeviceProblem()) {
        problems |= VpnStartupResult::WIREGUARD_PROBLEM_DETECTED;
    }
    if (!m_os.checkAccessibility()) {
        problems |= VpnStartupResult::MAC_HALVOREN_ACCESSIBILITY_FAILED;
    }
    if (m_settings.isFirewallBlocking() && m_os.checkIfFirewallIsActive()) {
        problems |= VpnStartupResult::MAC_FIREWALL_ALREADY_ACTIVE;
    }
    if (problems != 0) {
        report(VpnStartupProgress::PRELIMINARY_CHECKS, ProgressState::Failed);
        m_serverList = getServerSiteDetailsLists();
        return endAttempt(VpnStartupResult::ResultType::TryAgain, QStringLiteral("Preliminary checks failed!"),
                          problems);
    }
    report(VpnStartupProgress::PRELIMINARY_CHECKS, ProgressState::Success);

    // Held in a local, so an early return gives up this reference, while a successful start passes
    // it on to StartedVpnProcess.
    const QSharedPointer<BlackHoleRoute> blackHoleRoutes
        = blackHoleRouteManager.getBlackHoleRoutes(m_settings, m_parameters);
    // Must be filled before the endAttempt calls below, since the DisconnectedState built there
    // carries it.
    m_serverList = getServerSiteDetailsLists();

    const QString aborted = QStringLiteral("Aborted by the user.");
    if (!checkDefaultRoute()) {
        return endAttempt(VpnStartupResult::ResultType::Aborted, aborted);
    }

    {
        // The refresh needs a stored token and a server-managed WireGuard site with a dedicated IP
        // and an existing private key. The copy stays inside this block because a refresh can
        // replace the server in the parameters.
        const HalvorenServerSite site = m_parameters->getServerSite();
        if (m_settings.remembersCredentials() && m_settings.hasSecurityToken()
            && m_parameters->getTunnelType() == *TunnelType::WIREGUARD() && site.hasDedicatedIp()
            && site.isServerManagedServer() && site.hasDedicatedWireGuardPrivateKey()
            && m_settings.getRefreshWireGuardPriKeyBeforeConnecting()) {
            if (!refreshWireGuardPrivateKeyBeforeConnecting()) {
                return endAttempt(VpnStartupResult::ResultType::Aborted, aborted);
            }
        }
    }

    if (m_settings.getLookupHostnameBeforeConnecting()) {
        if (!lookupHostnameBeforeConnecting()) {
            return endAttempt(VpnStartupResult::ResultType::Aborted, aborted);
        }
    }

    const QString preparing = m_parameters->getVpnPreparingString();
    report(preparing, ProgressState::Ongoing);
    // Lets pending events be handled while user input stays queued, so a click is not acted on
    // halfway through the setup. Qt delivers the held events at a later processEvents without this
    // flag.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

    // Read again, since the refresh may have put a server with the new key into the parameters;
    // the earlier copy would still carry the old one.
    const HalvorenServerSite site = m_parameters->getServerSite();
    const QSharedPointer<VpnInterface> vpnInterface = m_support->createVpnInterface(site);
    // Failure can show as a null pointer or as a null-object interface, so both are tested. The
    // attempt then ends as Aborted, although the user did not ask for it.
    if (!vpnInterface || vpnInterface->isNullVpnInterface()) {
        qDebug() << "An error occurred while creating the interface.";
        m_frontend.fatalError(VpnFrontendErrorMessage::GetErrorMessage(
            m_parameters, QStringLiteral("Please retry: It was not possible to set up the VPN interface."),
            QStringLiteral("An error occurred while creating the VPN interface.")));
        return endAttempt(VpnStartupResult::ResultType::Aborted,
                          QStringLiteral("It was not possible to set up the VPN interface."));
    }

    whatIsMyIp.setCurrentVpnServer(site);

    QSharedPointer<HandlerList> handlers(new HandlerList);
    handlers->clear();
    // fillIpPoolList adds pools in front and removes none, so pools of an earlier attempt would
    // otherwise remain behind the new ones.
    m_pools.resetIpPoolList();

    // The controller receives the list while it is still empty, because CredentialsHandler needs
    // the controller in its constructor. The shared pointer lets buildHandlerChain fill the same
    // list afterwards, so the two steps cannot be swapped.
    const QSharedPointer<AbstractManagementSocket> controller(
        m_support->createManagementSocket(vpnInterface, m_frontend, m_parameters, handlers, m_networkAccessManager),
        &QObject::deleteLater);

    buildHandlerChain(handlers, vpnInterface, *controller, credentials);
    m_lastHandlerList = handlers;

    report(preparing, ProgressState::Success);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

    if (m_settings.executeBeforeConnectScript()) {
        FireAndForgetProcess::execute(QStringLiteral("Before Connect Script"), m_settings.externalProcessTimeout(),
                                      m_settings.pathToBeforeConnectScript(), m_errorSender);
    }

    // User input is let through again: clicks queued during the setup arrive now, so an abort made
    // meanwhile sets the flag just before it is read. This is the last look at the flag in the
    // attempt.
    QCoreApplication::processEvents();
    if (abortRequested) {
        return endAttempt(VpnStartupResult::ResultType::Aborted, aborted);
    }

    const QString starting = m_parameters->getVpnStartingString();
    report(starting, ProgressState::Ongoing);
    controller->startVPN();
    // Success here tells that the controller's startVPN returned; the tunnel need not be up yet.
    report(starting, ProgressState::Success);

    return QSharedPointer<VpnProcess>(new StartedVpnProcess(
        VpnStartupResult(m_parameters, VpnStartupResult::ResultType::Running, QStringLiteral("VPN started"), 0),
        controller, blackHoleRoutes));
}

// Turns an early end into the state object that is to become current. TryAgain comes from the
// preliminary checks, before startVPN has reset or filled the pools; other ends reset them, which
// also drops what fillIpPoolList added before a late abort.
QSharedPointer<VpnProcess> VpnStartupImpl::endAttempt(VpnStartupResult::ResultType type, const QString& message,
                                                      unsigned char problems)
{
    // After failed preliminary checks the pools keep what they hold.
    if (type != VpnStartupResult::ResultType::TryAgain) {
        m_pools.resetIpPoolList();
    }
    const VpnStartupResult result(m_parameters, type, message, problems);
    const DisconnectedState disconnected(m_parameters, m_blackHoleRouteManager->isNetworkGloballyProtected(),
                                         m_settings.getUsername(), m_settings.getPassword(),
                                         m_settings.remembersCredentials(), m_serverList,
                                         HalvorenConfig::getStealthProxiesInfo());
    return QSharedPointer<VpnProcess>(new AbortedVpnProcess(result, m_frontend, disconnected));
}

// Adds the handlers in a fixed order. m_pools is filled near the end, so handlers created before
// that receive a list still empty and must not expect addresses in their constructors. credentials
// refers to startVPN's own parameter, so clearing it below empties that copy too.
void VpnStartupImpl::buildHandlerChain(QSharedPointer<HandlerList> list, QSharedPointer<VpnInterface> vpnInterface,
                                       AbstractManagementSocket& controller, Credentials& credentials)
{
    const HalvorenServerSite site = m_parameters->getServerSite();

    list->add(m_support->createIpPoolHandler(m_pools));
    list->add(later(new CredentialsHandler(m_frontend, vpnInterface, controller, *m_lifeCycleClient, m_parameters,
                                           credentials)));
    // The sequence keeps no copy of the password beyond this point.
    credentials = Credentials(QString(), QString());
    list->add(plain(new LifeCycleClientHandler));
    m_os.addHandlers(*list);
    list->add(m_parameters->createCipherHandler(m_tracker));
    list->add(plain(new BindIpv6Handler(m_os)));
    list->add(plain(new DnsHandler(vpnInterface, m_dnsStack, m_settings.blockOutsideDns())));
    list->add(plain(new PinnedIPHandler(site.getId(), m_pools)));
    if (site.hasDedicatedIp()) {
        list->add(plain(new DedicatedIpHandler(m_pools)));
    }
    if (m_settings.terminateProcessesOnDisconnect()) {
        list->add(later(new AppKillSwitchHandler));
    }
    list->add(plain(new FireWallWarningHandler(m_frontend, m_parameters)));
    list->add(m_support->createTunManagerHandler(vpnInterface, m_parameters, m_pools, m_frontend));
    if (m_settings.isFirewallBlocking()) {
        list->add(plain(new FireWallHandler(vpnInterface, m_parameters, m_pools, m_frontend)));
    }
    list->add(plain(new ConnectionTimerHandler(*m_state)));
    list->add(later(new WhatIsMyIpHandler(m_tracker, *m_whatIsMyIp)));
    addTunnelHandler(m_settings.getProxySettings(), m_settings.getSTunnelVersion(), list, vpnInterface);
    m_support->setUpTunnelHandlerIfNecessary(*list, m_os, vpnInterface, m_parameters, m_frontend, m_pools,
                                             m_tracker);
    m_support->setUpHandler(*list);
    list->add(plain(new AdvertisementsLoaderHandler(m_networkAccessManager, m_frontend, m_parameters)));
    if (m_settings.getRefreshDNSCache()) {
        list->add(plain(new LocalDnsJsonRefreshHandler));
    }
    fillIpPoolList();
    list->add(plain(new LegacySignalsHandler(m_frontend, m_os, m_networkAccessManager, *m_lifeCycleClient,
                                             *m_webConfigSource, m_parameters, m_errorSender)));
    // Handlers supplied from outside follow the built-in ones, with the termination handler added
    // last.
    list->add(m_additionalHandlers);
    list->add(m_terminationHandler);
}

// Adds exactly one handler on each path. The proxy test comes first and wins over the secure
// tunnel mode: a user proxy together with SECURETUNNEL_STUNNEL gives NoTunnelHandler. A mode
// without a case also ends there, after the switch.
void VpnStartupImpl::addTunnelHandler(ServerSiteProperties::ProxyType proxyType,
                                      BackendSettings::STunnelVersion version, QSharedPointer<HandlerList> list,
                                      QSharedPointer<VpnInterface> vpnInterface)
{
    // A proxy of the user's carries OpenVPN itself: no tunnel of ours in
    // front of it.
    if (proxyType != ServerSiteProperties::PROXY_DIRECT) {
        list->add(plain(new NoTunnelHandler(m_tracker)));
        return;
    }
    switch (m_parameters->getSecureTunnelMode()) {
    case ConnectionParameterInterface::SECURETUNNEL_SHADOWSOCKS:
        list->add(ShadowSocksHandler::getShadowSocksHandler(m_os, vpnInterface, m_parameters, m_frontend, m_pools,
                                                            m_tracker));
        return;
    case ConnectionParameterInterface::SECURETUNNEL_STUNNEL:
        list->add(later(
            new STunnelHandler(m_os, vpnInterface, m_parameters, m_pools, m_frontend, m_tracker, version)));
        return;
    case ConnectionParameterInterface::SECURETUNNEL_WSSTUNNEL:
        list->add(later(new WsTunnelHandler(m_os, vpnInterface, m_parameters, m_pools, m_frontend, m_tracker)));
        return;
    case ConnectionParameterInterface::SECURETUNNEL_NONE:
        break;
    }
    list->add(plain(new NoTunnelHandler(m_tracker)));
}

// Two to four pools go in, depending on settings and site. With the DNS cache off and no dedicated
// IP there are two, and the pinned pool is asked before the configuration.
void VpnStartupImpl::fillIpPoolList()
{
    // Put in front, so the pool put in last is asked first: dedicated IP,
    // pinned IP, local DNS cache, configuration.
    const QList<QString> hostNames = m_parameters->getHostNamesList();
    m_pools.prependIpPoolInterface(IpPoolUtilities::getShuffleIpPoolListFromConfig(hostNames));
    if (m_settings.getRefreshDNSCache()) {
        m_pools.prependIpPoolInterface(IpPoolUtilities::getShuffleIpPoolListFromCache(hostNames));
    }
    const HalvorenServerSite site = m_parameters->getServerSite();
    m_pools.prependIpPoolInterface(QSharedPointer<IpPoolInterface>(new PinnedIpPool(site.getId())));
    // A dedicated IP given as a host name gets no pool, since QHostAddress parses literal
    // addresses and would yield a null address for a name.
    if (site.hasDedicatedIp() && !site.isDedicatedIpAHostName()) {
        m_pools.prependIpPoolInterface(
            QSharedPointer<IpPoolInterface>(new DedicatedIpPool(QHostAddress(site.dedicatedIp()))));
    }
    m_pools.shuffleIps();
    qDebug().noquote() << QStringLiteral("IpPoolList filled: ") + m_pools.toString();
}

// --- waits ------------------------------------------------------------------------

void VpnStartupImpl::waitLoop(const std::function<bool()>& condition, bool endOnAbort, bool endOnSkip,
                              VpnStartupProgress progress, bool warn, const QString& warningMessage,
                              const QString& warningInformativeText)
{
    // Counts pauses toward the warning. If WARNING_AFTER_PAUSES were 3, the count would be 0, 1
    // and 2 after the first three pauses; the third would send the warning and raise it to 3,
    // where it stays.
    int pauses = 0;
    while (true) {
        // Tested before the first pause, so a condition that already holds costs no time. Callers
        // must still look at the flags themselves, because a request may arrive in the same
        // processEvents call that fulfilled the condition.
        if (condition()) {
            return;
        }
        if (endOnAbort && abortRequested) {
            return;
        }
        if (endOnSkip && skipRequested) {
            return;
        }
        // Events are handled once after each pause, so a click or an answer can wait that long to
        // take effect. The loop has no time limit; the warning does not end it.
        pauseFunction()();
        reportProgress(progress);
        QCoreApplication::processEvents();
        if (warn) {
            if (pauses == WARNING_AFTER_PAUSES - 1) {
                qDebug() << "Warning: wait loop lasted more than 30 secs";
                m_frontend.error(VpnFrontendErrorMessage::GetErrorMessage(progress.getConnectionParameters(),
                                                                          warningMessage, warningInformativeText));
            }
            // Counting stops once the warning is out: it is sent once.
            if (pauses < WARNING_AFTER_PAUSES) {
                ++pauses;
            }
        }
    }
}

// Skip requests do not end this wait, and no warning is sent however long it lasts. The flag is
// tested afterwards, so an abort that arrives together with the route still ends the attempt.
bool VpnStartupImpl::checkDefaultRoute()
{
    report(VpnStartupProgress::CHECKING_DEFAULT_ROUTE, ProgressState::Ongoing);
    qDebug() << "Waiting for default route";
    waitLoop([this] { return m_os.checkDefaultRouteExistence(); }, true, false,
             VpnStartupProgress(m_parameters, VpnStartupProgress::CHECKING_DEFAULT_ROUTE, ProgressState::Progressing),
             false, QString(), QString());
    if (abortRequested) {
        report(VpnStartupProgress::CHECKING_DEFAULT_ROUTE, ProgressState::Failed);
        qDebug() << "Connection aborted before default route was found";
        return false;
    }
    report(VpnStartupProgress::CHECKING_DEFAULT_ROUTE, ProgressState::Success);
    qDebug() << "Default route found";
    return true;
}

// Returns false for an abort alone; after a skip or a failed request the attempt continues with
// the key in the parameters. If skip and abort are both set, skip is tested first and true is
// returned, but abortRequested stays set for a later check.
bool VpnStartupImpl::refreshWireGuardPrivateKeyBeforeConnecting()
{
    const QString key = VpnStartupProgress::WIREGUARD_PRIVATE_KEY_REFRESH_BEFORE_CONNECTING;
    report(key, ProgressState::OngoingSkippable);
    // Drops a skip made during an earlier step, such as the wait for the default route; left set,
    // it would end this wait at once.
    skipRequested = false;
    bool failed = false;
    bool finished = false;

    const HalvorenServerSite site = m_parameters->getServerSite();
    const QSharedPointer<ConnectionParameters> parameters = m_parameters;
    BackendSettings& settings = m_settings;
    // Local to this step: a late answer after a skip or an abort reaches
    // nothing, because the request goes when the step returns.
    const std::unique_ptr<QObject> request = keyRefreshFactory()(
        m_networkAccessManager, m_os, m_settings.getUsername(), site.dedicatedIp(), m_settings.getSecurityToken(),
        [&finished, &settings, parameters, site](QString newKey) {
            // Stores the key first, then finds the stored site with the same id and puts it into
            // the parameters, so that the interface built later gets the new key. Without a match
            // the parameters keep their server, and the wait still ends.
            settings.refreshWireGuardPriKeyFor(site, newKey.toLocal8Bit());
            const QList<HalvorenServerSite> stored = settings.serverSitesWithDedicatedIp();
            for (const HalvorenServerSite& candidate : stored) {
                if (candidate.getId() == site.getId()) {
                    parameters->changeServer(candidate);
                    break;
                }
            }
            finished = true;
        },
        [&failed, &finished] {
            // A failure also sets finished, since that is what ends the wait; failed then tells it
            // from a success.
            failed = true;
            finished = true;
        });
    qDebug() << "Waiting while refreshing WireGuard Private key from server...";
    waitLoop([&finished] { return finished; }, true, true,
             VpnStartupProgress(m_parameters, key, ProgressState::ProgressingSkippable), true,
             QStringLiteral("WireGuard key could not be refreshed."),
             QStringLiteral("You can skip this step clicking on \"Continue\" and try to connect using the saved "
                            "WireGuard key. If you are not able to connect to this server, try to connect to another "
                            "server and the WireGuard key will be refreshed automatically."));

    // A skip that arrives in the same pass as the answer is reported as skipped, although the new
    // key is already stored.
    if (skipRequested) {
        report(key, ProgressState::Skipped);
        qDebug() << "Operation skipped before WireGuard key was refreshed";
        skipRequested = false;
        return true;
    }
    if (abortRequested) {
        report(key, ProgressState::Failed);
        qDebug() << "Connection aborted before WireGuard key was refreshed";
        return false;
    }
    if (failed) {
        report(key, ProgressState::Failed);
        qDebug() << "WireGuard key could not be refreshed.";
        return true;
    }
    report(key, ProgressState::Success);
    qDebug() << "WireGuard key refreshed correctly";
    return true;
}

// Like the key refresh, returns false for an abort alone. It has no failure outcome: the finished
// signal counts as success, and whether a name was resolved is not looked at here.
bool VpnStartupImpl::lookupHostnameBeforeConnecting()
{
    const QString key = VpnStartupProgress::LOOKUP_HOSTNAME_BEFORE_CONNECTING;
    report(key, ProgressState::OngoingSkippable);
    skipRequested = false;
    bool finished = false;

    QList<QHostAddress> dnsAddresses = m_os.getCurrentDNSAddresses();
    // Destroyed before finished, which was declared earlier, so a lookup still running when the
    // user skips cannot write to that variable later.
    LocalDnsJsonRefresh refresh(m_parameters->getHostNamesList(), dnsAddresses, false);
    QObject::connect(&refresh, &LocalDnsJsonRefresh::dnslookupfinished, &refresh, [&finished] { finished = true; });
    // Set up before the lookup starts and undone right after the wait, ahead of the returns below,
    // so each outcome passes the removal.
    m_os.protectRouteToDNS();
    refresh.startDnsLookUp();
    qDebug() << "Waiting while looking up hostname...";
    waitLoop([&finished] { return finished; }, true, true,
             VpnStartupProgress(m_parameters, key, ProgressState::ProgressingSkippable), true,
             QStringLiteral("Hostname could not be resolved."),
             QStringLiteral("You can skip this step clicking on \"Continue\" and try to connect using the DNS cache."));
    // Whatever ended the wait.
    m_os.removeRouteToDNS();

    if (skipRequested) {
        report(key, ProgressState::Skipped);
        qDebug() << "Operation skipped before hostnames were looked up";
        skipRequested = false;
        return true;
    }
    if (abortRequested) {
        report(key, ProgressState::Failed);
        qDebug() << "Connection aborted before hostnames were looked up";
        return false;
    }
    report(key, ProgressState::Success);
    qDebug() << "Hostnames looked up correctly";
    return true;
}
