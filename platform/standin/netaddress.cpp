/*
 * Turns address text into a family and raw bytes in network order, and answers questions about
 * prefixes by testing those bytes bit by bit, highest bit first. A family of 0 marks a failed
 * parse, so it has to be checked through valid() before the bytes mean anything. The mask and CIDR
 * helpers rest on the same parser.
 */
#include "platform/standin/netaddress.h"

#include <arpa/inet.h>
#include <cstring>

NetAddress NetAddress::parse(const std::string& text)
{
    // No text parses in both families, since IPv6 text needs a colon, so the order of the two
    // tries cannot change the result.
    NetAddress address = parse(text, AF_INET);
    return address.valid() ? address : parse(text, AF_INET6);
}

NetAddress NetAddress::parse(const std::string& text, int family)
{
    NetAddress address;
    if (!text.empty() && ::inet_pton(family, text.c_str(), address.bytes) == 1)
        address.family = family;
    return address;
}

int NetAddress::bits() const
{
    return family == AF_INET ? 32 : family == AF_INET6 ? 128 : 0;
}

std::string NetAddress::toString() const
{
    char text[INET6_ADDRSTRLEN] = {};
    if (!valid() || ::inet_ntop(family, bytes, text, sizeof text) == nullptr)
        return std::string();
    return text;
}

bool NetAddress::isNetwork(int prefix) const
{
    // Comparing the address with itself fails only for an invalid address or a prefix out of
    // range, so the loop cannot index past the bytes.
    return contains(prefix, *this) && [&] {
        for (int bit = prefix; bit < bits(); ++bit) {
            if (bytes[bit / 8] & (0x80 >> (bit % 8)))
                return false;
        }
        return true;
    }();
}

bool NetAddress::contains(int prefix, const NetAddress& address) const
{
    if (!valid() || address.family != family || prefix < 0 || prefix > bits())
        return false;
    for (int bit = 0; bit < prefix; ++bit) {
        const unsigned char flag = static_cast<unsigned char>(0x80 >> (bit % 8));
        if ((bytes[bit / 8] & flag) != (address.bytes[bit / 8] & flag))
            return false;
    }
    return true;
}

int maskToPrefix(const std::string& mask)
{
    const NetAddress address = NetAddress::parse(mask, AF_INET);
    if (!address.valid())
        return -1;
    int prefix = 0;
    while (prefix < 32 && (address.bytes[prefix / 8] & (0x80 >> (prefix % 8))))
        ++prefix;
    return address.isNetwork(prefix) ? prefix : -1;
}

bool parseNumber(const std::string& text, int lowest, int highest, int& value)
{
    // Nine digits reach at most 999999999, which fits an int, so the sum below cannot overflow.
    if (text.empty() || text.size() > 9)
        return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    return value >= lowest && value <= highest;
}

bool isInterfaceName(const std::string& name)
{
    const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    if (name.empty() || name.size() > 15 || !letter(name[0]))
        return false;
    for (char c : name) {
        if (!letter(c) && !(c >= '0' && c <= '9') && c != '_' && c != '.')
            return false;
    }
    return true;
}

bool parseCidr(const std::string& text, NetAddress& address, int& prefix)
{
    const size_t slash = text.find('/');
    if (slash == std::string::npos)
        return false;
    address = NetAddress::parse(text.substr(0, slash));
    // The family sets the upper limit: "/33" is refused after an IPv4 address and accepted after
    // an IPv6 one.
    return address.valid() && parseNumber(text.substr(slash + 1), 0, address.bits(), prefix);
}
