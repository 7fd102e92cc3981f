#include "wstunnelhandler.h"

#include "backend/ippoollist.h"
#include "backend/vpnstatetracker.h"
#include "engines/openvpn/openvpngenericstate.h"
#include "engines/openvpn/remote.h"
#include "engines/tunnels/stealthtunnelport.h"
#include "messaging/vpnfrontend.h"
#include "messaging/vpnfrontenderrormessage.h"
#include "model/connectionparameters.h"
#include "model/serversiteproperties.h"
#include "platform/macos/osabstraction.h"
#include "platform/macos/vpninterface.h"

#include <QDebug>

namespace {
const QString LOCALHOST = QStringLiteral("127.0.0.1");
constexpr int START_TIMEOUT_MS = 30000;
} // namespace

WsTunnelHandler::WsTunnelHandler(OsAbstraction& os, QSharedPointer<VpnInterface> vpnInterface,
                                 QSharedPointer<ConnectionParameters> parameters, IpPoolList& ipPoolList,
                                 VpnFrontend& frontend, VpnStateTracker& tracker)
    : m_os(os)
    , m_vpnInterface(std::move(vpnInterface))
    , m_parameters(std::move(parameters))
    , m_ipPoolList(ipPoolList)
    , m_localPort(randomPortBetween10000and20000())
    , m_frontend(frontend)
    , m_tracker(tracker)
{
    qDebug() << Q_FUNC_INFO;
    connect(&m_process, &QProcess::readyReadStandardOutput, this, &WsTunnelHandler::processStandardOutput);
    connect(&m_process, &QProcess::readyReadStandardError, this, &WsTunnelHandler::processStandardError);
    connect(&m_process, &QProcess::finished, this, &WsTunnelHandler::onWsTunnelProgramFinished);
}

WsTunnelHandler::~WsTunnelHandler()
{
    qDebug() << Q_FUNC_INFO;
    m_process.disconnect();
    m_process.kill();
}

int WsTunnelHandler::randomPortBetween10000and20000()
{
    return StealthTunnelPort::randomPortBetween10000and20000();
}

QStringList WsTunnelHandler::clientArguments(const QString& protocol, int localPort, int openVpnPort,
                                             const QHostAddress& server, int wsTunnelPort)
{
    QString host = server.toString();
    if (server.protocol() == QAbstractSocket::IPv6Protocol) {
        host = QLatin1Char('[') + host + QLatin1Char(']');
    }
    return {QStringLiteral("client"), QStringLiteral("-L"),
            protocol.toLower() + QStringLiteral("://") + QString::number(localPort) + QLatin1Char(':') + LOCALHOST
                + QLatin1Char(':') + QString::number(openVpnPort),
            QStringLiteral("wss://") + host + QLatin1Char(':') + QString::number(wsTunnelPort)};
}

void WsTunnelHandler::onRemote(Remote& remote)
{
    if (m_process.state() != QProcess::NotRunning) {
        qDebug() << "WsTunnel: " << "Protecting route to" << m_serverAddress.toString();
        remote.setHost(LOCALHOST);
        remote.setPort(m_localPort);
        m_os.releaseProtectedHostRoute(m_serverAddress);
        m_os.ensureHostRouteIsProtected(m_serverAddress);
    } else {
        m_remoteLock = remote.getRemoteLock();
        qDebug() << Q_FUNC_INFO;
        qDebug() << "WsTunnel: " << "Protecting route to " << remote.getHost();
        m_serverAddress = m_ipPoolList.getFirstIp();
        if (m_serverAddress.isNull()) {
            qDebug() << "WsTunnel: " << "Error, could not resolve hostname";
            fail(QStringLiteral("WsTunnel can't resolve hostname. DNS request failed."), QString());
        } else {
            m_os.ensureHostRouteIsProtected(m_serverAddress);
            startWsTunnel();
        }
        remote.setHost(LOCALHOST);
        remote.setPort(m_localPort);
    }
    m_vpnInterface->setSecureTunnelPort(m_parameters->getWsTunnelPort());
}

void WsTunnelHandler::startWsTunnel()
{
    qDebug() << Q_FUNC_INFO;
    if (!m_os.supportWstunnel()) {
        qDebug() << "Can't start WsTunnel. WsTunnel is not supported on this Operative System.";
        fail(QStringLiteral("Error while starting WsTunnel"),
             QStringLiteral("WsTunnel is not supported on this Operative System"));
        return;
    }
    // The client must not announce a port that another program holds.
    m_localPort = StealthTunnelPort::freePort(m_localPort);

    const QString program = m_os.getWstunnelProgramPath();
    const QStringList arguments =
        clientArguments(ServerSiteProperties::protocolToString(m_parameters->getProtocol()), m_localPort,
                        m_parameters->getCipher().getPort(), m_serverAddress, m_parameters->getWsTunnelPort());
    qDebug() << "Starting WsTunnel:" << program << arguments;
    m_process.start(program, arguments, QIODevice::ReadWrite);
    if (!m_process.waitForStarted(START_TIMEOUT_MS)) {
        qDebug() << "Can't start WsTunnel.";
        m_process.kill();
        fail(QStringLiteral("Error while starting WsTunnel"), QStringLiteral("WsTunnel could not be started"));
    }
}

void WsTunnelHandler::processStandardOutput()
{
    const QByteArray output = m_process.readAllStandardOutput();
    qDebug() << "WsTunnel stdout: " << output;
    processBuffer(output);
}

void WsTunnelHandler::processStandardError()
{
    const QByteArray output = m_process.readAllStandardError();
    qDebug() << "WsTunnel stderr: " << output;
    processBuffer(output);
}

bool WsTunnelHandler::isListeningLine(const QByteArray& line, const QString& protocol)
{
    return QString::fromUtf8(line).contains(QStringLiteral("Starting ") + protocol.toUpper()
                                            + QStringLiteral(" server listening cnx on"));
}

void WsTunnelHandler::processBuffer(const QByteArray& buffer)
{
    const QString protocol = ServerSiteProperties::protocolToString(m_parameters->getProtocol());
    for (const QByteArray& piece : buffer.split('\n')) {
        if (isListeningLine(piece, protocol)) {
            qDebug() << "WsTunnel started successfully and is listening at port " << m_localPort;
            releaseLock();
        }
    }
}

void WsTunnelHandler::onWsTunnelProgramFinished()
{
    qDebug() << Q_FUNC_INFO << m_process.exitCode();
    abortLock();
}

void WsTunnelHandler::onState(const OpenVpnGenericState& state)
{
    m_tracker.updateState(state.getName(), state.getCause(), state.getLocalIp(), m_serverAddress.toString());
}

void WsTunnelHandler::onOpenVpnTerminated()
{
    qDebug() << Q_FUNC_INFO;
    m_process.kill();
    abortLock();
    m_os.releaseProtectedHostRoute(m_serverAddress);
}

void WsTunnelHandler::fail(const QString& message, const QString& informativeText)
{
    m_frontend.error(VpnFrontendErrorMessage::GetErrorMessage(m_parameters, message, informativeText));
    abortLock();
}

void WsTunnelHandler::abortLock()
{
    if (m_remoteLock) {
        m_remoteLock->abort();
    } else {
        qDebug() << "RemoteLock vanished";
    }
}

void WsTunnelHandler::releaseLock()
{
    if (m_remoteLock) {
        m_remoteLock->release();
    } else {
        qDebug() << "RemoteLock vanished";
    }
}
