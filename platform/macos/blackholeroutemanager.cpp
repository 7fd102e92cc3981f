/*
 * Decides who shares which black-hole routes. m_globalRoutes keeps its object alive by a strong
 * pointer, while m_currentRoutes only watches, so a connection's routes go when their last holder
 * lets go. Enabling the global ones points both at the same object, which later connections then
 * share.
 */
#include "platform/macos/blackholeroutemanager.h"

#include "config/backendsettings.h"
#include "model/connectionparameters.h"
#include "model/nullconnectionparameters.h"
#include "platform/macos/blackholerouteimpl.h"
#include "platform/macos/osabstraction.h"

#include <QDebug>

BlackHoleRouteManager::BlackHoleRouteManager(OsAbstraction& os, VpnStateTracker& stateTracker)
    : m_globalRoutes(new NullBlackHoleRoute)
    , m_os(os)
    , m_stateTracker(stateTracker)
{
}

BlackHoleRouteManager::~BlackHoleRouteManager() = default;

void BlackHoleRouteManager::enableGlobalBlackHoleRoutes(bool ipv6)
{
    const QSharedPointer<BlackHoleRoute> routes(new BlackHoleRouteImpl(
        m_stateTracker, QSharedPointer<ConnectionParameters>(NullConnectionParametersFactory::create()), m_os, true,
        ipv6));
    m_globalRoutes = routes;
    m_currentRoutes = routes;
}

QSharedPointer<BlackHoleRoute> BlackHoleRouteManager::getBlackHoleRoutes(
    BackendSettings& settings, QSharedPointer<ConnectionParameters> parameters)
{
    // Live routes are returned as they are: the settings and parameters given now count only when
    // no holder is left.
    if (const QSharedPointer<BlackHoleRoute> alive = m_currentRoutes.toStrongRef())
        return alive;
    const QSharedPointer<BlackHoleRoute> routes(new BlackHoleRouteImpl(
        m_stateTracker, parameters, m_os, settings.seamlessReconnect(), settings.preventIPv6Leak()));
    m_currentRoutes = routes;
    return routes;
}

bool BlackHoleRouteManager::isNetworkGloballyProtected()
{
    return m_globalRoutes->isNetworkProtected();
}

// Calls the OS layer directly, so no startup progress is sent from here and no route object is
// involved.
void BlackHoleRouteManager::cleanUpBlackHoleRoutes(bool ipv4, bool ipv6)
{
    if (ipv4) {
        qDebug() << "Removing BlackHoleRoutes";
        m_os.removeProtectiveSimpleSplittedDefaultRoute();
    }
    if (ipv6) {
        qDebug() << "Removing IPv6 BlackHoleRoutes";
        m_os.removeProtectiveSimpleSplittedIPV6DefaultRoute();
    }
}
