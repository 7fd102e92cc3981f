/*
 * Runs BoundedFile::read on files just below, at and past a size limit, on a device without an
 * end, and on a path that does not exist. Three outcomes are told apart: the whole content, an
 * engaged but empty result with one log line when the limit is passed, and no value when there is
 * no file. The size table feeds one test body, which writes patterned bytes into a shared
 * temporary directory and reads them back.
 */
#include "support/testsupport.h"

#include "config/boundedfile.h"
#include "fixtures/logcapture.h"

#include <QFile>
#include <QTemporaryDir>

namespace {
// The read works in chunks of this size.
constexpr qint64 CHUNK = 64 * 1024;
// 196708 bytes. The extra 100 put the limit inside the fourth chunk, not on a chunk border.
constexpr qint64 LIMIT = 3 * CHUNK + 100;

// Bytes that differ from one position to the next, so a chunk read twice
// or out of order shows.
QByteArray pattern(qint64 size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i) {
        // The i / 251 term breaks the repeat: i * 7 alone starts over every 256 bytes, so all
        // chunks would look alike. With it the chunks start with 0, 5 and 10.
        bytes[i] = char((i * 7 + i / 251) & 0xff);
    }
    return bytes;
}
} // namespace

class TestBoundedFile : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString write(const QByteArray& content)
    {
        // One name serves every row; Truncate drops the longer content of an earlier row.
        const QString path = m_dir.filePath(QStringLiteral("file"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size()) {
            qFatal("cannot write the test file");
        }
        return path;
    }

private slots:
    void sizes_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("whole");
        QTest::newRow("empty") << qint64(0) << true;
        QTest::newRow("small") << qint64(5) << true;
        QTest::newRow("one chunk") << CHUNK << true;
        QTest::newRow("one chunk and a byte") << CHUNK + 1 << true;
        QTest::newRow("the limit") << LIMIT << true;
        // The limit itself is still allowed: 196708 bytes come back whole, 196709 do not.
        QTest::newRow("a byte past the limit") << LIMIT + 1 << false;
        QTest::newRow("a chunk past the limit") << LIMIT + CHUNK << false;
    }

    void sizes()
    {
        QFETCH(qint64, size);
        QFETCH(bool, whole);
        const QByteArray content = pattern(size);
        const QString path = write(content);

        LogCapture log;
        const std::optional<QByteArray> read = BoundedFile::read(path, LIMIT);
        QVERIFY(read.has_value());
        if (whole) {
            QCOMPARE(read->size(), content.size());
            QVERIFY(*read == content);
            QVERIFY(log.matching("File is larger than").isEmpty());
        } else {
            // An empty file gives this same result, so the log line is what tells the two apart.
            QVERIFY(read->isEmpty());
            QCOMPARE(log.matching("File is larger than").size(), 1);
        }
    }

    // Memory follows the file, not the limit.
    void smallFileUnderALargeLimit()
    {
        const std::optional<QByteArray> read = BoundedFile::read(write("hello"), 16 * 1024 * 1024);
        QVERIFY(read.has_value());
        QCOMPARE(*read, QByteArrayLiteral("hello"));
        QVERIFY2(read->capacity() <= 2 * CHUNK, qPrintable(QString::number(read->capacity())));
    }

    // A device reports no size: it is read until the limit is passed.
    void deviceWithoutEnd()
    {
        LogCapture log;
        const std::optional<QByteArray> read = BoundedFile::read(QStringLiteral("/dev/zero"), LIMIT);
        QVERIFY(read.has_value());
        QVERIFY(read->isEmpty());
        QCOMPARE(log.matching("File is larger than").size(), 1);
    }

    void missingFile()
    {
        QVERIFY(!BoundedFile::read(m_dir.filePath(QStringLiteral("missing")), LIMIT).has_value());
    }
};

HALVOREN_TEST_MAIN(TestBoundedFile)
#include "tst_boundedfile.moc"
