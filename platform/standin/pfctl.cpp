// Stand-in for pfctl. It keeps:
//   pf.status            "Enabled" or "Disabled"
//   pf.ruleset           the main ruleset last loaded with -f, as given
//   pf.anchor.<name>     the rules of each anchor that ruleset loaded
//   pf.nft, pf.applied   inside a test's namespace, the nftables script of
//                        the rules in force and the one the kernel last took
// It understands the rules the application writes: include, anchor,
// load anchor ... from, "block out on <interface>" and
// "pass out from any to <address>[/<prefix>]". It never echoes what it read:
// a file it refuses is named with its line number only. Inside a namespace
// marked by a test, the anchors' rules are also in force there while pf is
// enabled (PfEnforcement).

#include "platform/standin/netaddress.h"
#include "platform/standin/pfenforcement.h"
#include "platform/standin/standinmain.h"

#include <cstdio>
#include <functional>
#include <map>

namespace {

constexpr size_t MaxRulesFileSize = 1024 * 1024;

int usage()
{
    std::fprintf(stderr, "usage: pfctl [-de] [-a anchor] [-f file] [-F modifier] [-s modifier]\n");
    return 1;
}

bool validName(const std::string& name)
{
    if (name.empty() || name.size() > 63
        || !((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')))
        return false;
    for (char c : name) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')
            || c == '_' || c == '.' || c == '-';
        if (!ok)
            return false;
    }
    return true;
}

std::vector<std::string> words(const std::string& line)
{
    std::vector<std::string> list;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r'))
            ++i;
        if (i >= line.size())
            break;
        size_t end = i;
        while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\r')
            ++end;
        list.push_back(line.substr(i, end - i));
        i = end;
    }
    return list;
}

// "\"text\"" → text; false when not quoted.
bool unquote(const std::string& word, std::string& text)
{
    if (word.size() < 2 || word.front() != '"' || word.back() != '"')
        return false;
    text = word.substr(1, word.size() - 2);
    return text.find('"') == std::string::npos;
}

// A filter rule in its normal form, or the empty text when it is none.
std::string normalRule(const std::vector<std::string>& w)
{
    if (w.size() == 4 && w[0] == "block" && w[1] == "out" && w[2] == "on" && validName(w[3]))
        return "block out on " + w[3];
    if (w.size() == 6 && w[0] == "pass" && w[1] == "out" && w[2] == "from" && w[3] == "any"
        && w[4] == "to") {
        NetAddress address;
        int prefix = 0;
        if (w[5].find('/') != std::string::npos ? parseCidr(w[5], address, prefix)
                                                : NetAddress::parse(w[5]).valid())
            return "pass out from any to " + w[5];
    }
    return std::string();
}

struct Ruleset
{
    std::vector<std::string> anchors;            // declared
    std::map<std::string, std::string> loaded;   // anchor → its rules
};

using LineReader = std::function<bool(size_t number, const std::vector<std::string>& words)>;

// Hands every line that is neither blank nor a comment to `take`, with its
// number; stops at the first line it refuses.
bool eachLine(const std::string& text, const LineReader& take)
{
    size_t start = 0;
    size_t number = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::vector<std::string> w = words(text.substr(start, end - start));
        ++number;
        start = end + 1;
        if (!w.empty() && w[0][0] != '#' && !take(number, w))
            return false;
    }
    return true;
}

bool syntaxError(const std::string& path, size_t number)
{
    std::fprintf(stderr, "%s:%zu: syntax error\n", path.c_str(), number);
    return false;
}

bool parseRules(const std::string& path, const std::string& text, std::string& rules)
{
    return eachLine(text, [&](size_t number, const std::vector<std::string>& w) {
        const std::string rule = normalRule(w);
        if (rule.empty())
            return syntaxError(path, number);
        rules += rule + "\n";
        return true;
    });
}

bool parseMain(const std::string& path, const std::string& text, Ruleset& ruleset)
{
    const bool parsed = eachLine(text, [&](size_t number, const std::vector<std::string>& w) {
        std::string name;
        std::string file;
        if (w.size() == 2 && w[0] == "include" && unquote(w[1], file) && !file.empty())
            return true; // the system's own rules stay as they are
        if (w.size() == 2 && w[0] == "anchor" && unquote(w[1], name) && validName(name)) {
            ruleset.anchors.push_back(name);
            return true;
        }
        if (w.size() == 5 && w[0] == "load" && w[1] == "anchor" && unquote(w[2], name)
            && validName(name) && w[3] == "from" && unquote(w[4], file) && !file.empty()) {
            std::string content;
            if (!readBounded(file, MaxRulesFileSize, content)) {
                std::fprintf(stderr, "%s:%zu: cannot open the file of anchor %s\n", path.c_str(),
                             number, name.c_str());
                return false;
            }
            std::string rules;
            if (!parseRules(file, content, rules))
                return false;
            ruleset.loaded[name] = rules;
            return true;
        }
        return !normalRule(w).empty() || syntaxError(path, number);
    });
    if (!parsed)
        return false;
    for (const auto& entry : ruleset.loaded) {
        bool declared = false;
        for (const std::string& anchor : ruleset.anchors)
            declared = declared || anchor == entry.first;
        if (!declared) {
            std::fprintf(stderr, "%s: anchor %s is loaded but not declared\n", path.c_str(),
                         entry.first.c_str());
            return false;
        }
    }
    return true;
}

bool enabled(const StandinState& state)
{
    std::string status;
    return state.readFile("pf.status", status) && status == "Enabled\n";
}

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> list;
    for (const std::string& line : splitFields(text, '\n')) {
        if (!line.empty())
            list.push_back(line);
    }
    return list;
}

