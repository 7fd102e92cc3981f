/*
 * Holds what the link's client variants share: the server name, fixed at construction, and the
 * handler that receives each message from the server.
 */
#include "vpnbackendabstractclient.h"

#include "messaging/abstractprotocolmessagehandler.h"
#include "messaging/vpnbackendabstractserver.h"

#include <QDebug>

VpnBackendAbstractClient::VpnBackendAbstractClient()
    : m_serverName(VpnBackendAbstractServer::instanceServerName())
{
}

VpnBackendAbstractClient::~VpnBackendAbstractClient() = default;

void VpnBackendAbstractClient::emitQuitApplication()
{
    emit quitApplication();
}

void VpnBackendAbstractClient::handleServerMessage(QString message)
{
    // A message that arrives before a handler is installed is logged and dropped, not kept for
    // later.
    if (m_handler.isNull()) {
        qDebug() << "Error: Message Handler is Null";
        return;
    }
    m_handler->messageHandler(message);
}
