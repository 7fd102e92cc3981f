// macOS's list of TCP sockets, as the engine listener reads it for the
// owners of its peers' sockets. The reader follows no length outside the
// list, answers for each asked connection in its place, and a socket it
// finds is one whose two ends the list holds.

#include "platform/macos/tcpsocketlookup.h"
#include "support/appfuzz.h"

#include <QHostAddress>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz::initApplication();
    // Exactly as long as the input, so any read beyond it is caught.
    const QByteArray list(reinterpret_cast<const char*>(data), qsizetype(size));
    // The seeds' connections, both families and the IPv4-mapped form.
    static const QList<TcpSocketLookup::Ends> ends = {
        {QHostAddress(QHostAddress::LocalHost), 50000, QHostAddress(QHostAddress::LocalHost), 1194},
        {QHostAddress(QHostAddress::LocalHost), 1194, QHostAddress(QHostAddress::LocalHost), 50000},
        {QHostAddress(QHostAddress::LocalHostIPv6), 50001, QHostAddress(QHostAddress::LocalHostIPv6), 1194},
        {QHostAddress(QStringLiteral("::ffff:127.0.0.1")), 50000, QHostAddress(QHostAddress::LocalHost), 1194},
    };
    const auto found = TcpSocketLookup::fromPcbList(list, ends);
    FUZZ_CHECK(found.size() == ends.size(), "an answer for each connection asked");
    for (const auto& socket : found) {
        FUZZ_CHECK(!socket || socket->exists, "a socket found that does not exist");
        FUZZ_CHECK(!socket || socket->inode == 0, "an inode from a list that has none");
    }
    return 0;
}
