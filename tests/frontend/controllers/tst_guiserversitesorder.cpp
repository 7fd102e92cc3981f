/*
 * Checks the five sort orders for server sites: their list and ids, the name each is stored under,
 * and the sequence each comparator produces. The orders are shared single objects, so tests
 * compare them by pointer and a stored name must lead back to the very same object. Usage order
 * draws on the process-wide usage counts and proximity order on a location set in its shared
 * object. Settings and counts are reset before each test. A small translator switches the display
 * names to show that storing does not depend on the interface language.
 */
#include "support/testsupport.h"

#include "fixtures/serversiterecords.h"
#include "frontend/controllers/guiserversitesorder.h"
#include "model/guisettings.h"
#include "model/userstatistics.h"

#include <QCoreApplication>
#include <QSettings>
#include <QTranslator>

#include <algorithm>

using ServerSiteRecords::site;

namespace {
// Stands in for a catalogue of another interface language.
class GermanNames : public QTranslator
{
public:
    // A QTranslator with no catalogue loaded reports itself empty, and installTranslator then
    // returns false. The override is what lets the installation succeed.
    bool isEmpty() const override { return false; }
    // A null string tells Qt that this translator has no entry, so the source text is shown. That
    // covers other contexts as well as names that are not in the table.
    QString translate(const char* context, const char* sourceText, const char*, int) const override
    {
        if (qstrcmp(context, "QObject") != 0) {
            return QString();
        }
        static const QHash<QString, QString> names{
            {QStringLiteral("Custom First"), QStringLiteral("Eigene zuerst")},
            {QStringLiteral("Alphabetical"), QStringLiteral("Alphabetisch")},
            {QStringLiteral("Reverse Alph."), QStringLiteral("Umgekehrt alph.")},
            {QStringLiteral("Usage"), QStringLiteral("Nutzung")},
            {QStringLiteral("Proximity"), QStringLiteral("Entfernung")},
        };
        return names.value(QString::fromUtf8(sourceText));
    }
};

// Takes the list by value, so the caller's order stays untouched. std::sort is not stable, so
// expected ids are certain only where the comparator ranks every pair of sites.
QStringList sortedIds(QList<ServerSiteDetails> sites, const GuiServerSitesOrder* order)
{
    std::sort(sites.begin(), sites.end(), order->getComparator());
    QStringList ids;
    for (const ServerSiteDetails& s : sites) {
        ids.append(s.getId());
    }
    return ids;
}

// Opens the "preferences" group first, because the key is looked up relative to the current group.
// An invalid QVariant seeds nothing and reads whatever an earlier write has left.
const GuiServerSitesOrder* readStored(const QVariant& text)
{
    QSettings settings;
    settings.beginGroup(QStringLiteral("preferences"));
    if (text.isValid()) {
        settings.setValue(QStringLiteral("serversitesorder"), text);
    }
    return GuiServerSitesOrder::readFrom(settings);
}
} // namespace

// Lets a pointer to an order travel through the test table. The type named in addColumn, in the
// rows and in QFETCH has to be exactly this one.
Q_DECLARE_METATYPE(const GuiServerSitesOrder*)

class TestGuiServerSitesOrder : public QObject
{
    Q_OBJECT

private slots:
    // Usage counts outlive a single test just as settings do. Without the reset, sites counted in
    // one test would rank higher in the next.
    void init()
    {
        TestSupport::clearSettings();
        UserStatistics::initEmptyUserStatistics();
    }

    void theFiveOrders()
    {
        // The position in this list is also the order's id, from 0 for custom first to 4 for
        // proximity. usageMostUsedFirst picks index 3 on that basis.
        const QList<const GuiServerSitesOrder*> orders = GuiServerSitesOrder::ALLORDERSLIST();
        QCOMPARE(orders, (QList<const GuiServerSitesOrder*>{&CustomFirstOrder::INSTANCE, &AlphabeticalOrder::INSTANCE,
                                                            &ReverseAlphabeticalOrder::INSTANCE,
                                                            &UsageFrecuencyOrder::INSTANCE, &ProximityOrder::INSTANCE}));
        QStringList names;
        for (int i = 0; i < orders.size(); ++i) {
            QCOMPARE(orders.at(i)->getId(), i);
            names.append(orders.at(i)->getDisplayName());
        }
        QCOMPARE(names, (QStringList{QStringLiteral("Custom First"), QStringLiteral("Alphabetical"),
                                     QStringLiteral("Reverse Alph."), QStringLiteral("Usage"),
                                     QStringLiteral("Proximity")}));
    }

