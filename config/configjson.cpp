/*
 * Turns the OpenVPN and shadowsocks offers in the configuration's JSON into typed lists. Both
 * constructors only fill the root object; the list getters then look up a site by country code and
 * city, and use the lists under "default" when the site has none of its own. Each entry passes
 * through a converter that throws std::invalid_argument for a bad one, and the list reader around
 * it logs that entry, drops it and goes on. Results are not cached, so each call converts the
 * entries anew.
 */
#include "configjson.h"

#include "config/configfilename.h"
#include "config/serverfilejson.h"

#include <QDebug>

#include <stdexcept>

const QString ConfigJson::CONFIG_FILE = QStringLiteral("config5.json");

const QString ConfigJson::JSON_DEFAULT = QStringLiteral("default");
const QString ConfigJson::JSON_SERVER_SITES = QStringLiteral("serverSites");
const QString ConfigJson::JSON_SUPPORTED_CIPHERS = QStringLiteral("supportedCiphers");
// Spelt as the service writes it.
const QString ConfigJson::JSON_SUPPORTED_SHADOWSOCKS_CONFIGS = QStringLiteral("supportedShadowShocksConfigs");

const QString ConfigJson::JSON_CIPHER = QStringLiteral("cipher");
const QString ConfigJson::JSON_CIPHERS = QStringLiteral("ciphers");
const QString ConfigJson::JSON_PROTOCOL = QStringLiteral("protocol");
const QString ConfigJson::JSON_PORT = QStringLiteral("port");
const QString ConfigJson::JSON_AUTH = QStringLiteral("auth");
const QString ConfigJson::JSON_TLSCRYPT = QStringLiteral("tlscrypt");
const QString ConfigJson::JSON_TLSKEY = QStringLiteral("tlskey");
// Same text as JSON_DEFAULT in another place: that one names an object at the root, this one a
// boolean inside a single cipher offer.
const QString ConfigJson::JSON_IS_DEFAULT = QStringLiteral("default");
const QString ConfigJson::JSON_SCRAMBLE_METHOD = QStringLiteral("scrambleMethod");
const QString ConfigJson::JSON_SCRAMBLE_MASK = QStringLiteral("scrambleMask");
const QString ConfigJson::JSON_STUNNEL_PORT = QStringLiteral("stunnel-port");

const QString ConfigJson::JSON_PASS = QStringLiteral("pass");
const QString ConfigJson::JSON_METHOD = QStringLiteral("method");
const QString ConfigJson::JSON_SERVER_PORT = QStringLiteral("serverPort");
const QString ConfigJson::JSON_TIMEOUT = QStringLiteral("timeout");

const QString ConfigJson::DEFAULT_SHADOWSOCKS_METHOD = QStringLiteral("aes-256-cfb");

namespace {
// "ciphers" is a list of names; a lone name counts as a list of one.
QList<QString> cipherNames(const QJsonValue& value)
{
    QList<QString> names;
    if (value.isString()) {
        names.append(value.toString());
    } else if (value.isArray()) {
        for (const QJsonValue& element : value.toArray()) {
            // Going through QVariant turns a number such as 5 into "5"; QJsonValue::toString()
            // would give an empty string for it.
            names.append(element.toVariant().toString());
        }
    }
    // Entries naming "none" would switch encryption off.
    names.removeIf([](const QString& name) { return name.contains(QLatin1String("none")); });
    return names;
}

void checkKeyFileName(const QString& kind, const QString& name)
{
    // A missing JSON member reads as an empty string, so an empty name has to pass: it stands for
    // an offer without that key file.
    if (!name.isEmpty() && !ConfigFileName::isPlainFileName(name)) {
        throw std::invalid_argument(QStringLiteral("Invalid %1 file name: %2").arg(kind, name).toStdString());
    }
}

// The entry as it may be logged: its password, even enciphered, is blanked.
QString loggableShadowSocksEntry(const QJsonValue& value)
{
    QJsonObject entry = value.toObject();
    // Blanked only when present, so that the log does not show a password member the entry never
    // had.
    if (entry.contains(ConfigJson::JSON_PASS)) {
        entry.insert(ConfigJson::JSON_PASS, QString());
    }
    return QString::fromUtf8(QJsonDocument(entry).toJson(QJsonDocument::Compact));
}
} // namespace

ConfigJson::ConfigJson(Settings& settings, const CipherPair& shadowSocksPair)
    : m_root(ServerFileJson::load(settings, CONFIG_FILE, false))
    , m_shadowSocksPair(shadowSocksPair)
{
}

// A document that holds no object, an array for example, gives an empty root, and the list getters
// then return empty lists.
ConfigJson::ConfigJson(const QJsonDocument& document, const CipherPair& shadowSocksPair)
    : m_root(document.object())
    , m_shadowSocksPair(shadowSocksPair)
{
}

OpenVpnConfigCipher ConfigJson::getCipherFromJson(const QJsonValue& value) const
{
    const QJsonObject offer = value.toObject();
    const QString scrambleMask = offer.value(JSON_SCRAMBLE_MASK).toString();
    // Missing members, or ones of the wrong type, read as an empty string, false or 0 instead of
    // failing here. The last argument has no member of its own: it is true exactly when the
    // scramble mask is not empty.
    const OpenVpnConfigCipher cipher(
        offer.value(JSON_CIPHER).toString(), cipherNames(offer.value(JSON_CIPHERS)),
        offer.value(JSON_PROTOCOL).toString(), offer.value(JSON_PORT).toInt(0), offer.value(JSON_AUTH).toString(),
        offer.value(JSON_TLSCRYPT).toString(), offer.value(JSON_TLSKEY).toString(),
        offer.value(JSON_IS_DEFAULT).toBool(false), offer.value(JSON_SCRAMBLE_METHOD).toString(), scrambleMask,
        offer.value(JSON_STUNNEL_PORT).toInt(0), !scrambleMask.isEmpty());
    // A throw from either check reaches readCiphers(), which drops the whole offer, not just the
    // key file name.
    checkKeyFileName(QStringLiteral("tls-crypt"), cipher.getTlsCrypt());
    checkKeyFileName(QStringLiteral("tls key"), cipher.getTlskey());
    return cipher;
}

