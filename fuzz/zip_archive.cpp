// The reader of configuration archives. Whatever it lists stays within its
// limits, each member it hands out has the size its entry promises, and an
// archive written anew from what it read reads back the same.

#include "config/zip_archive.h"
#include "support/appfuzz.h"
#include "tools/zipwriter.h"

#include <QRegularExpression>

namespace {

struct Member
{
    QString name;
    QByteArray content;
    bool operator==(const Member&) const = default;
};

bool readAll(const QByteArray& bytes, QList<Member>& members)
{
    try {
        const zip_archive archive(bytes);
        FUZZ_CHECK(archive.files.size() <= zip_archive::MAX_ENTRIES, "too many entries");
        for (const zip_file& file : archive.files) {
            // A name stays within its limit and within the directory it is
            // unpacked into (it ends at a NUL byte, as the archive means it).
            FUZZ_CHECK(file.name.size() <= zip_archive::MAX_NAME_LENGTH && !file.name.contains(QChar(0)),
                       "name " + file.name.toStdString());
            FUZZ_CHECK(!file.name.startsWith(QLatin1Char('/')) && !file.name.startsWith(QLatin1Char('\\')),
                       "absolute name " + file.name.toStdString());
            for (const QString& part : file.name.split(QRegularExpression(QStringLiteral("[/\\\\]"))))
                FUZZ_CHECK(part != QLatin1String(".."), "name " + file.name.toStdString());
            QByteArray content;
            try {
                content = archive.get_file_data(file);
            } catch (const zip_exception&) {
                return false;
            }
            FUZZ_CHECK(content.size() <= qsizetype(zip_archive::MAX_MEMBER_SIZE), "member beyond the limit");
            FUZZ_CHECK(content.size() == qsizetype(file.uncompressedSize), "member of another size");
            members.append({file.name, content});
        }
    } catch (const zip_exception&) {
        return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz::initApplication();
    QList<Member> members;
    if (!readAll(Fuzz::bytes(data, size), members))
        return 0;
    ZipWriter writer;
    for (const Member& member : members) {
        // A name that was no UTF-8 reads with replacement characters, which
        // may not fit the name limit again.
        if (member.name.toUtf8().size() > zip_archive::MAX_NAME_LENGTH)
            return 0;
        writer.add(member.name.toUtf8(), member.content);
    }
    QList<Member> again;
    FUZZ_CHECK(readAll(writer.archive(), again), "the archive written anew is refused");
    FUZZ_CHECK(again == members, "the archive written anew reads differently");
    return 0;
}