    void storedForm_data()
    {
        QTest::addColumn<QVariant>("text");
        QTest::addColumn<const GuiServerSitesOrder*>("expected");
        // A missing key, an empty string and a text that matches no name all fall back to custom
        // first.
        QTest::newRow("nothing stored") << QVariant() << GuiServerSitesOrder::CUSTOMFIRSTORDER();
        QTest::newRow("empty") << QVariant(QString()) << GuiServerSitesOrder::CUSTOMFIRSTORDER();
        // The match is exact: neither a different case nor a trailing space is forgiven.
        QTest::newRow("wrong case") << QVariant(QStringLiteral("usage")) << GuiServerSitesOrder::CUSTOMFIRSTORDER();
        QTest::newRow("trailing space") << QVariant(QStringLiteral("Usage ")) << GuiServerSitesOrder::CUSTOMFIRSTORDER();
        QTest::newRow("Custom First") << QVariant(QStringLiteral("Custom First"))
                                      << GuiServerSitesOrder::CUSTOMFIRSTORDER();
        QTest::newRow("Alphabetical") << QVariant(QStringLiteral("Alphabetical"))
                                      << GuiServerSitesOrder::ALPHABETICALORDER();
        QTest::newRow("Reverse Alph.") << QVariant(QStringLiteral("Reverse Alph."))
                                       << GuiServerSitesOrder::REVERSALALPHABETICALORDER();
        // The row operator takes its type from the argument. Without the cast the row would hold a
        // pointer to the derived class, which does not match the column.
        QTest::newRow("Usage") << QVariant(QStringLiteral("Usage"))
                               << static_cast<const GuiServerSitesOrder*>(&UsageFrecuencyOrder::INSTANCE);
        QTest::newRow("Proximity") << QVariant(QStringLiteral("Proximity"))
                                   << static_cast<const GuiServerSitesOrder*>(&ProximityOrder::INSTANCE);
    }

    void storedForm()
    {
        QFETCH(QVariant, text);
        QFETCH(const GuiServerSitesOrder*, expected);
        // Compares addresses: the result has to be the shared object itself, not an equal one.
        QCOMPARE(readStored(text), expected);
    }

    void writesInTheCurrentGroup()
    {
        // The rounds share one store, so each write also has to replace the name left by the order
        // before it.
        for (const GuiServerSitesOrder* order : GuiServerSitesOrder::ALLORDERSLIST()) {
            QSettings settings;
            settings.beginGroup(QStringLiteral("preferences"));
            order->writeTo(settings);
            // Leaves the group so that the full path in the next check starts from the root.
            settings.endGroup();
            QCOMPARE(settings.value(QStringLiteral("preferences/serversitesorder")).toString(),
                     order->getUntranslatedName());
            // Reads through a second QSettings object while the first is still alive. Qt makes a
            // value set in one visible to the others in the same process at once.
            QCOMPARE(readStored(QVariant()), order);
        }
    }

    // The choice must survive a change of the interface language, and a
    // choice stored translated by an older version still reads back while
    // its language is the one in use.
    void survivesALanguageChange()
    {
        GermanNames german;
        QVERIFY(QCoreApplication::installTranslator(&german));
        // Shows that the translator is in effect. Otherwise the checks below would pass without
        // testing anything.
        QCOMPARE(GuiServerSitesOrder::USAGEFRECUENCYORDER()->getDisplayName(), QStringLiteral("Nutzung"));
        {
            QSettings settings;
            settings.beginGroup(QStringLiteral("preferences"));
            GuiServerSitesOrder::USAGEFRECUENCYORDER()->writeTo(settings);
        }
        // The display name is "Nutzung" at this moment, yet the untranslated "Usage" has to be
        // stored.
        QCOMPARE(QSettings().value(QStringLiteral("preferences/serversitesorder")).toString(), QStringLiteral("Usage"));
        QCOMPARE(readStored(QVariant()), GuiServerSitesOrder::USAGEFRECUENCYORDER());
        // "Entfernung" is the translated name of proximity, so reading has to try the translated
        // names as well as the fixed ones.
        QCOMPARE(readStored(QStringLiteral("Entfernung")), GuiServerSitesOrder::PROXIMITYORDER());
        QVERIFY(QCoreApplication::removeTranslator(&german));

        // The untranslated name has to work with and without the translator, since it is what
        // writeTo stores.
        QCOMPARE(readStored(QStringLiteral("Usage")), GuiServerSitesOrder::USAGEFRECUENCYORDER());
        // A translated name of a language no longer in use matches nothing.
        QCOMPARE(readStored(QStringLiteral("Entfernung")), GuiServerSitesOrder::CUSTOMFIRSTORDER());
    }