QList<OpenVpnConfigCipher> ConfigJson::readCiphers(const QJsonArray& offers, const QString& failureMessage) const
{
    QList<OpenVpnConfigCipher> ciphers;
    for (const QJsonValue& offer : offers) {
        // The try sits inside the loop so that a bad offer costs only itself: with the second of
        // three refused, the first and third are returned in their order. Other exception types
        // are not caught and end the whole read.
        try {
            ciphers.append(getCipherFromJson(offer));
        } catch (const std::invalid_argument& e) {
            qDebug().noquote() << failureMessage << "(" + QString::fromUtf8(e.what()) + ")";
        }
    }
    return ciphers;
}

QJsonObject ConfigJson::siteObject(const QString& countryCode, const QString& city) const
{
    // Qt gives an empty object for a missing key or a value of another type, so an unknown country
    // or city needs no check at each level and ends as an empty object.
    return m_root.value(JSON_SERVER_SITES).toObject().value(countryCode).toObject().value(city).toObject();
}

QList<OpenVpnConfigCipher> ConfigJson::getDefaultCiphers() const
{
    return readCiphers(m_root.value(JSON_DEFAULT).toObject().value(JSON_SUPPORTED_CIPHERS).toArray(),
                       QStringLiteral("Invalid argument while parsing JSON defaults"));
}

QList<OpenVpnConfigCipher> ConfigJson::getCipherListFromJson(QString countryCode, QString city) const
{
    const QJsonObject site = siteObject(countryCode, city);
    // Presence decides, not content: a site whose own list is empty, or has every offer refused,
    // gets an empty list and not the defaults.
    if (!site.contains(JSON_SUPPORTED_CIPHERS)) {
        return getDefaultCiphers();
    }
    return readCiphers(site.value(JSON_SUPPORTED_CIPHERS).toArray(),
                       QStringLiteral("Invalid argument while parsing JSON for country/city: ") + countryCode
                           + QLatin1Char('/') + city);
}

ShadowSocksConfig ConfigJson::getShadowSocksConfigFromJson(const QJsonValue& value) const
{
    const QJsonObject entry = value.toObject();
    // A pair of the wrong length throws here, once per entry, so readShadowSocksConfigs() drops
    // each entry and returns an empty list.
    const Salsa20 cipher = m_shadowSocksPair.cipher();
    // Each password is enciphered on its own, from the start of the key
    // stream; the base64 decoding skips characters outside its alphabet.
    const QByteArray enciphered = QByteArray::fromBase64(entry.value(JSON_PASS).toString().toUtf8());

    ShadowSocksConfig config;
    config.password = QString::fromUtf8(cipher.crypt(enciphered));
    // The defaults also replace values of the wrong type: a port given as the string "8388" reads
    // as the default port. An empty method string is kept as it is.
    config.method = entry.value(JSON_METHOD).toString(DEFAULT_SHADOWSOCKS_METHOD);
    config.serverPort = entry.value(JSON_SERVER_PORT).toInt(DEFAULT_SHADOWSOCKS_SERVER_PORT);
    config.timeout = entry.value(JSON_TIMEOUT).toInt(DEFAULT_SHADOWSOCKS_TIMEOUT);
    // The ports are offered for choice and handed to ss-local as a 16-bit
    // port: one outside that range would silently become another port.
    if (config.serverPort < 1 || config.serverPort > 65535) {
        // Cut to 16 bits, 70000 would become 4464.
        throw std::invalid_argument("shadowsocks server port out of range");
    }
    return config;
}

QList<ShadowSocksConfig> ConfigJson::readShadowSocksConfigs(const QJsonArray& entries,
                                                            const QString& failureMessage) const
{
    QList<ShadowSocksConfig> configs;
    for (const QJsonValue& entry : entries) {
        try {
            configs.append(getShadowSocksConfigFromJson(entry));
        } catch (const std::invalid_argument& e) {
            // Unlike the message for ciphers, this one includes the entry itself, so it must go
            // through loggableShadowSocksEntry() first.
            qDebug().noquote() << failureMessage << loggableShadowSocksEntry(entry)
                               << "(" + QString::fromUtf8(e.what()) + ")";
        }
    }
    return configs;
}

QList<ShadowSocksConfig> ConfigJson::getDefaultShadowSocksConfigs() const
{
    return readShadowSocksConfigs(
        m_root.value(JSON_DEFAULT).toObject().value(JSON_SUPPORTED_SHADOWSOCKS_CONFIGS).toArray(),
        QStringLiteral("Invalid argument while parsing JSON defaults for ShadowSocks config"));
}

QList<ShadowSocksConfig> ConfigJson::getShadowSocksListConfigFromJson(QString countryCode, QString city) const
{
    const QJsonObject site = siteObject(countryCode, city);
    // Tested apart from the ciphers: a site may bring its own ciphers and still use the default
    // shadowsocks entries.
    if (!site.contains(JSON_SUPPORTED_SHADOWSOCKS_CONFIGS)) {
        return getDefaultShadowSocksConfigs();
    }
    return readShadowSocksConfigs(
        site.value(JSON_SUPPORTED_SHADOWSOCKS_CONFIGS).toArray(),
        QStringLiteral("Invalid argument while getting ShadowSocks config from JSON for country/city: ") + countryCode
            + QLatin1Char('/') + city);
}
