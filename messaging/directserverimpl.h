#pragma once

#include "messaging/messagepassingserver.h"
#include "messaging/vpnbackenddispatcher.h"
#include "messaging/vpnfrontenddispatcher.h"

// The in-process transport: the message objects themselves pass, nothing is
// copied or encoded. Members are destroyed in reverse order, so the back
// ends go before the front end they were given.
class DirectServerImpl : public MessagePassingServer
{
public:
    DirectServerImpl() = default;

    VpnFrontend& getFrontend() override { return m_frontendDispatcher; }
    void addBackend(VpnBackend* backend) override;

    VpnFrontendDispatcher& getFrontendDispatcher() { return m_frontendDispatcher; }
    VpnBackendDispatcher& getBackendDispatcher() { return m_backendDispatcher; }

private:
    VpnFrontendDispatcher m_frontendDispatcher;
    VpnBackendDispatcher m_backendDispatcher;
};
