/*
 * Narrows the server list to one group and says which tunnel type, connection protocol and ciphers
 * suit it. Each of these answers is derived from the type; the region counts only for REGION.
 * writeTo and readFrom keep the choice in the settings and share one name table, so a filter
 * written by one is recognised by the other.
 */
#include "guiserverfilter.h"

#include "model/connectvia.h"
#include "model/tunneltype.h"

#include <QDebug>
#include <QSettings>

const QString GuiServerFilter::SERVER_SITE_FILTER_GROUP = QStringLiteral("serversiteFilter");
const QString GuiServerFilter::FILTER_TYPE_KEY = QStringLiteral("filterType");
const QString GuiServerFilter::FILTER_REGION_KEY = QStringLiteral("filterRegion");

namespace {
// Serves as the stored name of ALL and as the default for a missing type or region entry.
const char* const ALL_NAME = "all";

// The stored names of the filter types, the one table for writing and reading.
struct StoredType {
    GuiServerFilter::FilterType type;
    const char* name;
};
// These names end up in users' settings: renaming one makes choices stored under it unreadable,
// and readFrom then falls back to the default filter. A new filter type needs a row here, or it is
// written as "all".
const StoredType STORED_TYPES[] = {
    {GuiServerFilter::ALL, ALL_NAME},
    {GuiServerFilter::DEDICATED_IPS, "dedicated-ips"},
    {GuiServerFilter::REGION, "region"},
    {GuiServerFilter::STEALTH_SERVERS, "stealth-servers"},
    {GuiServerFilter::OBFUSCATED_TCP, "obfuscate"},
    {GuiServerFilter::FAVORITE, "favorite"},
};
} // namespace

GuiServerFilter::GuiServerFilter()
    : type(ALL)
    , region(Region::getRegionAll())
{
}

GuiServerFilter::GuiServerFilter(FilterType filterType, Region filterRegion)
    : type(filterType)
    , region(filterRegion)
{
}

QList<GuiServerFilter> GuiServerFilter::getAllFilters()
{
    QList<GuiServerFilter> filters;
    // REGION is left out because it needs a specific region, which the next loop supplies. With
    // three specific regions the list has 5 + 3 = 8 entries.
    for (FilterType filterType : {ALL, DEDICATED_IPS, STEALTH_SERVERS, OBFUSCATED_TCP, FAVORITE}) {
        filters.append(GuiServerFilter(filterType, Region::getRegionAll()));
    }
    for (const Region& specific : Region::getAllSpecificRegions()) {
        filters.append(GuiServerFilter(REGION, specific));
    }
    return filters;
}

QString GuiServerFilter::getDisplayName() const
{
    switch (type) {
    case DEDICATED_IPS:
        return QStringLiteral("Dedicated IPs");
    case REGION:
        return region.getDisplayName();
    case STEALTH_SERVERS:
        return QStringLiteral("Stealth Servers");
    case OBFUSCATED_TCP:
        return QStringLiteral("ObsTCP");
    case FAVORITE:
        return QStringLiteral("Favorite");
    // ALL leaves the switch instead of returning, so it shares the last line with values outside
    // the enumeration. Without a default label, compilers can warn about an enumerator that has no
    // case.
    case ALL:
        break;
    }
    return QStringLiteral("All");
}

QList<ServerSiteDetails> GuiServerFilter::filterServers(const ServerSiteDetailsLists& lists) const
{
    switch (type) {
    case DEDICATED_IPS:
        return lists.filterDedicated();
    case REGION:
        return lists.filterRegion(region);
    case STEALTH_SERVERS:
        return lists.filterStealthServers();
    case OBFUSCATED_TCP:
        return lists.filterObfuscatedTcpServers();
    case FAVORITE:
        return lists.filterFavoriteServers();
    case ALL:
        break;
    }
    return lists.getAllServers();
}

QList<ComboBoxConfigCipher> GuiServerFilter::filterCompatibleCiphers(const QList<ComboBoxConfigCipher>& ciphers) const
{
    if (type != OBFUSCATED_TCP) {
        return ciphers;
    }
    QList<ComboBoxConfigCipher> compatible;
    for (const ComboBoxConfigCipher& cipher : ciphers) {
        if (cipher.isObsTCP()) {
            compatible.append(cipher);
        }
    }
    return compatible;
}

bool GuiServerFilter::hasSpecificCompatibleTunnelType() const
{
    return type == STEALTH_SERVERS || type == OBFUSCATED_TCP;
}

const TunnelType* GuiServerFilter::getSpecificCompatibleTunnelType() const
{
    return hasSpecificCompatibleTunnelType() ? TunnelType::OPENVPN243() : TunnelType::WIREGUARD();
}

bool GuiServerFilter::hasSpecificCompatibleConnectVia() const
{
    return type == STEALTH_SERVERS;
}

const ConnectVia* GuiServerFilter::getSpecificCompatibleConnectVia() const
{
    return type == STEALTH_SERVERS ? ConnectVia::TCP() : ConnectVia::UDP();
}

bool GuiServerFilter::useShadowSocks() const
{
    return type == STEALTH_SERVERS;
}

void GuiServerFilter::writeTo(QSettings& settings) const
{
    // A type outside the enumeration is stored as "all".
    QString typeName = QString::fromLatin1(ALL_NAME);
    for (const StoredType& stored : STORED_TYPES) {
        if (stored.type == type) {
            typeName = QString::fromLatin1(stored.name);
        }
    }
    settings.beginGroup(SERVER_SITE_FILTER_GROUP);
    settings.setValue(FILTER_TYPE_KEY, typeName);
    // Other types leave an earlier region entry in place. After REGION and then FAVORITE the old
    // region is still stored, but readFrom ignores it because the type is no longer REGION.
    if (type == REGION) {
        settings.setValue(FILTER_REGION_KEY, region.getName());
    }
    settings.endGroup();
}

GuiServerFilter GuiServerFilter::readFrom(QSettings& settings)
{
    settings.beginGroup(SERVER_SITE_FILTER_GROUP);
    const QString typeName = settings.value(FILTER_TYPE_KEY, QString::fromLatin1(ALL_NAME)).toString();
    const QString regionName = settings.value(FILTER_REGION_KEY, QString::fromLatin1(ALL_NAME)).toString();
    // Closed before the table search, so every return path leaves the caller's settings group as
    // it was.
    settings.endGroup();

    for (const StoredType& stored : STORED_TYPES) {
        if (typeName == QLatin1String(stored.name)) {
            return GuiServerFilter(stored.type,
                                   stored.type == REGION ? Region::fromName(regionName) : Region::getRegionAll());
        }
    }
    qWarning().nospace() << "Unknown Server Filter found: " << typeName;
    return GuiServerFilter();
}
