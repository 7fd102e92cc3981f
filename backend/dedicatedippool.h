/*
 * A pool of one address, set at construction; with nothing to reorder, shuffling does nothing.
 */
#pragma once

#include "backend/ippoolinterface.h"

// The dedicated address of a server site.
class DedicatedIpPool : public IpPoolInterface
{
public:
    explicit DedicatedIpPool(const QHostAddress& address);

    bool hasAddress() const override;
    QHostAddress getFirstIp() const override;
    void shuffleIps() override {}
    QString toString() const override;

private:
    QHostAddress m_address;
};
