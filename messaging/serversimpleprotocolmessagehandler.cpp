/*
 * Speaks the server's fixed lines to one connection: a greeting for the first instance, or a
 * refusal that also asks the connected sockets for their visibility. Incoming lines are only
 * logged.
 */
#include "serversimpleprotocolmessagehandler.h"

#include "messaging/serverabstractsocket.h"
#include "messaging/vpnbackendabstractserver.h"

#include <QDebug>

ServerSimpleProtocolMessageHandler::ServerSimpleProtocolMessageHandler(VpnBackendAbstractServer& server,
                                                                       ServerAbstractSocket& socket)
    : m_server(server)
    , m_socket(socket)
{
}

void ServerSimpleProtocolMessageHandler::makeHandShake()
{
    m_socket.sendMessage(HELLO_FROM_SERVER);
    m_socket.sendMessage(FIRST_INSTANCE);
}

void ServerSimpleProtocolMessageHandler::connectionRefused()
{
    m_socket.sendMessage(HELLO_FROM_SERVER);
    m_socket.sendMessage(SHUTDOWN_MULTIPLE_INSTANCES);
    m_socket.sendMessage(BYE);
    m_server.sendToConnectedSockets(GET_VISIBILITY);
    // Comes last, as the three lines above must be written while the socket is still connected.
    m_socket.closeSocket();
}

void ServerSimpleProtocolMessageHandler::messageHandler(const QString& message)
{
    qDebug().noquote() << "Message received from connected client:" << message;
}
