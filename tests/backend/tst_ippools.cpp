// Server-address pools: validity, each kind of pool, the list's order of
// trial, shuffling, the texts for the log and the lists built from remote
// server names.

#include "backend/dedicatedippool.h"
#include "backend/dnsjsonippool.h"
#include "backend/ippoollist.h"
#include "backend/ippoolutilities.h"
#include "backend/pinnedippool.h"
#include "backend/shuffleippoollist.h"
#include "backend/staticippool.h"
#include "config/backendsettings.h"
#include "fixtures/logcapture.h"
#include "support/testsupport.h"

#include <QSet>

namespace {
// Text that is no address turns into a null QHostAddress, which the static pool drops. The
// returned pointer owns the pool.
QSharedPointer<IpPoolInterface> fixedPool(const QStringList& addresses)
{
    QList<QHostAddress> list;
    for (const QString& address : addresses) {
        list.append(QHostAddress(address));
    }
    return QSharedPointer<IpPoolInterface>(new StaticIpPool(list));
}

// The DNS file the loaders below hand out.
QByteArray g_dnsFile;

// Passed to the pools as their loader. Each call parses the global text as it stands at that
// moment, so a test changes "the file" by assigning g_dnsFile.
DnsJson testFile()
{
    return DnsJson(g_dnsFile);
}

// The join supplies the inner quotes: host "a" with "1" and "2" gives {"resolve": {"a": ["1",
// "2"]}}. An empty list would give one empty string, [""], and not an empty array.
QByteArray file(const QString& host, const QStringList& addresses)
{
    return QStringLiteral(R"({"resolve": {"%1": ["%2"]}})").arg(host, addresses.join(R"(", ")")).toUtf8();
}
} // namespace

// Pools that read a DNS file mostly get the in-memory text through testFile. The tests of the
// lists built from remote names and of the order of trial go through the real cache file instead.
class TestIpPools : public QObject
{
    Q_OBJECT

private slots:
    // Both the settings and the global text outlive a test function, so each one starts with
    // neither pins nor file contents from the one before.
    void init()
    {
        TestSupport::clearSettings();
        g_dnsFile.clear();
    }

    void typeNames()
    {
        QCOMPARE(IpPoolList().getTypeName(), QStringLiteral("POOL_LIST"));
        // A shuffling list reports the same type as a plain one, so the type alone does not tell
        // them apart.
        QCOMPARE(ShuffleIpPoolList().getType(), IpPoolInterface::POOL_LIST);
        QCOMPARE(StaticIpPool({}).getTypeName(), QStringLiteral("STATIC_IP"));
        QCOMPARE(PinnedIpPool("USA-Dallas").getTypeName(), QStringLiteral("PINNED_STATIC_IP"));
        QCOMPARE(DedicatedIpPool(QHostAddress("198.51.100.4")).getTypeName(), QStringLiteral("DEDICATED_STATIC_IP"));
        QCOMPARE(DnsJsonIpPool("a.example", &testFile).getTypeName(), QStringLiteral("LOCAL_LOOKUP"));
    }

    // The first member with an address answers; an unusable one is passed.
    void listOrder()
    {
        // An empty list answers with a null address, so callers can ask for the first address
        // without checking for members.
        IpPoolList empty;
        QVERIFY(!empty.hasAddress());
        QVERIFY(empty.getFirstIp().isNull());

        IpPoolList list;
        list.appendIpPoolInterface(fixedPool({"0.0.0.0"}));
        list.appendIpPoolInterface(fixedPool({"10.0.0.1"}));
        QVERIFY(list.hasAddress());
        QCOMPARE(list.getFirstIp(), QHostAddress("10.0.0.1"));

        list.prependIpPoolInterface(QSharedPointer<IpPoolInterface>(new DedicatedIpPool(QHostAddress("10.0.0.9"))));
        QCOMPARE(list.getFirstIp(), QHostAddress("10.0.0.9"));
        list.resetIpPoolList();
        QVERIFY(!list.hasAddress());
    }

