/*
 * Turns the text of a main pf ruleset into a rebuilt copy, or refuses it with the number of the
 * first bad line. The text passes through eachLine, which skips blank and comment lines, then
 * splitWords, then a test of the whole word list. checkedCopy writes each accepted line anew from
 * its words, so comments and odd spacing do not reach the copy. An anchor file named by a load
 * line is read once, put through anchorRulesAcceptable and handed over as the same bytes that were
 * checked.
 */
#include "helper-tool/pfrulescheck.h"

#include "helper-tool/argumentcheck.h"

#include <vector>

namespace {

bool isLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Words separated by blanks and tabs; a word in double quotes runs to the
// closing quote, blanks included. Any other control character, and the
// characters of pf's escapes, macros, lists, comments and line continuation,
// make the line one the check does not read.
bool splitWords(const std::string& line, std::vector<std::string>& words)
{
    words.clear();
    std::string word;
    bool quoted = false;
    for (const char c : line) {
        const unsigned char u = static_cast<unsigned char>(c);
        // Tested before the quote handling, so these characters are refused inside quotes too.
        // Bytes from 0x80 up pass here; the name checks refuse them later.
        if (u < 0x20 ? c != '\t' : (u == 0x7f || c == '\\' || c == '$'))
            return false;
        if (quoted) {
            word.push_back(c);
            quoted = c != '"';
            continue;
        }
        if (c == ' ' || c == '\t') {
            if (!word.empty())
                words.push_back(word);
            word.clear();
            continue;
        }
        if (c == '{' || c == '}' || c == '\'' || c == '#')
            return false;
        // A quote opens a quoted word only at the word's start, and both quotes stay in the word
        // for unquoted to strip. In "a"b the b joins the same word, which unquoted then refuses.
        quoted = c == '"' && word.empty();
        word.push_back(c);
    }
    if (quoted)
        return false;
    if (!word.empty())
        words.push_back(word);
    return true;
}

bool isInterfaceName(const std::string& name)
{
    if (name.empty() || name.size() > 15 || !isLetter(name[0]))
        return false;
    for (char c : name) {
        if (!isLetter(c) && !isDigit(c) && c != '_' && c != '.')
            return false;
    }
    return true;
}

// The slash is left out, so an anchor path such as a/b is refused. With quotes excluded as well,
// checkedCopy can put the name back in quotes.
bool isAnchorName(const std::string& name)
{
    if (name.empty() || name.size() > 63 || !isLetter(name[0]))
        return false;
    for (char c : name) {
        if (!isLetter(c) && !isDigit(c) && c != '_' && c != '.' && c != '-')
            return false;
    }
    return true;
}

bool isAddress(const std::string& text)
{
    const size_t slash = text.find('/');
    const std::string address = text.substr(0, slash);
    const bool v4 = ArgumentCheck::isIPv4(address);
    if (!v4 && !ArgumentCheck::isIPv6(address))
        return false;
    if (slash == std::string::npos)
        return true;
    const std::string prefix = text.substr(slash + 1);
    if (prefix.empty() || prefix.size() > 3)
        return false;
    int value = 0;
    for (char c : prefix) {
        if (!isDigit(c))
            return false;
        value = value * 10 + (c - '0');
    }
    return value <= (v4 ? 32 : 128);
}

// The exact word count refuses any further option: a fifth word after "block out on en0" fails the
// whole line.
bool isRule(const std::vector<std::string>& w)
{
    if (w.size() == 4 && w[0] == "block" && w[1] == "out" && w[2] == "on")
        return isInterfaceName(w[3]);
    if (w.size() == 6 && w[0] == "pass" && w[1] == "out" && w[2] == "from" && w[3] == "any"
        && w[4] == "to")
        return isAddress(w[5]);
    return false;
}

// "\"text\"" gives text; false when the word is not quoted as a whole.
bool unquoted(const std::string& word, std::string& text)
{
    if (word.size() < 2 || word.front() != '"' || word.back() != '"')
        return false;
    text = word.substr(1, word.size() - 2);
    return text.find('"') == std::string::npos;
}

bool isAbsolutePath(const std::string& path)
{
    return path.size() > 1 && path.size() < 4096 && path[0] == '/';
}

// Hands every line that is neither blank nor a comment to `take`.
template<typename Take>
bool eachLine(const std::string& text, std::string& reason, Take take)
{
    size_t start = 0;
    size_t number = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        ++number;
        size_t first = line.find_first_not_of(" \t");
        // Skipped lines have been counted already, so the reported number matches the line in the
        // file.
        if (first == std::string::npos || line[first] == '#')
            continue;
        std::vector<std::string> words;
        if (!splitWords(line, words) || !take(words)) {
            reason = "line " + std::to_string(number);
            return false;
        }
    }
    return true;
}

} // namespace

namespace PfRulesCheck {

bool anchorRulesAcceptable(const std::string& text, std::string& reason)
{
    // eachLine skips comment lines without looking at their characters, so a zero byte there would
    // go unnoticed without this test.
    if (text.find('\0') != std::string::npos) {
        reason = "binary content";
        return false;
    }
    return eachLine(text, reason, [](const std::vector<std::string>& words) { return isRule(words); });
}

bool checkedCopy(const std::string& text, const ReadFile& read, const HandOver& handOver,
                 std::string& copy, std::string& reason)
{
    if (text.find('\0') != std::string::npos) {
        reason = "binary content";
        return false;
    }
    std::string written;
    std::string anchorProblem;
    const bool accepted = eachLine(text, reason, [&](const std::vector<std::string>& w) {
        std::string name;
        std::string path;
        if (w.size() == 2 && w[0] == "include" && unquoted(w[1], path) && path == SystemRuleset) {
            written += "include \"" + path + "\"\n";
            return true;
        }
        if (w.size() == 2 && w[0] == "anchor" && unquoted(w[1], name) && isAnchorName(name)) {
            written += "anchor \"" + name + "\"\n";
            return true;
        }
        if (w.size() == 5 && w[0] == "load" && w[1] == "anchor" && unquoted(w[2], name)
            && isAnchorName(name) && w[3] == "from" && unquoted(w[4], path)
            && isAbsolutePath(path)) {
            std::string rules;
            std::string handed;
            // The order matters: handOver sees only bytes that have been read and checked.
            if (!read(path, rules) || !anchorRulesAcceptable(rules, anchorProblem)
                || !handOver(rules, handed)) {
                anchorProblem = path + (anchorProblem.empty() ? "" : ", " + anchorProblem);
                return false;
            }
            written += "load anchor \"" + name + "\" from \"" + handed + "\"\n";
            return true;
        }
        if (!isRule(w))
            return false;
        std::string rule;
        for (const std::string& word : w)
            rule += (rule.empty() ? "" : " ") + word;
        written += rule + "\n";
        return true;
    });
    if (!accepted) {
        if (!anchorProblem.empty())
            reason += ": anchor file " + anchorProblem;
        return false;
    }
    // Assigned only after the last line passed, so a refusal leaves the caller's copy as it was.
    copy = written;
    return true;
}

} // namespace PfRulesCheck
