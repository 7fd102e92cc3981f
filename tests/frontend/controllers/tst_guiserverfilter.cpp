/*
 * Checks how a server filter picks sites, which tunnel type and transport it demands, which
 * ciphers it leaves on offer, and how it is written to and read from the settings. The data-driven
 * tests build one filter per row and run it through a fixed list of sites or a write-and-read
 * cycle. The stored form lives in a subgroup of "preferences", so each caller opens that group
 * before it calls writeTo or readFrom. The settings are shared by the whole process and are
 * cleared before each test and each data row.
 */
#include "support/testsupport.h"

#include "fixtures/serversiterecords.h"
#include "frontend/controllers/guiserverfilter.h"
#include "model/connectvia.h"
#include "model/openvpnconfigcipher.h"
#include "model/tunneltype.h"

#include <QSettings>

using ServerSiteRecords::site;

// QFETCH and addColumn carry the filter inside a QVariant, which needs the type declared at global
// scope before the first use below.
Q_DECLARE_METATYPE(GuiServerFilter)

namespace {
// Keeps the order of the list, so a comparison with expected ids also checks that filtering does
// not reorder the sites.
QStringList ids(const QList<ServerSiteDetails>& sites)
{
    QStringList result;
    for (const ServerSiteDetails& s : sites) {
        result.append(s.getId());
    }
    return result;
}

// An invalid QVariant means "leave this key as it is", not "remove it". storedForm relies on that
// to read back what writeTo has just stored.
GuiServerFilter readStored(const QVariant& type, const QVariant& region = QVariant())
{
    QSettings settings;
    settings.beginGroup(QStringLiteral("preferences/serversiteFilter"));
    if (type.isValid()) {
        settings.setValue(QStringLiteral("filterType"), type);
    }
    if (region.isValid()) {
        settings.setValue(QStringLiteral("filterRegion"), region);
    }
    // Groups nest, so without this the next beginGroup would lead to
    // preferences/serversiteFilter/preferences and readFrom would find nothing.
    settings.endGroup();
    settings.beginGroup(QStringLiteral("preferences"));
    return GuiServerFilter::readFrom(settings);
}

OpenVpnConfigCipher offer(int port, bool obfuscated)
{
    return OpenVpnConfigCipher(QStringLiteral("AES-256-GCM"), QStringLiteral("TCP"), port, QString(), QString(),
                               QString(), false, QString(), QString(), 0, obfuscated);
}
} // namespace

class TestGuiServerFilter : public QObject
{
    Q_OBJECT

private slots:
    void init() { TestSupport::clearSettings(); }

