/*
 * Builds one rtnetlink request in a fixed buffer, sends it to the kernel and turns the answer into
 * an errno value or an interface name. Both public calls take the same path: startNetlinkRequest
 * zeroes the buffer and fills the headers, the caller sets the route's fields, addNetlinkAttribute
 * appends attributes and raises nlmsg_len, and exchange sends the result and waits. Starting has
 * to come first, because it erases whatever the request held. Each call opens its own socket and
 * closes it on return, so calls share no state.
 */
#include "platform/standin/netlinkroute.h"

#include <cerrno>
#include <cstring>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

// Room for the few attributes one request carries (two addresses and an
// interface index need 48 bytes).
constexpr size_t NetlinkAttributeRoom = 128;
// One answer: an acknowledgement, or one route with its attributes. A
// datagram larger than this is refused, not read in part.
constexpr size_t NetlinkAnswerSize = 8192;
// Datagrams of no concern to the request (none are expected) read before
// giving up, and how long the kernel may take to answer.
constexpr int NetlinkMaxStrayDatagrams = 16;
constexpr int NetlinkAnswerSeconds = 5;

// The parts lie back to back as the kernel reads them. Only the first nlmsg_len bytes are sent, so
// unused attribute room stays behind.
struct NetlinkRouteRequest
{
    nlmsghdr header;
    rtmsg route;
    char attributes[NetlinkAttributeRoom];
};

bool addNetlinkAttribute(NetlinkRouteRequest& request, unsigned short type, const void* data, size_t size)
{
    // Attributes start on 4-byte boundaries. The check counts the padding as well, and on false
    // the request is left as it was.
    const size_t offset = NLMSG_ALIGN(request.header.nlmsg_len);
    if (offset + RTA_SPACE(size) > sizeof request)
        return false;
    auto* attribute = reinterpret_cast<rtattr*>(reinterpret_cast<char*>(&request) + offset);
    attribute->rta_type = type;
    // rta_len covers the 4-byte attribute header and the data without padding, while nlmsg_len
    // grows by the padded size. A first IPv4 address gives an rta_len of 8 and takes nlmsg_len
    // from 28 to 36.
    attribute->rta_len = static_cast<unsigned short>(RTA_LENGTH(size));
    std::memcpy(RTA_DATA(attribute), data, size);
    request.header.nlmsg_len = static_cast<__u32>(offset + RTA_ALIGN(attribute->rta_len));
    return true;
}

