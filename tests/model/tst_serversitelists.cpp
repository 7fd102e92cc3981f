/*
 * Checks the lists of server sites and stealth proxies: the process-wide holders, lookup, filters,
 * sorting and the JSON forms. record() builds one site from a few flags, sample() puts five of
 * them in a fixed order, and ids() reduces a list to its ids, so that one comparison covers both
 * content and order. Qt Test runs the slots in the order of their declaration, and the holders
 * keep their lists from slot to slot, so the check for empty holders has to stay ahead of the slot
 * that fills them. The remaining slots build their own lists and can be moved freely.
 */
#include "support/testsupport.h"

#include "model/serversitedetailslists.h"
#include "model/serversitedetailslistsholder.h"
#include "model/stealthproxyinfolist.h"
#include "model/stealthproxyinfolistholder.h"

#include <QJsonArray>
#include <QRegularExpression>

using Props = ServerSiteProperties;

namespace {
// The defaults make a plain record, so a test names just the member it needs, as in {.stealth =
// true}. Designated initialisers must follow the order of declaration, which matters when members
// are added or moved.
struct Flags {
    bool stealth = false;
    bool obfuscated = false;
    QString dedicatedIp = QString();
    bool favorite = false;
};

// The id is passed a second time further along; lookUp() reads it back through getCityName().
ServerSiteDetails record(const QString& id, const QString& countryCode, const Flags& flags = Flags())
{
    const OpenVpnConnection openVpn({OpenVpnConnectionDetails(Props::TCP, {QStringLiteral("AES-256-GCM")}, 443,
                                                              QString(), 0, flags.obfuscated)},
                                    flags.stealth, {});
    return ServerSiteDetails(id, countryCode, countryCode, id, openVpn, OpenConnectConnection(),
                             WireGuardConnection(), GeoLocation(), Props::PROXY_DIRECT, QHostAddress(), false,
                             flags.dedicatedIp, true, false, false, {}, {}, flags.favorite);
}

// Keeps the order and any duplicates, so comparing two results also shows a record that was moved
// or doubled.
QStringList ids(const QList<ServerSiteDetails>& records)
{
    QStringList result;
    for (const ServerSiteDetails& r : records) {
        result.append(r.getId());
    }
    return result;
}

// Paris has no flag and each other record has one, so each flag filter has exactly one expected
// hit. The country codes vary on purpose: three letters, two letters (FR), a pseudo country (__A)
// and an unknown one (XXQ). The ids are not in sorted order, which gives sorting() something to
// move.
ServerSiteDetailsLists sample()
{
    return ServerSiteDetailsLists({
        record(QStringLiteral("DEU-Berlin"), QStringLiteral("DEU"), {.favorite = true}),
        record(QStringLiteral("JPN-Tokyo"), QStringLiteral("JPN"), {.stealth = true}),
        record(QStringLiteral("__A-192.0.2.5"), QStringLiteral("__A"), {.dedicatedIp = QStringLiteral("192.0.2.5")}),
        record(QStringLiteral("XXQ-Nowhere"), QStringLiteral("XXQ"), {.obfuscated = true}),
        record(QStringLiteral("FRA-Paris"), QStringLiteral("FR")),
    });
}
} // namespace

class TestServerSiteLists : public QObject
{
    Q_OBJECT

private slots:
    // Runs first: nothing has reached the holders yet.
    void holdersStartEmpty()
    {
        QVERIFY(ServerSiteDetailsListsHolder::getServerSiteDetailsListsHolder()->getServerSiteDetailsList().isEmpty());
        QVERIFY(StealthProxyInfoListHolder::getStealthProxyInfoListHolder()->stealthProxyInfoList.isEmpty());
    }

    void holdersReplaceWholeLists()
    {
        ServerSiteDetailsListsHolder* holder = ServerSiteDetailsListsHolder::getServerSiteDetailsListsHolder();
        // Accessor and static member must be one object; otherwise a writer and a reader could
        // work on different lists.
        QCOMPARE(holder, &ServerSiteDetailsListsHolder::INSTANCE);
        holder->updateServerSiteDetailsLists(sample());
        ServerSiteDetailsLists copy = holder->getServerSiteDetailsList();
        QCOMPARE(copy.size(), 5);
        // An update replaces the held list instead of adding to it: five records followed by one
        // leave a size of 1, not 6.
        holder->updateServerSiteDetailsLists(ServerSiteDetailsLists({record(QStringLiteral("A-b"), {})}));
        // A reader's copy does not change under it.
        QCOMPARE(copy.size(), 5);
        QCOMPARE(holder->getServerSiteDetailsList().size(), 1);

        StealthProxyInfoListHolder* proxies = StealthProxyInfoListHolder::getStealthProxyInfoListHolder();
        proxies->updateStealthProxyInfoList(
            StealthProxyInfoList({StealthProxyInfo(QStringLiteral("NLD"), QStringLiteral("Amsterdam"))}));
        QCOMPARE(proxies->stealthProxyInfoList.size(), 1);
        // The size check above makes sure that this loop body runs; on an empty list it would pass
        // without testing anything.
        for (const StealthProxyInfo& proxy : proxies->stealthProxyInfoList) {
            QCOMPARE(proxy.getCity(), QStringLiteral("Amsterdam"));
        }
    }

