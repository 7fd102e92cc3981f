/*
 * Resets the state a process inherits and, in a separate step, sets the user and group identities
 * for a program that replaces it. sanitize ends the process with status 255 if it cannot enter the
 * root directory. Closing descriptors and resetting signals each have a fallback for when the
 * first call fails. keepCallerAsRealIdentity reports errors to its caller instead of exiting.
 */
#include "helper-tool/processhygiene.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace {

void closeDescriptorsFrom3()
{
#ifdef SYS_close_range
    if (::syscall(SYS_close_range, 3U, ~0U, 0U) == 0)
        return;
#endif
    // Older kernels: close what /proc lists, or everything up to the limit.
    std::vector<int> open;
    if (DIR* dir = ::opendir("/proc/self/fd")) {
        const int own = ::dirfd(dir);
        while (const dirent* entry = ::readdir(dir)) {
            char* end = nullptr;
            const long fd = std::strtol(entry->d_name, &end, 10);
            // The directory's own descriptor is left to closedir. The others are collected first,
            // since closing them here would change the listing while it is being read.
            if (end != entry->d_name && *end == '\0' && fd >= 3 && fd != own)
                open.push_back(static_cast<int>(fd));
        }
        ::closedir(dir);
        for (int fd : open)
            ::close(fd);
        return;
    }
    const long limit = ::sysconf(_SC_OPEN_MAX);
    for (long fd = 3; fd < (limit > 0 ? limit : 1024); ++fd)
        ::close(static_cast<int>(fd));
}

#ifdef __linux__
// The C library keeps a few real-time signals for itself and refuses to
// change them; an ignored disposition inherited from the caller would
// survive the exec. Reset those through the kernel directly.
void resetReservedSignal(int signal)
{
    struct KernelSigaction
    {
        void (*handler)(int);
        unsigned long flags;
        void (*restorer)();
        unsigned long mask;
    } defaults = {SIG_DFL, 0, nullptr, 0};
    ::syscall(SYS_rt_sigaction, signal, &defaults, nullptr, sizeof defaults.mask);
}
#endif

} // namespace

namespace ProcessHygiene {

void sanitize()
{
    ::clearenv();
    ::setenv("PATH", "/usr/sbin:/usr/bin:/sbin:/bin", 1);
    ::umask(022);
    if (::chdir("/") != 0)
        std::_Exit(255);
    closeDescriptorsFrom3();

    struct sigaction defaults = {};
    defaults.sa_handler = SIG_DFL;
    ::sigemptyset(&defaults.sa_mask);
    for (int signal = 1; signal < NSIG; ++signal) {
        // These two cannot be changed, so sigaction would fail for them.
        if (signal == SIGKILL || signal == SIGSTOP)
            continue;
        if (::sigaction(signal, &defaults, nullptr) != 0) {
#ifdef __linux__
            resetReservedSignal(signal);
#endif
        }
    }
    // Unblocking comes last, so a signal still pending from before meets the default disposition.
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

int keepCallerAsRealIdentity()
{
    if (::geteuid() != 0)
        return 0;
    if (::setgroups(0, nullptr) != 0)
        return errno;
    if (::setresgid(::getgid(), 0, 0) != 0)
        return errno;
    // A failure here leaves the group changes above in place; nothing is rolled back.
    if (::setresuid(::getuid(), 0, 0) != 0)
        return errno;
    return 0;
}

} // namespace ProcessHygiene
