/*
 * Builds the macOS implementation and gives the shared pointer its ownership.
 */
#include "wireguardutilityfactory.h"

#include "macosxwireguardimpl.h"

QSharedPointer<WireGuardUtility> WireGuardUtilityFactory::create()
{
    return QSharedPointer<WireGuardUtility>(new MacOSXWireGuardImpl());
}
