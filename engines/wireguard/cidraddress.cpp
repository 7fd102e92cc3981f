/*
 * Builds a network from an address and a prefix length and brings whatever does not fit to one
 * invalid form, null address and prefix 0. create and parse leave all checking to the constructor,
 * so text that cannot be read ends up in the same form.
 */
#include "cidraddress.h"

#include <QDebug>

CidrAddress::CidrAddress(const QHostAddress& address, int prefixLength)
    : m_address(address)
    , m_prefixLength(prefixLength)
{
    if (m_address.isNull()) {
        m_prefixLength = 0;
    } else if (m_prefixLength < 0) {
        qWarning() << "Prefix" << m_prefixLength << " may not be negative!"
                   << ". CidrAddress is now invalid!";
        m_address.clear();
        m_prefixLength = 0;
    }

    // The longest prefix the family allows: 33 on an IPv4 address exceeds 32 and makes the object
    // invalid, while on IPv6 it is accepted. An address that is null or was cleared above has no
    // known family, keeps -1 and is logged here as well.
    int limit = -1;
    switch (m_address.protocol()) {
    case QAbstractSocket::IPv4Protocol:
        limit = 32;
        break;
    case QAbstractSocket::IPv6Protocol:
        limit = 128;
        break;
    default:
        break;
    }
    if (limit < 0) {
        qWarning() << "Unknown network protocol" << m_address.protocol() << "in" << m_address
                   << ". CidrAddress is now invalid!";
        m_address.clear();
        m_prefixLength = 0;
    } else if (m_prefixLength > limit) {
        qWarning() << "Prefix" << m_prefixLength << " is to long for " << m_address
                   << ". CidrAddress is now invalid!";
        m_address.clear();
        m_prefixLength = 0;
    }
}

// Unlike parse, this keeps the host bits as given.
CidrAddress CidrAddress::create(const QString& address, int prefixLength)
{
    QHostAddress parsed;
    parsed.setAddress(address);
    return CidrAddress(parsed, prefixLength);
}

CidrAddress CidrAddress::parse(const QString& text)
{
    const QPair<QHostAddress, int> subnet = QHostAddress::parseSubnet(text);
    return CidrAddress(subnet.first, subnet.second);
}
