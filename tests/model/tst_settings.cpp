/*
 * Checks where Settings puts its keys, what survives a reset, and how the file behind it is
 * protected, replaced and saved. A typical slot writes through one object, lets its scope end so
 * that the changes reach the file, and then looks at the result through a raw QSettings, a new
 * Settings or plain file calls. init() empties the store ahead of each slot and data row. The
 * slots about failing writes change state that belongs to the whole process, such as the file size
 * limit or the save failure handler, and must put it back before they end.
 */
#include "support/testsupport.h"

#include "fixtures/logcapture.h"
#include "fixtures/privatetmpfs.h"
#include "model/geolocation.h"
#include "model/loghandleroption.h"
#include "model/settings.h"
#include "model/tunneltype.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSettings>

#include <functional>
#include <optional>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {
// Lets a test see where the store stands between two operations.
class ProbeSettings : public Settings
{
public:
    // An operation that opens another group must close it again; this shows whether it did.
    QString currentGroup() const { return m_settings.group(); }
    void sync() { m_settings.sync(); }
};

// Opens its own QSettings outside any group, so the keys come with their full path. QSettings
// objects for the same file share unsaved changes within a process, so this can be called while a
// Settings object is still alive, as favourite() does.
QStringList rootKeys()
{
    QSettings raw;
    QStringList keys = raw.allKeys();
    keys.sort();
    return keys;
}

QString storeFile()
{
    return QSettings().fileName();
}

// The mask drops the file type, so a regular file gives 0600 and not 0100600. A file that cannot
// be examined gives 0, which matches none of the expected modes.
mode_t fileMode(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
        return 0;
    }
    return st.st_mode & 07777;
}

// Tells a replaced file from a rewritten one: a new file renamed over the path brings another
// inode, while writing into the old file keeps it.
ino_t fileInode(const QString& path)
{
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_ino;
}

// A file that cannot be opened reads as empty, just like an empty one, so compare the result with
// content known to be there.
QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The result includes the file itself and hidden files, so a temporary file left behind by a save
// shows up as an extra name.
QStringList siblingsOf(const QString& path)
{
    const QFileInfo info(path);
    return info.dir().entryList(QDir::Files | QDir::Hidden);
}
} // namespace

class TestSettings : public QObject
{
    Q_OBJECT

private slots:
    void init() { TestSupport::clearSettings(); }

    void storeLivesInTheTestHome()
    {
        // The store must resolve to a place below the temporary directory. If it led to the real
        // home, the clearing in init() would hit the settings of whoever runs the tests.
        const QString expected = qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/OstrevaleInc/Halvoren.conf");
        QCOMPARE(Settings().fileName(), expected);
        QVERIFY(expected.startsWith(QDir::tempPath()));
    }

    void defaultsOnEmptyStore()
    {
        Settings settings;
        // Tunnel types and log options are compared by address: the getter returns a reference to
        // the one shared instance, so an equal copy would not do.
        QCOMPARE(&settings.getDefaultTunnelType(), TunnelType::WIREGUARD());
        QCOMPARE(settings.defaultServerSite(), QStringLiteral("USA-Dallas"));
        QCOMPARE(settings.defaultServerSiteConnectionParameters(), QStringLiteral("USA-Dallas"));
        QVERIFY(!settings.hasConfigDir());
        QVERIFY(!settings.hasMyLocation());
        QVERIFY(!settings.wasMigrationFromVersion7Necessary());
        QVERIFY(!settings.wasMigrationFromVersion8Necessary());
        QVERIFY(!settings.hasFavorite(QStringLiteral("DEU-Berlin")));
        QVERIFY(settings.getPinnedIP(QStringLiteral("DEU-Berlin")).isNull());
        // With no option stored the getter reports the unexpected value and falls back to the null
        // handler; it does not fail.
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^Unexpected Log option: ")));
        QCOMPARE(&settings.getLogHandlerOption(), LogHandlerOption::NullHandler());
        QTest::ignoreMessage(QtDebugMsg,
                             "Accessing configDir(), but configDir is not set. Call hasConfigDir() first!");
        // Asking without a directory set is tolerated: the call logs a hint and gives the QDir of
        // an empty path, which Qt treats as the current directory.
        QCOMPARE(settings.configDir(), QDir(QString()));
        QVERIFY(settings.isPreferenceFileWritable());
    }

