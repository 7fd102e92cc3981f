/*
 * Checks and holds the data of one shadowsocks server, so that an object exists only with a port
 * in range and a host that looks like an IPv4 address or a host name. The constructor passes both
 * texts through the same checks that callers can use alone, and these throw on bad input. The kind
 * of host found there later decides whether getAddress() yields an address or the name must be
 * resolved.
 */
#include "stealthproxy.h"

#include "model/countrycode.h"

#include <QRegularExpression>

#include <algorithm>

#include <stdexcept>

namespace {
// Anchored at the very end of the text: "$" would also accept a host that
// ends in a line feed.
const QRegularExpression& addressPattern()
{
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral(
        "(([0-9]|[1-9][0-9]|1[0-9]{2}|2[0-4][0-9]|25[0-5])\\.){3}([0-9]|[1-9][0-9]|1[0-9]{2}|2[0-4][0-9]|25[0-5])")));
    return pattern;
}

const QRegularExpression& hostnamePattern()
{
    // Each label begins and ends with a letter or digit and may hold hyphens between: a-b.example
    // matches, while -a, a_b and a name with a final dot do not.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral(
        "(([a-zA-Z0-9]|[a-zA-Z0-9][a-zA-Z0-9\\-]*[a-zA-Z0-9])\\.)*([A-Za-z0-9]|[A-Za-z0-9][A-Za-z0-9\\-]*[A-Za-z0-9])")));
    return pattern;
}

[[noreturn]] void invalidHost(const QString& shown)
{
    throw std::invalid_argument(
        QStringLiteral("Not a valid hostname or IP address: %1").arg(shown).toStdString());
}
} // namespace

StealthProxy::StealthProxy(const QString& countryCode, const QString& city, const QString& host,
                           const QString& port, const QString& password, const QString& method)
    : m_countryCode(countryCode)
    , m_city(city)
{
    m_port = check_port(port);
    m_password = password;
    m_method = method;
    setHostnameOrAddress(host);
}

quint16 StealthProxy::check_port(const QString& port)
{
    // Digits only: QString::toUInt would also take a sign and spaces.
    const bool digits = !port.isEmpty()
        && std::all_of(port.cbegin(), port.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    bool ok = false;
    // Digits alone can still overflow: 65536 converts and becomes the range error below, while
    // 4294967296 does not fit a 32-bit uint and ends as an invalid argument.
    const uint number = digits ? port.toUInt(&ok, 10) : 0;
    if (!ok) {
        throw std::invalid_argument(QStringLiteral("Not a port number: %1").arg(port).toStdString());
    }
    if (number > 65535) {
        throw std::range_error(QStringLiteral("Port number out of range: %1").arg(port).toStdString());
    }
    return quint16(number);
}

void StealthProxy::setHostnameOrAddress(const QString& host)
{
    if (host.isNull()) {
        invalidHost(QStringLiteral("Null-String"));
    }
    if (host.isEmpty()) {
        invalidHost(QStringLiteral("Empty-String"));
    }
    if (host.trimmed().isEmpty()) {
        invalidHost(QLatin1Char('\'') + host + QLatin1Char('\''));
    }
    if (addressPattern().match(host).hasMatch()) {
        m_hostKind = HostKind::Address;
    } else if (hostnamePattern().match(host).hasMatch()) {
        m_hostKind = HostKind::Hostname;
    } else {
        invalidHost(QLatin1Char('\'') + host + QLatin1Char('\''));
    }
    // Reached only after a match, so a refused text leaves the earlier host and kind in place.
    m_host = host;
}

QString StealthProxy::getId() const
{
    // Two proxies with the same country code and city share one id.
    return m_countryCode + QLatin1Char('-') + m_city;
}

CountryCode* StealthProxy::getCountryCode() const
{
    return CountryCode::findByIsoCode(m_countryCode);
}

QHostAddress StealthProxy::getAddress() const
{
    return m_hostKind == HostKind::Address ? QHostAddress(m_host) : QHostAddress();
}
