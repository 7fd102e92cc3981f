#pragma once

#include "model/comboboxconfigcipher.h"
#include "model/region.h"
#include "model/serversitedetailslists.h"

#include <QList>
#include <QString>

class ConnectVia;
class QSettings;
class TunnelType;

// The group of server sites the server list is narrowed to, with what that
// group needs of the connect screen. A type outside the enumeration acts
// as ALL everywhere.
class GuiServerFilter
{
public:
    enum FilterType : int {
        ALL = 1,
        DEDICATED_IPS = 2,
        REGION = 3,
        STEALTH_SERVERS = 4,
        OBFUSCATED_TCP = 5,
        FAVORITE = 6,
    };

    GuiServerFilter();
    GuiServerFilter(FilterType type, Region region);

    // The filter box: the five plain filters, then one per specific region.
    static QList<GuiServerFilter> getAllFilters();

    QString getDisplayName() const;
    QList<ServerSiteDetails> filterServers(const ServerSiteDetailsLists& lists) const;
    // Obfuscated TCP keeps only the single obfuscated offers.
    QList<ComboBoxConfigCipher> filterCompatibleCiphers(const QList<ComboBoxConfigCipher>& ciphers) const;
    bool hasSpecificCompatibleTunnelType() const;
    // Only meaningful when hasSpecificCompatibleTunnelType() is true.
    const TunnelType* getSpecificCompatibleTunnelType() const;
    bool hasSpecificCompatibleConnectVia() const;
    const ConnectVia* getSpecificCompatibleConnectVia() const;
    bool useShadowSocks() const;

    // In the group "serversiteFilter" of the settings' current group.
    void writeTo(QSettings& settings) const;
    // Never fails: an unknown type gives the default filter with a warning.
    static GuiServerFilter readFrom(QSettings& settings);

    static const QString SERVER_SITE_FILTER_GROUP;
    static const QString FILTER_TYPE_KEY;
    static const QString FILTER_REGION_KEY;

    FilterType type;
    // Meaningful for REGION only; all regions for every other type.
    Region region;
};
