/*
 * Supplies the shared destructor and the no-routes object, which reports no protection.
 */
#include "platform/macos/blackholeroute.h"

BlackHoleRoute::~BlackHoleRoute() = default;

bool NullBlackHoleRoute::isNetworkProtected()
{
    return false;
}
