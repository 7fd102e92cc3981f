/*
 * Translates a region to its stored name and its display name, and a stored name back to a region.
 */
#include "region.h"

QList<Region> Region::getAllSpecificRegions()
{
    // Each enum value becomes a Region through the non-explicit constructor.
    return {ASIA, EUROPE, NORTH_AMERICA, SOUTH_AMERICA, OCEANIA, AFRICA};
}

Region Region::fromName(const QString& name)
{
    // Compares against getName, so the stored names are spelled in one place. A new region must be
    // added to this list too, or its name reads back as ALL. "europe" gives EUROPE, "Europe" gives
    // ALL.
    for (const Region region : {Region(ALL), Region(ASIA), Region(EUROPE), Region(NORTH_AMERICA),
                                Region(SOUTH_AMERICA), Region(OCEANIA), Region(AFRICA)}) {
        if (region.getName() == name) {
            return region;
        }
    }
    return Region(ALL);
}

QString Region::getName() const
{
    switch (m_type) {
    case ALL: return QStringLiteral("all");
    case ASIA: return QStringLiteral("asia");
    case EUROPE: return QStringLiteral("europe");
    case NORTH_AMERICA: return QStringLiteral("north-america");
    case SOUTH_AMERICA: return QStringLiteral("south-america");
    case OCEANIA: return QStringLiteral("oceania");
    case AFRICA: return QStringLiteral("africa");
    }
    // Reached only when m_type holds a number outside the enum; fromName turns this text into ALL.
    return QStringLiteral("unknown");
}

QString Region::getDisplayName() const
{
    switch (m_type) {
    case ALL: return QStringLiteral("All");
    case ASIA: return QStringLiteral("Asia");
    case EUROPE: return QStringLiteral("Europe");
    case NORTH_AMERICA: return QStringLiteral("North America");
    case SOUTH_AMERICA: return QStringLiteral("South America");
    case OCEANIA: return QStringLiteral("Oceania");
    case AFRICA: return QStringLiteral("Africa");
    }
    return QStringLiteral("Invalid name");
}
