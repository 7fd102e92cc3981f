/*
 * Returns the kernel's IPv4 routes as one block of bytes, either straight from sysctl or
 * translated from netlink. In the netlink case each reply is reduced to a KernelRoute, the primary
 * default route is picked from the complete list, and only then are the messages written, because
 * the scope flag depends on that choice. Nothing is kept between calls: asking for the size and
 * then passing a buffer dumps the table twice, and it may have grown in between. The step that
 * fails sets errno, and the callers above it only pass the failure on.
 */
#include "platform/macos/kernelroutedump.h"

#include <cerrno>
#include <cstring>

#ifdef __APPLE__

#include <net/route.h>
#include <sys/socket.h>
#include <sys/sysctl.h>

int KernelRouteDump::read(void* buffer, std::size_t* length)
{
    // AF_INET keeps the dump to IPv4; NET_RT_DUMP takes no argument, so the last number is 0.
    int request[6] = {CTL_NET, PF_ROUTE, 0, AF_INET, NET_RT_DUMP, 0};
    return ::sysctl(request, 6, buffer, length, nullptr, 0);
}

#else

#include <arpa/inet.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

namespace {

// Far above any real table; a dump that grows past it is refused.
constexpr std::size_t MaxRoutes = 200000;

// One route, reduced to what a message needs. The initial values stand where the kernel sends no
// attribute: a default route has no RTA_DST, so its destination stays 0, and a missing priority
// counts as 0, the most preferred.
struct KernelRoute
{
    std::uint32_t destination = 0; // network order
    int prefixLength = 0;
    bool hasGateway = false;
    std::uint32_t gateway = 0; // network order
    int outputInterface = 0;
    std::uint32_t priority = 0;
    unsigned char type = RTN_UNICAST;
};

// Closes the netlink socket on every way out of dumpKernelRoutes(). It can't be copied, since two
// owners would close the same descriptor twice.
class Socket
{
public:
    // SOCK_CLOEXEC keeps the descriptor out of programs this process starts. A failed socket()
    // leaves -1, which the caller checks through fd().
    Socket()
        : m_fd(::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE))
    {
    }
    ~Socket()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int fd() const { return m_fd; }

private:
    int m_fd;
};

// Overwrites only what it finds, so `route` and `table` must come in holding their defaults. The
// caller must have checked that the message holds a whole rtmsg, or the payload length would be
// negative. A value of unexpected size is passed over. RTA_NEXT takes the bytes used off `length`,
// which is what ends the loop.
void readAttributes(const nlmsghdr* message, KernelRoute& route, unsigned int& table)
{
    const auto* header = static_cast<const rtmsg*>(NLMSG_DATA(message));
    int length = static_cast<int>(RTM_PAYLOAD(message));
    for (const rtattr* attribute = RTM_RTA(header); RTA_OK(attribute, length);
         attribute = RTA_NEXT(attribute, length)) {
        const void* data = RTA_DATA(attribute);
        const std::size_t size = RTA_PAYLOAD(attribute);
        switch (attribute->rta_type) {
        case RTA_DST:
            if (size == 4)
                std::memcpy(&route.destination, data, 4);
            break;
        case RTA_GATEWAY:
            if (size == 4) {
                std::memcpy(&route.gateway, data, 4);
                route.hasGateway = true;
            }
            break;
        case RTA_OIF:
            if (size == sizeof(int))
                std::memcpy(&route.outputInterface, data, sizeof(int));
            break;
        case RTA_PRIORITY:
            if (size == 4)
                std::memcpy(&route.priority, data, 4);
            break;
        // The header's table field is a single byte, so a table number above 255 fits only in this
        // attribute, which replaces the header's value.
        case RTA_TABLE:
            if (size == 4)
                std::memcpy(&table, data, 4);
            break;
        case RTA_MULTIPATH:
            // A route over several next hops: the first one stands for it.
            if (size >= sizeof(rtnexthop) && !route.hasGateway) {
                const auto* hop = static_cast<const rtnexthop*>(data);
                if (hop->rtnh_len >= sizeof(rtnexthop) && hop->rtnh_len <= size) {
                    route.outputInterface = hop->rtnh_ifindex;
                    // rtnh_len includes the hop's own 8-byte header. A hop of 16 bytes leaves 8:
                    // one gateway attribute with 4 bytes of header and 4 of address.
                    int hopLength = hop->rtnh_len - static_cast<int>(RTNH_LENGTH(0));
                    for (const rtattr* inner = RTNH_DATA(hop); RTA_OK(inner, hopLength);
                         inner = RTA_NEXT(inner, hopLength)) {
                        if (inner->rta_type == RTA_GATEWAY && RTA_PAYLOAD(inner) == 4) {
                            std::memcpy(&route.gateway, RTA_DATA(inner), 4);
                            route.hasGateway = true;
                        }
                    }
                }
            }
            break;
        default:
            break;
        }
    }
}

