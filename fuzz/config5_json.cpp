// "config5.json": the OpenVPN offers and shadowsocks entries. Every offer
// the reader hands out passed its checks: a port, TCP or UDP, key files that
// are plain names in the configuration directory; only the documented
// exceptions come out of it.

#include "config/configjson.h"
#include "support/serverfiles.h"

#include <QJsonArray>
#include <stdexcept>

namespace {

// Reads one arbitrary text with ConfigJson and passes what comes out to two range checks: first
// the defaults, then the lists of each country and city that Fuzz::citiesOf finds in the same
// text. The list getters run outside any try block, so an exception from one of them ends the run.
// The single-entry readers at the end take raw array elements and may refuse them with
// std::invalid_argument.
void checkOffers(const QList<OpenVpnConfigCipher>& offers)
{
    for (const OpenVpnConfigCipher& offer : offers) {
        FUZZ_CHECK(offer.getPort() >= 1 && offer.getPort() <= 65535, "offer port");
        FUZZ_CHECK(offer.getProtocol() == QLatin1String("TCP") || offer.getProtocol() == QLatin1String("UDP"),
                   "protocol " + offer.getProtocol().toStdString());
        // Unlike the offer port, 0 passes here; 65536 fails both.
        FUZZ_CHECK(offer.getStunnelPort() >= 0 && offer.getStunnelPort() <= 65535, "stunnel port");
        for (const QString& file : {offer.getTlsCrypt(), offer.getTlskey()})
            FUZZ_CHECK(file.isEmpty() || ConfigFileName::isPlainFileName(file), "key file " + file.toStdString());
    }
}

void checkShadowSocks(const QList<ShadowSocksConfig>& entries)
{
    for (const ShadowSocksConfig& entry : entries)
        FUZZ_CHECK(entry.serverPort >= 1 && entry.serverPort <= 65535, "shadowsocks port");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz::initApplication();
    const QByteArray json = Fuzz::bytes(data, size);
    const ConfigJson config(QJsonDocument::fromJson(json));
    checkOffers(config.getDefaultCiphers());
    checkShadowSocks(config.getDefaultShadowSocksConfigs());
    for (const auto& [country, city] : Fuzz::citiesOf(json)) {
        checkOffers(config.getCipherListFromJson(country, city));
        checkShadowSocks(config.getShadowSocksListConfigFromJson(country, city));
    }
    // Parsed a second time to reach the raw elements. A missing key or a value of another type
    // turns into an empty object or array, so the loops below then run zero times.
    const QJsonObject root = QJsonDocument::fromJson(json).object();
    for (const QJsonValue& offer : root.value(ConfigJson::JSON_DEFAULT).toObject().value(ConfigJson::JSON_SUPPORTED_CIPHERS).toArray()) {
        // One try for each element, so a refused offer does not keep the later ones from being
        // read.
        try {
            checkOffers({config.getCipherFromJson(offer)});
        } catch (const std::invalid_argument&) {
        }
    }
    for (const QJsonValue& entry : root.value(ConfigJson::JSON_DEFAULT).toObject().value(ConfigJson::JSON_SUPPORTED_SHADOWSOCKS_CONFIGS).toArray()) {
        try {
            checkShadowSocks({config.getShadowSocksConfigFromJson(entry)});
        } catch (const std::invalid_argument&) {
        }
    }
    return 0;
}
