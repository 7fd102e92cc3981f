#pragma once

#include "model/serversiteproperties.h"

#include <QByteArray>
#include <QDir>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

class BackendSettings;
class HalvorenServerSite;

// Reader of "openconnect.json": the OpenConnect servers, protocols and ports
// of each city, and the port of sites that have none of their own. Built
// for one question or a short series; a missing or malformed file gives
// empty answers.
class OpenConnectJson
{
public:
    static const QString CONFIG_FILE;
    static constexpr int DEFAULT_PORT = 22;

    // Loads the file from `dir`, the configuration directory.
    explicit OpenConnectJson(const QDir& dir);
    explicit OpenConnectJson(const QByteArray& json);

    // "default"/"port", DEFAULT_PORT when missing or not an integer.
    int getOpenConnectDefaultPort() const;
    bool supportsOpenConnect(const QString& countryCode, const QString& city) const;
    QStringList getServersByCountryCodeAndCity(const QString& countryCode, const QString& city) const;
    QList<ServerSiteProperties::Protocol> getProtocolsByCountryCodeAndCity(const QString& countryCode,
                                                                           const QString& city) const;
    QList<int> getPortsByCountryCodeAndCity(const QString& countryCode, const QString& city) const;

    // One public OpenConnect site per city, countries and their cities in
    // ascending order.
    QList<HalvorenServerSite> getServerSites(BackendSettings& settings) const;

private:
    QJsonObject m_root;
};
