#include "blackholeroutemanager.h"

#include "platform/macos/osabstraction.h"

BlackHoleRouteManager::BlackHoleRouteManager(OsAbstraction& os, VpnStateTracker& tracker)
    : m_os(os)
    , m_tracker(tracker)
{
}

BlackHoleRouteManager::~BlackHoleRouteManager()
{
    if (m_global) {
        m_os.removeProtectiveSimpleSplittedDefaultRoute();
    }
    if (m_globalIpv6) {
        m_os.removeProtectiveSimpleSplittedIPV6DefaultRoute();
    }
}

bool BlackHoleRouteManager::isNetworkGloballyProtected()
{
    return m_global;
}

void BlackHoleRouteManager::enableGlobalBlackHoleRoutes(bool ipv6)
{
    if (!m_global) {
        m_os.addProtectiveSimpleSplittedDefaultRoute();
        m_global = true;
    }
    if (ipv6 && !m_globalIpv6) {
        m_os.addProtectiveSimpleSplittedIPV6DefaultRoute();
        m_globalIpv6 = true;
    }
}
