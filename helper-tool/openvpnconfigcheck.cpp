#include "helper-tool/openvpnconfigcheck.h"

#include "helper-tool/callerfiles.h"

#include <set>
#include <vector>

namespace {

// Directives that run programs, load code, or write or redirect files.
// "genkey" writes its key file and "show-pkcs11-ids" loads its provider
// while the configuration is still being read.
const std::set<std::string>& refusedDirectives()
{
    static const std::set<std::string> refused = {
        "plugin", "up", "down", "route-up", "route-pre-down", "ipchange", "tls-verify",
        "learn-address", "client-connect", "client-disconnect", "auth-user-pass-verify",
        "tls-crypt-v2-verify", "script-security", "config", "cd", "chroot", "log",
        "log-append", "status", "writepid", "tmp-dir", "iproute", "engine", "providers",
        "pkcs11-providers", "replay-persist", "tls-export-cert", "ifconfig-pool-persist",
        "dns-updown", "genkey", "show-pkcs11-ids"};
    return refused;
}

// Directives whose argument at the index is a file openvpn reads.
struct FileArgument
{
    const char* directive;
    size_t index;
    bool directoryAllowed;
};

const FileArgument FileArguments[] = {
    {"ca", 1, false},          {"cert", 1, false},          {"key", 1, false},
    {"extra-certs", 1, false}, {"pkcs12", 1, false},        {"dh", 1, false},
    {"tls-auth", 1, false},    {"tls-crypt", 1, false},     {"tls-crypt-v2", 1, false},
    {"secret", 1, false},      {"crl-verify", 1, true},     {"capath", 1, true},
    {"auth-user-pass", 1, false}, {"askpass", 1, false},    {"http-proxy-user-pass", 1, false},
    {"http-proxy", 3, false},  {"socks-proxy", 3, false},
};

// openvpn refuses longer option lines and reads longer lines of an inline
// block in chunks, one of which could end the block early.
constexpr size_t MaxLineLength = 254;

// White space as openvpn's parser knows it.
bool isSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Splits one line as openvpn does: white space separates; a parameter that
// begins with a double or a single quote runs to the matching quote (a quote
// inside a parameter is an ordinary character); a backslash takes the next
// character as it is, except within single quotes.
std::vector<std::string> splitLine(const std::string& line)
{
    enum class State { Between, Plain, Double, Single };
    std::vector<std::string> tokens;
    std::string current;
    State state = State::Between;
    bool escaped = false;
    for (const char c : line) {
        if (!escaped && c == '\\' && state != State::Single) {
            escaped = true;
            continue;
        }
        const bool literal = escaped;
        escaped = false;
        bool ends = false;
        switch (state) {
        case State::Between:
            if (isSpace(c))
                continue;
            if (!literal && c == '"')
                state = State::Double;
            else if (!literal && c == '\'')
                state = State::Single;
            else
                state = State::Plain;
            if (state != State::Plain)
                continue;
            break;
        case State::Plain:
            ends = !literal && isSpace(c);
            break;
        case State::Double:
            ends = !literal && c == '"';
            break;
        case State::Single:
            ends = c == '\'';
            break;
        }
        if (ends) {
            tokens.push_back(current);
            current.clear();
            state = State::Between;
        } else {
            current.push_back(c);
        }
    }
    if (state != State::Between)
        tokens.push_back(current);
    return tokens;
}

std::string trimmed(const std::string& text)
{
    size_t first = 0;
    size_t last = text.size();
    while (first < last && isSpace(text[first]))
        ++first;
    while (last > first && isSpace(text[last - 1]))
        --last;
    return text.substr(first, last - first);
}

} // namespace

namespace OpenVpnConfigCheck {

std::string resolve(const std::string& directory, const std::string& file)
{
    if (!file.empty() && file[0] == '/')
        return file;
    return directory + "/" + file;
}

bool textAcceptable(const std::string& text, const std::string& directory, std::string& reason)
{
    if (text.find('\0') != std::string::npos) {
        reason = "binary content";
        return false;
    }
    std::string content = text;
    if (content.compare(0, 3, "\xEF\xBB\xBF") == 0)
        content.erase(0, 3);

    std::string skipUntil; // closing tag of an inline block being skipped
    size_t lineNumber = 0;
    size_t start = 0;
    while (start < content.size()) {
        size_t end = content.find('\n', start);
        if (end == std::string::npos)
            end = content.size();
        const std::string line = trimmed(content.substr(start, end - start));
        const bool tooLong = end - start > MaxLineLength;
        start = end + 1;
        ++lineNumber;
        const std::string where = "line " + std::to_string(lineNumber);

        if (tooLong) {
            reason = where + ": longer than openvpn reads";
            return false;
        }
        if (!skipUntil.empty()) {
            // Like openvpn: the first line that begins with the closing tag
            // ends the block, whatever follows it.
            if (line.compare(0, skipUntil.size(), skipUntil) == 0)
                skipUntil.clear();
            continue;
        }
        if (line.empty() || line[0] == '#' || line[0] == ';')
            continue;
        if (line[0] == '<') {
            // Inline file contents are skipped; the options of a connection
            // block are checked like the others.
            if (line.size() < 3 || line.back() != '>' || line[1] == '/') {
                if (line == "</connection>")
                    continue;
                reason = where + ": unexpected tag";
                return false;
            }
            const std::string tag = line.substr(1, line.size() - 2);
            if (refusedDirectives().count(tag) || tag.compare(0, 10, "management") == 0) {
                reason = where + ": " + tag;
                return false;
            }
            if (tag != "connection")
                skipUntil = "</" + tag + ">";
            continue;
        }

        std::vector<std::string> tokens = splitLine(line);
        if (tokens.empty())
            continue;
        // "setenv opt <directive> ..." runs the directive (only an unknown
        // one is forgiven), so the directive behind the prefix is the one
        // to judge.
        while (true) {
            if (tokens[0].compare(0, 2, "--") == 0)
                tokens[0].erase(0, 2);
            if (tokens.size() < 3 || tokens[0] != "setenv" || tokens[1] != "opt")
                break;
            tokens.erase(tokens.begin(), tokens.begin() + 2);
        }
        const std::string& directive = tokens[0];
        if (refusedDirectives().count(directive) || directive.compare(0, 10, "management") == 0) {
            reason = where + ": " + directive;
            return false;
        }
        for (const FileArgument& file : FileArguments) {
            if (directive != file.directive || tokens.size() <= file.index)
                continue;
            const std::string& path = tokens[file.index];
            if (path == "[inline]" || (directive == "dh" && path == "none")
                || (directive == "http-proxy" && path.compare(0, 4, "auto") == 0))
                continue;
            if (!CallerFiles::canRead(resolve(directory, path), !file.directoryAllowed)) {
                reason = where + ": " + directive + " file not readable";
                return false;
            }
        }
    }
    if (!skipUntil.empty()) {
        reason = "unterminated " + skipUntil.substr(2, skipUntil.size() - 3) + " block";
        return false;
    }
    return true;
}

} // namespace OpenVpnConfigCheck
