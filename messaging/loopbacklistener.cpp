#include "loopbacklistener.h"

#include "platform/macos/tcpsocketlookup.h"

#include <QList>
#include <QNetworkInterface>

#include <algorithm>
#include <unistd.h>

#ifdef Q_OS_MACOS
#include <libproc.h>
#include <netinet/in.h>
#include <sys/proc_info.h>
#include <vector>
#endif

namespace {

void setListenerReason(QString* reason, const QString& text)
{
    if (reason) {
        *reason = text;
    }
}

QByteArray addressBytesOf(const QHostAddress& address)
{
    if (address.protocol() == QAbstractSocket::IPv4Protocol) {
        const quint32 value = address.toIPv4Address();
        const char bytes[4] = {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
        return QByteArray(bytes, 4);
    }
    const Q_IPV6ADDR value = address.toIPv6Address();
    return QByteArray(reinterpret_cast<const char*>(value.c), 16);
}

// The address as its own family gives it: an IPv4-mapped IPv6 address as
// IPv4, without a scope.
QHostAddress plain(const QHostAddress& address)
{
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    if (isV4) {
        return QHostAddress(v4);
    }
    QHostAddress copy(address);
    copy.setScopeId(QString());
    return copy;
}

QByteArray ipv4MappedBytesOf(const QByteArray& ipv4)
{
    return QByteArray(10, '\0') + QByteArray(2, char(0xff)) + ipv4;
}

} // namespace

bool LoopbackListener::isUnspecified(const QHostAddress& address)
{
    const QHostAddress own = plain(address);
    return own == QHostAddress(QHostAddress::AnyIPv4) || own == QHostAddress(QHostAddress::AnyIPv6);
}

QHostAddress LoopbackListener::reachedAddress(const QHostAddress& address)
{
    // Strict: an IPv4 address is not taken for ::.
    if (address == QHostAddress(QHostAddress::AnyIPv6)) {
        return QHostAddress(QHostAddress::LocalHostIPv6);
    }
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    if (isV4) {
        return v4 == 0 ? QHostAddress(QHostAddress::LocalHost) : QHostAddress(v4);
    }
    return address;
}

bool LoopbackListener::isOfThisMachine(const QHostAddress& address)
{
    const QHostAddress own = plain(address);
    if (own.isNull()) {
        return false;
    }
    if (own.isLoopback() || isUnspecified(own)) {
        return true;
    }
    const QList<QHostAddress> interfaces = QNetworkInterface::allAddresses();
    return std::any_of(interfaces.begin(), interfaces.end(),
                       [&own](const QHostAddress& candidate) { return plain(candidate) == own; });
}

#ifdef Q_OS_MACOS

namespace {

// Hands each TCP socket of this user's own processes, the only ones that
// can be looked into, to `take` until it returns false.
template <typename Take>
void eachOwnTcpSocket(Take take)
{
    const uid_t me = ::geteuid();
    const int count = ::proc_listpids(PROC_UID_ONLY, me, nullptr, 0);
    std::vector<pid_t> pids(count > 0 ? size_t(count) / sizeof(pid_t) + 64 : 0);
    const int bytes = pids.empty() ? 0 : ::proc_listpids(PROC_UID_ONLY, me, pids.data(), int(pids.size() * sizeof(pid_t)));
    for (int i = 0; i < bytes / int(sizeof(pid_t)); ++i) {
        const pid_t pid = pids[size_t(i)];
        if (pid <= 0) {
            continue;
        }
        const int size = ::proc_pidinfo(pid, PROC_PIDLISTFDS, 0, nullptr, 0);
        if (size <= 0) {
            continue;
        }
        std::vector<proc_fdinfo> fds(size_t(size) / sizeof(proc_fdinfo) + 16);
        const int filled = ::proc_pidinfo(pid, PROC_PIDLISTFDS, 0, fds.data(), int(fds.size() * sizeof(proc_fdinfo)));
        for (int j = 0; filled > 0 && j < filled / int(sizeof(proc_fdinfo)); ++j) {
            socket_fdinfo info = {};
            if (fds[size_t(j)].proc_fdtype != PROX_FDTYPE_SOCKET
                || ::proc_pidfdinfo(pid, fds[size_t(j)].proc_fd, PROC_PIDFDSOCKETINFO, &info, sizeof info) != sizeof info
                || info.psi.soi_kind != SOCKINFO_TCP) {
                continue;
            }
            if (!take(info.psi.soi_proto.pri_tcp)) {
                return;
            }
        }
    }
}

// The bytes of a socket's own (`local`) or far address: 4 or 16.
QByteArray addressBytesAt(const in_sockinfo& socket, bool local)
{
    const in4in6_addr& v4 = local ? socket.insi_laddr.ina_46 : socket.insi_faddr.ina_46;
    const in6_addr& v6 = local ? socket.insi_laddr.ina_6 : socket.insi_faddr.ina_6;
    return (socket.insi_vflag & INI_IPV4) ? QByteArray(reinterpret_cast<const char*>(&v4.i46a_addr4.s_addr), 4)
                                          : QByteArray(reinterpret_cast<const char*>(&v6), 16);
}

// The listener must be among this user's own sockets, and a listener held
// by anybody else is not.
bool listenersOfThisUser(const QHostAddress& address, quint16 port, QString* reason)
{
    const QByteArray own = addressBytesOf(address);
    const bool ipv4 = address.protocol() == QAbstractSocket::IPv4Protocol;
    bool found = false;
    eachOwnTcpSocket([&](const tcp_sockinfo& tcp) {
        const in_sockinfo& socket = tcp.tcpsi_ini;
        if (tcp.tcpsi_state != TSI_S_LISTEN || ntohs(uint16_t(socket.insi_lport)) != port) {
            return true;
        }
        const QByteArray local = addressBytesAt(socket, true);
        found = local == own || local == QByteArray(local.size(), '\0') || (ipv4 && local == ipv4MappedBytesOf(own));
        return !found;
    });
    if (!found) {
        setListenerReason(reason, QStringLiteral("no listener of this user on port %1").arg(port));
    }
    return found;
}

// The sockets of this user's processes with the given ends, each the
// peer's own end first: the sockets the list did not show.
void lookAmongOwnProcesses(const QList<TcpSocketLookup::Ends>& peerEnds, QList<LoopbackListener::Peer>& peers,
                           const QList<qsizetype>& open)
{
    const uint me = uint(::geteuid());
    // A dual-stack socket holds an IPv4 connection under the mapped ends.
    const auto sameAddress = [](const QByteArray& held, const QHostAddress& wanted) {
        const QByteArray bytes = addressBytesOf(wanted);
        return held == bytes || (bytes.size() == 4 && held == ipv4MappedBytesOf(bytes));
    };
    QList<qsizetype> left = open;
    eachOwnTcpSocket([&](const tcp_sockinfo& tcp) {
        const in_sockinfo& socket = tcp.tcpsi_ini;
        for (qsizetype k = left.size() - 1; k >= 0; --k) {
            const TcpSocketLookup::Ends& wanted = peerEnds.at(left.at(k));
            if (ntohs(uint16_t(socket.insi_lport)) == wanted.localPort
                && ntohs(uint16_t(socket.insi_fport)) == wanted.remotePort
                && sameAddress(addressBytesAt(socket, true), wanted.local)
                && sameAddress(addressBytesAt(socket, false), wanted.remote)) {
                peers[left.at(k)] = {LoopbackListener::Peer::OfThisUser, me};
                left.removeAt(k);
            }
        }
        return !left.isEmpty();
    });
}

} // namespace

QList<LoopbackListener::Peer> LoopbackListener::peersOf(const QList<TcpSocketLookup::Ends>& connections)
{
    // The peer's own end is our far end, and the other way round.
    QList<TcpSocketLookup::Ends> peerEnds;
    for (const TcpSocketLookup::Ends& connection : connections) {
        peerEnds.append(
            {plain(connection.remote), connection.remotePort, plain(connection.local), connection.localPort});
    }
    const uint me = uint(::geteuid());
    QList<Peer> peers(connections.size());
    // Every user may read the list, with each socket's owner; a list that
    // cannot be read, or does not show a socket, leaves this user's own
    // processes to be looked into.
    TcpSocketLookup lookup;
    const QList<std::optional<TcpSocketLookup::Socket>> listed = lookup.connections(peerEnds);
    QList<qsizetype> open;
    for (qsizetype i = 0; i < connections.size(); ++i) {
        const std::optional<TcpSocketLookup::Socket> socket = listed.value(i);
        if (socket && socket->exists) {
            peers[i] = {socket->uid == me ? Peer::OfThisUser : Peer::OfAnotherUser, socket->uid};
        } else {
            open.append(i);
        }
    }
    if (!open.isEmpty()) {
        lookAmongOwnProcesses(peerEnds, peers, open);
    }
    return peers;
}

#else

namespace {

bool listenersOfThisUser(const QHostAddress& address, quint16 port, QString* reason)
{
    const uint me = uint(::geteuid());
    const bool ipv4 = address.protocol() == QAbstractSocket::IPv4Protocol;
    const QByteArray own = addressBytesOf(address);
    const QByteArray any4(4, '\0');
    const QByteArray any6(16, '\0');
    int listeners = 0;
    TcpSocketLookup lookup;
    for (const bool ipv6 : {false, true}) {
        // An IPv6 listener beside an IPv4 one on the port can only be
        // IPv6-only (the two could not be bound otherwise).
        if ((!ipv4 && !ipv6) || (ipv4 && ipv6 && listeners > 0)) {
            continue;
        }
        // Only the listeners a connection there reaches: the kernel leaves
        // out the others, however many, before anything is counted.
        const QList<QByteArray> reaching = !ipv6 ? QList<QByteArray>{own, any4}
            : ipv4 ? QList<QByteArray>{any6, ipv4MappedBytesOf(own), ipv4MappedBytesOf(any4)}
                   : QList<QByteArray>{own, any6};
        QList<TcpSocketLookup::Listener> found;
        if (!lookup.listeners(ipv6, port, reaching, &found)) {
            setListenerReason(reason, QStringLiteral("the listeners on port %1 cannot be asked for").arg(port));
            return false;
        }
        for (const TcpSocketLookup::Listener& row : std::as_const(found)) {
            ++listeners;
            if (row.uid != me) {
                setListenerReason(reason, QStringLiteral("the listener on port %1 belongs to user %2, not to user %3")
                                              .arg(port)
                                              .arg(row.uid)
                                              .arg(me));
                return false;
            }
        }
    }
    if (listeners == 0) {
        setListenerReason(reason, QStringLiteral("nothing listens on port %1").arg(port));
        return false;
    }
    return true;
}

} // namespace

QList<LoopbackListener::Peer> LoopbackListener::peersOf(const QList<TcpSocketLookup::Ends>& connections)
{
    const uint me = uint(::geteuid());
    const auto mapped = [](const QHostAddress& address) {
        return QHostAddress(QStringLiteral("::ffff:") + address.toString());
    };
    TcpSocketLookup lookup;
    QList<Peer> peers;
    for (const TcpSocketLookup::Ends& connection : connections) {
        // The peer's own end is our far end, and the other way round.
        const QHostAddress ours = plain(connection.local);
        const QHostAddress theirs = plain(connection.remote);
        TcpSocketLookup::Socket socket;
        if (ours.protocol() == theirs.protocol()) {
            socket = lookup.connection(theirs, connection.remotePort, ours, connection.localPort);
        }
        // A dual-stack socket holds an IPv4 connection under the
        // IPv4-mapped ends.
        if (!socket.exists && theirs.protocol() == QAbstractSocket::IPv4Protocol
            && ours.protocol() == QAbstractSocket::IPv4Protocol) {
            socket = lookup.connection(mapped(theirs), connection.remotePort, mapped(ours), connection.localPort);
        }
        // A connection its listener has not taken in yet has its user
        // already.
        if (!socket.exists) {
            peers.append(Peer());
        } else {
            peers.append({socket.uid == me ? Peer::OfThisUser : Peer::OfAnotherUser, socket.uid});
        }
    }
    return peers;
}

#endif

bool LoopbackListener::belongsToThisUser(const QHostAddress& address, quint16 port, QString* reason)
{
    if (isUnspecified(address)) {
        setListenerReason(reason, QStringLiteral("the unspecified address reaches a listener of the system's choosing"));
        return false;
    }
    return listenersOfThisUser(plain(address), port, reason);
}

bool LoopbackListener::acceptedByThisUser(const QHostAddress& ourAddress, quint16 ourPort,
                                          const QHostAddress& peerAddress, quint16 peerPort, QString* reason)
{
    const Peer peer = peersOf({{ourAddress, ourPort, peerAddress, peerPort}}).constFirst();
    switch (peer.kind) {
    case Peer::OfThisUser:
        return true;
    case Peer::OfAnotherUser:
        setListenerReason(reason, QStringLiteral("the connection was accepted by user %1").arg(peer.uid));
        return false;
    case Peer::Missing:
        break;
    }
    setListenerReason(reason, QStringLiteral("no socket of this machine accepted the connection"));
    return false;
}
