/*
 * Builds the country table once during static initialisation and answers lookups by code or name
 * from it. The placeholder and pseudo countries are created first, init puts the pseudo ones ahead
 * of the real countries, and m_countryCodes holds the result. findByIsoCode searches that list and
 * adds an entry for a text it cannot place, so the table can grow while the program runs.
 * countryCodes returns a sorted copy that does not follow later growth. Static initialisers in
 * other files cannot count on the table being filled yet.
 */
#include "countrycode.h"

#include <algorithm>

namespace {
QString flagPath(const QString& isoAlpha2Code, const char* extension)
{
    // The unknown country has no flag of its own: it shows the placeholder.
    const QString code = isoAlpha2Code == QLatin1String("??") ? QStringLiteral("_a") : isoAlpha2Code.toLower();
    return QStringLiteral(":/images/flag_%1.%2").arg(code, QLatin1String(extension));
}
} // namespace

// Definition order is initialisation order: the pseudo countries exist
// before the table that lists them.
CountryCode* const CountryCode::DummyCountryCode =
    new CountryCode(QStringLiteral("??"), QStringLiteral("???"), QStringLiteral("---"), 0, 0, Region::ALL);
// The leading underscore keeps this code apart from real ISO codes, which consist of letters.
// Lower-cased it becomes "_a", so this entry shows the same flag as the placeholder.
CountryCode* const CountryCode::DedicatedIpCountryCode =
    new CountryCode(QStringLiteral("_A"), QStringLiteral("__A"), QStringLiteral("Dedicated IP"), 0, 0, Region::ALL);
CountryCode* const CountryCode::PortForwardIpCountryCode =
    new CountryCode(QStringLiteral("_B"), QStringLiteral("__B"), QStringLiteral("Port Forward IP"), 0, 0, Region::ALL);
CountryCode* const CountryCode::RandomServerCountryCode =
    new CountryCode(QStringLiteral("_C"), QStringLiteral("__C"), QStringLiteral("Random Server"), 0, 0, Region::ALL);
// The placeholder is not in this list, so countryCodes never offers it; findByIsoCode returns it
// for an empty text.
QList<CountryCode*> CountryCode::m_countryCodes = CountryCode::init();

// Codes are raised to upper case here because matchesIsoCode raises only the searched text. The
// flag paths can take the code as given, since flagPath lowers it itself.
CountryCode::CountryCode(const QString& isoAlpha2Code, const QString& isoAlpha3Code, const QString& countryName,
                         double latitude, double longitude, const Region& region)
    : m_isoAlpha2Code(isoAlpha2Code.toUpper())
    , m_isoAlpha3Code(isoAlpha3Code.toUpper())
    , m_flag(flagPath(isoAlpha2Code, "png"))
    , m_flagSvg(flagPath(isoAlpha2Code, "svg"))
    , m_countryName(countryName)
    , m_location(latitude, longitude, isoAlpha2Code)
    , m_region(region)
{
}

// Uses the same codes and flag as DummyCountryCode but keeps the searched text as the name, so the
// text is not lost. The location stays default-constructed, as no coordinates are known.
CountryCode::CountryCode(const QString& countryName)
    : m_isoAlpha2Code(QStringLiteral("??"))
    , m_isoAlpha3Code(QStringLiteral("???"))
    , m_flag(QStringLiteral(":/images/flag__a.png"))
    , m_flagSvg(QStringLiteral(":/images/flag__a.svg"))
    , m_countryName(countryName)
    , m_region(Region::ALL)
{
}

