#pragma once

#include "engines/wireguard/wireguardapi.h"
#include "engines/wireguard/wireguardsetupresponse.h"

class WireGuardApiCallbacks;
class WireGuardConfig;

// The setup API of a user's own WireGuard configuration: no server is
// asked. A setup is answered at once, before the call returns, from the
// configuration; re-authentication, teardown, host and port do nothing, so
// no credential ever leaves the machine.
class WireGuardApiDirectCallback : public WireGuardApi
{
public:
    WireGuardApiDirectCallback(const WireGuardConfig& config, WireGuardApiCallbacks* callbacks);

    void setupConnection(const QString& publicKey, const QString& username, const QString& password) override;
    void setupConnectionForceDynamicIp(const QString& publicKey, const QString& username,
                                       const QString& password) override;
    void tearDownConnection(const QString& publicKey) override;
    void reAuthConnect(const QString& publicKey, const QString& username, const QString& password) override;
    void setHost(const QString& host) override;
    void setPort(int port) override;

private:
    WireGuardSetupResponse m_response;
    WireGuardApiCallbacks* m_callbacks;
};
