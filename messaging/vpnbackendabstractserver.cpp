/*
 * Works out the one name under which the instance server is reached.
 */
#include "vpnbackendabstractserver.h"

#include "messaging/localsocketpeer.h"

#include <QCoreApplication>

const QString VpnBackendAbstractServer::serverLabelPostfix = QStringLiteral("-Service");

VpnBackendAbstractServer::VpnBackendAbstractServer(AbstractFactoryProtocolMessageHandler& factory)
    : m_factory(factory)
    , m_serverName(instanceServerName())
{
}

VpnBackendAbstractServer::~VpnBackendAbstractServer() = default;

QString VpnBackendAbstractServer::instanceServerName()
{
    // With an application name of "App", the path is built from "App-Service". The application
    // name must be set before a server or client is constructed, as both store the result.
    return LocalSocketPeer::privateSocketPath(QCoreApplication::applicationName() + serverLabelPostfix);
}
