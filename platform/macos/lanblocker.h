#pragma once

#include "platform/macos/vpninterface.h"

#include <QString>

// Placeholder of the LAN blocker until the platform layer's lands: it never
// loads rules.
class LanBlocker : public LanBlokerAbstract
{
public:
    static LanBlocker* getLanBlocker(const QString& address, bool allowLan);
};
