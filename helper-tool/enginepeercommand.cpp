#include "helper-tool/enginepeercommand.h"

#include "helper-tool/output.h"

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
#include <dirent.h>
#endif

namespace {

CheckEnginePeerCommand::End parseEnd(const std::string& address, int port)
{
    CheckEnginePeerCommand::End end;
    end.port = port;
    // The factory has checked that the text is an address of one family.
    if (::inet_pton(AF_INET, address.c_str(), end.address) != 1) {
        end.ipv6 = true;
        if (::inet_pton(AF_INET6, address.c_str(), end.address) != 1)
            end.port = 0;
    }
    return end;
}

#ifdef __APPLE__

bool sameEnd(const in_sockinfo& info, bool local, const CheckEnginePeerCommand::End& end)
{
    const int port = ntohs(static_cast<uint16_t>(local ? info.insi_lport : info.insi_fport));
    if (port != end.port)
        return false;
    if (info.insi_vflag & INI_IPV4) {
        const in_addr& address = local ? info.insi_laddr.ina_46.i46a_addr4 : info.insi_faddr.ina_46.i46a_addr4;
        return !end.ipv6 && std::memcmp(&address, end.address, 4) == 0;
    }
    const in6_addr& address = local ? info.insi_laddr.ina_6 : info.insi_faddr.ina_6;
    return end.ipv6 && std::memcmp(&address, end.address, 16) == 0;
}

bool isHeld(int pid, uid_t caller, const CheckEnginePeerCommand::End& engine,
            const CheckEnginePeerCommand::End& application)
{
    proc_bsdinfo process = {};
    if (::proc_pidinfo(pid, PROC_PIDTBSDINFO, 0, &process, sizeof process) != sizeof process
        || (process.pbi_ruid != caller && process.pbi_svuid != caller))
        return false;
    const int bytes = ::proc_pidinfo(pid, PROC_PIDLISTFDS, 0, nullptr, 0);
    if (bytes <= 0)
        return false;
    std::vector<proc_fdinfo> fds(static_cast<size_t>(bytes) / sizeof(proc_fdinfo) + 16);
    const int filled = ::proc_pidinfo(pid, PROC_PIDLISTFDS, 0, fds.data(), int(fds.size() * sizeof(proc_fdinfo)));
    bool held = false;
    for (int i = 0; !held && filled > 0 && i < filled / int(sizeof(proc_fdinfo)); ++i) {
        if (fds[static_cast<size_t>(i)].proc_fdtype != PROX_FDTYPE_SOCKET)
            continue;
        socket_fdinfo info = {};
        if (::proc_pidfdinfo(pid, fds[static_cast<size_t>(i)].proc_fd, PROC_PIDFDSOCKETINFO, &info, sizeof info)
            != sizeof info)
            continue;
        const in_sockinfo& socket = info.psi.soi_proto.pri_tcp.tcpsi_ini;
        held = info.psi.soi_kind == SOCKINFO_TCP && sameEnd(socket, true, engine)
            && sameEnd(socket, false, application);
    }
    // The process must still be the caller's: a process id is only a number.
    proc_bsdinfo after = {};
    return held && ::proc_pidinfo(pid, PROC_PIDTBSDINFO, 0, &after, sizeof after) == sizeof after
        && after.pbi_start_tvsec == process.pbi_start_tvsec && after.pbi_start_tvusec == process.pbi_start_tvusec;
}

#else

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

bool holdsInode(int directory, unsigned long long inode)
{
    const int fd = ::openat(directory, "fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    DIR* fds = ::fdopendir(fd);
    if (!fds) {
        ::close(fd);
        return false;
    }
    bool held = false;
    while (const dirent* entry = ::readdir(fds)) {
        if (entry->d_name[0] == '.')
            continue;
        char target[64];
        const ssize_t length = ::readlinkat(::dirfd(fds), entry->d_name, target, sizeof target);
        if (length > 0
            && CheckEnginePeerCommand::namesSocket(std::string(target, static_cast<size_t>(length)), inode)) {
            held = true;
            break;
        }
    }
    ::closedir(fds);
    return held;
}

bool isHeld(int pid, uid_t caller, const CheckEnginePeerCommand::End& engine,
            const CheckEnginePeerCommand::End& application)
{
    // Every read goes through one handle on the process's directory, so all
    // of them are of one process: once it has ended they fail, even when
    // its number is given to another process meanwhile.
    const std::string path = "/proc/" + std::to_string(pid);
    const int directory = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory < 0)
        return false;
    std::string status;
    std::string table;
    bool held = false;
    // The table of the tool's own network namespace, which is the caller's,
    // where the application's listener took the connection.
    if (readAt(directory, "status", status) && CheckEnginePeerCommand::belongsTo(status, caller)
        && TcpTable::read(engine.ipv6 ? "/proc/self/net/tcp6" : "/proc/self/net/tcp", table)) {
        const unsigned long long inode
            = CheckEnginePeerCommand::socketInode(TcpTable::rows(table, engine.ipv6), engine, application);
        held = inode != 0 && holdsInode(directory, inode);
    }
    ::close(directory);
    return held;
}

#endif

} // namespace

CheckEnginePeerCommand::CheckEnginePeerCommand(int pid, const std::string& engineAddress, int enginePort,
                                               const std::string& applicationAddress, int applicationPort)
    : m_pid(pid)
    , m_engine(parseEnd(engineAddress, enginePort))
    , m_application(parseEnd(applicationAddress, applicationPort))
{
}

CheckEnginePeerCommand::~CheckEnginePeerCommand() = default;

int CheckEnginePeerCommand::execute()
{
    const bool held = m_pid > 0 && m_engine.ipv6 == m_application.ipv6 && m_engine.port > 0 && m_application.port > 0
        && isHeld(m_pid, ::getuid(), m_engine, m_application);
    Output::toStdout(held ? "held\n" : "not held\n");
    return held ? 0 : 1;
}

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
        return count == 4 && (ids[0] == caller || ids[2] == caller);
    }
    return false;
}

unsigned long long CheckEnginePeerCommand::socketInode(const std::vector<TcpTable::Row>& rows, const End& engine,
                                                       const End& application)
{
    const size_t size = engine.ipv6 ? 16 : 4;
    for (const TcpTable::Row& row : rows) {
        if (row.localPort == engine.port && row.remotePort == application.port
            && std::memcmp(row.local, engine.address, size) == 0
            && std::memcmp(row.remote, application.address, size) == 0)
            return row.inode;
    }
    return 0;
}

bool CheckEnginePeerCommand::namesSocket(const std::string& target, unsigned long long inode)
{
    return target == "socket:[" + std::to_string(inode) + "]";
}
