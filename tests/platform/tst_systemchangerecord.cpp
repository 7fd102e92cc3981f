// The record of the system changes the back end has not put back: one
// owner-only file, written whole with each change and gone once nothing is
// listed; and its reader, which takes nothing from a file that is not
// plainly this user's record.

#include "support/testsupport.h"

#include "fixtures/logcapture.h"
#include "platform/macos/systemchangerecord.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Both addresses come from ranges reserved for documentation, so they belong to no real host. They
// are also the two host routes in WHOLE.
const QHostAddress SERVER(QStringLiteral("203.0.113.7"));
const QHostAddress DNS_SERVER(QStringLiteral("192.0.2.53"));

QString path()
{
    return SystemChangeRecord::filePath();
}

// Permission bits of the file itself: lstat() does not follow a link, and the mask drops the file
// type. A missing file gives 0, so a comparison with 0600 fails for it as well.
mode_t modeOf(const QString& file)
{
    struct stat info = {};
    return ::lstat(QFile::encodeName(file).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// A record as the back end writes one, with every kind of entry.
const QByteArray WHOLE = R"({
    "black-holes": ["ipv4", "ipv6"],
    "pf-anchor": "halvoren",
    "pf-turned-on": true,
    "host-routes": ["203.0.113.7", "192.0.2.53"],
    "dns-stages": ["start", "afterConnect"],
    "interfaces": ["utun705"]
})";

} // namespace

// The tests reach the record from two sides. The note and drop functions each change the file, and
// read() shows the result; the refusal tests write the file directly and expect an empty record
// and one log line. Functions that write the file themselves first make its folder, which need not
// exist yet.
class TestSystemChangeRecord : public QObject
{
    Q_OBJECT

private slots:
    void init() { TestSupport::clearSettings(); }

    // Noted before each change, trimmed after each undo; the file is the
    // owner's alone, and gone when nothing is left to put back.
    void notesAndDrops()
    {
        // No file at all reads as an empty record.
        QVERIFY(SystemChangeRecord::read().isEmpty());
        QVERIFY(!QFile::exists(path()));

        SystemChangeRecord::noteBlackHoles(SystemChangeRecord::BlackHoles::IPv4);
        // Looked at right after the first note, so the mode is right from the file's creation and
        // not just after a later change.
        QCOMPARE(modeOf(path()), mode_t(0600));
        SystemChangeRecord::noteFirewallAnchor(true);
        SystemChangeRecord::noteHostRoute(SERVER);
        SystemChangeRecord::noteHostRoute(DNS_SERVER);
        // SERVER is noted a second time. The list read back below still has it once and in its
        // first place, ahead of DNS_SERVER.
        SystemChangeRecord::noteHostRoute(SERVER);
        SystemChangeRecord::noteDnsStage(QStringLiteral("start"));
        SystemChangeRecord::noteDnsStage(QStringLiteral("afterConnect"));
        SystemChangeRecord::noteInterface(QStringLiteral("utun705"));

        // This is a reading of the file at this moment. The static functions below change the file
        // and not this object, so it is read anew after the drops.
        SystemChangeRecord record = SystemChangeRecord::read();
        QVERIFY(record.hasBlackHoles(SystemChangeRecord::BlackHoles::IPv4));
        QVERIFY(!record.hasBlackHoles(SystemChangeRecord::BlackHoles::IPv6));
        QVERIFY(record.hasFirewallAnchor() && record.firewallTurnedOn());
        QCOMPARE(record.hostRoutes(), (QList<QHostAddress>{SERVER, DNS_SERVER}));
        QCOMPARE(record.dnsStages(), (QStringList{"start", "afterConnect"}));
        QCOMPARE(record.interfaces(), QStringList{"utun705"});
        // A stage pushed again is the top one.
        SystemChangeRecord::noteDnsStage(QStringLiteral("start"));
        // Unlike a host route noted twice, a repeated stage moves: "start", "afterConnect" becomes
        // "afterConnect", "start", with the last entry as the top.
        QCOMPARE(SystemChangeRecord::read().dnsStages(), (QStringList{"afterConnect", "start"}));

        // These five drops leave one host route and one stage, so the file must still exist
        // afterwards. Only when those two go as well does it disappear.
        SystemChangeRecord::dropBlackHoles(SystemChangeRecord::BlackHoles::IPv4);
        SystemChangeRecord::dropFirewallAnchor();
        SystemChangeRecord::dropHostRoute(SERVER);
        SystemChangeRecord::dropDnsStage(QStringLiteral("afterConnect"));
        SystemChangeRecord::dropInterface(QStringLiteral("utun705"));
        record = SystemChangeRecord::read();
        QCOMPARE(record.hostRoutes(), QList<QHostAddress>{DNS_SERVER});
        QCOMPARE(record.dnsStages(), QStringList{"start"});
        QVERIFY(!record.hasFirewallAnchor());
        QVERIFY(QFile::exists(path()));

        SystemChangeRecord::dropHostRoute(DNS_SERVER);
        // Takes whatever stages are left without naming them. With the route gone too, this
        // empties the record and removes the file.
        SystemChangeRecord::dropDnsStages();
        QVERIFY(SystemChangeRecord::read().isEmpty());
        QVERIFY(!QFile::exists(path()));
    }

