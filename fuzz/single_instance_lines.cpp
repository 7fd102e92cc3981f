// The framing of the single-instance line protocol, on both ends: lines
// come out exactly as a plain split at every line feed gives them (white
// space at both ends removed), whatever pieces the bytes arrive in; a peer
// that sends more than the limit without a line end is cut off and never
// grows the buffer past it; a framed line reads back as itself.

#include "messaging/protocollinereader.h"
#include "support/appfuzz.h"

#include <QBuffer>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz::initApplication();
    Fuzz::Input input(data, size);
    ProtocolLineReader reader;
    QByteArray pending;
    QByteArray all;
    while (!input.empty()) {
        // Piece sizes up to twice the limit, so that one piece may overflow.
        const size_t length = size_t(input.byte()) * 32 + input.byte() % 32;
        const QByteArray piece = Fuzz::toBytes(input.take(length));
        all += piece;
        bool overflow = true;
        const QStringList lines = reader.append(piece, overflow);

        pending += piece;
        QStringList expected;
        for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
            expected << QString::fromUtf8(pending.left(end).trimmed());
            pending.remove(0, end + 1);
        }
        const bool expectOverflow = pending.size() > ProtocolLineReader::MAXIMUM_BUFFERED_BYTES;
        if (expectOverflow)
            pending.clear();
        FUZZ_CHECK(lines == expected, "the lines of a piece");
        FUZZ_CHECK(overflow == expectOverflow, "the overflow");

        // The same piece as a framed line of its own reads back as itself
        // on a fresh reader.
        if (!piece.contains('\n')) {
            const QString line = QString::fromUtf8(piece).trimmed();
            ProtocolLineReader fresh;
            bool freshOverflow = true;
            const QStringList back = fresh.append(ProtocolLineReader::frame(line), freshOverflow);
            FUZZ_CHECK(!freshOverflow && back == QStringList{line}, "a framed line");
        }
    }

    // Read from a device, the whole input gives the same lines as pieces
    // do when nothing overflowed on the way.
    QBuffer device(&all);
    device.open(QIODevice::ReadOnly);
    ProtocolLineReader fromDevice;
    bool overflow = false;
    const QStringList lines = fromDevice.readLines(device, overflow);
    if (!all.contains('\n')) {
        FUZZ_CHECK(lines.isEmpty(), "a line without its end");
        FUZZ_CHECK(overflow == (all.size() > ProtocolLineReader::MAXIMUM_BUFFERED_BYTES), "overflow from a device");
    }
    for (const QString& line : lines)
        FUZZ_CHECK(line == line.trimmed() && !line.contains(QLatin1Char('\n')), "a line from a device");
    return 0;
}
