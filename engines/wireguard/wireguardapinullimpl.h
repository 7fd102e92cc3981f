#pragma once

#include "engines/wireguard/wireguardapi.h"

// The client a WireGuard interface holds until the tunnel controller
// installs the real one: it only logs what reaches it.
class WireGuardApiNullImpl : public WireGuardApi
{
public:
    void setupConnection(const QString& publicKey, const QString& username, const QString& password) override;
    void setupConnectionForceDynamicIp(const QString& publicKey, const QString& username,
                                       const QString& password) override;
    void tearDownConnection(const QString& publicKey) override;
    void reAuthConnect(const QString& publicKey, const QString& username, const QString& password) override;
    void setHost(const QString& host) override;
    void setPort(int port) override;
};
