/*
 * Runs a forwarder program and ties its life to one held OpenVPN question. A derived handler takes
 * a lock, gets the server's address and route, starts the program and reads its output in
 * processBuffer(); it then releases the lock, while fail() or the program's end aborts it. The
 * locks are watched through QPointer, so one that has been destroyed reads as null and is only
 * logged.
 */
#include "localforwarderhandler.h"

#include "backend/ippoollist.h"
#include "backend/vpnstatetracker.h"
#include "engines/openvpn/hold.h"
#include "engines/openvpn/openvpngenericstate.h"
#include "engines/openvpn/remote.h"
#include "engines/tunnels/stealthtunnelport.h"
#include "messaging/vpnfrontend.h"
#include "messaging/vpnfrontenderrormessage.h"
#include "platform/macos/osabstraction.h"

#include <QDebug>

namespace {
// The longest time startProgram() blocks its caller while waiting for the program to start.
constexpr int START_TIMEOUT_MS = 30000;
} // namespace

const QString LocalForwarderHandler::LOCALHOST = QStringLiteral("127.0.0.1");

LocalForwarderHandler::LocalForwarderHandler(const QString& name, const QString& routeLogPrefix, Gate gate,
                                             OsAbstraction& os, QSharedPointer<VpnInterface> vpnInterface,
                                             QSharedPointer<ConnectionParameters> parameters, IpPoolList& ipPoolList,
                                             VpnFrontend& frontend, VpnStateTracker& tracker)
    : m_os(os)
    , m_vpnInterface(std::move(vpnInterface))
    , m_parameters(std::move(parameters))
    , m_ipPoolList(ipPoolList)
    , m_localPort(StealthTunnelPort::randomPortBetween10000and20000())
    , m_frontend(frontend)
    , m_name(name)
    , m_routeLogPrefix(routeLogPrefix)
    , m_gate(gate)
    , m_tracker(tracker)
{
    // Both channels end in processBuffer(), so a derived handler finds its line whichever channel
    // the program prints it on.
    connect(&m_process, &QProcess::readyReadStandardOutput, this, &LocalForwarderHandler::processStandardOutput);
    connect(&m_process, &QProcess::readyReadStandardError, this, &LocalForwarderHandler::processStandardError);
    connect(&m_process, &QProcess::finished, this, &LocalForwarderHandler::onProgramFinished);
}

LocalForwarderHandler::~LocalForwarderHandler()
{
    // Disconnecting comes before the kill: the derived part is already destroyed here, and a late
    // signal would still reach processBuffer() or forwarderFinished().
    m_process.disconnect();
    m_process.kill();
}

// Take the lock before calling this: an empty pool ends in fail(), which aborts the lock, so the
// caller has only to stop on false.
bool LocalForwarderHandler::takeServerFromPools()
{
    m_serverAddress = m_ipPoolList.getFirstIp();
    if (m_serverAddress.isNull()) {
        qDebug() << qUtf8Printable(m_routeLogPrefix) << "Error, could not resolve hostname";
        fail(m_name + QStringLiteral(" can't resolve hostname. DNS request failed."), QString());
        return false;
    }
    m_os.ensureHostRouteIsProtected(m_serverAddress);
    return true;
}

void LocalForwarderHandler::protectServerRouteAgain()
{
    qDebug() << qUtf8Printable(m_routeLogPrefix) << "Protecting route to" << m_serverAddress.toString();
    // The address is null until a server was found, and then there is no route to renew. Otherwise
    // the old route is released first, so that the new one is made from scratch.
    if (!m_serverAddress.isNull()) {
        m_os.releaseProtectedHostRoute(m_serverAddress);
        m_os.ensureHostRouteIsProtected(m_serverAddress);
    }
}

bool LocalForwarderHandler::startProgram(const QString& program, const QStringList& arguments)
{
    qDebug() << qUtf8Printable(QStringLiteral("Starting ") + m_name + QLatin1Char(':')) << program << arguments;
    m_process.start(program, arguments, QIODevice::ReadWrite);
    // True means only that the process runs, not that it listens yet; that shows later in its
    // output.
    if (m_process.waitForStarted(START_TIMEOUT_MS)) {
        return true;
    }
    qDebug() << qUtf8Printable(QStringLiteral("Can't start ") + m_name + QLatin1Char('.'));
    m_process.kill();
    return false;
}

void LocalForwarderHandler::processStandardOutput()
{
    const QByteArray output = m_process.readAllStandardOutput();
    qDebug() << qUtf8Printable(m_name + QStringLiteral(" stdout: ")) << output;
    processBuffer(output);
}

void LocalForwarderHandler::processStandardError()
{
    const QByteArray output = m_process.readAllStandardError();
    qDebug() << qUtf8Printable(m_name + QStringLiteral(" stderr: ")) << output;
    processBuffer(output);
}

void LocalForwarderHandler::onProgramFinished()
{
    qDebug() << Q_FUNC_INFO << qUtf8Printable(m_name) << m_process.exitCode();
    // This runs on every end of the program, also long after it listened. Aborting before
    // forwarderFinished() keeps OpenVPN from waiting for a program that is gone.
    abortLock();
    forwarderFinished();
}

void LocalForwarderHandler::onState(const OpenVpnGenericState& state)
{
    // OpenVPN itself is connected to the local forwarder, so the tracker is given the stored
    // server address instead.
    m_tracker.updateState(state.getName(), state.getCause(), state.getLocalIp(), m_serverAddress.toString());
}

void LocalForwarderHandler::fail(const QString& message, const QString& informativeText)
{
    // The frontend gets the message before the abort lets OpenVPN go on.
    m_frontend.error(VpnFrontendErrorMessage::GetErrorMessage(m_parameters, message, informativeText));
    abortLock();
}

void LocalForwarderHandler::takeLock(RemoteLock* lock)
{
    m_remoteLock = lock;
}

void LocalForwarderHandler::takeLock(HoldLock* lock)
{
    m_holdLock = lock;
}

bool LocalForwarderHandler::holdsLock() const
{
    return m_remoteLock || m_holdLock;
}

void LocalForwarderHandler::abortLock()
{
    // A handler takes one kind of lock, so at most one pointer is expected to be set; the remote
    // lock is looked at first.
    if (m_remoteLock) {
        m_remoteLock->abort();
    } else if (m_holdLock) {
        m_holdLock->abort();
    } else {
        logLockVanished();
    }
}

void LocalForwarderHandler::releaseLock()
{
    if (m_remoteLock) {
        m_remoteLock->release();
    } else if (m_holdLock) {
        m_holdLock->release();
    } else {
        logLockVanished();
    }
}

void LocalForwarderHandler::logLockVanished() const
{
    // The gate matters only for this text, as a null pointer no longer tells which kind of lock it
    // was.
    qDebug() << (m_gate == Gate::Remote ? "RemoteLock vanished" : "HoldLock vanished");
}
