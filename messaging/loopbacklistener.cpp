#include "loopbacklistener.h"

#include <QFile>
#include <QNetworkInterface>
#include <QList>

#include <algorithm>
#include <cstring>
#include <unistd.h>

#ifdef Q_OS_MACOS
#include <libproc.h>
#include <netinet/in.h>
#include <sys/proc_info.h>
#include <vector>
#endif

namespace {

constexpr qint64 LONGEST_TABLE_LINE = 512;

void setListenerReason(QString* reason, const QString& text)
{
    if (reason) {
        *reason = text;
    }
}

// The kernel prints each 32-bit word of an address as the number it holds
// in memory: storing the number again gives back the bytes.
bool parseTcpTableAddress(const QByteArray& text, QByteArray* bytes)
{
    if (text.size() != 8 && text.size() != 32) {
        return false;
    }
    bytes->clear();
    for (qsizetype word = 0; word < text.size(); word += 8) {
        bool ok = false;
        const quint32 value = text.mid(word, 8).toUInt(&ok, 16);
        if (!ok) {
            return false;
        }
        char stored[4];
        std::memcpy(stored, &value, 4);
        bytes->append(stored, 4);
    }
    return true;
}

bool parseTcpTableEndpoint(const QByteArray& text, QByteArray* address, quint16* port)
{
    const QList<QByteArray> parts = text.split(':');
    bool ok = false;
    const uint value = parts.value(1).toUInt(&ok, 16);
    if (parts.size() != 2 || !ok || value > 0xffff || !parseTcpTableAddress(parts.at(0), address)) {
        return false;
    }
    *port = quint16(value);
    return true;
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

#ifndef Q_OS_MACOS
QList<LoopbackListener::Row> kernelTcpRows(bool ipv6)
{
    QFile table(ipv6 ? QStringLiteral("/proc/self/net/tcp6") : QStringLiteral("/proc/self/net/tcp"));
    if (!table.open(QIODevice::ReadOnly)) {
        return {};
    }
    return LoopbackListener::readTable(table);
}
#endif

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

QList<LoopbackListener::Row> LoopbackListener::readTable(QIODevice& table)
{
    QList<Row> rows;
    bool header = true;
    bool startsLine = true;
    // The kernel's files have no size: read until a read gives nothing.
    for (QByteArray line = table.readLine(LONGEST_TABLE_LINE); !line.isEmpty();
         line = table.readLine(LONGEST_TABLE_LINE)) {
        const bool cut = !line.endsWith('\n') && line.size() >= LONGEST_TABLE_LINE - 1;
        const bool skip = !startsLine || cut || header;
        startsLine = !cut;
        if (skip) {
            header = header && cut;
            continue;
        }
        // sl local rem st queues tr:when retrnsmt uid timeout inode ...
        const QList<QByteArray> fields = line.simplified().split(' ');
        Row row;
        bool stateOk = false;
        bool uidOk = false;
        row.state = fields.value(3).toInt(&stateOk, 16);
        row.uid = fields.value(7).toUInt(&uidOk);
        if (fields.size() >= 8 && stateOk && uidOk && parseTcpTableEndpoint(fields.at(1), &row.localAddress, &row.localPort)
            && parseTcpTableEndpoint(fields.at(2), &row.remoteAddress, &row.remotePort)) {
            rows.append(row);
        }
    }
    return rows;
}

#ifdef Q_OS_MACOS

namespace {

// Only this user's own processes can be looked into: the listener must be
// among their sockets, and a listener held by anybody else is not.
bool listenersOfThisUser(const QHostAddress& address, quint16 port, QString* reason)
{
    const uid_t me = ::geteuid();
    const int count = ::proc_listpids(PROC_UID_ONLY, me, nullptr, 0);
    std::vector<pid_t> pids(count > 0 ? size_t(count) / sizeof(pid_t) + 64 : 0);
    const int bytes = pids.empty() ? 0 : ::proc_listpids(PROC_UID_ONLY, me, pids.data(), int(pids.size() * sizeof(pid_t)));
    const QByteArray own = addressBytesOf(address);
    const bool ipv4 = address.protocol() == QAbstractSocket::IPv4Protocol;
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
            if (fds[size_t(j)].proc_fdtype != PROX_FDTYPE_SOCKET) {
                continue;
            }
            socket_fdinfo info = {};
            if (::proc_pidfdinfo(pid, fds[size_t(j)].proc_fd, PROC_PIDFDSOCKETINFO, &info, sizeof info) != sizeof info
                || info.psi.soi_kind != SOCKINFO_TCP || info.psi.soi_proto.pri_tcp.tcpsi_state != TSI_S_LISTEN) {
                continue;
            }
            const in_sockinfo& socket = info.psi.soi_proto.pri_tcp.tcpsi_ini;
            if (ntohs(uint16_t(socket.insi_lport)) != port) {
                continue;
            }
            const QByteArray local = (socket.insi_vflag & INI_IPV4)
                ? QByteArray(reinterpret_cast<const char*>(&socket.insi_laddr.ina_46.i46a_addr4.s_addr), 4)
                : QByteArray(reinterpret_cast<const char*>(&socket.insi_laddr.ina_6), 16);
            if (local == own || local == QByteArray(local.size(), '\0')
                || (ipv4 && local == ipv4MappedBytesOf(own))) {
                return true;
            }
        }
    }
    setListenerReason(reason, QStringLiteral("no listener of this user on port %1").arg(port));
    return false;
}

} // namespace

