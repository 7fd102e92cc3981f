#include "platform/macos/tcpsocketlookup.h"

#ifdef Q_OS_LINUX

#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <cstddef>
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
// Far more listeners than one address and port can have (only one user's
// listeners share them); a longer answer is refused.
constexpr qsizetype MAX_LISTENERS = 4096;
// A host condition, with its address, for each address, and a jump after
// each but the last.
constexpr size_t MAX_FILTER
    = size_t(TcpSocketLookup::MAX_ADDRESSES) * (sizeof(inet_diag_bc_op) + sizeof(inet_diag_hostcond) + 16)
    + size_t(TcpSocketLookup::MAX_ADDRESSES - 1) * sizeof(inet_diag_bc_op);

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
    // The kernel's filter (INET_DIAG_REQ_BYTECODE), when the question has one.
    nlattr filter;
    unsigned char program[MAX_FILTER];
};

namespace {

// The kernel's filter that passes only sockets bound to one of `addresses`
// (of `family`) on `port`, written to `program`; its length. A host
// condition each, the next one tried when it fails: a socket passes when
// the program ends exactly at its end and is left out when it jumps past
// it. A condition that holds goes on to the end (through the jump after
// it), one that fails skips that jump to the next condition, and the last
// one's failure lands past the end.
size_t writeFilter(quint8 family, quint16 port, const QList<QByteArray>& addresses, unsigned char* program)
{
    const size_t addressSize = family == AF_INET6 ? 16 : 4;
    const size_t condition = sizeof(inet_diag_bc_op) + sizeof(inet_diag_hostcond) + addressSize;
    const size_t length = size_t(addresses.size()) * condition + size_t(addresses.size() - 1) * sizeof(inet_diag_bc_op);
    size_t at = 0;
    for (qsizetype i = 0; i < addresses.size(); ++i) {
        inet_diag_bc_op test = {};
        test.code = INET_DIAG_BC_S_COND;
        test.yes = quint8(condition);
        test.no = quint16(condition + sizeof(inet_diag_bc_op));
        inet_diag_hostcond host = {};
        host.family = family;
        host.prefix_len = quint8(addressSize * 8);
        host.port = port;
        std::memcpy(program + at, &test, sizeof test);
        std::memcpy(program + at + sizeof test, &host, sizeof host);
        std::memcpy(program + at + sizeof test + sizeof host, addresses.at(i).constData(), addressSize);
        at += condition;
        if (i + 1 == addresses.size()) {
            break;
        }
        inet_diag_bc_op jump = {};
        jump.code = INET_DIAG_BC_JMP;
        jump.yes = sizeof jump;
        jump.no = quint16(length - at);
        std::memcpy(program + at, &jump, sizeof jump);
        at += sizeof jump;
    }
    return length;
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

template <typename Take>
bool TcpSocketLookup::ask(Request& request, Take take)
{
    // A question without a filter ends before it.
    if (request.header.nlmsg_len == 0) {
        request.header.nlmsg_len = offsetof(Request, filter);
    }
    request.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    request.header.nlmsg_seq = ++m_sequence;
    request.query.sdiag_protocol = IPPROTO_TCP;
    request.query.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
    request.query.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
    const bool dump = request.header.nlmsg_flags & NLM_F_DUMP;
    sockaddr_nl kernel = {};
    kernel.nl_family = AF_NETLINK;
    if (m_fd < 0
        || ::sendto(m_fd, &request, request.header.nlmsg_len, 0, reinterpret_cast<const sockaddr*>(&kernel),
                    sizeof kernel)
            != ssize_t(request.header.nlmsg_len)) {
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

bool TcpSocketLookup::listeners(bool ipv6, quint16 port, const QList<QByteArray>& addresses, QList<Listener>* found)
{
    found->clear();
    const qsizetype addressSize = ipv6 ? 16 : 4;
    if (addresses.isEmpty() || addresses.size() > MAX_ADDRESSES
        || std::any_of(addresses.cbegin(), addresses.cend(),
                       [addressSize](const QByteArray& address) { return address.size() != addressSize; })) {
        return false;
    }
    // By the kernel's own filters: it walks the listeners only, and of them
    // answers for the port and the addresses alone.
    Request request = {};
    request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    request.query.sdiag_family = ipv6 ? AF_INET6 : AF_INET;
    request.query.idiag_states = 1U << TCP_LISTENING;
    request.query.id.idiag_sport = qToBigEndian(port);
    const size_t filter = writeFilter(request.query.sdiag_family, port, addresses, request.program);
    request.filter.nla_type = INET_DIAG_REQ_BYTECODE;
    request.filter.nla_len = quint16(NLA_HDRLEN + filter);
    request.header.nlmsg_len = quint32(offsetof(Request, program) + filter);
    return ask(request, [&](const inet_diag_msg& socket) {
        // What the kernel names is checked all the same.
        const QByteArray address(reinterpret_cast<const char*>(socket.id.idiag_src), addressSize);
        if (socket.idiag_state == TCP_LISTENING && socket.id.idiag_sport == request.query.id.idiag_sport
            && addresses.contains(address)) {
            found->append({address, socket.idiag_uid});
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

bool TcpSocketLookup::listeners(bool, quint16, const QList<QByteArray>&, QList<Listener>* found)
{
    found->clear();
    return false;
}

#endif
