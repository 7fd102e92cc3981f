/*
 * Sends one ICMP echo request over a raw socket and times the answer. makePing() has
 * setup_for_ping() open the socket and find the address, fills and checksums the packet and sends
 * it, then repeats recv_ping() and decode_reply_and_take_time() until a datagram is not another
 * process's reply. The send time travels inside the packet and comes back in the reply, so the
 * object itself keeps no state. Failures up to the first receive return 0, later ones a negative
 * code.
 */
#include "helper-tool/macosxlatencycheckimpl.h"

#include "helper-tool/output.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <netdb.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int IPHeaderMinimum = 20;
constexpr int ICMPHeaderMinimum = 8;
constexpr uint8_t EchoReply = 0;
constexpr uint8_t DestinationUnreachable = 3;
constexpr uint8_t EchoRequest = 8;
constexpr uint8_t TimeExceeded = 11;

std::string dotted(const sockaddr_in& address)
{
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
    return text;
}

// Copies the bytes because the address may not be aligned for a 16-bit read. The byte order is
// left alone, which suits the identifier: it is written and compared in the same unswapped form.
uint16_t read16(const unsigned char* at)
{
    uint16_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

// Closes the socket on each way out of makePing(), including the early returns.
class SocketCloser
{
public:
    explicit SocketCloser(int& fd) : m_fd(fd) {}
    ~SocketCloser()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

private:
    // A reference, since the closer is made while the descriptor is still -1 and must see the
    // value that setup_for_ping() stores later.
    int& m_fd;
};

} // namespace

// Keeps the low 16 bits, all that the header field holds: process 70000 gives 4464.
uint16_t MacosxLatencyCheckImpl::ownIdentifier()
{
    return static_cast<uint16_t>(::getpid() & 0xffff);
}

