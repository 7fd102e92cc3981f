#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class QIODevice;

// The framing of the single-instance line protocol, for both ends: a line
// is its UTF-8 text and one byte 0x0A. Bytes after the last 0x0A wait for
// the next read. The lines are a few words long, so a peer that sends more
// than MAXIMUM_BUFFERED_BYTES without a line end is cut off.
class ProtocolLineReader
{
public:
    // Reads everything the device has and gives the complete lines, each
    // with the white space at both ends removed. Sets `overflow` (and drops
    // what was buffered) when the buffer would grow past the limit.
    QStringList readLines(QIODevice& device, bool& overflow);
    // The same, for bytes already read.
    QStringList append(const QByteArray& bytes, bool& overflow);

    static QByteArray frame(const QString& line);

    static const qsizetype MAXIMUM_BUFFERED_BYTES;

private:
    QByteArray m_buffer;
};