    void staticPool()
    {
        LogCapture log;
        // The null address is dropped when the pool is built, with one log line, and the order of
        // the others is kept.
        StaticIpPool pool({QHostAddress("1.2.3.4"), QHostAddress(), QHostAddress("5.6.7.8")});
        QCOMPARE(pool.addresses(), (QList<QHostAddress>{QHostAddress("1.2.3.4"), QHostAddress("5.6.7.8")}));
        QCOMPARE(log.matching("StaticIpPool Warning misconfiguration: wrong IP inserted in static list.").size(), 1);
        QCOMPARE(pool.getFirstIp(), QHostAddress("1.2.3.4"));

        StaticIpPool none({});
        QVERIFY(!none.hasAddress());
        QVERIFY(none.getFirstIp().isNull());
        QCOMPARE(log.matching("StaticIpPool Warning: IpPool list is empty").size(), 1);
        // An empty pool has no valid position to draw, so shuffling must leave it empty and not
        // fail.
        none.shuffleIps();
        QVERIFY(none.getFirstIp().isNull());
    }

    // Shuffling picks a random position and keeps the list's order; over
    // many shuffles every address comes first.
    void staticShuffle()
    {
        // With a single address the only position is 0, so no shuffle may change the answer.
        StaticIpPool one({QHostAddress("1.2.3.4")});
        for (int i = 0; i < 20; ++i) {
            one.shuffleIps();
            QCOMPARE(one.getFirstIp(), QHostAddress("1.2.3.4"));
        }
        const QList<QHostAddress> addresses{QHostAddress("10.0.0.1"), QHostAddress("10.0.0.2"),
                                            QHostAddress("10.0.0.3")};
        StaticIpPool three(addresses);
        QSet<QString> seen;
        // If the three positions are equally likely, the chance that one is never drawn in 300
        // shuffles is about 3 × (2/3)^300, less than 1 in 10^52, so the final check will not fail
        // by bad luck.
        for (int i = 0; i < 300; ++i) {
            three.shuffleIps();
            QVERIFY(three.position() < 3);
            QCOMPARE(three.addresses(), addresses);
            seen.insert(three.getFirstIp().toString());
        }
        QCOMPARE(seen.size(), 3);
    }

    void pinnedPool_data()
    {
        // A null "stored" means that no pin is written at all, and a null "first" stands for a
        // null address.
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("has");
        QTest::addColumn<QString>("first");
        QTest::newRow("pinned") << "198.51.100.4" << true << true << "198.51.100.4";
        // The flag overrules the stored address: getFirstIp gives a null address too, not the pin.
        QTest::newRow("stored but switched off") << "198.51.100.4" << false << false << QString();
        QTest::newRow("0.0.0.0") << "0.0.0.0" << true << false << "0.0.0.0";
        QTest::newRow("nothing stored") << QString() << true << false << QString();
    }

    void pinnedPool()
    {
        QFETCH(QString, stored);
        QFETCH(bool, enabled);
        QFETCH(bool, has);
        QFETCH(QString, first);
        // Built before anything is stored, so the expected answers can only come from settings
        // read later.
        PinnedIpPool pool("USA-Dallas");
        {
            // The block ends the writing settings object before the pool is asked.
            BackendSettings settings;
            if (!stored.isNull()) {
                settings.setPinnedIP("USA-Dallas", QHostAddress(stored));
            }
            settings.setHasPinnedIP("USA-Dallas", enabled);
        }
        QCOMPARE(pool.hasAddress(), has);
        QCOMPARE(pool.getFirstIp(), first.isNull() ? QHostAddress() : QHostAddress(first));
    }

    // The settings are read at every question: a new pin counts at once.
    void pinnedPoolFollowsTheSettings()
    {
        PinnedIpPool pool("USA-Dallas");
        QVERIFY(!pool.hasAddress());
        BackendSettings settings;
        settings.setPinnedIP("USA-Dallas", QHostAddress("198.51.100.4"));
        settings.setHasPinnedIP("USA-Dallas", true);
        QCOMPARE(pool.getFirstIp(), QHostAddress("198.51.100.4"));
        // Replacing the pin needs no shuffle and no new pool; the next question already gives
        // 198.51.100.5.
        settings.setPinnedIP("USA-Dallas", QHostAddress("198.51.100.5"));
        QCOMPARE(pool.getFirstIp(), QHostAddress("198.51.100.5"));
        // Pins are kept by name, so one for Dallas gives nothing to another location.
        QVERIFY(!PinnedIpPool("NLD-Amsterdam").hasAddress());
    }

