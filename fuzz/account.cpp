// The account service's body: dedicated IPs, the security token and the
// next due date. Entries of one address merge into one; each address
// becomes at most one stored dedicated-IP site, and no other is read back.

#include "config/backendsettings.h"
#include "config/halvorenserversite.h"
#include "support/appfuzz.h"
#include "web/dedicatedip.h"
#include "web/halvorenapiclient.h"
#include "web/halvorenapiexception.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz::initApplication();
    QJsonObject json = QJsonDocument::fromJson(Fuzz::bytes(data, size)).object();
    QList<DedicatedIp> ips;
    try {
        ips = HalvorenAPIClient::parseDedicatedIpsFromJson(json);
    } catch (const HalvorenApiException&) {
        FUZZ_CHECK(!json.contains(HalvorenAPIClient::IPS_KEY), "refused with ips");
    }
    QSet<QString> addresses;
    for (const DedicatedIp& ip : ips) {
        FUZZ_CHECK(!addresses.contains(ip.getDedicated()), "an address twice");
        addresses.insert(ip.getDedicated());
        FUZZ_CHECK(ip.getPort() >= 0 && ip.getPort() <= 65535, "port");
        FUZZ_CHECK(ip.getWireGuardPort() >= 0 && ip.getWireGuardPort() <= 65535, "WireGuard port");
        ip.getHalvorenServerSite();
    }

    // Stored sites are read back only while a configuration is installed.
    static const QDir configs = Fuzz::freshConfigDirectory();
    // The store is slow; a body that names nothing to store is done.
    if (ips.isEmpty() && !json.contains(HalvorenAPIClient::SECURITY_TOKEN_KEY)
        && !json.contains(HalvorenAPIClient::NEXT_DUE_DATE_KEY))
        return 0;
    BackendSettings settings;
    settings.setServerSitesWithDedicatedIp({});
    if (HalvorenAPIClient::parseJsonForIps(json)) {
        const QList<HalvorenServerSite> stored = BackendSettings().serverSitesWithDedicatedIp();
        QSet<QString> storedAddresses;
        for (const HalvorenServerSite& site : stored)
            storedAddresses.insert(site.dedicatedIp());
        // An entry that makes no site is left out on reading.
        FUZZ_CHECK(storedAddresses.size() == stored.size() && addresses.contains(storedAddresses),
                   "stored other addresses than read");
    }
    HalvorenAPIClient::parseJsonForSecurityToken(json);
    HalvorenAPIClient::parseJsonForNextDueDate(json);
    return 0;
}
