/*
 * Settles whether this process may run as the only instance. The server side succeeds only when no
 * earlier instance is found and its own server starts; the client side connects and lets its
 * handler say whether this is the first one. After that, a quit request from the client is passed
 * on as exitApplication.
 */
#include "clientservernegotiator.h"

#include "messaging/clientsimpleprotocolmessagehandler.h"

#include <QDebug>

ClientServerNegotiator::ClientServerNegotiator()
    : m_server(m_factory)
    , m_clientHandler(
          m_factory.castToClientSimpleProtocolMessageHandler(m_factory.createClientProtocolMessageHandler(m_client)))
{
}

bool ClientServerNegotiator::negotiateServerSide()
{
    if (m_server.checkPreviousInstance()) {
        qInfo() << "Another instance was found.";
        return false;
    }
    qDebug() << "Server was not running, start it";
    if (m_server.startingServer()) {
        qDebug() << "Server is started";
        return true;
    }
    qWarning() << "Server could not be started";
    return false;
}

bool ClientServerNegotiator::negotiateClientSide()
{
    if (!m_client.startingClient()) {
        qDebug() << "Error: client could not be connected to the server...";
        return false;
    }
    if (m_clientHandler->isFirstInstance()) {
        // Negotiating again must not add a second connection, or one quit request would emit
        // exitApplication twice.
        connect(&m_client, &VpnBackendAbstractClient::quitApplication, this,
                &ClientServerNegotiator::emitExitApplication, Qt::UniqueConnection);
        return true;
    }
    m_client.disconnectSocket();
    qDebug() << "Warning: Application will not start - was it the first instance?";
    return false;
}

void ClientServerNegotiator::emitExitApplication()
{
    emit exitApplication();
}
