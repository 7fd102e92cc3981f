/*
 * Exercises DnsJson, a JSON document that maps host names to IP addresses, from lookup and update
 * in memory to loading the installed list and saving, reloading and deleting the local cache on
 * disk. The helpers build documents and expected addresses, and init() clears the settings and the
 * cache files so that a test starts without either. The disk tests use the location
 * BackendSettings gives and compare the bytes found there. A LogCapture is set up before the calls
 * whose messages count, because the tests check how often a message appears as well as its text.
 */
#include "support/testsupport.h"

#include "config/backendsettings.h"
#include "config/dnsjson.h"
#include "config/localconfigsource.h"
#include "fixtures/logcapture.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimeZone>

#include <csignal>
#include <sys/resource.h>

namespace {
// JSON written with single quotes, for readability.
QByteArray doc(const char* text)
{
    // Every single quote is replaced, so a document written this way can not hold an apostrophe in
    // its text.
    return QByteArray(text).replace('\'', '"');
}

QByteArray readAll(const QString& path)
{
    // A file that can not be opened reads as empty, the same as an empty file, so a comparison
    // means something only against content that is not empty.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}


QString cachePath()
{
    // Asked anew on each call, since noDirectoriesUseNoWorkingDirectory() changes XDG_CACHE_HOME
    // while it runs.
    return BackendSettings().cacheDir().absoluteFilePath(DnsJson::LOCAL_DNS_FILE);
}

QList<QHostAddress> addresses(const QStringList& texts)
{
    // A text that is no address becomes a null QHostAddress instead of being dropped, so a
    // mistyped expectation fails the comparison.
    QList<QHostAddress> list;
    for (const QString& text : texts) {
        list.append(QHostAddress(text));
    }
    return list;
}

// A cache with `hosts` names of two addresses each.
DnsJson cacheOf(int hosts)
{
    DnsJson dns;
    for (int i = 0; i < hosts; ++i) {
        dns.updateDnsList(QStringLiteral("host-%1.vpn.example").arg(i),
                          addresses({ QStringLiteral("192.0.2.%1").arg(i % 250), QStringLiteral("198.51.100.7") }));
    }
    return dns;
}

// Runs the test with the process's working directory elsewhere, so a file
// written or read relative to it is seen.
class WorkingDirectory
{
public:
    // The previous directory is stored by the initializer, before the body changes it. The
    // destructor goes back to it even when a failed check returns early from the test.
    explicit WorkingDirectory(const QString& path)
        : m_previous(QDir::currentPath())
    {
        QDir::setCurrent(path);
    }
    ~WorkingDirectory() { QDir::setCurrent(m_previous); }

private:
    QString m_previous;
};
} // namespace

class TestDnsJson : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test function and each data row.
    void init()
    {
        TestSupport::clearSettings();
        // This removes a file but not a directory, which is why failedRenameLeavesNoTemporary()
        // deletes the directory it puts at this path itself.
        QFile::remove(cachePath());
        QFile::remove(cachePath() + DnsJson::TEMP_SUFFIX);
    }

