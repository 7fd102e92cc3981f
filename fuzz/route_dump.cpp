// The kernel's route dump (routing messages one after another). The reader
// follows no length outside the dump and yields valid IPv4 routes only.

#include "platform/macos/route4entry.h"
#include "platform/macos/routingtableipv4.h"
#include "support/appfuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz::initApplication();
    // Exactly as long as the input, so any read beyond it is caught.
    const QByteArray dump = QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
    const QList<Route4Entry> routes = RoutingTableIPv4::parseRouteDump(dump);
    for (const Route4Entry& route : routes) {
        FUZZ_CHECK(route.isValid(), "an invalid route");
        route.toString();
    }
    return 0;
}
