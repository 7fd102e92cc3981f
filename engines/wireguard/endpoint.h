#pragma once

#include <QHostAddress>
#include <QString>

// A peer's UDP endpoint as wg shows it. Invalid (null address, port 0) when
// wg shows none or the text is not an address and a port.
class Endpoint
{
public:
    Endpoint(const QHostAddress& address, int port);

    static Endpoint createInvalid();
    static Endpoint create(const QString& address, int port);
    // "host:port", split at the last colon; brackets around an IPv6 host
    // are dropped. A host name is no address and gives an invalid endpoint.
    static Endpoint parse(const QString& text);

    bool isNull() const { return m_address.isNull(); }
    const QHostAddress& address() const { return m_address; }
    int port() const { return m_port; }

private:
    QHostAddress m_address;
    int m_port;
};
