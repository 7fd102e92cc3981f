/*
 * Runs stunnel as a local TLS proxy for OpenVPN, from a configuration file that is kept just until
 * stunnel has read it. startForwarder settles the local port, writes it and the server's address
 * into the file and starts the program. The program's output then comes to processBuffer, which
 * sorts it line by line: the ready line releases the lock, an error line ends in fail, and both
 * delete the file. The two steps share the port and the file path, so the port must be final
 * before the file is written.
 */
#include "stunnelhandler.h"

#include "engines/tunnels/stealthtunnelport.h"
#include "model/connectionparameters.h"
#include "model/savefilecommit.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

STunnelHandler::STunnelHandler(OsAbstraction& os, QSharedPointer<VpnInterface> vpnInterface,
                               QSharedPointer<ConnectionParameters> parameters, IpPoolList& ipPoolList,
                               VpnFrontend& frontend, VpnStateTracker& tracker,
                               BackendSettings::STunnelVersion version)
    : RemoteForwarderHandler(QStringLiteral("STunnel"), QStringLiteral("Stunnel:"), os, std::move(vpnInterface),
                             std::move(parameters), ipPoolList, frontend, tracker)
    , m_version(version)
{
    qDebug() << Q_FUNC_INFO;
}

STunnelHandler::~STunnelHandler()
{
    qDebug() << Q_FUNC_INFO;
}

int STunnelHandler::randomPortBetween10000and20000()
{
    return StealthTunnelPort::randomPortBetween10000and20000();
}

int STunnelHandler::secureTunnelPort() const
{
    return m_parameters->getCipher().getStunnelPort();
}

void STunnelHandler::startForwarder()
{
    qDebug() << Q_FUNC_INFO;
    const QString location = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    const QDir configs(location + QStringLiteral("/configs"));
    // An empty location would turn the path into "/configs" at the root of the disk, so it is
    // tested first and mkpath is then not reached. mkpath also succeeds when the directory is
    // already there.
    if (location.isEmpty() || !QDir().mkpath(configs.path())) {
        qDebug() << "Can't start STunnel.";
        fail(QStringLiteral("Error while starting STunnel"), QStringLiteral("Can not create configs directory"));
        return;
    }

    // Taken ports make stunnel fail only after it has said it is ready.
    m_localPort = StealthTunnelPort::freePort(m_localPort);

    m_configPath = configs.absoluteFilePath(QStringLiteral("STunnel.conf"));
    // stunnel reads the file whole or not at all; it names the server, so
    // it is its owner's alone.
    QSaveFile file(m_configPath);
    // The permissions are narrowed while the file is still empty, before the server's address goes
    // into it.
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        qDebug() << "Error opening STunnel config file: " << file.error();
        qDebug() << "Can't create STunnel config file. Bailing out...";
        fail(QStringLiteral("Error while starting STunnel"),
             QStringLiteral("STunnel config file could not be created."));
        return;
    }
    QByteArray configuration;
    configuration += "syslog = no\n";
    configuration += "pid =\n";
    configuration += "foreground = yes\n";
    // The options above are global to stunnel and must stand before the first section; those below
    // belong to this one service.
    configuration += "[openvpn]\n";
    configuration += "client = yes\n";
    configuration += "accept = 127.0.0.1:" + QByteArray::number(m_localPort) + "\n";
    configuration += "connect = " + m_serverAddress.toString().toLatin1() + ":"
        + QByteArray::number(m_parameters->getCipher().getStunnelPort()) + "\n";
    if (!commitWhole(file, configuration)) {
        qDebug() << "Error writing STunnel config file: " << file.error();
        // Nor an earlier run's file, which stunnel is not to be given.
        QFile::remove(m_configPath);
        fail(QStringLiteral("Error while starting STunnel"),
             QStringLiteral("STunnel config file could not be created."));
        return;
    }

    QString program;
    // A version outside the two known values falls back to 5.42 instead of failing the connection.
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
    const QStringList arguments{m_configPath};

    if (!startProgram(program, arguments)) {
        // No stunnel will read the file now, so it is deleted before the failure is reported.
        QFile::remove(m_configPath);
        fail(QStringLiteral("Error while starting STunnel"), QStringLiteral("STunnel could not be started"));
    }
}

STunnelHandler::OutputLine STunnelHandler::readOutputLine(const QByteArray& line)
{
    // Tested first, so a line with both the ready text and a "!" counts as an error.
    if (line.contains('!')) {
        return OutputLine::Error;
    }
    return line.contains("Configuration successful") ? OutputLine::Ready : OutputLine::Other;
}

void STunnelHandler::processBuffer(const QByteArray& buffer)
{
    // Text that ends in a line break gives an empty last piece, which reads as Other and is passed
    // over.
    for (const QByteArray& piece : buffer.split('\n')) {
        const OutputLine kind = readOutputLine(piece);
        const QString line = QString::fromUtf8(piece);
        if (kind == OutputLine::Error) {
            QFile::remove(m_configPath);
            fail(QStringLiteral("STunnel Error."), QStringLiteral("Error line: ") + line);
        } else if (kind == OutputLine::Ready) {
            qDebug() << "STunnel started successfully and is listening at port " << m_localPort;
            // The configuration has been read at this point, so the file need not stay on disk
            // while the tunnel runs.
            QFile::remove(m_configPath);
            releaseLock();
        }
    }
}
