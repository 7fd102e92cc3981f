/*
 * Takes a snapshot of the kernel's IPv4 routes and turns it into Route4Entry values. The
 * constructor first fetches the raw dump through g_reader and then walks it message by message;
 * parseMessage appends a route or logs why it skips one. Lengths found in the dump are checked
 * against the bytes left before the data behind them is read. The reader is shared by the whole
 * process, so setDumpReader affects every table made afterwards.
 */
#include "platform/macos/routingtableipv4.h"

#include "platform/macos/kernelroutedump.h"

#include <QDebug>
#include <QtEndian>

#include <cstring>
#include <net/if.h>
#include <new>

namespace {

RoutingTableIPv4::DumpReader g_reader = &KernelRouteDump::read;

constexpr int Attempts = 4;

// Copies the bytes because a field in the dump need not be aligned for T. The value keeps the
// machine's byte order, and the caller must make sure that the bytes are there.
template <typename T>
T readAt(const QByteArray& data, qsizetype offset)
{
    T value;
    std::memcpy(&value, data.constData() + offset, sizeof value);
    return value;
}

QString familyName(int family)
{
    switch (family) {
    case 2:
        return QStringLiteral("AF_INET");
    case 7:
        return QStringLiteral("ISO");
    case 10:
        return QStringLiteral("X.25");
    case 16:
        return QStringLiteral("AppleTalk");
    case 30:
        return QStringLiteral("AF_INET6");
    default:
        return QStringLiteral("Unknown");
    }
}

// Returns void, so that parseMessage can log and leave in one statement.
void skip(const QString& reason)
{
    qDebug().noquote() << reason;
}

// One socket address inside a message.
struct SocketAddress
{
    qsizetype offset = 0;
    int length = 0;
    int family = 0;
};

// Adds the route of the message at `start` (of `length` bytes), if it is one.
void parseMessage(const QByteArray& dump, qsizetype start, qsizetype length, QList<Route4Entry>& routes)
{
    using namespace RouteMessage;
    // These reads need no check of their own: parseRouteDump passes on only messages that hold a
    // full header.
    const quint32 flags = readAt<quint32>(dump, start + FlagsOffset);
    const quint32 addresses = readAt<quint32>(dump, start + AddrsOffset);
    const quint16 index = readAt<quint16>(dump, start + IndexOffset);

    if (!(flags & FlagUp))
        return skip(QStringLiteral("Skipping down route"));
    if (flags & FlagWasCloned)
        qDebug().noquote() << "Detected cloned route";
    if (flags & FlagLinkInfo)
        qDebug().noquote() << "Detected route with flag RTF_LLINFO";

    // The socket addresses follow in the order of their bits.
    const qsizetype end = start + length;
    qsizetype next = start + qsizetype(HeaderSize);
    SocketAddress found[3];
    bool present[3] = {false, false, false};
    const quint32 bits[3] = {AddressDestination, AddressGateway, AddressNetmask};
    for (int i = 0; i < 3; ++i) {
        if (!(addresses & bits[i]))
            continue;
        // Two bytes are needed to read the length and the family. The difference is signed, so it
        // also fails when the padding of the address before has moved next past the end.
        if (end - next < 2)
            return skip(QStringLiteral("Skipping route with truncated socket addresses"));
        SocketAddress& address = found[i];
        address.offset = next;
        address.length = static_cast<unsigned char>(dump[next]);
        address.family = static_cast<unsigned char>(dump[next + 1]);
        if (address.length > end - next)
            return skip(QStringLiteral("Skipping route with truncated socket addresses"));
        present[i] = true;
        // Steps by the padded length, since the raw one would land inside the padding and misread
        // the next address.
        next += qsizetype(roundedLength(std::size_t(address.length)));
    }

    const SocketAddress& destination = found[0];
    if (!present[0])
        return skip(QStringLiteral("Skipping route without destination"));
    if (destination.family != FamilyInet)
        return skip(QStringLiteral("Skipping route with Destination family ") + familyName(destination.family));
    // An IPv4 socket address takes 16 bytes: length, family, a two-byte port, then the address at
    // offset 4 in network byte order.
    if (destination.length < 16)
        return skip(QStringLiteral("Skipping route without destination"));
    const QHostAddress destinationAddress(qFromBigEndian<quint32>(dump.constData() + destination.offset + 4));

    QHostAddress gatewayAddress;
    const SocketAddress& gateway = found[1];
    // A link-level gateway means that the destination is reached directly on the interface; the
    // route is kept with a null gateway.
    if (present[1] && gateway.length >= 16) {
        if (gateway.family == FamilyInet)
            gatewayAddress = QHostAddress(qFromBigEndian<quint32>(dump.constData() + gateway.offset + 4));
        else if (gateway.family != FamilyLink)
            return skip(QStringLiteral("Skipping route with Gateway Family ") + familyName(gateway.family));
    } else {
        qDebug().noquote() << "Detected route without gateway";
    }

    // A host route covers one address, so it keeps the full /32 mask and needs no netmask in the
    // message.
    quint32 mask = 0xFFFFFFFFu;
    if (!(flags & FlagHost)) {
        if (!present[2])
            return skip(QStringLiteral("Skipping route without netmask"));
        unsigned char bytes[16] = {};
        std::memcpy(bytes, dump.constData() + found[2].offset, std::size_t(qMin(found[2].length, 16)));
        mask = qFromBigEndian<quint32>(bytes + 4);
    }

    char name[IF_NAMESIZE] = {};
    // The dump holds only the index, and the interface may have gone since it was taken.
    if (!::if_indextoname(index, name))
        return skip(QStringLiteral("Skipping route with unknown interface"));

    // Metric 2 puts routes bound to an interface behind the unscoped ones when Routes4 sorts by
    // metric.
    const Route4Entry route(QString::fromLocal8Bit(name), destinationAddress, mask, gatewayAddress,
                            (flags & FlagInterfaceScope) ? 2 : 1, (flags & FlagWasCloned) != 0);
    qDebug().noquote() << QStringLiteral("Add route: ") + route.toString();
    routes.append(route);
}

} // namespace

