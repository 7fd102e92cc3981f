#include "localpeercheck.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QFile>
#include <QHostAddress>
#include <QList>
#include <QStringList>
#include <QtEndian>

#include <cstring>

#ifdef Q_OS_MACOS
#include <libproc.h>
#include <netinet/in.h>
#include <sys/proc_info.h>
#include <vector>
#else
#include <cerrno>
#include <dirent.h>
#include <unistd.h>
#endif

namespace {

void setReason(QString* reason, const QString& text)
{
    if (reason) {
        *reason = text;
    }
}

// The kernel's files have no size: read until a read gives nothing. A
// line is far below MAXIMUM_LINE; a longer one is skipped whole rather
// than read as several.
template <typename Take>
void forEachLine(QIODevice& device, Take take)
{
    bool startsLine = true;
    for (QByteArray line = device.readLine(LocalPeerCheck::MAXIMUM_LINE); !line.isEmpty();
         line = device.readLine(LocalPeerCheck::MAXIMUM_LINE)) {
        // readLine stops one byte short of its limit inside a longer line.
        const bool cut = !line.endsWith('\n') && line.size() >= LocalPeerCheck::MAXIMUM_LINE - 1;
        const bool skip = !startsLine || cut;
        startsLine = !cut;
        if (skip) {
            continue;
        }
        if (!take(line)) {
            return;
        }
    }
}

#ifdef Q_OS_MACOS

bool sameEndpoint(const in_sockinfo& info, const QHostAddress& localAddress, quint16 localPort,
                  const QHostAddress& foreignAddress, quint16 foreignPort)
{
    if (ntohs(static_cast<uint16_t>(info.insi_lport)) != localPort
        || ntohs(static_cast<uint16_t>(info.insi_fport)) != foreignPort) {
        return false;
    }
    if (info.insi_vflag & INI_IPV4) {
        return ntohl(info.insi_laddr.ina_46.i46a_addr4.s_addr) == localAddress.toIPv4Address()
            && ntohl(info.insi_faddr.ina_46.i46a_addr4.s_addr) == foreignAddress.toIPv4Address();
    }
    const Q_IPV6ADDR local = localAddress.toIPv6Address();
    const Q_IPV6ADDR foreign = foreignAddress.toIPv6Address();
    return std::memcmp(&info.insi_laddr.ina_6, &local, 16) == 0
        && std::memcmp(&info.insi_faddr.ina_6, &foreign, 16) == 0;
}

// The peer's socket, seen from the peer, has our ends swapped.
LocalPeerCheck::Verdict processHoldsEndpoint(qint64 pid, const QHostAddress& peerAddress, quint16 peerPort,
                                             const QHostAddress& ourAddress, quint16 ourPort, QString* reason)
{
    // Another user's process, and every process that acts as root, may be
    // looked into by root alone.
    const int bytes = proc_pidinfo(int(pid), PROC_PIDLISTFDS, 0, nullptr, 0);
    if (bytes <= 0) {
        setReason(reason, QStringLiteral("cannot list the descriptors of process %1").arg(pid));
        return LocalPeerCheck::Verdict::AskTheTool;
    }
    std::vector<proc_fdinfo> fds(size_t(bytes) / sizeof(proc_fdinfo) + 16);
    const int filled = proc_pidinfo(int(pid), PROC_PIDLISTFDS, 0, fds.data(), int(fds.size() * sizeof(proc_fdinfo)));
    if (filled <= 0) {
        setReason(reason, QStringLiteral("cannot list the descriptors of process %1").arg(pid));
        return LocalPeerCheck::Verdict::AskTheTool;
    }
    for (size_t i = 0; i < size_t(filled) / sizeof(proc_fdinfo); ++i) {
        if (fds[i].proc_fdtype != PROX_FDTYPE_SOCKET) {
            continue;
        }
        socket_fdinfo info = {};
        if (proc_pidfdinfo(int(pid), fds[i].proc_fd, PROC_PIDFDSOCKETINFO, &info, sizeof info) != sizeof info) {
            continue;
        }
        if (info.psi.soi_kind == SOCKINFO_TCP
            && sameEndpoint(info.psi.soi_proto.pri_tcp.tcpsi_ini, peerAddress, peerPort, ourAddress, ourPort)) {
            return LocalPeerCheck::Verdict::Held;
        }
    }
    setReason(reason, QStringLiteral("the peer is not process %1").arg(pid));
    return LocalPeerCheck::Verdict::NotHeld;
}

#else

LocalPeerCheck::Verdict processHoldsInode(qint64 pid, quint64 inode, QString* reason)
{
    const QByteArray directory = "/proc/" + QByteArray::number(pid) + "/fd";
    DIR* fds = ::opendir(directory.constData());
    if (!fds) {
        setReason(reason, QStringLiteral("cannot read the descriptors of process %1: %2")
                              .arg(pid)
                              .arg(QString::fromLocal8Bit(std::strerror(errno))));
        return LocalPeerCheck::Verdict::AskTheTool;
    }
    const QByteArray wanted = "socket:[" + QByteArray::number(inode) + "]";
    bool found = false;
    while (const dirent* entry = ::readdir(fds)) {
        if (entry->d_name[0] == '.') {
            continue;
        }
        char target[64];
        const ssize_t length = ::readlinkat(::dirfd(fds), entry->d_name, target, sizeof target);
        if (length > 0 && QByteArray(target, int(length)) == wanted) {
            found = true;
            break;
        }
    }
    ::closedir(fds);
    if (!found) {
        setReason(reason, QStringLiteral("the peer is not process %1").arg(pid));
        return LocalPeerCheck::Verdict::NotHeld;
    }
    return LocalPeerCheck::Verdict::Held;
}

LocalPeerCheck::Verdict processHoldsEndpoint(qint64 pid, const QHostAddress& peerAddress, quint16 peerPort,
                                             const QHostAddress& ourAddress, quint16 ourPort, QString* reason)
{
    // The peer's socket, seen from the peer, has our two ends swapped.
    const QByteArray local = LocalPeerCheck::tcpTableEndpoint(peerAddress, peerPort);
    const QByteArray remote = LocalPeerCheck::tcpTableEndpoint(ourAddress, ourPort);
    const bool isIpv4 = peerAddress.protocol() == QAbstractSocket::IPv4Protocol;
    QFile table(isIpv4 ? QStringLiteral("/proc/self/net/tcp") : QStringLiteral("/proc/self/net/tcp6"));
    LocalPeerCheck::TcpSocket peer;
    if (table.open(QIODevice::ReadOnly)) {
        peer = LocalPeerCheck::findTcpSocket(table, local, remote);
    }
    if (peer.inode == 0) {
        setReason(reason, QStringLiteral("no local socket is the peer"));
        return LocalPeerCheck::Verdict::NotHeld;
    }
    // A socket belongs to the user its maker acted as: the engines we start
    // act as root or, started directly, as this user. The owner alone never
    // admits a peer (every user's engine acts as root); it only spares the
    // helper tool the question for a peer that cannot be ours.
    if (peer.uid != uint(::geteuid()) && peer.uid != 0) {
        setReason(reason, QStringLiteral("the peer belongs to user %1").arg(peer.uid));
        return LocalPeerCheck::Verdict::NotHeld;
    }
    return processHoldsInode(pid, peer.inode, reason);
}

#endif

} // namespace

