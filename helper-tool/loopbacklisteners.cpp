#include "helper-tool/loopbacklisteners.h"

#include <cstdio>
#include <cstring>
#include <netinet/in.h>

#ifdef __APPLE__
#include <libproc.h>
#include <sys/proc_info.h>
#endif

namespace {

bool parseHex(const std::string& text, unsigned long long highest, unsigned long long& value)
{
    if (text.empty() || text.size() > 16)
        return false;
    value = 0;
    for (char c : text) {
        int digit = 0;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else
            return false;
        value = value * 16 + static_cast<unsigned long long>(digit);
    }
    return value <= highest;
}

bool parseDecimal(const std::string& text, unsigned long long& value)
{
    if (text.empty() || text.size() > 10)
        return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + static_cast<unsigned long long>(c - '0');
    }
    return true;
}

std::vector<std::string> words(const std::string& line)
{
    std::vector<std::string> list;
    size_t start = 0;
    while (start < line.size()) {
        while (start < line.size() && (line[start] == ' ' || line[start] == '\t'))
            ++start;
        size_t end = start;
        while (end < line.size() && line[end] != ' ' && line[end] != '\t')
            ++end;
        if (end > start)
            list.push_back(line.substr(start, end - start));
        start = end;
    }
    return list;
}

// The kernel prints each 32-bit word of the address as the number it holds
// in memory, so the bytes come back by storing the number again.
bool addressBytes(const std::string& text, unsigned char* bytes, size_t size)
{
    if (text.size() != size * 2)
        return false;
    for (size_t word = 0; word < size / 4; ++word) {
        unsigned long long value = 0;
        if (!parseHex(text.substr(word * 8, 8), 0xffffffffULL, value))
            return false;
        const uint32_t stored = static_cast<uint32_t>(value);
        std::memcpy(bytes + word * 4, &stored, 4);
    }
    return true;
}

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

#ifndef __APPLE__
bool readTable(const char* path, std::string& text)
{
    text.clear();
    FILE* file = std::fopen(path, "re");
    if (!file)
        return false;
    char buffer[8192];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        text.append(buffer, got);
    const bool ok = !std::ferror(file);
    std::fclose(file);
    return ok;
}
#endif

} // namespace

namespace LoopbackListeners {

std::vector<uid_t> ownersInTable(const std::string& table, bool ipv6, int port)
{
    std::vector<uid_t> users;
    size_t start = table.find('\n'); // the header
    while (start != std::string::npos && start < table.size()) {
        const size_t end = table.find('\n', start + 1);
        const std::string line = table.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1);
        start = end;
        // sl local rem st queues tr:when retrnsmt uid timeout inode ...
        const std::vector<std::string> fields = words(line);
        if (fields.size() < 8 || fields[3] != "0A") // listening
            continue;
        const size_t colon = fields[1].find(':');
        unsigned long long localPort = 0;
        unsigned long long user = 0;
        if (colon == std::string::npos || !parseHex(fields[1].substr(colon + 1), 0xffff, localPort)
            || static_cast<int>(localPort) != port || !parseDecimal(fields[7], user))
            continue;
        unsigned char address[16] = {};
        const size_t size = ipv6 ? 16 : 4;
        if (!addressBytes(fields[1].substr(0, colon), address, size))
            continue;
        if (ipv6 ? reachesFromIpv6(address) : reachesIpv4Loopback(address))
            users.push_back(static_cast<uid_t>(user));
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
    std::vector<pid_t> pids(static_cast<size_t>(count) + 64);
    const int listed = ::proc_listallpids(pids.data(), int(pids.size() * sizeof(pid_t)));
    if (listed <= 0)
        return false;
    for (int i = 0; i < listed; ++i) {
        const pid_t pid = pids[static_cast<size_t>(i)];
        const int bytes = ::proc_pidinfo(pid, PROC_PIDLISTFDS, 0, nullptr, 0);
        if (bytes <= 0)
            continue;
        std::vector<proc_fdinfo> fds(static_cast<size_t>(bytes) / sizeof(proc_fdinfo) + 16);
        const int filled = ::proc_pidinfo(pid, PROC_PIDLISTFDS, 0, fds.data(), int(fds.size() * sizeof(proc_fdinfo)));
        for (int j = 0; filled > 0 && j < filled / int(sizeof(proc_fdinfo)); ++j) {
            if (fds[static_cast<size_t>(j)].proc_fdtype != PROX_FDTYPE_SOCKET)
                continue;
            socket_fdinfo info = {};
            if (::proc_pidfdinfo(pid, fds[static_cast<size_t>(j)].proc_fd, PROC_PIDFDSOCKETINFO, &info, sizeof info)
                != sizeof info)
                continue;
            if (info.psi.soi_kind != SOCKINFO_TCP || info.psi.soi_proto.pri_tcp.tcpsi_state != TSI_S_LISTEN)
                continue;
            const in_sockinfo& socket = info.psi.soi_proto.pri_tcp.tcpsi_ini;
            if (ntohs(static_cast<uint16_t>(socket.insi_lport)) != port)
                continue;
            bool reaches = false;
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

bool owners(int port, std::vector<uid_t>& users)
{
    users.clear();
    std::string table;
    if (!readTable("/proc/self/net/tcp", table))
        return false;
    users = ownersInTable(table, false, port);
    // Beside an IPv4 listener on the port, an IPv6 one can only be IPv6-only:
    // the two could not be bound otherwise, and connections to 127.0.0.1 go
    // to the IPv4 one. Each table costs the kernel a walk of all its sockets.
    if (!users.empty())
        return true;
    // Without IPv6 there is no table of it, and no listener there.
    if (readTable("/proc/self/net/tcp6", table))
        users = ownersInTable(table, true, port);
    return true;
}

#endif

bool allBelongTo(int port, uid_t user)
{
    std::vector<uid_t> users;
    if (!owners(port, users) || users.empty())
        return false;
    for (uid_t owner : users) {
        if (owner != user)
            return false;
    }
    return true;
}

} // namespace LoopbackListeners
