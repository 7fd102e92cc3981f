#pragma once

#include <QHostAddress>
#include <QString>

// One IPv4 route of the kernel's table. A route with a null destination is
// the invalid route.
class Route4Entry
{
public:
    Route4Entry(const QString& interfaceName, const QHostAddress& destination, unsigned int mask,
                const QHostAddress& gateway, unsigned int metric, bool wasCloned);

    static Route4Entry getInvalidRoute4Entry();

    QString toString() const;
    bool operator!=(const Route4Entry& other) const;
    bool operator==(const Route4Entry& other) const { return !(*this != other); }

    bool isValid() const { return !m_destination.isNull(); }
    bool isDefaultRoute() const;
    bool isLoopbackRoute() const;
    // One of the two kill-switch halves, 0.0.0.0/1 and 128.0.0.0/1 through 127.0.0.1.
    bool isBlackhole() const;
    // One of the four quarters that draw all traffic into the tunnel.
    bool isRouteToVPN() const;
    bool isCloned() const { return m_wasCloned; }

    QString getInterface() const { return m_interfaceName; }
    QHostAddress getDestination() const { return m_destination; }
    QHostAddress getGateway() const { return m_gateway; }
    unsigned int getMask() const { return m_mask; }
    unsigned int getMetric() const { return m_metric; }
    // 0 to 32, or 33 for a mask whose one bits have a gap.
    int getMaskInCidrNotation() const;

    static bool metricLessThan(const Route4Entry& a, const Route4Entry& b);

private:
    QString m_interfaceName;
    QHostAddress m_destination;
    unsigned int m_mask;
    QHostAddress m_gateway;
    unsigned int m_metric; // 1 unscoped, 2 bound to its interface
    bool m_wasCloned;
};
