#include "stunnelhandler.h"

#include "backend/ippoollist.h"
#include "backend/vpnstatetracker.h"
#include "engines/openvpn/openvpngenericstate.h"
#include "engines/openvpn/remote.h"
#include "engines/tunnels/stealthtunnelport.h"
#include "messaging/vpnfrontend.h"
#include "messaging/vpnfrontenderrormessage.h"
#include "model/connectionparameters.h"
#include "platform/macos/osabstraction.h"
#include "platform/macos/vpninterface.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QStandardPaths>

namespace {
const QString LOCALHOST = QStringLiteral("127.0.0.1");
constexpr int START_TIMEOUT_MS = 30000;
} // namespace

STunnelHandler::STunnelHandler(OsAbstraction& os, QSharedPointer<VpnInterface> vpnInterface,
                               QSharedPointer<ConnectionParameters> parameters, IpPoolList& ipPoolList,
                               VpnFrontend& frontend, VpnStateTracker& tracker,
                               BackendSettings::STunnelVersion version)
    : m_os(os)
    , m_vpnInterface(std::move(vpnInterface))
    , m_parameters(std::move(parameters))
    , m_ipPoolList(ipPoolList)
    , m_localPort(randomPortBetween10000and20000())
    , m_frontend(frontend)
    , m_tracker(tracker)
    , m_version(version)
{
    qDebug() << Q_FUNC_INFO;
    connect(&m_process, &QProcess::readyReadStandardOutput, this, &STunnelHandler::processStandardOutput);
    connect(&m_process, &QProcess::readyReadStandardError, this, &STunnelHandler::processStandardError);
    connect(&m_process, &QProcess::finished, this, &STunnelHandler::onSTunnelProgramFinished);
}

STunnelHandler::~STunnelHandler()
{
    qDebug() << Q_FUNC_INFO;
    m_process.disconnect();
    m_process.kill();
}

int STunnelHandler::randomPortBetween10000and20000()
{
    return StealthTunnelPort::randomPortBetween10000and20000();
}

void STunnelHandler::onRemote(Remote& remote)
{
    if (m_process.state() != QProcess::NotRunning) {
        qDebug() << "Stunnel:" << "Protecting route to" << m_serverAddress.toString();
        remote.setHost(LOCALHOST);
        remote.setPort(m_localPort);
        m_os.releaseProtectedHostRoute(m_serverAddress);
        m_os.ensureHostRouteIsProtected(m_serverAddress);
    } else {
        m_remoteLock = remote.getRemoteLock();
        qDebug() << Q_FUNC_INFO;
        qDebug() << "Stunnel:" << "Protecting route to " << remote.getHost();
        m_serverAddress = m_ipPoolList.getFirstIp();
        if (m_serverAddress.isNull()) {
            qDebug() << "Stunnel:" << "Error, could not resolve hostname";
            fail(QStringLiteral("STunnel can't resolve hostname. DNS request failed."), QString());
        } else {
            m_os.ensureHostRouteIsProtected(m_serverAddress);
            startSTunnel();
        }
        remote.setHost(LOCALHOST);
        remote.setPort(m_localPort);
    }
    m_vpnInterface->setSecureTunnelPort(m_parameters->getCipher().getStunnelPort());
}

