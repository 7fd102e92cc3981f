/*
 * Runs ss-local as OpenVPN's SOCKS5 proxy. The local port is settled while OpenVPN's arguments are
 * prepared; the first hold then picks server, port, method and password from the site or the
 * stealth proxy, and startShadowSocks() writes them to a temporary file and starts the program.
 * From there ss-local's output drives the handler: processBuffer() removes the file and settles
 * the hold. Each way out, be it a failure, the program's end or the tunnel's end, also replaces
 * the file, so the password does not stay on disk.
 */
#include "shadowsockshandler.h"

#include "config/backendsettings.h"
#include "config/halvorenconfig.h"
#include "config/halvorenserversite.h"
#include "engines/openvpn/abstractvpncommand.h"
#include "engines/openvpn/hold.h"
#include "engines/tunnels/stealthtunnelport.h"
#include "model/connectionparameters.h"
#include "platform/macos/osabstraction.h"
#include "platform/macos/vpninterface.h"

#include <QCoreApplication>
#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace {
// Written to ss-local's configuration in legacy mode; in normal mode the site's entry replaces it.
constexpr int LEGACY_TIMEOUT = 300;

// The shared pointer holds the life cycle interface, which is not the QObject side of the handler,
// so the cast is needed to reach deleteLater(). It is valid only for pointers made by the two
// factories below. Deleting from the event loop lets the last reference be dropped while one of
// the handler's own slots is still running.
void deleteLaterHandler(OpenVpnLifeCycleHandler* handler)
{
    static_cast<ShadowSocksHandler*>(handler)->deleteLater();
}
} // namespace

// The handler keeps references to os, frontend, ipPoolList and tracker, so these must outlive it,
// including the time until the event loop deletes it.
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
    : LocalForwarderHandler(QStringLiteral("ShadowSocks"), QStringLiteral("ShadowSock:"), Gate::Hold, os,
                            std::move(vpnInterface), std::move(parameters), ipPoolList, frontend, tracker)
    , m_timeout(LEGACY_TIMEOUT)
    , m_configFile(std::make_unique<QTemporaryFile>())
    , m_legacy(legacy)
{
    qDebug() << Q_FUNC_INFO << (legacy ? "legacy mode" : "normal mode");
}

ShadowSocksHandler::~ShadowSocksHandler()
{
    qDebug() << Q_FUNC_INFO;
    // Removes the file, if one was made, before the base class destructor kills ss-local.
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
    // m_localPort must not change after this, since startShadowSocks() writes the same number into
    // ss-local's configuration.
    command.setSocks5Proxy(LOCALHOST, QString::number(m_localPort));
}

void ShadowSocksHandler::onHold(Hold& hold)
{
    qDebug() << Q_FUNC_INFO;
    if (hold.isFirstHold()) {
        // The lock comes first, because both modes can fail before they return and then need a
        // lock to abort. Later holds take none: ss-local was started at the first one, and only
        // the server's route is renewed.
        takeLock(hold());
        if (m_legacy) {
            runInLegacyMode(hold);
        } else {
            run(hold);
        }
        return;
    }
    protectServerRouteAgain();
}

// Every early return must abort the lock, or OpenVPN would stay in its hold. The two
// misconfigurations are only logged; a missing address is also shown to the user, by
// takeServerFromPools().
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
    // Several entries may serve the chosen port; the first one wins.
    const ShadowSocksConfig& config = configs.first();
    m_serverPort = quint16(config.serverPort);
    m_password = config.password;
    m_method = config.method;
    m_timeout = config.timeout;
    // An empty server would only make ss-local fail later and less clearly.
    if (takeServerFromPools()) {
        // The hold stays locked on return; processBuffer() releases it when ss-local reports that
        // it listens.
        startShadowSocks();
    }
}

// A proxy known by address starts ss-local at once; one known by name first goes through an
// asynchronous lookup that continues in hostnameLookedUp().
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
        // Cleared so that a tunnel ending during the lookup finds a null address and releases no
        // route.
        m_serverAddress = QHostAddress();
        // With this as the context object, Qt drops the callback if the handler is destroyed
        // before the answer comes.
        QHostInfo::lookupHost(proxy->getHostname(), this, &ShadowSocksHandler::hostnameLookedUp);
        return;
    }
    m_serverAddress = proxy->getAddress();
    m_os.ensureHostRouteIsProtected(m_serverAddress);
    startShadowSocks();
}

