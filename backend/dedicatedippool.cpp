/*
 * Serves a single fixed address through the pool interface; a null address is logged, not
 * rejected.
 */
#include "dedicatedippool.h"

#include <QDebug>

DedicatedIpPool::DedicatedIpPool(const QHostAddress& address)
    : IpPoolInterface(DEDICATED_STATIC_IP)
    , m_address(address)
{
    if (m_address.isNull()) {
        qDebug() << "DedicatedIpPool Warning misconfiguration: invalid IP inserted in dedicated list.";
    }
}

bool DedicatedIpPool::hasAddress() const
{
    return isValidIpAddress(m_address);
}

QHostAddress DedicatedIpPool::getFirstIp() const
{
    qDebug() << "DedicatedIpPool: get Ip";
    if (m_address.isNull()) {
        qDebug() << "DedicatedIpPool Warning: IpPool list is empty";
    }
    // A null address is returned as it is after the warning, so the caller has to be ready for it.
    return m_address;
}

QString DedicatedIpPool::toString() const
{
    return QStringLiteral("Type: ") + getTypeName() + QLatin1Char('\n') + QStringLiteral("Ip  : ")
        + m_address.toString() + QLatin1Char('\n');
}
