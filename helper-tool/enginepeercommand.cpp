/*
 * Answers, for a list of TCP connections, which of them a given process holds open. execute() asks
 * heldAmong() once for the whole list and turns the flags into lines of text and an exit status.
 * heldAmong() has two forms: on macOS it compares the ends of the process's TCP sockets with those
 * asked for; elsewhere it takes each connection's inode from the kernel's TCP table and looks for
 * it among the process's descriptors. Both first check that the process belongs to the caller, and
 * a failed lookup counts as not held.
 */
#include "helper-tool/enginepeercommand.h"

#include "helper-tool/output.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#ifdef __APPLE__
#include <libproc.h>
#include <netinet/in.h>
#include <sys/proc_info.h>
#else
#include "helper-tool/tcptable.h"

#include <dirent.h>
#endif

namespace {

using Connections = std::vector<CheckEnginePeerCommand::Connection>;

#ifdef __APPLE__

// Compares one end of a socket with a wanted end. Ports come in network byte order and are
// converted first; addresses are in network order on both sides, so their bytes compare directly.
bool sameEnd(const in_sockinfo& info, bool local, const CheckEnginePeerCommand::End& end)
{
    const int port = ntohs(static_cast<uint16_t>(local ? info.insi_lport : info.insi_fport));
    if (port != end.port)
        return false;
    if (info.insi_vflag & INI_IPV4) {
        const in_addr& address = local ? info.insi_laddr.ina_46.i46a_addr4 : info.insi_faddr.ina_46.i46a_addr4;
        // The family must agree as well: an IPv6 address could begin with the same four bytes.
        return !end.ipv6 && std::memcmp(&address, end.address, 4) == 0;
    }
    const in6_addr& address = local ? info.insi_laddr.ina_6 : info.insi_faddr.ina_6;
    return end.ipv6 && std::memcmp(&address, end.address, 16) == 0;
}

std::vector<bool> heldAmong(int pid, uid_t caller, const Connections& connections)
{
    std::vector<bool> held(connections.size(), false);
    proc_bsdinfo process = {};
    // A short result means the process could not be read, and is treated like a process of another
    // user: nothing is held.
    if (::proc_pidinfo(pid, PROC_PIDTBSDINFO, 0, &process, sizeof process) != sizeof process
        || (process.pbi_ruid != caller && process.pbi_svuid != caller))
        return held;
    const int bytes = ::proc_pidinfo(pid, PROC_PIDLISTFDS, 0, nullptr, 0);
    if (bytes <= 0)
        return held;
    // The call without a buffer only told the size needed. The 16 spare entries leave room for
    // descriptors opened before the second call.
    std::vector<proc_fdinfo> fds(static_cast<size_t>(bytes) / sizeof(proc_fdinfo) + 16);
    const int filled = ::proc_pidinfo(pid, PROC_PIDLISTFDS, 0, fds.data(), int(fds.size() * sizeof(proc_fdinfo)));
    // One pass over the process's descriptors answers for every connection.
    for (int i = 0; filled > 0 && i < filled / int(sizeof(proc_fdinfo)); ++i) {
        if (fds[static_cast<size_t>(i)].proc_fdtype != PROX_FDTYPE_SOCKET)
            continue;
        socket_fdinfo info = {};
        if (::proc_pidfdinfo(pid, fds[static_cast<size_t>(i)].proc_fd, PROC_PIDFDSOCKETINFO, &info, sizeof info)
                != sizeof info
            || info.psi.soi_kind != SOCKINFO_TCP)
            continue;
        const in_sockinfo& socket = info.psi.soi_proto.pri_tcp.tcpsi_ini;
        for (size_t c = 0; c < connections.size(); ++c) {
            // Both ends must match on the same socket; one end alone would also fit other
            // connections of the same listener.
            if (sameEnd(socket, true, connections[c].engine) && sameEnd(socket, false, connections[c].application))
                held[c] = true;
        }
    }
    // The process must still be the caller's: a process id is only a number.
    proc_bsdinfo after = {};
    // The start time, down to the microsecond, shows whether the number still names the process
    // checked at the beginning. If not, everything found is dropped.
    if (::proc_pidinfo(pid, PROC_PIDTBSDINFO, 0, &after, sizeof after) != sizeof after
        || after.pbi_start_tvsec != process.pbi_start_tvsec || after.pbi_start_tvusec != process.pbi_start_tvusec)
        held.assign(connections.size(), false);
    return held;
}

#else

// Reads a whole file below an open directory. Success needs a read that returned 0, the end of the
// file; a read error or reaching the size limit leaves `got` nonzero and gives false.
bool readAt(int directory, const char* name, std::string& text)
{
    text.clear();
    const int fd = ::openat(directory, name, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char buffer[4096];
    ssize_t got = 0;
    // A status file is a few kilobytes; more is not a status file.
    while (text.size() < 64 * 1024 && (got = ::read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<size_t>(got));
    ::close(fd);
    return got == 0;
}

// The sockets among the process's descriptors, sorted.
std::vector<unsigned long long> socketInodes(int directory)
{
    std::vector<unsigned long long> inodes;
    const int fd = ::openat(directory, "fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return inodes;
    // On success the stream owns `fd`, and closedir() closes it; only on failure must it be closed
    // by hand.
    DIR* fds = ::fdopendir(fd);
    if (!fds) {
        ::close(fd);
        return inodes;
    }
    while (const dirent* entry = ::readdir(fds)) {
        if (entry->d_name[0] == '.')
            continue;
        char target[64];
        // readlinkat() adds no terminating zero, so the string is built from the returned length.
        const ssize_t length = ::readlinkat(::dirfd(fds), entry->d_name, target, sizeof target);
        const unsigned long long inode
            = length > 0 ? CheckEnginePeerCommand::socketInode(std::string(target, static_cast<size_t>(length))) : 0;
        if (inode != 0)
            inodes.push_back(inode);
    }
    ::closedir(fds);
    std::sort(inodes.begin(), inodes.end());
    return inodes;
}

// Goes from connection to inode to descriptor. The flags stay false if the directory cannot be
// opened, the process is not the caller's, or no inode is found.
std::vector<bool> heldAmong(int pid, uid_t caller, const Connections& connections)
{
    std::vector<bool> held(connections.size(), false);
    // Every read goes through one handle on the process's directory, so all
    // of them are of one process: once it has ended they fail, even when
    // its number is given to another process meanwhile.
    const std::string path = "/proc/" + std::to_string(pid);
    const int directory = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory < 0)
        return held;
    std::string status;
    if (readAt(directory, "status", status) && CheckEnginePeerCommand::belongsTo(status, caller)) {
        // Each connection's socket is looked up by its ends, in the tool's
        // own network namespace, which is the caller's, where the
        // application's listener took it; then one pass over the process's
        // descriptors answers for all of them.
        TcpTable::Kernel kernel;
        std::vector<unsigned long long> wanted(connections.size(), 0);
        for (size_t c = 0; c < connections.size(); ++c) {
            const CheckEnginePeerCommand::End& engine = connections[c].engine;
            const CheckEnginePeerCommand::End& application = connections[c].application;
            TcpTable::Row row;
            // A connection has one address family, so ends of different families are not looked up
            // and keep inode 0, the mark for no socket.
            if (engine.ipv6 == application.ipv6
                && kernel.connection(engine.ipv6, engine.address, engine.port, application.address, application.port,
                                     row))
                wanted[c] = row.inode;
        }
        // Without a single inode to look for, the walk over the descriptors is spared.
        if (std::any_of(wanted.begin(), wanted.end(), [](unsigned long long inode) { return inode != 0; })) {
            const std::vector<unsigned long long> own = socketInodes(directory);
            for (size_t c = 0; c < connections.size(); ++c)
                held[c] = wanted[c] != 0 && std::binary_search(own.begin(), own.end(), wanted[c]);
        }
    }
    ::close(directory);
    return held;
}

#endif

} // namespace

CheckEnginePeerCommand::End CheckEnginePeerCommand::end(const std::string& address, int port)
{
    End end;
    end.port = port;
    if (::inet_pton(AF_INET, address.c_str(), end.address) != 1) {
        end.ipv6 = true;
        if (::inet_pton(AF_INET6, address.c_str(), end.address) != 1)
            end.port = 0;
    }
    return end;
}

CheckEnginePeerCommand::CheckEnginePeerCommand(int pid, std::vector<Connection> connections)
    : m_pid(pid)
    , m_connections(std::move(connections))
{
}

CheckEnginePeerCommand::~CheckEnginePeerCommand() = default;

int CheckEnginePeerCommand::execute()
{
    std::vector<bool> held(m_connections.size(), false);
    // A process id below 1 or an overlong list skips the lookup, yet each connection still gets
    // its line below, so answers and questions stay paired. An empty list prints no lines and ends
    // with status 1.
    if (m_pid > 0 && !m_connections.empty() && m_connections.size() <= MaxConnections)
        held = heldAmong(m_pid, ::getuid(), m_connections);
    std::string answer;
    bool any = false;
    for (size_t c = 0; c < m_connections.size(); ++c) {
        const Connection& connection = m_connections[c];
        // The ends are checked here for both platforms, so an end with port 0 or a mixed pair is
        // refused whatever the lookup said.
        const bool yes = held[c] && connection.engine.port > 0 && connection.application.port > 0
            && connection.engine.ipv6 == connection.application.ipv6;
        answer += yes ? "held\n" : "not held\n";
        any = any || yes;
    }
    Output::toStdout(answer);
    return any ? 0 : 1;
}

// Only the first line starting with "Uid:" decides. For caller 1000, the ids 1000 0 0 0 are
// accepted by the real user, but 0 1000 0 0 are refused, as the effective user does not count.
bool CheckEnginePeerCommand::belongsTo(const std::string& status, uid_t caller)
{
    size_t line = 0;
    while (line < status.size()) {
        const size_t end = status.find('\n', line);
        const std::string text = status.substr(line, end == std::string::npos ? std::string::npos : end - line);
        line = end == std::string::npos ? status.size() : end + 1;
        if (text.compare(0, 4, "Uid:") != 0)
            continue;
        // Real, effective, saved and file-system user: the caller may
        // signal a process whose real or saved user it is.
        unsigned long ids[4] = {};
        int count = 0;
        const char* cursor = text.c_str() + 4;
        while (count < 4) {
            while (*cursor == ' ' || *cursor == '\t')
                ++cursor;
            // strtoul() would itself accept a sign and wrap a negative number round, so a digit is
            // required before it is called.
            if (*cursor < '0' || *cursor > '9')
                break;
            char* after = nullptr;
            errno = 0;
            ids[count] = std::strtoul(cursor, &after, 10);
            if (errno != 0 || ids[count] > 0xffffffffUL)
                return false;
            cursor = after;
            ++count;
        }
        // A line with fewer than four numbers is refused, even if those read would match.
        return count == 4 && (ids[0] == caller || ids[2] == caller);
    }
    return false;
}

// Turns "socket:[4711]" into 4711. The least length asks for one character between the brackets,
// so "socket:[]" gives 0.
unsigned long long CheckEnginePeerCommand::socketInode(const std::string& target)
{
    const std::string prefix = "socket:[";
    if (target.size() < prefix.size() + 2 || target.compare(0, prefix.size(), prefix) != 0 || target.back() != ']')
        return 0;
    unsigned long long inode = 0;
    for (size_t i = prefix.size(); i + 1 < target.size(); ++i) {
        const char digit = target[i];
        const auto value = static_cast<unsigned long long>(digit - '0');
        // The limit is tested before multiplying: after 1844674407370955161 a 5 still fits in 64
        // bits, a 6 does not and gives 0.
        if (digit < '0' || digit > '9' || inode > (~0ULL - value) / 10)
            return 0;
        inode = inode * 10 + value;
    }
    return inode;
}
