#pragma once

#include "config/backendopenvpnconfigcipher.h"
#include "config/openvpnconfigtls.h"
#include "engines/openvpn/nullhandler.h"
#include "engines/openvpn/openvpngenericstate.h"
#include "engines/openvpn/vpnconfigdtls.h"

class VpnStateTracker;

// The member of a connection's handler chain that deals with encryption:
// it hands the chosen OpenVPN offer to the tunnel and reports the
// negotiated ciphers to the back end. The tunnel type decides how those
// reports read. A new handshake of a reconnecting tunnel starts from empty
// reports, so nothing stale is shown meanwhile.
class CipherHandler : public NullHandler, public OpenVpnStateNullHandler
{
public:
    enum VPNProtocol { OPENVPN = 0, OPENCONNECT = 1, WIREGUARD = 2 };

    CipherHandler(const BackendOpenVPNConfigCipher& cipher, VpnStateTracker& tracker, VPNProtocol protocol);

    const BackendOpenVPNConfigCipher& getCipher() const { return m_cipher; }
    VPNProtocol getProtocol() const { return m_protocol; }

    void onOpenVpnPrepareArguments(AbstractVpnCommand& command) override;
    void onState(const OpenVpnGenericState& state) override;
    void onRemote(Remote& remote) override;
    void onTlsCipher(const QString& version, const QString& cipher) override;
    void onDtlsCipher(const QString& version, const QString& cipher) override;

    using OpenVpnStateNullHandler::on;
    void on(const OpenVpnStateReconnecting& state) override;
    void on(const OpenVpnStateConnecting& state) override;

private:
    void reset();

    BackendOpenVPNConfigCipher m_cipher;
    OpenVpnConfigTls m_tls;
    VpnStateTracker& m_tracker;
    VPNProtocol m_protocol;
    VpnConfigDtls m_dtls;
};