    // An earlier file others could read is replaced by an owner-only one.
    void rewrittenOwnerOnly()
    {
        QVERIFY(QDir().mkpath(QFileInfo(path()).path()));
        QVERIFY(TestSupport::writeFile(path(), WHOLE));
        // Set outright, as the mode of a new file depends on the umask. Others may read such a
        // file but not write it, and its entries are still accepted: the host routes survive the
        // drop below.
        QCOMPARE(::chmod(QFile::encodeName(path()).constData(), 0644), 0);
        SystemChangeRecord::dropInterface(QStringLiteral("utun705"));
        QCOMPARE(modeOf(path()), mode_t(0600));
        const SystemChangeRecord record = SystemChangeRecord::read();
        QVERIFY(record.interfaces().isEmpty());
        // Dropping the interface rewrites the whole file, so the entries not concerned have to be
        // carried over: both routes of WHOLE are still there.
        QCOMPARE(record.hostRoutes().size(), 2);
    }

    // Contents the reader refuses whole: the clean-up then changes nothing.
    void refusedContents_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("not JSON") << QByteArray("black-holes: ipv4\n");
        QTest::newRow("an array") << QByteArray("[\"ipv4\"]");
        // "ipv4" alone would be fine. One bad entry refuses the whole record, not just itself.
        QTest::newRow("black holes of another kind") << QByteArray(R"({"black-holes": ["ipv4", "all"]})");
        QTest::newRow("another anchor") << QByteArray(R"({"pf-anchor": "com.apple", "pf-turned-on": true})");
        // The anchor and pf's earlier state belong together: one without the other is refused, as
        // is a state that is not a JSON true or false.
        QTest::newRow("anchor without pf's state") << QByteArray(R"({"pf-anchor": "halvoren"})");
        QTest::newRow("pf's state as text") << QByteArray(R"({"pf-anchor": "halvoren", "pf-turned-on": "true"})");
        QTest::newRow("host route with more") << QByteArray(R"({"host-routes": ["203.0.113.7 -interface lo0"]})");
        QTest::newRow("host route not canonical") << QByteArray(R"({"host-routes": ["203.0.113.007"]})");
        QTest::newRow("host route IPv6") << QByteArray(R"({"host-routes": ["2001:db8::1"]})");
        // noteHostRoute() keeps a route once, so a list with a repeat is not one it wrote.
        QTest::newRow("host route twice") << QByteArray(R"({"host-routes": ["203.0.113.7", "203.0.113.7"]})");
        QTest::newRow("stage as a path") << QByteArray(R"({"dns-stages": ["start/../other"]})");
        QTest::newRow("stage not a text") << QByteArray(R"({"dns-stages": [7]})");
        QTest::newRow("interface with a blank") << QByteArray(R"({"interfaces": ["utun705 alias"]})");
        // The name has 17 characters, while the system allows 15 and a closing zero byte.
        QTest::newRow("interface name too long") << QByteArray(R"({"interfaces": ["utun7050705070507"]})");
        QStringList hosts;
        for (int i = 0; i <= SystemChangeRecord::MAX_HOST_ROUTES; ++i)
            hosts << QStringLiteral("\"10.0.%1.%2\"").arg(i / 256).arg(i % 256);
        QTest::newRow("too many host routes")
            << QStringLiteral("{\"host-routes\": [%1]}").arg(hosts.join(',')).toUtf8();
        // WHOLE has a single "{", and the blanks put after it are valid JSON. Size is thus the one
        // thing wrong with this text.
        QTest::newRow("larger than a record")
            << QByteArray(WHOLE).replace("{", "{" + QByteArray(SystemChangeRecord::MAX_FILE_SIZE, ' '));
    }
    void refusedContents()
    {
        QFETCH(QByteArray, text);
        // Starts as true, so the false expected below must have been set by fromJson().
        bool ok = true;
        QVERIFY(SystemChangeRecord::fromJson(text, &ok).isEmpty());
        QVERIFY(!ok);
        QVERIFY(QDir().mkpath(QFileInfo(path()).path()));
        QVERIFY(TestSupport::writeFile(path(), text));
        // Begins after the direct call of fromJson(), so the one message counted is from read().
        LogCapture log;
        QVERIFY(SystemChangeRecord::read().isEmpty());
        QCOMPARE(log.matching(QStringLiteral("System change record ignored:")).size(), 1);
    }

    // A file that is not plainly this user's own record is no record.
    void refusedFiles_data()
    {
        QTest::addColumn<QString>("form");
        QTest::newRow("others may write it") << "group-writable";
        QTest::newRow("a link to a record") << "link";
        QTest::newRow("a folder") << "folder";
        QTest::newRow("another user's file") << "other-owner";
    }
    void refusedFiles()
    {
        QFETCH(QString, form);
        QVERIFY(QDir().mkpath(QFileInfo(path()).path()));
        QTemporaryDir elsewhere;
        const QByteArray file = QFile::encodeName(path());
        if (form == "group-writable") {
            QVERIFY(TestSupport::writeFile(path(), WHOLE));
            // The owner may read and write and the group may write: 0620. It is the group's write
            // bit that makes the difference to the 0644 file accepted above.
            QCOMPARE(::chmod(file.constData(), 0620), 0);
        } else if (form == "link") {
            // What the link leads to is a good record in a folder of its own, so the refusal is
            // due to the link alone.
            const QString target = elsewhere.filePath("record.json");
            QVERIFY(TestSupport::writeFile(target, WHOLE));
            QVERIFY(QFile::link(target, path()));
        } else if (form == "folder") {
            QVERIFY(QDir().mkpath(path()));
        } else {
            // Only root may give a file away. For other users this row is skipped and the other
            // three still run.
            if (::geteuid() != 0)
                QSKIP("needs root to give the file to another user");
            QVERIFY(TestSupport::writeFile(path(), WHOLE));
            QCOMPARE(::chown(file.constData(), 65534, 65534), 0);
        }
        LogCapture log;
        QVERIFY(SystemChangeRecord::read().isEmpty());
        QCOMPARE(log.matching(QStringLiteral("System change record ignored:")).size(), 1);
        // A folder needs its own way of removal. For the link, QFile::remove() takes away the link
        // and not the file it leads to.
        if (form == "folder")
            QVERIFY(QDir(path()).removeRecursively());
        else
            QVERIFY(QFile::remove(path()));
        // The same contents as this user's own file are a record.
        QVERIFY(TestSupport::writeFile(path(), WHOLE));
        // The umask might leave the new file writable for the group, which would have it refused
        // again.
        QCOMPARE(::chmod(file.constData(), 0600), 0);
        QVERIFY(SystemChangeRecord::read().hasFirewallAnchor());
    }
};

HALVOREN_TEST_MAIN(TestSystemChangeRecord)
#include "tst_systemchangerecord.moc"
