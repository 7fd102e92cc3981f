#pragma once

#include "engines/openvpn/nullhandler.h"

// The version-check client's place in the handler chain; it reacts to no
// event.
class LifeCycleClientHandler : public NullHandler
{
};
