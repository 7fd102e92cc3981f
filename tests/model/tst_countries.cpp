/*
 * Checks the country table, the region names and the geographic positions against fixed
 * expectations, using Qt Test. The country table is shared by the whole process and grows when an
 * unknown text is looked up, so the tests run in declaration order and the one that counts a fresh
 * table comes first. Each function ending in _data fills a table of rows, and the function of the
 * same name without that suffix then runs once per row. Entries are compared as pointers, which
 * shows that different lookups reach the same object and not just an equal one.
 */
#include "support/testsupport.h"

#include "model/countrycode.h"
#include "model/geolocation.h"
#include "model/region.h"

#include <QSettings>

#include <cmath>

// Qt Test finds the test functions through the meta-object, so they have to stay private slots in
// a class with Q_OBJECT. A function moved to another section would silently stop running.
class TestCountries : public QObject
{
    Q_OBJECT

private slots:
    // Runs first: later tests append entries for unknown texts.
    void freshTableSortedByName()
    {
        // The 68 entries are the 65 countries listed in everyCountry_data plus three pseudo
        // countries: dedicated IP, port forward IP and random server. Adding a country means
        // changing both counts here and adding a row there.
        const QList<CountryCode*> sorted = CountryCode::countryCodes();
        QCOMPARE(sorted.size(), 68);
        QCOMPARE(sorted.first()->getCountryName(), QStringLiteral("Argentina"));
        // The dummy entry stands for "no country" and is kept out of the list, while the pseudo
        // countries are listed like real ones.
        QVERIFY(!sorted.contains(CountryCode::DummyCountryCode));
        QVERIFY(sorted.contains(CountryCode::DedicatedIpCountryCode));
        QVERIFY(sorted.contains(CountryCode::RandomServerCountryCode));
        // The strict comparison also rules out two entries with the same name. QString compares by
        // character code here, so the order is case-sensitive and not locale-aware.
        for (int i = 1; i < sorted.size(); ++i) {
            QVERIFY2(sorted.at(i - 1)->getCountryName() < sorted.at(i)->getCountryName(),
                     qPrintable(sorted.at(i)->getCountryName()));
        }
        // Asking for initialisation again once the table is filled must not add the entries a
        // second time.
        QCOMPARE(CountryCode::init().size(), 68);
    }