    void customFirst()
    {
        // Four combinations are covered: no address, pinned, dedicated, and both. Italy has both
        // and has to count as dedicated, not as pinned.
        const QHostAddress pinned(QStringLiteral("192.0.2.1"));
        const QList<ServerSiteDetails> sites{
            site(QStringLiteral("FRA"), QStringLiteral("Paris")),
            site(QStringLiteral("DEU"), QStringLiteral("Berlin"), {.pinnedIp = pinned}),
            site(QStringLiteral("AUT"), QStringLiteral("Vienna")),
            site(QStringLiteral("USA"), QStringLiteral("Miami"), {.dedicatedIp = QStringLiteral("198.51.100.9")}),
            site(QStringLiteral("ITA"), QStringLiteral("Rome"),
                 {.dedicatedIp = QStringLiteral("198.51.100.7"), .pinnedIp = pinned}),
            site(QStringLiteral("BEL"), QStringLiteral("Brussels"), {.dedicatedIp = QStringLiteral("198.51.100.8")}),
        };
        // Dedicated addresses come first, then the pinned Berlin, then the rest by name. Name
        // alone does not order the first group, as Italy stands ahead of Belgium there.
        QCOMPARE(sortedIds(sites, GuiServerSitesOrder::CUSTOMFIRSTORDER()),
                 (QStringList{QStringLiteral("ITA-198.51.100.7"), QStringLiteral("BEL-198.51.100.8"),
                              QStringLiteral("USA-198.51.100.9"), QStringLiteral("DEU-Berlin"),
                              QStringLiteral("AUT-Vienna"), QStringLiteral("FRA-Paris")}));
    }

    // Country name and city joined without a space, compared by code unit.
    void alphabeticalAndReverse()
    {
        // The lower-case "frankfurt" is deliberate: capital M is 77 and small f is 102, so Munich
        // comes before it. A comparison that ignored case would swap them.
        const QList<ServerSiteDetails> sites{
            site(QStringLiteral("DEU"), QStringLiteral("frankfurt")),
            site(QStringLiteral("DEU"), QStringLiteral("Munich")),
            site(QStringLiteral("UKR"), QStringLiteral("Kyiv")),
            site(QStringLiteral("USA"), QStringLiteral("Dallas")),
            site(QStringLiteral("DEU"), QStringLiteral("Berlin")),
        };
        const QStringList alphabetical{QStringLiteral("DEU-Berlin"), QStringLiteral("DEU-Munich"),
                                       QStringLiteral("DEU-frankfurt"), QStringLiteral("UKR-Kyiv"),
                                       QStringLiteral("USA-Dallas")};
        QCOMPARE(sortedIds(sites, GuiServerSitesOrder::ALPHABETICALORDER()), alphabetical);
        // Turning the list round gives the right expectation because the five names are all
        // different, so there are no ties to settle.
        QStringList reverse = alphabetical;
        std::reverse(reverse.begin(), reverse.end());
        QCOMPARE(sortedIds(sites, GuiServerSitesOrder::REVERSALALPHABETICALORDER()), reverse);

        // Reverse alphabetical has no tie-break.
        const auto before = GuiServerSitesOrder::REVERSALALPHABETICALORDER()->getComparator();
        // Same country and city, with the dedicated address as the one difference. Neither comes
        // before the other, so a sort may leave the two in either order.
        const ServerSiteDetails plain = site(QStringLiteral("DEU"), QStringLiteral("Berlin"));
        const ServerSiteDetails dedicated =
            site(QStringLiteral("DEU"), QStringLiteral("Berlin"), {.dedicatedIp = QStringLiteral("198.51.100.1")});
        QVERIFY(!before(plain, dedicated));
        QVERIFY(!before(dedicated, plain));
        // Gives a three-way result, -1, 0 or 1, and not the yes or no that std::sort needs, so it
        // cannot be passed to a sort as it is. Kyiv against Dallas gives -1.
        const auto strong = GuiServerSitesOrder::getAlphabeticalStrongOrder();
        QCOMPARE(strong(sites.at(2), sites.at(3)), -1);
        QCOMPARE(strong(sites.at(3), sites.at(2)), 1);
        // The dedicated address plays no part in this comparison, so the two Berlins count as
        // equal.
        QCOMPARE(strong(plain, dedicated), 0);
    }

