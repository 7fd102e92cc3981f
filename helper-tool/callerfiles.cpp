#include "helper-tool/callerfiles.h"

#include "helper-tool/output.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// While it lives the effective user and group are the real ones. The saved
// set-user-ID keeps root within reach to come back.
class CallerIdentity
{
public:
    CallerIdentity()
        : m_effectiveUser(::geteuid())
        , m_effectiveGroup(::getegid())
    {
        if (::setegid(::getgid()) != 0 || ::seteuid(::getuid()) != 0)
            m_ok = false;
    }

    ~CallerIdentity()
    {
        if (::seteuid(m_effectiveUser) != 0 || ::setegid(m_effectiveGroup) != 0) {
            // Going on with the caller's rights would run the command wrongly.
            Output::toStderr("Could not restore the tool's rights\n");
            std::_Exit(255);
        }
    }

    bool ok() const { return m_ok; }

private:
    uid_t m_effectiveUser;
    gid_t m_effectiveGroup;
    bool m_ok = true;
};

} // namespace

namespace CallerFiles {

int open(const std::string& path, bool regularOnly)
{
    int fd = -1;
    int error = 0;
    {
        CallerIdentity caller;
        if (!caller.ok()) {
            errno = EPERM;
            return -1;
        }
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        error = errno;
    }
    if (fd < 0) {
        errno = error;
        return -1;
    }
    struct stat info = {};
    if (::fstat(fd, &info) != 0 || (regularOnly && !S_ISREG(info.st_mode))) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    return fd;
}

bool canRead(const std::string& path, bool regularOnly)
{
    const int fd = open(path, regularOnly);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

bool read(const std::string& path, size_t limit, std::string& content)
{
    const int fd = open(path, true);
    if (fd < 0)
        return false;
    content.clear();
    char buffer[4096];
    while (true) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            ::close(fd);
            return false;
        }
        if (got == 0)
            break;
        content.append(buffer, static_cast<size_t>(got));
        if (content.size() > limit) {
            ::close(fd);
            return false;
        }
    }
    ::close(fd);
    return true;
}

} // namespace CallerFiles
