#pragma once

#include <QHostAddress>
#include <QtGlobal>

// This machine's TCP sockets looked up by their ends, never by reading the
// kernel's whole table: any user can fill the table with sockets of its own
// (each connection it closes stays there a minute), and a read of the whole
// of it then takes seconds. A question by both ends costs the same however
// many sockets the machine holds. On Linux the kernel's socket-diagnostics
// interface answers, in this process's network namespace; macOS has no such
// interface, its callers look into processes instead, and nothing is found
// here.
class TcpSocketLookup
{
public:
    struct Socket
    {
        quint64 inode = 0; // 0: no such socket
        uint uid = 0;      // the user its maker acted as
    };

    // One connection to the kernel, for a run of questions.
    TcpSocketLookup();
    ~TcpSocketLookup();
    TcpSocketLookup(const TcpSocketLookup&) = delete;
    TcpSocketLookup& operator=(const TcpSocketLookup&) = delete;

    // The connection whose own end is `local`:`localPort` and whose far end
    // is `remote`:`remotePort` (both of one family). None when there is no
    // such connection, when only one that has ended is left with those ends,
    // or when the kernel cannot be asked.
    Socket connection(const QHostAddress& local, quint16 localPort, const QHostAddress& remote, quint16 remotePort);

private:
    int m_fd = -1;
    quint32 m_sequence = 0;
};
