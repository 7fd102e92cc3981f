#pragma once

#include "platform/macos/latencycheck.h"

#include <QSharedPointer>

// Makes the platform's latency check; the last holder deletes it.
class LatencyCheckFactory
{
public:
    static QSharedPointer<LatencyCheck> create();
};
