#include "platform/macos/tcpsocketlookup.h"

#include <QtEndian>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <utility>
#include <vector>

#ifdef Q_OS_LINUX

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

QList<std::optional<TcpSocketLookup::Socket>> TcpSocketLookup::connections(const QList<Ends>& ends)
{
    QList<std::optional<Socket>> found;
    for (const Ends& each : ends) {
        found.append(connection(each.local, each.localPort, each.remote, each.remotePort));
    }
    return found;
}

#else

#include <sys/sysctl.h>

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

QList<std::optional<TcpSocketLookup::Socket>> TcpSocketLookup::connections(const QList<Ends>& ends)
{
    // Sockets made between the two calls want a little more room; a list
    // that outgrows it twice over, or MAX_PCB_LIST, is not read.
    static const char* const name = "net.inet.tcp.pcblist_n";
    for (int attempt = 0; attempt < 3; ++attempt) {
        size_t size = 0;
        if (::sysctlbyname(name, nullptr, &size, nullptr, 0) != 0) {
            break;
        }
        size += size / 8 + 64 * 1024;
        if (size > size_t(MAX_PCB_LIST)) {
            break;
        }
        QByteArray list(qsizetype(size), Qt::Uninitialized);
        if (::sysctlbyname(name, list.data(), &size, nullptr, 0) == 0) {
            list.truncate(qsizetype(size));
            return fromPcbList(list, ends);
        }
        if (errno != ENOMEM) {
            break;
        }
    }
    return QList<std::optional<Socket>>(ends.size());
}

#endif

namespace {

// The beginnings of the records of macOS's TCP socket list, as far as they
// are read: the kernel's fields in its order and of its sizes, so that the
// compiler lays them out as the kernel does (both align 64-bit words to 8
// bytes). Written for this program, read on any system.
namespace PcbList {

constexpr quint32 SOCKET = 0x01;
constexpr quint32 RECEIVE_BUFFER = 0x02;
constexpr quint32 SEND_BUFFER = 0x04;
constexpr quint32 STATISTICS = 0x08;
constexpr quint32 INTERNET = 0x10;
constexpr quint32 TCP_CONTROL = 0x20;
constexpr quint32 WHOLE_GROUP = SOCKET | RECEIVE_BUFFER | SEND_BUFFER | STATISTICS | INTERNET | TCP_CONTROL;
// The header the list begins and ends with is this long; every record of a
// socket is longer.
constexpr quint32 HEADER_LENGTH = 24;
// macOS's numbers.
constexpr qint32 FAMILY_INET = 2;
constexpr qint32 FAMILY_INET6 = 30;
constexpr qint32 PROTOCOL_TCP = 6;
constexpr quint8 VERSION_IPV4 = 0x1;

struct Head
{
    quint32 length;
    quint32 kind;
};

struct SocketRecord
{
    quint32 length;
    quint32 kind;
    quint64 socket;
    qint16 type;
    quint32 options;
    qint16 linger;
    qint16 state;
    quint64 pcb; // the handle its internet record carries too
    qint32 protocol;
    qint32 family;
    qint16 queueLength;
    qint16 incompleteQueueLength;
    qint16 queueLimit;
    qint16 timeout;
    quint16 error;
    qint32 processGroup;
    quint32 outOfBandMark;
    quint32 uid; // the user its maker acted as
};

// An IPv6 address, or an IPv4 one in the last word.
struct Address
{
    quint32 words[4];
};

struct InternetRecord
{
    quint32 length;
    quint32 kind;
    quint64 pcb;
    quint16 foreignPort; // network order, as the addresses
    quint16 localPort;
    quint64 protocolPcb;
    quint64 generation;
    qint32 flags;
    quint32 flow;
    quint8 versions;
    quint8 timeToLive;
    quint8 protocol;
    Address foreign;
    Address local;
};

// Where the kernel has the fields read.
static_assert(offsetof(SocketRecord, pcb) == 32 && offsetof(SocketRecord, protocol) == 40
              && offsetof(SocketRecord, family) == 44 && offsetof(SocketRecord, uid) == 68);
static_assert(offsetof(InternetRecord, foreignPort) == 16 && offsetof(InternetRecord, localPort) == 18
              && offsetof(InternetRecord, versions) == 48 && offsetof(InternetRecord, foreign) == 52
              && offsetof(InternetRecord, local) == 68);

// Both ends as bytes: each address as 16 (an IPv4 one in its IPv4-mapped
// form), each port in network order after it.
using Key = std::array<quint8, 36>;

void put(Key& key, size_t at, const quint8* address16, quint16 portInNetworkOrder)
{
    std::memcpy(key.data() + at, address16, 16);
    std::memcpy(key.data() + at + 16, &portInNetworkOrder, 2);
}

void putMapped(quint8* bytes, const void* ipv4)
{
    std::memset(bytes, 0, 10);
    bytes[10] = bytes[11] = 0xff;
    std::memcpy(bytes + 12, ipv4, 4);
}

Key keyOf(const TcpSocketLookup::Ends& ends)
{
    const auto bytesOf = [](const QHostAddress& address, quint8* bytes) {
        bool isV4 = false;
        const quint32 v4 = qToBigEndian(address.toIPv4Address(&isV4));
        if (isV4) {
            putMapped(bytes, &v4);
        } else {
            const Q_IPV6ADDR v6 = address.toIPv6Address();
            std::memcpy(bytes, v6.c, 16);
        }
    };
    Key key{};
    quint8 address[16];
    bytesOf(ends.local, address);
    put(key, 0, address, qToBigEndian(ends.localPort));
    bytesOf(ends.remote, address);
    put(key, 18, address, qToBigEndian(ends.remotePort));
    return key;
}

Key keyOf(const InternetRecord& record)
{
    const auto bytesOf = [&record](const Address& address, quint8* bytes) {
        if (record.versions & VERSION_IPV4) {
            putMapped(bytes, &address.words[3]);
        } else {
            std::memcpy(bytes, address.words, 16);
        }
    };
    Key key{};
    quint8 address[16];
    bytesOf(record.local, address);
    put(key, 0, address, record.localPort);
    bytesOf(record.foreign, address);
    put(key, 18, address, record.foreignPort);
    return key;
}

quint64 paddedLength(quint32 length)
{
    return length > 0 ? 1 + ((quint64(length) - 1) | 7) : 8;
}

} // namespace PcbList

} // namespace

