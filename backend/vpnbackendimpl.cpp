/*
 * Joins the front end, the settings, the account login and the tunnel. Requests and reports go to
 * the object in m_vpnProcess, which stands for the current state and decides what they do: a start
 * puts in a placeholder, then the outcome of the attempt, and a termination puts in the stopped
 * state. Tunnel reports first update m_connectedState and are then offered to that object for
 * sending. Because a call on the state can lead to its own replacement, callers hold a share of it
 * while it runs. Messages are built from the settings and configuration at the time of sending.
 */
#include "vpnbackendimpl.h"

#include "backend/dnsstack.h"
#include "backend/dnsstages.h"
#include "backend/nullvpnprocess.h"
#include "backend/startingvpnprocess.h"
#include "backend/stoppedvpnprocess.h"
#include "backend/vpnstartup.h"
#include "backend/vpnstartupimpl.h"
#include "buildconfig.h"
#include "config/backendsettings.h"
#include "config/dnsjson.h"
#include "config/halvorenconfig.h"
#include "config/halvorenserversiteslist.h"
#include "config/localconfigsource.h"
#include "config/webconfigsource.h"
#include "engines/handlers/onvpnterminatedhandler.h"
#include "engines/openvpn/handlerlist.h"
#include "messaging/disconnectedstate.h"
#include "messaging/newconfigdownloadedmessage.h"
#include "messaging/passwordreplymessage.h"
#include "messaging/passwordrequestmessage.h"
#include "messaging/startvpnmessage.h"
#include "messaging/vpnfrontend.h"
#include "messaging/vpnfrontenderrormessage.h"
#include "model/connectionparameters.h"
#include "model/connectionpreferences.h"
#include "model/dnslistentry.h"
#include "model/dnspreferenceaction.h"
#include "model/dnsrecoverypreference.h"
#include "model/guisettings.h"
#include "model/nullconnectionparameters.h"
#include "model/serversitedetailslists.h"
#include "model/userstatistics.h"
#include "platform/macos/osabstraction.h"
#include "platform/macos/systemchangerecord.h"
#include "web/halvorenapiclient.h"
#include "web/lifecycleclient.h"
#include "web/whatismyip.h"

#include <QDebug>
#include <QSslSocket>
#include <QTimer>

#include <utility>


