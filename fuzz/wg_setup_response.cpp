// The WireGuard setup API's answer. Any object gives a record or an error
// record, never an exception; a record without error has a mask for each
// route and only addresses in its DNS list. (Address parts and the port
// are taken as they come; the tool judges them where they are used.)

#include "engines/wireguard/wireguardsetupresponse.h"
#include "support/appfuzz.h"

#include <QJsonDocument>
#include <QJsonObject>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz::initApplication();
    const QJsonObject json = QJsonDocument::fromJson(Fuzz::bytes(data, size)).object();
    const WireGuardSetupResponse response = WireGuardSetupResponse::parseServerResponse(json);
    if (response.containsErrors())
        return 0;
    FUZZ_CHECK(response.getRouteAddress().size() == response.getRouteMask().size(), "routes and masks");
    FUZZ_CHECK(response.getError().isEmpty(), "an error text without an error");
    for (const QHostAddress& server : response.getDns())
        FUZZ_CHECK(!server.isNull(), "DNS server");
    return 0;
}
