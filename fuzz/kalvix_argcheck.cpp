// The tool's argument checks. The first byte picks the check, the rest
// (up to a NUL, as a command line holds no NUL) is the value. A value that
// passes comes back unchanged, never begins with "-" and holds no control
// character, and is of the kind the check names.

#include "helper-tool/argumentcheck.h"
#include "helper-tool/exceptions.h"
#include "support/fuzzcheck.h"

#include <arpa/inet.h>
#include <regex>

namespace AC = ArgumentCheck;

namespace {

using Check = std::string (*)(const std::string&, const std::string&);

// The position in this table is the check's number, and judge() switches on the same numbers:
// interfaceName is 0, absolutePath 17. Inserting or moving an entry means renumbering the cases
// there, and a new length also changes which check a given first byte picks.
const Check Checks[] = {
    AC::interfaceName, AC::interfaceNameOrEmpty, AC::serviceName, AC::ipv4, AC::ipv4OrEmpty,
    AC::ipv6,          AC::ipv6OrEmpty,          AC::ipAddress,   AC::host, AC::hostOrEmpty,
    AC::token,         AC::tokenOrEmpty,         AC::plainText,   AC::anchorName,
    AC::wireGuardKey,  AC::allowedIps,           AC::httpsServer, AC::absolutePath,
};
constexpr size_t CheckCount = sizeof Checks / sizeof Checks[0];

bool parses(int family, const std::string& text)
{
    // Sixteen bytes hold an IPv6 address, the larger of the two families. inet_pton returns 1 only
    // for a valid address, so 0 and -1 both count as no.
    unsigned char buffer[16];
    return ::inet_pton(family, text.c_str(), buffer) == 1;
}

bool isHost(const std::string& text)
{
    // A label is one character plus up to 62 more, so 63 at most, and cannot begin with "-". One
    // dot may end the name, and it counts towards the 253.
    static const std::regex name("([A-Za-z0-9_][A-Za-z0-9_-]{0,62})(\\.[A-Za-z0-9_][A-Za-z0-9_-]{0,62})*\\.?");
    return parses(AF_INET, text) || parses(AF_INET6, text)
        || (text.size() <= 253 && std::regex_match(text, name));
}

bool isKey(const std::string& text)
{
    // A key of 32 bytes is 256 bits, while 43 base64 characters carry 258. The last two bits must
    // be zero, which leaves 16 possible letters for the last character before the "=".
    static const std::regex key("[A-Za-z0-9+/]{42}[AEIMQUYcgkosw048]=");
    return std::regex_match(text, key);
}

bool isAllowedIps(const std::string& text)
{
    for (const std::string& entry : Fuzz::split(text, ',')) {
        const size_t slash = entry.find('/');
        if (slash == std::string::npos)
            return false;
        const std::string address = entry.substr(0, slash);
        const std::string prefix = entry.substr(slash + 1);
        // At most three digits, so std::stoi below can neither throw nor overflow.
        if (prefix.empty() || prefix.size() > 3 || prefix.find_first_not_of("0123456789") != std::string::npos)
            return false;
        const int length = std::stoi(prefix);
        if (parses(AF_INET, address) ? length > 32 : (!parses(AF_INET6, address) || length > 128))
            return false;
    }
    return true;
}

const std::regex InterfaceName("[A-Za-z][A-Za-z0-9_.]{0,14}");
const std::regex Token("[A-Za-z0-9_.:][A-Za-z0-9_.:-]*");
const std::regex AnchorName("[A-Za-z][A-Za-z0-9_.-]{0,62}");

// States again, apart from the tool's own code, what each kind of value may look like. Numbers 2
// and 12, serviceName and plainText, have no case and get only the general checks of the caller.
void judge(size_t check, const std::string& value)
{
    switch (check) {
    case 0:
    case 1:
        // The two numbers of a pair share a rule; an empty value passes only for the second, the
        // "OrEmpty" one.
        FUZZ_CHECK(value.empty() ? check == 1 : std::regex_match(value, InterfaceName), value);
        break;
    case 3:
    case 4:
        FUZZ_CHECK(value.empty() ? check == 4 : parses(AF_INET, value), value);
        break;
    case 5:
    case 6:
        FUZZ_CHECK(value.empty() ? check == 6 : parses(AF_INET6, value), value);
        break;
    case 7:
        FUZZ_CHECK(parses(AF_INET, value) || parses(AF_INET6, value), value);
        break;
    case 8:
    case 9:
        FUZZ_CHECK(value.empty() ? check == 9 : isHost(value), value);
        break;
    case 10:
    case 11:
        FUZZ_CHECK(value.empty() ? check == 11 : std::regex_match(value, Token), value);
        break;
    case 13:
        FUZZ_CHECK(std::regex_match(value, AnchorName), value);
        break;
    case 14:
        FUZZ_CHECK(isKey(value), value);
        break;
    case 15:
        FUZZ_CHECK(value.empty() || isAllowedIps(value), value);
        break;
    case 16: {
        // Group 1 is the host, with its brackets if it has them, and group 2 the port with its
        // colon. The final slash is required and nothing may follow it.
        static const std::regex url("https://(\\[[0-9A-Fa-f:.]+\\]|[A-Za-z0-9_.-]+)(:[0-9]{1,5})?/");
        std::smatch m;
        FUZZ_CHECK(std::regex_match(value, m, url), value);
        std::string host = m[1].str();
        // The brackets come off before parsing: "[::1]" has five characters, and substr(1, 3)
        // leaves "::1". The pattern rules out an empty host, so host[0] exists.
        if (host[0] == '[')
            FUZZ_CHECK(parses(AF_INET6, host.substr(1, host.size() - 2)), value);
        else
            FUZZ_CHECK(isHost(host), value);
        if (m[2].matched) {
            // Skips the colon. Five digits reach 99999 at most, which fits an int, so the range
            // check has to refuse 0 and 65536 upwards.
            const int port = std::stoi(m[2].str().substr(1));
            FUZZ_CHECK(port >= 1 && port <= 65535, value);
        }
        break;
    }
    case 17:
        FUZZ_CHECK(!value.empty() && value[0] == '/', value);
        break;
    default:
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz::Input input(data, size);
    // With 18 entries, byte 20 picks number 2.
    const size_t check = input.byte() % CheckCount;
    const std::string value = input.until('\0');
    std::string result;
    try {
        result = Checks[check]("argument", value);
    } catch (const IllegalArgumentException&) {
        // A refusal is a normal outcome; an exception of another type is not caught and ends the
        // run.
        return 0;
    }
    FUZZ_CHECK(result == value, "the value changed");
    FUZZ_CHECK(result.empty() || result[0] != '-', "passes as an option: " + value);
    // Unsigned, because a byte of a UTF-8 sequence such as 0xC3 would be negative in a signed char
    // and fail the comparison with 0x20.
    for (const unsigned char c : result)
        FUZZ_CHECK(c >= 0x20 && c != 0x7f, "control character in " + value);
    // Free text and paths are bounded; names and addresses by their kind
    // (judged below); cipher names and allowed-IP lists have no bound of
    // their own, and the kernel bounds any argument.
    if (Checks[check] == AC::plainText || Checks[check] == AC::absolutePath)
        FUZZ_CHECK(result.size() <= 4095, "longer than a path");
    judge(check, value);
    return 0;
}