    void dedicatedPool()
    {
        LogCapture log;
        DedicatedIpPool pool(QHostAddress("198.51.100.4"));
        QVERIFY(pool.hasAddress());
        QCOMPARE(pool.getFirstIp(), QHostAddress("198.51.100.4"));
        // The braces matter: with round ones, DedicatedIpPool broken(QHostAddress()) would declare
        // a function and not build a pool.
        DedicatedIpPool broken{QHostAddress()};
        QCOMPARE(log.matching("DedicatedIpPool Warning misconfiguration: invalid IP inserted in dedicated list.").size(),
                 1);
        QVERIFY(!broken.hasAddress());
        QVERIFY(broken.getFirstIp().isNull());
        QCOMPARE(log.matching("DedicatedIpPool Warning: IpPool list is empty").size(), 1);
    }

    void dnsFilePool()
    {
        // The middle entry does not parse as an address and is left out, while the two around it
        // keep their order.
        g_dnsFile = file("a.example", {"198.51.100.4", "not an address", "198.51.100.5"});
        DnsJsonIpPool listed("a.example", &testFile);
        QCOMPARE(listed.getHostName(), QStringLiteral("a.example"));
        QCOMPARE(listed.addresses(), (QList<QHostAddress>{QHostAddress("198.51.100.4"), QHostAddress("198.51.100.5")}));
        QVERIFY(listed.hasAddress());

        DnsJsonIpPool unlisted("b.example", &testFile);
        QVERIFY(!unlisted.hasAddress());
        QVERIFY(unlisted.getFirstIp().isNull());

        // A name that is itself an address needs no entry in the file; the pool answers with that
        // address.
        DnsJsonIpPool literal("198.51.100.9", &testFile);
        QCOMPARE(literal.getFirstIp(), QHostAddress("198.51.100.9"));

        // The file is read again at each shuffle.
        g_dnsFile = file("b.example", {"198.51.100.7"});
        unlisted.shuffleIps();
        QCOMPARE(unlisted.getFirstIp(), QHostAddress("198.51.100.7"));
        // The new text no longer lists a.example, so the reload empties this pool. Addresses from
        // an earlier read are not kept as a fallback.
        listed.shuffleIps();
        QVERIFY(!listed.hasAddress());
        QVERIFY(listed.getFirstIp().isNull());
    }

    void dnsFilePoolShuffle()
    {
        g_dnsFile = file("a.example", {"10.0.0.1", "10.0.0.2", "10.0.0.3", "10.0.0.4"});
        DnsJsonIpPool pool("a.example", &testFile);
        QSet<QString> seen;
        // With four equally likely positions, the chance of missing one in 400 shuffles is about 4
        // × (3/4)^400, less than 1 in 10^49.
        for (int i = 0; i < 400; ++i) {
            pool.shuffleIps();
            QVERIFY(pool.position() < 4);
            seen.insert(pool.getFirstIp().toString());
        }
        QCOMPARE(seen.size(), 4);
        // A shorter file: the position stays inside it.
        g_dnsFile = file("a.example", {"10.0.0.5"});
        // The last position may have been as high as 3, but the list now has one entry. A position
        // carried over from the longer list would point past its end.
        pool.shuffleIps();
        QCOMPARE(pool.getFirstIp(), QHostAddress("10.0.0.5"));
    }

    // The members are put in a random order, and each is shuffled.
    void shuffleList()
    {
        // Each member holds one address, so the list's first address shows which member came to
        // the front.
        ShuffleIpPoolList list;
        for (int i = 1; i <= 3; ++i) {
            list.appendIpPoolInterface(fixedPool({QStringLiteral("10.0.0.%1").arg(i)}));
        }
        QSet<QString> firsts;
        for (int i = 0; i < 300; ++i) {
            list.shuffleIps();
            // Reordering must not lose or add members, however often it is repeated.
            QCOMPARE(list.members().size(), 3);
            firsts.insert(list.getFirstIp().toString());
        }
        QCOMPARE(firsts.size(), 3);

        // A plain list keeps its order.
        IpPoolList plain;
        // shuffleIps on a plain list leaves the members where they are, which keeps a deliberate
        // order of trial intact.
        plain.appendIpPoolInterface(fixedPool({"10.0.0.1"}));
        plain.appendIpPoolInterface(fixedPool({"10.0.0.2"}));
        for (int i = 0; i < 20; ++i) {
            plain.shuffleIps();
            QCOMPARE(plain.getFirstIp(), QHostAddress("10.0.0.1"));
        }
    }

