// The openconnect engine's own readers: its command line and the framing
// of the application's answers. An accepted command line is what a reading
// of it word by word gives (ports 1 to 65535, decimal digits only, the
// script given); the answers come out line by line exactly as sent, one
// empty line after an answer dropped, never longer than the buffer, and
// nothing of a taken line stays behind in the buffer.

extern "C" {
#include "engines/adapters/openconnect-engine-input.h"
}
#include "support/fuzzcheck.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <optional>

namespace {

std::optional<long> number(const std::string& text, long maximum)
{
    if (text.empty())
        return std::nullopt;
    long value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
        if (value > maximum)
            return std::nullopt;
    }
    if (value < 1)
        return std::nullopt;
    return value;
}

struct Expected
{
    bool accepted = false;
    int verbose = 0;
    int noDtls = 0;
    long cmdPort = -1;
    long statusPort = -1;
    long reconnectTimeout = -1;
};

Expected model(const std::vector<std::string>& words)
{
    Expected e;
    if (words.size() < 2 || words[1].rfind("https://", 0) != 0 || words[1].size() <= 8)
        return e;
    bool script = false;
    for (size_t i = 2; i < words.size(); ++i) {
        const std::string& word = words[i];
        const bool hasValue = i + 1 < words.size();
        auto value = [&](long maximum) {
            const std::optional<long> n = number(words[++i], maximum);
            return n ? *n : -1L;
        };
        if (word == "--verbose") {
            e.verbose = 1;
        } else if (word == "--no-dtls") {
            e.noDtls = 1;
        } else if (word == "--vek-port-cmd-fd" && hasValue) {
            e.cmdPort = value(65535);
        } else if (word == "--vek-port-cmd-fd-write" && hasValue) {
            e.statusPort = value(65535);
        } else if (word == "--script" && hasValue) {
            script = true;
            ++i;
        } else if (word == "--reconnect-timeout" && hasValue) {
            e.reconnectTimeout = value(INT_MAX);
        } else {
            return Expected();
        }
    }
    e.accepted = e.cmdPort > 0 && e.statusPort > 0 && e.reconnectTimeout > 0 && script;
    return e;
}

void checkArguments(const std::string& text)
{
    // Words as the kernel hands them over: no NUL inside.
    std::vector<std::string> words{"openconnect"};
    for (const std::string& word : Fuzz::split(text, '\0'))
        words.push_back(word);
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    options parsed;
    const bool accepted = parse_arguments(int(words.size()), argv.data(), &parsed) == 0;
    const Expected expected = model(words);
    FUZZ_CHECK(accepted == expected.accepted, "command line " + text);
    if (!accepted)
        return;
    FUZZ_CHECK(parsed.url == argv[1], "url");
    FUZZ_CHECK(parsed.verbose == expected.verbose && parsed.no_dtls == expected.noDtls, "flags");
    FUZZ_CHECK(parsed.cmd_port == expected.cmdPort && parsed.status_port == expected.statusPort, "ports");
    FUZZ_CHECK(parsed.reconnect_timeout == expected.reconnectTimeout, "reconnect time-out");
}

void checkAnswers(Fuzz::Input& input)
{
    static line_reader reader;
    std::memset(&reader, 0, sizeof reader);
    std::string pending;
    bool drop = false;
    // Past this the buffer was never written.
    size_t used = 0;
    while (!input.empty()) {
        // A chunk as one read may bring it; its first byte says whether an
        // answer was asked for just before.
        const uint8_t head = input.byte();
        if (head & 0x80) {
            reader.drop_empty_line = 1;
            drop = true;
        }
        std::string chunk = input.take(size_t(head & 0x7f) * 64 + input.byte());
        chunk.resize(std::min(chunk.size(), line_reader_space(&reader)));
        std::memcpy(reader.buffer + reader.buffered, chunk.data(), chunk.size());
        reader.buffered += chunk.size();
        used = std::max(used, reader.buffered);
        pending += chunk;
        for (;;) {
            const line_result result = take_line(&reader);
            // The bytes past the buffered ones are all wiped.
            for (size_t i = reader.buffered; i < used; ++i)
                FUZZ_CHECK(reader.buffer[i] == 0, "a copy stays behind");
            // The next line the model gives, past an empty one to drop.
            std::optional<std::string> line;
            while (!line) {
                const size_t end = pending.find('\n');
                if (end == std::string::npos)
                    break;
                std::string next = pending.substr(0, end);
                pending.erase(0, end + 1);
                if (!next.empty() && next.back() == '\r')
                    next.pop_back();
                const bool dropped = next.empty() && drop;
                drop = false;
                if (!dropped)
                    line = next;
            }
            if (!line) {
                if (pending.size() >= MAX_ANSWER) {
                    FUZZ_CHECK(result == LINE_TOO_LONG, "a full buffer without a line end");
                    return;
                }
                FUZZ_CHECK(result == LINE_NEED_MORE, "a line without its end");
                break;
            }
            FUZZ_CHECK(result == LINE_READY, "a complete line not taken");
            FUZZ_CHECK(std::memcmp(reader.line, line->data(), line->size()) == 0 && reader.line[line->size()] == '\0',
                       "the line " + *line);
            FUZZ_CHECK(reader.buffered == pending.size()
                           && std::memcmp(reader.buffer, pending.data(), pending.size()) == 0,
                       "what stays buffered");
        }
        FUZZ_CHECK(reader.buffered == pending.size(), "buffered bytes");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz::Input input(data, size);
    checkArguments(input.until('\xff'));
    checkAnswers(input);
    return 0;
}
