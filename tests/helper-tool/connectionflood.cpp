// What another local account can do to a listener on 127.0.0.1 without
// any right: fill the kernel's TCP table, then flood the port, or crowd it.
//
//   connection_flood <entries> burst <count>
//   connection_flood <entries> keep <count> <seconds>
//   connection_flood <entries> crowd <count>
//
// First leaves <entries> connections of its own in TIME_WAIT (connecting to
// listeners of its own and closing first), prints "ready" and waits for a
// line "go <port>" on standard input. Then, for "burst", opens <count>
// connections to the port at once and waits until the listener has closed
// them all; for "keep", keeps <count> connections in flight for <seconds>,
// opening each again as soon as the listener closes it. Ends with
// "done <opened>". For "crowd", listens on the port at <count> other
// loopback addresses, 127.0.1.0 upward (never 127.0.0.1), prints
// "listening <count>", and holds them until its standard input ends.

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <string>
#include <sys/epoll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

sockaddr_in loopback(int port)
{
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    return address;
}

[[noreturn]] void fail(const char* what)
{
    std::printf("failed %s: %s\n", what, std::strerror(errno));
    std::fflush(stdout);
    std::exit(1);
}

// Each entry is a connection this process closed first. One destination
// port gives an entry per local port, so several listeners are used.
void fill(long entries)
{
    std::vector<int> listeners;
    std::vector<sockaddr_in> targets;
    for (int i = 0; i < 16 && entries > 0; ++i) {
        const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address = loopback(0);
        socklen_t size = sizeof address;
        if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
            || ::listen(listener, 128) != 0
            || ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            fail("listen");
        listeners.push_back(listener);
        targets.push_back(address);
    }
    for (long made = 0; made < entries; ++made) {
        const size_t which = static_cast<size_t>(made) % listeners.size();
        const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (client < 0
            || ::connect(client, reinterpret_cast<const sockaddr*>(&targets[which]), sizeof targets[which]) != 0)
            fail("connect");
        const int accepted = ::accept4(listeners[which], nullptr, nullptr, SOCK_CLOEXEC);
        if (accepted < 0)
            fail("accept");
        ::close(client);
        ::close(accepted);
    }
    for (int listener : listeners)
        ::close(listener);
}

// A listener on `port` at the address `index` after 127.0.1.0.
void listenAt(int port, int index)
{
    sockaddr_in address = loopback(port);
    address.sin_addr.s_addr = htonl((127U << 24 | 1U << 8) + static_cast<uint32_t>(index));
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::listen(listener, 16) != 0)
        fail("listen");
}

// Listeners on `port` at 127.0.1.0 and the `count` - 1 addresses after it,
// held until standard input ends. Where one process may not have that many
// descriptors, children of its own hold the rest.
[[noreturn]] void crowd(int port, int count)
{
    rlimit files = {};
    ::getrlimit(RLIMIT_NOFILE, &files);
    const int each = std::max(64, static_cast<int>(std::min<rlim_t>(files.rlim_cur, 1 << 20)) - 64);
    std::vector<pid_t> children;
    int first = 0;
    for (; count - first > each; first += each) {
        int ready[2];
        if (::pipe(ready) != 0)
            fail("pipe");
        const pid_t child = ::fork();
        if (child < 0)
            fail("fork");
        if (child == 0) {
            // Held until the parent goes.
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            ::close(ready[0]);
            for (int i = first; i < first + each; ++i)
                listenAt(port, i);
            (void)!::write(ready[1], "x", 1);
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        char byte = 0;
        if (::read(ready[0], &byte, 1) != 1)
            fail("child");
        ::close(ready[0]);
        children.push_back(child);
    }
    for (int i = first; i < count; ++i)
        listenAt(port, i);
    std::printf("listening %d\n", count);
    std::fflush(stdout);
    char line[64];
    while (std::fgets(line, sizeof line, stdin)) {
    }
    for (pid_t child : children)
        ::kill(child, SIGKILL);
    std::exit(0);
}

void openConnection(int epoll, const sockaddr_in& target)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        fail("socket");
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&target), sizeof target) != 0 && errno != EINPROGRESS)
        fail("connect");
    epoll_event event = {};
    event.events = EPOLLRDHUP | EPOLLHUP | EPOLLERR | EPOLLIN;
    event.data.fd = fd;
    if (::epoll_ctl(epoll, EPOLL_CTL_ADD, fd, &event) != 0)
        fail("epoll");
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr,
                     "usage: %s <entries> burst <count> | <entries> keep <count> <seconds> | <entries> crowd <count>\n",
                     argv[0]);
        return 2;
    }
    const long entries = std::atol(argv[1]);
    const std::string mode = argv[2];
    const int count = std::atoi(argv[3]);
    const int seconds = argc > 4 ? std::atoi(argv[4]) : 0;
    rlimit files = {};
    ::getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &files);

    fill(entries);
    std::printf("ready\n");
    std::fflush(stdout);
    char line[64] = {};
    int port = 0;
    if (!std::fgets(line, sizeof line, stdin) || std::sscanf(line, "go %d", &port) != 1)
        return 1;
    if (mode == "crowd")
        crowd(port, count);
    const sockaddr_in target = loopback(port);

    const int epoll = ::epoll_create1(EPOLL_CLOEXEC);
    long opened = 0;
    int inFlight = 0;
    for (; inFlight < count; ++inFlight, ++opened)
        openConnection(epoll, target);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(mode == "keep" ? seconds : 60);
    std::vector<epoll_event> events(256);
    while (inFlight > 0 && std::chrono::steady_clock::now() < end) {
        const int ready = ::epoll_wait(epoll, events.data(), int(events.size()), 100);
        for (int i = 0; i < ready; ++i) {
            const int fd = events[static_cast<size_t>(i)].data.fd;
            if (!(events[static_cast<size_t>(i)].events & (EPOLLRDHUP | EPOLLHUP | EPOLLERR)))
                continue;
            // The listener closed it.
            ::close(fd);
            --inFlight;
            if (mode == "keep") {
                openConnection(epoll, target);
                ++inFlight;
                ++opened;
            }
        }
    }
    std::printf("done %ld\n", opened);
    std::fflush(stdout);
    return 0;
}