    void texts()
    {
        StaticIpPool pool({QHostAddress("10.0.0.1"), QHostAddress("10.0.0.2")});
        QCOMPARE(pool.toString(),
                 QStringLiteral("Type: STATIC_IP\nIp 0 : 10.0.0.1\nIp 1 : 10.0.0.2\nFirst Ip 10.0.0.1 at position 0\n"));
        // Without addresses both the numbered lines and the closing "First Ip" line are left out.
        QCOMPARE(StaticIpPool({}).toString(), QStringLiteral("Type: STATIC_IP\n"));
        QCOMPARE(PinnedIpPool("USA-Dallas").toString(), QStringLiteral("Type: PINNED_STATIC_IP\n"));
        // The dedicated pool prints its single address without an index, hence the two spaces
        // before the colon.
        QCOMPARE(DedicatedIpPool(QHostAddress("10.0.0.9")).toString(),
                 QStringLiteral("Type: DEDICATED_STATIC_IP\nIp  : 10.0.0.9\n"));
        g_dnsFile = file("a.example", {"10.0.0.3"});
        // The cache and config pools share the type name LOCAL_LOOKUP; only the prefix tells in
        // the log where an address came from.
        QCOMPARE(DnsJsonCacheIpPool("a.example", &testFile).toString(),
                 QStringLiteral("FROM_CACHE Type: LOCAL_LOOKUP\nIp 0 : 10.0.0.3\nFirst Ip 10.0.0.3 at position 0\n"));
        QCOMPARE(DnsJsonConfigIpPool("b.example", &testFile).toString(),
                 QStringLiteral("FROM_CONFIG Type: LOCAL_LOOKUP\n"));

        // The list is not shuffled before printing, so its members appear in the order they were
        // added. Each member's text ends its own line, and the list adds no further break.
        ShuffleIpPoolList list;
        list.appendIpPoolInterface(QSharedPointer<IpPoolInterface>(new PinnedIpPool("USA-Dallas")));
        list.appendIpPoolInterface(fixedPool({}));
        QCOMPARE(list.toString(), QStringLiteral("Shuffle List Starting\nList 0 : Type: PINNED_STATIC_IP\n"
                                                 "List 1 : Type: STATIC_IP\nList Complete\n"));
    }

    void filters()
    {
        // Whatever is not an address counts as a host name, even the empty string. IPv4 and IPv6
        // literals both land in the second list, and the order of the input is kept in each.
        const QStringList remotes{"a.example", "198.51.100.4", "b.example", "2001:db8::1", ""};
        QCOMPARE(IpPoolUtilities::filterRealHostNameFromRemoteServers(remotes),
                 (QStringList{"a.example", "b.example", ""}));
        QCOMPARE(IpPoolUtilities::filterIPsFromRemoteServers(remotes),
                 (QList<QHostAddress>{QHostAddress("198.51.100.4"), QHostAddress("2001:db8::1")}));
    }

