#include "support/testsupport.h"

#include "tools/zipwriter.h"

#include <stdexcept>

// The round trip through the reader is tested with the reader; here only
// what the writer must refuse rather than write a corrupt archive: values
// that do not fit the archive's 16-bit fields.
class TestZipWriter : public QObject
{
    Q_OBJECT

private slots:
    void refusesWhatTheFieldsCannotHold_data()
    {
        QTest::addColumn<int>("nameLength");
        QTest::addColumn<int>("members");
        QTest::addColumn<int>("commentLength");
        QTest::addColumn<bool>("refused");
        QTest::newRow("largest name") << 0xffff << 1 << 0 << false;
        QTest::newRow("name one byte longer") << 0x10000 << 1 << 0 << true;
        QTest::newRow("most members") << 1 << 0xffff << 0 << false;
        QTest::newRow("one member more") << 1 << 0x10000 << 0 << true;
        QTest::newRow("largest comment") << 1 << 1 << 0xffff << false;
        QTest::newRow("comment one byte longer") << 1 << 1 << 0x10000 << true;
    }

    void refusesWhatTheFieldsCannotHold()
    {
        QFETCH(int, nameLength);
        QFETCH(int, members);
        QFETCH(int, commentLength);
        QFETCH(bool, refused);

        bool thrown = false;
        try {
            ZipWriter writer;
            const QByteArray filler(nameLength - 1, 'n');
            for (int i = 0; i < members; ++i) {
                writer.add(filler + char('a' + i % 26), {}, ZipWriter::Stored);
            }
            writer.archive(QByteArray(commentLength, 'c'));
        } catch (const std::length_error&) {
            thrown = true;
        }
        QCOMPARE(thrown, refused);
    }
};

HALVOREN_TEST_MAIN(TestZipWriter)
#include "tst_zipwriter.moc"
