#pragma once

#include "backend/vpnstartupsupport.h"

class OsAbstraction;

class IpSecVpnStartupSupport : public VpnStartupSupport
{
public:
    explicit IpSecVpnStartupSupport(OsAbstraction& os)
        : m_os(os)
    {
    }

private:
    [[maybe_unused]] OsAbstraction& m_os;
};