    // One DNS-file pool per host name, then the literals in one static pool,
    // also when there are none; each pool reads the real cache file.
    void listsFromRemoteNames()
    {
        // The addresses must be saved before the lists below are built, because the pools read the
        // cache file and not this object.
        DnsJson cache;
        cache.updateDnsList("a.example", {QHostAddress("198.51.100.10")});
        cache.updateDnsList("b.example", {QHostAddress("198.51.100.11")});
        cache.saveToLocalCache();

        // The literal stands in the middle of the input, but its static pool comes last. The host
        // pools keep the order of the names, as nothing has been shuffled yet.
        const auto mixed = IpPoolUtilities::getShuffleIpPoolListFromCache({"a.example", "198.51.100.4", "b.example"});
        const auto members = mixed->members();
        QCOMPARE(members.size(), 3);
        QVERIFY(members.at(0).dynamicCast<DnsJsonCacheIpPool>());
        QCOMPARE(members.at(0)->getFirstIp(), QHostAddress("198.51.100.10"));
        QVERIFY(members.at(1).dynamicCast<DnsJsonCacheIpPool>());
        QCOMPARE(members.at(1)->getFirstIp(), QHostAddress("198.51.100.11"));
        QCOMPARE(members.at(2).dynamicCast<StaticIpPool>()->addresses(),
                 QList<QHostAddress>{QHostAddress("198.51.100.4")});

        // Two host names give three members: the third is the static pool, present though it is
        // empty, so code that goes by index can expect it.
        const auto hostsOnly = IpPoolUtilities::getShuffleIpPoolListFromConfig({"a.example", "c.example"});
        QCOMPARE(hostsOnly->members().size(), 3);
        QVERIFY(hostsOnly->members().at(0).dynamicCast<DnsJsonConfigIpPool>());
        const auto staticMember = hostsOnly->members().at(2).dynamicCast<StaticIpPool>();
        QVERIFY(staticMember);
        QVERIFY(staticMember->addresses().isEmpty());
        // Without an installed dns.json nothing is known: no address at all.
        QVERIFY(!hostsOnly->hasAddress());
    }

    // The order of trial the connect sequence builds by prepending.
    void orderOfTrial()
    {
        DnsJson cache;
        cache.updateDnsList("a.example", {QHostAddress("198.51.100.10")});
        cache.saveToLocalCache();
        BackendSettings settings;
        settings.setPinnedIP("USA-Dallas", QHostAddress("198.51.100.20"));
        settings.setHasPinnedIP("USA-Dallas", true);

        // Every prepend goes in front of the ones before it, so the code reads in reverse of the
        // trial order: dedicated, pinned, cache, then config.
        IpPoolList list;
        list.prependIpPoolInterface(IpPoolUtilities::getShuffleIpPoolListFromConfig({"a.example", "198.51.100.4"}));
        list.prependIpPoolInterface(IpPoolUtilities::getShuffleIpPoolListFromCache({"a.example"}));
        list.prependIpPoolInterface(QSharedPointer<IpPoolInterface>(new PinnedIpPool("USA-Dallas")));
        list.prependIpPoolInterface(QSharedPointer<IpPoolInterface>(new DedicatedIpPool(QHostAddress("198.51.100.30"))));
        // The outer list is a plain one, so this shuffles inside the members but leaves their
        // order alone, and the dedicated address stays first.
        list.shuffleIps();
        QCOMPARE(list.getFirstIp(), QHostAddress("198.51.100.30"));
        // Built again without the dedicated pool, so the pinned address is now the first to
        // answer.
        list.resetIpPoolList();
        list.prependIpPoolInterface(IpPoolUtilities::getShuffleIpPoolListFromConfig({"a.example", "198.51.100.4"}));
        list.prependIpPoolInterface(IpPoolUtilities::getShuffleIpPoolListFromCache({"a.example"}));
        list.prependIpPoolInterface(QSharedPointer<IpPoolInterface>(new PinnedIpPool("USA-Dallas")));
        QCOMPARE(list.getFirstIp(), QHostAddress("198.51.100.20"));
        // Switching the pin off takes effect without a shuffle, because the pinned pool reads the
        // settings when asked. The list then falls through to the cached address.
        settings.setHasPinnedIP("USA-Dallas", false);
        QCOMPARE(list.getFirstIp(), QHostAddress("198.51.100.10"));
        DnsJson::cleanLocalDNSCache();
        // The shuffle is needed here: the cache pool holds the addresses of its last read until it
        // reads the file again. With the cache gone and no config entry for a.example, the literal
        // in the config list's static pool is all that remains.
        list.shuffleIps();
        QCOMPARE(list.getFirstIp(), QHostAddress("198.51.100.4"));
    }
};

HALVOREN_TEST_MAIN(TestIpPools)
#include "tst_ippools.moc"