// Allocates a new object for each row on every call, while the pseudo countries are shared. A
// second call would give countries whose pointers differ from those in m_countryCodes, so pointer
// comparison works only between entries taken from the table.
QList<CountryCode*> CountryCode::init()
{
    struct Row {
        const char* alpha2;
        const char* alpha3;
        const char* name;
        double latitude;
        double longitude;
        Region::RegionType region;
    };
    // For findByIsoCode the row order matters only if two rows share a code or a name, because the
    // first match wins.
    static const Row rows[] = {
        {"BR", "BRA", "Brazil", -15.783333, -47.866667, Region::SOUTH_AMERICA},
        {"CA", "CAN", "Canada", 45.4, -75.666667, Region::NORTH_AMERICA},
        {"CZ", "CZE", "Czech Republic", 50.083333, 14.466667, Region::EUROPE},
        {"EG", "EGY", "Egypt", 30.033333, 31.216667, Region::AFRICA},
        {"FI", "FIN", "Finland", 60.166667, 24.933333, Region::EUROPE},
        {"FR", "FRA", "France", 48.856667, 2.3508, Region::EUROPE},
        {"DE", "DEU", "Germany", 52.516667, 13.383333, Region::EUROPE},
        {"HK", "HKG", "Hong Kong", 22.3, 114.2, Region::ASIA},
        {"IS", "ISL", "Iceland", 64.133333, -21.933333, Region::EUROPE},
        {"IE", "IRL", "Ireland", 53.416667, -8, Region::EUROPE},
        {"IT", "ITA", "Italy", 41.9, 12.483333, Region::EUROPE},
        {"JP", "JPN", "Japan", 35.683333, 139.766667, Region::ASIA},
        {"MX", "MEX", "Mexico", 19.433333, -99.133333, Region::NORTH_AMERICA},
        {"MY", "MYS", "Malaysia", 2.5, 112.5, Region::ASIA},
        {"NL", "NLD", "Netherlands", 52.366667, 4.883333, Region::EUROPE},
        {"NZ", "NZL", "New Zealand", -41.283333, 174.45, Region::OCEANIA},
        {"NO", "NOR", "Norway", 59.933333, 10.683333, Region::EUROPE},
        {"PA", "PAN", "Panama", 8.966667, -79.533333, Region::NORTH_AMERICA},
        {"PL", "POL", "Poland", 52.216667, 21.033333, Region::EUROPE},
        // The server configuration names Romania "ROM".
        {"RO", "ROM", "Romania", 44.416667, 26.1, Region::EUROPE},
        {"RU", "RUS", "Russian Federation", 55.75, 37.616667, Region::ASIA},
        {"SG", "SGP", "Singapore", 1.283333, 103.833333, Region::ASIA},
        {"ES", "ESP", "Spain", 40.433333, -3.7, Region::EUROPE},
        {"SE", "SWE", "Sweden", 59.35, 18.066667, Region::EUROPE},
        {"CH", "CHE", "Switzerland", 46.95, 7.45, Region::EUROPE},
        {"TN", "TUN", "Tunisia", 36.833333, 10.15, Region::AFRICA},
        {"TR", "TUR", "Turkey", 39.916667, 32.833333, Region::ASIA},
        {"GB", "GBR", "United Kingdom", 51.5, -0.116667, Region::EUROPE},
        {"US", "USA", "United States", 38.883333, -77.016667, Region::NORTH_AMERICA},
        {"BE", "BEL", "Belgium", 50.85, 4.35, Region::EUROPE},
        {"DK", "DNK", "Denmark", 55.716667, 12.566667, Region::EUROPE},
        {"LU", "LUX", "Luxembourg", 49.6, 6.116667, Region::EUROPE},
        {"PT", "PRT", "Portugal", 38.766667, -9.15, Region::EUROPE},
        {"AU", "AUS", "Australia", -35.308, 149.1245, Region::OCEANIA},
        {"IN", "IND", "India", 28.613333, 77.208333, Region::ASIA},
        {"ID", "IDN", "Indonesia", -6.175, 106.828333, Region::ASIA},
        {"GR", "GRC", "Greece", 37.966667, 23.716667, Region::EUROPE},
        {"CN", "CHN", "China", 39.916667, 116.383333, Region::ASIA},
        {"CR", "CRI", "Costa Rica", 9.933333, -84.083333, Region::NORTH_AMERICA},
        {"KP", "PRK", "Korea, D.P.R.O.", 39.033333, 125.75, Region::ASIA},
        {"KR", "KOR", "Korea, Republic of", 37.55, 126.966667, Region::ASIA},
        {"ZA", "ZAF", "South Africa", -30, 25, Region::AFRICA},
        {"SA", "SAU", "Saudi Arabia", 24.65, 46.766667, Region::ASIA},
        {"VN", "VNM", "Vietnam", 21.033333, 105.85, Region::ASIA},
        {"LV", "LVA", "Latvia", 56.95, 24.1, Region::EUROPE},
        {"MD", "MDA", "Moldova", 47, 28.916667, Region::EUROPE},
        {"UA", "UKR", "Ukraine", 50.45, 30.5, Region::EUROPE},
        {"HU", "HUN", "Hungary", 47.433333, 19.25, Region::EUROPE},
        {"TH", "THA", "Thailand", 13.75, 100.483333, Region::ASIA},
        {"IL", "ISR", "Israel", 31.783333, 35.216667, Region::ASIA},
        {"IM", "IMN", "Isle of Man", 54.15, -4.483333, Region::EUROPE},
        {"CL", "CHL", "Chile", -33.433333, -70.666667, Region::SOUTH_AMERICA},
        {"AT", "AUT", "Austria", 48.2, 16.35, Region::EUROPE},
        {"BG", "BGR", "Bulgaria", 42.683333, 23.316667, Region::EUROPE},
        {"SK", "SVK", "Slovakia", 48.133333, 17.1, Region::EUROPE},
        {"AE", "ARE", "United Arab Emirates", 25.2645, 55.3117, Region::ASIA},
        {"TW", "TWN", "Taiwan", 25.0333, 121.6333, Region::ASIA},
        {"PH", "PHL", "Philippines", 14.5833, 120.9667, Region::ASIA},
        {"SI", "SVN", "Slovenia", 46.0556, 14.5083, Region::EUROPE},
        {"CY", "CYP", "Cyprus", 35.1667, 33.3667, Region::EUROPE},
        {"BY", "BLR", "Belarus", 53.916667, 27.55, Region::EUROPE},
        {"RS", "SRB", "Serbia", 44.0165, 21.0059, Region::EUROPE},
        {"BH", "BHR", "Bahrain", 26.225, 50.5775, Region::ASIA},
        {"AR", "ARG", "Argentina", -34.603333, -58.381667, Region::SOUTH_AMERICA},
        {"BD", "BGD", "Bangladesh", 23.763889, 90.388889, Region::ASIA},
    };

    QList<CountryCode*> table{DedicatedIpCountryCode, PortForwardIpCountryCode, RandomServerCountryCode};
    for (const Row& row : rows) {
        // Names are decoded as UTF-8, so a row may use letters outside ASCII; the codes are plain
        // ASCII, for which Latin-1 is enough.
        table.append(new CountryCode(QString::fromLatin1(row.alpha2), QString::fromLatin1(row.alpha3),
                                     QString::fromUtf8(row.name), row.latitude, row.longitude, row.region));
    }
    return table;
}