void STunnelHandler::startSTunnel()
{
    qDebug() << Q_FUNC_INFO;
    const QString location = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    const QDir configs(location + QStringLiteral("/configs"));
    if (location.isEmpty() || !QDir().mkpath(configs.path())) {
        qDebug() << "Can't start STunnel.";
        fail(QStringLiteral("Error while starting STunnel"), QStringLiteral("Can not create configs directory"));
        return;
    }

    // Taken ports make stunnel fail only after it has said it is ready.
    m_localPort = StealthTunnelPort::freePort(m_localPort);

    m_configFile.setFileName(configs.absoluteFilePath(QStringLiteral("STunnel.conf")));
    if (!m_configFile.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        qDebug() << "Error opening STunnel config file: " << m_configFile.error();
        qDebug() << "Can't create STunnel config file. Bailing out...";
        fail(QStringLiteral("Error while starting STunnel"),
             QStringLiteral("STunnel config file could not be created."));
        return;
    }
    QByteArray configuration;
    configuration += "syslog = no\n";
    configuration += "pid =\n";
    configuration += "foreground = yes\n";
    configuration += "[openvpn]\n";
    configuration += "client = yes\n";
    configuration += "accept = 127.0.0.1:" + QByteArray::number(m_localPort) + "\n";
    configuration += "connect = " + m_serverAddress.toString().toLatin1() + ":"
        + QByteArray::number(m_parameters->getCipher().getStunnelPort()) + "\n";
    const bool written = m_configFile.write(configuration) == configuration.size();
    m_configFile.close();
    if (!written) {
        qDebug() << "Error writing STunnel config file: " << m_configFile.error();
        m_configFile.remove();
        fail(QStringLiteral("Error while starting STunnel"),
             QStringLiteral("STunnel config file could not be created."));
        return;
    }

    QString program;
    switch (m_version) {
    case BackendSettings::STUNNEL_5_57:
        program = QStringLiteral("/../Helpers/stunnel_5_57");
        break;
    case BackendSettings::STUNNEL_5_42:
        program = QStringLiteral("/../Helpers/stunnel_5_42");
        break;
    default:
        qDebug() << "Warning invalid STunnel version detected. Back to default version 5.42";
        program = QStringLiteral("/../Helpers/stunnel_5_42");
        break;
    }
    program = QCoreApplication::applicationDirPath() + program;
    const QStringList arguments{m_configFile.fileName()};

    qDebug() << "Starting STunnel:" << program << arguments;
    m_process.start(program, arguments, QIODevice::ReadWrite);
    if (!m_process.waitForStarted(START_TIMEOUT_MS)) {
        qDebug() << "Can't start STunnel.";
        m_configFile.remove();
        m_process.kill();
        fail(QStringLiteral("Error while starting STunnel"), QStringLiteral("STunnel could not be started"));
    }
}

void STunnelHandler::processStandardOutput()
{
    const QByteArray output = m_process.readAllStandardOutput();
    qDebug() << "STunnel stdout: " << output;
    processBuffer(output);
}

void STunnelHandler::processStandardError()
{
    const QByteArray output = m_process.readAllStandardError();
    qDebug() << "STunnel stderr: " << output;
    processBuffer(output);
}

STunnelHandler::OutputLine STunnelHandler::readOutputLine(const QByteArray& line)
{
    if (line.contains('!')) {
        return OutputLine::Error;
    }
    return line.contains("Configuration successful") ? OutputLine::Ready : OutputLine::Other;
}

void STunnelHandler::processBuffer(const QByteArray& buffer)
{
    for (const QByteArray& piece : buffer.split('\n')) {
        const OutputLine kind = readOutputLine(piece);
        const QString line = QString::fromUtf8(piece);
        if (kind == OutputLine::Error) {
            m_frontend.error(VpnFrontendErrorMessage::GetErrorMessage(m_parameters, QStringLiteral("STunnel Error."),
                                                                      QStringLiteral("Error line: ") + line));
            m_configFile.remove();
            abortLock();
        } else if (kind == OutputLine::Ready) {
            qDebug() << "STunnel started successfully and is listening at port " << m_localPort;
            m_configFile.remove();
            releaseLock();
        }
    }
}

void STunnelHandler::onSTunnelProgramFinished()
{
    qDebug() << Q_FUNC_INFO << m_process.exitCode();
    abortLock();
}

void STunnelHandler::onState(const OpenVpnGenericState& state)
{
    m_tracker.updateState(state.getName(), state.getCause(), state.getLocalIp(), m_serverAddress.toString());
}

void STunnelHandler::onOpenVpnTerminated()
{
    qDebug() << Q_FUNC_INFO;
    m_process.kill();
    abortLock();
    m_os.releaseProtectedHostRoute(m_serverAddress);
}

void STunnelHandler::fail(const QString& message, const QString& informativeText)
{
    m_frontend.error(VpnFrontendErrorMessage::GetErrorMessage(m_parameters, message, informativeText));
    abortLock();
}

void STunnelHandler::abortLock()
{
    if (m_remoteLock) {
        m_remoteLock->abort();
    } else {
        qDebug() << "RemoteLock vanished";
    }
}

void STunnelHandler::releaseLock()
{
    if (m_remoteLock) {
        m_remoteLock->release();
    } else {
        qDebug() << "RemoteLock vanished";
    }
}
