#include "platform/macos/route4entry.h"

#include "platform/macos/vpnbackendutil.h"

namespace {

constexpr unsigned int HalfMask = 0x80000000u;
constexpr unsigned int QuarterMask = 0xC0000000u;

const QHostAddress& loopback()
{
    static const QHostAddress address(QStringLiteral("127.0.0.1"));
    return address;
}

bool isIPv4(const QHostAddress& address, quint32 value)
{
    // The protocol test is needed because toIPv4Address gives 0 for a null address, which would
    // otherwise pass for 0.0.0.0.
    return address.protocol() == QAbstractSocket::IPv4Protocol && address.toIPv4Address() == value;
}

const char* yesNo(bool value)
{
    return value ? "true" : "false";
}

} // namespace

Route4Entry::Route4Entry(const QString& interfaceName, const QHostAddress& destination, unsigned int mask,
                         const QHostAddress& gateway, unsigned int metric, bool wasCloned)
    : m_interfaceName(interfaceName)
    , m_destination(destination)
    , m_mask(mask)
    , m_gateway(gateway)
    , m_metric(metric)
    , m_wasCloned(wasCloned)
{
}

Route4Entry Route4Entry::getInvalidRoute4Entry()
{
    return Route4Entry(QString(), QHostAddress(), 0, QHostAddress(), 0, false);
}

QString Route4Entry::toString() const
{
    return QStringLiteral("Route4Entry[isValid=%1, iface=%2, destination=%3, mask=%4, gateway=%5, metric=%6, "
                          "wasCloned=%7]")
        .arg(QLatin1String(yesNo(isValid())), m_interfaceName,
             m_destination.isNull() ? QString() : m_destination.toString(), QHostAddress(m_mask).toString(),
             m_gateway.isNull() ? QString() : m_gateway.toString(), QString::number(m_metric),
             QLatin1String(yesNo(m_wasCloned)));
}

bool Route4Entry::operator!=(const Route4Entry& other) const
{
    return m_interfaceName != other.m_interfaceName || m_destination != other.m_destination
        || m_mask != other.m_mask || m_gateway != other.m_gateway || m_metric != other.m_metric
        || m_wasCloned != other.m_wasCloned;
}

bool Route4Entry::isDefaultRoute() const
{
    return isIPv4(m_destination, 0) && m_mask == 0;
}

bool Route4Entry::isLoopbackRoute() const
{
    return m_gateway == loopback();
}

bool Route4Entry::isBlackhole() const
{
    // The gateway sets these halves apart from a /1 route that really leads somewhere, for example
    // through a tunnel address.
    return (isIPv4(m_destination, 0) || isIPv4(m_destination, 0x80000000u)) && m_gateway == loopback()
        && m_mask == HalfMask;
}

bool Route4Entry::isRouteToVPN() const
{
    if (m_mask != QuarterMask)
        return false;
    for (quint32 quarter : {0x00000000u, 0x40000000u, 0x80000000u, 0xC0000000u}) {
        if (isIPv4(m_destination, quarter))
            return true;
    }
    return false;
}

int Route4Entry::getMaskInCidrNotation() const
{
    return VpnBackendUtil().qhostToCidr(QHostAddress(m_mask).toString());
}

bool Route4Entry::metricLessThan(const Route4Entry& a, const Route4Entry& b)
{
    return a.m_metric < b.m_metric;
}
