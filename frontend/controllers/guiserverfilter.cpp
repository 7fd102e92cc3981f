#include "guiserverfilter.h"

#include "model/connectvia.h"
#include "model/tunneltype.h"

#include <QDebug>
#include <QSettings>

const QString GuiServerFilter::SERVER_SITE_FILTER_GROUP = QStringLiteral("serversiteFilter");
const QString GuiServerFilter::FILTER_TYPE_KEY = QStringLiteral("filterType");
const QString GuiServerFilter::FILTER_REGION_KEY = QStringLiteral("filterRegion");

namespace {
const QString ALL_NAME = QStringLiteral("all");
const QString DEDICATED_IPS_NAME = QStringLiteral("dedicated-ips");
const QString REGION_NAME = QStringLiteral("region");
const QString STEALTH_SERVERS_NAME = QStringLiteral("stealth-servers");
const QString OBFUSCATED_TCP_NAME = QStringLiteral("obfuscate");
const QString FAVORITE_NAME = QStringLiteral("favorite");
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
    QString typeName = ALL_NAME;
    switch (type) {
    case DEDICATED_IPS:
        typeName = DEDICATED_IPS_NAME;
        break;
    case REGION:
        typeName = REGION_NAME;
        break;
    case STEALTH_SERVERS:
        typeName = STEALTH_SERVERS_NAME;
        break;
    case OBFUSCATED_TCP:
        typeName = OBFUSCATED_TCP_NAME;
        break;
    case FAVORITE:
        typeName = FAVORITE_NAME;
        break;
    case ALL:
        break;
    }
    settings.beginGroup(SERVER_SITE_FILTER_GROUP);
    settings.setValue(FILTER_TYPE_KEY, typeName);
    if (type == REGION) {
        settings.setValue(FILTER_REGION_KEY, region.getName());
    }
    settings.endGroup();
}

GuiServerFilter GuiServerFilter::readFrom(QSettings& settings)
{
    settings.beginGroup(SERVER_SITE_FILTER_GROUP);
    const QString typeName = settings.value(FILTER_TYPE_KEY, ALL_NAME).toString();
    const QString regionName = settings.value(FILTER_REGION_KEY, ALL_NAME).toString();
    settings.endGroup();

    if (typeName == ALL_NAME) {
        return GuiServerFilter(ALL, Region::getRegionAll());
    }
    if (typeName == DEDICATED_IPS_NAME) {
        return GuiServerFilter(DEDICATED_IPS, Region::getRegionAll());
    }
    if (typeName == REGION_NAME) {
        return GuiServerFilter(REGION, Region::fromName(regionName));
    }
    if (typeName == STEALTH_SERVERS_NAME) {
        return GuiServerFilter(STEALTH_SERVERS, Region::getRegionAll());
    }
    if (typeName == OBFUSCATED_TCP_NAME) {
        return GuiServerFilter(OBFUSCATED_TCP, Region::getRegionAll());
    }
    if (typeName == FAVORITE_NAME) {
        return GuiServerFilter(FAVORITE, Region::getRegionAll());
    }
    qWarning().nospace() << "Unknown Server Filter found: " << typeName;
    return GuiServerFilter();
}
