/*
 * Creates the protocol handlers for both ends and installs each one in the socket or client it
 * serves before returning it. The casts recover the concrete handler type from the abstract
 * pointer.
 */
#include "simpleprotocolmessagehandlerfactory.h"

#include "messaging/clientsimpleprotocolmessagehandler.h"
#include "messaging/serverabstractsocket.h"
#include "messaging/serversimpleprotocolmessagehandler.h"
#include "messaging/vpnbackendabstractclient.h"

QSharedPointer<AbstractProtocolMessageHandler> SimpleProtocolMessageHandlerFactory::createServerProtocolMessageHandler(
    VpnBackendAbstractServer& server, ServerAbstractSocket& socket)
{
    QSharedPointer<AbstractProtocolMessageHandler> handler(new ServerSimpleProtocolMessageHandler(server, socket));
    // The socket shares ownership of the handler, while the handler has only a plain reference to
    // the socket, so no ownership cycle arises. A caller that keeps the returned pointer must not
    // use it after the socket is gone.
    socket.setHandler(handler);
    return handler;
}

QSharedPointer<AbstractProtocolMessageHandler> SimpleProtocolMessageHandlerFactory::createClientProtocolMessageHandler(
    VpnBackendAbstractClient& client)
{
    QSharedPointer<AbstractProtocolMessageHandler> handler(new ClientSimpleProtocolMessageHandler(client));
    client.setHandler(handler);
    return handler;
}

QSharedPointer<ClientSimpleProtocolMessageHandler>
SimpleProtocolMessageHandlerFactory::castToClientSimpleProtocolMessageHandler(
    const QSharedPointer<AbstractProtocolMessageHandler>& handler)
{
    // The result shares the reference count of the argument, so either pointer keeps the handler
    // alive.
    return handler.dynamicCast<ClientSimpleProtocolMessageHandler>();
}

QSharedPointer<ServerSimpleProtocolMessageHandler>
SimpleProtocolMessageHandlerFactory::castToServerSimpleProtocolMessageHandler(
    const QSharedPointer<AbstractProtocolMessageHandler>& handler)
{
    return handler.dynamicCast<ServerSimpleProtocolMessageHandler>();
}
