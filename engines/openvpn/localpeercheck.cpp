#include "localpeercheck.h"

#include "platform/macos/tcpsocketlookup.h"

#include <QAbstractSocket>
#include <QHostAddress>

#include <algorithm>
#include <cstring>
#include <optional>
#include <unistd.h>
#include <vector>

#ifdef Q_OS_MACOS
#include <libproc.h>
#include <netinet/in.h>
#include <sys/proc_info.h>
#else
#include <cerrno>
#include <dirent.h>
#endif

namespace {

using Judgement = LocalPeerCheck::Judgement;
using Verdict = LocalPeerCheck::Verdict;
// Each connection's peer socket, by the connection's place; empty where it
// is not known.
using Peers = QList<std::optional<TcpSocketLookup::Socket>>;

// What can be told of a connection without looking at the peer: empty when
// the peer is to be looked for.
QString beforeLooking(const QAbstractSocket& connection)
{
    const QHostAddress peerAddress = connection.peerAddress();
    if (connection.state() != QAbstractSocket::ConnectedState || peerAddress.isNull()) {
        return QStringLiteral("the connection is already closed");
    }
    if (!peerAddress.isLoopback()) {
        return QStringLiteral("the peer %1 is not on this machine").arg(peerAddress.toString());
    }
    return QString();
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

// The peers' sockets, seen from the peer, have our ends swapped: one pass
// over the process's sockets looks for all of them.
void judgeByProcess(qint64 pid, const QList<const QAbstractSocket*>& connections, QList<Judgement>& judgements,
                    const QList<qsizetype>& open, const Peers&)
{
    // Another user's process, and every process that acts as root, may be
    // looked into by root alone.
    const int bytes = proc_pidinfo(int(pid), PROC_PIDLISTFDS, 0, nullptr, 0);
    std::vector<proc_fdinfo> fds(bytes > 0 ? size_t(bytes) / sizeof(proc_fdinfo) + 16 : 0);
    const int filled
        = fds.empty() ? 0 : proc_pidinfo(int(pid), PROC_PIDLISTFDS, 0, fds.data(), int(fds.size() * sizeof(proc_fdinfo)));
    if (filled <= 0) {
        for (qsizetype i : open) {
            judgements[i] = {Verdict::AskTheTool, QStringLiteral("cannot list the descriptors of process %1").arg(pid)};
        }
        return;
    }
    for (qsizetype i : open) {
        judgements[i] = {Verdict::NotHeld, QStringLiteral("the peer is not process %1").arg(pid)};
    }
    for (size_t f = 0; f < size_t(filled) / sizeof(proc_fdinfo); ++f) {
        socket_fdinfo info = {};
        if (fds[f].proc_fdtype != PROX_FDTYPE_SOCKET
            || proc_pidfdinfo(int(pid), fds[f].proc_fd, PROC_PIDFDSOCKETINFO, &info, sizeof info) != sizeof info
            || info.psi.soi_kind != SOCKINFO_TCP) {
            continue;
        }
        for (qsizetype i : open) {
            const QAbstractSocket& connection = *connections.at(i);
            if (sameEndpoint(info.psi.soi_proto.pri_tcp.tcpsi_ini, connection.peerAddress(), connection.peerPort(),
                             connection.localAddress(), connection.localPort())) {
                judgements[i] = {Verdict::Held, QString()};
            }
        }
    }
}

#else

// The sockets among the process's descriptors, sorted; false when they
// cannot be read, with the reason.
bool socketsOf(qint64 pid, std::vector<quint64>& inodes, QString& reason)
{
    const QByteArray directory = "/proc/" + QByteArray::number(pid) + "/fd";
    DIR* fds = ::opendir(directory.constData());
    if (!fds) {
        reason = QStringLiteral("cannot read the descriptors of process %1: %2")
                     .arg(pid)
                     .arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    static const QByteArray prefix = "socket:[";
    while (const dirent* entry = ::readdir(fds)) {
        if (entry->d_name[0] == '.') {
            continue;
        }
        char target[64];
        const ssize_t length = ::readlinkat(::dirfd(fds), entry->d_name, target, sizeof target);
        const QByteArray text(target, length > 0 ? qsizetype(length) : 0);
        if (text.startsWith(prefix) && text.endsWith(']')) {
            bool ok = false;
            const quint64 inode = text.mid(prefix.size(), text.size() - prefix.size() - 1).toULongLong(&ok);
            if (ok && inode != 0) {
                inodes.push_back(inode);
            }
        }
    }
    ::closedir(fds);
    std::sort(inodes.begin(), inodes.end());
    return true;
}

// The peers' sockets among the process's descriptors, read once for all
// of them.
void judgeByProcess(qint64 pid, const QList<const QAbstractSocket*>&, QList<Judgement>& judgements,
                    const QList<qsizetype>& open, const Peers& peers)
{
    QList<qsizetype> wanted;
    for (qsizetype i : open) {
        if (!peers.at(i) || peers.at(i)->inode == 0) {
            judgements[i] = {Verdict::NotHeld, QStringLiteral("no local socket is the peer")};
        } else {
            wanted.append(i);
        }
    }
    if (wanted.isEmpty()) {
        return;
    }
    std::vector<quint64> own;
    QString reason;
    const bool readable = socketsOf(pid, own, reason);
    for (qsizetype i : std::as_const(wanted)) {
        if (!readable) {
            judgements[i] = {Verdict::AskTheTool, reason};
        } else if (std::binary_search(own.begin(), own.end(), peers.at(i)->inode)) {
            judgements[i] = {Verdict::Held, QString()};
        } else {
            judgements[i] = {Verdict::NotHeld, QStringLiteral("the peer is not process %1").arg(pid)};
        }
    }
}

#endif

} // namespace

QList<LocalPeerCheck::Judgement> LocalPeerCheck::check(const QList<const QAbstractSocket*>& connections, qint64 pid)
{
    QList<Judgement> judgements(connections.size());
    QList<qsizetype> open;
    for (qsizetype i = 0; i < connections.size(); ++i) {
        const QString why = pid <= 0 ? QStringLiteral("no process to expect") : beforeLooking(*connections.at(i));
        if (why.isEmpty()) {
            open.append(i);
        } else {
            judgements[i] = {Verdict::NotHeld, why};
        }
    }
    if (open.isEmpty()) {
        return judgements;
    }
    // Each peer's socket by its two ends (the peer's own end is our far
    // end), at one look for all of them.
    QList<TcpSocketLookup::Ends> ends;
    for (qsizetype i : std::as_const(open)) {
        const QAbstractSocket& connection = *connections.at(i);
        ends.append({connection.peerAddress(), connection.peerPort(), connection.localAddress(), connection.localPort()});
    }
    TcpSocketLookup lookup;
    const Peers found = lookup.connections(ends);
    Peers peers(connections.size());
    QList<qsizetype> candidates;
    for (qsizetype k = 0; k < open.size(); ++k) {
        const qsizetype i = open.at(k);
        peers[i] = found.value(k);
        if (peers.at(i) && !peers.at(i)->exists) {
            judgements[i] = {Verdict::NotHeld, QStringLiteral("no local socket is the peer")};
        } else if (peers.at(i) && peers.at(i)->uid != uint(::geteuid()) && peers.at(i)->uid != 0) {
            // A socket belongs to the user its maker acted as: the engines
            // we start act as root or, started directly, as this user. The
            // owner alone never admits a peer (every user's engine acts as
            // root); it only spares the helper tool the question for a peer
            // that cannot be ours.
            judgements[i] = {Verdict::NotHeld, QStringLiteral("the peer belongs to user %1").arg(peers.at(i)->uid)};
        } else {
            // Ours or root's, or not known: the process decides.
            candidates.append(i);
        }
    }
    if (!candidates.isEmpty()) {
        judgeByProcess(pid, connections, judgements, candidates, peers);
    }
    return judgements;
}

LocalPeerCheck::Judgement LocalPeerCheck::check(const QAbstractSocket& connection, qint64 pid)
{
    return check(QList<const QAbstractSocket*>{&connection}, pid).constFirst();
}

QStringList LocalPeerCheck::toolArguments(const QList<const QAbstractSocket*>& connections, qint64 pid)
{
    QStringList arguments{QStringLiteral("CheckEnginePeer"), QString::number(pid)};
    for (const QAbstractSocket* connection : connections) {
        arguments << connection->peerAddress().toString() << QString::number(connection->peerPort())
                  << connection->localAddress().toString() << QString::number(connection->localPort());
    }
    return arguments;
}
