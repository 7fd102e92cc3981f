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

bool read(const std::string& path, size_t limit, std::string& content)
{
    content.clear();
    int fd = -1;
    int error = 0;
    {
        CallerIdentity caller;
        if (!caller.ok()) {
            errno = EPERM;
            return false;
        }
        // Non-blocking, so that a pipe or a device cannot stall the tool.
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW);
        error = errno;
    }
    if (fd < 0) {
        errno = error;
        return false;
    }
    struct stat info = {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return false;
    }
    char buffer[4096];
    while (true) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            error = errno;
            ::close(fd);
            errno = error;
            return false;
        }
        if (got == 0)
            break;
        content.append(buffer, static_cast<size_t>(got));
        // One byte past the limit is enough to know the file is too large.
        if (content.size() > limit) {
            ::close(fd);
            content.clear();
            errno = EFBIG;
            return false;
        }
    }
    ::close(fd);
    return true;
}

} // namespace CallerFiles
