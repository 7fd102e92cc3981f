/*
 * Fills a DNS list with the built-in presets before any other entry is added.
 */
#include "dnslist.h"

DnsList::DnsList()
    : QList<DnsListEntry>(presets())
{
}

DnsList::DnsList(const QList<DnsListEntry>& entries)
    : QList<DnsListEntry>(presets())
{
    // Nothing is checked for duplicates, so an entry equal to a preset appears twice.
    append(entries);
}

QList<DnsListEntry> DnsList::presets()
{
    // The final false marks each preset as not editable.
    const auto preset = [](const char* name, const char* dns1, const char* dns2) {
        return DnsListEntry(QString::fromLatin1(name), QHostAddress(QString::fromLatin1(dns1)),
                            QHostAddress(QString::fromLatin1(dns2)), false);
    };
    return {
        preset("Level3", "4.2.2.2", "4.2.2.3"),
        preset("Google", "8.8.8.8", "8.8.4.4"),
        preset("OpenDNS", "208.67.222.222", "208.67.220.220"),
        preset("Cloudflare", "1.1.1.1", "1.0.0.1"),
        preset("Quad9", "9.9.9.9", ""),
        preset("China DNS", "159.65.37.178", "142.93.66.45"),
    };
}
