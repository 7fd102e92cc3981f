// The tool's ICMP reply decoder. Input: 8 bytes of the clock at receipt,
// then the datagram as the raw socket hands it over (IP header first). The
// decoder reads nothing beyond what arrived and answers only with its codes
// or a round trip.

#include "helper-tool/macosxlatencycheckimpl.h"
#include "support/fuzzcheck.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz::Input input(data, size);
    uint64_t clock = 0;
    for (int i = 0; i < 8; ++i)
        clock = clock << 8 | input.byte();
    const std::string packet = input.take(MacosxLatencyCheckImpl::ReceiveBufferSize);
    // Exactly as long as what arrived, so any read beyond it is caught.
    std::vector<unsigned char> buffer(packet.begin(), packet.end());
    sockaddr_in source = {};
    source.sin_family = AF_INET;
    std::string log;
    MacosxLatencyCheckImpl decoder;
    const int result = decoder.decode_reply_and_take_time(buffer.data(), int(buffer.size()), source,
                                                          double(clock % (uint64_t(1) << 53)), log);
    const size_t headerLength = buffer.empty() ? 0 : size_t(buffer[0] & 0x0f) * 4;
    if (buffer.size() < 20 || headerLength < 20 || headerLength + 8 > buffer.size()) {
        FUZZ_CHECK(result == -1, "a short datagram gave " + std::to_string(result));
        return 0;
    }
    const unsigned char type = buffer[headerLength];
    if (type == 11) {
        FUZZ_CHECK(result == -10, "time exceeded gave " + std::to_string(result));
    } else if (type != 0) {
        FUZZ_CHECK(result == -1, "type " + std::to_string(type) + " gave " + std::to_string(result));
    } else {
        uint16_t identifier;
        std::memcpy(&identifier, &buffer[headerLength + 4], 2);
        if (identifier != MacosxLatencyCheckImpl::ownIdentifier())
            FUZZ_CHECK(result == -2, "another's reply gave " + std::to_string(result));
        else if (headerLength + sizeof(ICMPHeader) > buffer.size())
            FUZZ_CHECK(result == -1, "a short reply gave " + std::to_string(result));
    }
    return 0;
}
