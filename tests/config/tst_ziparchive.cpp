/*
 * Builds ZIP archives in memory and checks where the reader draws the line: archives at its limits
 * must open and give back their content, while those one step past a limit, damaged, or with names
 * that lead out of a directory must throw zip_exception. For most of the damage, the helpers find
 * a record by its fixed ZIP offsets and overwrite a single little-endian field in a copy of a good
 * archive. The data slots pass the resulting bytes to the test slots. A bad archive meets the
 * reader first and then ConfigZip, which must fail without leaving a setting or a file behind.
 */
#include "support/testsupport.h"

#include "config/configzip.h"
#include "config/zip_archive.h"
#include "tools/zipwriter.h"

#include <QCryptographicHash>
#include <QDir>
#include <QSettings>
#include <QtEndian>

namespace {
QByteArray pack(const QList<QPair<QByteArray, QByteArray>>& members, ZipWriter::Method method = ZipWriter::Deflated,
                const QByteArray& comment = QByteArray())
{
    ZipWriter writer;
    for (const auto& member : members) {
        writer.add(member.first, member.second, method);
    }
    return writer.archive(comment);
}

QByteArray single(const QByteArray& name, const QByteArray& content, ZipWriter::Method method = ZipWriter::Deflated)
{
    return pack({ { name, content } }, method);
}

// Reads in ZIP's little-endian order on any host. There is no bounds check, so four bytes must
// exist from the offset on.
quint32 get32(const QByteArray& data, qint64 offset)
{
    return qFromLittleEndian<quint32>(data.constData() + offset);
}

quint16 get16(const QByteArray& data, qint64 offset)
{
    return qFromLittleEndian<quint16>(data.constData() + offset);
}

// The non-const data() detaches a shared array first, so writing here leaves other copies of the
// same bytes unchanged.
void put16(QByteArray& data, qint64 offset, quint16 value)
{
    qToLittleEndian(value, data.data() + offset);
}

void put32(QByteArray& data, qint64 offset, quint32 value)
{
    qToLittleEndian(value, data.data() + offset);
}

// Offsets of the records of an archive without comment, as the writer lays
// them out.
qint64 endRecord(const QByteArray& archive)
{
    return archive.size() - 22;
}

// The end record holds the start of the central directory at +16. Each entry is 46 fixed bytes
// plus name, extra field and comment, whose lengths stand at +28, +30 and +32. An entry named
// "first.json" without the other two takes 46 + 10 = 56 bytes. The index must be below the number
// of entries, as nothing stops the walk at the end of the directory.
qint64 centralEntry(const QByteArray& archive, int index)
{
    qint64 offset = get32(archive, endRecord(archive) + 16);
    for (int i = 0; i < index; ++i) {
        offset += 46 + get16(archive, offset + 28) + get16(archive, offset + 30) + get16(archive, offset + 32);
    }
    return offset;
}

QByteArray manyMembers(int count)
{
    ZipWriter writer;
    for (int i = 0; i < count; ++i) {
        writer.add("m" + QByteArray::number(i), QByteArray::number(i), ZipWriter::Stored);
    }
    return writer.archive();
}

// Takes the archive by value, so one good archive can serve many rows. A width of 2 keeps the low
// 16 bits of the value; any other width writes four bytes.
QByteArray patched(QByteArray archive, qint64 offset, quint32 value, int width)
{
    if (width == 2) {
        put16(archive, offset, quint16(value));
    } else {
        put32(archive, offset, value);
    }
    return archive;
}
} // namespace