VpnBackendImpl::VpnBackendImpl(OsAbstraction& os, DnsStack& dnsStack, VpnFrontend& frontend,
                               QNetworkAccessManager* networkAccessManager, LifeCycleClient& lifeCycleClient,
                               bool useTestEnvironment, WebConfigSource& webConfigSource, WhatIsMyIp& whatIsMyIp,
                               QSharedPointer<HandlerList> extraHandlers, std::function<void()> preferenceFileCheck,
                               std::function<void()> afterInitialization, HalvorenAPIClient& apiClient)
    : m_os(os)
    , m_dnsStack(dnsStack)
    , m_frontend(frontend)
    , m_lifeCycleClient(lifeCycleClient)
    , m_webConfigSource(webConfigSource)
    , m_whatIsMyIp(whatIsMyIp)
    , m_networkAccessManager(networkAccessManager)
    , m_connectionParameters(NullConnectionParametersFactory::create())
    , m_vpnProcess(new NullVpnProcess)
    , m_extraHandlers(extraHandlers)
    , m_blackHoleRouteManager(os, *this)
    , m_connectedState(m_connectionParameters, m_blackHoleRouteManager.isNetworkGloballyProtected())
    , m_apiClient(apiClient)
    , m_loginAndGetConfig(apiClient)
    , m_vpnStartupFactory(defaultVpnStartupFactory())
{
    printApplicationLabel();
    // Optional, like afterInitialization below: calling an empty std::function would throw.
    if (preferenceFileCheck) {
        preferenceFileCheck();
    }
    qDebug() << "OpenSSL version (build)" << QSslSocket::sslLibraryBuildVersionString();
    qDebug() << "OpenSSL version (runtime)" << QSslSocket::sslLibraryVersionString();

    BackendSettings settings;
    // Comes before the steps below that read settings, so they find them already migrated.
    settings.migrate(m_os);

    activateSigTermHandler();
    initializeUserStatisticsFromSettings();

    // Error signals carry their first text alone, as the message.
    connect(&m_os, &OsAbstraction::errorMessage, this,
            [this](QString message, QString) { sendError(VpnBackendErrorMessage(message)); });
    connect(&m_webConfigSource, &WebConfigSource::newConfigWasDownloaded, this,
            &VpnBackendImpl::onNewConfigWasDownloaded);
    connect(&m_webConfigSource, &WebConfigSource::errorMessage, this,
            [this](QString message, QString) { sendError(VpnBackendErrorMessage(message)); });
    connect(&m_loginAndGetConfig, &LoginAndGetConfig::authFailed, this, &VpnBackendImpl::loginAndGetConfigAuthFailed);
    connect(&m_loginAndGetConfig, &LoginAndGetConfig::configurationReceived, this,
            &VpnBackendImpl::loginAndGetConfigRecieved);
    connect(&m_loginAndGetConfig, &LoginAndGetConfig::configurationNotDownloaded, this,
            &VpnBackendImpl::loginAndGetConfigDownloadFailed);

    // Its signals are connected above, so even a report raised before this call returns is heard.
    m_webConfigSource.checkForUpdate();

    connect(&m_apiClient, &HalvorenAPIClient::newUserConfigurationDownloaded, this,
            &VpnBackendImpl::onNewUserConfigDownloded);

    // Must run before initializeDnsStack() pushes this run's first stage, as it deals with the
    // stages an earlier run left recorded.
    recoverDnsStackFromCrashIfNeeded();

    // Done before makeStopped() below, whose message tells the front end whether the network is
    // protected at that moment.
    if (settings.shouldBlockInternetWhenNotConnected()) {
        m_blackHoleRouteManager.enableGlobalBlackHoleRoutes(settings.preventIPv6Leak());
    }

    executeLocalConfig();
    settings.useTestEnvironment(useTestEnvironment);
    enableIPv6onAllInterfaces();
    initializeDnsStack();

    if (afterInitialization) {
        afterInitialization();
    }

    // Has to precede the login step: showFirstLoginPageLogin() gives remembered credentials to the
    // current state, and it is StoppedVpnProcess that forwards them to the account login.
    makeStopped(settings);

    // With auto-connect set, the configuration message goes out even when nobody is logged in, and
    // no password is asked for here.
    if (settings.autoConnectOnStartup() || settings.isLoggedIn()) {
        qDebug() << (settings.isLoggedIn() ? "User has latest config" : "User is not logged in");
        m_frontend.newConfigDownloaded(buildNewConfigMessage(settings));
    } else {
        showFirstLoginPageLogin();
    }
}

VpnBackendImpl::~VpnBackendImpl()
{
    // What the states hold (a running tunnel's controller, the connection's
    // kill-switch routes) reports to this back end as it goes: the states go
    // first, while every member is whole, with one that takes no reports in
    // their place.
    QSharedPointer<VpnProcess> current = std::exchange(m_vpnProcess, QSharedPointer<VpnProcess>(new NullVpnProcess));
    // Emptied before anything is released, because a termination report during the release runs
    // makeStopped(), which appends to this list. Such an entry lands in the fresh list and leaves
    // the one being cleared alone.
    QList<QSharedPointer<VpnProcess>> retired = std::exchange(m_retiredVpnProcesses, {});
    current.reset();
    retired.clear();
    // Waits until the states are gone, since the start-up code is given the same DNS stack.
    deInitializeDnsStack();
    saveUserStatisticsToSettings();
}

void VpnBackendImpl::setVpnStartupFactory(VpnStartupFactory factory)
{
    // An empty factory brings back the default, so startVPN() can call the member without a check.
    m_vpnStartupFactory = factory ? std::move(factory) : defaultVpnStartupFactory();
}

VpnBackendImpl::VpnStartupFactory VpnBackendImpl::defaultVpnStartupFactory()
{
    // Only `this` is captured, so the members are read when an attempt starts, not when the
    // factory is made. That also lets the constructor call this method from its initializer list.
    // Each attempt gets a termination handler of its own.
    return [this](BackendSettings& settings, QSharedPointer<ConnectionParameters> parameters) {
        const QSharedPointer<OpenVpnLifeCycleHandler> terminationHandler(new OnVpnTerminatedHandler(*this));
        return QSharedPointer<VpnStartup>(new VpnStartupImpl(settings, parameters, m_networkAccessManager,
                                                             m_frontend, *this, m_os, m_dnsStack, m_ipPoolList,
                                                             m_extraHandlers, terminationHandler));
    };
}

// --- construction steps ------------------------------------------------------

void VpnBackendImpl::printApplicationLabel()
{
    qDebug().noquote() << QStringLiteral("VpnBackend ") + QStringLiteral(HALVOREN_VERSION);
}