    void lookUp()
    {
        const ServerSiteDetailsLists lists = sample();
        QCOMPARE(lists.getServerSiteById(QStringLiteral("JPN-Tokyo")).getCityName(), QStringLiteral("JPN-Tokyo"));
        // Ids are matched with regard to case, and a miss gives a record with an empty id, which
        // is how a caller can tell.
        QVERIFY(lists.getServerSiteById(QStringLiteral("jpn-tokyo")).getId().isEmpty());
        // Membership goes by the id: Paris is found despite another country code, while Lyon is
        // not found although it shares the code FR.
        QVERIFY(lists.contains(record(QStringLiteral("FRA-Paris"), QStringLiteral("other"))));
        QVERIFY(!lists.contains(record(QStringLiteral("FRA-Lyon"), QStringLiteral("FR"))));
        QCOMPARE(lists[1].getId(), QStringLiteral("JPN-Tokyo"));
    }

    void changingACopyLeavesTheOriginal()
    {
        const ServerSiteDetailsLists original = sample();
        ServerSiteDetailsLists copy = original;
        copy[0] = record(QStringLiteral("CHE-Zurich"), QStringLiteral("CHE"));
        QCOMPARE(copy[0].getId(), QStringLiteral("CHE-Zurich"));
        QCOMPARE(original[0].getId(), QStringLiteral("DEU-Berlin"));
    }

    void filters()
    {
        const ServerSiteDetailsLists lists = sample();
        QCOMPARE(ids(lists.filterStealthServers()), QStringList{"JPN-Tokyo"});
        QCOMPARE(ids(lists.filterObfuscatedTcpServers()), QStringList{"XXQ-Nowhere"});
        QCOMPARE(ids(lists.filterDedicated()), QStringList{"__A-192.0.2.5"});
        QCOMPARE(ids(lists.filterFavoriteServers()), QStringList{"DEU-Berlin"});
        // The region for all keeps even the records that no specific region takes, and keeps them
        // in list order.
        QCOMPARE(ids(lists.filterRegion(Region::getRegionAll())), ids(lists.getAllServers()));
        // DEU and FR both count as Europe, so three-letter and two-letter codes are understood.
        // The parentheses around the braces keep the macro from splitting its arguments at the
        // comma.
        QCOMPARE(ids(lists.filterRegion(Region::getRegionEurope())), (QStringList{"DEU-Berlin", "FRA-Paris"}));
        QCOMPARE(ids(lists.filterRegion(Region::getRegionAsia())), QStringList{"JPN-Tokyo"});
        // Unknown countries and pseudo countries belong to no specific region.
        for (const Region& region : Region::getAllSpecificRegions()) {
            QVERIFY(!ids(lists.filterRegion(region)).contains(QStringLiteral("XXQ-Nowhere")));
            QVERIFY(!ids(lists.filterRegion(region)).contains(QStringLiteral("__A-192.0.2.5")));
        }
    }

    void sorting()
    {
        ServerSiteDetailsLists lists = sample();
        // The predicate returns an int: 1 if a goes before b, otherwise 0. Ids compare by
        // character code, and '_' (0x5F) comes after 'X' (0x58), so the __A record ends up last.
        lists.sortList([](const ServerSiteDetails& a, const ServerSiteDetails& b) { return a.getId() < b.getId() ? 1 : 0; });
        QCOMPARE(ids(lists.getAllServers()),
                 (QStringList{"DEU-Berlin", "FRA-Paris", "JPN-Tokyo", "XXQ-Nowhere", "__A-192.0.2.5"}));

        // A predicate that orders nothing still leaves every record once.
        lists.sortList([](const ServerSiteDetails&, const ServerSiteDetails&) { return 0; });
        QStringList after = ids(lists.getAllServers());
        // No particular order is promised after such a sort, so the ids are sorted here; a lost or
        // doubled record would still show.
        after.sort();
        QCOMPARE(after, (QStringList{"DEU-Berlin", "FRA-Paris", "JPN-Tokyo", "XXQ-Nowhere", "__A-192.0.2.5"}));
    }

