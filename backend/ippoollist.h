#pragma once

#include "backend/ippoolinterface.h"

#include <QList>
#include <QSharedPointer>

// Pools in their order of trial; the first member with an address answers.
class IpPoolList : public IpPoolInterface
{
public:
    IpPoolList();

    bool hasAddress() const override;
    QHostAddress getFirstIp() const override;
    void shuffleIps() override;
    QString toString() const override;

    void prependIpPoolInterface(QSharedPointer<IpPoolInterface> pool);
    void appendIpPoolInterface(QSharedPointer<IpPoolInterface> pool);
    void resetIpPoolList();

    QList<QSharedPointer<IpPoolInterface>> members() const { return m_pools; }

protected:
    QList<QSharedPointer<IpPoolInterface>> m_pools;
};
