#pragma once

#include "messaging/abstractprotocolmessagehandler.h"

class ServerAbstractSocket;
class VpnBackendAbstractServer;

// The instance server's side of the line protocol, for one connection:
// it welcomes the first instance's own client and turns away the others.
class ServerSimpleProtocolMessageHandler : public AbstractProtocolMessageHandler
{
public:
    ServerSimpleProtocolMessageHandler(VpnBackendAbstractServer& server, ServerAbstractSocket& socket);

    void makeHandShake() override;
    // Hello, shutdown and bye to this connection, the visibility request to
    // the listed ones, then closes this connection.
    void connectionRefused() override;
    void messageHandler(const QString& message) override;

private:
    VpnBackendAbstractServer& m_server;
    ServerAbstractSocket& m_socket;
};
