#include "helper-tool/openvpnconfigcheck.h"

#include <algorithm>

namespace {

using OpenVpnConfigCheck::Directive;

// openvpn reads a configuration with fgets into a buffer of 256 bytes: a
// longer line reaches it in pieces, each read as a line of its own.
constexpr size_t MaxLineLength = 254;
// It keeps at most 16 words of a line and drops the rest unseen.
constexpr size_t MaxWords = 15;

// Directives whose word at `fileWord` names a file openvpn reads (when the
// line has that word), and which may stand as an inline block instead.
struct FileRule
{
    const char* name;
    size_t fileWord;
    size_t maxWords; // the name included
    bool inlineAllowed;
};

const FileRule FileRules[] = {
    {"ca", 1, 2, true},
    {"cert", 1, 2, true},
    {"key", 1, 2, true},
    {"extra-certs", 1, 2, true},
    {"pkcs12", 1, 2, true},
    {"tls-auth", 1, 3, true},
    {"tls-crypt", 1, 2, true},
    {"tls-crypt-v2", 1, 3, true},
    // Only the file form: a directory is read entry by entry, by name.
    {"crl-verify", 1, 2, true},
    {"auth-user-pass", 1, 2, true},
    {"http-proxy-user-pass", 1, 2, true},
    {"askpass", 1, 2, false},
    // http-proxy server port [authfile|auto|auto-nct] [method]
    {"http-proxy", 3, 5, false},
    // socks-proxy server [port] [authfile]
    {"socks-proxy", 3, 4, false},
};

// What a client configuration holds and that neither runs a program, loads
// code, nor reads or writes a file: the shipped configurations' directives
// and those a user's own client configuration commonly adds.
const char* const PlainDirectives[] = {
    // role and transport
    "client", "pull", "tls-client", "dev", "dev-type", "topology", "tun-ipv6", "disable-dco",
    "proto", "proto-force", "port", "rport", "lport", "local", "bind", "nobind", "float",
    "remote", "remote-random", "remote-random-hostname", "resolv-retry", "connect-retry",
    "connect-retry-max", "connect-timeout", "server-poll-timeout", "explicit-exit-notify",
    "http-proxy-option", "socket-flags", "sndbuf", "rcvbuf",
    // persistence, timers, logging level
    "persist-key", "persist-tun", "persist-remote-ip", "persist-local-ip", "keepalive",
    "ping", "ping-restart", "ping-exit", "ping-timer-rem", "inactive", "session-timeout",
    "mute", "mute-replay-warnings", "verb", "replay-window",
    // packet sizes and compression
    "tun-mtu", "tun-mtu-extra", "link-mtu", "mtu-disc", "mssfix", "fragment", "txqueuelen",
    "compress", "comp-lzo", "allow-compression",
    // crypto and certificate checks
    "cipher", "data-ciphers", "data-ciphers-fallback", "ncp-ciphers", "auth", "tls-cipher",
    "tls-ciphersuites", "tls-groups", "ecdh-curve", "tls-version-min", "tls-version-max",
    "tls-cert-profile", "tls-timeout", "tls-exit", "hand-window", "tran-window", "reneg-sec",
    "reneg-bytes", "reneg-pkts", "key-direction", "remote-cert-tls", "remote-cert-ku",
    "remote-cert-eku", "ns-cert-type", "verify-x509-name", "verify-hash",
    "peer-fingerprint",
    // credentials asked over the management interface
    "auth-nocache", "auth-retry", "static-challenge", "push-peer-info",
    // what the server pushes and the routes (which openvpn leaves to us)
    "route-nopull", "pull-filter", "allow-pull-fqdn", "redirect-gateway",
    "redirect-private", "route", "route-ipv6", "route-metric", "route-delay",
    "route-gateway", "route-noexec", "ifconfig-noexec", "ifconfig-nowarn", "dhcp-option",
    "dns", "block-ipv6", "block-outside-dns",
    // variables for scripts, which never run; dropping root rights
    "setenv-safe", "user", "group",
};

bool isSpace(char c)
{
    // openvpn's space(): isspace(), or the end of the text.
    return c == '\0' || c == ' ' || (c >= '\t' && c <= '\r');
}

bool hasControlCharacter(const std::string& text)
{
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7f)
            return true;
    }
    return false;
}

const FileRule* fileRule(const std::string& name)
{
    for (const FileRule& rule : FileRules) {
        if (name == rule.name)
            return &rule;
    }
    return nullptr;
}

bool isPlainDirective(const std::string& name)
{
    for (const char* known : PlainDirectives) {
        if (name == known)
            return true;
    }
    return false;
}

