// The reader of macOS's list of TCP sockets, on lists written here byte by
// byte at the places the kernel gives its fields: who owns the socket with
// a connection's two ends, and nothing taken from a list that does not read
// as expected. On this machine the same question goes to the kernel: the
// owners of both ends of a real connection.

#include "support/testsupport.h"

#include "platform/macos/tcpsocketlookup.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QtEndian>

#include <cstring>
#include <optional>
#include <unistd.h>

namespace {

// One socket of the list as the kernel writes it: its internet record, its
// socket record, two buffers, statistics and its TCP control block.
struct Group
{
    QHostAddress local;
    quint16 localPort = 0;
    QHostAddress remote;
    quint16 remotePort = 0;
    uint uid = 0;
    // Faults and variants.
    bool ipv4Record = true; // else an IPv6 record, with IPv4-mapped addresses for IPv4 ones
    quint64 socketsHandle = 0; // 0: the internet record's
    bool tcpControl = true;
    bool socketFirst = false;
    int socketLength = 112;
    int family = 2;
};

void put(QByteArray& bytes, int at, const void* value, int size)
{
    std::memcpy(bytes.data() + at, value, size_t(size));
}

template <typename T>
void put(QByteArray& bytes, int at, T value)
{
    put(bytes, at, &value, int(sizeof value));
}

QByteArray record(quint32 kind, int length)
{
    QByteArray bytes((length + 7) / 8 * 8, '\0');
    put(bytes, 0, quint32(length));
    put(bytes, 4, kind);
    return bytes;
}

void putAddress(QByteArray& bytes, int at, const QHostAddress& address, bool ipv4Record)
{
    bool isV4 = false;
    const quint32 v4 = qToBigEndian(address.toIPv4Address(&isV4));
    if (isV4 && ipv4Record) {
        put(bytes, at + 12, v4);
    } else if (isV4) {
        put(bytes, at + 10, quint16(0xffff));
        put(bytes, at + 12, v4);
    } else {
        const Q_IPV6ADDR v6 = address.toIPv6Address();
        put(bytes, at, v6.c, 16);
    }
}

QByteArray groupRecords(const Group& group, quint64 handle)
{
    QByteArray internet = record(0x10, 120);
    put(internet, 8, handle);
    put(internet, 16, qToBigEndian(group.remotePort));
    put(internet, 18, qToBigEndian(group.localPort));
    put(internet, 48, quint8(group.ipv4Record ? 0x1 : 0x2));
    putAddress(internet, 52, group.remote, group.ipv4Record);
    putAddress(internet, 68, group.local, group.ipv4Record);
    QByteArray socket = record(0x01, group.socketLength);
    if (group.socketLength >= 72) {
        put(socket, 8, handle ^ 0x5a5a);
        put(socket, 32, group.socketsHandle ? group.socketsHandle : handle);
        put(socket, 40, qint32(6));
        put(socket, 44, qint32(group.family));
        put(socket, 68, quint32(group.uid));
    }
    QByteArray rest = record(0x02, 32) + record(0x04, 32) + record(0x08, 164);
    if (group.tcpControl) {
        rest += record(0x20, 244);
    }
    return group.socketFirst ? socket + internet + rest : internet + socket + rest;
}

// The list's header, the groups, and the header again.
QByteArray pcbList(const QList<Group>& groups)
{
    QByteArray header(24, '\0');
    put(header, 0, quint32(24));
    put(header, 4, quint32(groups.size()));
    QByteArray list = header;
    quint64 handle = 0xffffff8012340000ULL;
    for (const Group& group : groups) {
        list += groupRecords(group, handle += 0x400);
    }
    return list + header;
}

Group loopback(quint16 localPort, quint16 remotePort, uint uid)
{
    Group group;
    group.local = group.remote = QHostAddress(QHostAddress::LocalHost);
    group.localPort = localPort;
    group.remotePort = remotePort;
    group.uid = uid;
    return group;
}

TcpSocketLookup::Ends endsOf(const Group& group)
{
    return {group.local, group.localPort, group.remote, group.remotePort};
}

} // namespace

