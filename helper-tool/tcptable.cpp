#include "helper-tool/tcptable.h"

#ifndef __APPLE__

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

struct TcpTable::Request
{
    nlmsghdr header;
    inet_diag_req_v2 query;
};

namespace {

using TcpTable::Request;

// Far more listeners than one port can have; a longer answer is refused.
constexpr size_t MaxRows = 4096;

Request request(bool ipv6, unsigned int states, int flags, unsigned int sequence)
{
    Request message = {};
    message.header.nlmsg_len = sizeof message;
    message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    message.header.nlmsg_flags = static_cast<unsigned short>(NLM_F_REQUEST | flags);
    message.header.nlmsg_seq = sequence;
    message.query.sdiag_family = ipv6 ? AF_INET6 : AF_INET;
    message.query.sdiag_protocol = IPPROTO_TCP;
    message.query.idiag_states = states;
    message.query.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
    message.query.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
    return message;
}

TcpTable::Row rowOf(const inet_diag_msg& socket)
{
    TcpTable::Row row;
    const size_t size = socket.idiag_family == AF_INET6 ? 16 : 4;
    std::memcpy(row.local, socket.id.idiag_src, size);
    std::memcpy(row.remote, socket.id.idiag_dst, size);
    row.localPort = ntohs(socket.id.idiag_sport);
    row.remotePort = ntohs(socket.id.idiag_dport);
    row.state = socket.idiag_state;
    row.uid = socket.idiag_uid;
    row.inode = socket.idiag_inode;
    return row;
}

} // namespace

namespace TcpTable {

Kernel::Kernel()
    : m_fd(::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_SOCK_DIAG))
{
}

Kernel::~Kernel()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

template <typename Take>
bool Kernel::ask(const Request& message, Take take)
{
    sockaddr_nl kernel = {};
    kernel.nl_family = AF_NETLINK;
    if (m_fd < 0
        || ::sendto(m_fd, &message, sizeof message, 0, reinterpret_cast<const sockaddr*>(&kernel), sizeof kernel)
            != static_cast<ssize_t>(sizeof message))
        return false;
    const unsigned int sequence = message.header.nlmsg_seq;
    const bool dump = message.header.nlmsg_flags & NLM_F_DUMP;
    alignas(nlmsghdr) char buffer[32 * 1024];
    for (;;) {
        const ssize_t got = ::recv(m_fd, buffer, sizeof buffer, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        int length = static_cast<int>(got);
        for (const auto* answer = reinterpret_cast<const nlmsghdr*>(buffer); NLMSG_OK(answer, length);
             answer = NLMSG_NEXT(answer, length)) {
            // What is left of an earlier question is not this one's.
            if (answer->nlmsg_seq != sequence)
                continue;
            if (answer->nlmsg_type == NLMSG_DONE)
                return true;
            if (answer->nlmsg_type == NLMSG_ERROR) {
                // No such socket, or no such family here: nothing to take.
                const auto* error = static_cast<const nlmsgerr*>(NLMSG_DATA(answer));
                return answer->nlmsg_len >= NLMSG_LENGTH(sizeof(nlmsgerr)) && error->error == -ENOENT;
            }
            const auto* socket = static_cast<const inet_diag_msg*>(NLMSG_DATA(answer));
            const bool usable = answer->nlmsg_type == SOCK_DIAG_BY_FAMILY
                && answer->nlmsg_len >= NLMSG_LENGTH(sizeof(inet_diag_msg))
                && socket->idiag_family == message.query.sdiag_family;
            if (usable && !take(*socket))
                return false;
            // A question by both ends has one answer and no end mark.
            if (!dump)
                return true;
        }
    }
}

bool Kernel::listeners(bool ipv6, int port, std::vector<Row>& rows)
{
    rows.clear();
    // By the kernel's own filter: it walks the listeners only, and of them
    // answers for the port alone.
    Request message = request(ipv6, 1U << Listening, NLM_F_DUMP, ++m_sequence);
    message.query.id.idiag_sport = htons(static_cast<uint16_t>(port));
    return ask(message, [&](const inet_diag_msg& socket) {
        const Row row = rowOf(socket);
        if (row.state == Listening && row.localPort == port)
            rows.push_back(row);
        return rows.size() <= MaxRows;
    });
}

bool Kernel::connection(bool ipv6, const unsigned char* local, int localPort, const unsigned char* remote,
                        int remotePort, Row& row)
{
    const size_t size = ipv6 ? 16 : 4;
    Request message = request(ipv6, ~0U, 0, ++m_sequence);
    message.query.id.idiag_sport = htons(static_cast<uint16_t>(localPort));
    message.query.id.idiag_dport = htons(static_cast<uint16_t>(remotePort));
    std::memcpy(message.query.id.idiag_src, local, size);
    std::memcpy(message.query.id.idiag_dst, remote, size);
    bool found = false;
    const bool asked = ask(message, [&](const inet_diag_msg& socket) {
        row = rowOf(socket);
        // The kernel may answer with the listener the ends would reach when
        // no connection has them; only the connection itself counts.
        found = row.inode != 0 && row.state != Listening && row.localPort == localPort
            && row.remotePort == remotePort && std::memcmp(row.local, local, size) == 0
            && std::memcmp(row.remote, remote, size) == 0;
        return true;
    });
    return asked && found;
}

} // namespace TcpTable

#endif
