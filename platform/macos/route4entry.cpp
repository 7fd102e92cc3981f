#include "route4entry.h"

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
        .arg(m_destination.isNull() ? "false" : "true", m_interfaceName, m_destination.toString(),
             QHostAddress(m_mask).toString(), m_gateway.toString(), QString::number(m_metric),
             m_wasCloned ? "true" : "false");
}

bool Route4Entry::operator!=(const Route4Entry& other) const
{
    return m_interfaceName != other.m_interfaceName || m_destination != other.m_destination
        || m_mask != other.m_mask || m_gateway != other.m_gateway || m_metric != other.m_metric
        || m_wasCloned != other.m_wasCloned;
}