LocalPeerCheck::Verdict LocalPeerCheck::check(const QAbstractSocket& connection, qint64 pid, QString* reason)
{
    if (pid <= 0) {
        setReason(reason, QStringLiteral("no process to expect"));
        return Verdict::NotHeld;
    }
    const QHostAddress peerAddress = connection.peerAddress();
    if (connection.state() != QAbstractSocket::ConnectedState || peerAddress.isNull()) {
        setReason(reason, QStringLiteral("the connection is already closed"));
        return Verdict::NotHeld;
    }
    if (!peerAddress.isLoopback()) {
        setReason(reason, QStringLiteral("the peer %1 is not on this machine").arg(peerAddress.toString()));
        return Verdict::NotHeld;
    }
    return processHoldsEndpoint(pid, peerAddress, connection.peerPort(), connection.localAddress(),
                                connection.localPort(), reason);
}

QStringList LocalPeerCheck::toolArguments(const QAbstractSocket& connection, qint64 pid)
{
    return {QStringLiteral("CheckEnginePeer"), QString::number(pid), connection.peerAddress().toString(),
            QString::number(connection.peerPort()), connection.localAddress().toString(),
            QString::number(connection.localPort())};
}

QByteArray LocalPeerCheck::tcpTableEndpoint(const QHostAddress& address, quint16 port)
{
    // The address as 32-bit words in host byte order, each as 8
    // hexadecimal digits, then ":" and the port as 4 hexadecimal digits.
    QByteArray text;
    if (address.protocol() == QAbstractSocket::IPv4Protocol) {
        const quint32 networkOrder = qToBigEndian(address.toIPv4Address());
        text = QByteArray::number(networkOrder, 16).rightJustified(8, '0');
    } else {
        const Q_IPV6ADDR bytes = address.toIPv6Address();
        for (int word = 0; word < 4; ++word) {
            quint32 value = 0;
            std::memcpy(&value, &bytes.c[word * 4], 4);
            text += QByteArray::number(value, 16).rightJustified(8, '0');
        }
    }
    return text.toUpper() + ':' + QByteArray::number(port, 16).rightJustified(4, '0').toUpper();
}

LocalPeerCheck::TcpSocket LocalPeerCheck::findTcpSocket(QIODevice& table, const QByteArray& local,
                                                        const QByteArray& remote)
{
    TcpSocket found;
    bool header = true;
    forEachLine(table, [&](const QByteArray& line) {
        if (header) {
            header = false;
            return true;
        }
        const QList<QByteArray> fields = line.simplified().split(' ');
        // sl local rem st queues tr:when retrnsmt uid timeout inode ...
        if (fields.size() < 10 || fields.at(1) != local || fields.at(2) != remote) {
            return true;
        }
        bool uidOk = false;
        bool inodeOk = false;
        TcpSocket entry;
        entry.uid = fields.at(7).toUInt(&uidOk);
        entry.inode = fields.at(9).toULongLong(&inodeOk);
        if (uidOk && inodeOk) {
            found = entry;
        }
        return false;
    });
    return found;
}
