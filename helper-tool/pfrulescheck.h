#pragma once

#include <functional>
#include <string>

// pfctl runs as root and reads the main ruleset and every file it names. The
// tool reads them with the caller's rights instead and gives pfctl copies:
// the main ruleset may include the system's own rules, declare anchors and
// load anchors from files; an anchor file may hold only the filter rules
// the application writes. Anything else could make pfctl read a file for
// the caller (a table file, an include, a nested load), so it is refused.
namespace PfRulesCheck {

constexpr size_t MaxRulesSize = 1024 * 1024;

// The system's own ruleset, which the application's main ruleset includes.
constexpr const char* SystemRuleset = "/etc/pf.conf";

// Reads the caller's anchor file at the absolute `path`.
using ReadFile = std::function<bool(const std::string& path, std::string& content)>;
// Hands checked bytes over; `path` is what pfctl opens instead.
using HandOver = std::function<bool(const std::string& content, std::string& path)>;

// Whether the text holds only filter rules of the application's forms:
// "block out on <interface>" and "pass out from any to <address>[/<prefix>]",
// blank lines and comments.
bool anchorRulesAcceptable(const std::string& text, std::string& reason);

// Checks the main ruleset, reads, checks and hands over each anchor file it
// loads, and writes the copy pfctl gets, with the anchor files' names
// replaced. False with `reason` when anything is refused.
bool checkedCopy(const std::string& text, const ReadFile& read, const HandOver& handOver,
                 std::string& copy, std::string& reason);

} // namespace PfRulesCheck
