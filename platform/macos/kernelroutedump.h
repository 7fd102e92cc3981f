#pragma once

#include <cstddef>
#include <cstdint>

// The kernel's IPv4 routing table as a route dump: routing-socket messages
// (a 92-byte header, then socket addresses) back to back, in the layout of
// macOS's sysctl NET_RT_DUMP. On macOS sysctl answers. Elsewhere the table
// is read from the kernel over netlink and written in that same layout, so
// every reader of the dump is the same code everywhere.
namespace RouteMessage {

constexpr std::size_t HeaderSize = 92;
// Offsets of the header fields the reader uses.
constexpr std::size_t LengthOffset = 0;  // uint16: the whole message
constexpr std::size_t VersionOffset = 2; // uint8
constexpr std::size_t TypeOffset = 3;    // uint8
constexpr std::size_t IndexOffset = 4;   // uint16: interface index
constexpr std::size_t FlagsOffset = 8;   // int32
constexpr std::size_t AddrsOffset = 12;  // int32: which socket addresses follow

constexpr std::uint32_t FlagUp = 0x1;
constexpr std::uint32_t FlagGateway = 0x2;
constexpr std::uint32_t FlagHost = 0x4;
constexpr std::uint32_t FlagReject = 0x8;
constexpr std::uint32_t FlagLinkInfo = 0x400;
constexpr std::uint32_t FlagStatic = 0x800;
constexpr std::uint32_t FlagBlackhole = 0x1000;
constexpr std::uint32_t FlagWasCloned = 0x20000;
constexpr std::uint32_t FlagInterfaceScope = 0x1000000;

constexpr std::uint32_t AddressDestination = 0x1;
constexpr std::uint32_t AddressGateway = 0x2;
constexpr std::uint32_t AddressNetmask = 0x4;

// Address families as the dump names them.
constexpr int FamilyInet = 2;
constexpr int FamilyLink = 18;
constexpr int FamilyInet6 = 30;

// A socket address takes its length rounded up to 4 bytes; length 0 takes 4.
constexpr std::size_t roundedLength(std::size_t length)
{
    return length == 0 ? 4 : (length + 3) & ~std::size_t(3);
}

} // namespace RouteMessage

class KernelRouteDump
{
public:
    // sysctl's contract: without a buffer, sets `length` to the size the dump
    // needs; with one, fills it, sets `length` to what was written and
    // returns 0, or returns -1 with errno set (ENOMEM when it is too small).
    static int read(void* buffer, std::size_t* length);
};