CountryCode* CountryCode::findByIsoCode(const QString& text)
{
    // Without this test an empty text would match nothing and append a nameless entry to the
    // table.
    if (text.isEmpty()) {
        return DummyCountryCode;
    }
    // Codes are tried over the whole table before any name, so a code match wins wherever it
    // stands. For example, "de" is raised to "DE" and finds Germany in this pass. std::as_const
    // keeps the loop from detaching the list when a copy shares its data.
    for (CountryCode* entry : std::as_const(m_countryCodes)) {
        if (entry->matchesIsoCode(text)) {
            return entry;
        }
    }
    // Names must match in case too: "Germany" is found here, but "germany" falls through and gets
    // an entry of its own.
    for (CountryCode* entry : std::as_const(m_countryCodes)) {
        if (entry->m_countryName == text) {
            return entry;
        }
    }
    // Remembered, so the same text finds this entry by name next time.
    auto* unknown = new CountryCode(text);
    // Appending may move the list's storage, but the entries are separate heap objects, so
    // pointers handed out earlier stay valid.
    m_countryCodes.append(unknown);
    return unknown;
}

// Includes the pseudo countries and the entries added for unknown texts, so a caller that wants
// only real countries has to filter.
QList<CountryCode*> CountryCode::countryCodes()
{
    // The copy shares its data until the sort asks for mutable iterators; it then detaches, and
    // m_countryCodes keeps its own order.
    QList<CountryCode*> sorted = m_countryCodes;
    std::sort(sorted.begin(), sorted.end(), cmpCountryCodesByName);
    return sorted;
}

// Compares by character code, not by locale, so capitals come before small letters. Pseudo
// countries fall in among the others: "Dedicated IP" lands between "Czech Republic" and "Denmark".
// Neither pointer may be null.
bool CountryCode::cmpCountryCodesByName(const CountryCode* a, const CountryCode* b)
{
    return a->m_countryName < b->m_countryName;
}

// The stored codes are already upper case, so raising the text is enough: "usa" becomes "USA" and
// equals the alpha-3 code. Only a whole code matches; "U" finds nothing.
bool CountryCode::matchesIsoCode(const QString& text) const
{
    const QString upper = text.toUpper();
    return upper == m_isoAlpha3Code || upper == m_isoAlpha2Code;
}