std::string lower(std::string text)
{
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// openvpn's parse_line(), step for step: white space separates words; a
// word that begins with a double or a single quote runs to the matching
// quote; a backslash outside single quotes takes the next character as it
// is and may only stand before a backslash, a double quote or white space;
// "#" or ";" where a word could begin ends the line, backslash or not.
bool splitLine(const std::string& line, std::vector<std::string>& words, std::string& problem)
{
    enum class State { Initial, Unquoted, Quoted, SingleQuoted };
    State state = State::Initial;
    bool backslash = false;
    std::string word;
    words.clear();
    bool comment = false;
    for (size_t i = 0; i <= line.size(); ++i) {
        const char in = i < line.size() ? line[i] : '\0';
        char out = 0;
        if (!backslash && in == '\\' && state != State::SingleQuoted) {
            backslash = true;
        } else {
            bool done = false;
            switch (state) {
            case State::Initial:
                if (!isSpace(in)) {
                    if (in == ';' || in == '#')
                        comment = true; // the rest of the line
                    else if (!backslash && in == '"')
                        state = State::Quoted;
                    else if (!backslash && in == '\'')
                        state = State::SingleQuoted;
                    else {
                        out = in;
                        state = State::Unquoted;
                    }
                }
                break;
            case State::Unquoted:
                if (!backslash && isSpace(in))
                    done = true;
                else
                    out = in;
                break;
            case State::Quoted:
                if (!backslash && in == '"')
                    done = true;
                else
                    out = in;
                break;
            case State::SingleQuoted:
                if (in == '\'')
                    done = true;
                else
                    out = in;
                break;
            }
            if (comment)
                break;
            if (done) {
                words.push_back(word);
                word.clear();
                state = State::Initial;
            }
            if (backslash && out && !(out == '\\' || out == '"' || isSpace(out))) {
                problem = "bad backslash";
                return false;
            }
            backslash = false;
        }
        if (out)
            word.push_back(out);
        if (words.size() > MaxWords) {
            problem = "too many words";
            return false;
        }
    }
    if (state != State::Initial) {
        problem = "no closing quotation";
        return false;
    }
    for (const std::string& w : words) {
        if (hasControlCharacter(w)) {
            problem = "control character in a word";
            return false;
        }
    }
    return true;
}

// The lines of a text as openvpn's line reader gets them.
struct Lines
{
    std::vector<std::string> items;
    std::vector<size_t> numbers;
    size_t next = 0;
};

// `firstLineExtra` bytes before the text (a byte order mark) share the
// line buffer with the first line.
bool splitLines(const std::string& text, size_t firstNumber, Lines& lines, std::string& reason,
                size_t firstLineExtra = 0)
{
    size_t start = 0;
    size_t number = firstNumber;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        if (end - start + (number == firstNumber ? firstLineExtra : 0) > MaxLineLength) {
            reason = "line " + std::to_string(number) + ": longer than openvpn reads";
            return false;
        }
        lines.items.push_back(text.substr(start, end - start));
        lines.numbers.push_back(number);
        ++number;
        start = end + 1;
    }
    return true;
}

bool parseLines(Lines& lines, bool inConnection, std::vector<Directive>& directives,
                std::string& reason)
{
    while (lines.next < lines.items.size()) {
        const size_t index = lines.next++;
        const std::string where = "line " + std::to_string(lines.numbers[index]);
        Directive directive;
        directive.line = lines.numbers[index];
        std::string problem;
        if (!splitLine(lines.items[index], directive.words, problem)) {
            reason = where + ": " + problem;
            return false;
        }
        if (directive.words.empty())
            continue;
        std::string& name = directive.words[0];
        if (name.compare(0, 2, "--") == 0)
            name.erase(0, 2);

        // An inline block is a line of one word in angle brackets, nothing
        // else; it ends at the first line that begins with its closing tag,
        // after white space, whatever follows the tag on that line.
        if (directive.words.size() == 1 && name.size() >= 2 && name.front() == '<'
            && name.back() == '>') {
            name = name.substr(1, name.size() - 2);
            directive.isBlock = true;
            const std::string closing = "</" + name + ">";
            bool closed = false;
            while (lines.next < lines.items.size()) {
                const std::string& line = lines.items[lines.next++];
                size_t first = 0;
                while (first < line.size() && isSpace(line[first]))
                    ++first;
                if (line.compare(first, closing.size(), closing) == 0) {
                    closed = true;
                    break;
                }
                directive.lines.push_back(line);
            }
            if (name.empty() || !closed) {
                reason = where + ": unterminated block";
                return false;
            }
            if (name == "connection") {
                if (inConnection) {
                    reason = where + ": connection inside a connection";
                    return false;
                }
                Lines inner;
                inner.items = directive.lines;
                for (size_t i = 0; i < inner.items.size(); ++i)
                    inner.numbers.push_back(directive.line + 1 + i);
                if (!parseLines(inner, true, directive.children, reason))
                    return false;
                directive.lines.clear();
            }
        }
        directives.push_back(std::move(directive));
    }
    return true;
}

