#include "platform/macos/tcpsocketlookup.h"

#ifdef Q_OS_LINUX

#include <QtEndian>

#include <cerrno>
#include <cstring>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int TCP_TIME_WAIT = 6;
constexpr int TCP_LISTENING = 10;
// Far more listeners than one port can have; a longer answer is refused.
constexpr qsizetype MAX_LISTENERS = 4096;

// The address's bytes in network order into the four words of a socket id.
bool putAddress(const QHostAddress& address, bool ipv6, __be32* words)
{
    if (!ipv6) {
        if (address.protocol() != QAbstractSocket::IPv4Protocol) {
            return false;
        }
        words[0] = qToBigEndian(address.toIPv4Address());
        return true;
    }
    const Q_IPV6ADDR bytes = address.toIPv6Address();
    std::memcpy(words, bytes.c, 16);
    return true;
}

} // namespace

struct TcpSocketLookup::Request
{
    nlmsghdr header;
    inet_diag_req_v2 query;
};

TcpSocketLookup::TcpSocketLookup()
    : m_fd(::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_SOCK_DIAG))
{
}

TcpSocketLookup::~TcpSocketLookup()
{
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

template <typename Take>
bool TcpSocketLookup::ask(Request& request, Take take)
{
    request.header.nlmsg_len = sizeof request;
    request.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    request.header.nlmsg_seq = ++m_sequence;
    request.query.sdiag_protocol = IPPROTO_TCP;
    request.query.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
    request.query.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
    const bool dump = request.header.nlmsg_flags & NLM_F_DUMP;
    sockaddr_nl kernel = {};
    kernel.nl_family = AF_NETLINK;
    if (m_fd < 0
        || ::sendto(m_fd, &request, sizeof request, 0, reinterpret_cast<const sockaddr*>(&kernel), sizeof kernel)
            != ssize_t(sizeof request)) {
        return false;
    }
    alignas(nlmsghdr) char buffer[32 * 1024];
    for (;;) {
        const ssize_t got = ::recv(m_fd, buffer, sizeof buffer, 0);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return false;
        }
        int length = int(got);
        for (const auto* answer = reinterpret_cast<const nlmsghdr*>(buffer); NLMSG_OK(answer, length);
             answer = NLMSG_NEXT(answer, length)) {
            // What is left of an earlier question is not this one's.
            if (answer->nlmsg_seq != m_sequence) {
                continue;
            }
            if (answer->nlmsg_type == NLMSG_DONE) {
                return true;
            }
            if (answer->nlmsg_type == NLMSG_ERROR) {
                const auto* error = static_cast<const nlmsgerr*>(NLMSG_DATA(answer));
                return answer->nlmsg_len >= NLMSG_LENGTH(sizeof(nlmsgerr)) && error->error == -ENOENT;
            }
            const auto* socket = static_cast<const inet_diag_msg*>(NLMSG_DATA(answer));
            const bool usable = answer->nlmsg_type == SOCK_DIAG_BY_FAMILY
                && answer->nlmsg_len >= NLMSG_LENGTH(sizeof(inet_diag_msg))
                && socket->idiag_family == request.query.sdiag_family;
            // A question by both ends has one answer and no end mark.
            if ((usable && !take(*socket)) || !dump) {
                return true;
            }
        }
    }
}

TcpSocketLookup::Socket TcpSocketLookup::connection(const QHostAddress& local, quint16 localPort,
                                                    const QHostAddress& remote, quint16 remotePort)
{
    const bool ipv6 = local.protocol() == QAbstractSocket::IPv6Protocol;
    Request request = {};
    request.header.nlmsg_flags = NLM_F_REQUEST;
    request.query.sdiag_family = ipv6 ? AF_INET6 : AF_INET;
    request.query.idiag_states = ~0U;
    request.query.id.idiag_sport = qToBigEndian(localPort);
    request.query.id.idiag_dport = qToBigEndian(remotePort);
    if (!putAddress(local, ipv6, request.query.id.idiag_src) || !putAddress(remote, ipv6, request.query.id.idiag_dst)) {
        return {};
    }
    const inet_diag_sockid wanted = request.query.id;
    Socket found;
    ask(request, [&](const inet_diag_msg& socket) {
        // The kernel may answer with the listener the ends would reach when
        // no connection has them; only the connection counts. One that has
        // ended is nobody's any more.
        const bool same = socket.idiag_state != TCP_LISTENING && socket.idiag_state != TCP_TIME_WAIT
            && socket.id.idiag_sport == wanted.idiag_sport && socket.id.idiag_dport == wanted.idiag_dport
            && std::memcmp(socket.id.idiag_src, wanted.idiag_src, sizeof wanted.idiag_src) == 0
            && std::memcmp(socket.id.idiag_dst, wanted.idiag_dst, sizeof wanted.idiag_dst) == 0;
        if (same) {
            found = {true, socket.idiag_inode, socket.idiag_uid};
        }
        return false;
    });
    return found;
}

bool TcpSocketLookup::listeners(bool ipv6, quint16 port, QList<Listener>* found)
{
    found->clear();
    // By the kernel's own filter: it walks the listeners only, and of them
    // answers for the port alone.
    Request request = {};
    request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    request.query.sdiag_family = ipv6 ? AF_INET6 : AF_INET;
    request.query.idiag_states = 1U << TCP_LISTENING;
    request.query.id.idiag_sport = qToBigEndian(port);
    return ask(request, [&](const inet_diag_msg& socket) {
        if (socket.idiag_state == TCP_LISTENING && socket.id.idiag_sport == request.query.id.idiag_sport) {
            found->append({QByteArray(reinterpret_cast<const char*>(socket.id.idiag_src), ipv6 ? 16 : 4),
                           socket.idiag_uid});
        }
        return found->size() <= MAX_LISTENERS;
    }) && found->size() <= MAX_LISTENERS;
}

#else

struct TcpSocketLookup::Request
{
};

TcpSocketLookup::TcpSocketLookup() = default;
TcpSocketLookup::~TcpSocketLookup() = default;

TcpSocketLookup::Socket TcpSocketLookup::connection(const QHostAddress&, quint16, const QHostAddress&, quint16)
{
    return {};
}

bool TcpSocketLookup::listeners(bool, quint16, QList<Listener>* found)
{
    found->clear();
    return false;
}

#endif
