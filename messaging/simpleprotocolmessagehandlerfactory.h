/*
 * Declares the factory that makes the line-protocol handlers and casts them back to their concrete
 * types.
 */
#pragma once

#include "messaging/abstractfactoryprotocolmessagehandler.h"

// Forward declarations are enough here, as the signatures only name shared pointers to these
// classes.
class ClientSimpleProtocolMessageHandler;
class ServerSimpleProtocolMessageHandler;

// Makes the simple line-protocol handlers.
class SimpleProtocolMessageHandlerFactory : public AbstractFactoryProtocolMessageHandler
{
public:
    // Also installs the handler in the socket, replacing an earlier one. The handler refers to
    // both arguments without owning them, so they must outlive its use.
    QSharedPointer<AbstractProtocolMessageHandler> createServerProtocolMessageHandler(
        VpnBackendAbstractServer& server, ServerAbstractSocket& socket) override;
    QSharedPointer<AbstractProtocolMessageHandler> createClientProtocolMessageHandler(
        VpnBackendAbstractClient& client) override;

    // Shares ownership; empty when the handler is of another kind.
    QSharedPointer<ClientSimpleProtocolMessageHandler> castToClientSimpleProtocolMessageHandler(
        const QSharedPointer<AbstractProtocolMessageHandler>& handler);
    QSharedPointer<ServerSimpleProtocolMessageHandler> castToServerSimpleProtocolMessageHandler(
        const QSharedPointer<AbstractProtocolMessageHandler>& handler);
};