// Prefers the proxy whose id is in the settings and falls back to the first. With proxies a and b,
// a stored id of c gives a. Only an empty list gives no proxy.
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
    // The answer comes through the event loop after onHold() has returned, so the lock may have
    // been destroyed by now; without one there is nobody to start ss-local for.
    if (!holdsLock()) {
        qDebug() << "ShadowSock:" << "DNS lookup returned with success, but hold lock has vanished...";
        return;
    }
    if (info.error() != QHostInfo::NoError) {
        qDebug() << "ShadowSock:" << "DNS lookup returned with error" << info.error() << ", aborting hold";
        fail(QStringLiteral("Stealth Proxy can't resolve stealth proxy. DNS request failed."), QString());
        return;
    }
    // A lookup can end without an error and still bring no address, and first() needs at least
    // one.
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

// Needs m_serverAddress, m_serverPort, m_method and m_password to be set. Each failure ends in
// fail() and so aborts the lock; success settles nothing here.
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
    // Opening creates the file and gives it its name. Closing it below leaves it on disk, so
    // ss-local can read it by path until replaceConfigFile() removes it.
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
    // Writing may only fill the buffer, so a full disk can show up as late as flush(); both must
    // succeed before ss-local is given the file.
    const bool written = m_configFile->write(text) == text.size() && m_configFile->flush();
    m_configFile->close();
    if (!written) {
        qDebug() << "Error writing ShadowSocks config file: " << m_configFile->error();
        // Removes the partly written file, which may already hold the password.
        replaceConfigFile();
        fail(QStringLiteral("Error while starting Stealth Proxy"),
             QStringLiteral("ShadowSocks config file could not be created."));
        return;
    }

    // This is the shadowsocks server's port, not the local one that OpenVPN connects to.
    m_vpnInterface->setSecureTunnelPort(m_serverPort);

    // In an app bundle the executable lies in Contents/MacOS, so this path leads to
    // Contents/Helpers/ss-local.
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/../Helpers/ss-local");
    const QStringList arguments{QStringLiteral("-c"), m_configFile->fileName()};
    if (!startProgram(program, arguments)) {
        replaceConfigFile();
        fail(QStringLiteral("Error while starting Stealth Proxy"), QStringLiteral("ss-local could not be started"));
    }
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
    // Output ending in a line break yields an empty last piece, which reads as Other and does
    // nothing.
    for (const QByteArray& piece : buffer.split('\n')) {
        const OutputLine kind = readOutputLine(piece);
        if (kind == OutputLine::BindFailed) {
            // The hold is aborted when ss-local ends.
            qDebug() << "ShadowSocks could not bind listening port. Bailing out...";
        } else if (kind == OutputLine::MissingLibraries) {
            // The program cannot run without its libraries, so the file goes at once and the user
            // is told why.
            replaceConfigFile();
            fail(QStringLiteral("Error while starting Stealth Proxy"),
                 QStringLiteral("Shared libraries are missing"));
        } else if (kind == OutputLine::Listening) {
            qDebug() << "ShadowSocks started successfully and is listening at TCP port " << m_localPort;
            // ss-local has read its configuration by the time it listens, so the file can go
            // before OpenVPN is let on.
            replaceConfigFile();
            releaseLock();
        }
    }
}

void ShadowSocksHandler::forwarderFinished()
{
    // Covers an ss-local that ends before its output led to the file's removal, as after a failed
    // bind.
    replaceConfigFile();
}

void ShadowSocksHandler::onOpenVpnFailedToStart()
{
    qDebug() << Q_FUNC_INFO;
    // If no hold was reached there is no lock, and this only logs.
    abortLock();
    m_process.kill();
    replaceConfigFile();
}

void ShadowSocksHandler::onOpenVpnTerminated()
{
    qDebug() << Q_FUNC_INFO;
    abortLock();
    m_process.kill();
    // The address is still null when no server was found or a lookup has not finished; no route
    // was made then.
    if (!m_serverAddress.isNull()) {
        m_os.releaseProtectedHostRoute(m_serverAddress);
    }
    replaceConfigFile();
}

void ShadowSocksHandler::replaceConfigFile()
{
    // Destroying the old QTemporaryFile deletes it from disk; the new one creates nothing until
    // opened. The pointer is thus never null between calls, and repeated calls do no harm.
    m_configFile = std::make_unique<QTemporaryFile>();
}