// What pf enforces now: the rules of every loaded anchor, in load order,
// while pf is enabled.
int enforce(const StandinState& state, int status)
{
    if (status != 0)
        return status;
    std::vector<std::string> rules;
    std::string listing;
    if (enabled(state) && state.readFile("pf.anchors", listing)) {
        for (const std::string& name : lines(listing)) {
            std::string content;
            if (validName(name) && state.readFile("pf.anchor." + name, content)) {
                for (const std::string& rule : lines(content))
                    rules.push_back(rule);
            }
        }
    }
    return PfEnforcement::apply(state, rules) ? 0 : 1;
}

int loadFile(StandinState& state, const std::string& path)
{
    std::string text;
    if (!readBounded(path, MaxRulesFileSize, text)) {
        std::fprintf(stderr, "pfctl: %s: cannot open the file\n", path.c_str());
        return 1;
    }
    Ruleset ruleset;
    if (!parseMain(path, text, ruleset)) {
        std::fprintf(stderr, "pfctl: Syntax error in config file: pf rules not loaded\n");
        return 1;
    }
    // The new main ruleset replaces the old one with the anchors it loads.
    std::string listing;
    std::vector<std::string> old;
    if (state.readFile("pf.anchors", listing))
        old = splitFields(listing, '\n');
    for (const std::string& name : old) {
        if (!name.empty())
            state.removeFile("pf.anchor." + name);
    }
    listing.clear();
    for (const auto& entry : ruleset.loaded) {
        if (!state.writeFile("pf.anchor." + entry.first, entry.second))
            return 1;
        listing += entry.first + "\n";
    }
    if (!state.writeFile("pf.anchors", listing) || !state.writeFile("pf.ruleset", text))
        return 1;
    return 0;
}

int run(StandinState& state, const std::vector<std::string>& args)
{
    if (args.size() == 2 && args[0] == "-s" && args[1] == "info") {
        std::printf("Status: %s for 0 days 00:00:00           Debug: Urgent\n\n"
                    "State Table                          Total             Rate\n"
                    "  current entries                        0               \n",
                    enabled(state) ? "Enabled" : "Disabled");
        return 0;
    }
    if (args.size() == 1 && (args[0] == "-e" || args[0] == "-d")) {
        const bool enable = args[0] == "-e";
        if (enabled(state) == enable) {
            std::fprintf(stderr, "pfctl: pf %s\n", enable ? "already enabled" : "not enabled");
            return 1;
        }
        if (!state.writeFile("pf.status", enable ? "Enabled\n" : "Disabled\n"))
            return 1;
        std::fprintf(stderr, "pf %s\n", enable ? "enabled" : "disabled");
        return enforce(state, 0);
    }
    if (args.size() == 4 && args[0] == "-a" && validName(args[1]) && args[2] == "-F"
        && args[3] == "rules") {
        std::string existing;
        if (state.readFile("pf.anchor." + args[1], existing)
            && !state.writeFile("pf.anchor." + args[1], ""))
            return 1;
        std::fprintf(stderr, "rules cleared\n");
        return enforce(state, 0);
    }
    if (args.size() == 2 && args[0] == "-f" && !args[1].empty() && args[1][0] == '/')
        return enforce(state, loadFile(state, args[1]));
    return usage();
}

} // namespace

int main(int argc, char** argv)
{
    return standinMain(argc, argv, "pfctl", run);
}
