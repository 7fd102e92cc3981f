#pragma once

#include "platform/macos/blackholeroute.h"

#include <QSharedPointer>

class ConnectionParameters;
class OsAbstraction;
class VpnStateTracker;

// Adds the black-hole routes of the set flags when made and removes them
// when destroyed, telling the front ends of each step through the state
// tracker. The layer reports its own failures, so both always complete.
class BlackHoleRouteImpl : public BlackHoleRoute
{
public:
    BlackHoleRouteImpl(VpnStateTracker& stateTracker, QSharedPointer<ConnectionParameters> parameters,
                       OsAbstraction& os, bool ipv4, bool ipv6);
    ~BlackHoleRouteImpl() override;

    bool isNetworkProtected() override;

private:
    void progress(const QString& step, bool done);

    OsAbstraction& m_os;
    QSharedPointer<ConnectionParameters> m_parameters;
    bool m_ipv4;
    bool m_ipv6;
    VpnStateTracker& m_stateTracker;
};
