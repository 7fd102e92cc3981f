#include "helper-tool/loopbacklisteners.h"

#include "helper-tool/tcptable.h"

#include <cstring>
#include <netinet/in.h>

#ifdef __APPLE__
#include <libproc.h>
#include <sys/proc_info.h>
#endif

namespace {

bool reachesIpv4Loopback(const unsigned char* address)
{
    static const unsigned char loopback[4] = {127, 0, 0, 1};
    static const unsigned char any[4] = {0, 0, 0, 0};
    return std::memcmp(address, loopback, 4) == 0 || std::memcmp(address, any, 4) == 0;
}

bool reachesFromIpv6(const unsigned char* address)
{
    static const unsigned char any[16] = {};
    static const unsigned char mappedPrefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    // A wildcard listener of IPv6 takes IPv4 connections too unless it was
    // made IPv6-only, which the table does not tell.
    if (std::memcmp(address, any, 16) == 0)
        return true;
    return std::memcmp(address, mappedPrefix, 12) == 0 && reachesIpv4Loopback(address + 12);
}

} // namespace

namespace LoopbackListeners {

// A user with several matching sockets is listed once for each of them.
std::vector<uid_t> ownersAmong(const std::vector<TcpTable::Row>& rows, bool ipv6, int port)
{
    std::vector<uid_t> users;
    for (const TcpTable::Row& row : rows) {
        if (row.state != TcpTable::Listening || row.localPort != port)
            continue;
        // An IPv4 row keeps its address in the first four bytes of `local`, so the family decides
        // how the bytes are read.
        if (ipv6 ? reachesFromIpv6(row.local) : reachesIpv4Loopback(row.local))
            users.push_back(row.uid);
    }
    return users;
}

#ifdef __APPLE__

// Every process's listening sockets: the tool runs as root and may look.
bool owners(int port, std::vector<uid_t>& users)
{
    users.clear();
    const int count = ::proc_listallpids(nullptr, 0);
    if (count <= 0)
        return false;
    // Processes may start between the count and the listing; 64 spare entries leave room for them.
    std::vector<pid_t> pids(static_cast<size_t>(count) + 64);
    const int listed = ::proc_listallpids(pids.data(), int(pids.size() * sizeof(pid_t)));
    if (listed <= 0)
        return false;
    for (int i = 0; i < listed; ++i) {
        const pid_t pid = pids[static_cast<size_t>(i)];
        // Asked without a buffer, the call gives the size in bytes. A process that has ended since
        // the listing gives nothing and is skipped.
        const int bytes = ::proc_pidinfo(pid, PROC_PIDLISTFDS, 0, nullptr, 0);
        if (bytes <= 0)
            continue;
        std::vector<proc_fdinfo> fds(static_cast<size_t>(bytes) / sizeof(proc_fdinfo) + 16);
        const int filled = ::proc_pidinfo(pid, PROC_PIDLISTFDS, 0, fds.data(), int(fds.size() * sizeof(proc_fdinfo)));
        // `filled` counts bytes, not entries, so it is divided by the size of one entry.
        for (int j = 0; filled > 0 && j < filled / int(sizeof(proc_fdinfo)); ++j) {
            if (fds[static_cast<size_t>(j)].proc_fdtype != PROX_FDTYPE_SOCKET)
                continue;
            socket_fdinfo info = {};
            // Only a completely filled structure is read; a descriptor closed in the meantime
            // yields less.
            if (::proc_pidfdinfo(pid, fds[static_cast<size_t>(j)].proc_fd, PROC_PIDFDSOCKETINFO, &info, sizeof info)
                != sizeof info)
                continue;
            // soi_proto is a union, so the kind must be known to be TCP before pri_tcp is read.
            if (info.psi.soi_kind != SOCKINFO_TCP || info.psi.soi_proto.pri_tcp.tcpsi_state != TSI_S_LISTEN)
                continue;
            const in_sockinfo& socket = info.psi.soi_proto.pri_tcp.tcpsi_ini;
            if (ntohs(static_cast<uint16_t>(socket.insi_lport)) != port)
                continue;
            bool reaches = false;
            // An IPv4 address sits in the last four bytes of the 16-byte field, which is why it is
            // read through ina_46.
            if (socket.insi_vflag & INI_IPV4) {
                reaches = reachesIpv4Loopback(reinterpret_cast<const unsigned char*>(
                    &socket.insi_laddr.ina_46.i46a_addr4.s_addr));
            } else {
                reaches = reachesFromIpv6(reinterpret_cast<const unsigned char*>(&socket.insi_laddr.ina_6));
            }
            if (reaches)
                users.push_back(info.psi.soi_stat.vst_uid);
        }
    }
    return true;
}

#else

// The addresses whose listeners a connection to 127.0.0.1 may reach: the
// kernel leaves out every other, before anything is counted.
std::vector<TcpTable::Address> reachingAddresses(bool ipv6)
{
    TcpTable::Address loopback;
    TcpTable::Address any;
    if (!ipv6) {
        // Only the bytes that differ from zero are set; `any` stays as it starts.
        loopback.bytes[0] = 127;
        loopback.bytes[3] = 1;
        return {loopback, any};
    }
    TcpTable::Address mappedLoopback;
    TcpTable::Address mappedAny;
    // Mapped addresses have ff ff in bytes 10 and 11 and the IPv4 address in bytes 12 to 15.
    for (TcpTable::Address* mapped : {&mappedLoopback, &mappedAny})
        mapped->bytes[10] = mapped->bytes[11] = 0xff;
    mappedLoopback.bytes[12] = 127;
    mappedLoopback.bytes[15] = 1;
    return {any, mappedLoopback, mappedAny};
}

bool owners(int port, std::vector<uid_t>& users)
{
    users.clear();
    TcpTable::Kernel kernel;
    std::vector<TcpTable::Row> rows;
    if (!kernel.listeners(false, port, reachingAddresses(false), rows))
        return false;
    users = ownersAmong(rows, false, port);
    // Beside an IPv4 listener on the port, an IPv6 one can only be IPv6-only:
    // the two could not be bound otherwise, and connections to 127.0.0.1 go
    // to the IPv4 one.
    if (!users.empty())
        return true;
    if (!kernel.listeners(true, port, reachingAddresses(true), rows))
        return false;
    users = ownersAmong(rows, true, port);
    return true;
}

#endif

bool allBelongTo(int port, uid_t user)
{
    std::vector<uid_t> users;
    // The empty case needs its own test: with no listener the loop below would find no other user
    // and the answer would be true.
    if (!owners(port, users) || users.empty())
        return false;
    for (uid_t owner : users) {
        if (owner != user)
            return false;
    }
    return true;
}

} // namespace LoopbackListeners
