#include "helper-tool/tcptable.h"

#ifndef __APPLE__

#include <algorithm>
#include <arpa/inet.h>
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

// A host condition, with its address, for each address, and a jump after
// each but the last.
constexpr size_t MaxFilter = TcpTable::Kernel::MaxAddresses
        * (sizeof(inet_diag_bc_op) + sizeof(inet_diag_hostcond) + sizeof(TcpTable::Address::bytes))
    + (TcpTable::Kernel::MaxAddresses - 1) * sizeof(inet_diag_bc_op);

} // namespace

struct TcpTable::Request
{
    nlmsghdr header;
    inet_diag_req_v2 query;
    // The kernel's filter (INET_DIAG_REQ_BYTECODE), when the question has one.
    nlattr filter;
    unsigned char program[MaxFilter];
};

namespace {

using TcpTable::Request;

// Far more listeners than one address and port can have (only one user's
// listeners share them); a longer answer is refused.
constexpr size_t MaxRows = 4096;

Request request(bool ipv6, unsigned int states, int flags, unsigned int sequence)
{
    Request message = {};
    message.header.nlmsg_len = offsetof(Request, filter);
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

// Has the kernel answer only for sockets bound to one of `addresses` on
// `port`: a host condition each, the next one tried when it fails. A socket
// passes when the program ends exactly at its end and is left out when it
// jumps past it: a condition that holds goes on to the end (through the
// jump after it), one that fails skips that jump to the next condition, and
// the last one's failure lands past the end.
void setFilter(Request& message, int port, const std::vector<TcpTable::Address>& addresses)
{
    const bool ipv6 = message.query.sdiag_family == AF_INET6;
    const size_t addressSize = ipv6 ? 16 : 4;
    const size_t condition = sizeof(inet_diag_bc_op) + sizeof(inet_diag_hostcond) + addressSize;
    const size_t length = addresses.size() * condition + (addresses.size() - 1) * sizeof(inet_diag_bc_op);
    size_t at = 0;
    for (size_t i = 0; i < addresses.size(); ++i) {
        inet_diag_bc_op test = {};
        test.code = INET_DIAG_BC_S_COND;
        test.yes = static_cast<unsigned char>(condition);
        test.no = static_cast<unsigned short>(condition + sizeof(inet_diag_bc_op));
        inet_diag_hostcond host = {};
        host.family = static_cast<unsigned char>(message.query.sdiag_family);
        host.prefix_len = static_cast<unsigned char>(addressSize * 8);
        host.port = port;
        std::memcpy(message.program + at, &test, sizeof test);
        std::memcpy(message.program + at + sizeof test, &host, sizeof host);
        std::memcpy(message.program + at + sizeof test + sizeof host, addresses[i].bytes, addressSize);
        at += condition;
        if (i + 1 == addresses.size())
            break;
        inet_diag_bc_op jump = {};
        jump.code = INET_DIAG_BC_JMP;
        jump.yes = sizeof jump;
        jump.no = static_cast<unsigned short>(length - at);
        std::memcpy(message.program + at, &jump, sizeof jump);
        at += sizeof jump;
    }
    message.filter.nla_type = INET_DIAG_REQ_BYTECODE;
    message.filter.nla_len = static_cast<unsigned short>(NLA_HDRLEN + length);
    message.header.nlmsg_len = static_cast<unsigned int>(offsetof(Request, program) + length);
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
        || ::sendto(m_fd, &message, message.header.nlmsg_len, 0, reinterpret_cast<const sockaddr*>(&kernel),
                    sizeof kernel)
            != static_cast<ssize_t>(message.header.nlmsg_len))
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

bool Kernel::listeners(bool ipv6, int port, const std::vector<Address>& addresses, std::vector<Row>& rows)
{
    rows.clear();
    if (addresses.empty() || addresses.size() > MaxAddresses)
        return false;
    // By the kernel's own filters: it walks the listeners only, and of them
    // answers for the port and the addresses alone.
    Request message = request(ipv6, 1U << Listening, NLM_F_DUMP, ++m_sequence);
    message.query.id.idiag_sport = htons(static_cast<uint16_t>(port));
    setFilter(message, port, addresses);
    const size_t size = ipv6 ? 16 : 4;
    return ask(message, [&](const inet_diag_msg& socket) {
        // What the kernel names is checked all the same.
        const Row row = rowOf(socket);
        const bool asked = std::any_of(addresses.begin(), addresses.end(), [&](const Address& address) {
            return std::memcmp(row.local, address.bytes, size) == 0;
        });
        if (row.state == Listening && row.localPort == port && asked)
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
