#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QtGlobal>

// This machine's TCP sockets looked up by their ends, never by reading the
// kernel's whole table: any user can fill the table with sockets of its own
// (each connection it closes stays there a minute), and a read of the whole
// of it then takes seconds. A question by both ends, or by a listener's
// port, costs the same however many sockets the machine holds. On Linux the kernel's socket-diagnostics
// interface answers, in this process's network namespace; macOS has no such
// interface, its callers look into processes instead, and nothing is found
// here.
class TcpSocketLookup
{
public:
    struct Socket
    {
        bool exists = false;
        // 0 while no process holds it: a connection a listener has not
        // taken in yet.
        quint64 inode = 0;
        uint uid = 0; // the user its maker acted as
    };

    // One connection to the kernel, for a run of questions.
    TcpSocketLookup();
    ~TcpSocketLookup();
    TcpSocketLookup(const TcpSocketLookup&) = delete;
    TcpSocketLookup& operator=(const TcpSocketLookup&) = delete;

    // The connection whose own end is `local`:`localPort` and whose far end
    // is `remote`:`remotePort` (both of one family). None when there is no
    // such connection, when only one that has ended (in TIME_WAIT) is left
    // with those ends, or when the kernel cannot be asked.
    Socket connection(const QHostAddress& local, quint16 localPort, const QHostAddress& remote, quint16 remotePort);

    struct Listener
    {
        QByteArray address; // the bytes it is bound to, in network order: 4 or 16
        uint uid = 0;
    };
    // The listening sockets on `port` of one family bound to one of
    // `addresses` (the bytes of at most MAX_ADDRESSES of that family), left
    // out of the answer by the kernel itself otherwise: listeners at other
    // addresses, which any user may make by the thousand, cost the question
    // nothing but the kernel's walk past them. False when the kernel cannot
    // be asked; without IPv6 there are none of it, and that is true.
    static constexpr qsizetype MAX_ADDRESSES = 4;
    bool listeners(bool ipv6, quint16 port, const QList<QByteArray>& addresses, QList<Listener>* found);

private:
    struct Request;
    // Sends the request and hands each answer to `take` until it returns
    // false or the kernel has no more; false when the kernel refuses or
    // cannot be asked, but for "no such socket" and "no such family".
    template <typename Take>
    bool ask(Request& request, Take take);

    int m_fd = -1;
    quint32 m_sequence = 0;
};