// The accepting socket of another user cannot be seen here; the check
// before the connection stands.
bool LoopbackListener::acceptedByThisUser(const QHostAddress&, quint16, const QHostAddress&, quint16, QString*)
{
    return true;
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
    for (const bool ipv6 : {false, true}) {
        // An IPv6 listener beside an IPv4 one on the port can only be
        // IPv6-only (the two could not be bound otherwise), and each table
        // costs the kernel a walk of all its sockets.
        if ((!ipv4 && !ipv6) || (ipv4 && ipv6 && listeners > 0)) {
            continue;
        }
        for (const LoopbackListener::Row& row : kernelTcpRows(ipv6)) {
            if (row.state != LoopbackListener::STATE_LISTEN || row.localPort != port) {
                continue;
            }
            const bool reaches = ipv6 ? (row.localAddress == any6 || row.localAddress == own
                                         || (ipv4
                                             && (row.localAddress == ipv4MappedBytesOf(own)
                                                 || row.localAddress == ipv4MappedBytesOf(any4))))
                                      : (row.localAddress == own || row.localAddress == any4);
            if (!reaches) {
                continue;
            }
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

bool LoopbackListener::acceptedByThisUser(const QHostAddress& ourAddress, quint16 ourPort,
                                          const QHostAddress& peerAddress, quint16 peerPort, QString* reason)
{
    const bool ipv4 = peerAddress.protocol() == QAbstractSocket::IPv4Protocol;
    // The accepting socket's own end is our far end, and the other way round.
    const QByteArray local = addressBytesOf(peerAddress);
    const QByteArray remote = addressBytesOf(ourAddress);
    for (const bool ipv6 : {false, true}) {
        if (!ipv4 && !ipv6) {
            continue;
        }
        // A dual-stack listener takes an IPv4 connection on a socket of its
        // own family, filed with the IPv6 ones under the mapped ends.
        const bool mapped = ipv4 && ipv6;
        const QByteArray accepting = mapped ? ipv4MappedBytesOf(local) : local;
        const QByteArray connecting = mapped ? ipv4MappedBytesOf(remote) : remote;
        for (const Row& row : kernelTcpRows(ipv6)) {
            if (row.localPort == peerPort && row.remotePort == ourPort && row.localAddress == accepting
                && row.remoteAddress == connecting) {
                if (row.uid == uint(::geteuid())) {
                    return true;
                }
                setListenerReason(reason, QStringLiteral("the connection was accepted by user %1").arg(row.uid));
                return false;
            }
        }
    }
    setListenerReason(reason, QStringLiteral("no socket of this machine accepted the connection"));
    return false;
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
