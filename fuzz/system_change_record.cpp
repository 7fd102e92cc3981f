// The record of the system changes a run has not put back, as the clean-up
// run reads it. Any text gives a record or none, never an exception; what
// it accepts holds only entries of their form, and writing it gives a text
// that reads back the same.

#include "platform/macos/systemchangerecord.h"
#include "support/appfuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz::initApplication();
    bool ok = false;
    const SystemChangeRecord record = SystemChangeRecord::fromJson(Fuzz::bytes(data, size), &ok);
    if (!ok) {
        FUZZ_CHECK(record.isEmpty(), "a refused record lists something");
        return 0;
    }
    FUZZ_CHECK(record.hostRoutes().size() <= SystemChangeRecord::MAX_HOST_ROUTES, "host routes");
    FUZZ_CHECK(record.dnsStages().size() <= SystemChangeRecord::MAX_NAMES, "DNS stages");
    FUZZ_CHECK(record.interfaces().size() <= SystemChangeRecord::MAX_NAMES, "interfaces");
    for (const QHostAddress& host : record.hostRoutes())
        FUZZ_CHECK(host.protocol() == QAbstractSocket::IPv4Protocol, "host route");
    bool again = false;
    const SystemChangeRecord reread = SystemChangeRecord::fromJson(record.toJson(), &again);
    FUZZ_CHECK(again, "a written record reads back");
    FUZZ_CHECK(reread.toJson() == record.toJson(), "written and read back");
    return 0;
}
