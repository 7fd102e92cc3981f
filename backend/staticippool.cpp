/*
 * Keeps a fixed list of addresses and a position that marks the current one. The list is filled
 * once in the constructor; a shuffle moves only the position, which stays below the list's size.
 */
#include "staticippool.h"

#include <QDebug>
#include <QRandomGenerator64>

StaticIpPool::StaticIpPool(const QList<QHostAddress>& addresses)
    : IpPoolInterface(STATIC_IP)
{
    for (const QHostAddress& address : addresses) {
        if (address.isNull()) {
            qDebug() << "StaticIpPool Warning misconfiguration: wrong IP inserted in static list.";
            continue;
        }
        m_addresses.append(address);
    }
}

bool StaticIpPool::hasAddress() const
{
    // Judges only the address at the current position. The empty test comes first and spares the
    // warning in getFirstIp().
    return !m_addresses.isEmpty() && isValidIpAddress(getFirstIp());
}

QHostAddress StaticIpPool::getFirstIp() const
{
    qDebug() << "StaticIpPool: get Ip";
    if (m_addresses.isEmpty()) {
        qDebug() << "StaticIpPool Warning: IpPool list is empty";
        return QHostAddress();
    }
    return m_addresses.at(m_position);
}

void StaticIpPool::shuffleIps()
{
    if (!m_addresses.isEmpty()) {
        // The bound is exclusive: four addresses give positions 0 to 3. Duplicates are kept, so an
        // address listed twice among three is picked two times in three.
        m_position = quint32(QRandomGenerator64::global()->bounded(quint64(m_addresses.size())));
    }
}

QString StaticIpPool::toString() const
{
    QString text = QStringLiteral("Type: ") + getTypeName() + QLatin1Char('\n');
    for (int i = 0; i < m_addresses.size(); ++i) {
        text += QStringLiteral("Ip %1 : %2\n").arg(i).arg(m_addresses.at(i).toString());
    }
    // An empty list has no entry at m_position, so the text then ends after the type line.
    if (!m_addresses.isEmpty()) {
        text += QStringLiteral("First Ip %1 at position %2\n").arg(m_addresses.at(m_position).toString()).arg(m_position);
    }
    return text;
}
