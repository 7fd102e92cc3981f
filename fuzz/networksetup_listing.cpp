// networksetup's listings: the services (header line dropped, the "*" of a
// disabled service removed) and a service's DNS servers. The servers are
// saved and later set back as arguments of networksetup, so each must be
// one whole address with nothing around it; a service name is one line.

#include "platform/macos/networksetup.h"
#include "support/appfuzz.h"

#include <QHostAddress>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz::initApplication();
    const QByteArray output = Fuzz::bytes(data, size);

    for (const QString& service : NetworkSetup::servicesOfListing(output))
        FUZZ_CHECK(!service.contains(QLatin1Char('\n')) && !service.contains(QLatin1Char('\r')),
                   "service spans lines: " + service.toStdString());

    for (const QString& server : NetworkSetup::serversOfListing(output)) {
        const std::string what = server.toStdString();
        FUZZ_CHECK(!QHostAddress(server).isNull(), "not an address: " + what);
        for (const QChar c : server)
            FUZZ_CHECK(!c.isSpace() && c.isPrint(), "odd character in " + what);
    }
    return 0;
}
