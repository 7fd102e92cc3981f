/*
 * Keeps one small text record per interface, naming the user who claimed it and when, and decides
 * from it who may act there. A claim prepares the directory, locks it, applies the same test as a
 * plain check and puts a new record in place by rename. Another user's record counts only while it
 * is fresh or the interface's control socket answers, so what a dead interface leaves behind stops
 * nobody.
 */
#include "helper-tool/wireguardowners.h"

#include "helper-tool/securitycheck.h"
#include "helper-tool/systemprograms.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// On macOS /var is a link to /private/var; the records' path has none.
#ifdef __APPLE__
constexpr const char* RunDirectory = "/private/var/run";
#else
constexpr const char* RunDirectory = "/var/run";
#endif

bool makeDirectory(const std::string& path, mode_t mode)
{
    return ::mkdir(path.c_str(), mode) == 0 || errno == EEXIST;
}

bool writeAllTo(int fd, const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t written = ::write(fd, text.data() + done, text.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        done += static_cast<size_t>(written);
    }
    return true;
}

// An exclusive lock on the records' directory while it lives.
class DirectoryLock
{
public:
    explicit DirectoryLock(const std::string& directory)
        : m_fd(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW))
    {
        // A signal can interrupt the wait for the lock, so that case tries again; another error
        // closes the descriptor, and the -1 both ends the loop and makes held() false.
        while (m_fd >= 0 && ::flock(m_fd, LOCK_EX) != 0) {
            if (errno != EINTR) {
                ::close(m_fd);
                m_fd = -1;
            }
        }
    }
    ~DirectoryLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    DirectoryLock(const DirectoryLock&) = delete;
    DirectoryLock& operator=(const DirectoryLock&) = delete;
    bool held() const { return m_fd >= 0; }

private:
    int m_fd;
};

} // namespace

// On Linux interface names are per network namespace, and so are the
// records: one directory per namespace, as the stand-ins keep their state.
static std::string recordsDirectory()
{
    std::string directory = SystemPrograms::rootPrefix() + RunDirectory + "/kalvix/wireguard";
#ifdef __linux__
    struct stat info = {};
    // The inode number tells the network namespaces apart; if it cannot be read, the records go to
    // net-0.
    const unsigned long long inode =
        ::stat("/proc/self/ns/net", &info) == 0 ? static_cast<unsigned long long>(info.st_ino) : 0;
    directory += "/net-" + std::to_string(inode);
#endif
    return directory;
}

WireGuardOwners::WireGuardOwners()
    : WireGuardOwners(recordsDirectory(), "/var/run/wireguard")
{
}

WireGuardOwners::WireGuardOwners(const std::string& directory, const std::string& socketDirectory)
    : m_directory(directory)
    , m_socketDirectory(socketDirectory)
{
}

bool WireGuardOwners::ensureDirectory() const
{
    // The levels above are made as a system directory would be; the last
    // two are root's alone.
    const size_t last = m_directory.rfind('/');
    // With /var/run/kalvix/wireguard/net-5, `last` is the slash before net-5 and `before` the one
    // before wireguard: the loop makes /var, /var/run and /var/run/kalvix with 0755, and the final
    // two levels get 0700. A path of fewer than three levels is refused.
    const size_t before = last == std::string::npos || last == 0 ? std::string::npos : m_directory.rfind('/', last - 1);
    if (before == std::string::npos || before == 0)
        return false;
    for (size_t slash = m_directory.find('/', 1); slash != std::string::npos && slash <= before;
         slash = m_directory.find('/', slash + 1)) {
        if (!makeDirectory(m_directory.substr(0, slash), 0755))
            return false;
    }
    if (!makeDirectory(m_directory.substr(0, last), 0700) || !makeDirectory(m_directory, 0700))
        return false;
    // makeDirectory also accepts what already stood at the path, so the result is examined here.
    // lstat does not follow a link in the last place, and a mode of 0750 fails because 0750 & 077
    // is 050.
    struct stat info = {};
    return ::lstat(m_directory.c_str(), &info) == 0 && S_ISDIR(info.st_mode)
        && SecurityCheck::ownedByRootThroughout(m_directory) && (info.st_mode & 077) == 0;
}

std::string WireGuardOwners::recordPath(const std::string& interface) const
{
    return m_directory + "/" + interface + ".owner";
}

bool WireGuardOwners::readRecord(const std::string& interface, Record& record) const
{
    const std::string path = recordPath(interface);
    // O_NONBLOCK keeps the open from waiting on a FIFO. The file type and owner are then tested on
    // the open descriptor, so they belong to the very file that is read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat info = {};
    char buffer[64] = {};
    ssize_t got = -1;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == 0)
        got = ::read(fd, buffer, sizeof buffer - 1);
    ::close(fd);
    unsigned long long user = 0;
    long long written = 0;
    if (got <= 0 || std::sscanf(buffer, "%llu %lld", &user, &written) != 2)
        return false;
    record.user = static_cast<uid_t>(user);
    record.written = static_cast<time_t>(written);
    return true;
}

bool WireGuardOwners::interfaceExists(const std::string& interface) const
{
    const std::string path = m_socketDirectory + "/" + interface + ".sock";
    sockaddr_un address = {};
    // The strict bound leaves room for the terminating zero, which the zeroed address already
    // holds.
    if (path.size() >= sizeof address.sun_path)
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    ::fcntl(fd, F_SETFL, O_NONBLOCK);
    const int result = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    // A full backlog still means someone serves the socket.
    const bool answered = result == 0 || errno == EAGAIN || errno == EINPROGRESS;
    ::close(fd);
    return answered;
}

bool WireGuardOwners::binds(const std::string& interface, const Record& record) const
{
    // Written at 100, a record binds by its age through 110; from 111 on, or when the clock was
    // set back before 100, only an answering socket keeps it binding.
    const time_t age = ::time(nullptr) - record.written;
    return (age >= 0 && age <= StartGraceSeconds) || interfaceExists(interface);
}

bool WireGuardOwners::mayUse(const std::string& interface, uid_t user) const
{
    if (user == 0)
        return true;
    Record record;
    if (!readRecord(interface, record) || record.user == user)
        return true;
    return !binds(interface, record);
}

bool WireGuardOwners::claim(const std::string& interface, uid_t user) const
{
    if (!ensureDirectory())
        return false;
    const DirectoryLock lock(m_directory);
    // The ownership test runs under the lock, so two runs cannot both find the interface free and
    // then both record themselves.
    if (!lock.held() || !mayUse(interface, user))
        return false;
    // Record names end in ".owner", so the temporary name is no record's.
    const std::string path = recordPath(interface);
    // A leftover from an interrupted run would make the O_EXCL open below fail, so it is removed
    // first; the lock keeps it from being another run's file in use.
    const std::string temporary = path + ".tmp";
    ::unlink(temporary.c_str());
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    const std::string text = std::to_string(user) + " " + std::to_string(static_cast<long long>(::time(nullptr))) + "\n";
    // The text is forced to disk before the rename, so that a crash does not leave the record's
    // name on an empty file.
    const bool written = writeAllTo(fd, text) && ::fsync(fd) == 0;
    ::close(fd);
    if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

void WireGuardOwners::forget(const std::string& interface) const
{
    // The lock keeps the removal from landing between another run's ownership test and its rename.
    // If it cannot be had, the record stays.
    const DirectoryLock lock(m_directory);
    if (lock.held())
        ::unlink(recordPath(interface).c_str());
}
