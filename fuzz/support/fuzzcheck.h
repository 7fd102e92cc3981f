#pragma once

// What every fuzz target shares, in plain C++ so that the helper tool's
// targets (which build without Qt) can use it too.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

// A broken promise of the parser: reported and ended like a sanitizer
// finding, so libFuzzer keeps the input and the replay test fails.
#define FUZZ_CHECK(condition, what)                                                             \
    do {                                                                                        \
        if (!(condition)) {                                                                     \
            std::fprintf(stderr, "FUZZ_CHECK failed at %s:%d: %s (%s)\n", __FILE__, __LINE__,   \
                         #condition, std::string(what).c_str());                                \
            std::abort();                                                                       \
        }                                                                                       \
    } while (false)

namespace Fuzz {

// Reads an input front to back: small choices first, the rest as text.
class Input
{
public:
    Input(const uint8_t* data, size_t size)
        : m_data(data)
        , m_size(size)
    {
    }

    bool empty() const { return m_position >= m_size; }
    size_t remaining() const { return m_size - m_position; }

    // The next byte, 0 past the end.
    uint8_t byte() { return empty() ? 0 : m_data[m_position++]; }
    // Up to `count` bytes.
    std::string take(size_t count)
    {
        const size_t n = count < remaining() ? count : remaining();
        std::string text(reinterpret_cast<const char*>(m_data + m_position), n);
        m_position += n;
        return text;
    }
    std::string rest() { return take(remaining()); }
    // The text up to the next `separator` (dropped), or the rest.
    std::string until(char separator)
    {
        std::string text;
        while (!empty()) {
            const char c = static_cast<char>(m_data[m_position++]);
            if (c == separator)
                break;
            text.push_back(c);
        }
        return text;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_position = 0;
};

inline std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        const size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return parts;
        start = end + 1;
    }
}

} // namespace Fuzz
