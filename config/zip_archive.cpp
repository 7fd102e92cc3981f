/*
 * Lists and unpacks the members of a zip archive in memory. Construction finds the end record near
 * the end of the data, follows it to the central directory and fills the member list, or throws on
 * the first entry that breaks a limit. get_file_data then takes one such entry, goes to its local
 * header and copies or inflates the content. It relies on the size limit applied during
 * construction, so pass it entries from the list unchanged.
 */
#include "zip_archive.h"

#include <QDir>
#include <QRegularExpression>

#include <zlib.h>

namespace {
constexpr quint32 END_OF_CENTRAL_DIRECTORY = 0x06054b50;
constexpr quint32 CENTRAL_DIRECTORY_ENTRY = 0x02014b50;
constexpr quint32 LOCAL_HEADER = 0x04034b50;
constexpr qint64 END_RECORD_SIZE = 22;
constexpr qint64 CENTRAL_ENTRY_SIZE = 46;
constexpr qint64 LOCAL_HEADER_SIZE = 30;
// The end record is searched from 5 to 128 bytes before the end of the data,
// which leaves room for an archive comment of up to 106 bytes.
constexpr qint64 END_SEARCH_FIRST = 5;
constexpr qint64 END_SEARCH_LAST = 128;

// All bounds are computed in 64 bits, so offsets and sizes read from the
// archive cannot wrap around.
bool inside(const QByteArray& data, qint64 offset, qint64 length)
{
    // The length is compared with what remains after the offset: with 100 bytes of data, offset 90
    // and length 20 fail because only 10 remain.
    return offset >= 0 && length >= 0 && offset <= qint64(data.size()) && length <= qint64(data.size()) - offset;
}

quint16 read16(const QByteArray& data, qint64 offset)
{
    // No bounds check here or in read32: callers make sure the bytes exist. The low byte comes
    // first, so 0x34 0x12 reads as 0x1234.
    const auto* p = reinterpret_cast<const uchar*>(data.constData()) + offset;
    return quint16(p[0] | (p[1] << 8));
}

quint32 read32(const QByteArray& data, qint64 offset)
{
    const auto* p = reinterpret_cast<const uchar*>(data.constData()) + offset;
    // Each byte is widened before its shift, since a top byte of 0x80 or more shifted by 24 would
    // not fit a signed int.
    return quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
}

// Every member must land inside the install directory.
bool isSafeName(const QString& name)
{
    if (name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\')) || QDir::isAbsolutePath(name)) {
        return false;
    }
    // Both slashes separate, whatever the platform. Only a whole part equal to ".." is refused:
    // "a/../b" and "a\..\b" fail, "a..b" passes.
    static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
    const QStringList parts = name.split(separators);
    return !parts.contains(QStringLiteral(".."));
}
} // namespace

zip_archive::zip_archive(const QByteArray& archive)
    : data(archive)
{
    readCentralDirectory();
}

void zip_archive::readCentralDirectory()
{
    const qint64 size = data.size();
    qint64 end = -1;
    // Starting at 5 keeps the four bytes of read32 within the data. The match nearest the end
    // wins, and data shorter than 5 bytes gives none.
    for (qint64 back = END_SEARCH_FIRST; back <= END_SEARCH_LAST && size - back >= 0; ++back) {
        if (read32(data, size - back) == END_OF_CENTRAL_DIRECTORY) {
            end = size - back;
            break;
        }
    }
    if (end < 0 || !inside(data, end, END_RECORD_SIZE)) {
        throw zip_exception();
    }

    const int entries = read16(data, end + 10);
    const qint64 directory = read32(data, end + 16);
    if (entries > MAX_ENTRIES || directory > size) {
        throw zip_exception();
    }

    qint64 offset = directory;
    for (int i = 0; i < entries; ++i) {
        if (!inside(data, offset, CENTRAL_ENTRY_SIZE) || read32(data, offset) != CENTRAL_DIRECTORY_ENTRY) {
            throw zip_exception();
        }
        zip_file file;
        file.method = read16(data, offset + 10);
        file.compressedSize = read32(data, offset + 20);
        file.uncompressedSize = read32(data, offset + 24);
        const qint64 nameLength = read16(data, offset + 28);
        const qint64 extraLength = read16(data, offset + 30);
        const qint64 commentLength = read16(data, offset + 32);
        file.localHeaderOffset = read32(data, offset + 42);

        // The mask lets only methods 0 (stored) and 8 (deflated) through, as any other bit leaves
        // a nonzero result. The name must lie within the data before it is copied.
        if ((file.method & ~quint16(8)) != 0 || file.uncompressedSize > MAX_MEMBER_SIZE
            || nameLength > MAX_NAME_LENGTH || file.localHeaderOffset > quint64(size)
            || !inside(data, offset + CENTRAL_ENTRY_SIZE, nameLength)) {
            throw zip_exception();
        }
        QByteArray rawName = data.mid(offset + CENTRAL_ENTRY_SIZE, nameLength);
        // The name is cut at its first zero byte before the check, so the string that is checked
        // is exactly the one kept.
        const qsizetype zero = rawName.indexOf('\0');
        if (zero >= 0) {
            rawName.truncate(zero);
        }
        file.name = QString::fromUtf8(rawName);
        if (!isSafeName(file.name)) {
            throw zip_exception();
        }
        files.append(file);
        // The variable parts follow the fixed 46 bytes: a 5-byte name without extra field or
        // comment moves on by 51. The next pass checks the new offset before reading there.
        offset += CENTRAL_ENTRY_SIZE + nameLength + extraLength + commentLength;
    }
}

QByteArray zip_archive::get_file_data(const zip_file& file) const
{
    const qint64 header = file.localHeaderOffset;
    if (!inside(data, header, LOCAL_HEADER_SIZE) || read32(data, header) != LOCAL_HEADER) {
        throw zip_exception();
    }
    // The local header has its own name and extra lengths, which may differ from those in the
    // central directory, so the start of the content is computed from these.
    const qint64 start = header + LOCAL_HEADER_SIZE + read16(data, header + 26) + read16(data, header + 28);
    if (!inside(data, start, file.compressedSize)) {
        throw zip_exception();
    }
    // The central directory already limited the size to 1 MiB.
    QByteArray result(qsizetype(file.uncompressedSize), '\0');

    if (file.method == 0) {
        // The buffer has the uncompressed size and the copy uses the compressed one; unequal sizes
        // would overrun it or leave part unfilled.
        if (file.compressedSize != file.uncompressedSize) {
            throw zip_exception();
        }
        memcpy(result.data(), data.constData() + start, file.compressedSize);
        return result;
    }

    z_stream stream {};
    // Negative window bits select raw deflate, because zip members carry no zlib header or
    // checksum.
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) {
        throw zip_exception();
    }
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData() + start));
    stream.avail_in = file.compressedSize;
    stream.next_out = reinterpret_cast<Bytef*>(result.data());
    stream.avail_out = file.uncompressedSize;
    // One call must finish the stream, as input and output are both complete buffers. The state is
    // released before the result is checked, so the throw below does not leak it.
    const int status = inflate(&stream, Z_FINISH);
    const uLong produced = stream.total_out;
    inflateEnd(&stream);
    // A stream that ends short of the recorded size would leave zeros in
    // place of content.
    if (status != Z_STREAM_END || produced != file.uncompressedSize) {
        throw zip_exception();
    }
    return result;
}