void VpnBackendImpl::activateSigTermHandler()
{
    m_os.setSigTermHandler();
}

void VpnBackendImpl::initializeUserStatisticsFromSettings()
{
    UserStatistics::initUserStatistics();
}

void VpnBackendImpl::executeLocalConfig()
{
    // Runs at construction and again from resetDefaultConfig(), after the stored configuration was
    // removed.
    LocalConfigSource source;
    source.execute();
}

void VpnBackendImpl::enableIPv6onAllInterfaces()
{
    m_os.enableIPv6onAllInterfaces();
}

void VpnBackendImpl::recoverDnsStackFromCrashIfNeeded()
{
    BackendSettings settings;
    // Names in the settings mean DNS stages of an earlier run were not taken off. There are three
    // outcomes: an empty list needs no work, FORGET drops the record and pops nothing, and
    // otherwise the recorded stages are popped.
    const QStringList names = settings.getDnsStackNames();
    if (names.isEmpty()) {
        qDebug() << "DnsStack state is clean!";
        return;
    }
    if (settings.recoverDNSStackOnStart().getRecoverDnsSettingsPreference() == DnsRecoveryPreference::FORGET) {
        qDebug() << "DnsStackList not empty: Auto Forget the Dns State";
        // Forgotten for the clean-up run as well.
        SystemChangeRecord::dropDnsStages();
        return;
    }
    qDebug().noquote() << QStringLiteral("Recovering the DnsStack: ") + names.join(QStringLiteral(", "));
    // This run has pushed nothing yet, so the recorded names must be loaded first for popAll() to
    // have stages to work on.
    m_dnsStack.setStack(names);
    m_dnsStack.popAll();
}

void VpnBackendImpl::initializeDnsStack()
{
    BackendSettings settings;
    // The lowest stage of this run; the destructor goes back to it with popTo(DnsStack::start).
    m_dnsStack.pushStart(DnsStages::getStartupDns(settings));
}

void VpnBackendImpl::deInitializeDnsStack()
{
    m_dnsStack.popTo(DnsStack::start);
}

void VpnBackendImpl::saveUserStatisticsToSettings()
{
    UserStatistics::getUserStatistics()->saveUserStatistics();
}

bool VpnBackendImpl::isNetworkGloballyProtected()
{
    return m_blackHoleRouteManager.isNetworkGloballyProtected();
}

// --- messages built afresh ---------------------------------------------------

ServerSiteDetailsLists VpnBackendImpl::getServerSiteDetailsLists()
{
    // Read from the configuration at each call, so a message sent after a download carries the new
    // list.
    return ServerSiteDetailsLists(
        HalvorenServerSite::toServerSiteDetails(HalvorenConfig::getServerSitesList().getAllServers()));
}

DisconnectedState VpnBackendImpl::buildDisconnectedState(BackendSettings& settings)
{
    // A snapshot: protection, credentials and server list can all change between two messages, so
    // the result is not kept for later use.
    return DisconnectedState(m_connectionParameters, m_blackHoleRouteManager.isNetworkGloballyProtected(),
                             settings.getUsername(), settings.getPassword(), settings.remembersCredentials(),
                             getServerSiteDetailsLists(), HalvorenConfig::getStealthProxiesInfo());
}

NewConfigDownloadedMessage VpnBackendImpl::buildNewConfigMessage(BackendSettings& settings)
{
    return NewConfigDownloadedMessage::GetNewConfigDownloadedMessage_withLoginFromSettings(
        m_connectionParameters, getServerSiteDetailsLists(), HalvorenConfig::getStealthProxiesInfo(), settings);
}

void VpnBackendImpl::makeStopped(BackendSettings& settings)
{
    // The termination report comes from inside the tunnel controller that
    // the previous state may hold the last share of: the previous state is
    // released once the event loop is back, not while the controller runs.
    m_retiredVpnProcesses.append(m_vpnProcess);
    // The constructor sends the disconnected state before reset() stores the new object, so while
    // the front end handles that message m_vpnProcess is still the previous state.
    m_vpnProcess.reset(new StoppedVpnProcess(m_frontend, buildDisconnectedState(settings), m_loginAndGetConfig));
    // The timer is bound to this object and does not fire once it is destroyed. If two calls come
    // before the event loop runs, the first timer releases both old states and the second finds
    // the list empty.
    QTimer::singleShot(0, this, [this] { m_retiredVpnProcesses.clear(); });
}

