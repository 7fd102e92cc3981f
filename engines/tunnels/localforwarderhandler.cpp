#include "localforwarderhandler.h"

#include "backend/ippoollist.h"
#include "backend/vpnstatetracker.h"
#include "engines/openvpn/openvpngenericstate.h"
#include "engines/openvpn/remote.h"
#include "engines/tunnels/stealthtunnelport.h"
#include "messaging/vpnfrontend.h"
#include "messaging/vpnfrontenderrormessage.h"
#include "platform/macos/osabstraction.h"
#include "platform/macos/vpninterface.h"

#include <QDebug>

namespace {
const QString LOCALHOST = QStringLiteral("127.0.0.1");
} // namespace

LocalForwarderHandler::LocalForwarderHandler(const QString& name, const QString& routeLogPrefix, OsAbstraction& os,
                                             QSharedPointer<VpnInterface> vpnInterface,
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
    , m_tracker(tracker)
{
    connect(&m_process, &QProcess::readyReadStandardOutput, this, &LocalForwarderHandler::processStandardOutput);
    connect(&m_process, &QProcess::readyReadStandardError, this, &LocalForwarderHandler::processStandardError);
    connect(&m_process, &QProcess::finished, this, &LocalForwarderHandler::onProgramFinished);
}

LocalForwarderHandler::~LocalForwarderHandler()
{
    m_process.disconnect();
    m_process.kill();
}

void LocalForwarderHandler::onRemote(Remote& remote)
{
    if (m_process.state() != QProcess::NotRunning) {
        qDebug() << qUtf8Printable(m_routeLogPrefix) << "Protecting route to" << m_serverAddress.toString();
        remote.setHost(LOCALHOST);
        remote.setPort(m_localPort);
        m_os.releaseProtectedHostRoute(m_serverAddress);
        m_os.ensureHostRouteIsProtected(m_serverAddress);
    } else {
        m_remoteLock = remote.getRemoteLock();
        qDebug() << Q_FUNC_INFO;
        qDebug() << qUtf8Printable(m_routeLogPrefix) << "Protecting route to " << remote.getHost();
        m_serverAddress = m_ipPoolList.getFirstIp();
        if (m_serverAddress.isNull()) {
            qDebug() << qUtf8Printable(m_routeLogPrefix) << "Error, could not resolve hostname";
            fail(m_name + QStringLiteral(" can't resolve hostname. DNS request failed."), QString());
        } else {
            m_os.ensureHostRouteIsProtected(m_serverAddress);
            startForwarder();
        }
        remote.setHost(LOCALHOST);
        remote.setPort(m_localPort);
    }
    m_vpnInterface->setSecureTunnelPort(secureTunnelPort());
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
    abortLock();
}

void LocalForwarderHandler::onState(const OpenVpnGenericState& state)
{
    m_tracker.updateState(state.getName(), state.getCause(), state.getLocalIp(), m_serverAddress.toString());
}

void LocalForwarderHandler::onOpenVpnTerminated()
{
    qDebug() << Q_FUNC_INFO << qUtf8Printable(m_name);
    m_process.kill();
    abortLock();
    m_os.releaseProtectedHostRoute(m_serverAddress);
}

void LocalForwarderHandler::fail(const QString& message, const QString& informativeText)
{
    m_frontend.error(VpnFrontendErrorMessage::GetErrorMessage(m_parameters, message, informativeText));
    abortLock();
}

void LocalForwarderHandler::abortLock()
{
    if (m_remoteLock) {
        m_remoteLock->abort();
    } else {
        qDebug() << "RemoteLock vanished";
    }
}

void LocalForwarderHandler::releaseLock()
{
    if (m_remoteLock) {
        m_remoteLock->release();
    } else {
        qDebug() << "RemoteLock vanished";
    }
}
