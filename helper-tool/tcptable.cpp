#include "helper-tool/tcptable.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

bool parseHex(const std::string& text, unsigned long long highest, unsigned long long& value)
{
    if (text.empty() || text.size() > 16)
        return false;
    value = 0;
    for (char c : text) {
        int digit = 0;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else
            return false;
        value = value * 16 + static_cast<unsigned long long>(digit);
    }
    return value <= highest;
}

bool parseDecimal(const std::string& text, size_t longest, unsigned long long& value)
{
    if (text.empty() || text.size() > longest)
        return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + static_cast<unsigned long long>(c - '0');
    }
    return true;
}

std::vector<std::string> words(const std::string& line)
{
    std::vector<std::string> list;
    size_t start = 0;
    while (start < line.size()) {
        while (start < line.size() && (line[start] == ' ' || line[start] == '\t'))
            ++start;
        size_t end = start;
        while (end < line.size() && line[end] != ' ' && line[end] != '\t')
            ++end;
        if (end > start)
            list.push_back(line.substr(start, end - start));
        start = end;
    }
    return list;
}

// The kernel prints each 32-bit word of the address as the number it holds
// in memory, so the bytes come back by storing the number again.
bool addressBytes(const std::string& text, unsigned char* bytes, size_t size)
{
    if (text.size() != size * 2)
        return false;
    for (size_t word = 0; word < size / 4; ++word) {
        unsigned long long value = 0;
        if (!parseHex(text.substr(word * 8, 8), 0xffffffffULL, value))
            return false;
        const uint32_t stored = static_cast<uint32_t>(value);
        std::memcpy(bytes + word * 4, &stored, 4);
    }
    return true;
}

// "address:port" as the table prints it.
bool endpoint(const std::string& text, size_t size, unsigned char* address, int& port)
{
    const size_t colon = text.find(':');
    unsigned long long value = 0;
    if (colon == std::string::npos || !parseHex(text.substr(colon + 1), 0xffff, value))
        return false;
    port = static_cast<int>(value);
    return addressBytes(text.substr(0, colon), address, size);
}

} // namespace

namespace TcpTable {

std::vector<Row> rows(const std::string& table, bool ipv6)
{
    std::vector<Row> list;
    const size_t size = ipv6 ? 16 : 4;
    size_t start = table.find('\n'); // the header
    while (start != std::string::npos && start < table.size()) {
        const size_t end = table.find('\n', start + 1);
        const std::string line
            = table.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1);
        start = end;
        // sl local rem st queues tr:when retrnsmt uid timeout inode ...
        const std::vector<std::string> fields = words(line);
        Row row;
        unsigned long long state = 0;
        unsigned long long uid = 0;
        if (fields.size() < 10 || !endpoint(fields[1], size, row.local, row.localPort)
            || !endpoint(fields[2], size, row.remote, row.remotePort) || !parseHex(fields[3], 0xff, state)
            || !parseDecimal(fields[7], 10, uid) || uid > 0xffffffffULL || !parseDecimal(fields[9], 19, row.inode))
            continue;
        row.state = static_cast<int>(state);
        row.uid = static_cast<uid_t>(uid);
        list.push_back(row);
    }
    return list;
}

bool read(const char* path, std::string& text)
{
    text.clear();
    FILE* file = std::fopen(path, "re");
    if (!file)
        return false;
    char buffer[8192];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        text.append(buffer, got);
    const bool ok = !std::ferror(file);
    std::fclose(file);
    return ok;
}

} // namespace TcpTable
