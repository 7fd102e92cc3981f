#pragma once

#include <QSharedPointer>

class BlackHoleRoute;
class OsAbstraction;
class VpnStateTracker;

// Hands out the kill switch's black-hole routes. Only the global routes
// for now, until the platform layer's full manager is in.
class BlackHoleRouteManager
{
public:
    BlackHoleRouteManager(OsAbstraction& os, VpnStateTracker& tracker);
    ~BlackHoleRouteManager();

    bool isNetworkGloballyProtected();
    void enableGlobalBlackHoleRoutes(bool ipv6);

private:
    OsAbstraction& m_os;
    VpnStateTracker& m_tracker;
    bool m_global = false;
    bool m_globalIpv6 = false;
};
