#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QtGlobal>

#include <optional>

// This machine's TCP sockets looked up by their ends, never by reading the
// kernel's whole table: any user can fill the table with sockets of its own
// (each connection it closes stays there a minute), and a read of the whole
// of it then takes seconds. A question by both ends, or by a listener's
// port, costs the same however many sockets the machine holds. On Linux the
// kernel's socket-diagnostics interface answers, in this process's network
// namespace. macOS has no such interface: there only connections() finds
// anything, by one read of the kernel's list of TCP sockets for a whole
// batch, and its callers look into processes for the rest.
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

    // A connection's own end and its far end.
    struct Ends
    {
        QHostAddress local;
        quint16 localPort = 0;
        QHostAddress remote;
        quint16 remotePort = 0;
    };
    // The connections with each of these ends, in order, at one look for
    // all of them. On Linux as connection() each. On macOS from one read of
    // the kernel's list of TCP sockets, which every user may read, with
    // each socket's owner (and no inode); there a connection not found in
    // it is not known to be gone, and is empty, as all are when the list
    // cannot be read.
    QList<std::optional<Socket>> connections(const QList<Ends>& ends);

    // The kernel's list of TCP sockets as macOS gives it
    // ("net.inet.tcp.pcblist_n"): a header, then for each socket a group of
    // records of kinds that each appear once, each record beginning with
    // its length and its kind and padded to 8 bytes. The sockets with the
    // given ends among them, found ones with their owner; read here on any
    // system, so that it is tested where it is built.
    static QList<std::optional<Socket>> fromPcbList(const QByteArray& list, const QList<Ends>& ends);
    // Longer lists are not read: they come of another user's sockets by the
    // hundred thousand, and the processes are looked into instead.
    static constexpr qsizetype MAX_PCB_LIST = 32 * 1024 * 1024;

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
