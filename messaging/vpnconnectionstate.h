#pragma once

#include <QString>

// What a front end asks of the state it holds, connected or not.
class VpnConnectionState
{
public:
    virtual ~VpnConnectionState() {}
    // Whether the kill switch's global black-hole routes were in place when
    // the back end built the state.
    virtual bool isNetworkGloballyProtected() const = 0;
    virtual bool isVpnRunning() const = 0;
    virtual bool rememberCredentials() const = 0;

    static const QString JSONKEY_NETWORK_GLOBALLY_PROTECTED;
};
