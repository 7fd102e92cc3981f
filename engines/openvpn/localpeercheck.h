#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class QAbstractSocket;
class QHostAddress;
class QIODevice;

// Tells whether the far end of a TCP connection on this machine is held by
// a given process. The local listeners of the tunnels (the management port
// of openvpn, the command ports of openconnect) accept only the program they
// started; anybody else on the machine may connect to 127.0.0.1 too, and so
// may every other user's engine, which acts as root like ours.
class LocalPeerCheck
{
public:
    enum class Verdict {
        Held,
        NotHeld,
        // Only root may look into the process (it acts as root, having
        // been started through the set-uid helper): the helper tool is to
        // be asked, with toolArguments().
        AskTheTool,
    };

    // Whether `pid` holds the socket at the other end of `connection`,
    // decided by the process's own descriptors, never by who owns the
    // socket. NotHeld comes with the reason in `reason` when given: no such
    // socket (the peer left, or it is not on this machine), a socket of a
    // user who is neither this one nor root (no process of ours makes
    // those), or another process.
    static Verdict check(const QAbstractSocket& connection, qint64 pid, QString* reason = nullptr);

    // The helper tool's command line that asks the same as root: it answers
    // for a process of the caller's own only.
    static QStringList toolArguments(const QAbstractSocket& connection, qint64 pid);

    // The readers of the kernel's files behind the check on Linux; the
    // check opens the files, these only read what they hold.

    // One address and port as the kernel's TCP tables print them.
    static QByteArray tcpTableEndpoint(const QHostAddress& address, quint16 port);

    struct TcpSocket
    {
        quint64 inode = 0;
        uint uid = 0;
    };
    // The socket whose own end is `local` and whose far end is `remote`, in
    // a TCP table (a header line, then one line per socket); inode 0 when
    // there is none or its line is malformed. Lines longer than any the
    // kernel writes are skipped whole.
    static TcpSocket findTcpSocket(QIODevice& table, const QByteArray& local, const QByteArray& remote);

    // The longest line the readers take.
    static constexpr qint64 MAXIMUM_LINE = 512;
};