// Milliseconds with a fraction: 2 s and 500000 ns give 2000.5. The monotonic clock is used so that
// setting the system time during a ping does not distort the result.
double MacosxLatencyCheckImpl::GetTickCount()
{
    timespec now = {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return (double(now.tv_sec) * 1e9 + double(now.tv_nsec)) / 1e6;
}

// The Internet checksum: the complement of the one's-complement sum of 16-bit words. The checksum
// field must be zero while this runs. Words are summed as they lie in memory, so the result is
// stored without swapping bytes.
uint16_t MacosxLatencyCheckImpl::ip_checksum(const uint16_t* words, int length)
{
    uint32_t sum = 0;
    while (length > 1) {
        sum += *words++;
        length -= 2;
    }
    if (length == 1)
        sum += *reinterpret_cast<const uint8_t*>(words);
    // Carries are folded back twice because the first fold can carry again: 0x1ffff becomes
    // 0x10000, then 0x10001, whose low half 0x0001 is inverted to 0xfffe.
    sum = (sum >> 16) + (sum & 0xffff);
    sum += (sum >> 16);
    return static_cast<uint16_t>(~sum);
}

// `size` must be at least the 16 bytes of ICMPHeader, which is copied without a check. The
// checksum stays zero here; makePing() fills it in once the packet is complete.
void MacosxLatencyCheckImpl::init_ping_packet(unsigned char* request, int size, uint16_t sequence)
{
    std::memset(request, 0, static_cast<size_t>(size));
    ICMPHeader header = {};
    header.type = EchoRequest;
    header.code = 0;
    header.checksum = 0;
    header.identifier = ownIdentifier();
    header.sequence = sequence;
    // The fraction is dropped, so the stored time can be up to a millisecond early.
    header.timestamp = static_cast<uint64_t>(GetTickCount());
    std::memcpy(request, &header, sizeof header);
    const uint64_t filler = 0xDEADBEEF;
    // Only whole fillers are written: with 32 bytes they go to offsets 16 and 24. A shorter rest
    // would keep the zeros from memset.
    for (size_t offset = sizeof header; offset + sizeof filler <= static_cast<size_t>(size);
         offset += sizeof filler)
        std::memcpy(request + offset, &filler, sizeof filler);
}

// Returns 0 or -1. After a later failure `socketFd` may already be open; closing it is left to the
// caller.
int MacosxLatencyCheckImpl::setup_for_ping(const std::string& host, int ttl, int& socketFd,
                                           sockaddr_in& destination)
{
    socketFd = ::socket(AF_INET, SOCK_RAW, IPPROTO_ICMP);
    if (socketFd < 0) {
        Output::toStderr(std::string("Failed to create raw socket: ") + std::strerror(errno));
        return -1;
    }
    if (::setsockopt(socketFd, IPPROTO_IP, IP_TTL, &ttl, sizeof ttl) < 0) {
        Output::toStderr(std::string("TTL setsockopt failed: ") + std::strerror(errno));
        return -1;
    }
    std::memset(&destination, 0, sizeof destination);
    // A dotted address is taken as it is, without a name lookup.
    if (::inet_pton(AF_INET, host.c_str(), &destination.sin_addr) == 1) {
        destination.sin_family = AF_INET;
        return 0;
    }
    const hostent* answer = ::gethostbyname(host.c_str());
    // The length must be that of an IPv4 address before the bytes are copied. Only the first
    // address of the answer is used.
    if (answer == nullptr || answer->h_addr_list[0] == nullptr
        || answer->h_length != static_cast<int>(sizeof destination.sin_addr)) {
        Output::toStderr("Failed to resolve " + host);
        return -1;
    }
    // Copied at once, as gethostbyname() keeps its answer in storage that the next lookup
    // overwrites.
    std::memcpy(&destination.sin_addr, answer->h_addr_list[0], sizeof destination.sin_addr);
    destination.sin_family = static_cast<sa_family_t>(answer->h_addrtype);
    return 0;
}

int MacosxLatencyCheckImpl::send_ping(int socketFd, const sockaddr_in& destination,
                                      const unsigned char* request, int size)
{
    Output::toStderr("Sending " + std::to_string(size) + " bytes to " + dotted(destination)
                     + "...");
    const ssize_t sent =
        ::sendto(socketFd, request, static_cast<size_t>(size), 0,
                 reinterpret_cast<const sockaddr*>(&destination), sizeof destination);
    if (sent < 0) {
        Output::toStderr(std::string("send failed: ") + std::strerror(errno));
        return -1;
    }
    // A short send is only reported; the ping goes on and still counts as sent.
    if (sent < size)
        Output::toStderr("sent " + std::to_string(sent) + " bytes...");
    return 0;
}

int MacosxLatencyCheckImpl::recv_ping(int socketFd, sockaddr_in& source, unsigned char* buffer,
                                      int bufferSize, int timeoutUsec)
{
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(socketFd, &readable);
    timeval timeout = {};
    // select() wants seconds and microseconds apart: 1500000 becomes 1 s and 500000 microseconds.
    timeout.tv_sec = timeoutUsec / 1000000;
    timeout.tv_usec = timeoutUsec % 1000000;
    const int ready = ::select(socketFd + 1, &readable, nullptr, nullptr, &timeout);
    if (ready == 0) {
        Output::toStderr("Server not reachable (" + std::to_string(timeoutUsec)
                         + "microsec timeout expired)");
        return -1;
    }
    if (ready < 0) {
        Output::toStderr("Some error occurs in select() function (inside "
                         "LatencyCheckImpl->recv_ping) - errno: "
                         + std::to_string(errno));
        return -1;
    }
    socklen_t sourceLength = sizeof source;
    // A raw IPv4 socket delivers the IP header too, so the ICMP part does not start at buffer[0].
    const ssize_t got = ::recvfrom(socketFd, buffer, static_cast<size_t>(bufferSize), 0,
                                   reinterpret_cast<sockaddr*>(&source), &sourceLength);
    if (got < 0) {
        Output::toStderr(std::string("read failed: ") + "error #" + std::strerror(errno));
        return -1;
    }
    return static_cast<int>(got);
}

int MacosxLatencyCheckImpl::decode_reply_and_take_time(const unsigned char* packet, int bytes,
                                                       const sockaddr_in& source, double nowMs,
                                                       std::string& log)
{
    // Judged by what arrived: a whole IP header and a whole ICMP header
    // before either is read.
    const int headerLength = bytes >= IPHeaderMinimum ? (packet[0] & 0x0f) * 4 : 0;
    // A first byte of 0x45 gives 5 * 4 = 20, so at least 28 bytes must be there. The 0 set for a
    // shorter datagram fails this test too.
    if (headerLength < IPHeaderMinimum || headerLength + ICMPHeaderMinimum > bytes) {
        log += "too few bytes from " + dotted(source);
        return -1;
    }
    const unsigned char* icmp = packet + headerLength;
    const uint8_t type = icmp[0];
    bool timeExceeded = false;
    switch (type) {
    case EchoReply:
        // A raw ICMP socket also sees replies to other processes' pings; -2 tells makePing() to
        // keep waiting.
        if (read16(icmp + 4) != ownIdentifier())
            return -2;
        // An echo reply must also hold the 8-byte timestamp read below, so with a 20-byte IP
        // header it needs 36 bytes.
        if (headerLength + static_cast<int>(sizeof(ICMPHeader)) > bytes) {
            log += "too few bytes from " + dotted(source);
            return -1;
        }
        break;
    case DestinationUnreachable:
        log += "Destination unreachable";
        return -1;
    case TimeExceeded:
        timeExceeded = true;
        break;
    default:
        log += "Unknown ICMP packet type " + std::to_string(type) + " received";
        return -1;
    }

    log += std::to_string(bytes) + " bytes from " + dotted(source) + ", icmp_seq "
        + std::to_string(read16(icmp + 6)) + ", ";
    if (timeExceeded) {
        log += "TTL expired.";
        return -10;
    }

    const int ttl = packet[8];
    // Used for the log only: 64 counts as 1 hop, 128 as 0, and other values are taken from 256, so
    // 250 gives 6.
    const int hops = ttl == 64 ? 1 : ttl == 128 ? 0 : 256 - ttl;
    uint64_t sentMs;
    std::memcpy(&sentMs, icmp + 8, sizeof sentMs);
    // Adding 0.5 before cutting the fraction rounds a positive time: sent at 1000 and received at
    // 1003.7 gives 4.
    const double roundTrip = std::trunc(nowMs - double(sentMs) + 0.5);
    // The timestamp comes from the network and may hold any value. Converting a double outside the
    // range of int is undefined, so it is clamped first.
    const int milliseconds =
        roundTrip > 2147483647.0 ? 2147483647 : roundTrip < -2147483647.0 ? -2147483647
                                                                           : int(roundTrip);
    log += std::to_string(hops) + " hop" + (hops == 1 ? "" : "s") + ", time: "
        + std::to_string(milliseconds) + " ms.";
    return milliseconds;
}

int MacosxLatencyCheckImpl::makePing(const std::string& host, int timeoutUsec)
{
    int socketFd = -1;
    const SocketCloser closer(socketFd);
    sockaddr_in destination = {};
    if (setup_for_ping(host, TimeToLive, socketFd, destination) < 0) {
        Output::toStderr("LatencyCheck cleanup");
        return 0;
    }

    std::vector<unsigned char> request(RequestSize);
    std::vector<unsigned char> reply(ReceiveBufferSize);
    init_ping_packet(request.data(), RequestSize, 0);
    const uint16_t checksum =
        ip_checksum(reinterpret_cast<const uint16_t*>(request.data()), RequestSize);
    // The checksum belongs at offset 2, after the type and code bytes.
    std::memcpy(request.data() + 2, &checksum, sizeof checksum);

    if (send_ping(socketFd, destination, request.data(), RequestSize) < 0) {
        Output::toStderr("LatencyCheck cleanup");
        return 0;
    }

    sockaddr_in source = {};
    int received = recv_ping(socketFd, source, reply.data(), ReceiveBufferSize, timeoutUsec);
    if (received < 0) {
        Output::toStderr("LatencyCheck cleanup");
        return 0;
    }
    while (true) {
        std::string log;
        const int result =
            decode_reply_and_take_time(reply.data(), received, source, GetTickCount(), log);
        Output::toStderr(log);
        if (result != -2) {
            Output::toStderr("LatencyCheck cleanup");
            return result;
        }
        // Somebody else's reply: wait again for ours.
        const int lastReceived = received;
        // Each new wait gets the full timeout again.
        received = recv_ping(socketFd, source, reply.data(), ReceiveBufferSize, timeoutUsec);
        if (received < 0) {
            // The failed receive left the previous reply in the buffer, and its saved length
            // bounds this read. Our request carried sequence 0, so any other number is reported.
            const int headerLength = lastReceived >= IPHeaderMinimum ? (reply[0] & 0x0f) * 4 : 0;
            if (headerLength >= IPHeaderMinimum && headerLength + ICMPHeaderMinimum <= lastReceived
                && read16(reply.data() + headerLength + 6) != 0)
                Output::toStderr("bad sequence number!");
            Output::toStderr("LatencyCheck cleanup");
            return -2;
        }
    }
}