    // Regions are passed as int because the column type and the streamed value must match exactly,
    // and int needs no meta-type registration. String literals are stored as QString by Qt Test.
    void regionNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("region");
        QTest::addColumn<QString>("displayName");
        QTest::newRow("all") << "all" << int(Region::ALL) << "All";
        QTest::newRow("asia") << "asia" << int(Region::ASIA) << "Asia";
        QTest::newRow("europe") << "europe" << int(Region::EUROPE) << "Europe";
        QTest::newRow("north-america") << "north-america" << int(Region::NORTH_AMERICA) << "North America";
        QTest::newRow("south-america") << "south-america" << int(Region::SOUTH_AMERICA) << "South America";
        QTest::newRow("oceania") << "oceania" << int(Region::OCEANIA) << "Oceania";
        QTest::newRow("africa") << "africa" << int(Region::AFRICA) << "Africa";
    }

    // Makes the round trip from text to region and back to the same text. Only "all" switches
    // filtering off: "asia" gives ASIA and needs a filter, "all" gives ALL and needs none.
    void regionNames()
    {
        QFETCH(QString, name);
        QFETCH(int, region);
        QFETCH(QString, displayName);
        const Region fromName = Region::fromName(name);
        QCOMPARE(int(fromName.getType()), region);
        QCOMPARE(fromName.getName(), name);
        QCOMPARE(fromName.getDisplayName(), displayName);
        QCOMPARE(fromName.isFilterNeeded(), region != Region::ALL);
    }

    // Unrecognised text falls back to the region that covers everything, so a bad name leads to no
    // filtering and not to an empty result.
    void regionFallbacks()
    {
        // Display names, other cases and the empty text are not names.
        QCOMPARE(Region::fromName(QStringLiteral("Asia")), Region::getRegionAll());
        QCOMPARE(Region::fromName(QStringLiteral("EUROPE")), Region::getRegionAll());
        QVERIFY(!Region::fromName(QString()).isFilterNeeded());
        // A type value without a name of its own must still give placeholder texts when asked for
        // its name or display name.
        QCOMPARE(Region(static_cast<Region::RegionType>(9)).getName(), QStringLiteral("unknown"));
        QCOMPARE(Region(static_cast<Region::RegionType>(9)).getDisplayName(), QStringLiteral("Invalid name"));

        // The specific regions are the seven named ones without "all", which leaves six. Only the
        // two ends of the order are pinned here, Asia first and Africa last.
        const QList<Region> specific = Region::getAllSpecificRegions();
        QCOMPARE(specific.size(), 6);
        QVERIFY(!specific.contains(Region::getRegionAll()));
        QCOMPARE(specific.first(), Region::getRegionAsia());
        QCOMPARE(specific.last(), Region::getRegionAfrica());
    }

    // One row per real country, tagged with its two-letter code. South and west are negative, as
    // for Brazil. No row uses Region::ALL, so each country belongs to exactly one specific region,
    // and Central American countries such as Panama count as North America.
    void everyCountry_data()
    {
        QTest::addColumn<QString>("alpha2");
        QTest::addColumn<QString>("alpha3");
        QTest::addColumn<QString>("name");
        // Coordinates must be written as double literals: Qt Test checks the type of each streamed
        // value, so -8 in place of -8.0 would abort the run.
        QTest::addColumn<double>("latitude");
        QTest::addColumn<double>("longitude");
        QTest::addColumn<int>("region");
        QTest::newRow("BR") << "BR" << "BRA" << "Brazil" << -15.783333 << -47.866667 << int(Region::SOUTH_AMERICA);
        QTest::newRow("CA") << "CA" << "CAN" << "Canada" << 45.4 << -75.666667 << int(Region::NORTH_AMERICA);
        QTest::newRow("CZ") << "CZ" << "CZE" << "Czech Republic" << 50.083333 << 14.466667 << int(Region::EUROPE);
        QTest::newRow("EG") << "EG" << "EGY" << "Egypt" << 30.033333 << 31.216667 << int(Region::AFRICA);
        QTest::newRow("FI") << "FI" << "FIN" << "Finland" << 60.166667 << 24.933333 << int(Region::EUROPE);
        QTest::newRow("FR") << "FR" << "FRA" << "France" << 48.856667 << 2.3508 << int(Region::EUROPE);
        QTest::newRow("DE") << "DE" << "DEU" << "Germany" << 52.516667 << 13.383333 << int(Region::EUROPE);
        QTest::newRow("HK") << "HK" << "HKG" << "Hong Kong" << 22.3 << 114.2 << int(Region::ASIA);
        QTest::newRow("IS") << "IS" << "ISL" << "Iceland" << 64.133333 << -21.933333 << int(Region::EUROPE);
        QTest::newRow("IE") << "IE" << "IRL" << "Ireland" << 53.416667 << -8.0 << int(Region::EUROPE);
        QTest::newRow("IT") << "IT" << "ITA" << "Italy" << 41.9 << 12.483333 << int(Region::EUROPE);
        QTest::newRow("JP") << "JP" << "JPN" << "Japan" << 35.683333 << 139.766667 << int(Region::ASIA);
        QTest::newRow("MX") << "MX" << "MEX" << "Mexico" << 19.433333 << -99.133333 << int(Region::NORTH_AMERICA);
        QTest::newRow("MY") << "MY" << "MYS" << "Malaysia" << 2.5 << 112.5 << int(Region::ASIA);
        QTest::newRow("NL") << "NL" << "NLD" << "Netherlands" << 52.366667 << 4.883333 << int(Region::EUROPE);
        QTest::newRow("NZ") << "NZ" << "NZL" << "New Zealand" << -41.283333 << 174.45 << int(Region::OCEANIA);
        QTest::newRow("NO") << "NO" << "NOR" << "Norway" << 59.933333 << 10.683333 << int(Region::EUROPE);
        QTest::newRow("PA") << "PA" << "PAN" << "Panama" << 8.966667 << -79.533333 << int(Region::NORTH_AMERICA);
        QTest::newRow("PL") << "PL" << "POL" << "Poland" << 52.216667 << 21.033333 << int(Region::EUROPE);
        QTest::newRow("RO") << "RO" << "ROM" << "Romania" << 44.416667 << 26.1 << int(Region::EUROPE);
        QTest::newRow("RU") << "RU" << "RUS" << "Russian Federation" << 55.75 << 37.616667 << int(Region::ASIA);
        QTest::newRow("SG") << "SG" << "SGP" << "Singapore" << 1.283333 << 103.833333 << int(Region::ASIA);
        QTest::newRow("ES") << "ES" << "ESP" << "Spain" << 40.433333 << -3.7 << int(Region::EUROPE);
        QTest::newRow("SE") << "SE" << "SWE" << "Sweden" << 59.35 << 18.066667 << int(Region::EUROPE);
        QTest::newRow("CH") << "CH" << "CHE" << "Switzerland" << 46.95 << 7.45 << int(Region::EUROPE);
        QTest::newRow("TN") << "TN" << "TUN" << "Tunisia" << 36.833333 << 10.15 << int(Region::AFRICA);
        QTest::newRow("TR") << "TR" << "TUR" << "Turkey" << 39.916667 << 32.833333 << int(Region::ASIA);
        QTest::newRow("GB") << "GB" << "GBR" << "United Kingdom" << 51.5 << -0.116667 << int(Region::EUROPE);
        QTest::newRow("US") << "US" << "USA" << "United States" << 38.883333 << -77.016667 << int(Region::NORTH_AMERICA);
        QTest::newRow("BE") << "BE" << "BEL" << "Belgium" << 50.85 << 4.35 << int(Region::EUROPE);
        QTest::newRow("DK") << "DK" << "DNK" << "Denmark" << 55.716667 << 12.566667 << int(Region::EUROPE);
        QTest::newRow("LU") << "LU" << "LUX" << "Luxembourg" << 49.6 << 6.116667 << int(Region::EUROPE);
        QTest::newRow("PT") << "PT" << "PRT" << "Portugal" << 38.766667 << -9.15 << int(Region::EUROPE);
        QTest::newRow("AU") << "AU" << "AUS" << "Australia" << -35.308 << 149.1245 << int(Region::OCEANIA);
        QTest::newRow("IN") << "IN" << "IND" << "India" << 28.613333 << 77.208333 << int(Region::ASIA);
        QTest::newRow("ID") << "ID" << "IDN" << "Indonesia" << -6.175 << 106.828333 << int(Region::ASIA);
        QTest::newRow("GR") << "GR" << "GRC" << "Greece" << 37.966667 << 23.716667 << int(Region::EUROPE);
        QTest::newRow("CN") << "CN" << "CHN" << "China" << 39.916667 << 116.383333 << int(Region::ASIA);
        QTest::newRow("CR") << "CR" << "CRI" << "Costa Rica" << 9.933333 << -84.083333 << int(Region::NORTH_AMERICA);
        // Names are matched verbatim, including the commas and full stops, so this spelling has to
        // equal the one in the country table.
        QTest::newRow("KP") << "KP" << "PRK" << "Korea, D.P.R.O." << 39.033333 << 125.75 << int(Region::ASIA);
        QTest::newRow("KR") << "KR" << "KOR" << "Korea, Republic of" << 37.55 << 126.966667 << int(Region::ASIA);
        QTest::newRow("ZA") << "ZA" << "ZAF" << "South Africa" << -30.0 << 25.0 << int(Region::AFRICA);
        QTest::newRow("SA") << "SA" << "SAU" << "Saudi Arabia" << 24.65 << 46.766667 << int(Region::ASIA);
        QTest::newRow("VN") << "VN" << "VNM" << "Vietnam" << 21.033333 << 105.85 << int(Region::ASIA);
        QTest::newRow("LV") << "LV" << "LVA" << "Latvia" << 56.95 << 24.1 << int(Region::EUROPE);
        QTest::newRow("MD") << "MD" << "MDA" << "Moldova" << 47.0 << 28.916667 << int(Region::EUROPE);
        QTest::newRow("UA") << "UA" << "UKR" << "Ukraine" << 50.45 << 30.5 << int(Region::EUROPE);
        QTest::newRow("HU") << "HU" << "HUN" << "Hungary" << 47.433333 << 19.25 << int(Region::EUROPE);
        QTest::newRow("TH") << "TH" << "THA" << "Thailand" << 13.75 << 100.483333 << int(Region::ASIA);
        QTest::newRow("IL") << "IL" << "ISR" << "Israel" << 31.783333 << 35.216667 << int(Region::ASIA);
        QTest::newRow("IM") << "IM" << "IMN" << "Isle of Man" << 54.15 << -4.483333 << int(Region::EUROPE);
        QTest::newRow("CL") << "CL" << "CHL" << "Chile" << -33.433333 << -70.666667 << int(Region::SOUTH_AMERICA);
        QTest::newRow("AT") << "AT" << "AUT" << "Austria" << 48.2 << 16.35 << int(Region::EUROPE);
        QTest::newRow("BG") << "BG" << "BGR" << "Bulgaria" << 42.683333 << 23.316667 << int(Region::EUROPE);
        QTest::newRow("SK") << "SK" << "SVK" << "Slovakia" << 48.133333 << 17.1 << int(Region::EUROPE);
        QTest::newRow("AE") << "AE" << "ARE" << "United Arab Emirates" << 25.2645 << 55.3117 << int(Region::ASIA);
        QTest::newRow("TW") << "TW" << "TWN" << "Taiwan" << 25.0333 << 121.6333 << int(Region::ASIA);
        QTest::newRow("PH") << "PH" << "PHL" << "Philippines" << 14.5833 << 120.9667 << int(Region::ASIA);
        QTest::newRow("SI") << "SI" << "SVN" << "Slovenia" << 46.0556 << 14.5083 << int(Region::EUROPE);
        QTest::newRow("CY") << "CY" << "CYP" << "Cyprus" << 35.1667 << 33.3667 << int(Region::EUROPE);
        QTest::newRow("BY") << "BY" << "BLR" << "Belarus" << 53.916667 << 27.55 << int(Region::EUROPE);
        QTest::newRow("RS") << "RS" << "SRB" << "Serbia" << 44.0165 << 21.0059 << int(Region::EUROPE);
        QTest::newRow("BH") << "BH" << "BHR" << "Bahrain" << 26.225 << 50.5775 << int(Region::ASIA);
        QTest::newRow("AR") << "AR" << "ARG" << "Argentina" << -34.603333 << -58.381667 << int(Region::SOUTH_AMERICA);
        QTest::newRow("BD") << "BD" << "BGD" << "Bangladesh" << 23.763889 << 90.388889 << int(Region::ASIA);
    }

    // Every country is found by either code in any case and by its name,
    // and carries its flags, capital and region.
    void everyCountry()
    {
        QFETCH(QString, alpha2);
        QFETCH(QString, alpha3);
        QFETCH(QString, name);
        QFETCH(double, latitude);
        QFETCH(double, longitude);
        QFETCH(int, region);

        // No null check is needed, because an unknown code yields a new entry named after the
        // text. A missing country therefore fails at the name comparison below instead of
        // crashing.
        CountryCode* entry = CountryCode::findByIsoCode(alpha3);
        QCOMPARE(entry->getCountryName(), name);
        QCOMPARE(CountryCode::findByIsoCode(alpha2), entry);
        QCOMPARE(CountryCode::findByIsoCode(alpha2.toLower()), entry);
        QCOMPARE(CountryCode::findByIsoCode(alpha3.toLower()), entry);
        QCOMPARE(CountryCode::findByIsoCode(name), entry);
        QCOMPARE(entry->getIsoAlpha3Code(), alpha3);
        // The flag path is built from the lower-case two-letter code: "BR" gives
        // :/images/flag_br.png, and the same stem with .svg for the vector image.
        QCOMPARE(entry->getFlag(), QStringLiteral(":/images/flag_%1.png").arg(alpha2.toLower()));
        QCOMPARE(entry->getFlagSvg(), QStringLiteral(":/images/flag_%1.svg").arg(alpha2.toLower()));
        // QCOMPARE compares doubles with a small relative tolerance, so rounding in the last
        // digits does not fail the test.
        QCOMPARE(entry->getLocation().getLatitude(), latitude);
        QCOMPARE(entry->getLocation().getLongitude(), longitude);
        // The location carries the two-letter code, not the three-letter one used for the first
        // lookup.
        QCOMPARE(entry->getLocation().getCountryCode(), alpha2);
        QCOMPARE(int(entry->getRegion().getType()), region);
    }

    // Pseudo countries have codes that start with underscores and are found by the long or the
    // short form, in either case, just like real countries.
    void pseudoCountries()
    {
        CountryCode* dedicated = CountryCode::findByIsoCode(QStringLiteral("__A"));
        QCOMPARE(dedicated, CountryCode::DedicatedIpCountryCode);
        QCOMPARE(CountryCode::findByIsoCode(QStringLiteral("_a")), dedicated);
        QCOMPARE(dedicated->getCountryName(), QStringLiteral("Dedicated IP"));
        // The double underscore is no slip: one belongs to the file name pattern, the other to the
        // code "_a".
        QCOMPARE(dedicated->getFlag(), QStringLiteral(":/images/flag__a.png"));
        QCOMPARE(CountryCode::findByIsoCode(QStringLiteral("__B")), CountryCode::PortForwardIpCountryCode);
        QCOMPARE(CountryCode::PortForwardIpCountryCode->getCountryName(), QStringLiteral("Port Forward IP"));
        QCOMPARE(CountryCode::findByIsoCode(QStringLiteral("_c")), CountryCode::RandomServerCountryCode);
        QCOMPARE(CountryCode::RandomServerCountryCode->getCountryName(), QStringLiteral("Random Server"));

        // Empty text returns the shared dummy entry, unlike other unknown text, which gets an
        // entry of its own.
        CountryCode* dummy = CountryCode::findByIsoCode(QString());
        QCOMPARE(dummy, CountryCode::DummyCountryCode);
        QCOMPARE(dummy->getIsoAlpha3Code(), QStringLiteral("???"));
        QCOMPARE(dummy->getCountryName(), QStringLiteral("---"));
        QCOMPARE(dummy->getRegion(), Region::getRegionAll());
        QVERIFY(!dummy->getLocation().isValid());
    }

    void unknownTextsGetOneEntryEach()
    {
        // The size is measured here instead of assuming 68, so the check for one added entry does
        // not depend on what ran before.
        const int before = CountryCode::countryCodes().size();
        // Codes ignore case but names do not, so "romania" misses the real country and gets a new
        // entry that keeps the text as its name.
        CountryCode* lower = CountryCode::findByIsoCode(QStringLiteral("romania"));
        QVERIFY(lower != CountryCode::findByIsoCode(QStringLiteral("Romania")));
        QCOMPARE(lower->getCountryName(), QStringLiteral("romania"));
        QCOMPARE(lower->getIsoAlpha3Code(), QStringLiteral("???"));
        // An entry made from unknown text has no flag of its own and borrows the dedicated IP one.
        QCOMPARE(lower->getFlag(), QStringLiteral(":/images/flag__a.png"));
        QCOMPARE(lower->getRegion(), Region::getRegionAll());
        QVERIFY(!lower->getLocation().isValid());
        // Repeating the lookup must find the entry by its name. Otherwise the table would grow
        // with every call, and the size check below would fail.
        QCOMPARE(CountryCode::findByIsoCode(QStringLiteral("romania")), lower);
        // "???" now matches the code of the entry just added.
        QCOMPARE(CountryCode::findByIsoCode(QStringLiteral("???")), lower);

        const QList<CountryCode*> sorted = CountryCode::countryCodes();
        QCOMPARE(sorted.size(), before + 1);
        // Lower-case names sort after every capitalised one.
        QCOMPARE(sorted.last(), lower);
    }

    // GeoLocation is stored in the rows by value, so it must be copyable and known to Qt's
    // meta-type system. London and Paris come from the country table, so changed capital
    // coordinates there also affect these distances.
    void distances_data()
    {
        QTest::addColumn<GeoLocation>("from");
        QTest::addColumn<GeoLocation>("to");
        QTest::addColumn<double>("km");
        const GeoLocation london = CountryCode::findByIsoCode(QStringLiteral("GB"))->getLocation();
        const GeoLocation paris = CountryCode::findByIsoCode(QStringLiteral("FR"))->getLocation();
        QTest::newRow("to itself") << london << london << 0.0;
        // A diameter of 12742 km times pi gives a circumference of about 40030 km, and 90 degrees
        // of longitude is a quarter of that, about 10007.5 km. The distance is computed even
        // though isValid() rejects points with a zero coordinate.
        QTest::newRow("quarter of the equator") << GeoLocation(0, 0, QString()) << GeoLocation(0, 90, QString())
                                                << 12742 * 3.141592653589793 / 4;
        QTest::newRow("London to Paris") << london << paris << 342.0;
        // The reverse direction must give the same distance.
        QTest::newRow("Paris to London") << paris << london << 342.0;
    }

    void distances()
    {
        QFETCH(GeoLocation, from);
        QFETCH(GeoLocation, to);
        QFETCH(double, km);
        // The result may differ from the expected value by less than 1 km, so London to Paris
        // passes between 341 and 343 km. The message shows the computed distance.
        QVERIFY2(std::abs(from.distanceEarth(to) - km) < 1.0, qPrintable(QString::number(from.distanceEarth(to))));
    }

    void locationInSettings()
    {
        // Settings outlive the process, so a position stored by an earlier run would otherwise
        // spoil the check for an absent entry below.
        TestSupport::clearSettings();
        QSettings settings;
        // Reading a position that was never stored gives zero coordinates and an empty code.
        // Callers can tell this case by isValid() returning false.
        const GeoLocation empty = GeoLocation::readFrom(settings, QStringLiteral("here"));
        QCOMPARE(empty.getLatitude(), 0.0);
        QCOMPARE(empty.getLongitude(), 0.0);
        QVERIFY(empty.getCountryCode().isEmpty());
        QVERIFY(!empty.isValid());

        const GeoLocation berlin(52.516667, 13.383333, QStringLiteral("DEU"));
        berlin.writeTo(settings, QStringLiteral("here"));
        // The key is the given prefix followed by "-countrycode". Renaming it would lose the code
        // in settings already saved.
        QCOMPARE(settings.value(QStringLiteral("here-countrycode")).toString(), QStringLiteral("DEU"));
        const GeoLocation read = GeoLocation::readFrom(settings, QStringLiteral("here"));
        QCOMPARE(read, berlin);
        // Checked separately because equality ignores the country code. The three-letter text
        // comes back as given, without conversion to two letters.
        QCOMPARE(read.getCountryCode(), QStringLiteral("DEU"));
        QVERIFY(read.isValid());
    }

    // A zero in either coordinate counts as "not set", so even a point exactly on the equator or
    // the prime meridian is invalid. Negative values are fine, and no country in the table above
    // has a zero coordinate.
    void locationValidityAndEquality()
    {
        QVERIFY(!GeoLocation(0, 10, QString()).isValid());
        QVERIFY(!GeoLocation(10, 0, QString()).isValid());
        QVERIFY(GeoLocation(-10, -10, QString()).isValid());
        // The country code plays no part in equality.
        QCOMPARE(GeoLocation(1, 2, QStringLiteral("AT")), GeoLocation(1, 2, QStringLiteral("DE")));
        // A difference in just one coordinate is enough to make two locations unequal.
        QVERIFY(GeoLocation(1, 2, QString()) != GeoLocation(1, 2.5, QString()));
    }
};

// The class is defined in a .cpp file, so the moc output has to be included here, after the full
// class definition. Without it the meta-object code would be missing at link time.
HALVOREN_TEST_MAIN(TestCountries)
#include "tst_countries.moc"
