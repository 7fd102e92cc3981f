#include "shadowsockshandler.h"

#include "backend/ippoollist.h"
#include "backend/vpnstatetracker.h"
#include "config/backendsettings.h"
#include "config/halvorenconfig.h"
#include "config/halvorenserversite.h"
#include "engines/openvpn/abstractvpncommand.h"
#include "engines/openvpn/hold.h"
#include "engines/openvpn/openvpngenericstate.h"
#include "engines/tunnels/stealthtunnelport.h"
#include "messaging/vpnfrontend.h"
#include "messaging/vpnfrontenderrormessage.h"
#include "model/connectionparameters.h"
#include "platform/macos/osabstraction.h"
#include "platform/macos/vpninterface.h"

#include <QCoreApplication>
#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace {
const QString LOCALHOST = QStringLiteral("127.0.0.1");
constexpr int START_TIMEOUT_MS = 30000;
constexpr int LEGACY_TIMEOUT = 300;

void deleteLaterHandler(OpenVpnLifeCycleHandler* handler)
{
    static_cast<ShadowSocksHandler*>(handler)->deleteLater();
}
} // namespace

QSharedPointer<OpenVpnLifeCycleHandler>
ShadowSocksHandler::getShadowSocksHandler(OsAbstraction& os, QSharedPointer<VpnInterface> vpnInterface,
                                          QSharedPointer<ConnectionParameters> parameters, VpnFrontend& frontend,
                                          IpPoolList& ipPoolList, VpnStateTracker& tracker)
{
    return QSharedPointer<OpenVpnLifeCycleHandler>(
        new ShadowSocksHandler(os, std::move(vpnInterface), std::move(parameters), frontend, ipPoolList, tracker,
                               false),
        deleteLaterHandler);
}

QSharedPointer<OpenVpnLifeCycleHandler>
ShadowSocksHandler::getLegacyShadowSocksHandler(OsAbstraction& os, QSharedPointer<VpnInterface> vpnInterface,
                                                QSharedPointer<ConnectionParameters> parameters,
                                                VpnFrontend& frontend, IpPoolList& ipPoolList,
                                                VpnStateTracker& tracker)
{
    return QSharedPointer<OpenVpnLifeCycleHandler>(
        new ShadowSocksHandler(os, std::move(vpnInterface), std::move(parameters), frontend, ipPoolList, tracker,
                               true),
        deleteLaterHandler);
}

ShadowSocksHandler::ShadowSocksHandler(OsAbstraction& os, QSharedPointer<VpnInterface> vpnInterface,
                                       QSharedPointer<ConnectionParameters> parameters, VpnFrontend& frontend,
                                       IpPoolList& ipPoolList, VpnStateTracker& tracker, bool legacy)
    : m_os(os)
    , m_vpnInterface(std::move(vpnInterface))
    , m_parameters(std::move(parameters))
    , m_timeout(LEGACY_TIMEOUT)
    , m_localPort(randomPortBetween10000and20000())
    , m_frontend(frontend)
    , m_configFile(std::make_unique<QTemporaryFile>())
    , m_ipPoolList(ipPoolList)
    , m_tracker(tracker)
    , m_legacy(legacy)
{
    qDebug() << Q_FUNC_INFO << (legacy ? "legacy mode" : "normal mode");
    connect(&m_process, &QProcess::readyReadStandardOutput, this, &ShadowSocksHandler::processStandardOutput);
    connect(&m_process, &QProcess::readyReadStandardError, this, &ShadowSocksHandler::processStandardError);
    connect(&m_process, &QProcess::finished, this, &ShadowSocksHandler::onShadowSockProgramFinished);
}

ShadowSocksHandler::~ShadowSocksHandler()
{
    qDebug() << Q_FUNC_INFO;
    m_process.disconnect();
    m_process.kill();
    m_configFile.reset();
}

int ShadowSocksHandler::randomPortBetween10000and20000()
{
    return StealthTunnelPort::randomPortBetween10000and20000();
}

void ShadowSocksHandler::onOpenVpnPrepareArguments(AbstractVpnCommand& command)
{
    qDebug() << Q_FUNC_INFO;
    // OpenVPN learns the port now, ss-local only at the first hold: the
    // port must be free from here on.
    m_localPort = StealthTunnelPort::freePort(m_localPort);
    command.setSocks5Proxy(LOCALHOST, QString::number(m_localPort));
}

void ShadowSocksHandler::onHold(Hold& hold)
{
    qDebug() << Q_FUNC_INFO;
    if (hold.isFirstHold()) {
        m_holdLock = hold();
        if (m_legacy) {
            runInLegacyMode(hold);
        } else {
            run(hold);
        }
        return;
    }
    qDebug() << "ShadowSock:" << "Protecting route to" << m_serverAddress.toString();
    if (!m_serverAddress.isNull()) {
        m_os.releaseProtectedHostRoute(m_serverAddress);
        m_os.ensureHostRouteIsProtected(m_serverAddress);
    }
}

