// The IPv4 routing table: route dumps built by hand in the kernel's
// message layout, the classification and filters of the routes, the
// netmask arithmetic, the retries of reading, and the kernel's own table
// inside a network namespace.

#include "support/testsupport.h"

#include "fixtures/logcapture.h"
#include "fixtures/standinnamespace.h"
#include "platform/macos/route4entry.h"
#include "platform/macos/routes4.h"
#include "platform/macos/routingtableipv4.h"
#include "platform/macos/vpnbackendutil.h"

#include <QtEndian>

#include <cerrno>
#include <cstring>
#include <net/if.h>

namespace {

// Flags and address bits of the dump, as the kernel writes them.
constexpr quint32 Up = 0x1;
// The flags and the address bits go into different header fields, and their values overlap:
// Gateway and Gw are both 0x2, Host and Mask both 0x4. Mixing them up compiles and gives a wrong
// message.
constexpr quint32 Gateway = 0x2;
constexpr quint32 Host = 0x4;
constexpr quint32 LinkInfo = 0x400;
constexpr quint32 Static = 0x800;
constexpr quint32 WasCloned = 0x20000;
// Marks a default route bound to one interface, which may stand in the dump beside the unbound
// one.
constexpr quint32 InterfaceScope = 0x1000000;
// These bits tell which socket addresses follow the header. The addresses have to follow in the
// order of the bits, lowest first: destination, gateway, netmask.
constexpr quint32 Dst = 0x1;
constexpr quint32 Gw = 0x2;
constexpr quint32 Mask = 0x4;

// The messages carry the index of a real interface because the parser turns it into a name; the
// expected texts say "lo". if_nametoindex gives 0 if there is no such interface.
quint16 loopbackIndex()
{
    return static_cast<quint16>(if_nametoindex("lo"));
}

// Builds an IPv4 socket address: length in byte 0, family in byte 1, the address in network byte
// order in bytes 4 to 7. Other lengths and families serve to build addresses that the parser has
// to reject.
QByteArray inet(const char* address, int length = 16, int family = 2)
{
    // The buffer has the full 16 bytes whatever the length, so writing the address stays in
    // bounds; the cut comes last.
    QByteArray bytes(16, '\0');
    bytes[0] = char(length);
    bytes[1] = char(family);
    qToBigEndian<quint32>(QHostAddress(QString::fromLatin1(address)).toIPv4Address(), bytes.data() + 4);
    return bytes.left(length);
}

// Builds a link-layer address that names only an interface, with its index in little-endian order
// at byte 2. As a gateway it means that the destination is reached directly.
QByteArray link(quint16 index)
{
    QByteArray bytes(20, '\0');
    bytes[0] = 20;
    bytes[1] = 18;
    qToLittleEndian<quint16>(index, bytes.data() + 2);
    return bytes;
}

// A netmask as the kernel writes it: only up to its last non-zero byte.
QByteArray mask(const char* dotted, int length)
{
    QByteArray bytes(16, '\0');
    bytes[0] = char(length);
    qToBigEndian<quint32>(QHostAddress(QString::fromLatin1(dotted)).toIPv4Address(), bytes.data() + 4);
    // At least one byte stays, since message() reads the length from byte 0. A /0 mask is thus a
    // single zero byte.
    return bytes.left(qMax(length, 1));
}

// One message: the 92-byte header, then each socket address padded to a
// multiple of 4 bytes (an empty one takes 4).
QByteArray message(quint32 flags, quint32 addresses, const QList<QByteArray>& socketAddresses,
                   quint16 index = loopbackIndex())
{
    QByteArray body;
    // The loop takes a copy of each address, because the padding below changes it.
    for (QByteArray address : socketAddresses) {
        // Going through unsigned char keeps a length above 127 from turning negative where char is
        // signed.
        const int length = static_cast<unsigned char>(address[0]);
        // Rounds up to whole groups of 4: lengths 5 and 7 take 8 bytes, 16 stays 16, and 0 takes
        // 4. Without the padding the parser would look for the next address in the wrong place.
        const int taken = length == 0 ? 4 : (length + 3) / 4 * 4;
        address.resize(taken, '\0');
        body += address;
    }
    QByteArray header(92, '\0');
    // The first field holds the length of the whole message, by which the parser finds the next
    // one. The interface index, the flags and the address bits follow at bytes 4, 8 and 12.
    // Nothing here checks that the address bits match the list, which one of the rows below uses.
    qToLittleEndian<quint16>(quint16(92 + body.size()), header.data());
    header[2] = 5;
    header[3] = 4;
    qToLittleEndian<quint16>(index, header.data() + 4);
    qToLittleEndian<quint32>(flags, header.data() + 8);
    qToLittleEndian<quint32>(addresses, header.data() + 12);
    return header + body;
}

// A default route takes 128 bytes: the header of 92, two addresses of 16 and the empty mask of 4.
QByteArray defaultRoute(const char* gateway, bool scoped = false)
{
    return message(Up | Gateway | Static | (scoped ? InterfaceScope : 0), Dst | Gw | Mask,
                   {inet("0.0.0.0"), inet(gateway), mask("0.0.0.0", 0)});
}

// Builds the text that Route4Entry::toString() must give. The interface is fixed to "lo" because
// message() uses the loopback index unless told otherwise.
QString text(const QString& destination, const QString& mask, const QString& gateway, int metric,
             bool cloned = false)
{
    return QStringLiteral("Route4Entry[isValid=true, iface=lo, destination=%1, mask=%2, gateway=%3, metric=%4, "
                          "wasCloned=%5]")
        .arg(destination, mask, gateway, QString::number(metric), cloned ? "true" : "false");
}

// Comparing texts checks all printed fields at once and makes a failure readable.
QStringList texts(const QList<Route4Entry>& routes)
{
    QStringList list;
    for (const Route4Entry& route : routes)
        list << route.toString();
    return list;
}

// The netmask is handed on as a number in host byte order, unlike the two addresses. A null
// gateway pointer becomes a null address.
Route4Entry route(const char* destination, const char* netmask, const char* gateway, unsigned metric = 1,
                  bool cloned = false)
{
    return Route4Entry("lo", QHostAddress(destination), QHostAddress(netmask).toIPv4Address(),
                       gateway ? QHostAddress(gateway) : QHostAddress(), metric, cloned);
}

// A scripted kernel for the reader's retries; estimates and reads are
// counted from 1.
struct ScriptedKernel
{
    QByteArray dump;
    // Holds the numbers of the calls that fail, so {2} lets the first estimate succeed and the
    // second fail.
    QList<int> failingEstimates;
    QList<int> failingReads;
    bool growOnFirstRead = false; // the table grows between estimate and read
    int estimates = 0;
    int reads = 0;
};
// The reader is installed as a plain function without a context argument, so its script and its
// counters have to be global. cleanup() resets them.
ScriptedKernel g_kernel;

// Follows the calling pattern of sysctl: a null buffer asks for the size needed, otherwise length
// holds the room in the buffer on entry and the bytes written on return. Failure is -1 with errno
// set.
int scriptedRead(void* buffer, std::size_t* length)
{
    if (!buffer) {
        // The counter goes up before the comparison, so the first call has number 1, and failed
        // calls count as well.
        if (g_kernel.failingEstimates.contains(++g_kernel.estimates)) {
            errno = EIO;
            return -1;
        }
        *length = std::size_t(g_kernel.dump.size());
        return 0;
    }
    if (g_kernel.failingReads.contains(++g_kernel.reads)) {
        errno = EIO;
        return -1;
    }
    // The growth has to come before the size check below, so that the buffer sized by the earlier
    // estimate is now too small. Clearing the flag makes it happen once.
    if (g_kernel.growOnFirstRead) {
        g_kernel.dump += defaultRoute("10.0.0.1", true);
        g_kernel.growOnFirstRead = false;
    }
    // A buffer that is too small gets ENOMEM and no data, as from sysctl; a partial table is never
    // handed out.
    if (*length < std::size_t(g_kernel.dump.size())) {
        errno = ENOMEM;
        return -1;
    }
    std::memcpy(buffer, g_kernel.dump.constData(), std::size_t(g_kernel.dump.size()));
    *length = std::size_t(g_kernel.dump.size());
    return 0;
}

using Filter = void (Routes4::*)();
// The rows of filters_data() refer to these entries by position, so a change of order here has to
// be made there too.
const QList<Filter> Filters = {&Routes4::removeDefaultRoutes, &Routes4::removeBlackholeRoutes,
                               &Routes4::removeRoutesToVPN,   &Routes4::removeClonedRoutes,
                               &Routes4::retainDefaultRoutes, &Routes4::retainLoopbackRoutes,
                               &Routes4::retainRoutesToVPN};

} // namespace

