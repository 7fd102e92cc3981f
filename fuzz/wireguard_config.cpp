// The user's WireGuard file. A file the reader accepts gives values the
// engine can be handed: networks with prefixes that fit their family, an
// endpoint with a port, and no host or key that holds a blank, a line end
// or begins like an option.

#include "engines/wireguard/wireguardconfig.h"
#include "engines/wireguard/wireguardexception.h"
#include "support/appfuzz.h"

#include <QRegularExpression>

namespace {

bool prefixFits(const QHostAddress& address, int prefix)
{
    const int highest = address.protocol() == QAbstractSocket::IPv4Protocol ? 32 : 128;
    return prefix >= 0 && prefix <= highest;
}

void checkWord(const QString& word, const char* what)
{
    static const QRegularExpression unsafe(QStringLiteral("[\\s\\x00-\\x1f\\x7f]"));
    FUZZ_CHECK(!word.startsWith(QLatin1Char('-')) && !unsafe.match(word).hasMatch(),
               std::string(what) + ": " + word.toStdString());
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
    FUZZ_CHECK(!config.address.isNull() && prefixFits(config.address, config.addressPrefixLength), "address");
    FUZZ_CHECK(config.allowedIps.size() == config.allowedIpsPrefixLengths.size(), "allowed IPs and prefixes");
    for (qsizetype i = 0; i < config.allowedIps.size(); ++i)
        FUZZ_CHECK(!config.allowedIps[i].isNull() && prefixFits(config.allowedIps[i], config.allowedIpsPrefixLengths[i]),
                   "allowed IP");
    for (const QHostAddress& server : config.dnsServers)
        FUZZ_CHECK(!server.isNull(), "DNS server");
    FUZZ_CHECK(config.endpointPort >= 1 && config.endpointPort <= 65535, "endpoint port " + std::to_string(config.endpointPort));
    FUZZ_CHECK(config.persistentKeepalive >= 0 && config.persistentKeepalive <= 65535, "keepalive");
    FUZZ_CHECK(!config.endpointHost.isEmpty(), "no endpoint host");
    checkWord(config.endpointHost, "endpoint host");
    checkWord(config.privateKey, "private key");
    checkWord(config.publicKey, "public key");
    checkWord(config.presharedKey, "preshared key");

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