// The IPv4 routes of the main table. False, with errno set, when the kernel
// cannot be asked.
bool dumpKernelRoutes(std::vector<KernelRoute>& routes)
{
    Socket socket;
    if (socket.fd() < 0)
        return false;
    struct
    {
        nlmsghdr header;
        rtmsg route;
    } request = {};
    request.header.nlmsg_len = NLMSG_LENGTH(sizeof(rtmsg));
    request.header.nlmsg_type = RTM_GETROUTE;
    // NLM_F_DUMP asks for the whole table instead of a single route; the answer ends with
    // NLMSG_DONE.
    request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    request.header.nlmsg_seq = 1;
    request.route.rtm_family = AF_INET;
    sockaddr_nl kernel = {};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(socket.fd(), &request, request.header.nlmsg_len, 0, reinterpret_cast<sockaddr*>(&kernel),
                 sizeof kernel)
        < 0)
        return false;

    std::vector<char> buffer(64 * 1024);
    // One recv() can bring several messages, and a dump can take several recv() calls. The inner
    // loop walks one buffer; running out of it only means reading on, and NLMSG_DONE alone means
    // success.
    while (true) {
        const ssize_t got = ::recv(socket.fd(), buffer.data(), buffer.size(), 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            // recv() sets no errno when it returns 0, so one is supplied for the caller.
            if (got == 0)
                errno = EIO;
            return false;
        }
        int length = static_cast<int>(got);
        for (const auto* message = reinterpret_cast<const nlmsghdr*>(buffer.data()); NLMSG_OK(message, length);
             message = NLMSG_NEXT(message, length)) {
            if (message->nlmsg_type == NLMSG_DONE)
                return true;
            if (message->nlmsg_type == NLMSG_ERROR) {
                errno = EIO;
                return false;
            }
            if (message->nlmsg_type != RTM_NEWROUTE || message->nlmsg_len < NLMSG_LENGTH(sizeof(rtmsg)))
                continue;
            const auto* header = static_cast<const rtmsg*>(NLMSG_DATA(message));
            // appendMask() shifts by 32 minus the prefix length, so a longer prefix must not get
            // through.
            if (header->rtm_family != AF_INET || header->rtm_dst_len > 32)
                continue;
            KernelRoute route;
            route.prefixLength = header->rtm_dst_len;
            route.type = header->rtm_type;
            unsigned int table = header->rtm_table;
            readAttributes(message, route, table);
            // Checked after readAttributes(), which may have replaced the table number. Other
            // types, such as local and broadcast routes, are left out.
            const bool wanted = route.type == RTN_UNICAST || route.type == RTN_BLACKHOLE
                || route.type == RTN_UNREACHABLE || route.type == RTN_PROHIBIT;
            if (table != RT_TABLE_MAIN || !wanted)
                continue;
            if (routes.size() >= MaxRoutes) {
                errno = EFBIG;
                return false;
            }
            routes.push_back(route);
        }
    }
}

// Copies the value in host byte order. memcpy is used because `at` need not be aligned for the
// type; `out` must already reach past the value.
void put16(std::vector<unsigned char>& out, std::size_t at, std::uint16_t value)
{
    std::memcpy(out.data() + at, &value, sizeof value);
}

void put32(std::vector<unsigned char>& out, std::size_t at, std::uint32_t value)
{
    std::memcpy(out.data() + at, &value, sizeof value);
}

// Takes 16 bytes: length, family, two bytes of port left at 0, the address at offset 4, then
// zeros. The address is already in network order and is copied as it is.
void appendInet(std::vector<unsigned char>& out, std::uint32_t networkOrderAddress)
{
    const std::size_t at = out.size();
    out.resize(at + 16, 0);
    out[at] = 16;
    out[at + 1] = RouteMessage::FamilyInet;
    std::memcpy(out.data() + at + 4, &networkOrderAddress, 4);
}

void appendLink(std::vector<unsigned char>& out, int interfaceIndex)
{
    const std::size_t at = out.size();
    out.resize(at + 20, 0);
    out[at] = 20;
    out[at + 1] = RouteMessage::FamilyLink;
    put16(out, at + 2, static_cast<std::uint16_t>(interfaceIndex));
}