    // Every operation leaves the store inside "preferences", and each key
    // lands where other parts of the program (and older files) expect it.
    void layoutAndGroupDiscipline()
    {
        {
            ProbeSettings settings;
            // QSettings puts its current group in front of each key. If one operation left the
            // store at the root or in another group, the next key would go astray, say to
            // tunnelType instead of connect/tunnelType. The setters come first because the getters
            // below them read what they stored.
            const QList<std::function<void()>> operations{
                [&] { settings.setMyLocation(GeoLocation(48.2, 16.35, QStringLiteral("AUT"))); },
                [&] { settings.setDefaultTunnelType(*TunnelType::OPENCONNECT()); },
                [&] { settings.setDefaultServerSiteConnectionParameters(QStringLiteral("AUT-Vienna")); },
                [&] { settings.setPinnedIP(QStringLiteral("AUT-Vienna"), QHostAddress(QStringLiteral("10.1.2.3"))); },
                [&] { settings.setHasPinnedIP(QStringLiteral("AUT-Vienna"), true); },
                [&] { settings.setHasFavorite(QStringLiteral("AUT-Vienna")); },
                [&] { settings.setLogHandlerOption(*LogHandlerOption::FileHandler()); },
                [&] { QVERIFY(settings.hasPinnedIP(QStringLiteral("AUT-Vienna"))); },
                [&] { QVERIFY(settings.hasMyLocation()); },
                [&] { QCOMPARE(settings.defaultServerSite(), QStringLiteral("AUT-Vienna")); },
                [&] { QCOMPARE(&settings.getDefaultTunnelType(), TunnelType::OPENCONNECT()); },
                [&] { QVERIFY(!settings.hasConfigDir()); },
                [&] { QVERIFY(!settings.wasMigrationFromVersion7Necessary()); },
            };
            QCOMPARE(settings.currentGroup(), QStringLiteral("preferences"));
            for (const auto& operation : operations) {
                // A failed check inside an operation returns from the lambda alone; the test is
                // marked as failed, but the loop goes on to the group check.
                operation();
                QCOMPARE(settings.currentGroup(), QStringLiteral("preferences"));
            }
            // Read through the same object after the root operations.
            QCOMPARE(&settings.getLogHandlerOption(), LogHandlerOption::FileHandler());
        }
        // The complete list is compared, so a key that lands in the wrong group fails twice: once
        // as missing and once as extra. Of these nine keys only the log option belongs under
        // preferences.
        QCOMPARE(rootKeys(), (QStringList{
                                 QStringLiteral("connect/tunnelType"),
                                 QStringLiteral("connection-pref/serverSiteid"),
                                 QStringLiteral("my-location-countrycode"),
                                 QStringLiteral("my-location-latitude"),
                                 QStringLiteral("my-location-longitude"),
                                 QStringLiteral("preferences/logHandlerOption"),
                                 QStringLiteral("server-sites/public/AUT-Vienna/favorite"),
                                 QStringLiteral("server-sites/public/AUT-Vienna/pinned-ip"),
                                 QStringLiteral("server-sites/public/AUT-Vienna/pinned-ip-enabled"),
                             }));
        QSettings raw;
        // Tunnel type and log option are stored by name. These texts are part of the file format,
        // and changing one would make existing files unreadable for that value.
        QCOMPARE(raw.value(QStringLiteral("connect/tunnelType")).toString(), QStringLiteral("OpenConnect"));
        QCOMPARE(raw.value(QStringLiteral("preferences/logHandlerOption")).toString(), QStringLiteral("File"));
        QCOMPARE(raw.value(QStringLiteral("server-sites/public/AUT-Vienna/pinned-ip")).toString(),
                 QStringLiteral("10.1.2.3"));

        Settings settings;
        // Once the stored id is removed, the getter goes back to the built-in default instead of
        // an empty id.
        settings.removeDefaultServerSite();
        QCOMPARE(settings.defaultServerSite(), QStringLiteral("USA-Dallas"));
    }

