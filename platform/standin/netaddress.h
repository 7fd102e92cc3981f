#pragma once

#include <string>

// IPv4 and IPv6 addresses as the stand-ins need them: parsing, the
// canonical text, masks and prefixes; and the other words of their command
// lines that need checking.
struct NetAddress
{
    int family = 0; // AF_INET or AF_INET6, 0 when not an address
    unsigned char bytes[16] = {};

    static NetAddress parse(const std::string& text);
    static NetAddress parse(const std::string& text, int family);
    bool valid() const { return family != 0; }
    int bits() const;
    std::string toString() const;

    // Whether no bit beyond the prefix is set.
    bool isNetwork(int prefix) const;
    bool contains(int prefix, const NetAddress& address) const;
};

// "a.b.c.d" of a contiguous mask → 0..32, or -1.
int maskToPrefix(const std::string& mask);
// "address/prefix" → address and prefix; false when either is bad.
bool parseCidr(const std::string& text, NetAddress& address, int& prefix);
bool parseNumber(const std::string& text, int lowest, int highest, int& value);
// An interface name as ifconfig and route take it: a letter, then up to 14
// letters, digits, "_" or ".".
bool isInterfaceName(const std::string& name);