void ShadowSocksHandler::run(Hold&)
{
    const HalvorenServerSite site = m_parameters->getServerSite();
    if (!site.supportLocalShadowSocks()) {
        qWarning() << "ShadowSock:" << "Misconfiguration: current server does not support ShadowSocks - aborting...";
        abortLock();
        return;
    }
    const QList<ShadowSocksConfig> configs = site.supportedLocalShadowSocksConfigs(m_parameters->getShadowSocksPort());
    if (configs.isEmpty()) {
        qWarning() << "ShadowSock:" << "Misconfiguration: current server does not support ShadowSocks on port"
                   << m_parameters->getShadowSocksPort() << "- aborting...";
        abortLock();
        return;
    }
    m_serverAddress = m_ipPoolList.getFirstIp();
    const ShadowSocksConfig& config = configs.first();
    m_serverPort = quint16(config.serverPort);
    m_password = config.password;
    m_method = config.method;
    m_timeout = config.timeout;
    // An empty server would only make ss-local fail later and less clearly.
    if (m_serverAddress.isNull()) {
        qDebug() << "ShadowSock:" << "Error, could not resolve hostname";
        fail(QStringLiteral("ShadowSocks can't resolve hostname. DNS request failed."), QString());
        return;
    }
    m_os.ensureHostRouteIsProtected(m_serverAddress);
    startShadowSocks();
}

void ShadowSocksHandler::runInLegacyMode(Hold&)
{
    const std::optional<StealthProxy> proxy = getCurrentStealthProxy();
    if (!proxy) {
        qWarning() << "ShadowSock:" << "Misconfiguration: no StealthProxy found - aborting...";
        abortLock();
        return;
    }
    m_password = proxy->getPassword();
    m_method = proxy->getMethod();
    m_timeout = LEGACY_TIMEOUT;
    m_serverPort = proxy->getPort();
    if (proxy->mustResolve()) {
        qDebug() << "ShadowSock:" << "Need to resolve host name" << proxy->getHostname();
        m_serverAddress = QHostAddress();
        QHostInfo::lookupHost(proxy->getHostname(), this, &ShadowSocksHandler::hostnameLookedUp);
        return;
    }
    m_serverAddress = proxy->getAddress();
    m_os.ensureHostRouteIsProtected(m_serverAddress);
    startShadowSocks();
}

std::optional<StealthProxy> ShadowSocksHandler::getCurrentStealthProxy()
{
    const QList<StealthProxy> proxies = HalvorenConfig::getStealthProxies();
    if (proxies.isEmpty()) {
        qDebug() << "ShadowSock:" << "List of stealth proxies is empty!";
        return std::nullopt;
    }
    const QString id = BackendSettings().getStealthProxyId();
    for (const StealthProxy& proxy : proxies) {
        if (proxy.getId() == id) {
            return proxy;
        }
    }
    return proxies.first();
}

void ShadowSocksHandler::hostnameLookedUp(const QHostInfo& info)
{
    if (!m_holdLock) {
        qDebug() << "ShadowSock:" << "DNS lookup returned with success, but hold lock has vanished...";
        return;
    }
    if (info.error() != QHostInfo::NoError) {
        qDebug() << "ShadowSock:" << "DNS lookup returned with error" << info.error() << ", aborting hold";
        fail(QStringLiteral("Stealth Proxy can't resolve stealth proxy. DNS request failed."), QString());
        return;
    }
    if (info.addresses().isEmpty()) {
        qDebug() << "ShadowSock:" << "DNS lookup returned with success, but no address returned, aborting hold";
        abortLock();
        return;
    }
    qDebug() << "ShadowSock:" << "DNS lookup returned with success, releasing hold";
    m_serverAddress = info.addresses().first();
    // As for a proxy given by address, so that the tunnel's end releases
    // a route that was made.
    m_os.ensureHostRouteIsProtected(m_serverAddress);
    startShadowSocks();
    releaseLock();
}

