/*
 * Answers which ports the websocket tunnel offers from a JSON object that is parsed once at
 * construction and only read afterwards. The port lists sit either under the top-level "default"
 * object or under a country and city, and in both places the same two keys separate tunnel ports
 * from remote OpenVPN ports.
 */
#include "wstunneljson.h"

#include "config/backendsettings.h"
#include "config/serverfilejson.h"

const QString WsTunnelJson::CONFIG_FILE = QStringLiteral("wstunnel.json");

namespace {
const QString PORTS = QStringLiteral("ports");
const QString REMOTE_OPENVPN_PORTS = QStringLiteral("remote-openvpn-ports");
} // namespace

WsTunnelJson::WsTunnelJson(BackendSettings& settings)
    : m_root(ServerFileJson::load(settings, CONFIG_FILE, true))
{
}

WsTunnelJson::WsTunnelJson(const QByteArray& json)
    : m_root(ServerFileJson::parse(json))
{
}

bool WsTunnelJson::supportsWsTunnel(const QString& countryCode, const QString& city) const
{
    return ServerFileJson::hasCity(m_root, countryCode, city);
}

QList<int> WsTunnelJson::getDefaultPorts() const
{
    // A missing "default", or one that is no object, becomes an empty object in toObject(), and
    // value() then yields an undefined value instead of failing.
    return ServerFileJson::ports(
        m_root.value(QStringLiteral("default")).toObject().value(PORTS),
        QStringLiteral("WsTunnel: invalid argument while parsing the port in JSON for default"));
}

QList<int> WsTunnelJson::getDefaultRemoteOpenVpnPorts() const
{
    return ServerFileJson::ports(
        m_root.value(QStringLiteral("default")).toObject().value(REMOTE_OPENVPN_PORTS),
        QStringLiteral("WsTunnel: invalid argument while parsing the remote openvpn port in JSON for default"));
}

QList<int> WsTunnelJson::getPortsByCountryCodeAndCity(const QString& countryCode, const QString& city) const
{
    // An empty result is returned as it is; the default ports are not put in its place here.
    return ServerFileJson::ports(
        ServerFileJson::city(m_root, countryCode, city).value(PORTS),
        QStringLiteral("WsTunnel: invalid argument while parsing the port in JSON for country/city: ") + countryCode
            + QLatin1Char('/') + city);
}

QList<int> WsTunnelJson::getRemoteOpenVpnPortsByCountryCodeAndCity(const QString& countryCode,
                                                                   const QString& city) const
{
    return ServerFileJson::ports(
        ServerFileJson::city(m_root, countryCode, city).value(REMOTE_OPENVPN_PORTS),
        QStringLiteral("WsTunnel: invalid argument while parsing the remote openvpn port in JSON for country/city: ")
            + countryCode + QLatin1Char('/') + city);
}
