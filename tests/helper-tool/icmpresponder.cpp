// Answers ICMP echo requests in a test's namespace in place of the kernel,
// late enough that the round trip is measurable.
//   icmpresponder --netns NAME --delay MS [--foreign-first]
// With --foreign-first every real answer is preceded by one that carries
// another identifier. Prints "ready" once it listens; ends after a minute.

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace {

uint16_t checksum(const unsigned char* data, size_t length)
{
    uint32_t sum = 0;
    for (size_t i = 0; i + 1 < length; i += 2) {
        uint16_t word;
        std::memcpy(&word, data + i, 2);
        sum += word;
    }
    if (length % 2)
        sum += data[length - 1];
    sum = (sum >> 16) + (sum & 0xffff);
    sum += sum >> 16;
    return static_cast<uint16_t>(~sum);
}

void reply(int fd, const sockaddr_in& to, unsigned char* icmp, size_t length, bool foreign)
{
    icmp[0] = 0; // echo reply
    icmp[2] = icmp[3] = 0;
    if (foreign) {
        icmp[4] ^= 0xff;
        icmp[5] ^= 0xff;
    }
    const uint16_t sum = checksum(icmp, length);
    std::memcpy(icmp + 2, &sum, 2);
    sendto(fd, icmp, length, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    if (foreign) {
        icmp[4] ^= 0xff;
        icmp[5] ^= 0xff;
    }
}

} // namespace

int main(int argc, char** argv)
{
    std::string netns;
    int delayMs = 0;
    bool foreignFirst = false;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--netns" && i + 1 < argc)
            netns = argv[++i];
        else if (option == "--delay" && i + 1 < argc)
            delayMs = std::atoi(argv[++i]);
        else if (option == "--foreign-first")
            foreignFirst = true;
    }
    const int nsFd = open(("/run/netns/" + netns).c_str(), O_RDONLY | O_CLOEXEC);
    if (nsFd < 0 || setns(nsFd, CLONE_NEWNET) != 0) {
        std::perror("setns");
        return 1;
    }
    // This namespace's kernel stays silent; the answers are ours.
    const int sysctl = open("/proc/sys/net/ipv4/icmp_echo_ignore_all", O_WRONLY);
    if (sysctl < 0 || write(sysctl, "1", 1) != 1) {
        std::perror("icmp_echo_ignore_all");
        return 1;
    }
    close(sysctl);
    const int fd = socket(AF_INET, SOCK_RAW, IPPROTO_ICMP);
    if (fd < 0) {
        std::perror("socket");
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);

    const time_t end = time(nullptr) + 60;
    while (time(nullptr) < end) {
        pollfd waiting = {fd, POLLIN, 0};
        if (poll(&waiting, 1, 1000) <= 0)
            continue;
        unsigned char packet[2048];
        sockaddr_in from = {};
        socklen_t fromLength = sizeof from;
        const ssize_t got = recvfrom(fd, packet, sizeof packet, 0,
                                     reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (got < 28)
            continue;
        const size_t headerLength = (packet[0] & 0x0f) * 4u;
        if (static_cast<size_t>(got) < headerLength + 8 || packet[headerLength] != 8)
            continue;
        unsigned char* icmp = packet + headerLength;
        const size_t icmpLength = static_cast<size_t>(got) - headerLength;
        usleep(static_cast<useconds_t>(delayMs) * 1000);
        if (foreignFirst)
            reply(fd, from, icmp, icmpLength, true);
        reply(fd, from, icmp, icmpLength, false);
    }
    return 0;
}
