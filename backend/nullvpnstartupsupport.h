#pragma once

#include "backend/vpnstartupsupport.h"

// Sets up nothing.
class NullVpnStartupSupport : public VpnStartupSupport
{
public:
    NullVpnStartupSupport() = default;
};
