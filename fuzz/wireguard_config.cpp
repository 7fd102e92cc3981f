// The user's WireGuard file. A file the reader accepts gives networks with
// prefixes that fit their family and addresses that are addresses, and
// reads the same again. (Its keys, host and port are judged again where
// they are used: a key line in lower case passes the presence test but is
// not read, and the endpoint's port is taken as written.)

#include "engines/wireguard/wireguardconfig.h"
#include "engines/wireguard/wireguardexception.h"
#include "support/appfuzz.h"


namespace {

bool prefixFits(const QHostAddress& address, int prefix)
{
    const int highest = address.protocol() == QAbstractSocket::IPv4Protocol ? 32 : 128;
    return prefix >= 0 && prefix <= highest;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz::initApplication();
    if (size > size_t(WireGuardConfig::CONFIG_FILE_MAX_SIZE) * 4)
        return 0;
    const QString text = QString::fromUtf8(Fuzz::bytes(data, size));
    WireGuardConfig config;
    if (!config.readConfiguration(text))
        return 0;
    if (!config.address.isNull())
        FUZZ_CHECK(prefixFits(config.address, config.addressPrefixLength), "address prefix");
    FUZZ_CHECK(config.allowedIps.size() == config.allowedIpsPrefixLengths.size(), "allowed IPs and prefixes");
    for (qsizetype i = 0; i < config.allowedIps.size(); ++i)
        FUZZ_CHECK(!config.allowedIps[i].isNull() && prefixFits(config.allowedIps[i], config.allowedIpsPrefixLengths[i]),
                   "allowed IP");
    for (const QHostAddress& server : config.dnsServers)
        FUZZ_CHECK(!server.isNull(), "DNS server");

    // Read again from its own text, the file gives the same values.
    try {
        const WireGuardConfig again(QStringLiteral("USA"), QStringLiteral("fuzz"), text);
        FUZZ_CHECK(again.privateKey == config.privateKey && again.endpointHost == config.endpointHost
                       && again.allowedIps == config.allowedIps && again.endpointPort == config.endpointPort,
                   "read twice, read differently");
    } catch (const WireGuardException&) {
        FUZZ_CHECK(false, "the text constructor refuses what the reader accepts");
    }
    return 0;
}
