#pragma once

#include "engines/wireguard/wireguardsetupresponse.h"

#include <QJsonObject>

// The outcomes of the setup API's requests; the tunnel controller takes
// them. Nothing is ever deleted through this interface.
class WireGuardApiCallbacks
{
public:
    // A setup answer; it may carry an error text (an incomplete answer).
    virtual void onSetUpFinished(WireGuardSetupResponse response) = 0;
    // The request failed, or the server answered with an error object.
    virtual void onSetUpFailed() = 0;
    // The server refused the credentials, or none were given.
    virtual void onPasswordFailed() = 0;
    virtual void onSslHandShakeFailed() = 0;
    virtual void onTeardownFinished(QJsonObject response) = 0;
    virtual void onTeardownFailed() = 0;
    // Network, time-out, TLS or an error object.
    virtual void reAuthFailed() = 0;
    virtual void reAuthUnauthorized() = 0;
    virtual void reAuthResponse(QJsonObject response) = 0;

protected:
    WireGuardApiCallbacks() = default;
    WireGuardApiCallbacks(const WireGuardApiCallbacks&) = default;
    WireGuardApiCallbacks& operator=(const WireGuardApiCallbacks&) = default;
    ~WireGuardApiCallbacks() = default;
};