QList<std::optional<TcpSocketLookup::Socket>> TcpSocketLookup::fromPcbList(const QByteArray& list,
                                                                            const QList<Ends>& ends)
{
    using namespace PcbList;
    QList<std::optional<Socket>> found(ends.size());
    // The wanted ends sorted, for a look-up per socket of the list.
    std::vector<std::pair<Key, qsizetype>> wanted;
    for (qsizetype i = 0; i < ends.size(); ++i) {
        wanted.emplace_back(keyOf(ends.at(i)), i);
    }
    std::sort(wanted.begin(), wanted.end());
    const auto* const data = reinterpret_cast<const quint8*>(list.constData());
    const quint64 size = quint64(list.size());
    Head head = {};
    const auto headAt = [&](quint64 at) {
        if (at + sizeof head > size) {
            return false;
        }
        std::memcpy(&head, data + at, sizeof head);
        return head.length > HEADER_LENGTH && at + head.length <= size;
    };
    if (size < sizeof head) {
        return found;
    }
    std::memcpy(&head, data, sizeof head);
    SocketRecord socket = {};
    InternetRecord internet = {};
    quint32 seen = 0;
    for (quint64 at = paddedLength(head.length); headAt(at); at += paddedLength(head.length)) {
        // A kind twice: the group before it was not whole.
        if (seen & head.kind) {
            seen = 0;
        }
        if (head.kind == SOCKET || head.kind == INTERNET) {
            // Records shorter than ours are not laid out as we read them:
            // nothing of the list is taken then.
            const size_t ours = head.kind == SOCKET ? sizeof socket : sizeof internet;
            if (head.length < ours) {
                return QList<std::optional<Socket>>(ends.size());
            }
            std::memcpy(head.kind == SOCKET ? static_cast<void*>(&socket) : static_cast<void*>(&internet), data + at,
                        ours);
        }
        seen |= head.kind & WHOLE_GROUP;
        if (seen != WHOLE_GROUP) {
            continue;
        }
        seen = 0;
        // The two records of one socket carry the same handle.
        if (socket.pcb != internet.pcb || socket.protocol != PROTOCOL_TCP
            || (socket.family != FAMILY_INET && socket.family != FAMILY_INET6)) {
            continue;
        }
        const Key key = keyOf(internet);
        auto match = std::lower_bound(wanted.begin(), wanted.end(), std::make_pair(key, qsizetype(0)));
        for (; match != wanted.end() && match->first == key; ++match) {
            found[match->second] = Socket{true, 0, socket.uid};
        }
    }
    return found;
}
