/*
 * Gives a pool's kind as text and decides whether an address can serve as a server address.
 */
#include "backend/ippoolinterface.h"

QString IpPoolInterface::getTypeName() const
{
    switch (m_type) {
    case POOL_LIST:
        return QStringLiteral("POOL_LIST");
    case LOCAL_LOOKUP:
        return QStringLiteral("LOCAL_LOOKUP");
    case STATIC_IP:
        return QStringLiteral("STATIC_IP");
    case PINNED_STATIC_IP:
        return QStringLiteral("PINNED_STATIC_IP");
    case DEDICATED_STATIC_IP:
        return QStringLiteral("DEDICATED_STATIC_IP");
    }
    // Reached only by a value outside the enumeration; a new kind needs its own case above.
    return QStringLiteral("UNKNOWN");
}

bool IpPoolInterface::isValidIpAddress(const QHostAddress& address)
{
    if (address.isNull()) {
        return false;
    }
    // Qt keeps the dual-stack, IPv4 and IPv6 wildcards as distinct values, so each is compared.
    if (address == QHostAddress(QHostAddress::Any) || address == QHostAddress(QHostAddress::AnyIPv4)
        || address == QHostAddress(QHostAddress::AnyIPv6)) {
        return false;
    }
    return address.toString() != QStringLiteral("0.0.0.0");
}
