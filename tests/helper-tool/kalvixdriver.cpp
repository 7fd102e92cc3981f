// Test driver: placed in a fake bundle as Contents/MacOS/Farrowen, it runs
// the tool as its child the way the application does, writing the caller
// proof to the tool's standard input, and ends with the tool's exit status.
//
//   Farrowen [options] [--] <tool arguments...>
//     --tool PATH        the tool to run (default: ../Helpers/Kalvix)
//     --stdin MODE       challenge (default): the two proof lines;
//                        raw: the driver's own standard input
//     --offset MS        added to the time-stamp of the proof
//     --align            write the proof at the start of a fresh
//                        millisecond, once the tool waits for it
//     --as-nobody        run the tool with the real user and group nobody
//     --as UID:GID       run the tool with this real user and group
//     --netns NAME       run the tool in the network namespace NAME
//     --leak-fd          leave an extra descriptor open across the start
//     --disturb-signals  start the tool with SIGTERM and signal 32 ignored, SIGUSR1 blocked
//     --pid-file FILE    write the tool's process id once it is started
//     --report FILE      afterwards write "unread=<bytes of the proof left>"

#include "buildkeys.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/syscall.h>
#include <grp.h>
#include <openssl/evp.h>
#include <sched.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

[[noreturn]] void fail(const std::string& message)
{
    std::fprintf(stderr, "driver: %s\n", message.c_str());
    std::exit(120);
}

long long nowMs()
{
    timeval now = {};
    gettimeofday(&now, nullptr);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_usec / 1000;
}

std::string secretBytes()
{
    const std::string hex = HALVOREN_CALLER_SECRET_HEX;
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

std::string sha256Hex(const std::string& data)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!EVP_Digest(data.data(), data.size(), digest, &length, EVP_sha256(), nullptr))
        fail("SHA-256 failed");
    static const char hex[] = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < length; ++i) {
        text.push_back(hex[digest[i] >> 4]);
        text.push_back(hex[digest[i] & 15]);
    }
    return text;
}

std::string ownDirectory()
{
    char buffer[4096];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0)
        fail("no own path");
    const std::string path(buffer, static_cast<size_t>(length));
    return path.substr(0, path.rfind('/'));
}

// Waits until the child sleeps in read(0, ...), so the proof is read at once.
void waitUntilReading(pid_t child)
{
    const std::string path = "/proc/" + std::to_string(child) + "/syscall";
    for (int i = 0; i < 2000; ++i) {
        if (FILE* file = std::fopen(path.c_str(), "r")) {
            char buffer[64] = {};
            const size_t got = std::fread(buffer, 1, sizeof buffer - 1, file);
            std::fclose(file);
            if (got > 6 && std::strncmp(buffer, "0 0x0 ", 6) == 0)
                return;
        }
        usleep(200);
    }
}

void writeAll(int fd, const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t written = write(fd, text.data() + done, text.size() - done);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return; // the tool may have ended without reading
        }
        done += static_cast<size_t>(written);
    }
}

} // namespace