void VpnBackendImpl::sendPasswordRequest(BackendSettings& settings, int authRetry)
{
    // authRetry is 0 for a first request and 1 after a rejected login. The stored name and
    // password go along in both cases.
    m_frontend.vpnPasswordRequest(PasswordRequestMessage(m_connectionParameters, authRetry, settings.getUsername(),
                                                         settings.getPassword(), settings.remembersCredentials(),
                                                         PasswordRequestMessage::REQUEST_TYPE_ACCOUNT_LOGIN));
}

void VpnBackendImpl::showFirstLoginPageLogin()
{
    BackendSettings settings;
    // Remembered credentials are tried without asking the user. The outcome comes back through the
    // LoginAndGetConfig signals, and a rejection there leads to a password request, not to another
    // try with the same credentials.
    if (settings.remembersCredentials()) {
        // Held while it runs: the answer may replace the current state.
        const QSharedPointer<VpnProcess> process = m_vpnProcess;
        process->sendUserNamePassword(settings.getUsername(), settings.getPassword());
    } else {
        sendPasswordRequest(settings, 0);
    }
}

// --- configuration and login events --------------------------------------------

void VpnBackendImpl::onNewConfigWasDownloaded()
{
    // Ahead of the message, so whatever the front end starts in answer to it runs after the purge.
    DnsJson::purgeDNSCacheIfNecessary();
    BackendSettings settings;
    m_frontend.newConfigDownloaded(buildNewConfigMessage(settings));
}

void VpnBackendImpl::onNewUserConfigDownloded()
{
    BackendSettings settings;
    // Unlike the handler above, this one leaves the DNS cache alone.
    m_frontend.newConfigDownloaded(buildNewConfigMessage(settings));
}

void VpnBackendImpl::loginAndGetConfigRecieved()
{
    BackendSettings settings;
    // Sent directly, without makeStopped(): the state object stays and only the front end's view
    // is refreshed, with the settings as they are after the login. The disconnected state goes
    // first, as it does after a termination.
    m_frontend.vpnDisconnectedState(buildDisconnectedState(settings));
    m_frontend.newConfigDownloaded(buildNewConfigMessage(settings));
}

void VpnBackendImpl::loginAndGetConfigAuthFailed(const QString&)
{
    BackendSettings settings;
    // Asks the user again and marks the request as a retry; the text that came with the signal is
    // not passed on.
    sendPasswordRequest(settings, 1);
}

void VpnBackendImpl::loginAndGetConfigDownloadFailed(const QString& message)
{
    BackendSettings settings;
    m_frontend.vpnDisconnectedState(buildDisconnectedState(settings));
    // The same pair of messages as after a successful login, but the second carries the error text
    // in place of the login taken from the settings.
    m_frontend.newConfigDownloaded(NewConfigDownloadedMessage::GetNewConfigDownloadedMessage_withLoginError(
        m_connectionParameters, getServerSiteDetailsLists(), HalvorenConfig::getStealthProxiesInfo(), message));
}

// --- front-end requests ---------------------------------------------------------

void VpnBackendImpl::sendError(const VpnBackendErrorMessage& message)
{
    // Goes out with the parameters of the latest attempt, or with the null parameters from
    // construction when there was none.
    m_frontend.error(VpnFrontendErrorMessage::GetErrorMessage(m_connectionParameters, message.getMessage(),
                                                              message.getInformativeText()));
}

