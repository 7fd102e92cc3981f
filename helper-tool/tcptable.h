#pragma once

#include <sys/types.h>
#include <vector>

// The kernel's TCP sockets as the tool asks for them on Linux: by their
// ends, over the kernel's socket-diagnostics interface, never by reading
// the whole table. Any user can fill the table with sockets of its own
// (each connection it closes stays there a minute), and a read of the whole
// of it then takes seconds; a question by port or by both ends costs the
// same however many sockets the machine holds. Asked in the tool's own
// network namespace, which is its caller's.
namespace TcpTable {

struct Row
{
    unsigned char local[16] = {}; // address bytes in network order: 4 or 16 of them
    int localPort = 0;
    unsigned char remote[16] = {};
    int remotePort = 0;
    int state = 0; // the kernel's TCP state
    uid_t uid = 0;
    unsigned long long inode = 0;
};

constexpr int Listening = 0x0A;

// An address of one family: 4 or 16 bytes in network order.
struct Address
{
    unsigned char bytes[16] = {};
};

// A question to the kernel as it is sent.
struct Request;

// One connection to the kernel for a run of questions.
class Kernel
{
public:
    Kernel();
    ~Kernel();
    Kernel(const Kernel&) = delete;
    Kernel& operator=(const Kernel&) = delete;

    // The listening sockets on `port` of one family bound to one of
    // `addresses` (at most MaxAddresses), left out of the answer by the
    // kernel itself otherwise: listeners at other addresses, which any user
    // may make by the thousand, cost the question nothing but the kernel's
    // walk past them. False when the kernel cannot be asked; without IPv6
    // there are none of it, and that is true.
    static constexpr size_t MaxAddresses = 4;
    bool listeners(bool ipv6, int port, const std::vector<Address>& addresses, std::vector<Row>& rows);

    // The socket whose own end is `local`:`localPort` and whose far end is
    // `remote`:`remotePort`. False when there is none, when only a socket
    // that has ended is left with those ends (it has no inode), or when the
    // kernel cannot be asked.
    bool connection(bool ipv6, const unsigned char* local, int localPort, const unsigned char* remote, int remotePort,
                    Row& row);

private:
    // Sends one request and hands each answer of it to `take`; false when
    // the kernel refuses or cannot be asked, but for "no such socket" and
    // "no such family".
    template <typename Take>
    bool ask(const Request& request, Take take);

    int m_fd = -1;
    unsigned int m_sequence = 0;
};

} // namespace TcpTable
