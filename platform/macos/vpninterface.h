#pragma once

#include <QList>
#include <QString>

// The handle on the network interface of one VPN connection. Only the
// operations the DNS stage handling needs, until the platform layer's full
// interface is in.
class VpnInterface
{
public:
    virtual ~VpnInterface() = default;

    virtual bool isNullVpnInterface() { return false; }
    virtual void setInterfaceName(const QString& name) = 0;
    // Saves every service's DNS under `key`, then sets `servers` for the VPN.
    virtual void setNameServers(const QString& key, const QList<QString>& servers) = 0;
    virtual QString getInterfaceName() = 0;
};
