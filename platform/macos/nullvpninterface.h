#pragma once

#include "platform/macos/vpninterface.h"

// The interface of tunnel types that have none: does nothing.
class NullVpnInterface : public VpnInterface
{
public:
    bool isNullVpnInterface() override { return true; }
    void setInterfaceName(const QString&) override {}
    void setNameServers(const QString&, const QList<QString>&) override {}
    QString getInterfaceName() override { return QString(); }
};
