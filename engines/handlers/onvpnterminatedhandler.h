#pragma once

#include "engines/openvpn/nullhandler.h"

class VpnStateTracker;

// The last member of every chain: tells the back end that the tunnel
// program has ended, so that it falls back to its stopped state. A program
// that never started has nothing to end and is not reported here.
class OnVpnTerminatedHandler : public NullHandler
{
public:
    explicit OnVpnTerminatedHandler(VpnStateTracker& tracker);

    void onOpenVpnTerminated() override;

private:
    VpnStateTracker& m_tracker;
};
