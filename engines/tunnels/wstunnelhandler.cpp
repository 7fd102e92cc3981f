/*
 * Runs the websocket tunnel client as OpenVPN's local forwarder, set up wholly by its command
 * line, so that no file has to be written or cleaned up. startForwarder checks that the system
 * supports the client, settles the local port, builds the arguments and starts the program.
 * processBuffer then watches the output for the line that says the client listens, and releases
 * the lock on it.
 */
#include "wstunnelhandler.h"

#include "engines/tunnels/stealthtunnelport.h"
#include "model/connectionparameters.h"
#include "model/serversiteproperties.h"
#include "platform/macos/osabstraction.h"

#include <QDebug>

WsTunnelHandler::WsTunnelHandler(OsAbstraction& os, QSharedPointer<VpnInterface> vpnInterface,
                                 QSharedPointer<ConnectionParameters> parameters, IpPoolList& ipPoolList,
                                 VpnFrontend& frontend, VpnStateTracker& tracker)
    : RemoteForwarderHandler(QStringLiteral("WsTunnel"), QStringLiteral("WsTunnel: "), os, std::move(vpnInterface),
                             std::move(parameters), ipPoolList, frontend, tracker)
{
    qDebug() << Q_FUNC_INFO;
}

WsTunnelHandler::~WsTunnelHandler()
{
    qDebug() << Q_FUNC_INFO;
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

int WsTunnelHandler::secureTunnelPort() const
{
    return m_parameters->getWsTunnelPort();
}

void WsTunnelHandler::startForwarder()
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
    // Built after the port check, since the port that freePort returned goes into the listener
    // argument.
    const QStringList arguments =
        clientArguments(ServerSiteProperties::protocolToString(m_parameters->getProtocol()), m_localPort,
                        m_parameters->getCipher().getPort(), m_serverAddress, m_parameters->getWsTunnelPort());
    if (!startProgram(program, arguments)) {
        fail(QStringLiteral("Error while starting WsTunnel"), QStringLiteral("WsTunnel could not be started"));
    }
}

// The client names the protocol in capitals here, while its arguments take it in small letters;
// the conversion makes the case of `protocol` irrelevant.
bool WsTunnelHandler::isListeningLine(const QByteArray& line, const QString& protocol)
{
    return QString::fromUtf8(line).contains(QStringLiteral("Starting ") + protocol.toUpper()
                                            + QStringLiteral(" server listening cnx on"));
}

void WsTunnelHandler::processBuffer(const QByteArray& buffer)
{
    // The same protocol string went into the arguments, so the line looked for is the one for the
    // listener that was asked for. Other lines are ignored, and none is treated as an error here.
    const QString protocol = ServerSiteProperties::protocolToString(m_parameters->getProtocol());
    for (const QByteArray& piece : buffer.split('\n')) {
        if (isListeningLine(piece, protocol)) {
            qDebug() << "WsTunnel started successfully and is listening at port " << m_localPort;
            releaseLock();
        }
    }
}
