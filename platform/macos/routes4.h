#pragma once

#include "platform/macos/route4entry.h"

#include <QList>
#include <QString>

#include <exception>

class Routes4Exception : public std::exception
{
public:
    Routes4Exception(const QString& where, const QString& info);
    QString toString() const { return m_message; }

private:
    QString m_message;
};

// A list of routes in kernel order, filtered in place. Each list is a copy
// of its own: filtering one changes no other.
class Routes4
{
public:
    explicit Routes4(const QList<Route4Entry>& routes);

    void removeDefaultRoutes();
    void removeBlackholeRoutes();
    void removeRoutesToVPN();
    void removeClonedRoutes();
    void retainDefaultRoutes();
    void retainLoopbackRoutes();
    void retainRoutesToVPN();

    bool hasDefaultRoute() const;
    void sortByMetric();
    // Throws Routes4Exception when the list is empty.
    Route4Entry getFirstRoute() const;
    QList<Route4Entry> getAllRoutes() const { return m_routes; }

private:
    QList<Route4Entry> m_routes;
};
