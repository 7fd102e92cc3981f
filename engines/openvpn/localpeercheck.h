#pragma once

#include <QByteArray>
#include <QString>

class QAbstractSocket;
class QHostAddress;
class QIODevice;

// Tells whether the far end of a TCP connection on this machine is held by
// a given process. The local listeners of the tunnels (the management port
// of openvpn, the command ports of openconnect) accept only the program they
// started; anybody else on the machine may connect to 127.0.0.1 too.
class LocalPeerCheck
{
public:
    // True when `pid` holds the socket at the other end of `connection`.
    // Otherwise false, with the reason in `reason` when given: no such
    // socket (the peer left, or it is not on this machine), or another
    // process. Where the process's descriptors may not be read (it acts
    // as root, having been started through the set-uid helper), the peer's
    // socket must belong to the user the process acts as.
    static bool isHeldBy(const QAbstractSocket& connection, qint64 pid, QString* reason = nullptr);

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

    // The file-system user of a process from its status file (the fourth
    // value of its "Uid:" line); false when there is none.
    static bool readFileSystemUser(QIODevice& status, uint* uid);

    // The longest line the readers take.
    static constexpr qint64 MAXIMUM_LINE = 512;
};