class TestTcpSocketLookup : public QObject
{
    Q_OBJECT

private slots:
    // A list of three sockets and what is asked of it: the ends of the
    // first (the peer's socket of a connection to 127.0.0.1:7000), of the
    // connection's other side, and of a connection that is not there. The
    // owners found, -1 for none.
    void fromPcbList_data()
    {
        QTest::addColumn<QByteArray>("list");
        QTest::addColumn<QList<int>>("owners");
        const Group peer = loopback(50001, 7000, 501);
        const Group accepted = loopback(7000, 50001, 502);
        const Group other = loopback(50002, 7000, 0);
        QTest::newRow("IPv4 records") << pcbList({other, peer, accepted}) << QList<int>{501, 502, -1};
        Group mapped = peer;
        mapped.ipv4Record = false;
        QTest::newRow("IPv6 record with IPv4-mapped ends") << pcbList({mapped, accepted}) << QList<int>{501, 502, -1};
        Group ipv6 = peer;
        ipv6.local = ipv6.remote = QHostAddress(QHostAddress::LocalHostIPv6);
        ipv6.ipv4Record = false;
        ipv6.family = 30;
        QTest::newRow("IPv6 ends are not IPv4 ones") << pcbList({ipv6}) << QList<int>{-1, -1, -1};
        Group socketFirst = peer;
        socketFirst.socketFirst = true;
        QTest::newRow("socket record first") << pcbList({socketFirst}) << QList<int>{501, -1, -1};
        Group otherHandle = peer;
        otherHandle.socketsHandle = 0x1234;
        QTest::newRow("records of two sockets") << pcbList({otherHandle, accepted}) << QList<int>{-1, 502, -1};
        Group partial = peer;
        partial.tcpControl = false;
        QTest::newRow("a socket's group not whole") << pcbList({partial, accepted}) << QList<int>{-1, 502, -1};
        Group unknownFamily = peer;
        unknownFamily.family = 1;
        QTest::newRow("not an internet socket") << pcbList({unknownFamily}) << QList<int>{-1, -1, -1};
        // A shorter socket record than ours is laid out otherwise: nothing
        // is taken from such a list, also of the sockets before it.
        Group shortRecord = accepted;
        shortRecord.socketLength = 64;
        QTest::newRow("record shorter than read") << pcbList({peer, shortRecord}) << QList<int>{-1, -1, -1};
        const QByteArray whole = pcbList({peer, accepted});
        QTest::newRow("cut inside the second socket") << whole.left(whole.size() - 200) << QList<int>{501, -1, -1};
        QTest::newRow("header alone") << whole.left(24) << QList<int>{-1, -1, -1};
        QTest::newRow("empty") << QByteArray() << QList<int>{-1, -1, -1};
        QByteArray endless = whole;
        put(endless, 24, quint32(0x7ffffff0));
        QTest::newRow("record longer than the list") << endless << QList<int>{-1, -1, -1};
    }

    void fromPcbList()
    {
        QFETCH(QByteArray, list);
        QFETCH(QList<int>, owners);
        const QList<TcpSocketLookup::Ends> asked{endsOf(loopback(50001, 7000, 0)), endsOf(loopback(7000, 50001, 0)),
                                                 endsOf(loopback(50003, 7000, 0))};
        const QList<std::optional<TcpSocketLookup::Socket>> found = TcpSocketLookup::fromPcbList(list, asked);
        QCOMPARE(found.size(), asked.size());
        QList<int> seen;
        for (const std::optional<TcpSocketLookup::Socket>& socket : found) {
            seen.append(socket ? int(socket->uid) : -1);
            if (socket) {
                QVERIFY(socket->exists);
            }
        }
        QCOMPARE(seen, owners);
    }

    // This machine's kernel, at one look for a batch: both ends of a real
    // connection, this user's, and none for ends nobody has.
    void connectionsOfTheKernel()
    {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        QTcpSocket client;
        client.connectToHost(QHostAddress::LocalHost, server.serverPort());
        QVERIFY(client.waitForConnected(10000) && server.waitForNewConnection(10000));
        QTcpSocket* accepted = server.nextPendingConnection();
        const TcpSocketLookup::Ends ours{client.localAddress(), client.localPort(), client.peerAddress(),
                                         client.peerPort()};
        const TcpSocketLookup::Ends theirs{accepted->localAddress(), accepted->localPort(), accepted->peerAddress(),
                                           accepted->peerPort()};
        TcpSocketLookup::Ends nobodys = ours;
        nobodys.remotePort = quint16(ours.remotePort + 1);
        TcpSocketLookup lookup;
        const QList<std::optional<TcpSocketLookup::Socket>> found = lookup.connections({ours, theirs, nobodys});
        QCOMPARE(found.size(), 3);
        for (int i : {0, 1}) {
            QVERIFY(found[i] && found[i]->exists);
            QCOMPARE(found[i]->uid, uint(::geteuid()));
            QVERIFY(found[i]->inode != 0);
        }
        QVERIFY(found[2] && !found[2]->exists);
    }
};

HALVOREN_TEST_MAIN(TestTcpSocketLookup)
#include "tst_tcpsocketlookup.moc"
