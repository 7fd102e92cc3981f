#pragma once

#include "config/cipherpair.h"
#include "config/shadowsocksconfig.h"
#include "config/zip_archive.h"
#include "model/openvpnconfigcipher.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

class Settings;

// Reader of "config5.json": the OpenVPN offers and shadowsocks entries of
// the server sites, a default list of each and per-site lists that replace
// the defaults. Built for one question or a short series; it never writes
// or reloads the file. Only the two single-entry readers throw; the list
// readers skip what is invalid and log it.
class ConfigJson
{
public:
    static const QString CONFIG_FILE;
    // An installed member is never larger than the archive lets it be.
    static constexpr qint64 CONFIG_FILE_LIMIT = zip_archive::MAX_MEMBER_SIZE;

    static const QString JSON_DEFAULT;
    static const QString JSON_SERVER_SITES;
    static const QString JSON_SUPPORTED_CIPHERS;
    static const QString JSON_SUPPORTED_SHADOWSOCKS_CONFIGS;

    static const QString JSON_CIPHER;
    static const QString JSON_CIPHERS;
    static const QString JSON_PROTOCOL;
    static const QString JSON_PORT;
    static const QString JSON_AUTH;
    static const QString JSON_TLSCRYPT;
    static const QString JSON_TLSKEY;
    static const QString JSON_IS_DEFAULT;
    static const QString JSON_SCRAMBLE_METHOD;
    static const QString JSON_SCRAMBLE_MASK;
    static const QString JSON_STUNNEL_PORT;

    static const QString JSON_PASS;
    static const QString JSON_METHOD;
    static const QString JSON_SERVER_PORT;
    static const QString JSON_TIMEOUT;

    static const QString DEFAULT_SHADOWSOCKS_METHOD;
    static constexpr int DEFAULT_SHADOWSOCKS_SERVER_PORT = 21;
    static constexpr int DEFAULT_SHADOWSOCKS_TIMEOUT = 60;

    // Loads the file from the configuration directory of the settings; no
    // configuration directory, or a missing, unreadable, oversized or
    // malformed file, reads as an empty object. The shadowsocks passwords
    // are deciphered with the pair given, by default the build's.
    explicit ConfigJson(Settings& settings, const CipherPair& shadowSocksPair = CipherPair::shadowSocks());
    explicit ConfigJson(const QJsonDocument& document, const CipherPair& shadowSocksPair = CipherPair::shadowSocks());

    QList<OpenVpnConfigCipher> getDefaultCiphers() const;
    // Throws std::invalid_argument for an offer that fails its checks or
    // names a key file that is not a plain file name.
    OpenVpnConfigCipher getCipherFromJson(const QJsonValue& value) const;
    // The site's own offers when it has a list, even an empty one; the
    // defaults otherwise.
    QList<OpenVpnConfigCipher> getCipherListFromJson(QString countryCode, QString city) const;

    QList<ShadowSocksConfig> getDefaultShadowSocksConfigs() const;
    // Throws std::invalid_argument when the password cipher pair has the
    // wrong length.
    ShadowSocksConfig getShadowSocksConfigFromJson(const QJsonValue& value) const;
    QList<ShadowSocksConfig> getShadowSocksListConfigFromJson(QString countryCode, QString city) const;

private:
    QJsonObject siteObject(const QString& countryCode, const QString& city) const;
    QList<OpenVpnConfigCipher> readCiphers(const QJsonArray& offers, const QString& failureMessage) const;
    QList<ShadowSocksConfig> readShadowSocksConfigs(const QJsonArray& entries, const QString& failureMessage) const;

    QJsonObject m_root;
    CipherPair m_shadowSocksPair;
};
