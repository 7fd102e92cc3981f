/*
 * Builds the argument list for the privileged helper and starts it on a QProcess given by the
 * caller. Host, port, protocol and the two local ports are set at construction, but addRemote may
 * replace the host until start reads it. The setters with empty bodies have no effect, because the
 * argument list has no place for what they carry.
 */
#include "openconnectcommand.h"

#include "config/backendsettings.h"
#include "platform/macos/kalvixsecuritycheck.h"
#include "platform/macos/osabstraction.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>
#include <QProcess>

namespace {

// Symbolic links and ".." resolved; empty when the file is missing, which
// the tool refuses.
QString canonicalInBundle(const QString& relative)
{
    // For a program directory ending in Contents/MacOS, the relative path /../Helpers/openconnect
    // gives a path ending in Contents/Helpers/openconnect.
    return QFileInfo(QCoreApplication::applicationDirPath() + relative).canonicalFilePath();
}

} // namespace

OpenConnectCommand::OpenConnectCommand(OsAbstraction& os, const QString& host, int port,
                                       ServerSiteProperties::Protocol protocol, int cmdFdPort, int cmdFdWritePort,
                                       int reconnectTimeout)
    : m_os(os)
    , m_host(host)
    , m_port(port)
    , m_protocol(protocol)
    , m_cmdFdPort(cmdFdPort)
    , m_cmdFdWritePort(cmdFdWritePort)
    , m_reconnectTimeout(reconnectTimeout)
{
}

QString OpenConnectCommand::getProgram()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../Helpers/Kalvix");
}

void OpenConnectCommand::enableManagementUpDown()
{
}

bool OpenConnectCommand::isIPv6DisableNeeded()
{
    // The system is asked only when the setting is on; both must hold.
    return BackendSettings().preventIPv6Leak() && m_os.isIPv6Enabled();
}

void OpenConnectCommand::start(QProcess& process)
{
    const QString program = getProgram();
    qDebug().noquote() << "Starting " + program + " with arguments" << getArguments();
    // Attached before the start, so that the check is in place when the process comes to life.
    KalvixSecurityCheck::attachSecurityCheckTo(&process);
    process.start(program, getArguments(), QIODevice::ReadWrite);
}

void OpenConnectCommand::enableManagementQuery()
{
}

void OpenConnectCommand::setCipher(const BackendOpenVPNConfigCipher&)
{
}

void OpenConnectCommand::addRemote(const QHostAddress& address)
{
    m_host = address.toString();
}

void OpenConnectCommand::setPersistTun()
{
}

void OpenConnectCommand::clearPersistTun()
{
}

void OpenConnectCommand::setDirectConnection()
{
}

void OpenConnectCommand::setHttpProxy(const QString&, const QString&)
{
}

void OpenConnectCommand::setSocks5Proxy(const QString&, const QString&)
{
}

QList<QString> OpenConnectCommand::getArguments() const
{
    // An IPv6 address stands in brackets in a URL; bare, its colons would
    // read as the start of the port.
    const bool ipv6 = QHostAddress(m_host).protocol() == QAbstractSocket::IPv6Protocol;
    // A host name or an IPv4 address does not parse as IPv6 and goes in without brackets.
    const QString host = ipv6 ? QLatin1Char('[') + m_host + QLatin1Char(']') : m_host;
    // The helper reads these items by position, so an added, dropped or moved item would change
    // the meaning of those after it.
    return {QStringLiteral("OpenConnect"),
            canonicalInBundle(QStringLiteral("/../Helpers/openconnect")),
            QStringLiteral("https://%1:%2/").arg(host).arg(m_port),
            QStringLiteral("true"),
            QString::number(m_cmdFdPort),
            QString::number(m_cmdFdWritePort),
            canonicalInBundle(QStringLiteral("/../Resources/app/bin/vpnc-script")),
            m_protocol == ServerSiteProperties::TCP ? QStringLiteral("true") : QStringLiteral("false"),
            QString::number(m_reconnectTimeout)};
}
