#pragma once

#include "wireguardutility.h"

#include <QSharedPointer>

class WireGuardUtilityFactory
{
public:
    // Throws MacOSXWireGuardNotFound when the bundle lacks wg or wireguard-go.
    static QSharedPointer<WireGuardUtility> create();
};
