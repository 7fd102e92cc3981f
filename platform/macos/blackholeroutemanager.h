#pragma once

#include "platform/macos/blackholeroute.h"

#include <QSharedPointer>
#include <QWeakPointer>

class BackendSettings;
class ConnectionParameters;
class OsAbstraction;
class VpnStateTracker;

// Hands out the kill switch's black-hole routes: one object per connection
// while none is alive, or the global one that protects the network also
// while no VPN is connected. Never makes a second route object while one
// lives, so routes are not removed and added again between holders.
class BlackHoleRouteManager
{
public:
    BlackHoleRouteManager(OsAbstraction& os, VpnStateTracker& stateTracker);
    ~BlackHoleRouteManager();

    // IPv4 always, IPv6 when asked; kept for the manager's life.
    void enableGlobalBlackHoleRoutes(bool ipv6);
    // The live routes, or new ones with the settings' seamless-reconnect and
    // IPv6-leak choices.
    QSharedPointer<BlackHoleRoute> getBlackHoleRoutes(BackendSettings& settings,
                                                      QSharedPointer<ConnectionParameters> parameters);
    bool isNetworkGloballyProtected();
    // For the clean-up run: removes the kinds asked for (those its record
    // lists) without looking at what exists.
    void cleanUpBlackHoleRoutes(bool ipv4, bool ipv6);

private:
    QSharedPointer<BlackHoleRoute> m_globalRoutes;
    QWeakPointer<BlackHoleRoute> m_currentRoutes;
    OsAbstraction& m_os;
    VpnStateTracker& m_stateTracker;
};
