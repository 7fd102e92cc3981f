#pragma once

#include "backend/vpnstartupsupport.h"

class OsAbstraction;

class WireGuardVpnStartupSupport : public VpnStartupSupport
{
public:
    explicit WireGuardVpnStartupSupport(OsAbstraction& os)
        : m_os(os)
    {
    }

private:
    [[maybe_unused]] OsAbstraction& m_os;
};