// Whether a file word of the rule's directive names a file.
bool namesFile(const std::string& name, const std::string& word)
{
    return !(name == "http-proxy" && (word == "auto" || word == "auto-nct"));
}

// Judges one directive line (not a block) and hands over the file it names.
bool acceptWords(std::vector<std::string>& words, const OpenVpnConfigCheck::FileHandOver& handOver,
                 std::string& problem)
{
    const std::string& name = words[0];
    if (name == "setenv") {
        if (words.size() >= 2 && words[1] == "opt") {
            // openvpn runs what follows as a directive of its own (an unknown
            // one is only warned about), so that directive is judged.
            if (words.size() < 3 || words[2] == "setenv") {
                problem = "setenv opt";
                return false;
            }
            std::vector<std::string> rest(words.begin() + 2, words.end());
            if (!acceptWords(rest, handOver, problem))
                return false;
            std::copy(rest.begin(), rest.end(), words.begin() + 2);
            return true;
        }
        // FORWARD_COMPATIBLE makes openvpn skip directives it does not know.
        if (words.size() < 2 || words.size() > 3 || lower(words[1]) == "forward_compatible"
            || lower(words[1]) == "opt") {
            problem = "setenv";
            return false;
        }
        return true;
    }
    if (const FileRule* rule = fileRule(name)) {
        if (words.size() > rule->maxWords) {
            problem = name + ": too many words";
            return false;
        }
        if (words.size() > rule->fileWord && namesFile(name, words[rule->fileWord])) {
            std::string path;
            if (!handOver(words[rule->fileWord], path)) {
                problem = name + " file not readable";
                return false;
            }
            words[rule->fileWord] = path;
        }
        return true;
    }
    if (isPlainDirective(name))
        return true;
    problem = name;
    return false;
}

bool accept(std::vector<Directive>& directives, const OpenVpnConfigCheck::FileHandOver& handOver,
            std::string& reason)
{
    for (Directive& directive : directives) {
        const std::string where = "line " + std::to_string(directive.line) + ": ";
        const std::string& name = directive.words[0];
        if (directive.isBlock) {
            if (name == "connection") {
                if (!accept(directive.children, handOver, reason))
                    return false;
                continue;
            }
            const FileRule* rule = fileRule(name);
            if ((rule == nullptr || !rule->inlineAllowed) && name != "peer-fingerprint") {
                reason = where + "<" + name + ">";
                return false;
            }
            continue;
        }
        std::string problem;
        if (!acceptWords(directive.words, handOver, problem)) {
            reason = where + problem;
            return false;
        }
    }
    return true;
}

// A word as openvpn reads it back: bare when that is unambiguous (and
// `mayBeBare`), otherwise in double quotes with backslashes and quotes
// escaped.
std::string written(const std::string& word, bool mayBeBare)
{
    bool bare = mayBeBare && !word.empty() && word[0] != '"' && word[0] != '\'' && word[0] != '#'
        && word[0] != ';';
    for (char c : word) {
        if (isSpace(c) || c == '\\')
            bare = false;
    }
    if (bare)
        return word;
    std::string text = "\"";
    for (char c : word) {
        if (c == '\\' || c == '"')
            text.push_back('\\');
        text.push_back(c);
    }
    return text + "\"";
}

// A word unquoted, with a backslash before what needs one; empty when it
// cannot stand unquoted at the start of a word. There openvpn skips white
// space even after a backslash, so such a word needs quotes.
std::string unquotedForm(const std::string& word, bool atStart)
{
    if (word.empty()
        || (atStart && (word[0] == '\'' || word[0] == '#' || word[0] == ';' || isSpace(word[0]))))
        return std::string();
    std::string text;
    for (size_t i = 0; i < word.size(); ++i) {
        const char c = word[i];
        if (c == '\\' || isSpace(c) || (atStart && i == 0 && c == '"'))
            text.push_back('\\');
        text.push_back(c);
    }
    return text;
}

