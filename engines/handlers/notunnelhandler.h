#pragma once

#include "engines/openvpn/nullhandler.h"

class VpnStateTracker;

// Reports every tunnel state to the back end as OpenVPN gives it, for
// connections with no stealth tunnel in front of OpenVPN.
class NoTunnelHandler : public NullHandler
{
public:
    explicit NoTunnelHandler(VpnStateTracker& tracker);
    ~NoTunnelHandler() override;

    void onState(const OpenVpnGenericState& state) override;

private:
    VpnStateTracker& m_tracker;
};