class NetlinkRouteSocket
{
public:
    // A constructor returns nothing, so the errno of a failed socket call is kept in m_openError
    // for exchange to report.
    NetlinkRouteSocket()
        : m_fd(::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE))
        , m_openError(m_fd < 0 ? errno : 0)
    {
        if (m_fd < 0)
            return;
        const timeval timeout = {NetlinkAnswerSeconds, 0};
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        // An error answer need not echo the whole request back.
        const int on = 1;
        ::setsockopt(m_fd, SOL_NETLINK, NETLINK_CAP_ACK, &on, sizeof on);
    }
    ~NetlinkRouteSocket()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    NetlinkRouteSocket(const NetlinkRouteSocket&) = delete;
    NetlinkRouteSocket& operator=(const NetlinkRouteSocket&) = delete;

    // Sends the request and reads the kernel's answer to it: 0 for an
    // acknowledgement, the error it answered, or what `onReply` makes of
    // the first other message answering it.
    template<typename Reply>
    int exchange(NetlinkRouteRequest& request, Reply onReply)
    {
        if (m_fd < 0)
            return m_openError != 0 ? m_openError : EIO;
        request.header.nlmsg_seq = ++m_sequence;
        sockaddr_nl kernel = {};
        kernel.nl_family = AF_NETLINK;
        while (::sendto(m_fd, &request, request.header.nlmsg_len, 0, reinterpret_cast<sockaddr*>(&kernel),
                        sizeof kernel)
               < 0) {
            if (errno != EINTR)
                return errno;
        }
        alignas(nlmsghdr) char buffer[NetlinkAnswerSize];
        int strays = 0;
        // An interrupted receive gives its count back, so only datagrams really read use up the
        // limit. SO_RCVTIMEO applies to each receive on its own, so the wait starts anew after a
        // stray one.
        while (strays++ < NetlinkMaxStrayDatagrams) {
            sockaddr_nl sender = {};
            socklen_t senderSize = sizeof sender;
            // With MSG_TRUNC the result is the datagram's full length even when the buffer is
            // smaller, which is how the size check below notices a cut answer.
            const ssize_t got = ::recvfrom(m_fd, buffer, sizeof buffer, MSG_TRUNC,
                                           reinterpret_cast<sockaddr*>(&sender), &senderSize);
            if (got < 0 && errno == EINTR) {
                --strays;
                continue;
            }
            if (got < 0)
                return errno == EAGAIN || errno == EWOULDBLOCK ? ETIMEDOUT : errno;
            if (static_cast<size_t>(got) > sizeof buffer)
                return EIO;
            if (senderSize != sizeof sender || sender.nl_pid != 0)
                continue; // not the kernel
            int remaining = static_cast<int>(got);
            for (auto* message = reinterpret_cast<const nlmsghdr*>(buffer); NLMSG_OK(message, remaining);
                 message = NLMSG_NEXT(message, remaining)) {
                if (message->nlmsg_seq != request.header.nlmsg_seq)
                    continue;
                if (message->nlmsg_type == NLMSG_ERROR) {
                    if (message->nlmsg_len < NLMSG_LENGTH(sizeof(nlmsgerr)))
                        return EIO;
                    const int error = static_cast<const nlmsgerr*>(NLMSG_DATA(message))->error;
                    // The kernel answers with a negated errno: 0 is the acknowledgement, and
                    // -EEXIST becomes EEXIST. A positive number fits neither form and counts as
                    // EIO.
                    return error <= 0 ? -error : EIO;
                }
                if (message->nlmsg_type == NLMSG_DONE)
                    return EIO;
                return onReply(message);
            }
        }
        return EIO;
    }

private:
    int m_fd;
    int m_openError;
    __u32 m_sequence = 0;
};

void startNetlinkRequest(NetlinkRouteRequest& request, unsigned short type, unsigned short flags, int family)
{
    // Zeroing also clears the fields that no caller sets, which would otherwise carry leftover
    // stack contents into the request.
    std::memset(&request, 0, sizeof request);
    request.header.nlmsg_len = NLMSG_LENGTH(sizeof(rtmsg));
    request.header.nlmsg_type = type;
    request.header.nlmsg_flags = flags;
    request.route.rtm_family = static_cast<unsigned char>(family);
    request.route.rtm_table = RT_TABLE_MAIN;
}

size_t addressSize(const NetAddress& address)
{
    return static_cast<size_t>(address.bits() / 8);
}

} // namespace

