/*
 * Answers questions about WireGuard servers from one JSON object that a constructor parses once
 * and later calls only read. ServerFileJson does the loading and the lookup by country and city;
 * the methods here choose the key and the text that goes with it. A changed file is therefore seen
 * only by a new object.
 */
#include "wireguardjson.h"

#include "config/backendsettings.h"
#include "config/halvorenserversite.h"
#include "config/serverfilejson.h"
#include "model/countrycode.h"

const QString WireGuardJson::CONFIG_FILE = QStringLiteral("wireguard.json");

WireGuardJson::WireGuardJson(BackendSettings& settings)
    : m_root(ServerFileJson::load(settings, CONFIG_FILE, true))
{
}

WireGuardJson::WireGuardJson(const QByteArray& json)
    : m_root(ServerFileJson::parse(json))
{
}

bool WireGuardJson::supportsWireGuard(const QString& countryCode, const QString& city) const
{
    return ServerFileJson::hasCity(m_root, countryCode, city);
}

QStringList WireGuardJson::getServersByCountryCodeAndCity(const QString& countryCode, const QString& city) const
{
    // The second argument names the place asked about, so for DE and Berlin it ends in DE/Berlin.
    return ServerFileJson::hostNames(
        ServerFileJson::city(m_root, countryCode, city).value(QStringLiteral("servers")),
        QStringLiteral("WireGuard: invalid server in JSON for country/city: ") + countryCode + QLatin1Char('/')
            + city);
}

QList<int> WireGuardJson::getPortsByCountryCodeAndCity(const QString& countryCode, const QString& city) const
{
    return ServerFileJson::ports(
        ServerFileJson::city(m_root, countryCode, city).value(QStringLiteral("ports")),
        QStringLiteral("WireGuard: invalid argument while parsing the port in JSON for country/city: ") + countryCode
            + QLatin1Char('/') + city);
}

QList<HalvorenServerSite> WireGuardJson::getServerSites(BackendSettings& settings) const
{
    QList<HalvorenServerSite> sites;
    const QDir configDir = settings.configDir();
    for (const auto& [countryCode, city] : ServerFileJson::cities(m_root)) {
        // The location is looked up by country, so two cities of one country get the same one.
        const GeoLocation location = CountryCode::findByIsoCode(countryCode)->getLocation();
        sites.append(HalvorenServerSite::publicWireGuardServerSite(countryCode, city, configDir, location, settings));
    }
    return sites;
}
