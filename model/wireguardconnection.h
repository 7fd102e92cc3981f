#pragma once

#include <QList>

// The WireGuard side of a front-end server-site record.
class WireGuardConnection
{
public:
    // The service's usual WireGuard port.
    WireGuardConnection()
        : m_ports{1443}
    {
    }
    WireGuardConnection(const QList<int>& ports, int dedicatedPort)
        : m_ports(ports)
        , m_dedicatedPort(dedicatedPort)
    {
    }

    QList<int> getWireGuardPorts() const { return m_ports; }
    int getDedicatedWireGuardPort() const { return m_dedicatedPort; }

private:
    QList<int> m_ports;
    int m_dedicatedPort = 0;
};