namespace NetlinkRoute {

int apply(const RouteChange& change)
{
    const NetAddress& destination = change.destination;
    // The range is checked before the prefix is cast to unsigned char, where -224 would turn into
    // 32. RTA_GATEWAY holds bare address bytes with no family of their own, so the gateway's
    // family has to match the destination's.
    if (!destination.valid() || change.prefix < 0 || change.prefix > destination.bits()
        || (change.gateway.valid() && change.gateway.family != destination.family))
        return EINVAL;
    const bool unicast = change.kind == RouteKind::Unicast;
    const bool hasGateway = change.gateway.valid();
    // Packets of a unicast route need somewhere to go. The other two kinds discard them, and a
    // deletion may leave out both gateway and interface.
    if (change.add && unicast && !hasGateway && change.interface.empty())
        return EINVAL;
    unsigned int interfaceIndex = 0;
    if (!change.interface.empty()) {
        interfaceIndex = ::if_nametoindex(change.interface.c_str());
        if (interfaceIndex == 0)
            return ENODEV;
    }

    NetlinkRouteRequest request;
    // NLM_F_EXCL makes an addition fail with EEXIST when the route is already there. NLM_F_ACK
    // asks for an answer on success too; without it, exchange would wait for one until ETIMEDOUT.
    startNetlinkRequest(request, change.add ? RTM_NEWROUTE : RTM_DELROUTE,
                        NLM_F_REQUEST | NLM_F_ACK | (change.add ? NLM_F_CREATE | NLM_F_EXCL : 0),
                        destination.family);
    rtmsg& route = request.route;
    route.rtm_dst_len = static_cast<unsigned char>(change.prefix);
    // A unicast deletion leaves the type open as RTN_UNSPEC, while black hole and unreachable
    // routes name their type when deleted too.
    route.rtm_type = change.kind == RouteKind::Blackhole ? RTN_BLACKHOLE
        : change.kind == RouteKind::Unreachable          ? RTN_UNREACHABLE
        : change.add                                     ? RTN_UNICAST
                                                         : RTN_UNSPEC;
    if (change.add) {
        route.rtm_protocol = RTPROT_BOOT;
        // An IPv4 route straight out of an interface reaches only its link.
        route.rtm_scope = destination.family == AF_INET && unicast && !hasGateway ? RT_SCOPE_LINK
                                                                                  : RT_SCOPE_UNIVERSE;
    } else {
        // A deletion matches a route of any scope.
        route.rtm_scope = destination.family == AF_INET6 ? RT_SCOPE_UNIVERSE : RT_SCOPE_NOWHERE;
    }
    if (!addNetlinkAttribute(request, RTA_DST, destination.bytes, addressSize(destination))
        || (hasGateway && !addNetlinkAttribute(request, RTA_GATEWAY, change.gateway.bytes, addressSize(change.gateway)))
        || (interfaceIndex != 0 && !addNetlinkAttribute(request, RTA_OIF, &interfaceIndex, sizeof interfaceIndex)))
        return EINVAL;

    NetlinkRouteSocket socket;
    // An acknowledgement was asked for: any other answer is out of place.
    return socket.exchange(request, [](const nlmsghdr*) { return EIO; });
}

std::string outputInterface(const NetAddress& address)
{
    if (!address.valid())
        return std::string();
    NetlinkRouteRequest request;
    startNetlinkRequest(request, RTM_GETROUTE, NLM_F_REQUEST, address.family);
    // The full length, 32 or 128, asks about this single address. NLM_F_ACK is not set, so the
    // answer on success is the RTM_NEWROUTE message itself.
    request.route.rtm_dst_len = static_cast<unsigned char>(address.bits());
    if (!addNetlinkAttribute(request, RTA_DST, address.bytes, addressSize(address)))
        return std::string();
    unsigned int interfaceIndex = 0;
    NetlinkRouteSocket socket;
    const int status = socket.exchange(request, [&](const nlmsghdr* message) {
        if (message->nlmsg_type != RTM_NEWROUTE || message->nlmsg_len < NLMSG_LENGTH(sizeof(rtmsg)))
            return EIO;
        // RTA_OK checks each attribute against the bytes left, and RTA_NEXT lowers that count, so
        // a malformed length ends the walk before it leaves the message.
        int length = static_cast<int>(RTM_PAYLOAD(message));
        for (const rtattr* attribute = RTM_RTA(static_cast<const rtmsg*>(NLMSG_DATA(message)));
             RTA_OK(attribute, length); attribute = RTA_NEXT(attribute, length)) {
            if (attribute->rta_type == RTA_OIF && RTA_PAYLOAD(attribute) == sizeof interfaceIndex)
                std::memcpy(&interfaceIndex, RTA_DATA(attribute), sizeof interfaceIndex);
        }
        return 0;
    });
    char name[IF_NAMESIZE] = {};
    // An index still at 0 means that the answer named no output interface. The name look-up can
    // fail as well, when the interface has gone since the answer.
    if (status != 0 || interfaceIndex == 0 || ::if_indextoname(interfaceIndex, name) == nullptr)
        return std::string();
    return name;
}

} // namespace NetlinkRoute
