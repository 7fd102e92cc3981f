// "openconnect.json": servers, protocols and ports of each city.

#include "config/openconnectjson.h"
#include "support/serverfiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz::initApplication();
    const QByteArray json = Fuzz::bytes(data, size);
    const OpenConnectJson file(json);
    // The default port is any integer of the file (the tool refuses one out
    // of range); the cities' ports are ports.
    file.getOpenConnectDefaultPort();
    for (const auto& [country, city] : Fuzz::citiesOf(json)) {
        file.supportsOpenConnect(country, city);
        Fuzz::checkHosts(file.getServersByCountryCodeAndCity(country, city), "openconnect");
        Fuzz::checkPorts(file.getPortsByCountryCodeAndCity(country, city), "openconnect");
        file.getProtocolsByCountryCodeAndCity(country, city);
    }
    return 0;
}