    void usageMostUsedFirst()
    {
        const QList<ServerSiteDetails> sites{
            site(QStringLiteral("FRA"), QStringLiteral("Paris")),
            site(QStringLiteral("AUT"), QStringLiteral("Vienna")),
            site(QStringLiteral("JPN"), QStringLiteral("Tokyo")),
            site(QStringLiteral("DEU"), QStringLiteral("Berlin")),
        };
        // Taken before any use: it must see the counts rebuilt later.
        const auto comparator = GuiServerSitesOrder::USAGEFRECUENCYORDER()->getComparator();
        // The counts become Tokyo 3, Paris 1, Vienna 0 and Berlin 0. The two unused sites are then
        // expected in name order, Austria before Germany.
        UserStatistics* statistics = UserStatistics::getUserStatistics();
        for (int i = 0; i < 3; ++i) {
            statistics->addOneUsageToServer(sites.at(2));
        }
        statistics->addOneUsageToServer(sites.at(0));
        const QList<const GuiServerSitesOrder*> orders = GuiServerSitesOrder::ALLORDERSLIST();
        QList<ServerSiteDetails> sorted = sites;
        std::sort(sorted.begin(), sorted.end(), comparator);
        // This sorts the list a second time with a fresh comparator, so it speaks for the order
        // and not for the comparator taken early.
        QCOMPARE(sortedIds(sorted, orders.at(3)),
                 (QStringList{QStringLiteral("JPN-Tokyo"), QStringLiteral("FRA-Paris"), QStringLiteral("AUT-Vienna"),
                              QStringLiteral("DEU-Berlin")}));
        // This list was sorted by the early comparator alone, so Tokyo in front shows that it
        // looks counts up when it is called.
        QCOMPARE(sorted.first().getId(), QStringLiteral("JPN-Tokyo"));
    }

    void proximityFromTheStoredLocation()
    {
        // With no location the order reports itself not valid. This has to be asked before the
        // steps below provide one, as the location is kept in the shared object.
        QVERIFY(!GuiServerSitesOrder::PROXIMITYORDER()->isValid());

        const QList<ServerSiteDetails> sites{
            site(QStringLiteral("JPN"), QStringLiteral("Tokyo"), {.location = GeoLocation(35.68, 139.69, QString())}),
            site(QStringLiteral("FRA"), QStringLiteral("Paris"), {.location = GeoLocation(48.86, 2.35, QString())}),
            site(QStringLiteral("DEU"), QStringLiteral("Berlin"), {.location = GeoLocation(52.52, 13.40, QString())}),
            // Same place as Paris: the name decides.
            site(QStringLiteral("BEL"), QStringLiteral("Paris"), {.location = GeoLocation(48.86, 2.35, QString())}),
        };
        GuiSettings settings;
        // A point near Brussels: Paris is roughly 260 km away, Berlin 650 km and Tokyo over 9000
        // km.
        settings.setMyLocation(GeoLocation(50.85, 4.35, QStringLiteral("BEL")));
        {
            QSettings raw;
            raw.beginGroup(QStringLiteral("preferences"));
            GuiServerSitesOrder::PROXIMITYORDER()->writeTo(raw);
        }
        QCOMPARE(QSettings().value(QStringLiteral("preferences/serversitesorder")).toString(),
                 QStringLiteral("Proximity"));
        // Going through GuiSettings does more than read the name back: the order returned also has
        // the stored location and is therefore valid.
        const GuiServerSitesOrder* order = settings.getServerSitesOrder();
        QCOMPARE(order, GuiServerSitesOrder::PROXIMITYORDER(settings));
        QVERIFY(order->isValid());
        // The two places named Paris share their coordinates, so distance is equal and Belgium
        // goes before France by name.
        QCOMPARE(sortedIds(sites, order), (QStringList{QStringLiteral("BEL-Paris"), QStringLiteral("FRA-Paris"),
                                                       QStringLiteral("DEU-Berlin"), QStringLiteral("JPN-Tokyo")}));

        // From Tokyo everything turns round.
        ProximityOrder::INSTANCE.setGeoLocation(GeoLocation(35.0, 139.0, QStringLiteral("JPN")));
        // The pointer was fetched before the location changed and still follows it, because it
        // refers to the shared object. sortedIds asks it for a new comparator, which works from
        // the new position.
        QCOMPARE(sortedIds(sites, order).first(), QStringLiteral("JPN-Tokyo"));
    }
};

HALVOREN_TEST_MAIN(TestGuiServerSitesOrder)
#include "tst_guiserversitesorder.moc"
