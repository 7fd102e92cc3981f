#include "cipherhandler.h"

#include <QDebug>

CipherHandler::CipherHandler(const BackendOpenVPNConfigCipher& cipher, VpnStateTracker& tracker,
                             VPNProtocol protocol)
    : m_cipher(cipher)
    , m_tracker(tracker)
    , m_protocol(protocol)
{
    if (protocol != OPENVPN && protocol != OPENCONNECT && protocol != WIREGUARD) {
        qDebug() << "Warning, unexpected VPNProtocol";
    }
}
