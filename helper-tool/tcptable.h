#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

// The kernel's TCP tables (/proc/net/tcp and /proc/net/tcp6) as the tool
// reads them: one row per socket, addresses as their bytes in network
// order (4 or 16 of them).
namespace TcpTable {

struct Row
{
    unsigned char local[16] = {};
    int localPort = 0;
    unsigned char remote[16] = {};
    int remotePort = 0;
    int state = 0; // 0x0A listening, 0x01 established
    uid_t uid = 0;
    unsigned long long inode = 0;
};

constexpr int Listening = 0x0A;

// The rows of a table's text, a header line first; `ipv6` for the IPv6
// table. Lines it cannot read are skipped.
std::vector<Row> rows(const std::string& table, bool ipv6);

// Reads a table file whole; false when it cannot be read.
bool read(const char* path, std::string& text);

} // namespace TcpTable
