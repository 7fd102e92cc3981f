#pragma once

#include "engines/openvpn/nullhandler.h"

class IpPoolList;

// For a server site with a dedicated IP: the start command receives the IP
// pools' first address as its server, and every endpoint question is
// answered with it.
class DedicatedIpHandler : public NullHandler
{
public:
    explicit DedicatedIpHandler(IpPoolList& pools);

    void onOpenVpnPrepareArguments(AbstractVpnCommand& command) override;
    void onRemote(Remote& remote) override;

private:
    IpPoolList& m_pools;
};