// The shortest line openvpn reads back as these words. Each word takes its
// shortest form: in double or single quotes, or unquoted (bare, or with a
// backslash before what needs one); the name may also stand unquoted after
// the "--" that openvpn drops. A word in quotes needs no blank after it, an
// unquoted one does, so neither the forms nor the blanks are ever longer
// than those the line was read in. Without `bareName` the name is never
// written as it is (quotes or the dashes keep it from reading as a tag).
std::string shortestLine(const std::vector<std::string>& words, bool bareName)
{
    std::string line;
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        std::string quoted = "\"";
        for (char c : word) {
            if (c == '\\' || c == '"')
                quoted.push_back('\\');
            quoted.push_back(c);
        }
        quoted.push_back('"');
        if (word.find('\'') == std::string::npos && word.size() + 2 < quoted.size())
            quoted = "'" + word + "'";
        std::string unquoted = i == 0 && !bareName ? std::string() : unquotedForm(word, true);
        if (i == 0 && word.compare(0, 2, "--") != 0 && !word.empty()) {
            const std::string dashed = "--" + unquotedForm(word, false);
            if (unquoted.empty() || dashed.size() < unquoted.size())
                unquoted = dashed;
        }
        const bool last = i + 1 == words.size();
        if (!unquoted.empty() && unquoted.size() + (last ? 0 : 1) < quoted.size())
            line += unquoted + (last ? "" : " ");
        else
            line += quoted;
    }
    return line;
}

// The line of one directive's words; inside a block, one that cannot read
// as the block's `closing` tag, which would end the block there.
std::string lineOf(const std::vector<std::string>& words, const std::string& closing)
{
    const bool bareName = closing.empty() || words[0].compare(0, closing.size(), closing) != 0;
    std::string line;
    for (size_t i = 0; i < words.size(); ++i)
        line += (i == 0 ? "" : " ") + written(words[i], i > 0 || bareName);
    // A line that read within openvpn's line length may grow past it in
    // this form (double quotes, blanks between all words).
    if (line.size() > MaxLineLength)
        line = shortestLine(words, bareName);
    return line;
}

void writeTo(const std::vector<Directive>& directives, const std::string& closing, std::string& text)
{
    for (const Directive& directive : directives) {
        if (directive.isBlock) {
            // The tag is one word, which may need quotes as any other.
            const std::string& name = directive.words[0];
            text += lineOf({"<" + name + ">"}, closing) + "\n";
            if (name == "connection")
                writeTo(directive.children, "</connection>", text);
            for (const std::string& line : directive.lines)
                text += line + "\n";
            text += "</" + name + ">\n";
            continue;
        }
        // openvpn drops one leading "--" of the name, so a name that still
        // begins with one was read with another in front of it.
        std::vector<std::string> words = directive.words;
        if (words[0].compare(0, 2, "--") == 0)
            words[0].insert(0, "--");
        const std::string line = lineOf(words, closing);
        // On the first line a word's first bytes could read as a byte order
        // mark, which openvpn skips there alone; an empty line before it
        // keeps them without making the line itself any longer.
        if (text.empty() && line.compare(0, 3, "\xEF\xBB\xBF") == 0)
            text += "\n";
        text += line + "\n";
    }
}

} // namespace

namespace OpenVpnConfigCheck {

bool Directive::operator==(const Directive& other) const
{
    return words == other.words && isBlock == other.isBlock && lines == other.lines
        && children == other.children;
}

bool parse(const std::string& text, std::vector<Directive>& directives, std::string& reason)
{
    directives.clear();
    if (text.find('\0') != std::string::npos) {
        reason = "binary content";
        return false;
    }
    // Only the first line may begin with a byte order mark.
    const size_t offset = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    Lines lines;
    if (!splitLines(text.substr(offset), 1, lines, reason, offset))
        return false;
    return parseLines(lines, false, directives, reason);
}

std::string write(const std::vector<Directive>& directives)
{
    std::string text;
    writeTo(directives, std::string(), text);
    return text;
}

bool checkedCopy(const std::string& text, const FileHandOver& handOver, std::string& copy,
                 std::string& reason)
{
    std::vector<Directive> directives;
    if (!parse(text, directives, reason) || !accept(directives, handOver, reason))
        return false;
    copy = write(directives);
    // What openvpn will read must be what was judged, line for line.
    std::vector<Directive> readBack;
    std::string problem;
    if (!parse(copy, readBack, problem) || readBack != directives) {
        reason = "the checked copy does not read back as checked" + (problem.empty() ? "" : ": " + problem);
        return false;
    }
    return true;
}

} // namespace OpenVpnConfigCheck
