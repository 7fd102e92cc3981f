#pragma once

#include "app/abstractrunnable.h"
#include "messaging/simpleprotocolmessagehandlerfactory.h"
#include "messaging/vpnbackendlocalsocketserver.h"

// "cleanup": puts the system back after the application ended without its
// own clean-up (the signal handler replaces a dying process by this run).
// It undoes what this user's system change record lists, and only that
// (the system is shared by every local user, and nothing else tells whose a
// route or an anchor is): the interfaces, the DNS servers of every recorded
// stage, the host routes to the DNS servers, IPv6 and the kill switch's
// black-hole routes, in this order, then the LAN blocker's pf anchor and
// the remaining host routes. The stale single-instance name is this user's
// and goes in any case. A record that is there but refused changes
// nothing, is said on the error output and ends the run with 1. Catches
// nothing: a step that throws ends the run there.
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
