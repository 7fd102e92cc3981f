#pragma once

#include "backend/ippoolinterface.h"

// The user's pinned address of a server site, read from the settings at
// every question, so a changed pin counts at once.
class PinnedIpPool : public IpPoolInterface
{
public:
    explicit PinnedIpPool(const QString& serverSiteId);

    bool hasAddress() const override;
    QHostAddress getFirstIp() const override;
    void shuffleIps() override {}
    QString toString() const override;

private:
    QString m_serverSiteId;
};
