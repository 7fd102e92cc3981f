// The tool's pf rules check. Input: the main ruleset, then the anchor files
// it loads, in the order it loads them, separated by NUL bytes. What the
// check accepts must make pfctl read no file but the system's own ruleset
// and the checked copies, and each copy must hold only the application's
// filter rules. Checking the copy again gives the same copy.

#include "helper-tool/pfrulescheck.h"
#include "support/fuzzcheck.h"

#include <map>
#include <regex>

namespace {

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> result = Fuzz::split(text, '\n');
    if (!result.empty() && result.back().empty())
        result.pop_back();
    return result;
}

const std::regex AnchorName("[A-Za-z][A-Za-z0-9_.-]{0,62}");
const std::regex Interface("[A-Za-z][A-Za-z0-9_.]{0,14}");

bool isRuleLine(const std::string& line)
{
    static const std::regex block("[ \t]*block[ \t]+out[ \t]+on[ \t]+([^ \t]+)[ \t]*");
    static const std::regex pass("[ \t]*pass[ \t]+out[ \t]+from[ \t]+any[ \t]+to[ \t]+([0-9A-Fa-f.:]+(/[0-9]{1,3})?)[ \t]*");
    std::smatch m;
    if (std::regex_match(line, m, block))
        return std::regex_match(m[1].str(), Interface);
    return std::regex_match(line, pass);
}

// An anchor file as pfctl gets it: the application's filter rules only.
void judgeAnchorFile(const std::string& content)
{
    FUZZ_CHECK(content.find('\0') == std::string::npos, "NUL in an anchor copy");
    for (const std::string& line : lines(content)) {
        const size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#')
            continue;
        FUZZ_CHECK(line.find_first_of("\\${}'<>\"") == std::string::npos, "anchor line: " + line);
        FUZZ_CHECK(isRuleLine(line), "anchor line: " + line);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 64 * 1024)
        return 0;
    const std::vector<std::string> parts =
        Fuzz::split(std::string(reinterpret_cast<const char*>(data), size), '\0');
    const std::string& main = parts[0];

    size_t nextFile = 1;
    const auto read = [&](const std::string& path, std::string& content) {
        if (path.find("missing") != std::string::npos || nextFile >= parts.size())
            return false;
        content = parts[nextFile++];
        return true;
    };
    std::map<std::string, std::string> handed;
    const auto handOver = [&](const std::string& content, std::string& path) {
        path = "/dev/fd/" + std::to_string(3 + handed.size());
        handed[path] = content;
        return true;
    };
    std::string copy;
    std::string reason;
    if (!PfRulesCheck::checkedCopy(main, read, handOver, copy, reason))
        return 0;

    static const std::regex include("include \"/etc/pf\\.conf\"");
    static const std::regex anchor("anchor \"([^\"]*)\"");
    static const std::regex load("load anchor \"([^\"]*)\" from \"([^\"]*)\"");
    size_t loads = 0;
    for (const std::string& line : lines(copy)) {
        std::smatch m;
        if (std::regex_match(line, include))
            continue;
        if (std::regex_match(line, m, anchor)) {
            FUZZ_CHECK(std::regex_match(m[1].str(), AnchorName), line);
            continue;
        }
        if (std::regex_match(line, m, load)) {
            FUZZ_CHECK(std::regex_match(m[1].str(), AnchorName), line);
            FUZZ_CHECK(handed.count(m[2].str()) == 1, "pfctl would read " + m[2].str());
            judgeAnchorFile(handed[m[2].str()]);
            ++loads;
            continue;
        }
        FUZZ_CHECK(isRuleLine(line), "main ruleset line: " + line);
    }
    FUZZ_CHECK(loads == handed.size(), "a copy handed over that pfctl does not load");

    // The copy is a ruleset the check accepts as it stands.
    std::map<std::string, std::string> handedAgain;
    const auto readHanded = [&](const std::string& path, std::string& content) {
        const auto found = handed.find(path);
        if (found == handed.end())
            return false;
        content = found->second;
        return true;
    };
    const auto handOverAgain = [&](const std::string& content, std::string& path) {
        path = "/dev/fd/" + std::to_string(3 + handedAgain.size());
        handedAgain[path] = content;
        return true;
    };
    std::string copyAgain;
    FUZZ_CHECK(PfRulesCheck::checkedCopy(copy, readHanded, handOverAgain, copyAgain, reason),
               "the copy is refused: " + reason);
    FUZZ_CHECK(copyAgain == copy && handedAgain == handed, "the copy checks to another copy");
    return 0;
}
