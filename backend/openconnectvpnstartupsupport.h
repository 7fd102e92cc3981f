#pragma once

#include "backend/vpnstartupsupport.h"

class ConnectVia;
class OsAbstraction;

class OpenConnectVpnStartupSupport : public VpnStartupSupport
{
public:
    OpenConnectVpnStartupSupport(OsAbstraction& os, const ConnectVia& connectVia)
        : m_os(os)
        , m_connectVia(connectVia)
    {
    }

private:
    [[maybe_unused]] OsAbstraction& m_os;
    [[maybe_unused]] const ConnectVia& m_connectVia;
};
