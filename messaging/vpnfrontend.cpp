/*
 * Default visibility for front ends without a window: requests are ignored.
 */
#include "vpnfrontend.h"

void VpnFrontend::setVisible(bool)
{
}

bool VpnFrontend::isVisible()
{
    return false;
}
