// "wstunnel.json": the websocket tunnel's ports and the OpenVPN ports
// behind it, per city and for dedicated-IP sites.

#include "config/wstunneljson.h"
#include "support/serverfiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz::initApplication();
    const QByteArray json = Fuzz::bytes(data, size);
    const WsTunnelJson file(json);
    Fuzz::checkPorts(file.getDefaultPorts(), "wstunnel default");
    Fuzz::checkPorts(file.getDefaultRemoteOpenVpnPorts(), "wstunnel default remote");
    for (const auto& [country, city] : Fuzz::citiesOf(json)) {
        file.supportsWsTunnel(country, city);
        Fuzz::checkPorts(file.getPortsByCountryCodeAndCity(country, city), "wstunnel");
        Fuzz::checkPorts(file.getRemoteOpenVpnPortsByCountryCodeAndCity(country, city), "wstunnel remote");
    }
    return 0;
}
