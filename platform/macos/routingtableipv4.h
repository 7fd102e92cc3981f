#pragma once

#include "platform/macos/route4entry.h"
#include "platform/macos/routes4.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstddef>
#include <exception>

class RoutingTableIPv4Exception : public std::exception
{
public:
    RoutingTableIPv4Exception(const QString& where, const QString& info);
    QString toString() const { return m_message; }

private:
    QString m_message;
};

// One snapshot of the kernel's IPv4 routing table, read without root and
// without running a program. Taken fresh for each use and never kept.
class RoutingTableIPv4
{
public:
    // Reads and parses the dump; throws RoutingTableIPv4Exception when the
    // table cannot be read in four attempts.
    RoutingTableIPv4();
    ~RoutingTableIPv4();

    Routes4 getRoutes() const;

    // The usable IPv4 routes of a dump, in dump order. Messages that are no
    // such route are skipped with a log line; a message that does not fit
    // in what is left of the dump ends the walk.
    static QList<Route4Entry> parseRouteDump(const QByteArray& dump);

    // Where dumps come from, with sysctl's contract (KernelRouteDump::read).
    // Tests put a reader of their own in its place; null restores the kernel.
    using DumpReader = int (*)(void* buffer, std::size_t* length);
    static void setDumpReader(DumpReader reader);

private:
    void getRouteTree();

    QByteArray m_dump;
    QList<Route4Entry> m_routes;
};
