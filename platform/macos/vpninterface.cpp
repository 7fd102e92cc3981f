/*
 * Holds the defaults an interface kind gets for the steps it does not override: requests do
 * nothing, the WireGuard steps that return a bool answer false, and credentials count as needed.
 */
#include "platform/macos/vpninterface.h"

OutsideDnsBlokerAbstract::~OutsideDnsBlokerAbstract() = default;

LanBlokerAbstract::~LanBlokerAbstract() = default;

VpnInterface::~VpnInterface() = default;

bool VpnInterface::isNullVpnInterface()
{
    return false;
}

OutsideDnsBlokerAbstract* VpnInterface::getOutsideDnsBlocker(QString)
{
    // Null leaves the caller, who owns the result, with nothing to release.
    return nullptr;
}

void VpnInterface::setDeviceMayBeGone(const QString&)
{
}

void VpnInterface::setWireGuardApi(QNetworkAccessManager*, WireGuardApiCallbacks*)
{
}

bool VpnInterface::areCredentialsNeeded()
{
    return true;
}

void VpnInterface::tearDownWireGuardConnection()
{
}

void VpnInterface::setUpWireGuardConnection(const QString&, const QString&)
{
}

void VpnInterface::refreshWireGuardConnection(const QString&, const QString&)
{
}

void VpnInterface::setWireGuardRemote(QString, int)
{
}

bool VpnInterface::resetWireGuardInterface()
{
    // False here means that no reset took place, not that one was tried.
    return false;
}

bool VpnInterface::removeAllWireGuardPeers()
{
    return false;
}

bool VpnInterface::isWireGuardInterfaceUp()
{
    return false;
}

bool VpnInterface::removeWireGuardInterface()
{
    return false;
}

bool VpnInterface::setWireGuardMtu(int)
{
    return false;
}
