#pragma once

#include <QHostAddress>
#include <QString>

// Placeholder of the platform layer's IPv4 route value, until it lands.
class Route4Entry
{
public:
    Route4Entry(const QString& interfaceName, const QHostAddress& destination, unsigned int mask,
                const QHostAddress& gateway, unsigned int metric, bool wasCloned);

    static Route4Entry getInvalidRoute4Entry();
    QString toString() const;
    bool operator!=(const Route4Entry& other) const;

private:
    QString m_interfaceName;
    QHostAddress m_destination;
    unsigned int m_mask;
    QHostAddress m_gateway;
    unsigned int m_metric;
    bool m_wasCloned;
};