void ShadowSocksHandler::startShadowSocks()
{
    qDebug() << Q_FUNC_INFO;
    // ss-local says it listens before it binds, and ends when the port is
    // taken; OpenVPN already has this port, so a taken one is a failure.
    if (!StealthTunnelPort::isFree(m_localPort)) {
        qDebug() << "ShadowSocks: local port" << m_localPort << "is taken";
        fail(QStringLiteral("Error while starting Stealth Proxy"), QStringLiteral("ss-local could not be started"));
        return;
    }
    if (!m_configFile->open()) {
        qDebug() << "Error opening ShadowSocks config file: " << m_configFile->error();
        qDebug() << "Can't create ShadowSocks config file. Bailing out...";
        fail(QStringLiteral("Error while starting Stealth Proxy"),
             QStringLiteral("ShadowSocks config file could not be created."));
        return;
    }
    const QJsonObject configuration{
        {QStringLiteral("server"), m_serverAddress.toString()},
        {QStringLiteral("server_port"), int(m_serverPort)},
        {QStringLiteral("local_address"), LOCALHOST},
        {QStringLiteral("local_port"), m_localPort},
        {QStringLiteral("timeout"), m_timeout},
        {QStringLiteral("password"), m_password},
        {QStringLiteral("method"), m_method},
        {QStringLiteral("fast_open"), false},
        {QStringLiteral("workers"), 1},
    };
    const QByteArray text = QJsonDocument(configuration).toJson(QJsonDocument::Indented);
    const bool written = m_configFile->write(text) == text.size() && m_configFile->flush();
    m_configFile->close();
    if (!written) {
        qDebug() << "Error writing ShadowSocks config file: " << m_configFile->error();
        replaceConfigFile();
        fail(QStringLiteral("Error while starting Stealth Proxy"),
             QStringLiteral("ShadowSocks config file could not be created."));
        return;
    }

    m_vpnInterface->setSecureTunnelPort(m_serverPort);

    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/../Helpers/ss-local");
    const QStringList arguments{QStringLiteral("-c"), m_configFile->fileName()};
    qDebug() << "Starting ShadowSocks:" << program << arguments;
    m_process.start(program, arguments, QIODevice::ReadWrite);
    if (!m_process.waitForStarted(START_TIMEOUT_MS)) {
        qDebug() << "Can't start ShadowSocks.";
        m_process.kill();
        replaceConfigFile();
        fail(QStringLiteral("Error while starting Stealth Proxy"), QStringLiteral("ss-local could not be started"));
    }
}

void ShadowSocksHandler::processStandardOutput()
{
    const QByteArray output = m_process.readAllStandardOutput();
    qDebug() << "ShadowSocks stdout: " << output;
    processBuffer(output);
}

void ShadowSocksHandler::processStandardError()
{
    const QByteArray output = m_process.readAllStandardError();
    qDebug() << "ShadowSocks stderr: " << output;
    processBuffer(output);
}

ShadowSocksHandler::OutputLine ShadowSocksHandler::readOutputLine(const QByteArray& line)
{
    static const QRegularExpression listening(QStringLiteral("listening at 127\\.0\\.0\\.1:(\\d+)"));
    if (line.startsWith("TCP server listen failed.")) {
        return OutputLine::BindFailed;
    }
    if (line.contains("error while loading shared libraries")) {
        return OutputLine::MissingLibraries;
    }
    return listening.match(QString::fromUtf8(line)).hasMatch() ? OutputLine::Listening : OutputLine::Other;
}

void ShadowSocksHandler::processBuffer(const QByteArray& buffer)
{
    for (const QByteArray& piece : buffer.split('\n')) {
        const OutputLine kind = readOutputLine(piece);
        if (kind == OutputLine::BindFailed) {
            // The hold is aborted when ss-local ends.
            qDebug() << "ShadowSocks could not bind listening port. Bailing out...";
        } else if (kind == OutputLine::MissingLibraries) {
            m_frontend.error(VpnFrontendErrorMessage::GetErrorMessage(
                m_parameters, QStringLiteral("Error while starting Stealth Proxy"),
                QStringLiteral("Shared libraries are missing")));
            replaceConfigFile();
            abortLock();
        } else if (kind == OutputLine::Listening) {
            qDebug() << "ShadowSocks started successfully and is listening at TCP port " << m_localPort;
            replaceConfigFile();
            releaseLock();
        }
    }
}

void ShadowSocksHandler::onShadowSockProgramFinished()
{
    qDebug() << Q_FUNC_INFO << m_process.exitCode();
    abortLock();
    replaceConfigFile();
}

void ShadowSocksHandler::onState(const OpenVpnGenericState& state)
{
    m_tracker.updateState(state.getName(), state.getCause(), state.getLocalIp(), m_serverAddress.toString());
}

void ShadowSocksHandler::onOpenVpnFailedToStart()
{
    qDebug() << Q_FUNC_INFO;
    abortLock();
    m_process.kill();
    replaceConfigFile();
}

void ShadowSocksHandler::onOpenVpnTerminated()
{
    qDebug() << Q_FUNC_INFO;
    abortLock();
    m_process.kill();
    if (!m_serverAddress.isNull()) {
        m_os.releaseProtectedHostRoute(m_serverAddress);
    }
    replaceConfigFile();
}

void ShadowSocksHandler::fail(const QString& message, const QString& informativeText)
{
    m_frontend.error(VpnFrontendErrorMessage::GetErrorMessage(m_parameters, message, informativeText));
    abortLock();
}

void ShadowSocksHandler::abortLock()
{
    if (m_holdLock) {
        m_holdLock->abort();
    } else {
        qDebug() << "HoldLock vanished";
    }
}

void ShadowSocksHandler::releaseLock()
{
    if (m_holdLock) {
        m_holdLock->release();
    } else {
        qDebug() << "HoldLock vanished";
    }
}

void ShadowSocksHandler::replaceConfigFile()
{
    m_configFile = std::make_unique<QTemporaryFile>();
}
