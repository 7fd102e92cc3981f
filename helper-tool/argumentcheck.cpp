/*
 * Tests argument texts against the form their kind allows. The predicates answer yes or no, so
 * they can be combined, as host() does with addresses and names; the checks that take an argument
 * name wrap them and end in refuse(), which throws. The OrEmpty forms let an empty value through
 * before handing over to the strict check. Compound texts such as address lists and server URLs
 * are first cut into parts, and the parts go through the same predicates.
 */
#include "helper-tool/argumentcheck.h"

#include "helper-tool/exceptions.h"

#include <arpa/inet.h>

namespace {

bool isLetter(char c)
{
    // Compares ASCII ranges directly, so the result does not depend on the locale and accented
    // letters do not count.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool hasControlCharacter(const std::string& text)
{
    // The unsigned type matters: where char is signed, a UTF-8 byte of 0x80 or above would be
    // negative, fall below 0x20 and be taken for a control character.
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7f)
            return true;
    }
    return false;
}

[[noreturn]] void refuse(const std::string& name, const std::string& value)
{
    // Being noreturn, this lets callers go on after a failed test without a return of their own.
    throw IllegalArgumentException(name, value);
}

bool parsePrefixLength(const std::string& text, int highest, int& prefix)
{
    // Three characters bound the number to 999, so the sum below cannot overflow. The caller gives
    // the real ceiling, 32 or 128.
    if (text.empty() || text.size() > 3)
        return false;
    prefix = 0;
    for (char c : text) {
        if (!isDigit(c))
            return false;
        prefix = prefix * 10 + (c - '0');
    }
    return prefix <= highest;
}

bool isBase64Key(const std::string& text)
{
    // 32 bytes: 43 characters and one "=", the last character carrying the
    // low bits that must be zero.
    if (text.size() != 44 || text[43] != '=')
        return false;
    static const std::string alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (size_t i = 0; i < 43; ++i) {
        const size_t index = alphabet.find(text[i]);
        if (index == std::string::npos)
            return false;
        // 43 characters of 6 bits carry 258 bits, two more than the key's 256. The position in the
        // alphabet is the 6-bit value, so a final "E" (4) passes and a final "B" (1) does not.
        if (i == 42 && (index & 0x3) != 0)
            return false;
    }
    return true;
}

} // namespace

namespace ArgumentCheck {

bool isIPv4(const std::string& text)
{
    in_addr address;
    // inet_pton returns 1 for a complete address. The parsed bytes are dropped, as the text itself
    // is what gets passed on.
    return !text.empty() && ::inet_pton(AF_INET, text.c_str(), &address) == 1;
}

bool isIPv6(const std::string& text)
{
    in6_addr address;
    return !text.empty() && ::inet_pton(AF_INET6, text.c_str(), &address) == 1;
}

bool isHostName(const std::string& text)
{
    if (text.empty() || text.size() > 253)
        return false;
    // Counts the characters since the last dot. Zero at a dot means an empty label, as in "a..b"
    // or a leading dot; zero at a hyphen means the label would begin with it. A single dot at the
    // end passes.
    size_t labelLength = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '.') {
            if (labelLength == 0)
                return false;
            labelLength = 0;
            continue;
        }
        if (!isLetter(c) && !isDigit(c) && c != '-' && c != '_')
            return false;
        if (labelLength == 0 && c == '-')
            return false;
        if (++labelLength > 63)
            return false;
    }
    return true;
}

std::string interfaceName(const std::string& name, const std::string& value)
{
    // The length and first-letter tests run before the loop, which then needs to look at the
    // character set alone.
    if (value.empty() || value.size() > 15 || !isLetter(value[0]))
        refuse(name, value);
    for (char c : value) {
        if (!isLetter(c) && !isDigit(c) && c != '_' && c != '.')
            refuse(name, value);
    }
    return value;
}

std::string interfaceNameOrEmpty(const std::string& name, const std::string& value)
{
    return value.empty() ? value : interfaceName(name, value);
}

std::string serviceName(const std::string& name, const std::string& value)
{
    // Spaces and non-ASCII bytes pass, since service names may hold them; the leading hyphen is
    // refused separately.
    if (value.empty() || value.size() > 255 || value[0] == '-' || hasControlCharacter(value))
        refuse(name, value);
    return value;
}

std::string ipv4(const std::string& name, const std::string& value)
{
    if (!isIPv4(value))
        refuse(name, value);
    return value;
}

std::string ipv4OrEmpty(const std::string& name, const std::string& value)
{
    return value.empty() ? value : ipv4(name, value);
}

std::string ipv6(const std::string& name, const std::string& value)
{
    if (!isIPv6(value))
        refuse(name, value);
    return value;
}

std::string ipv6OrEmpty(const std::string& name, const std::string& value)
{
    return value.empty() ? value : ipv6(name, value);
}

std::string ipAddress(const std::string& name, const std::string& value)
{
    if (!isIPv4(value) && !isIPv6(value))
        refuse(name, value);
    return value;
}

