#pragma once

#include "engines/openvpn/nullhandler.h"

// The handler of fatal signals that the platform layer holds until the back
// end asks for the real one: it hears of the tunnel program and does nothing.
class AbstractSigTermHandler : public NullHandler
{
public:
    void onOpenVpnStarted(QProcess*) override {}
    void onOpenVpnFailedToStart() override {}
    void onOpenVpnTerminated() override {}
};
