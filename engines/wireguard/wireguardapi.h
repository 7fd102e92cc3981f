#pragma once

#include <QString>

// The client of a VPN server's WireGuard setup API, as the WireGuard
// interface uses it. Nothing is answered here: every outcome arrives later
// (or, for a user's own configuration, at once) through the
// WireGuardApiCallbacks the client was made with.
class WireGuardApi
{
public:
    virtual ~WireGuardApi() = default;

    virtual void setupConnection(const QString& publicKey, const QString& username, const QString& password) = 0;
    // The same, asking the server for a dynamic client address.
    virtual void setupConnectionForceDynamicIp(const QString& publicKey, const QString& username,
                                               const QString& password) = 0;
    virtual void tearDownConnection(const QString& publicKey) = 0;
    virtual void reAuthConnect(const QString& publicKey, const QString& username, const QString& password) = 0;
    virtual void setHost(const QString& host) = 0;
    virtual void setPort(int port) = 0;
};
