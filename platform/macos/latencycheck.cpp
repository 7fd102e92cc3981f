/*
 * Defines the base class's constructor and destructor, which do nothing of their own.
 */
#include "platform/macos/latencycheck.h"

LatencyCheck::LatencyCheck() = default;

LatencyCheck::~LatencyCheck() = default;
