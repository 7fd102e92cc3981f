/*
 * Answers questions about OpenConnect servers from one JSON object that is filled at construction
 * and that no method changes, so a file replaced later calls for a new reader. The city look-ups
 * go through ServerFileJson, which yields an empty object where a level is missing; an unknown
 * city therefore ends in an empty list, not in an error. getServerSites takes the other direction
 * and turns the whole tree into site objects.
 */
#include "openconnectjson.h"

#include "config/backendsettings.h"
#include "config/halvorenserversite.h"
#include "config/serverfilejson.h"
#include "model/countrycode.h"

const QString OpenConnectJson::CONFIG_FILE = QStringLiteral("openconnect.json");

// The false has an unreadable file logged at debug level instead of as a warning.
OpenConnectJson::OpenConnectJson(const QDir& dir)
    : m_root(ServerFileJson::load(dir, CONFIG_FILE, false))
{
}

OpenConnectJson::OpenConnectJson(const QByteArray& json)
    : m_root(ServerFileJson::parse(json))
{
}

int OpenConnectJson::getOpenConnectDefaultPort() const
{
    // The chain needs no checks between its steps: {"default":{"port":443}} gives 443, while {} or
    // a port written as the text "443" gives 22.
    return m_root.value(QStringLiteral("default")).toObject().value(QStringLiteral("port")).toInt(DEFAULT_PORT);
}

bool OpenConnectJson::supportsOpenConnect(const QString& countryCode, const QString& city) const
{
    return ServerFileJson::hasCity(m_root, countryCode, city);
}

QStringList OpenConnectJson::getServersByCountryCodeAndCity(const QString& countryCode, const QString& city) const
{
    return ServerFileJson::hostNames(
        ServerFileJson::city(m_root, countryCode, city).value(QStringLiteral("servers")),
        QStringLiteral("OpenConnect: invalid server in JSON for country/city: ") + countryCode + QLatin1Char('/')
            + city);
}

QList<ServerSiteProperties::Protocol> OpenConnectJson::getProtocolsByCountryCodeAndCity(const QString& countryCode,
                                                                                        const QString& city) const
{
    QList<ServerSiteProperties::Protocol> protocols;
    const QStringList texts
        = ServerFileJson::texts(ServerFileJson::city(m_root, countryCode, city).value(QStringLiteral("protocols")));
    for (const QString& text : texts) {
        // Nothing is dropped or merged: the result has one protocol per text, in file order.
        protocols.append(ServerSiteProperties::protocolFromString(text));
    }
    return protocols;
}

QList<int> OpenConnectJson::getPortsByCountryCodeAndCity(const QString& countryCode, const QString& city) const
{
    // A city without ports gives an empty list; the default port is not filled in here.
    return ServerFileJson::ports(
        ServerFileJson::city(m_root, countryCode, city).value(QStringLiteral("ports")),
        QStringLiteral("OpenConnect: invalid argument while parsing the port in JSON for country/city: ")
            + countryCode + QLatin1Char('/') + city);
}

QList<HalvorenServerSite> OpenConnectJson::getServerSites(BackendSettings& settings) const
{
    QList<HalvorenServerSite> sites;
    const QDir configDir = settings.configDir();
    for (const auto& [countryCode, city] : ServerFileJson::cities(m_root)) {
        const GeoLocation location = CountryCode::findByIsoCode(countryCode)->getLocation();
        sites.append(HalvorenServerSite::publicOpenConnectServerSite(countryCode, city, configDir, location, settings));
    }
    return sites;
}
