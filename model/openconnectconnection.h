#pragma once

#include <QList>

class ConnectVia;

// The OpenConnect side of a front-end server-site record: the ways to
// connect (static ConnectVia instances) and the fixed port of a dedicated site.
class OpenConnectConnection
{
public:
    OpenConnectConnection() = default;
    OpenConnectConnection(const QList<ConnectVia*>& connectVias, int dedicatedPort)
        : m_connectVias(connectVias)
        , m_dedicatedPort(dedicatedPort)
    {
    }

    QList<ConnectVia*> getConnectVias() const { return m_connectVias; }
    int getDedicatedOpenConnectPort() const { return m_dedicatedPort; }

    void addProtocol(ConnectVia* connectVia) { m_connectVias.append(connectVia); }
    void addDedicatedOpenConnectPort(int port) { m_dedicatedPort = port; }

private:
    QList<ConnectVia*> m_connectVias;
    int m_dedicatedPort = 0;
};
