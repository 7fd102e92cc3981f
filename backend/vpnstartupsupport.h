#pragma once

// Per tunnel type, what the connect sequence asks for: the tunnel
// interface, the handlers and the tunnel controller. Owned by the caller of
// the connection parameters' createVpnStartupSupport.
class VpnStartupSupport
{
public:
    virtual ~VpnStartupSupport() = default;
};
