#pragma once

#include <QSharedPointer>

class AbstractProtocolMessageHandler;
class ServerAbstractSocket;
class VpnBackendAbstractClient;
class VpnBackendAbstractServer;

// Makes the protocol handler of one end of the single-instance link. Each
// operation installs the new handler in the object it is given (releasing
// an earlier one) and gives it back.
class AbstractFactoryProtocolMessageHandler
{
public:
    virtual QSharedPointer<AbstractProtocolMessageHandler> createServerProtocolMessageHandler(
        VpnBackendAbstractServer& server, ServerAbstractSocket& socket) = 0;
    virtual QSharedPointer<AbstractProtocolMessageHandler> createClientProtocolMessageHandler(
        VpnBackendAbstractClient& client) = 0;
    virtual ~AbstractFactoryProtocolMessageHandler() {}
};
