#pragma once

#include <QList>
#include <QString>

// The world region of a country. Stored in the settings by its name, shown
// to the user by its display name.
class Region
{
public:
    enum RegionType : qint32 {
        ALL = 0,
        ASIA = 1,
        EUROPE = 2,
        NORTH_AMERICA = 3,
        SOUTH_AMERICA = 4,
        OCEANIA = 5,
        AFRICA = 6,
    };

    Region() = default;
    Region(RegionType type) : m_type(type) {}

    static Region getRegionAll() { return Region(ALL); }
    static Region getRegionAsia() { return Region(ASIA); }
    static Region getRegionEurope() { return Region(EUROPE); }
    static Region getRegionNorthAmerica() { return Region(NORTH_AMERICA); }
    static Region getRegionSouthAmerica() { return Region(SOUTH_AMERICA); }
    static Region getRegionOceania() { return Region(OCEANIA); }
    static Region getRegionAfrica() { return Region(AFRICA); }

    // The six regions other than ALL, in the order the server filter offers them.
    static QList<Region> getAllSpecificRegions();
    // Exact, case-sensitive match of a stored name; anything else is ALL.
    static Region fromName(const QString& name);

    RegionType getType() const { return m_type; }
    bool isFilterNeeded() const { return m_type != ALL; }
    QString getName() const;
    QString getDisplayName() const;

    bool operator==(const Region& other) const { return m_type == other.m_type; }
    bool operator!=(const Region& other) const { return m_type != other.m_type; }

private:
    RegionType m_type = ALL;
};
