// "wireguard.json": servers and ports of each city.

#include "config/wireguardjson.h"
#include "support/serverfiles.h"

// Looks up each city the file lists, and the extra pairs from citiesOf(), and checks the hosts and
// ports returned.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz::initApplication();
    const QByteArray json = Fuzz::bytes(data, size);
    const WireGuardJson file(json);
    for (const auto& [country, city] : Fuzz::citiesOf(json)) {
        // The answer is dropped; the call only has to return.
        file.supportsWireGuard(country, city);
        Fuzz::checkHosts(file.getServersByCountryCodeAndCity(country, city), "wireguard");
        Fuzz::checkPorts(file.getPortsByCountryCodeAndCity(country, city), "wireguard");
    }
    return 0;
}