    void resolve_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QStringList>("expected");
        // One host mixes valid addresses with a text that is no address and a number; the other
        // has a bare string where an array belongs.
        const QByteArray list = doc("{'resolve': {'a.vpn.example': ['192.0.2.9', 'not an address', 7, '2001:db8::1', "
                                    "'192.0.2.1'], 'b.vpn.example': '192.0.2.2'}}");
        // A host that is itself an address is its own answer, without a lookup, so even an empty
        // document resolves it.
        QTest::newRow("address in an empty document") << QByteArray() << "198.51.100.4" << QStringList{ "198.51.100.4" };
        QTest::newRow("address listed as a host") << list << "192.0.2.9" << QStringList{ "192.0.2.9" };
        QTest::newRow("invalid elements skipped, order kept")
            << list << "a.vpn.example" << QStringList{ "192.0.2.9", "2001:db8::1", "192.0.2.1" };
        QTest::newRow("not an array") << list << "b.vpn.example" << QStringList();
        QTest::newRow("unknown host") << list << "c.vpn.example" << QStringList();
        // Hosts count only below the resolve member, not at the top level.
        QTest::newRow("no resolve member") << doc("{'a.vpn.example': ['192.0.2.9']}") << "a.vpn.example"
                                           << QStringList();
        // The outermost closing brace is missing. The complete inner list must not be used from a
        // document that does not parse.
        QTest::newRow("malformed document") << doc("{'resolve': {'a.vpn.example': ['192.0.2.9']}")
                                            << "a.vpn.example" << QStringList();
        QTest::newRow("array document") << doc("[{'resolve': {}}]") << "a.vpn.example" << QStringList();
    }

    void resolve()
    {
        QFETCH(QByteArray, document);
        QFETCH(QString, host);
        QFETCH(QStringList, expected);
        // Compares the order as well as the content, since the addresses must come back in the
        // order of the document.
        QCOMPARE(DnsJson(document).resolve(host), addresses(expected));
    }

    void updateDnsList()
    {
        DnsJson dns(doc("{'resolve': {'b.vpn.example': ['192.0.2.2']}}"));
        LogCapture capture;
        // The new host is added beside the one already in the document, with its addresses in the
        // order given and not sorted.
        dns.updateDnsList("a.vpn.example", addresses({ "192.0.2.5", "192.0.2.4" }));
        QCOMPARE(dns.resolve("a.vpn.example"), addresses({ "192.0.2.5", "192.0.2.4" }));
        QCOMPARE(capture.matching("DnsJson: "),
                 QStringList{ QStringLiteral("DnsJson: a.vpn.example refreshed. IPs found: 2") });

        // An empty list drops the host, whether it came from an earlier update or from the loaded
        // document. The resolve member itself stays, as an empty object, and both calls are still
        // logged.
        dns.updateDnsList("a.vpn.example", {});
        dns.updateDnsList("b.vpn.example", {});
        QVERIFY(dns.json.contains(DnsJson::JSON_RESOLVE));
        QVERIFY(dns.json.value(DnsJson::JSON_RESOLVE).toObject().isEmpty());
        QCOMPARE(capture.matching("IPs found: 0").size(), 2);
    }

    void lastUpdate_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<QDateTime>("expected");
        // The value for a missing or unreadable stamp: it lies so far back that any refresh
        // interval has passed.
        const QDateTime epoch = QDateTime::fromMSecsSinceEpoch(0, QTimeZone::utc());
        QTest::newRow("absent") << QByteArray("{}") << epoch;
        QTest::newRow("ISO UTC") << doc("{'last-update': '2024-03-05T10:20:30Z'}")
                                 << QDateTime(QDate(2024, 3, 5), QTime(10, 20, 30), QTimeZone::utc());
        // Unreadable stamps must not put the next refresh off.
        QTest::newRow("not a date") << doc("{'last-update': 'yesterday'}") << epoch;
        // The number is the same moment as in the ISO row, 2024-03-05 10:20:30 UTC in seconds
        // since the epoch, yet it is refused because it is not a text.
        QTest::newRow("not a text") << doc("{'last-update': 1709634030}") << epoch;
    }

    void lastUpdate()
    {
        QFETCH(QByteArray, document);
        QFETCH(QDateTime, expected);
        QCOMPARE(DnsJson(document).lastUpdate(), expected);
        QCOMPARE(DnsJson(document).lastUpdate().toMSecsSinceEpoch(), expected.toMSecsSinceEpoch());
    }

    void updateLastModifiedTimestamp()
    {
        DnsJson dns;
        // The stamp holds whole seconds: one taken at 10:20:30.9 reads back as 10:20:30.0, which
        // would lie before a start time of 10:20:30.5. The second taken off here allows for that.
        const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
        dns.updateLastModifiedTimestamp();
        const QString text = dns.json.value(DnsJson::JSON_LAST_UPDATE).toString();
        QVERIFY2(text.endsWith(QLatin1Char('Z')), qPrintable(text));
        // The length of "2024-03-05T10:20:30Z", that is, a stamp without milliseconds or a numeric
        // offset.
        QCOMPARE(text.size(), 20);
        QVERIFY(dns.lastUpdate() >= before);
        QVERIFY(dns.lastUpdate() <= QDateTime::currentDateTimeUtc());
        QCOMPARE(dns.lastUpdate().timeSpec(), Qt::UTC);
    }

    void shippedDnsJson()
    {
        // init() has cleared the settings, so no configuration directory is known yet and the path
        // must be empty rather than a bare file name.
        QVERIFY(DnsJson::getDnsjsonFileInfo().filePath().isEmpty());
        LocalConfigSource().execute();
        QCOMPARE(DnsJson::getDnsjsonFileInfo().absoluteFilePath(),
                 BackendSettings().configDir().absoluteFilePath(DnsJson::DNS_FILE));

        const DnsJson shipped = DnsJson::getDefaultDnsJson();
        const QJsonObject resolve = shipped.json.value(DnsJson::JSON_RESOLVE).toObject();
        // Keeps the loop below from passing on an empty or unreadable list.
        QVERIFY(resolve.size() > 100);
        for (auto it = resolve.begin(); it != resolve.end(); ++it) {
            // resolve() skips elements that are no address, so equal counts show that each shipped
            // entry is a valid one.
            QCOMPARE(shipped.resolve(it.key()).size(), it.value().toArray().size());
        }
        // The shipped list reads as the epoch, as a document without a readable stamp does, so it
        // does not pass for a recent refresh.
        QCOMPARE(shipped.lastUpdate(), QDateTime::fromMSecsSinceEpoch(0, QTimeZone::utc()));
    }

    void saveAndReload()
    {
        QVERIFY(!DnsJson::isLocalDNSCachePresent());
        QVERIFY(DnsJson::getLocalDnsCache().json.isEmpty());

        // A missing cache loads as an empty document that can be filled and saved, which is how
        // the first cache comes about.
        DnsJson dns = DnsJson::getLocalDnsCache();
        dns.updateDnsList("a.vpn.example", addresses({ "192.0.2.5", "192.0.2.4" }));
        dns.updateLastModifiedTimestamp();
        LogCapture capture;
        dns.saveToLocalCache();

        QCOMPARE(DnsJson::getLocalDnsjsonFileInfo().absoluteFilePath(), cachePath());
        QVERIFY(DnsJson::isLocalDNSCachePresent());
        // The data is written under the temporary name first and then renamed, so nothing may
        // remain under that name after a successful save.
        QVERIFY(!QFile::exists(cachePath() + DnsJson::TEMP_SUFFIX));
        QCOMPARE(capture.matching("IPs refreshed: "), QStringList{ "IPs refreshed: " + cachePath() });
        const QByteArray written = readAll(cachePath());
        QCOMPARE(written, QJsonDocument(dns.json).toJson(QJsonDocument::Indented));
        // getCurrentData() must give the very bytes of the file, because later tests use it as the
        // expected file content.
        QCOMPARE(written, dns.getCurrentData());

        const DnsJson reloaded = DnsJson::getLocalDnsCache();
        QCOMPARE(reloaded.json, dns.json);
        QCOMPARE(reloaded.resolve("a.vpn.example"), addresses({ "192.0.2.5", "192.0.2.4" }));
        QCOMPARE(reloaded.lastUpdate(), dns.lastUpdate());
    }

    // A later save replaces the cache whole, and a temporary file left by
    // an interrupted run does not stand in its way.
    void saveReplacesCacheAndStaleTemporary()
    {
        // The first cache is the longer one, so bytes of it left behind the shorter second one
        // would show in the comparison.
        cacheOf(50).saveToLocalCache();
        QVERIFY(TestSupport::writeFile(cachePath() + DnsJson::TEMP_SUFFIX, "{ half written"));

        const DnsJson smaller = cacheOf(1);
        smaller.saveToLocalCache();
        QCOMPARE(readAll(cachePath()), smaller.getCurrentData());
        QVERIFY(!QFile::exists(cachePath() + DnsJson::TEMP_SUFFIX));
    }

    // The old code removed the cache before it knew the new one was
    // complete; a short write must leave the previous cache as it was.
    void failedWriteKeepsPreviousCache()
    {
        const DnsJson previous = cacheOf(2);
        previous.saveToLocalCache();
        const DnsJson larger = cacheOf(200);
        // Well above the limit of 2048 bytes set below, so the write can not succeed by fitting
        // in.
        QVERIFY(larger.getCurrentData().size() > 4096);

        LogCapture capture;
        {
            // A file size limit makes the write of the temporary file fail
            // part way, as a full disk would.
            struct rlimit saved {};
            QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
            struct rlimit limited = saved;
            // Only the soft limit is lowered; the hard limit stays, so the process may raise the
            // soft one again afterwards.
            limited.rlim_cur = 2048;
            // Going over the limit raises SIGXFSZ, which ends the process by default. With the
            // signal ignored the write returns an error instead, and that is the path under test.
            const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
            QCOMPARE(setrlimit(RLIMIT_FSIZE, &limited), 0);
            larger.saveToLocalCache();
            // The limit holds for the whole process, so it is lifted before the checks, which may
            // return early and would leave it to the tests that follow.
            setrlimit(RLIMIT_FSIZE, &saved);
            std::signal(SIGXFSZ, previousHandler);
        }

        QCOMPARE(readAll(cachePath()), previous.getCurrentData());
        QVERIFY(!QFile::exists(cachePath() + DnsJson::TEMP_SUFFIX));
        QCOMPARE(capture.matching("DnsJson: Can not write "),
                 QStringList{ "DnsJson: Can not write " + cachePath() + DnsJson::TEMP_SUFFIX
                              + ", IPs can not be refreshed" });
        QVERIFY(capture.matching("IPs refreshed").isEmpty());
    }

    void failedRenameLeavesNoTemporary()
    {
        // A directory that is not empty stands where the cache file belongs. The temporary file
        // can be written beside it, but a rename can not replace it, so just the last step of the
        // save fails.
        QVERIFY(QDir().mkpath(cachePath() + "/occupied"));
        LogCapture capture;
        cacheOf(1).saveToLocalCache();
        QCOMPARE(capture.matching("DnsJson: Can not rename "),
                 QStringList{ "DnsJson: Can not rename " + cachePath() + DnsJson::TEMP_SUFFIX + " into " + cachePath() });
        QVERIFY(!QFile::exists(cachePath() + DnsJson::TEMP_SUFFIX));
        // The failed save must not clear the way by deleting what it found there.
        QVERIFY(QFileInfo(cachePath() + "/occupied").isDir());
        QVERIFY(QDir(cachePath()).removeRecursively());
    }

    void malformedCacheLoadsEmpty()
    {
        // Both closing braces are missing, as in a file cut short. The cache must load as empty
        // and not offer the part that could be read.
        QVERIFY(TestSupport::writeFile(cachePath(), doc("{'resolve': {'a.vpn.example': ['192.0.2.5']")));
        const DnsJson cache = DnsJson::getLocalDnsCache();
        QVERIFY(cache.json.isEmpty());
        QVERIFY(cache.resolve("a.vpn.example").isEmpty());
    }

    void oversizedFileLoadsEmpty()
    {
        QByteArray big = doc("{'resolve': {'a.vpn.example': ['192.0.2.5']}, 'pad': '");
        // The padding alone is as long as the limit, so the file as a whole exceeds it. The
        // closing quote and brace keep the JSON valid, which leaves the size as the one reason to
        // refuse it.
        big.append(QByteArray(DnsJson::READ_LIMIT, 'x')).append("\"}");
        QVERIFY(TestSupport::writeFile(cachePath(), big));
        LogCapture capture;
        QVERIFY(DnsJson::getLocalDnsCache().json.isEmpty());
        QCOMPARE(capture.matching("File is larger than").size(), 1);
    }

    void cleanLocalDNSCache()
    {
        LogCapture capture;
        // With no cache there is nothing to delete, and both calls count that as success.
        QVERIFY(DnsJson::cleanLocalDNSCache());
        QVERIFY(DnsJson::purgeDNSCacheIfNecessary());

        cacheOf(1).saveToLocalCache();
        QVERIFY(DnsJson::isLocalDNSCachePresent());
        QVERIFY(DnsJson::cleanLocalDNSCache());
        QVERIFY(!DnsJson::isLocalDNSCachePresent());

        cacheOf(1).saveToLocalCache();
        QVERIFY(DnsJson::purgeDNSCacheIfNecessary());
        QVERIFY(!QFile::exists(cachePath()));
        // The calls made without a cache must not report a file that can not be opened for
        // reading.
        QCOMPARE(capture.matching("ReadOnly mode").size(), 0);
    }

    void missingFilesLoadEmpty()
    {
        LocalConfigSource().execute();
        // The configuration directory stays recorded, so the path is known and the open itself
        // fails, unlike in noDirectoriesUseNoWorkingDirectory().
        QVERIFY(QFile::remove(DnsJson::getDnsjsonFileInfo().absoluteFilePath()));
        LogCapture capture;
        QVERIFY(DnsJson::getDefaultDnsJson().json.isEmpty());
        QVERIFY(DnsJson::getLocalDnsCache().json.isEmpty());
        // One message for the default list and one for the cache. It is matched in two parts
        // because the path stands between them.
        QCOMPARE(capture.matching("DnsJson: Can not open ").size(), 2);
        QCOMPARE(capture.matching("in ReadOnly mode, fallback IPs are not available").size(), 2);
    }

    // Without a configuration directory or a cache location nothing is read
    // from or written to the working directory in their place.
    void noDirectoriesUseNoWorkingDirectory()
    {
        // Declared before the object that changes the working directory, so it is destroyed after
        // it: the process has left the directory by the time it is deleted.
        QTemporaryDir elsewhere;
        const WorkingDirectory cwd(elsewhere.path());
        // Both files are bait with valid content: a path that falls back to a bare file name would
        // find them and load a document that is not empty.
        QVERIFY(TestSupport::writeFile(elsewhere.filePath(DnsJson::DNS_FILE), doc("{'resolve': {'a.vpn.example': ['192.0.2.5']}}")));
        QVERIFY(TestSupport::writeFile(elsewhere.filePath(DnsJson::LOCAL_DNS_FILE),
                          doc("{'resolve': {'a.vpn.example': ['192.0.2.5']}}")));
        QVERIFY(DnsJson::getDefaultDnsJson().json.isEmpty());

        const QByteArray cacheHome = qgetenv("XDG_CACHE_HOME");
        // A cache home below a plain file cannot be made.
        QVERIFY(TestSupport::writeFile(elsewhere.filePath("plain"), "x"));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(elsewhere.filePath("plain/cache")));
        LogCapture capture;
        QVERIFY(DnsJson::getLocalDnsjsonFileInfo().filePath().isEmpty());
        QVERIFY(DnsJson::getLocalDnsCache().json.isEmpty());
        QVERIFY(!DnsJson::isLocalDNSCachePresent());
        // Reports success without a cache location, and the check further down shows that the file
        // of the same name in the working directory was not deleted.
        QVERIFY(DnsJson::cleanLocalDNSCache());
        cacheOf(3).saveToLocalCache();
        // Put back before cachePath() is asked again below, which then gives the usual location.
        qputenv("XDG_CACHE_HOME", cacheHome);

        QCOMPARE(capture.matching("in Write mode, IPs can not be refreshed").size(), 1);
        QVERIFY(QFile::exists(elsewhere.filePath(DnsJson::LOCAL_DNS_FILE)));
        QVERIFY(!QFile::exists(elsewhere.filePath(DnsJson::LOCAL_DNS_FILE + DnsJson::TEMP_SUFFIX)));
        // The three files this test wrote itself: the two lists and "plain". A fourth would come
        // from the save.
        QCOMPARE(QDir(elsewhere.path()).entryList(QDir::Files).size(), 3);
        QVERIFY(!QFile::exists(cachePath()));
    }
};

HALVOREN_TEST_MAIN(TestDnsJson)
#include "tst_dnsjson.moc"
