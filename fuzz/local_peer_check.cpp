// The reader behind the local listeners' peer check: the kernel's TCP
// tables. The socket found is the first whole line after the header whose
// two ends are the ones asked for, with its user and inode. A line longer than the readers take is skipped whole, never read as two;
// and an entry the kernel would write is found with the endpoints
// tcpTableEndpoint() writes.

#include "engines/openvpn/localpeercheck.h"
#include "support/appfuzz.h"

#include <QBuffer>
#include <QHostAddress>
#include <QList>

namespace {

// The whole lines of a file as the readers see them.
QList<QByteArray> wholeLines(const QByteArray& text)
{
    QList<QByteArray> lines;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf('\n', start);
        const bool ended = end >= 0;
        if (!ended)
            end = text.size();
        const QByteArray line = text.mid(start, end - start);
        if (line.size() <= LocalPeerCheck::MAXIMUM_LINE - 2)
            lines.append(ended ? line + '\n' : line);
        start = end + 1;
    }
    return lines;
}

LocalPeerCheck::TcpSocket expectedSocket(const QByteArray& text, const QByteArray& local, const QByteArray& remote)
{
    const QList<QByteArray> lines = wholeLines(text);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines.at(i).simplified().split(' ');
        if (fields.size() < 10 || fields.at(1) != local || fields.at(2) != remote)
            continue;
        bool uidOk = false;
        bool inodeOk = false;
        LocalPeerCheck::TcpSocket socket;
        socket.uid = fields.at(7).toUInt(&uidOk);
        socket.inode = fields.at(9).toULongLong(&inodeOk);
        return uidOk && inodeOk ? socket : LocalPeerCheck::TcpSocket();
    }
    return {};
}

QHostAddress addressFrom(Fuzz::Input& input)
{
    if (input.byte() & 1) {
        Q_IPV6ADDR bytes;
        const std::string raw = input.take(16);
        for (size_t i = 0; i < 16; ++i)
            bytes.c[i] = i < raw.size() ? quint8(raw[i]) : 0;
        return QHostAddress(bytes);
    }
    const std::string raw = input.take(4);
    quint32 value = 0;
    for (const char c : raw)
        value = value << 8 | quint8(c);
    return QHostAddress(value);
}

quint16 portFrom(Fuzz::Input& input)
{
    return quint16(input.byte() << 8 | input.byte());
}

void checkTable(Fuzz::Input& input)
{
    const QHostAddress localAddress = addressFrom(input);
    const QHostAddress remoteAddress = addressFrom(input);
    const QByteArray local = LocalPeerCheck::tcpTableEndpoint(localAddress, portFrom(input));
    const QByteArray remote = LocalPeerCheck::tcpTableEndpoint(remoteAddress, portFrom(input));
    const uint uid = uint(input.byte()) << 8 | input.byte();
    const quint64 inode = quint64(input.byte()) << 16 | quint64(input.byte()) << 8 | input.byte();
    const bool appendEntry = input.byte() & 1;
    QByteArray text = Fuzz::toBytes(input.rest());
    if (appendEntry) {
        // As the kernel writes a socket's line.
        if (!text.isEmpty() && !text.endsWith('\n'))
            text += '\n';
        text += "   7: " + local + ' ' + remote + " 01 00000000:00000000 00:00000000 00000000  "
            + QByteArray::number(uid) + "        0 " + QByteArray::number(inode) + " 1 0000000000000000 20 4 30 10 -1\n";
    }
    QBuffer table(&text);
    table.open(QIODevice::ReadOnly);
    const LocalPeerCheck::TcpSocket found = LocalPeerCheck::findTcpSocket(table, local, remote);
    const LocalPeerCheck::TcpSocket expected = expectedSocket(text, local, remote);
    FUZZ_CHECK(found.inode == expected.inode && found.uid == expected.uid, "socket of " + local.toStdString());
    // The kernel's own line is found unless an earlier line names the same
    // two ends, and the header is never taken for a socket.
    const QList<QByteArray> lines = wholeLines(text);
    if (appendEntry && lines.size() > 1 && lines.last().contains(' ' + local + ' ' + remote + ' ')) {
        bool earlier = false;
        for (qsizetype i = 1; i + 1 < lines.size(); ++i)
            earlier = earlier || lines.at(i).simplified().split(' ').value(1) == local;
        if (!earlier && inode != 0)
            FUZZ_CHECK(found.inode == inode && found.uid == uid, "the kernel's own line");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz::initApplication();
    Fuzz::Input input(data, size);
    checkTable(input);
    return 0;
}
