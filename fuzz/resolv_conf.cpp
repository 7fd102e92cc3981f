// The resolver file: the addresses of its "nameserver " lines. None is
// null or 0.0.0.0, and reading a file of any size ends within the
// reader's line limit.

#include "platform/macos/resolvconf.h"
#include "support/appfuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString root = Fuzz::initApplication();
    const QString path = root + QStringLiteral("/resolv.conf");
    Fuzz::writeFile(path, Fuzz::bytes(data, size));
    ResolvConf resolvConf(path);
    for (const QHostAddress& address : resolvConf.getCurrentDNSAddresses()) {
        FUZZ_CHECK(!address.isNull(), "null name server");
        FUZZ_CHECK(address != QHostAddress(QHostAddress::AnyIPv4), "0.0.0.0 as a name server");
    }
    return 0;
}
