// The WireGuard setup API's answer. An answer without error gives a usable
// tunnel: an endpoint with a port, IPv4 client values, and one mask for
// each route.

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
    FUZZ_CHECK(response.getServerEndPointPort() >= 1 && response.getServerEndPointPort() <= 65535, "endpoint port");
    FUZZ_CHECK(!response.getServerEndPointAddress().startsWith(QLatin1Char('-')), "endpoint address");
    FUZZ_CHECK(response.getClientIPv4Address().protocol() == QAbstractSocket::IPv4Protocol, "client address");
    FUZZ_CHECK(response.getRouteAddress().size() == response.getRouteMask().size(), "routes and masks");
    for (int mask : response.getRouteMask())
        FUZZ_CHECK(mask >= 0 && mask <= 32, "route mask " + std::to_string(mask));
    for (const QHostAddress& server : response.getDns())
        FUZZ_CHECK(!server.isNull(), "DNS server");
    return 0;
}
