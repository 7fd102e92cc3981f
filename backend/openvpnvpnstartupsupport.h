#pragma once

#include "backend/vpnstartupsupport.h"

class ConnectVia;
class OsAbstraction;

class OpenVpnVpnStartupSupport : public VpnStartupSupport
{
public:
    OpenVpnVpnStartupSupport(OsAbstraction& os, const ConnectVia& connectVia)
        : m_os(os)
        , m_connectVia(connectVia)
    {
    }

private:
    [[maybe_unused]] OsAbstraction& m_os;
    [[maybe_unused]] const ConnectVia& m_connectVia;
};