RoutingTableIPv4Exception::RoutingTableIPv4Exception(const QString& where, const QString& info)
    : m_message(QStringLiteral("%1 failed. Info: %2").arg(where, info))
{
}

void RoutingTableIPv4::setDumpReader(DumpReader reader)
{
    g_reader = reader ? reader : &KernelRouteDump::read;
}

RoutingTableIPv4::RoutingTableIPv4()
{
    // Stays outside the try block, so its own exception reaches the caller without being wrapped
    // as a parse error.
    getRouteTree();
    try {
        m_routes = parseRouteDump(m_dump);
    } catch (const std::exception& e) {
        m_dump.clear();
        throw RoutingTableIPv4Exception(QStringLiteral("RoutingTableIPv4 constructor"),
                                        QStringLiteral("Cannot parse Routing Table - Nested exception: ")
                                            + QString::fromLocal8Bit(e.what()));
    }
}

RoutingTableIPv4::~RoutingTableIPv4() = default;

Routes4 RoutingTableIPv4::getRoutes() const
{
    return Routes4(m_routes);
}

// Asks for the size with a null buffer, then reads into a buffer of that size. The table can
// change in between, so a failed read starts over with a new estimate; if that estimate fails, the
// size from the round before is used again.
void RoutingTableIPv4::getRouteTree()
{
    std::size_t size = 0;
    for (int attempt = 0; attempt < Attempts; ++attempt) {
        std::size_t estimate = 0;
        if (g_reader(nullptr, &estimate) != 0)
            qDebug().noquote() << "Warning: sysctl: net.route.0.0.dump estimate failed";
        else
            size = estimate;
        QByteArray buffer;
        try {
            buffer.resize(qsizetype(size));
        } catch (const std::bad_alloc&) {
            qDebug().noquote() << "Warning: malloc() failed";
            continue;
        }
        // The reader overwrites this with the number of bytes it wrote, so size has to stay apart
        // to check against and to reuse.
        std::size_t written = size;
        if (g_reader(buffer.data(), &written) == 0 && written <= size) {
            // The estimate may be larger than the dump, and leftover bytes would be parsed as
            // messages.
            buffer.truncate(qsizetype(written));
            m_dump = buffer;
            return;
        }
        // The table may have grown between the two calls.
        qDebug().noquote() << "Warning: sysctl: net.route.0.0.dump failed";
    }
    throw RoutingTableIPv4Exception(QStringLiteral("getRouteTree"), QStringLiteral("sysctl error"));
}

QList<Route4Entry> RoutingTableIPv4::parseRouteDump(const QByteArray& dump)
{
    using namespace RouteMessage;
    qDebug().noquote() << "Parsing Route Table";
    QList<Route4Entry> routes;
    qsizetype offset = 0;
    while (offset < dump.size()) {
        const qsizetype left = dump.size() - offset;
        if (left < qsizetype(HeaderSize)) {
            qDebug().noquote() << "Warning: route dump ends in a message shorter than its header";
            break;
        }
        const qsizetype length = readAt<quint16>(dump, offset + LengthOffset);
        // The lower bound also keeps the walk moving: a length of 0 would leave offset where it is
        // and loop forever.
        if (length < qsizetype(HeaderSize) || length > left) {
            qDebug().noquote() << "Warning: route dump message of" << length
                               << "bytes does not fit, the rest of the dump is skipped";
            break;
        }
        parseMessage(dump, offset, length, routes);
        // Moves on by the message's own length, whether parseMessage added a route or skipped it.
        offset += length;
    }
    return routes;
}
