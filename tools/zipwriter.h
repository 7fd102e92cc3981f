#pragma once

#include <QByteArray>
#include <QList>

// Writes zip archives in memory: the configuration archive that ships with
// the program and the archives that tests build. Every member carries the
// same fixed time stamp, so equal input gives an equal archive (and MD5).
class ZipWriter
{
public:
    enum Method : quint16 { Stored = 0, Deflated = 8 };

    // Adds a member; names are taken as raw bytes (UTF-8). Throws
    // std::length_error for what the archive's size fields cannot hold.
    void add(const QByteArray& name, const QByteArray& content, Method method = Deflated);

    // The archive with its central directory and an optional comment.
    QByteArray archive(const QByteArray& comment = QByteArray()) const;

private:
    struct Entry
    {
        QByteArray name;
        QByteArray payload;
        quint32 crc = 0;
        quint32 size = 0;
        quint16 method = Stored;
    };
    // Raw deflate (no zlib header), as zip members carry it.
    static QByteArray deflateRaw(const QByteArray& data);
    // The fields that the local header and the central directory entry
    // share, from "version needed" to the name length.
    static void putCommonFields(QByteArray& out, const Entry& entry);

    QList<Entry> m_entries;
};