    void theFilterBox()
    {
        // The list order is checked as well as the names: five general filters at indexes 0 to 4,
        // then six regions at 5 to 10.
        const QList<GuiServerFilter> filters = GuiServerFilter::getAllFilters();
        QStringList names;
        for (const GuiServerFilter& filter : filters) {
            names.append(filter.getDisplayName());
        }
        QCOMPARE(names, (QStringList{QStringLiteral("All"), QStringLiteral("Dedicated IPs"),
                                     QStringLiteral("Stealth Servers"), QStringLiteral("ObsTCP"),
                                     QStringLiteral("Favorite"), QStringLiteral("Asia"), QStringLiteral("Europe"),
                                     QStringLiteral("North America"), QStringLiteral("South America"),
                                     QStringLiteral("Oceania"), QStringLiteral("Africa")}));
        // The general filters do not narrow by region, so each must carry the "all" region.
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(filters.at(i).region, Region::getRegionAll());
        }
        QCOMPARE(filters.at(5).type, GuiServerFilter::REGION);
        QCOMPARE(filters.at(10).region, Region::getRegionAfrica());
        // A filter built without arguments lets everything through. Its type and its region must
        // both say so, because readers fall back to the same pair.
        const GuiServerFilter byDefault;
        QCOMPARE(byDefault.type, GuiServerFilter::ALL);
        QCOMPARE(byDefault.region, Region::getRegionAll());
    }

    // An empty tunnelType or connectVia means the filter makes no such demand. The test then
    // expects the has... query to be false and the getter to give its default.
    void filtersAndWhatTheyNeed_data()
    {
        QTest::addColumn<GuiServerFilter>("filter");
        QTest::addColumn<QStringList>("passing");
        QTest::addColumn<QString>("tunnelType");
        QTest::addColumn<QString>("connectVia");
        const QStringList all{QStringLiteral("DEU-Berlin"), QStringLiteral("JPN-Tokyo"),
                              QStringLiteral("USA-198.51.100.4"), QStringLiteral("BRA-Rio"),
                              QStringLiteral("FRA-Paris")};
        QTest::newRow("all") << GuiServerFilter() << all << QString() << QString();
        QTest::newRow("dedicated") << GuiServerFilter(GuiServerFilter::DEDICATED_IPS, Region())
                                   << QStringList{QStringLiteral("USA-198.51.100.4")} << QString() << QString();
        QTest::newRow("Europe") << GuiServerFilter(GuiServerFilter::REGION, Region::getRegionEurope())
                                << QStringList{QStringLiteral("DEU-Berlin"), QStringLiteral("FRA-Paris")} << QString()
                                << QString();
        // A region filter set to the "all" region passes every site, the same as no filter.
        QTest::newRow("region all") << GuiServerFilter(GuiServerFilter::REGION, Region::getRegionAll()) << all
                                    << QString() << QString();
        // Stealth is the one row that demands both a tunnel type and a transport: OpenVPN over
        // TCP.
        QTest::newRow("stealth") << GuiServerFilter(GuiServerFilter::STEALTH_SERVERS, Region())
                                 << QStringList{QStringLiteral("JPN-Tokyo")} << QStringLiteral("OpenVPN")
                                 << QStringLiteral("TCP");
        QTest::newRow("obfuscated") << GuiServerFilter(GuiServerFilter::OBFUSCATED_TCP, Region())
                                    << QStringList{QStringLiteral("BRA-Rio")} << QStringLiteral("OpenVPN")
                                    << QString();
        QTest::newRow("favourites") << GuiServerFilter(GuiServerFilter::FAVORITE, Region())
                                    << QStringList{QStringLiteral("FRA-Paris")} << QString() << QString();
        // 9 is no filter type. Such a value must act like "all" and not hide every site.
        QTest::newRow("out of range") << GuiServerFilter(GuiServerFilter::FilterType(9), Region()) << all << QString()
                                      << QString();
    }

    void filtersAndWhatTheyNeed()
    {
        QFETCH(GuiServerFilter, filter);
        QFETCH(QStringList, passing);
        QFETCH(QString, tunnelType);
        QFETCH(QString, connectVia);
        // Apart from Berlin, each site has one special trait, so each trait filter has exactly one
        // match. A dedicated address replaces the city in the id: Miami appears as
        // USA-198.51.100.4.
        const ServerSiteDetailsLists lists({
            site(QStringLiteral("DEU"), QStringLiteral("Berlin")),
            site(QStringLiteral("JPN"), QStringLiteral("Tokyo"), {.stealth = true}),
            site(QStringLiteral("USA"), QStringLiteral("Miami"), {.dedicatedIp = QStringLiteral("198.51.100.4")}),
            site(QStringLiteral("BRA"), QStringLiteral("Rio"), {.obfuscated = true}),
            site(QStringLiteral("FRA"), QStringLiteral("Paris"), {.favorite = true}),
        });
        QCOMPARE(ids(filter.filterServers(lists)), passing);

        // The getter returns a usable object even when there is no demand, WireGuard in that case,
        // so a caller has to ask the has... method to tell a demand from the default.
        QCOMPARE(filter.hasSpecificCompatibleTunnelType(), !tunnelType.isEmpty());
        QCOMPARE(filter.getSpecificCompatibleTunnelType()->getName(),
                 tunnelType.isEmpty() ? QStringLiteral("WireGuard") : tunnelType);
        QCOMPARE(filter.hasSpecificCompatibleConnectVia(), !connectVia.isEmpty());
        // ShadowSocks goes together with the demand for a transport, so in these rows stealth
        // alone switches it on.
        QCOMPARE(filter.useShadowSocks(), !connectVia.isEmpty());
        QCOMPARE(filter.getSpecificCompatibleConnectVia()->getName(),
                 connectVia.isEmpty() ? QStringLiteral("UDP") : connectVia);
    }

    void compatibleCiphers()
    {
        const ComboBoxConfigCipher grouped(QList<OpenVpnConfigCipher>{offer(443, true), offer(80, true)});
        const ComboBoxConfigCipher obfuscated(offer(443, true));
        const ComboBoxConfigCipher plain(offer(80, false));
        const QList<ComboBoxConfigCipher> entries{grouped, plain, obfuscated};
        QCOMPARE(GuiServerFilter(GuiServerFilter::OBFUSCATED_TCP, Region()).filterCompatibleCiphers(entries),
                 QList<ComboBoxConfigCipher>{obfuscated});
        QVERIFY(GuiServerFilter(GuiServerFilter::OBFUSCATED_TCP, Region())
                    .filterCompatibleCiphers({grouped, plain})
                    .isEmpty());
        // Stealth sets no condition on ciphers, so the list comes back unchanged and in the same
        // order.
        QCOMPARE(GuiServerFilter(GuiServerFilter::STEALTH_SERVERS, Region()).filterCompatibleCiphers(entries), entries);
    }

    void storedForm_data()
    {
        QTest::addColumn<GuiServerFilter>("filter");
        QTest::addColumn<QString>("typeText");
        QTest::newRow("all") << GuiServerFilter() << QStringLiteral("all");
        QTest::newRow("dedicated") << GuiServerFilter(GuiServerFilter::DEDICATED_IPS, Region())
                                   << QStringLiteral("dedicated-ips");
        QTest::newRow("region") << GuiServerFilter(GuiServerFilter::REGION, Region::getRegionSouthAmerica())
                                << QStringLiteral("region");
        QTest::newRow("stealth") << GuiServerFilter(GuiServerFilter::STEALTH_SERVERS, Region())
                                 << QStringLiteral("stealth-servers");
        QTest::newRow("obfuscated") << GuiServerFilter(GuiServerFilter::OBFUSCATED_TCP, Region())
                                    << QStringLiteral("obfuscate");
        QTest::newRow("favourites") << GuiServerFilter(GuiServerFilter::FAVORITE, Region())
                                    << QStringLiteral("favorite");
    }

    void storedForm()
    {
        QFETCH(GuiServerFilter, filter);
        QFETCH(QString, typeText);
        {
            QSettings settings;
            settings.beginGroup(QStringLiteral("preferences"));
            filter.writeTo(settings);
            // writeTo enters a subgroup and must leave it again, or the caller's next keys would
            // land in the wrong place.
            QCOMPARE(settings.group(), QStringLiteral("preferences"));
        }
        QSettings raw;
        QCOMPARE(raw.value(QStringLiteral("preferences/serversiteFilter/filterType")).toString(), typeText);
        // The region is written for a region filter alone. The other types leave the key out.
        QCOMPARE(raw.contains(QStringLiteral("preferences/serversiteFilter/filterRegion")),
                 filter.type == GuiServerFilter::REGION);
        // Nothing is seeded here, so this reads the values that writeTo stored above.
        const GuiServerFilter read = readStored(QVariant());
        QCOMPARE(read.type, filter.type);
        QCOMPARE(read.region, filter.region);
    }

    void regionStaysBehind()
    {
        QSettings settings;
        settings.beginGroup(QStringLiteral("preferences"));
        GuiServerFilter(GuiServerFilter::REGION, Region::getRegionEurope()).writeTo(settings);
        QCOMPARE(settings.value(QStringLiteral("serversiteFilter/filterRegion")).toString(), QStringLiteral("europe"));
        QCOMPARE(GuiServerFilter::readFrom(settings).getDisplayName(), QStringLiteral("Europe"));
        // Writing an "all" filter changes the type but does not remove the region, so "europe" is
        // still stored next to "all".
        GuiServerFilter().writeTo(settings);
        QCOMPARE(settings.value(QStringLiteral("serversiteFilter/filterRegion")).toString(), QStringLiteral("europe"));
        const GuiServerFilter read = GuiServerFilter::readFrom(settings);
        QCOMPARE(read.type, GuiServerFilter::ALL);
        // The leftover region must not leak into a filter of another type, which is why reading
        // gives "all" here and not Europe.
        QCOMPARE(read.region, Region::getRegionAll());

        // A type outside the enumeration is stored as "all".
        GuiServerFilter(GuiServerFilter::FilterType(0), Region::getRegionAsia()).writeTo(settings);
        QCOMPARE(settings.value(QStringLiteral("serversiteFilter/filterType")).toString(), QStringLiteral("all"));
    }

    // The calls share one store that is cleared only before the test, so the case with nothing
    // stored has to come first.
    void oddStoredValues()
    {
        // Nothing stored: no warning.
        QCOMPARE(readStored(QVariant()).type, GuiServerFilter::ALL);

        // Has to be announced before the read that triggers it, and the test fails if the warning
        // does not come. The match is case-sensitive: "favorite" is the stored word, "Favorite" is
        // unknown.
        QTest::ignoreMessage(QtWarningMsg, "Unknown Server Filter found: \"Favorite\"");
        const GuiServerFilter unknown = readStored(QStringLiteral("Favorite"));
        QCOMPARE(unknown.type, GuiServerFilter::ALL);
        QCOMPARE(unknown.region, Region::getRegionAll());

        // An unknown region does not discard the type. The filter stays a region filter with the
        // region "all", and so shows the name "All".
        const GuiServerFilter noRegion = readStored(QStringLiteral("region"), QStringLiteral("Atlantis"));
        QCOMPARE(noRegion.type, GuiServerFilter::REGION);
        QCOMPARE(noRegion.region, Region::getRegionAll());
        QCOMPARE(noRegion.getDisplayName(), QStringLiteral("All"));
    }
};

// The class has Q_OBJECT in a .cpp file, so the moc output has to be included after it.
HALVOREN_TEST_MAIN(TestGuiServerFilter)
#include "tst_guiserverfilter.moc"
