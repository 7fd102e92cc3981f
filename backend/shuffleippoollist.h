#pragma once

#include "backend/ippoollist.h"

// A pool list whose members are put into a random order at each shuffle.
class ShuffleIpPoolList : public IpPoolList
{
public:
    ShuffleIpPoolList() = default;

    void shuffleIps() override;
    QString toString() const override;
};
