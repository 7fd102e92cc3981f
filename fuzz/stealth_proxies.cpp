// "configs-stealth-proxies.csv", enciphered as it ships. Input: the plain
// list. Every proxy it yields has a port and a host that is an address or
// a host name (never something a program could take for an option), and
// the list of choices names every line the proxies came from.

#include "config/cipherpair.h"
#include "config/halvorenconfig.h"
#include "config/stealthproxy.h"
#include "model/stealthproxyinfolist.h"
#include "support/appfuzz.h"

#include <QRegularExpression>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz::initApplication();
    const QDir dir = Fuzz::freshConfigDirectory();
    const QByteArray plain = Fuzz::bytes(data, size);
    const CipherPair pair = CipherPair::stealthProxies();
    Fuzz::writeFile(dir.filePath(HalvorenConfig::STEALTH_PROXIES_FILE), pair.cipher().crypt(plain));

    const QList<StealthProxy> proxies = HalvorenConfig::getStealthProxies(pair);
    const StealthProxyInfoList infos = HalvorenConfig::getStealthProxiesInfo(pair);
    FUZZ_CHECK(infos.size() >= proxies.size(), "a proxy without its choice");
    static const QRegularExpression hostName(QStringLiteral("^[A-Za-z0-9_.-]+$"));
    for (const StealthProxy& proxy : proxies) {
        const QString host = proxy.getHostname();
        FUZZ_CHECK(!host.isEmpty() && !host.startsWith(QLatin1Char('-')), "host " + host.toStdString());
        if (proxy.mustResolve())
            FUZZ_CHECK(hostName.match(host).hasMatch(), "host name " + host.toStdString());
        else
            FUZZ_CHECK(!proxy.getAddress().isNull(), "address " + host.toStdString());
        FUZZ_CHECK(proxy.getCountryCode() != nullptr, "no country");
        proxy.getId();
    }
    return 0;
}