// Masks are written short, as the kernel does: only up to their last
// non-zero byte.
void appendMask(std::vector<unsigned char>& out, int prefixLength)
{
    // A /20 has 3 significant bytes, so the length is 7, 8 bytes are taken, and the mask bytes are
    // FF FF F0. A /0 has length 0 and takes 4 zero bytes.
    const std::size_t significant = static_cast<std::size_t>((prefixLength + 7) / 8);
    const std::size_t length = prefixLength == 0 ? 0 : 4 + significant;
    const std::size_t at = out.size();
    out.resize(at + RouteMessage::roundedLength(length), 0);
    out[at] = static_cast<unsigned char>(length);
    // Shifting a 32-bit value by 32 is undefined, so prefix 0 is handled apart.
    const std::uint32_t mask = prefixLength == 0 ? 0 : htonl(0xFFFFFFFFu << (32 - prefixLength));
    std::memcpy(out.data() + at + 4, &mask, significant);
}

// Reserves the header, appends the socket addresses and fills in the length last, when it is
// known. The addresses must follow in the order of their bits: destination, gateway, netmask. A
// /24 through a gateway takes 92 + 16 + 16 + 8 = 132 bytes; a /32 has the host flag in place of a
// mask and takes 124.
void appendMessage(std::vector<unsigned char>& out, const KernelRoute& route, bool scoped, int loopbackIndex)
{
    using namespace RouteMessage;
    const bool unicast = route.type == RTN_UNICAST;
    const bool host = route.prefixLength == 32;
    std::uint32_t flags = FlagUp | FlagStatic;
    std::uint32_t addresses = AddressDestination | AddressGateway | (host ? 0 : AddressNetmask);
    int index = route.outputInterface;
    if (!unicast) {
        // Black-hole and reject routes lead to the loopback address, as the
        // route program sets them up.
        flags |= route.type == RTN_BLACKHOLE ? FlagBlackhole : FlagReject;
        flags |= FlagGateway;
        index = loopbackIndex;
    } else if (route.hasGateway) {
        flags |= FlagGateway;
    }
    if (host)
        flags |= FlagHost;
    if (scoped)
        flags |= FlagInterfaceScope;

    const std::size_t start = out.size();
    out.resize(start + HeaderSize, 0);
    out[start + VersionOffset] = 5;
    out[start + TypeOffset] = 4;
    put16(out, start + IndexOffset, static_cast<std::uint16_t>(index));
    put32(out, start + FlagsOffset, flags);
    put32(out, start + AddrsOffset, addresses);
    appendInet(out, route.destination);
    if (!unicast)
        appendInet(out, htonl(INADDR_LOOPBACK));
    else if (route.hasGateway)
        appendInet(out, route.gateway);
    else
        appendLink(out, index);
    if (!host)
        appendMask(out, route.prefixLength);
    put16(out, start + LengthOffset, static_cast<std::uint16_t>(out.size() - start));
}

bool buildDump(std::vector<unsigned char>& dump)
{
    std::vector<KernelRoute> routes;
    if (!dumpKernelRoutes(routes))
        return false;
    // The default route the kernel prefers (lowest priority) is the primary
    // one; every other default route counts as bound to its interface.
    const KernelRoute* primary = nullptr;
    // With priorities 100 and 600, the route with 100 becomes primary and the other gets the scope
    // flag. On a tie the first one listed stays. `primary` points into `routes`, which must not
    // change until the loop below has compared addresses.
    for (const KernelRoute& route : routes) {
        if (route.type == RTN_UNICAST && route.prefixLength == 0
            && (!primary || route.priority < primary->priority))
            primary = &route;
    }
    const int loopbackIndex = static_cast<int>(::if_nametoindex("lo"));
    for (const KernelRoute& route : routes) {
        const bool scoped = route.prefixLength == 0 && route.type == RTN_UNICAST && &route != primary;
        appendMessage(dump, route, scoped, loopbackIndex);
    }
    return true;
}

} // namespace

// Builds the whole dump before touching the caller's memory, so a failure leaves both the buffer
// and `length` as they were.
int KernelRouteDump::read(void* buffer, std::size_t* length)
{
    if (!length) {
        errno = EINVAL;
        return -1;
    }
    std::vector<unsigned char> dump;
    if (!buildDump(dump))
        return -1;
    if (!buffer) {
        *length = dump.size();
        return 0;
    }
    if (*length < dump.size()) {
        errno = ENOMEM;
        return -1;
    }
    std::memcpy(buffer, dump.data(), dump.size());
    *length = dump.size();
    return 0;
}

#endif