void VpnBackendImpl::startVPN(const StartVpnMessage& message)
{
    // A state that does not count as stopped drops the request without any reply to the front end.
    if (!m_vpnProcess->isStopped()) {
        return;
    }
    // In place before the work begins, so a start or stop that arrives during the attempt meets
    // this placeholder and not the stopped state.
    m_vpnProcess.reset(new StartingVpnProcess);
    m_lifeCycleClient.abortCheckVersion();
    m_connectionParameters
        = ConnectionParameters::createConnectionParametersFromConnectionPreferences(message.getPreferences());
    // The user chose to connect without the routing-table program's check:
    // for this attempt only, the next request builds its parameters anew.
    if (!message.getManageRouteProgramCheck()) {
        m_connectionParameters = m_connectionParameters->withManageRouteProgramCheck(false);
    }

    // Declared outside the block, which releases the settings and this method's share of the
    // start-up object before the result is reported.
    QSharedPointer<VpnProcess> next;
    {
        BackendSettings settings;
        // The preferences must be written before the factory runs, because the start-up object is
        // given these same settings.
        message.getPreferences()->writeToSettings(settings);
        {
            GuiSettings guiSettings;
            message.getPreferences()->writeToSettings(guiSettings);
        }
        // Both parts are needed: a name with an empty password leaves the stored credentials as
        // they are, whatever the save choice. With both present, not saving also erases what was
        // stored earlier.
        if (!message.getUsername().isEmpty() && !message.getPassword().isEmpty()) {
            if (message.getSavePassword()) {
                settings.rememberCredentials(message.getUsername(), message.getPassword());
            } else {
                settings.forgetCredentials();
            }
        }
        // Built anew before the attempt, so addresses and ciphers of the previous tunnel do not
        // show up in the reports of this one.
        m_connectedState
            = ConnectedState(m_connectionParameters, m_blackHoleRouteManager.isNetworkGloballyProtected());

        const QSharedPointer<VpnStartup> startup = m_vpnStartupFactory(settings, m_connectionParameters);
        // skipCurrentOperation() and abortConnection() only emit signals towards the attempt;
        // these two connections are how it hears them while startVPN() below is running.
        const QMetaObject::Connection skip
            = connect(this, &VpnBackendImpl::onSkip, startup.data(), &VpnStartup::onCurrentOperationSkipped);
        const QMetaObject::Connection abort
            = connect(this, &VpnBackendImpl::onAbort, startup.data(), &VpnStartup::onStartVPNAborted);
        // The credentials come from the message, so the attempt has them even when the user chose
        // not to save them.
        next = startup->startVPN(Credentials(message.getUsername(), message.getPassword()), m_blackHoleRouteManager,
                                 m_connectedState, m_lifeCycleClient, m_webConfigSource, m_whatIsMyIp,
                                 getErrorSenderFunction());
        // Cut explicitly, because the start-up object could outlive this block through another
        // share; a later skip or abort must not reach an attempt that is over.
        disconnect(skip);
        disconnect(abort);
    }
    // An attempt that returns nothing leaves the back end ready for the next.
    m_vpnProcess = next ? next : QSharedPointer<VpnProcess>(new NullVpnProcess);
    // Reporting the result can cause the state to be replaced, and this share keeps the object
    // alive until the call returns.
    const QSharedPointer<VpnProcess> process = m_vpnProcess;
    process->sendResultTo(m_frontend);
}

void VpnBackendImpl::skipCurrentOperation()
{
    emit onSkip();
}

void VpnBackendImpl::abortConnection()
{
    // Reaches a start-up attempt in progress. Without one nothing is connected to the signal and
    // stop() below does the work, which on a StoppedVpnProcess is nothing.
    emit onAbort();
    const QSharedPointer<VpnProcess> process = m_vpnProcess;
    process->stop();
}

void VpnBackendImpl::passwordReply(const PasswordReplyMessage& message)
{
    {
        BackendSettings settings;
        // Stored before the login has judged them: a rejected password stays remembered and is
        // offered again in the next password request. Not saving erases earlier credentials as
        // well.
        if (message.getSavePassword()) {
            settings.rememberCredentials(message.getUsername(), message.getPassword());
        } else {
            settings.forgetCredentials();
        }
    }
    const QSharedPointer<VpnProcess> process = m_vpnProcess;
    // The current state chooses the use: StoppedVpnProcess sends them to the account login.
    process->sendUserNamePassword(message.getUsername(), message.getPassword());
}

void VpnBackendImpl::stopVPN()
{
    // Held while it runs: stopping may end the tunnel at once, and its report
    // replaces the current state.
    const QSharedPointer<VpnProcess> process = m_vpnProcess;
    process->stop();
}

void VpnBackendImpl::setSystemNameServers(const DnsListEntry& entry)
{
    BackendSettings settings;
    m_dnsStack.setSystemNameServers(settings, entry);
}

void VpnBackendImpl::dismissFrontendMessage(unsigned long long id)
{
    m_frontend.dismissFrontendMessage(id);
}

void VpnBackendImpl::refreshPublicIp()
{
    m_whatIsMyIp.queryMyIp();
}

void VpnBackendImpl::resetDefaultConfig()
{
    // The order matters: the stored configuration goes, the local one is run as at construction,
    // and only then is the web source asked. The front end gets no message from here; it hears
    // when a download is reported.
    HalvorenConfig::remove();
    executeLocalConfig();
    m_webConfigSource.checkForUpdate();
}

