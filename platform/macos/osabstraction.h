#pragma once

#include "platform/macos/route4entry.h"

// Every operating-system operation the back end needs goes through this
// interface. The connection parameters and the settings migration only pass
// a reference to it on; the operations come with the platform layer.
//
// Placeholder: the three operations the OpenVPN controller calls, until the
// platform layer brings them all.
class OsAbstraction
{
public:
    virtual ~OsAbstraction() = default;

    virtual bool isIPv6Enabled() { return true; }
    virtual bool checkDefaultRouteExistence() { return false; }
    virtual Route4Entry getDefaultRoute() { return Route4Entry::getInvalidRoute4Entry(); }
};
