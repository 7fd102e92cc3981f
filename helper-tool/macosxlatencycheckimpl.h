#pragma once

#include <cstdint>
#include <netinet/in.h>
#include <string>

// The ICMP header of our echo request and of a reply.
struct ICMPHeader
{
    uint8_t type;
    uint8_t code;
    uint16_t checksum;
    uint16_t identifier;
    uint16_t sequence;
    uint64_t timestamp;
};

// One ICMP echo to a host over a raw socket. Diagnostics go to standard
// error; the caller prints the result.
class MacosxLatencyCheckImpl
{
public:
    static constexpr int RequestSize = 32;
    static constexpr int ReceiveBufferSize = 1056;
    static constexpr int TimeToLive = 30;

    // The round trip in milliseconds; 0 or a negative code when there is
    // none (-1 bad reply, -2 only replies of others, -10 TTL expired).
    int makePing(const std::string& host, int timeoutUsec);

    int setup_for_ping(const std::string& host, int ttl, int& socketFd, sockaddr_in& destination);
    int send_ping(int socketFd, const sockaddr_in& destination, const unsigned char* request,
                  int size);
    // Received byte count, or -1.
    int recv_ping(int socketFd, sockaddr_in& source, unsigned char* buffer, int bufferSize,
                  int timeoutUsec);
    void init_ping_packet(unsigned char* request, int size, uint16_t sequence);

    // Judges a received datagram of `bytes` bytes by what arrived. `nowMs`
    // is the clock at receipt; the diagnostics are appended to `log`.
    int decode_reply_and_take_time(const unsigned char* packet, int bytes,
                                   const sockaddr_in& source, double nowMs, std::string& log);

    static uint16_t ip_checksum(const uint16_t* words, int length);
    static double GetTickCount();
    static uint16_t ownIdentifier();
};