class TestZipArchive : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before each data row, so a setting left by one row cannot decide the check
    // for config/configDir in the next.
    void init() { TestSupport::clearSettings(); }

    void readsWithinLimits_data()
    {
        QTest::addColumn<QByteArray>("archive");
        QTest::addColumn<int>("entries");
        QTest::addColumn<QByteArray>("firstContent");

        const QByteArray text = QByteArray("server list\n").repeated(100);
        const QByteArray mebibyte(1048576, 'x');
        QTest::newRow("deflated") << single("a.json", text) << 1 << text;
        QTest::newRow("stored") << single("a.json", text, ZipWriter::Stored) << 1 << text;
        QTest::newRow("empty deflated") << single("empty", QByteArray()) << 1 << QByteArray();
        QTest::newRow("empty stored") << single("empty", QByteArray(), ZipWriter::Stored) << 1 << QByteArray();
        QTest::newRow("member of 1 MiB") << single("big", mebibyte) << 1 << mebibyte;
        QTest::newRow("name of 64 bytes") << single(QByteArray(64, 'n'), "x") << 1 << QByteArray("x");
        QTest::newRow("1024 entries") << manyMembers(1024) << 1024 << QByteArray("0");
        // The end record is then 22 + 106 = 128 bytes long. The refused counterpart has one
        // comment byte more.
        QTest::newRow("comment of 106 bytes") << pack({ { "a", "b" } }, ZipWriter::Deflated, QByteArray(106, 'c')) << 1
                                              << QByteArray("b");
        QTest::newRow("no entries") << ZipWriter().archive() << 0 << QByteArray();
        // Two dots are refused as a path component, not wherever they occur in a name.
        QTest::newRow("dots inside a name") << single("..hidden..", "x") << 1 << QByteArray("x");
    }

    void readsWithinLimits()
    {
        QFETCH(QByteArray, archive);
        QFETCH(int, entries);
        QFETCH(QByteArray, firstContent);
        const zip_archive zip(archive);
        QCOMPARE(zip.files.size(), entries);
        if (entries > 0) {
            QCOMPARE(zip.get_file_data(zip.files.first()), firstContent);
            // QByteArray compares null and empty as equal, so the comparison above cannot tell
            // them apart. An empty member must come back empty but not null.
            QCOMPARE(zip.get_file_data(zip.files.last()).isNull(), false);
        }
    }

    void refusesBadArchives_data()
    {
        QTest::addColumn<QByteArray>("archive");

        const QByteArray good = pack({ { "first.json", "{}" }, { "second.csv", "a;b\n" } });
        const qint64 end = endRecord(good);
        const qint64 entry = centralEntry(good, 0);
        const qint64 second = centralEntry(good, 1);

        QTest::newRow("1025 entries") << manyMembers(1025);
        QTest::newRow("member over 1 MiB") << single("big", QByteArray(1048577, 'x'));
        QTest::newRow("name of 65 bytes") << single(QByteArray(65, 'n'), "x");
        // Offset 10 of a central entry is the compression method. The local header keeps the
        // writer's value, so the central field alone must be enough for a refusal.
        QTest::newRow("method 1") << patched(good, entry + 10, 1, 2);
        QTest::newRow("method 9") << patched(good, entry + 10, 9, 2);
        QTest::newRow("method 12") << patched(good, entry + 10, 12, 2);
        // The first member stays intact, so a reader that checked just that one would miss this.
        QTest::newRow("method 14 on second member") << patched(good, second + 10, 14, 2);
        QTest::newRow("comment of 107 bytes") << pack({ { "a", "b" } }, ZipWriter::Deflated, QByteArray(107, 'c'));
        QTest::newRow("absolute name") << single("/tmp/evil", "x");
        QTest::newRow("parent directory") << single("../evil", "x");
        QTest::newRow("parent directory inside") << single("a/../../evil", "x");
        QTest::newRow("parent directory with backslash") << single("..\\evil", "x");
        QTest::newRow("empty data") << QByteArray();
        QTest::newRow("shorter than the end record") << QByteArray("PK\x05\x06", 4);
        // Keeps 20 bytes of the first central entry, less than its fixed 46, followed by the whole
        // end record. The directory offset stored there still points at the cut entry.
        QTest::newRow("cut central directory") << good.left(entry + 20) + good.mid(end);
        // The count says 3 where the directory holds two entries.
        QTest::newRow("entry count beyond directory") << patched(good, end + 10, 3, 2);
        QTest::newRow("directory beyond the data") << patched(good, end + 16, quint32(good.size() + 1), 4);
        QTest::newRow("entry signature broken") << patched(good, entry, 0x02014b51, 4);
        QTest::newRow("local header beyond the data") << patched(good, entry + 42, quint32(good.size() + 1), 4);
        // Two bytes remain from this offset, too few even for the four-byte signature, although
        // the offset itself lies inside the data.
        QTest::newRow("local header at the very end") << patched(good, entry + 42, quint32(good.size() - 2), 4);
        QTest::newRow("local signature broken") << patched(good, 0, 0x04034b51, 4);
        // Offset plus size wraps around in 32 bits.
        QTest::newRow("compressed size wraps") << patched(good, entry + 20, 0xffffffffu, 4);
        // Offset 26 of the first local header is its name length; 65535 puts the start of the
        // member's data far past the end.
        QTest::newRow("local name length past the end") << patched(good, 26, 0xffff, 2);
        // A stored member must have equal sizes: the compressed size stays 6 while the
        // uncompressed size at +24 becomes 5. The same archive is built twice, once to patch and
        // once to find the offset.
        QTest::newRow("stored sizes differ")
            << patched(single("a", "abcdef", ZipWriter::Stored), centralEntry(single("a", "abcdef", ZipWriter::Stored), 0) + 24, 5, 4);
        // The content "{}" inflates to 2 bytes, so the recorded sizes 1 and 100 miss it on either
        // side.
        QTest::newRow("recorded size below the stream") << patched(good, entry + 24, 1, 4);
        QTest::newRow("recorded size above the stream") << patched(good, entry + 24, 100, 4);
        QByteArray corrupt = good;
        // The local header has 30 bytes and "first.json" 10, so this is the first byte of the
        // deflate stream. The low bits of 0xff select block type 3, which deflate reserves, so
        // inflating must fail.
        corrupt[30 + 10] = char(0xff);
        corrupt[30 + 11] = char(0xff);
        QTest::newRow("corrupt deflate stream") << corrupt;
    }

    // Every defect is an exception of the reader, and the installer turns
    // it into its one message without touching the installed files.
    void refusesBadArchives()
    {
        QFETCH(QByteArray, archive);
        bool refused = false;
        try {
            const zip_archive zip(archive);
            // Some defects may show only when a member is read, so opening the archive is not
            // enough.
            for (const zip_file& file : zip.files) {
                zip.get_file_data(file);
            }
        } catch (const zip_exception&) {
            refused = true;
        }
        QVERIFY(refused);

        // The digest matches the bad bytes, so the installer cannot refuse them for a wrong
        // checksum and has to fail at unzipping, as the expected message shows.
        const QString md5 = QString::fromLatin1(QCryptographicHash::hash(archive, QCryptographicHash::Md5).toHex());
        try {
            ConfigZip(archive, md5, 4).execute();
            QFAIL("the archive was installed");
        } catch (const ConfigZipWriteException& e) {
            QCOMPARE(e.toString(), QStringLiteral("FATAL: Can not unzip the data"));
        }
        QVERIFY(!QSettings().contains("config/configDir"));
        QVERIFY(QDir(ConfigZip::installDirectory()).entryList(QDir::Files).isEmpty());
    }

    // The length 13 is 8 for "dns.json", 1 for the zero byte and 4 for "junk". Without it
    // QByteArray would stop at the zero byte and the tail would never reach the archive.
    void nameEndsAtZeroByte()
    {
        const zip_archive zip(single(QByteArray("dns.json\0junk", 13), "{}"));
        QCOMPARE(zip.files.first().name, QStringLiteral("dns.json"));
    }
};

HALVOREN_TEST_MAIN(TestZipArchive)
#include "tst_ziparchive.moc"
