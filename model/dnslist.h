#pragma once

#include "model/dnslistentry.h"

#include <QList>

// The DNS entries offered to the user: the six built-in presets, always
// first and in a fixed order, then the user's own entries.
class DnsList : public QList<DnsListEntry>
{
public:
    // The presets alone.
    DnsList();
    // The presets, then the given entries in their order.
    explicit DnsList(const QList<DnsListEntry>& entries);

    static QList<DnsListEntry> presets();
};

Q_DECLARE_METATYPE(DnsList)
