#pragma once

#include "config/backendopenvpnconfigcipher.h"
#include "engines/openvpn/nullhandler.h"

class VpnStateTracker;

// The member of a connection's handler chain that deals with encryption:
// it hands the chosen OpenVPN offer to the tunnel and reports the
// negotiated ciphers to the back end. The tunnel type decides how those
// reports read.
class CipherHandler : public NullHandler
{
public:
    enum VPNProtocol { OPENVPN = 0, OPENCONNECT = 1, WIREGUARD = 2 };

    CipherHandler(const BackendOpenVPNConfigCipher& cipher, VpnStateTracker& tracker, VPNProtocol protocol);

    const BackendOpenVPNConfigCipher& getCipher() const { return m_cipher; }
    VPNProtocol getProtocol() const { return m_protocol; }

private:
    BackendOpenVPNConfigCipher m_cipher;
    VpnStateTracker& m_tracker;
    VPNProtocol m_protocol;
};