    void listJsonRoundTrip()
    {
        const QJsonArray array = ServerSiteDetailsLists::toJson(sample());
        QCOMPARE(array.size(), 5);
        // Each element wraps its record in an object under this key instead of holding the fields
        // directly.
        QVERIFY(array.at(0).toObject().contains(QStringLiteral("server-detail")));
        const ServerSiteDetailsLists read = ServerSiteDetailsLists::fromJson(array);
        QCOMPARE(ids(read.getAllServers()), ids(sample().getAllServers()));
        QVERIFY(read.getServerSiteById(QStringLiteral("DEU-Berlin")).hasFavorite());

        // The legacy reader takes the whole message and finds the same array under its own key.
        const QJsonObject message{{QStringLiteral("all-servers-details"), array}};
        QCOMPARE(ServerSiteDetailsLists::fromJson_legacy(message).size(), 5);
    }

    void listJsonMalformedElementsLeftOut()
    {
        QJsonArray array = ServerSiteDetailsLists::toJson(sample());
        // Three kinds of bad element: a record without its other fields, a bare number and an
        // object with the wrong key. The first insert moves Tokyo to index 2, so the number at
        // index 3 lands between Tokyo and the __A record. Good records thus follow bad ones and
        // must still be read.
        array.insert(1, QJsonObject{{QStringLiteral("server-detail"), QJsonObject{{QStringLiteral("ServerId"), "x"}}}});
        array.insert(3, 42);
        array.append(QJsonObject{{QStringLiteral("other"), QJsonObject()}});
        // Each call accounts for one message, and a message that does not come fails the test, so
        // three calls demand one report for each bad element.
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^Skipping Json malformed")));
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^Skipping Json malformed")));
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^Skipping Json malformed")));
        const ServerSiteDetailsLists read = ServerSiteDetailsLists::fromJson(array);
        QCOMPARE(ids(read.getAllServers()), ids(sample().getAllServers()));
    }

    void legacyWithoutList_data()
    {
        QTest::addColumn<QJsonObject>("message");
        QTest::newRow("empty") << QJsonObject();
        QTest::newRow("no list key") << QJsonObject{{QStringLiteral("username"), "u"}};
    }

    void legacyWithoutList()
    {
        QFETCH(QJsonObject, message);
        // Announced once for each of the two readers, which must log the same text.
        QTest::ignoreMessage(QtDebugMsg, "Parameters empty");
        QVERIFY(ServerSiteDetailsLists::fromJson_legacy(message).isEmpty());
        QTest::ignoreMessage(QtDebugMsg, "Parameters empty");
        QVERIFY(StealthProxyInfoList::fromJson_legacy(message).isEmpty());
    }

    void stealthProxyJson()
    {
        const StealthProxyInfoList list({StealthProxyInfo(QStringLiteral("ROM"), QStringLiteral("Bucharest")),
                                         StealthProxyInfo(QStringLiteral("USA"), QStringLiteral("Dallas"))});
        const QJsonArray array = list.toJson();
        QCOMPARE(array.at(0).toObject(),
                 (QJsonObject{{QStringLiteral("CountryCode"), "ROM"}, {QStringLiteral("City"), "Bucharest"}}));
        QCOMPARE(StealthProxyInfoList::fromJson(array).getStealthProxyInfos(), list.getStealthProxyInfos());
        const QJsonObject message{{QStringLiteral("all-stealth-servers"), array}};
        QCOMPARE(StealthProxyInfoList::fromJson_legacy(message).size(), 2);

        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^Skipping Json malformed QJsonObject")));
        // Without a country code the whole object is rejected: the city stays empty too, although
        // it is present.
        const StealthProxyInfo empty = StealthProxyInfo::fromJson(QJsonObject{{QStringLiteral("City"), "Oslo"}});
        QVERIFY(empty.getCountryCode().isEmpty());
        QVERIFY(empty.getCity().isEmpty());
        // A value of the wrong type reads as empty text.
        const StealthProxyInfo typed =
            StealthProxyInfo::fromJson(QJsonObject{{QStringLiteral("CountryCode"), 7}, {QStringLiteral("City"), "Oslo"}});
        QVERIFY(typed.getCountryCode().isEmpty());
        QCOMPARE(typed.getCity(), QStringLiteral("Oslo"));

        QJsonArray withBad = array;
        // One bad element between the two good ones and one at the end; neither may cost a good
        // entry or change the order.
        withBad.insert(1, QJsonObject{{QStringLiteral("City"), "Oslo"}});
        withBad.append(QStringLiteral("not an object"));
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^Skipping Json malformed")));
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^Skipping Json malformed")));
        QCOMPARE(StealthProxyInfoList::fromJson(withBad).getStealthProxyInfos(), list.getStealthProxyInfos());
    }
};

HALVOREN_TEST_MAIN(TestServerSiteLists)
#include "tst_serversitelists.moc"