    void storedValuesFromOutside()
    {
        {
            QSettings raw;
            raw.setValue(QStringLiteral("config/configDir"), QStringLiteral("/opt/configs"));
            raw.setValue(QStringLiteral("connect/tunnelType"), QStringLiteral("wireguard"));
            raw.setValue(QStringLiteral("dns/migrationFromAskOnStartWasDone"), true);
            raw.setValue(QStringLiteral("preferences/migrationFromIKSWasDone"), true);
        }
        Settings settings;
        QVERIFY(settings.hasConfigDir());
        QCOMPARE(settings.configDir(), QDir(QStringLiteral("/opt/configs")));
        // A name in the wrong case is no tunnel type: OpenVPN, not the default.
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("Unexpected switch value")));
        QCOMPARE(&settings.getDefaultTunnelType(), TunnelType::OPENVPN243());

        // Each reset touches its own flag: after the first, the flag for version 8 is still set. A
        // reset removes the key instead of storing false, as the two contains() checks show.
        QVERIFY(settings.wasMigrationFromVersion7Necessary());
        settings.resetWasMigrationFromVersion7Necessary();
        QVERIFY(!settings.wasMigrationFromVersion7Necessary());
        QVERIFY(settings.wasMigrationFromVersion8Necessary());
        settings.resetWasMigrationFromVersion8Necessary();
        QVERIFY(!settings.wasMigrationFromVersion8Necessary());
        QVERIFY(!QSettings().contains(QStringLiteral("dns/migrationFromAskOnStartWasDone")));
        QVERIFY(!QSettings().contains(QStringLiteral("preferences/migrationFromIKSWasDone")));
    }

    void serverSiteKeys_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("key");
        QTest::newRow("plain") << "DEU-Berlin" << "server-sites/public/DEU-Berlin/favorite";
        // A slash separates groups in a QSettings key, so slashes inside an id become underscores.
        // That keeps the id one path element: __A-my/own/vpn turns into __A-my_own_vpn. Dots stay
        // as they are.
        QTest::newRow("slashes") << "__A-my/own/vpn" << "server-sites/public/__A-my_own_vpn/favorite";
        QTest::newRow("dedicated ip") << "__A-10.0.0.1" << "server-sites/public/__A-10.0.0.1/favorite";
    }

    void serverSiteKeys()
    {
        QFETCH(QString, id);
        QFETCH(QString, key);
        QCOMPARE(Settings::publicServerSiteKey(id, QStringLiteral("favorite")), key);
        {
            Settings settings;
            settings.setHasFavorite(id);
            QVERIFY(settings.hasFavorite(id));
        }
        // Reads the literal key from the table, not the computed one, so the setter is checked
        // against the layout and not against the helper it may share.
        QVERIFY(QSettings().value(key).toBool());
    }

    // Follows from the replaced slashes: X-a/b and X-a_b both lead to the element X-a_b, so what
    // is pinned for one id is also found for the other.
    void idsDifferingOnlyInSlashShareKeys()
    {
        Settings settings;
        settings.setPinnedIP(QStringLiteral("X-a/b"), QHostAddress(QStringLiteral("192.0.2.7")));
        settings.setHasPinnedIP(QStringLiteral("X-a/b"), true);
        QVERIFY(settings.hasPinnedIP(QStringLiteral("X-a_b")));
        QCOMPARE(settings.getPinnedIP(QStringLiteral("X-a_b")), QHostAddress(QStringLiteral("192.0.2.7")));
    }

    void pinnedIp_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("hasPinned");
        QTest::newRow("v4 enabled") << "192.0.2.1" << true << true;
        QTest::newRow("v6 enabled") << "2001:db8::1" << true << true;
        // hasPinnedIP() needs both the enabled flag and a text that parses as an address. This row
        // lacks the first, the two rows below lack the second.
        QTest::newRow("disabled") << "192.0.2.1" << false << false;
        QTest::newRow("enabled but empty") << "" << true << false;
        QTest::newRow("enabled but no address") << "not-an-ip" << true << false;
    }

    void pinnedIp()
    {
        QFETCH(QString, stored);
        QFETCH(bool, enabled);
        QFETCH(bool, hasPinned);
        const QString id = QStringLiteral("NLD-Amsterdam");
        {
            QSettings raw;
            raw.setValue(Settings::publicServerSiteKey(id, QStringLiteral("pinned-ip")), stored);
            raw.setValue(Settings::publicServerSiteKey(id, QStringLiteral("pinned-ip-enabled")), enabled);
        }
        Settings settings;
        QCOMPARE(settings.hasPinnedIP(id), hasPinned);
        // getPinnedIP() does not look at the flag: in the disabled row it still returns 192.0.2.1.
        // Callers that care whether the pin is in force have to ask hasPinnedIP().
        QCOMPARE(settings.getPinnedIP(id).isNull(), QHostAddress(stored).isNull());

        settings.forgetPinnedIP(id);
        QVERIFY(!settings.hasPinnedIP(id));
        QVERIFY(settings.getPinnedIP(id).isNull());
        // Forgetting removes the address and the flag together, leaving no key for the site, not
        // even one that says false.
        QVERIFY(rootKeys().filter(QStringLiteral("server-sites")).isEmpty());
    }

    void favourite()
    {
        Settings settings;
        const QString id = QStringLiteral("CHE-Zurich");
        settings.setHasFavorite(id);
        QVERIFY(settings.hasFavorite(id));
        settings.forgetHasFavorite(id);
        QVERIFY(!settings.hasFavorite(id));
        // An empty store also shows that creating a Settings object and asking for a favourite add
        // no keys of their own.
        QVERIFY(rootKeys().isEmpty());
    }

    void clearOnEmptyStore()
    {
        {
            Settings settings;
            settings.clear();
        }
        // clear() does not leave the store empty. It writes back the values that outlive a reset
        // even when they were absent before, so seven keys appear.
        QCOMPARE(rootKeys(), (QStringList{
                                 QStringLiteral("config/configDir"),
                                 QStringLiteral("lifecycle/installId"),
                                 QStringLiteral("my-location-countrycode"),
                                 QStringLiteral("my-location-latitude"),
                                 QStringLiteral("my-location-longitude"),
                                 // The reset usage statistics, an empty map.
                                 QStringLiteral("preferences/user-statistics"),
                                 QStringLiteral("settingVersion"),
                             }));
        QSettings raw;
        // With no version stored, 1 is written; a version already present is kept, as the next
        // slot shows with 14.
        QCOMPARE(raw.value(QStringLiteral("settingVersion")).toInt(), 1);
        QCOMPARE(raw.value(QStringLiteral("lifecycle/installId")).toString(), QString());
        QCOMPARE(raw.value(QStringLiteral("config/configDir")).toString(), QString());
    }

    void clearKeepsWhatOutlivesAReset()
    {
        {
            // A mix of keys that must survive and keys that must go. config holds one of each, so
            // keeping the whole group would be noticed.
            QSettings raw;
            raw.setValue(QStringLiteral("settingVersion"), 14);
            raw.setValue(QStringLiteral("lifecycle/installId"), QStringLiteral("id-42"));
            raw.setValue(QStringLiteral("config/configDir"), QStringLiteral("/var/configs"));
            raw.setValue(QStringLiteral("config/version"), QStringLiteral("7"));
            raw.setValue(QStringLiteral("login/secret"), QStringLiteral("x"));
            raw.setValue(QStringLiteral("dns/stack"), QStringLiteral("y"));
            raw.setValue(QStringLiteral("saved-network-adapter-state/en0"), QStringLiteral("z"));
        }
        ProbeSettings settings;
        settings.setMyLocation(GeoLocation(50.85, 4.35, QStringLiteral("BEL")));
        settings.setDefaultTunnelType(*TunnelType::IPSEC());
        settings.setLogHandlerOption(*LogHandlerOption::FileHandler());
        settings.setHasFavorite(QStringLiteral("BEL-Brussels"));

        settings.clear();
        // clear() works across groups and has to return to this one, or later calls on the same
        // object would use the wrong keys.
        QCOMPARE(settings.currentGroup(), QStringLiteral("preferences"));
        settings.sync();

        QSettings raw;
        QCOMPARE(raw.value(QStringLiteral("settingVersion")).toInt(), 14);
        QCOMPARE(raw.value(QStringLiteral("lifecycle/installId")).toString(), QStringLiteral("id-42"));
        QVERIFY(settings.hasConfigDir());
        QCOMPARE(settings.configDir(), QDir(QStringLiteral("/var/configs")));
        // The expected value has an empty country code and still compares equal, so equality does
        // not cover the code; the next line checks it separately.
        QCOMPARE(settings.getMyLocation(), GeoLocation(50.85, 4.35, QString()));
        QCOMPARE(settings.getMyLocation().getCountryCode(), QStringLiteral("BEL"));
        QCOMPARE(&settings.getDefaultTunnelType(), TunnelType::WIREGUARD());
        QVERIFY(!settings.hasFavorite(QStringLiteral("BEL-Brussels")));
        QVERIFY(!raw.contains(QStringLiteral("login/secret")));
        QVERIFY(!raw.contains(QStringLiteral("config/version")));
        // These are the same seven keys as after clearing an empty store, so the dns and network
        // adapter entries are gone too without being named here.
        QCOMPARE(rootKeys().size(), 7);
        QVERIFY(raw.contains(QStringLiteral("preferences/user-statistics")));
    }

    // The store will hold account secrets: its file is the owner's alone,
    // also after QSettings has rewritten it.
    void storeFileIsPrivate()
    {
        const QString path = storeFile();
        // init() leaves a file in place. It has to go first, so that the next block sees the
        // constructor create one.
        QVERIFY(QFile::remove(path));
        {
            Settings settings;
            // The constructor itself creates the file, already with the narrow mode, before any
            // value is written to it.
            QVERIFY(QFileInfo::exists(path));
            QCOMPARE(fileMode(path), mode_t(0600));
            settings.setHasFavorite(QStringLiteral("ITA-Milan"));
        }
        // A size above zero proves that QSettings has written the value by now, so the mode
        // checked next is the one after the rewrite.
        QVERIFY(QFileInfo(path).size() > 0);
        QCOMPARE(fileMode(path), mode_t(0600));

        // A file left readable by others is narrowed.
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0644) == 0);
        {
            Settings settings;
            // The constructor narrows the mode, with no write needed, and the content stays
            // readable.
            QCOMPARE(fileMode(path), mode_t(0600));
            QVERIFY(settings.hasFavorite(QStringLiteral("ITA-Milan")));
        }

        // Removed while an object lives: the file its changes make anew is
        // the owner's too.
        {
            Settings settings;
            // The file made by the constructor is gone, so the save has to create a new one and
            // cannot inherit the mode from before.
            QVERIFY(QFile::remove(path));
            settings.setHasFavorite(QStringLiteral("AUT-Vienna"));
        }
        QCOMPARE(fileMode(path), mode_t(0600));
        QVERIFY(Settings().hasFavorite(QStringLiteral("AUT-Vienna")));
    }

    void recoverPermissionRewritesInPlace()
    {
        const QString path = storeFile();
        {
            Settings settings;
            settings.setHasFavorite(QStringLiteral("ESP-Madrid"));
            settings.setDefaultServerSiteConnectionParameters(QStringLiteral("ESP-Madrid"));
        }
        // Takes the write permission away from the owner as well.
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0444) == 0);
        QFile before(path);
        QVERIFY(before.open(QIODevice::ReadOnly));
        const QByteArray content = before.readAll();
        before.close();
        // Inode and directory listing are noted before the recovery, to compare with afterwards.
        const ino_t oldInode = fileInode(path);
        const QStringList siblings = siblingsOf(path);

        Settings settings;
        QVERIFY(settings.recoverPreferenceFilePermission());

        QFile after(path);
        QVERIFY(after.open(QIODevice::ReadOnly));
        QCOMPARE(after.readAll(), content);
        // A different inode means that a new file has taken the place of the old one; the old one
        // was not merely given another mode. Content, owner and mode are therefore each checked on
        // the new file.
        QVERIFY(fileInode(path) != oldInode);
        QCOMPARE(fileMode(path), mode_t(0600));
        QCOMPARE(QFileInfo(path).ownerId(), uint(::geteuid()));
        QCOMPARE(siblingsOf(path), siblings);
        QVERIFY(Settings().hasFavorite(QStringLiteral("ESP-Madrid")));
    }

    // A failure while writing the new file must leave the old one as it was.
    void recoverPermissionFailureKeepsOldFile()
    {
        const QString path = storeFile();
        {
            Settings settings;
            // Twenty favourites make the file much larger than the 64 bytes allowed further down.
            for (int i = 0; i < 20; ++i) {
                settings.setHasFavorite(QStringLiteral("USA-City%1").arg(i));
            }
        }
        QFile before(path);
        QVERIFY(before.open(QIODevice::ReadOnly));
        const QByteArray content = before.readAll();
        before.close();
        // A file that fitted within the limit would be replaced without any failure, and the slot
        // would prove nothing.
        QVERIFY(content.size() > 256);
        const ino_t oldInode = fileInode(path);
        const QStringList siblings = siblingsOf(path);

        // Created ahead of the limit, so that the constructor's own file work is not affected by
        // it.
        Settings settings;
        // Writes past 64 bytes fail with EFBIG, as on a full disk.
        struct rlimit old {};
        QVERIFY(::getrlimit(RLIMIT_FSIZE, &old) == 0);
        // The default action of SIGXFSZ ends the process. With the signal ignored, the write
        // returns an error that the code under test can handle.
        const auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = old;
        // Only the soft limit goes down. The hard limit stays, so the old value can be restored
        // without special rights.
        small.rlim_cur = 64;
        QVERIFY(::setrlimit(RLIMIT_FSIZE, &small) == 0);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Cannot replace the settings file")));
        // The result is stored and checked after limit and signal handler are back. A failing
        // QVERIFY returns at once and would leave the rest of the process with a 64 byte limit.
        const bool recovered = settings.recoverPreferenceFilePermission();
        ::setrlimit(RLIMIT_FSIZE, &old);
        ::signal(SIGXFSZ, oldHandler);

        QVERIFY(!recovered);
        // The same inode shows that the old file was never swapped out, not even for a copy with
        // equal content.
        QCOMPARE(fileInode(path), oldInode);
        QFile after(path);
        QVERIFY(after.open(QIODevice::ReadOnly));
        QCOMPARE(after.readAll(), content);
        QCOMPARE(siblingsOf(path), siblings);
    }

    // A store whose save cannot land: the check before a save says so, and
    // so does each save (logged once, handed to the handler); the file stays
    // as it was, also where QSettings itself would put a file cut short in
    // its place. A line QSettings cannot read does not hide the failure.
    // Once the disk takes the store again, a change kept in memory lands.
    void saveThatCannotLand_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QByteArray>("unreadableLine");
        // Whether the change is still held for a later save: a file cut
        // short that is put back leaves the store as that file holds it.
        QTest::addColumn<bool>("kept");
        QTest::newRow("full disk") << "full" << QByteArray() << true;
        QTest::newRow("full disk, a line that cannot be read") << "full" << QByteArray("cut mid-li") << true;
        QTest::newRow("nearly full disk") << "nearly full" << QByteArray() << false;
        QTest::newRow("read-only file system") << "read-only" << QByteArray() << true;
    }
    void saveThatCannotLand()
    {
        QFETCH(QString, form);
        QFETCH(QByteArray, unreadableLine);
        QFETCH(bool, kept);
        const QString path = storeFile();
        // Held in an optional so that the read-only disk can be dropped in the middle of the test;
        // a filled disk is drained instead.
        std::optional<PrivateTmpfs> disk;
        disk.emplace(QFileInfo(path).path(), 64 * 1024);
        if (!disk->isValid()) {
            QSKIP(qPrintable(disk->error()));
        }
        // The padding makes the new file, at over 12000 bytes, larger than the 4096 bytes of the
        // nearly full case. The save can start writing there but cannot finish. The unreadable
        // line goes last and has no line end, like a file cut off while being written.
        QVERIFY(TestSupport::writeFile(path, "[preferences]\nmarker=kept\npadding=" + QByteArray(12000, 'p') + "\n"
                                                 + unreadableLine));
        // Asked before the disk is spoiled, so that the opposite answer further down can be put
        // down to the failure set up next.
        QVERIFY(Settings().isPreferenceFileWritable());
        const QByteArray before = contentOf(path);
        if (form == QStringLiteral("read-only")) {
            QVERIFY(disk->makeReadOnly());
        } else {
            // Nearly full: room for a part of the new file only.
            QVERIFY(disk->fill(form == QStringLiteral("full") ? 0 : 4096));
        }

        QStringList told;
        Settings::setSaveFailureHandler([&told](const QString& name) { told << name; });
        // The handler is static and refers to a local list. The guard is declared after that list
        // and so runs before the list is destroyed, also when a check returns early.
        const auto noHandler = qScopeGuard([] { Settings::setSaveFailureHandler({}); });
        LogCapture log;
        {
            Settings settings;
            QVERIFY(!settings.isPreferenceFileWritable());
            // A read first: it meets the unreadable line.
            QVERIFY(!settings.hasFavorite(QStringLiteral("DEU-Berlin")));
            QCOMPARE(&settings.getLogHandlerOption(), LogHandlerOption::NullHandler());
            settings.setHasFavorite(QStringLiteral("DEU-Berlin"));
            QVERIFY(!settings.save());
        }
        // Counted after the object is gone. A change that is still held fails in save() and again
        // when the object ends, which makes 2 reports. If the change was dropped with the cut
        // file, nothing is left to save at the end, which makes 1.
        QCOMPARE(told.size(), kept ? 2 : 1);
        QCOMPARE(told.first(), path);
        // One log line even where the handler was told twice: repeated failures are reported to
        // the handler but not logged again.
        QCOMPARE(log.matching(QStringLiteral("Settings could not be saved to ") + path).size(), 1);
        QCOMPARE(contentOf(path), before);
        // Nothing left beside it.
        QCOMPARE(siblingsOf(path).filter(QStringLiteral("Halvoren.conf")),
                 QStringList{QStringLiteral("Halvoren.conf")});

        if (form == QStringLiteral("read-only")) {
            disk.reset();
        } else {
            QVERIFY(disk->drain());
        }
        Settings settings;
        // The object that set DEU-Berlin no longer exists. Where kept is true its change still
        // lands together with this one; in the nearly full case only AUT-Vienna does.
        settings.setHasFavorite(QStringLiteral("AUT-Vienna"));
        QVERIFY(settings.save());
        QCOMPARE(log.matching(QStringLiteral("Settings saved again to ") + path).size(), 1);
        QCOMPARE(Settings().hasFavorite(QStringLiteral("DEU-Berlin")), kept);
        QVERIFY(Settings().hasFavorite(QStringLiteral("AUT-Vienna")));
    }

    // Lines QSettings cannot read make no failed save: the rest of the file
    // is used, the save leaves them out, and the file is named once.
    void unreadableLines_data()
    {
        QTest::addColumn<QByteArray>("line");
        // This row and the cut group name have no line end, so the file stops in the middle of a
        // line; the other two are complete lines without a key and value.
        QTest::newRow("cut mid-line") << QByteArray("windowGeome");
        QTest::newRow("no equals sign") << QByteArray("a line of junk\n");
        QTest::newRow("binary junk") << QByteArray("\x01\x02\xff\xfe\n");
        QTest::newRow("cut group name") << QByteArray("[connection-p");
    }
    void unreadableLines()
    {
        QFETCH(QByteArray, line);
        const QString path = storeFile();
        // The valid entry stands before the bad line and must still be read, which shows that one
        // bad line does not discard the file.
        QVERIFY(TestSupport::writeFile(path, "[preferences]\nlogHandlerOption=StdErr\n" + line));
        QStringList told;
        Settings::setSaveFailureHandler([&told](const QString& name) { told << name; });
        const auto noHandler = qScopeGuard([] { Settings::setSaveFailureHandler({}); });
        LogCapture log;
        // Two objects in turn work on the same file. The log must name the file once over both
        // passes, not once for each object.
        for (int pass = 0; pass < 2; ++pass) {
            Settings settings;
            QCOMPARE(&settings.getLogHandlerOption(), LogHandlerOption::StdErrHandler());
            // Saving without a change must succeed as well, although the file was read with a bad
            // line in it.
            QVERIFY(settings.save());
            settings.setHasFavorite(QStringLiteral("AUT-Vienna"));
            QVERIFY(settings.save());
        }
        QCOMPARE(log.matching(QStringLiteral("The settings file ") + path
                              + QStringLiteral(" has lines that cannot be read: they were left out"))
                     .size(),
                 1);
        // Neither the log nor the handler may speak of a failed save: lines left out are reported
        // by a message of their own.
        QVERIFY(log.matching(QStringLiteral("could not be saved")).isEmpty());
        QVERIFY(told.isEmpty());
        QVERIFY(Settings().hasFavorite(QStringLiteral("AUT-Vienna")));
        // trimmed() takes off the line end, so the search is for the junk text itself.
        QVERIFY(!contentOf(path).contains(line.trimmed()));
    }

    void recoverPermissionWithoutFile()
    {
        Settings settings;
        // The constructor creates the file if it is missing, so it can only be removed afterwards.
        // With nothing to copy from, the recovery reports false.
        QVERIFY(QFile::remove(settings.fileName()));
        QVERIFY(!settings.recoverPreferenceFilePermission());
    }
};

HALVOREN_TEST_MAIN(TestSettings)
#include "tst_settings.moc"
