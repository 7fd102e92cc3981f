#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

class BackendSettings;
class HalvorenServerSite;

// Reader of "wireguard.json": the WireGuard servers and ports of each city.
// Built for one question or a short series; a missing or malformed file
// gives empty answers.
class WireGuardJson
{
public:
    static const QString CONFIG_FILE;

    // Loads the file from the configuration directory of the settings.
    explicit WireGuardJson(BackendSettings& settings);
    explicit WireGuardJson(const QByteArray& json);

    bool supportsWireGuard(const QString& countryCode, const QString& city) const;
    QStringList getServersByCountryCodeAndCity(const QString& countryCode, const QString& city) const;
    QList<int> getPortsByCountryCodeAndCity(const QString& countryCode, const QString& city) const;

    // One public WireGuard site per city, countries and their cities in
    // ascending order.
    QList<HalvorenServerSite> getServerSites(BackendSettings& settings) const;

private:
    QJsonObject m_root;
};