class TestRoutingTableIPv4 : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this after each test function and each data row, even a failed one. The
    // scripted reader therefore cannot reach readsTheKernelTable(), which needs the real one.
    void cleanup()
    {
        RoutingTableIPv4::setDumpReader(nullptr);
        g_kernel = ScriptedKernel();
    }

    void parsesHandBuiltDumps_data()
    {
        QTest::addColumn<QByteArray>("dump");
        QTest::addColumn<QStringList>("routes");
        QTest::addColumn<QStringList>("logged");

        // Two routes to the same destination get the metrics 1 and 2 in the order of the dump.
        QTest::newRow("default and scoped default")
            << defaultRoute("192.168.1.1") + defaultRoute("10.0.0.1", true)
            << QStringList{text("0.0.0.0", "0.0.0.0", "192.168.1.1", 1), text("0.0.0.0", "0.0.0.0", "10.0.0.1", 2)}
            << QStringList();
        // A link-layer gateway leaves the gateway text empty but is normal, so no note is
        // expected, unlike for a route with no gateway at all.
        QTest::newRow("link-layer gateway")
            << message(Up | Static, Dst | Gw | Mask, {inet("192.168.1.0"), link(4), mask("255.255.255.0", 7)})
            << QStringList{text("192.168.1.0", "255.255.255.0", "", 1)} << QStringList();
        // The mask bit is missing, but the Host flag lets the parser fill in 255.255.255.255.
        QTest::newRow("host route without netmask")
            << message(Up | Host | Gateway, Dst | Gw, {inet("203.0.113.7"), inet("192.168.1.1")})
            << QStringList{text("203.0.113.7", "255.255.255.255", "192.168.1.1", 1)} << QStringList();
        QTest::newRow("route without gateway")
            << message(Up, Dst | Mask, {inet("10.8.0.0"), mask("255.255.0.0", 6)})
            << QStringList{text("10.8.0.0", "255.255.0.0", "", 1)} << QStringList{"Detected route without gateway"};
        // A mask with a gap is taken over as it is; parsing neither repairs nor rejects it.
        QTest::newRow("gap mask") << message(Up | Gateway, Dst | Gw | Mask,
                                             {inet("10.0.0.0"), inet("10.0.0.1"), mask("255.0.255.0", 7)})
                                  << QStringList{text("10.0.0.0", "255.0.255.0", "10.0.0.1", 1)} << QStringList();
        // The two halves of the address space have different destinations, so both keep metric 1.
        QTest::newRow("black-hole halves")
            << message(Up | Gateway, Dst | Gw | Mask, {inet("0.0.0.0"), inet("127.0.0.1"), mask("128.0.0.0", 5)})
                   + message(Up | Gateway, Dst | Gw | Mask,
                             {inet("128.0.0.0"), inet("127.0.0.1"), mask("128.0.0.0", 5)})
            << QStringList{text("0.0.0.0", "128.0.0.0", "127.0.0.1", 1), text("128.0.0.0", "128.0.0.0", "127.0.0.1", 1)}
            << QStringList();
        // Both notes are for information only: the route stays in the result and is marked as
        // cloned.
        QTest::newRow("cloned") << message(Up | WasCloned | LinkInfo, Dst | Gw | Mask,
                                           {inet("192.168.1.7"), link(4), mask("255.255.255.255", 8)})
                                << QStringList{text("192.168.1.7", "255.255.255.255", "", 1, true)}
                                << QStringList{"Detected cloned route", "Detected route with flag RTF_LLINFO"};
        // Each of the eight messages has one defect and yields one note, in the same order: no Up
        // flag, no destination bit, destination family 30, a destination cut to 8 bytes, gateway
        // families 7 and 99, no mask without the Host flag, and interface index 65000. None of
        // them may stop the parser from reading the next.
        QTest::newRow("skipped messages")
            << message(Gateway, Dst | Gw | Mask, {inet("10.0.0.0"), inet("10.0.0.1"), mask("255.0.0.0", 5)})
                   + message(Up, Gw | Mask, {inet("10.0.0.1"), mask("255.0.0.0", 5)})
                   + message(Up, Dst | Gw | Mask, {inet("10.0.0.0", 16, 30), inet("10.0.0.1"), mask("255.0.0.0", 5)})
                   + message(Up, Dst | Gw | Mask, {inet("10.0.0.0", 8), inet("10.0.0.1"), mask("255.0.0.0", 5)})
                   + message(Up, Dst | Gw | Mask, {inet("10.0.0.0"), inet("10.0.0.1", 16, 7), mask("255.0.0.0", 5)})
                   + message(Up, Dst | Gw | Mask, {inet("10.0.0.0"), inet("10.0.0.1", 16, 99), mask("255.0.0.0", 5)})
                   + message(Up, Dst | Gw, {inet("10.0.0.0"), inet("10.0.0.1")})
                   + message(Up, Dst | Gw | Mask, {inet("10.0.0.0"), inet("10.0.0.1"), mask("255.0.0.0", 5)}, 65000)
            << QStringList()
            << QStringList{"Skipping down route",
                           "Skipping route without destination",
                           "Skipping route with Destination family AF_INET6",
                           "Skipping route without destination",
                           "Skipping route with Gateway Family ISO",
                           "Skipping route with Gateway Family Unknown",
                           "Skipping route without netmask",
                           "Skipping route with unknown interface"};
        const QByteArray good = defaultRoute("192.168.1.1");
        // The 40 bytes at the end cannot hold a header of 92. The route read before them is kept.
        QTest::newRow("message shorter than its header")
            << good + good.left(40) << QStringList{text("0.0.0.0", "0.0.0.0", "192.168.1.1", 1)}
            << QStringList{"Warning: route dump ends in a message shorter than its header"};
        QByteArray claimsTooLittle = good;
        qToLittleEndian<quint16>(20, claimsTooLittle.data());
        // Without a usable length the start of the next message is unknown, so the intact third
        // message is lost too and only one route is expected.
        QTest::newRow("length below the header")
            << good + claimsTooLittle + good << QStringList{text("0.0.0.0", "0.0.0.0", "192.168.1.1", 1)}
            << QStringList{"Warning: route dump message of 20 bytes does not fit, the rest of the dump is skipped"};
        QByteArray claimsTooMuch = good;
        qToLittleEndian<quint16>(400, claimsTooMuch.data());
        // The message has 128 bytes but claims 400, which would lead the parser past the end of
        // the dump.
        QTest::newRow("length past the end")
            << good + claimsTooMuch << QStringList{text("0.0.0.0", "0.0.0.0", "192.168.1.1", 1)}
            << QStringList{"Warning: route dump message of 400 bytes does not fit, the rest of the dump is skipped"};
        // The bits announce three addresses, but only two are there. The length field is still
        // right at 92 + 32 = 124, so only this route is skipped and the message after it is read.
        QByteArray cutAddress = message(Up, Dst | Gw | Mask, {inet("10.0.0.0"), inet("10.0.0.1")});
        QTest::newRow("socket address past the message")
            << cutAddress + good << QStringList{text("0.0.0.0", "0.0.0.0", "192.168.1.1", 1)}
            << QStringList{"Skipping route with truncated socket addresses"};
        // An empty dump is a valid table without routes and causes no warning.
        QTest::newRow("empty dump") << QByteArray() << QStringList() << QStringList();
    }

    void parsesHandBuiltDumps()
    {
        QFETCH(QByteArray, dump);
        QFETCH(QStringList, routes);
        QFETCH(QStringList, logged);
        LogCapture log;
        // parseRouteDump() works on the bytes alone, so these rows need no reader.
        QCOMPARE(texts(RoutingTableIPv4::parseRouteDump(dump)), routes);
        QStringList notes;
        for (const QString& line : log.messages()) {
            // Only these three kinds of lines are compared; other log output of the parser does
            // not matter here.
            if (line.startsWith("Skipping") || line.startsWith("Detected") || line.startsWith("Warning"))
                notes << line;
        }
        QCOMPARE(notes, logged);
    }

    void classification()
    {
        const Route4Entry defaultRoute = route("0.0.0.0", "0.0.0.0", "192.168.1.1");
        const Route4Entry blackHole = route("128.0.0.0", "128.0.0.0", "127.0.0.1");
        const Route4Entry quarter = route("64.0.0.0", "192.0.0.0", "10.8.0.1");
        const Route4Entry gap = route("10.0.0.0", "255.0.255.0", "10.0.0.1");
        const Route4Entry hostRoute = route("203.0.113.7", "255.255.255.255", "192.168.1.1");
        QVERIFY(defaultRoute.isDefaultRoute() && !defaultRoute.isBlackhole() && !defaultRoute.isRouteToVPN());
        QVERIFY(blackHole.isBlackhole() && blackHole.isLoopbackRoute() && !blackHole.isDefaultRoute());
        QVERIFY(!route("64.0.0.0", "128.0.0.0", "127.0.0.1").isBlackhole());
        QVERIFY(quarter.isRouteToVPN() && !quarter.isBlackhole());
        QVERIFY(!route("32.0.0.0", "192.0.0.0", "10.8.0.1").isRouteToVPN());
        // 33 lies outside the range 0 to 32 and so marks a mask that has no prefix length.
        QCOMPARE(gap.getMaskInCidrNotation(), 33);
        QCOMPARE(hostRoute.getMaskInCidrNotation(), 32);
        QCOMPARE(defaultRoute.getMaskInCidrNotation(), 0);

        const Route4Entry invalid = Route4Entry::getInvalidRoute4Entry();
        QCOMPARE(invalid.toString(), QStringLiteral("Route4Entry[isValid=false, iface=, destination=, "
                                                    "mask=0.0.0.0, gateway=, metric=0, wasCloned=false]"));
        QVERIFY(!invalid.isDefaultRoute() && !invalid.isValid());
        for (const Route4Entry& valid : {defaultRoute, blackHole, quarter, gap, hostRoute})
            QVERIFY(invalid != valid);
        // Equality is checked through the negated operator. The next two checks show that a
        // different metric or cloned flag alone makes two routes differ.
        QVERIFY(!(defaultRoute != route("0.0.0.0", "0.0.0.0", "192.168.1.1")));
        QVERIFY(defaultRoute != route("0.0.0.0", "0.0.0.0", "192.168.1.1", 2));
        QVERIFY(defaultRoute != route("0.0.0.0", "0.0.0.0", "192.168.1.1", 1, true));
    }

    void filters_data()
    {
        QTest::addColumn<int>("filter"); // index into Filters
        QTest::addColumn<QStringList>("left");
        QTest::newRow("removeDefaultRoutes") << 0 << QStringList{"128.0.0.0", "64.0.0.0", "10.1.0.0"};
        QTest::newRow("removeBlackholeRoutes") << 1 << QStringList{"0.0.0.0", "64.0.0.0", "0.0.0.0", "10.1.0.0"};
        QTest::newRow("removeRoutesToVPN") << 2 << QStringList{"0.0.0.0", "128.0.0.0", "0.0.0.0", "10.1.0.0"};
        QTest::newRow("removeClonedRoutes") << 3 << QStringList{"0.0.0.0", "128.0.0.0", "64.0.0.0", "0.0.0.0"};
        QTest::newRow("retainDefaultRoutes") << 4 << QStringList{"0.0.0.0", "0.0.0.0"};
        QTest::newRow("retainLoopbackRoutes") << 5 << QStringList{"128.0.0.0"};
        QTest::newRow("retainRoutesToVPN") << 6 << QStringList{"64.0.0.0"};
    }

    void filters()
    {
        QFETCH(int, filter);
        QFETCH(QStringList, left);
        // The list has two default routes, one black-hole half, one VPN quarter and one cloned
        // route, so each filter finds something to remove and something to keep.
        Routes4 routes({route("0.0.0.0", "0.0.0.0", "192.168.1.1", 2), route("128.0.0.0", "128.0.0.0", "127.0.0.1"),
                        route("64.0.0.0", "192.0.0.0", "10.8.0.1"), route("0.0.0.0", "0.0.0.0", "10.0.0.1", 1),
                        route("10.1.0.0", "255.255.0.0", "10.0.0.1", 1, true)});
        (routes.*Filters[filter])();
        QStringList destinations;
        for (const Route4Entry& entry : routes.getAllRoutes())
            destinations << entry.getDestination().toString();
        QCOMPARE(destinations, left);
    }

    void preferredDefaultRoute()
    {
        // The default route with metric 2 comes first on purpose: without the sorting,
        // getFirstRoute() would give 10.0.0.1.
        Routes4 routes({route("0.0.0.0", "0.0.0.0", "10.0.0.1", 2), route("10.1.0.0", "255.255.0.0", "10.0.0.1"),
                        route("0.0.0.0", "0.0.0.0", "192.168.1.1", 1)});
        // The copy shows that filtering one list leaves another made from it alone; it still has 3
        // routes afterwards.
        const Routes4 untouched = routes;
        QVERIFY(routes.hasDefaultRoute());
        routes.retainDefaultRoutes();
        routes.sortByMetric();
        QCOMPARE(routes.getFirstRoute().getGateway(), QHostAddress("192.168.1.1"));
        QCOMPARE(untouched.getAllRoutes().size(), 3);

        // Only default routes were left, so this empties the list, and getFirstRoute() has to
        // throw.
        routes.removeDefaultRoutes();
        QVERIFY(!routes.hasDefaultRoute());
        try {
            routes.getFirstRoute();
            QFAIL("an empty list has no first route");
        } catch (const Routes4Exception& e) {
            QCOMPARE(e.toString(), QStringLiteral("Routes4::getFirstRoute failed. Info: The list is empty"));
        }
    }

    void prefixLengths_data()
    {
        QTest::addColumn<QString>("mask");
        QTest::addColumn<int>("prefix");
        QTest::newRow("/24") << "255.255.255.0" << 24;
        QTest::newRow("/0") << "0.0.0.0" << 0;
        QTest::newRow("/32") << "255.255.255.255" << 32;
        QTest::newRow("/1") << "128.0.0.0" << 1;
        // 33 is the answer for masks without a prefix length, here one with a gap and below one
        // with only three parts.
        QTest::newRow("gap") << "255.0.255.0" << 33;
        QTest::newRow("three parts") << "255.255.255" << 33;
        // Just the length of the single run of ones counts, not its position, so 8 is no proof of
        // a proper netmask.
        QTest::newRow("unbroken run not at the top") << "0.255.0.0" << 8;
        // Parts that are no numbers count as 0, so this result is the same as for 0.0.0.0.
        QTest::newRow("no integers") << "a.b.c.d" << 0;
        QTest::newRow("further parts ignored") << "255.255.0.0.255" << 16;
    }

    void prefixLengths()
    {
        QFETCH(QString, mask);
        QFETCH(int, prefix);
        QCOMPARE(VpnBackendUtil().qhostToCidr(mask), prefix);
    }

    void netmasks_data()
    {
        QTest::addColumn<int>("prefix");
        QTest::addColumn<QString>("mask");
        QTest::newRow("0") << 0 << "0.0.0.0";
        QTest::newRow("1") << 1 << "128.0.0.0";
        QTest::newRow("2") << 2 << "192.0.0.0";
        QTest::newRow("24") << 24 << "255.255.255.0";
        QTest::newRow("32") << 32 << "255.255.255.255";
        QTest::newRow("33") << 33 << "0.0.0.0";
        QTest::newRow("-1") << -1 << "0.0.0.0";
    }

    void netmasks()
    {
        QFETCH(int, prefix);
        QFETCH(QString, mask);
        QCOMPARE(VpnBackendUtil().cidrToHostAddress(prefix), QHostAddress(mask));
    }

    void readingRetries()
    {
        // The reader has to be set before the table is made, because the constructor does the
        // reading.
        RoutingTableIPv4::setDumpReader(&scriptedRead);
        g_kernel.dump = defaultRoute("192.168.1.1");
        g_kernel.failingEstimates = {2};
        // The dump grows from 128 to 256 bytes during the first read.
        g_kernel.growOnFirstRead = true;
        LogCapture log;
        const RoutingTableIPv4 table;
        // The table grows before the first read; the second estimate fails,
        // so the second read has the size last known and is too small too;
        // the third attempt reads the whole table.
        QCOMPARE(g_kernel.reads, 3);
        // The result has the original default route and the scoped one that was added by the
        // growth.
        QCOMPARE(table.getRoutes().getAllRoutes().size(), 2);
        QCOMPARE(log.matching("estimate failed").size(), 1);
        QCOMPARE(log.matching("Warning: sysctl: net.route.0.0.dump failed").size(), 2);
    }

    void unreadableTable()
    {
        RoutingTableIPv4::setDumpReader(&scriptedRead);
        g_kernel.dump = defaultRoute("192.168.1.1");
        // Five reads are set to fail although four are expected, so a reader that tried once more
        // would show up in the count below instead of succeeding.
        g_kernel.failingReads = {1, 2, 3, 4, 5};
        LogCapture log;
        try {
            // The constructor itself throws, so no half-read table can come into being.
            RoutingTableIPv4 table;
            QFAIL("four failed reads must fail");
        } catch (const RoutingTableIPv4Exception& e) {
            QCOMPARE(e.toString(), QStringLiteral("getRouteTree failed. Info: sysctl error"));
        }
        QCOMPARE(g_kernel.reads, 4);
        QCOMPARE(log.matching("Warning: sysctl: net.route.0.0.dump failed").size(), 4);
    }

    void readsTheKernelTable()
    {
        StandinNamespace space("kxrt", false);
        if (!space.isValid())
            QSKIP(qPrintable("needs root and network namespaces: " + space.error()));
        // The order matters: the kernel accepts a gateway only if it can be reached directly, so
        // the addresses and the links that are up must come before the routes. The peers are up so
        // that the veth links have a carrier. The default route with metric 200 is added before
        // the preferred one, so the order of adding cannot pass for the order of preference.
        for (const QStringList& step : QList<QStringList>{
                 {"link", "add", "kxeth0", "type", "veth", "peer", "name", "kxpeer0"},
                 {"link", "add", "kxeth1", "type", "veth", "peer", "name", "kxpeer1"},
                 {"link", "set", "kxpeer0", "up"},
                 {"link", "set", "kxpeer1", "up"},
                 {"addr", "add", "192.0.2.2/24", "dev", "kxeth0"},
                 {"addr", "add", "198.51.100.2/24", "dev", "kxeth1"},
                 {"link", "set", "kxeth0", "up"},
                 {"link", "set", "kxeth1", "up"},
                 {"route", "add", "default", "via", "198.51.100.1", "metric", "200"},
                 {"route", "add", "default", "via", "192.0.2.1", "metric", "100"},
                 {"route", "add", "203.0.113.7/32", "via", "192.0.2.1"},
                 {"route", "add", "64.0.0.0/2", "dev", "kxeth1"},
                 {"route", "add", "blackhole", "128.0.0.0/1"},
             })
            QVERIFY2(space.ip(step), qPrintable(step.join(' ')));

        const QList<Route4Entry> routes = RoutingTableIPv4().getRoutes().getAllRoutes();
        // Gives the invalid entry when nothing fits, so a missing route makes the checks below
        // fail on its empty interface, metric 0 or false classification.
        const auto find = [&](const QString& destination, int prefix, const QString& gateway) {
            for (const Route4Entry& entry : routes) {
                if (entry.getDestination() == QHostAddress(destination) && entry.getMaskInCidrNotation() == prefix
                    && entry.getGateway().toString() == gateway)
                    return entry;
            }
            return Route4Entry::getInvalidRoute4Entry();
        };
        const Route4Entry preferred = find("0.0.0.0", 0, "192.0.2.1");
        QCOMPARE(preferred.getInterface(), QStringLiteral("kxeth0"));
        // The kernel's metrics 100 and 200 come out as the ranks 1 and 2.
        QCOMPARE(preferred.getMetric(), 1u);
        QCOMPARE(find("0.0.0.0", 0, "198.51.100.1").getMetric(), 2u);
        QCOMPARE(find("203.0.113.7", 32, "192.0.2.1").getInterface(), QStringLiteral("kxeth0"));
        QCOMPARE(find("192.0.2.0", 24, "").getInterface(), QStringLiteral("kxeth0"));
        QVERIFY(find("64.0.0.0", 2, "").isRouteToVPN());
        QVERIFY(find("128.0.0.0", 1, "127.0.0.1").isBlackhole());

        // The table is read again into a list that can be changed, and then filtered and sorted to
        // get the preferred default route.
        Routes4 defaults = RoutingTableIPv4().getRoutes();
        defaults.retainDefaultRoutes();
        defaults.sortByMetric();
        QCOMPARE(defaults.getAllRoutes().size(), 2);
        QCOMPARE(defaults.getFirstRoute().getGateway(), QHostAddress("192.0.2.1"));
    }

};

HALVOREN_TEST_MAIN(TestRoutingTableIPv4)
#include "tst_routingtableipv4.moc"
