/*
 * Filters and orders a list of routes in place. Callers narrow the list with the remove and retain
 * methods, may sort it by metric, and then take the first route or all of them. Each filter works
 * on what the earlier ones left, so retaining two kinds that exclude each other, such as default
 * routes and routes to the VPN, leaves an empty list.
 */
#include "platform/macos/routes4.h"

#include <QDebug>

#include <algorithm>

Routes4Exception::Routes4Exception(const QString& where, const QString& info)
    : m_message(QStringLiteral("%1 failed. Info: %2").arg(where, info))
{
}

Routes4::Routes4(const QList<Route4Entry>& routes)
    : m_routes(routes)
{
    // Logs the list as it was handed in, before any filter has touched it.
    for (const Route4Entry& route : m_routes)
        qDebug().noquote() << route.toString();
}

void Routes4::removeDefaultRoutes()
{
    m_routes.removeIf([](const Route4Entry& route) { return route.isDefaultRoute(); });
}

void Routes4::removeBlackholeRoutes()
{
    m_routes.removeIf([](const Route4Entry& route) { return route.isBlackhole(); });
}

void Routes4::removeRoutesToVPN()
{
    m_routes.removeIf([](const Route4Entry& route) { return route.isRouteToVPN(); });
}

void Routes4::removeClonedRoutes()
{
    m_routes.removeIf([](const Route4Entry& route) { return route.isCloned(); });
}

void Routes4::retainDefaultRoutes()
{
    m_routes.removeIf([](const Route4Entry& route) { return !route.isDefaultRoute(); });
}

void Routes4::retainLoopbackRoutes()
{
    m_routes.removeIf([](const Route4Entry& route) { return !route.isLoopbackRoute(); });
}

void Routes4::retainRoutesToVPN()
{
    m_routes.removeIf([](const Route4Entry& route) { return !route.isRouteToVPN(); });
}

bool Routes4::hasDefaultRoute() const
{
    return std::any_of(m_routes.cbegin(), m_routes.cend(),
                       [](const Route4Entry& route) { return route.isDefaultRoute(); });
}

void Routes4::sortByMetric()
{
    // The sort is stable, so routes of equal metric keep their kernel order and getFirstRoute then
    // gives the earliest of the lowest metric.
    std::stable_sort(m_routes.begin(), m_routes.end(), &Route4Entry::metricLessThan);
}

Route4Entry Routes4::getFirstRoute() const
{
    // QList::first must not be called on an empty list, and filters can easily leave one.
    if (m_routes.isEmpty())
        throw Routes4Exception(QStringLiteral("Routes4::getFirstRoute"), QStringLiteral("The list is empty"));
    return m_routes.first();
}
