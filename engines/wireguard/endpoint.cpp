/*
 * Turns text or an address and port into an endpoint, with null address and port 0 as the one
 * invalid form. The constructor enforces that form, so the factories can hand it an address that
 * failed to parse.
 */
#include "endpoint.h"

#include <QDebug>

Endpoint::Endpoint(const QHostAddress& address, int port)
    : m_address(address)
    , m_port(port)
{
    if (m_address.isNull()) {
        m_port = 0;
    } else if (m_port < 0) {
        qWarning() << "Port" << m_port << " may not be negative!" << ". Endpoint is now invalid!";
        m_address.clear();
        m_port = 0;
    }
}

Endpoint Endpoint::createInvalid()
{
    return Endpoint(QHostAddress(), 0);
}

Endpoint Endpoint::create(const QString& address, int port)
{
    QHostAddress parsed;
    parsed.setAddress(address);
    return Endpoint(parsed, port);
}

Endpoint Endpoint::parse(const QString& text)
{
    // The last colon is the one before the port, even with IPv6: "[::1]:51820" splits into "[::1]"
    // and "51820", and the host becomes "::1". Text without a colon has no port to read.
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    if (colon < 0) {
        qWarning() << "Skipping invalid Endpoint" << text;
        return createInvalid();
    }
    QString host = text.left(colon);
    host.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
    QHostAddress address;
    address.setAddress(host);
    bool ok = false;
    const int port = text.mid(colon + 1).toInt(&ok, 10);
    if (!ok) {
        qWarning() << "Skipping invalid Endpoint" << text;
        return createInvalid();
    }
    return Endpoint(address, port);
}