std::string host(const std::string& name, const std::string& value)
{
    if (!isIPv4(value) && !isIPv6(value) && !isHostName(value))
        refuse(name, value);
    return value;
}

std::string hostOrEmpty(const std::string& name, const std::string& value)
{
    return value.empty() ? value : host(name, value);
}

std::string token(const std::string& name, const std::string& value)
{
    // The hyphen is in the permitted set below, so a leading one has to be refused here:
    // "AES-256-GCM" passes, "-x" does not.
    if (value.empty() || value[0] == '-')
        refuse(name, value);
    for (char c : value) {
        if (!isLetter(c) && !isDigit(c) && c != '_' && c != '.' && c != ':' && c != '-')
            refuse(name, value);
    }
    return value;
}

std::string tokenOrEmpty(const std::string& name, const std::string& value)
{
    return value.empty() ? value : token(name, value);
}

std::string plainText(const std::string& name, const std::string& value)
{
    // An empty text passes. A caller that needs a value has to test for that itself.
    if (value.size() > 4095 || (!value.empty() && value[0] == '-') || hasControlCharacter(value))
        refuse(name, value);
    return value;
}

std::string anchorName(const std::string& name, const std::string& value)
{
    if (value.empty() || value.size() > 63 || !isLetter(value[0]))
        refuse(name, value);
    for (char c : value) {
        if (!isLetter(c) && !isDigit(c) && c != '_' && c != '.' && c != '-')
            refuse(name, value);
    }
    return value;
}

std::string wireGuardKey(const std::string& name, const std::string& value)
{
    if (!isBase64Key(value))
        refuse(name, value);
    return value;
}

std::string allowedIps(const std::string& name, const std::string& value)
{
    if (value.empty())
        return value;
    size_t start = 0;
    while (true) {
        size_t end = value.find(',', start);
        if (end == std::string::npos)
            end = value.size();
        const std::string entry = value.substr(start, end - start);
        const size_t slash = entry.find('/');
        if (slash == std::string::npos)
            refuse(name, value);
        const std::string address = entry.substr(0, slash);
        int prefix = 0;
        const bool v4 = isIPv4(address);
        // The address family decides the highest prefix. A second slash ends up in the prefix text
        // and is refused there as a non-digit.
        if ((!v4 && !isIPv6(address))
            || !parsePrefixLength(entry.substr(slash + 1), v4 ? 32 : 128, prefix))
            refuse(name, value);
        if (end == value.size())
            break;
        start = end + 1;
    }
    return value;
}

std::string httpsServer(const std::string& name, const std::string& value)
{
    static const std::string scheme = "https://";
    // The shortest text that gets past this is the scheme, one character and the closing slash, so
    // the length computed for the authority below is at least 1.
    if (value.size() < scheme.size() + 2 || value.compare(0, scheme.size(), scheme) != 0
        || value.back() != '/')
        refuse(name, value);
    const std::string authority = value.substr(scheme.size(), value.size() - scheme.size() - 1);
    std::string hostPart;
    std::string portPart;
    bool hasPort = false;
    if (!authority.empty() && authority[0] == '[') {
        const size_t close = authority.find(']');
        if (close == std::string::npos)
            refuse(name, value);
        // An IPv6 address contains colons itself, so brackets mark its end. In "[::1]:443" the
        // closing one is at 4, the host becomes "::1" and the rest ":443".
        hostPart = authority.substr(1, close - 1);
        if (!isIPv6(hostPart))
            refuse(name, value);
        const std::string rest = authority.substr(close + 1);
        if (!rest.empty()) {
            if (rest[0] != ':')
                refuse(name, value);
            hasPort = true;
            portPart = rest.substr(1);
        }
    } else {
        const size_t colon = authority.find(':');
        // Without a colon the position is npos and substr takes the whole authority. A path or a
        // user part fails the host or port test, since "/" and "@" are allowed in neither.
        hostPart = authority.substr(0, colon);
        if (colon != std::string::npos) {
            hasPort = true;
            portPart = authority.substr(colon + 1);
        }
        if (!isIPv4(hostPart) && !isHostName(hostPart))
            refuse(name, value);
    }
    if (hasPort) {
        // Five digits give at most 99999, which fits an int; the range test below then settles the
        // port. "host:" with nothing after the colon is refused here.
        if (portPart.empty() || portPart.size() > 5)
            refuse(name, value);
        int number = 0;
        for (char c : portPart) {
            if (!isDigit(c))
                refuse(name, value);
            number = number * 10 + (c - '0');
        }
        if (number < 1 || number > 65535)
            refuse(name, value);
    }
    return value;
}

int inRange(const std::string& name, int value, int lowest, int highest)
{
    if (value < lowest || value > highest)
        refuse(name, std::to_string(value));
    return value;
}

std::string absolutePath(const std::string& name, const std::string& value)
{
    if (value.empty() || value[0] != '/')
        refuse(name, value);
    // The leading slash already rules out an empty text and a hyphen in front; plainText() adds
    // the length limit and the control character test.
    return plainText(name, value);
}

} // namespace ArgumentCheck
