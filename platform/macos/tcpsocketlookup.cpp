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

constexpr int TCP_LISTENING = 10;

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

TcpSocketLookup::Socket TcpSocketLookup::connection(const QHostAddress& local, quint16 localPort,
                                                    const QHostAddress& remote, quint16 remotePort)
{
    const bool ipv6 = local.protocol() == QAbstractSocket::IPv6Protocol;
    struct
    {
        nlmsghdr header;
        inet_diag_req_v2 query;
    } request = {};
    request.header.nlmsg_len = sizeof request;
    request.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    request.header.nlmsg_flags = NLM_F_REQUEST;
    request.header.nlmsg_seq = ++m_sequence;
    request.query.sdiag_family = ipv6 ? AF_INET6 : AF_INET;
    request.query.sdiag_protocol = IPPROTO_TCP;
    request.query.idiag_states = ~0U;
    request.query.id.idiag_sport = qToBigEndian(localPort);
    request.query.id.idiag_dport = qToBigEndian(remotePort);
    request.query.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
    request.query.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
    if (m_fd < 0 || !putAddress(local, ipv6, request.query.id.idiag_src)
        || !putAddress(remote, ipv6, request.query.id.idiag_dst)) {
        return {};
    }
    sockaddr_nl kernel = {};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(m_fd, &request, sizeof request, 0, reinterpret_cast<const sockaddr*>(&kernel), sizeof kernel)
        != ssize_t(sizeof request)) {
        return {};
    }
    alignas(nlmsghdr) char buffer[8192];
    for (;;) {
        const ssize_t got = ::recv(m_fd, buffer, sizeof buffer, 0);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return {};
        }
        int length = int(got);
        for (const auto* answer = reinterpret_cast<const nlmsghdr*>(buffer); NLMSG_OK(answer, length);
             answer = NLMSG_NEXT(answer, length)) {
            // What is left of an earlier question is not this one's.
            if (answer->nlmsg_seq != m_sequence) {
                continue;
            }
            // No such socket.
            if (answer->nlmsg_type == NLMSG_ERROR || answer->nlmsg_type == NLMSG_DONE) {
                return {};
            }
            if (answer->nlmsg_type != SOCK_DIAG_BY_FAMILY
                || answer->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg))) {
                continue;
            }
            const auto* socket = static_cast<const inet_diag_msg*>(NLMSG_DATA(answer));
            // The kernel may answer with the listener the ends would reach
            // when no connection has them; only the connection counts. A
            // connection that has ended has no inode.
            const bool same = socket->idiag_family == request.query.sdiag_family
                && socket->idiag_state != TCP_LISTENING && socket->id.idiag_sport == request.query.id.idiag_sport
                && socket->id.idiag_dport == request.query.id.idiag_dport
                && std::memcmp(socket->id.idiag_src, request.query.id.idiag_src, sizeof socket->id.idiag_src) == 0
                && std::memcmp(socket->id.idiag_dst, request.query.id.idiag_dst, sizeof socket->id.idiag_dst) == 0;
            if (!same || socket->idiag_inode == 0) {
                return {};
            }
            return {socket->idiag_inode, socket->idiag_uid};
        }
    }
}

#else

TcpSocketLookup::TcpSocketLookup() = default;
TcpSocketLookup::~TcpSocketLookup() = default;

TcpSocketLookup::Socket TcpSocketLookup::connection(const QHostAddress&, quint16, const QHostAddress&, quint16)
{
    return {};
}

#endif
