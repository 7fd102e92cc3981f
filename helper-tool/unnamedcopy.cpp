#include "helper-tool/unnamedcopy.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

bool writeAll(int fd, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<size_t>(written);
    }
    return true;
}

// A file without a name, kept open across the exec.
int anonymousFile()
{
#ifdef __linux__
    return ::memfd_create("kalvix-checked", MFD_ALLOW_SEALING);
#else
    // Made in a directory only root may write, and gone from it at once.
    char name[] = "/var/run/kalvix-checked-XXXXXX";
    const int fd = ::mkstemp(name);
    if (fd >= 0)
        ::unlink(name);
    return fd;
#endif
}

} // namespace

UnnamedCopy::UnnamedCopy(UnnamedCopy&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1))
{
}

UnnamedCopy& UnnamedCopy::operator=(UnnamedCopy&& other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

UnnamedCopy::~UnnamedCopy()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool UnnamedCopy::make(const std::string& bytes, UnnamedCopy& copy)
{
    const int fd = anonymousFile();
    if (fd < 0)
        return false;
    // The caller's bytes, owned by the caller (the real user, who reached them
    // with its own rights) and readable by the owner alone: openvpn tests the
    // files it is given with access(), which asks for the real user, and
    // warns about key files others may read. Nobody can reach the copy by
    // a path either way.
    bool ok = ::fchown(fd, ::getuid(), ::getgid()) == 0 && ::fchmod(fd, 0400) == 0
        && writeAll(fd, bytes);
#ifdef __linux__
    ok = ok
        && ::fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) == 0;
#endif
    // Where opening /dev/fd/N shares the descriptor, reading starts at 0.
    ok = ok && ::lseek(fd, 0, SEEK_SET) == 0;
    if (!ok) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return false;
    }
    copy = UnnamedCopy();
    copy.m_fd = fd;
    return true;
}

std::string UnnamedCopy::path() const
{
    return "/dev/fd/" + std::to_string(m_fd);
}
