#pragma once

#include "app/abstractrunnable.h"
#include "messaging/simpleprotocolmessagehandlerfactory.h"
#include "messaging/vpnbackendlocalsocketserver.h"

// "cleanup": puts the system back after the application ended without its
// own clean-up (the signal handler replaces a dying process by this run):
// the leftover interfaces, the saved DNS servers of every stored stage, the
// stale single-instance name, the route to the DNS servers, IPv6 and the
// kill switch's black-hole routes, in this order. Catches nothing: a step
// that throws ends the run there.
class CleanUpRunnable : public AbstractRunnable
{
public:
    CleanUpRunnable();
    int run() override;

private:
    SimpleProtocolMessageHandlerFactory m_factory;
    // Only for the removal of the stale name; never started.
    VpnBackendLocalSocketServer m_server;
};
