/*
 * Cuts a byte stream into text lines. readLines drains a device in chunks and hands each to
 * append, which keeps an unfinished line in the buffer until later bytes complete it.
 */
#include "protocollinereader.h"

#include <QIODevice>

const qsizetype ProtocolLineReader::MAXIMUM_BUFFERED_BYTES = 4096;

QStringList ProtocolLineReader::readLines(QIODevice& device, bool& overflow)
{
    overflow = false;
    QStringList lines;
    // Repeat while a read still returns data: readyRead is not raised again
    // for bytes that arrived while we were reading.
    for (;;) {
        const QByteArray chunk = device.read(MAXIMUM_BUFFERED_BYTES);
        if (chunk.isEmpty()) {
            break;
        }
        bool chunkOverflow = false;
        lines += append(chunk, chunkOverflow);
        // append resets its flag on every call, so an overflow in an early chunk must be gathered
        // here or a later chunk would hide it.
        overflow = overflow || chunkOverflow;
    }
    return lines;
}

QStringList ProtocolLineReader::append(const QByteArray& bytes, bool& overflow)
{
    overflow = false;
    m_buffer.append(bytes);
    QStringList lines;
    qsizetype end;
    while ((end = m_buffer.indexOf('\n')) >= 0) {
        lines.append(QString::fromUtf8(m_buffer.first(end).trimmed()));
        m_buffer.remove(0, end + 1);
    }
    // Checked once the complete lines are out, so only the unfinished tail counts: 4096 bytes are
    // kept, 4097 are dropped.
    if (m_buffer.size() > MAXIMUM_BUFFERED_BYTES) {
        m_buffer.clear();
        overflow = true;
    }
    return lines;
}

QByteArray ProtocolLineReader::frame(const QString& line)
{
    return line.toUtf8() + '\n';
}
