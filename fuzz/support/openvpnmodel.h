#pragma once

// A model of how openvpn 2.6 reads a configuration file, written from its
// behaviour and independent of the tool's own reader, so a target can judge
// what the tool accepted by what openvpn would make of it.
//
// - Lines come from fgets() into a 256-byte buffer: a longer line reaches
//   the reader in pieces, each read as a line of its own, and a NUL byte
//   ends what the reader sees of a piece.
// - The first line may begin with a UTF-8 byte order mark, which is skipped.
// - parse_line() splits words (quotes, backslashes, comments) and keeps at
//   most 16 of them; a word is at most 256 bytes.
// - A leading "--" of the first word is dropped.
// - A lone word "<name>" starts an inline file that runs to the first line
//   beginning (after white space) with "</name>"; its content is the lines
//   between, line ends included.
// - A <connection> block's content is read again the same way.

#include <string>
#include <vector>

namespace OpenVpnModel {

struct Option
{
    std::vector<std::string> words;
    bool isInline = false;
    std::string content;          // an inline file's text
    std::vector<Option> children; // a <connection> block's options
};

struct Result
{
    bool ok = true;       // false: openvpn stops with an error
    std::string problem;
    std::vector<Option> options;
};

inline bool space(char c)
{
    // isspace() in the C locale, or the end of the text.
    return c == '\0' || c == ' ' || (c >= '\t' && c <= '\r');
}

// parse_line(): the number of words, 0 on an error or a blank line.
inline bool parseLine(const std::string& line, std::vector<std::string>& words, std::string& problem)
{
    constexpr size_t maxWords = 16;
    constexpr size_t parmSize = 256;
    enum { Initial, Quoted, Unquoted, Done, SingleQuoted } state = Initial;
    bool backslash = false;
    std::string parm;
    words.clear();
    const char* c = line.c_str();
    do {
        const char in = *c;
        char out = 0;
        if (!backslash && in == '\\' && state != SingleQuoted) {
            backslash = true;
        } else {
            if (state == Initial) {
                if (!space(in)) {
                    if (in == ';' || in == '#')
                        break;
                    if (!backslash && in == '"')
                        state = Quoted;
                    else if (!backslash && in == '\'')
                        state = SingleQuoted;
                    else {
                        out = in;
                        state = Unquoted;
                    }
                }
            } else if (state == Unquoted) {
                if (!backslash && space(in))
                    state = Done;
                else
                    out = in;
            } else if (state == Quoted) {
                if (!backslash && in == '"')
                    state = Done;
                else
                    out = in;
            } else if (state == SingleQuoted) {
                if (in == '\'')
                    state = Done;
                else
                    out = in;
            }
            if (state == Done) {
                words.push_back(parm);
                parm.clear();
                state = Initial;
            }
            if (backslash && out && !(out == '\\' || out == '"' || space(out))) {
                problem = "bad backslash";
                words.clear();
                return false;
            }
            backslash = false;
        }
        if (out) {
            if (parm.size() >= parmSize) {
                problem = "parameter too long";
                words.clear();
                return false;
            }
            parm.push_back(out);
        }
        if (words.size() >= maxWords)
            break;
    } while (*c++ != '\0');
    if (state != Initial) {
        problem = "residual parse state";
        words.clear();
        return false;
    }
    return true;
}

// A source of lines as fgets() (or buf_parse() for a block's content)
// hands them out: at most `bufferSize - 1` bytes a piece, the line end
// included, and what follows a NUL unseen.
class LineSource
{
public:
    LineSource(const std::string& text, size_t bufferSize)
        : m_text(text)
        , m_bufferSize(bufferSize)
    {
    }

    bool next(std::string& line)
    {
        if (m_position >= m_text.size())
            return false;
        size_t end = m_position;
        while (end < m_text.size() && end - m_position < m_bufferSize - 1) {
            if (m_text[end++] == '\n')
                break;
        }
        line = m_text.substr(m_position, end - m_position);
        m_position = end;
        const size_t nul = line.find('\0');
        if (nul != std::string::npos)
            line.resize(nul);
        return true;
    }

private:
    const std::string& m_text;
    size_t m_bufferSize;
    size_t m_position = 0;
};

inline void readOptions(LineSource& source, bool first, int depth, Result& result, std::vector<Option>& into)
{
    std::string line;
    size_t number = 0;
    while (result.ok && source.next(line)) {
        ++number;
        size_t offset = 0;
        if (first && number == 1 && line.compare(0, 3, "\xEF\xBB\xBF") == 0)
            offset = 3;
        Option option;
        std::string problem;
        if (!parseLine(line.substr(offset), option.words, problem)) {
            result.ok = false;
            result.problem = "line " + std::to_string(number) + ": " + problem;
            return;
        }
        if (option.words.empty())
            continue;
        std::string& name = option.words[0];
        if (name.size() >= 2 && name.compare(0, 2, "--") == 0)
            name.erase(0, 2);
        if (option.words.size() == 1 && !name.empty() && name.front() == '<' && name.back() == '>') {
            name = name.size() >= 2 ? name.substr(1, name.size() - 2) : std::string();
            const std::string closing = "</" + name + ">";
            option.isInline = true;
            bool closed = false;
            std::string inner;
            while (source.next(inner)) {
                ++number;
                size_t start = 0;
                while (start < inner.size() && space(inner[start]) && inner[start] != '\0')
                    ++start;
                if (inner.compare(start, closing.size(), closing) == 0) {
                    closed = true;
                    break;
                }
                option.content += inner;
            }
            if (!closed) {
                result.ok = false;
                result.problem = "end tag " + closing + " missing";
                return;
            }
            if (name == "connection") {
                if (depth > 0) {
                    result.ok = false;
                    result.problem = "nested connection";
                    return;
                }
                LineSource blockSource(option.content, 256);
                readOptions(blockSource, false, depth + 1, result, option.children);
            }
        }
        into.push_back(std::move(option));
    }
}

inline Result read(const std::string& text)
{
    Result result;
    LineSource source(text, 256);
    readOptions(source, true, 0, result, result.options);
    return result;
}

} // namespace OpenVpnModel
