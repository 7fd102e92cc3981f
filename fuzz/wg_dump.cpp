// `wg show <interface> dump` and `wg show all dump`: tab-separated fields,
// an interface line, then one line per peer. Input: a byte that picks the
// form, then the dump. Records are no more than lines, peers only under an
// interface, networks with prefixes that fit their family.

#include "engines/wireguard/wireguardinterfaceinfo.h"
#include "engines/wireguard/wireguardparser.h"
#include "engines/wireguard/wireguardpeer.h"
#include "support/appfuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz::initApplication();
    Fuzz::Input input(data, size);
    const uint8_t mode = input.byte();
    const QByteArray dump = Fuzz::toBytes(input.rest());
    WireGuardParser parser;
    if (mode & 1)
        parser.parseShowAllDump(dump);
    else
        parser.parseShowInterfaceDump(QStringLiteral("utun705"), dump);
    qsizetype records = 0;
    for (const WireGuardInterfaceInfo* info : parser.interfaces()) {
        FUZZ_CHECK(info != nullptr, "a null interface");
        ++records;
        for (const WireGuardPeer* peer : info->peers()) {
            FUZZ_CHECK(peer != nullptr, "a null peer");
            for (const CidrAddress& network : peer->allowedIps()) {
                const int highest = network.address().protocol() == QAbstractSocket::IPv4Protocol ? 32 : 128;
                FUZZ_CHECK(network.prefixLength() >= 0 && network.prefixLength() <= highest, "allowed IP prefix");
            }
            ++records;
        }
    }
    FUZZ_CHECK(records <= dump.count('\n') + 1, "more records than lines");
    // A second parse replaces the first.
    parser.parseShowAllDump(QByteArray());
    FUZZ_CHECK(parser.interfaces().isEmpty(), "an empty dump leaves records");
    return 0;
}