int main(int argc, char** argv)
{
    std::string tool = ownDirectory() + "/../Helpers/Kalvix";
    std::string stdinMode = "challenge";
    long long offset = 0;
    bool align = false;
    long callerUid = -1;
    long callerGid = -1;
    std::string pidFile;
    bool leakFd = false;
    bool disturbSignals = false;
    std::string netns;
    std::string report;
    int i = 1;
    for (; i < argc; ++i) {
        const std::string option = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc)
                fail("missing value of " + option);
            return argv[++i];
        };
        if (option == "--") {
            ++i;
            break;
        } else if (option == "--tool") {
            tool = value();
        } else if (option == "--stdin") {
            stdinMode = value();
        } else if (option == "--offset") {
            offset = std::stoll(value());
        } else if (option == "--align") {
            align = true;
        } else if (option == "--as-nobody") {
            callerUid = 65534;
            callerGid = 65534;
        } else if (option == "--as") {
            const std::string ids = value();
            const size_t colon = ids.find(':');
            if (colon == std::string::npos)
                fail("--as needs UID:GID");
            callerUid = std::stol(ids.substr(0, colon));
            callerGid = std::stol(ids.substr(colon + 1));
        } else if (option == "--pid-file") {
            pidFile = value();
        } else if (option == "--netns") {
            netns = value();
        } else if (option == "--leak-fd") {
            leakFd = true;
        } else if (option == "--disturb-signals") {
            disturbSignals = true;
        } else if (option == "--report") {
            report = value();
        } else {
            break;
        }
    }

    if (!netns.empty()) {
        const int fd = open(("/run/netns/" + netns).c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 || setns(fd, CLONE_NEWNET) != 0)
            fail("cannot enter namespace " + netns);
        close(fd);
    }

    int proofPipe[2] = {-1, -1};
    if (stdinMode == "challenge" && pipe(proofPipe) != 0)
        fail("no pipe");

    const pid_t child = fork();
    if (child < 0)
        fail("no fork");
    if (child == 0) {
        if (proofPipe[0] >= 0) {
            dup2(proofPipe[0], STDIN_FILENO);
            close(proofPipe[0]);
            close(proofPipe[1]);
        }
        if (leakFd) {
            const int fd = open("/dev/null", O_RDONLY);
            if (fd >= 0 && fd != 7) {
                dup2(fd, 7);
                close(fd);
            }
        }
        if (disturbSignals) {
            signal(SIGTERM, SIG_IGN);
            // Also one of the signals the C library keeps for itself, which
            // only the kernel call can change.
            struct
            {
                void (*handler)(int);
                unsigned long flags;
                void (*restorer)();
                unsigned long mask;
            } ignore = {SIG_IGN, 0, nullptr, 0};
            syscall(SYS_rt_sigaction, 32, &ignore, nullptr, sizeof ignore.mask);
            sigset_t blocked;
            sigemptyset(&blocked);
            sigaddset(&blocked, SIGUSR1);
            sigprocmask(SIG_BLOCK, &blocked, nullptr);
        }
        if (callerUid >= 0) {
            const auto uid = static_cast<uid_t>(callerUid);
            const auto gid = static_cast<gid_t>(callerGid);
            if (setgroups(0, nullptr) != 0 || setresgid(gid, gid, gid) != 0
                || setresuid(uid, uid, uid) != 0)
                _exit(121);
        }
        std::vector<char*> toolArgv;
        toolArgv.push_back(const_cast<char*>(tool.c_str()));
        for (int j = i; j < argc; ++j)
            toolArgv.push_back(argv[j]);
        toolArgv.push_back(nullptr);
        // The caller's environment reaches the tool; the tool must drop it.
        setenv("KALVIX_TEST_MARKER", "from-the-caller", 1);
        execv(tool.c_str(), toolArgv.data());
        _exit(122);
    }

    if (!pidFile.empty()) {
        // Written whole under another name and renamed, so a reader never
        // sees half of it.
        const std::string temporary = pidFile + ".tmp";
        if (FILE* file = std::fopen(temporary.c_str(), "w")) {
            std::fprintf(file, "%d\n", static_cast<int>(child));
            std::fclose(file);
            std::rename(temporary.c_str(), pidFile.c_str());
        }
    }

    if (proofPipe[1] >= 0) {
        signal(SIGPIPE, SIG_IGN);
        if (align) {
            sha256Hex("warm up"); // nothing slow between the clock and the write
            waitUntilReading(child);
            const long long start = nowMs();
            while (nowMs() == start) {
            }
        }
        const std::string stamp = std::to_string(nowMs() + offset);
        const std::string proof = stamp + "\n" + sha256Hex(stamp + secretBytes()) + "\n";
        writeAll(proofPipe[1], proof);
        close(proofPipe[1]);
    }

    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            fail("waitpid failed");
    }

    if (!report.empty()) {
        int unread = -1;
        if (proofPipe[0] >= 0)
            ioctl(proofPipe[0], FIONREAD, &unread);
        if (FILE* file = std::fopen(report.c_str(), "w")) {
            std::fprintf(file, "unread=%d\n", unread);
            std::fclose(file);
        }
    }
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    return 128 + WTERMSIG(status);
}
