#pragma once

#include "backend/ippoolinterface.h"

#include <QList>

// Fixed addresses; a shuffle picks a random starting position.
class StaticIpPool : public IpPoolInterface
{
public:
    // Null addresses are skipped with a warning.
    explicit StaticIpPool(const QList<QHostAddress>& addresses);

    bool hasAddress() const override;
    QHostAddress getFirstIp() const override;
    void shuffleIps() override;
    QString toString() const override;

    QList<QHostAddress> addresses() const { return m_addresses; }
    quint32 position() const { return m_position; }

private:
    QList<QHostAddress> m_addresses;
    quint32 m_position = 0;
};