void VpnBackendImpl::updateServerList()
{
    // Starts no download; it sends the front end the list that the configuration holds now.
    onNewConfigWasDownloaded();
}

void VpnBackendImpl::dismissFirstLoginPage()
{
    qDebug() << "User did not login";
    BackendSettings settings;
    // Sends the disconnected state itself, so the front end gets that message before the
    // configuration one.
    makeStopped(settings);
    m_frontend.newConfigDownloaded(buildNewConfigMessage(settings));
}

void VpnBackendImpl::logout()
{
    BackendSettings settings;
    // Must come before the message is built, since that takes the login from these settings. A
    // running tunnel is not stopped here.
    settings.logout();
    m_frontend.newConfigDownloaded(buildNewConfigMessage(settings));
}

void VpnBackendImpl::loginRequested()
{
    showFirstLoginPageLogin();
}

void VpnBackendImpl::changeTapTunDriver()
{
    m_os.setTapDriverName();
}

// --- reports of the tunnel -------------------------------------------------------

void VpnBackendImpl::sendRecord()
{
    const QSharedPointer<VpnProcess> process = m_vpnProcess;
    // The state decides whether anything is sent. StoppedVpnProcess sends nothing, so a late
    // report of an ended tunnel changes m_connectedState but does not reach the front end.
    process->sendUpdatedStateTo(m_frontend, m_connectedState);
}

void VpnBackendImpl::updateState(const QString& state, const QString& cause, const QString& localIp,
                                 const QString& remoteIp)
{
    QString dnsName;
    {
        BackendSettings settings;
        // The ad-blocking choice wins: when it is set, the action chosen for after the connect is
        // not even read, and the name shown is that of the ad-blocking one.
        const DnsPreferenceAction action = settings.isAdBlockingDnsPreferred()
            ? DnsPreferenceAction::getDnsPreferenceActionAdBlocking()
            : settings.getDnsPreferenceActionAfterConnect();
        dnsName = action.getDisplayName();
    }
    // Stored first, because sendRecord() sends the member. The cipher and address reports below
    // follow the same order.
    m_connectedState = m_connectedState.withState(state, cause, localIp, remoteIp, dnsName);
    sendRecord();
}

void VpnBackendImpl::tlsCipherChanged(bool perfectForwardSecrecy, const QString& tlsVersion, const QString& cipher)
{
    m_connectedState = m_connectedState.withTlsCipher(perfectForwardSecrecy, tlsVersion, cipher);
    sendRecord();
}

void VpnBackendImpl::clearDetectedPublicIp()
{
    // No record is sent for this alone; the front end sees the change with the next report that
    // sends one.
    m_connectedState.clearDetectedPublicIp();
}

void VpnBackendImpl::updatedDetectedPublicIp(ConnectedState::PublicIpDetectionState state, QHostAddress address,
                                             int detectionCycle)
{
    m_connectedState.updatedDetectedPublicIp(state, address, detectionCycle);
    sendRecord();
}

void VpnBackendImpl::sendStartupProgress(const VpnStartupProgress& progress)
{
    const QSharedPointer<VpnProcess> process = m_vpnProcess;
    // Progress is not kept in m_connectedState, so what the current state does not pass on, as
    // with StoppedVpnProcess, is gone.
    process->sendStartupProgressTo(m_frontend, progress);
}

void VpnBackendImpl::dtlsCipherChanged(const QString& dtlsVersion, const QString& cipher)
{
    m_connectedState = m_connectedState.withDtlsCipher(dtlsVersion, cipher);
    sendRecord();
}

void VpnBackendImpl::onVpnProcessTerminated()
{
    qDebug() << "VpnProcess terminated";
    BackendSettings settings;
    // Comes before the login branch, so that remembered credentials go to the new stopped state
    // and not to the tunnel that has just ended.
    makeStopped(settings);
    if (settings.isLoggedIn()) {
        qDebug() << "User has latest config";
        m_frontend.newConfigDownloaded(buildNewConfigMessage(settings));
    } else {
        showFirstLoginPageLogin();
    }
}

std::function<void(QString, QString)> VpnBackendImpl::getErrorSenderFunction()
{
    VpnBackendImpl* backend = this;
    // Holds a plain pointer to this object, so the function must not be called after the back end
    // is gone. It passes on both texts, where the error signals connected in the constructor keep
    // only the first.
    return [backend](QString message, QString informativeText) {
        backend->sendError(VpnBackendErrorMessage(message, informativeText));
    };
}
