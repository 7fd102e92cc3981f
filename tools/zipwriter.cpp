/*
 * Builds a zip archive wholly in memory. Each add compresses or copies one member, computes its
 * CRC and queues it; archive then lays out the local headers with their payloads, the central
 * directory and the end record. Sizes and counts are checked against the 16-bit and 32-bit fields
 * of the plain zip format, and an excess throws std::length_error. Building does not change the
 * queue, so more members can be added afterwards and the archive built again.
 */
#include "zipwriter.h"

#include <QtEndian>

#include <stdexcept>

#include <zlib.h>

namespace {
// 1980-01-01 00:00:00 in the DOS form zip uses.
constexpr quint16 DOS_TIME = 0;
// The day sits in the low five bits, the month above it and the years since 1980 on top. A
// constant stamp keeps the build time out of the archive.
constexpr quint16 DOS_DATE = (1 << 5) | 1;
constexpr quint16 VERSION_NEEDED = 20;

// Zip fields are little-endian whatever the host: 0x0800 goes out as the bytes 00 08.
void put16(QByteArray& out, quint16 value)
{
    char bytes[2];
    qToLittleEndian(value, bytes);
    out.append(bytes, 2);
}

void put32(QByteArray& out, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

quint32 checkedSize(qsizetype size)
{
    if (size < 0 || quint64(size) > 0xffffffffu) {
        throw std::length_error("zip member too large");
    }
    return quint32(size);
}

quint16 checkedCount(qsizetype count, const char* what)
{
    if (count < 0 || count > 0xffff) {
        throw std::length_error(what);
    }
    return quint16(count);
}
} // namespace

QByteArray ZipWriter::deflateRaw(const QByteArray& data)
{
    z_stream stream {};
    // Negative window bits select raw deflate, without the zlib header and trailer, which is what
    // a zip member must contain.
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::runtime_error("deflateInit2 failed");
    }
    // deflateBound gives the worst-case size, so a single Z_FINISH call has room to complete.
    QByteArray out(qsizetype(deflateBound(&stream, uLong(data.size()))), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    const int status = deflate(&stream, Z_FINISH);
    const uLong produced = stream.total_out;
    // Freed before the status is tested, so the throw below does not leak zlib's state.
    deflateEnd(&stream);
    if (status != Z_STREAM_END) {
        throw std::runtime_error("deflate failed");
    }
    out.truncate(qsizetype(produced));
    return out;
}

void ZipWriter::add(const QByteArray& name, const QByteArray& content, Method method)
{
    checkedCount(name.size(), "zip member name too long");
    checkedCount(m_entries.size() + 1, "too many zip members");
    Entry entry;
    entry.name = name;
    entry.method = method;
    // Comes before the CRC and deflateRaw, which cast the length to uInt and would silently cut a
    // larger one.
    entry.size = checkedSize(content.size());
    entry.crc = quint32(crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(content.constData()),
                              uInt(content.size())));
    entry.payload = method == Deflated ? deflateRaw(content) : content;
    // Incompressible data grows slightly when deflated, so the payload needs its own check.
    // putCommonFields later casts this size and the name length unchecked.
    checkedSize(entry.payload.size());
    m_entries.append(entry);
}

void ZipWriter::putCommonFields(QByteArray& out, const Entry& entry)
{
    put16(out, VERSION_NEEDED);
    put16(out, 0x0800); // names are UTF-8
    put16(out, entry.method);
    put16(out, DOS_TIME);
    put16(out, DOS_DATE);
    put32(out, entry.crc);
    put32(out, quint32(entry.payload.size()));
    put32(out, entry.size);
    put16(out, quint16(entry.name.size()));
}

QByteArray ZipWriter::archive(const QByteArray& comment) const
{
    const quint16 commentSize = checkedCount(comment.size(), "zip comment too long");
    QByteArray out;
    QList<quint32> offsets;
    for (const Entry& entry : m_entries) {
        // Taken before the header is written, since the directory must point at its first byte.
        // With a 5-byte name and a 100-byte payload, the first member starts at 0 and the second
        // at 30 + 5 + 100 = 135.
        offsets.append(checkedSize(out.size()));
        put32(out, 0x04034b50);
        putCommonFields(out, entry);
        put16(out, 0); // extra
        out.append(entry.name);
        out.append(entry.payload);
    }

    const quint32 directory = checkedSize(out.size());
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        const Entry& entry = m_entries.at(i);
        put32(out, 0x02014b50);
        put16(out, (3 << 8) | VERSION_NEEDED); // made on a Unix system
        putCommonFields(out, entry);
        put16(out, 0); // extra
        put16(out, 0); // comment
        put16(out, 0); // disk
        put16(out, 0); // internal attributes
        // The file mode belongs in the upper 16 bits; the cast comes first because the shifted
        // value does not fit a signed 32-bit int.
        put32(out, quint32(0100644) << 16); // external attributes: a regular file, rw-r--r--
        put32(out, offsets.at(i));
        out.append(entry.name);
    }
    const quint32 directorySize = checkedSize(out.size()) - directory;

    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    // The count appears twice, for this disk and for the whole archive, which are the same in a
    // single-part zip. With no members and no comment, the result is just this 22-byte record.
    put16(out, quint16(m_entries.size()));
    put16(out, quint16(m_entries.size()));
    put32(out, directorySize);
    put32(out, directory);
    put16(out, commentSize);
    out.append(comment);
    return out;
}
