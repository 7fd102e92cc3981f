#pragma once

#include <functional>
#include <string>
#include <vector>

// openvpn runs as root. Its configuration comes from the caller, so the tool
// reads it exactly as openvpn 2.6 reads a configuration file, accepts only
// directives a client configuration holds and that neither run code nor
// write files, and gives openvpn a copy it wrote itself: one directive a
// line, in a form openvpn reads back word for word, with every file name
// replaced by the copy the tool handed over.
namespace OpenVpnConfigCheck {

constexpr size_t MaxConfigSize = 1024 * 1024;

// One directive as openvpn reads it.
struct Directive
{
    size_t line = 0;                  // in the text it came from
    std::vector<std::string> words;   // the name first, without a leading "--"
    bool isBlock = false;             // <name> ... </name>; words holds the name
    std::vector<std::string> lines;   // an inline file's lines
    std::vector<Directive> children;  // a <connection> block's directives

    bool operator==(const Directive& other) const;
};

// Splits the text into directives as openvpn does; false with `reason` on
// anything openvpn would refuse or read differently from line to line (NUL
// bytes, lines longer than its line buffer, a bad backslash, an open quote,
// an inline block without its end).
bool parse(const std::string& text, std::vector<Directive>& directives, std::string& reason);

// The text openvpn reads back as exactly these directives.
std::string write(const std::vector<Directive>& directives);

// Reads the caller's file that a directive names (as written in the
// configuration) and hands it over; `path` is what openvpn opens instead.
// False refuses the configuration.
using FileHandOver = std::function<bool(const std::string& name, std::string& path)>;

// Parses `text`, refuses any directive outside the allow-list, hands over
// every file it names, and writes the copy openvpn gets. False with `reason`
// when the configuration is refused.
bool checkedCopy(const std::string& text, const FileHandOver& handOver, std::string& copy,
                 std::string& reason);

} // namespace OpenVpnConfigCheck
