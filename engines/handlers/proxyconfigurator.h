#pragma once

#include "engines/openvpn/nullhandler.h"

// Puts the user's own HTTP or SOCKS5 proxy from the settings on the
// tunnel's command line. The command refuses an address that is neither an
// IP address nor a host name, so nothing the user typed can reach the
// privileged tool as an option.
class ProxyConfigurator : public NullHandler
{
public:
    ProxyConfigurator() = default;

    void onOpenVpnPrepareArguments(AbstractVpnCommand& command) override;
};
