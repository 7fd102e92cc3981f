#pragma once

#include "engines/openvpn/nullhandler.h"

class OsAbstraction;

// Switches IPv6 off before the tunnel program starts, when its start
// command asks for it, and on again whenever the program ends or fails to
// start.
class BindIpv6Handler : public NullHandler
{
public:
    explicit BindIpv6Handler(OsAbstraction& os);

    void onOpenVpnPrepareArguments(AbstractVpnCommand& command) override;
    void onOpenVpnFailedToStart() override;
    void onOpenVpnTerminated() override;

private:
    OsAbstraction& m_os;
};
