/*
 * Carries one cipher offer into a tunnel's start and its negotiated ciphers out to the
 * VpnStateTracker. Before the start the offer goes into the command, and its port into the remote
 * when that is asked for. Later reports pass through m_tls and m_dtls, whose version text is what
 * the tracker gets, and a connecting or reconnecting state clears both.
 */
#include "cipherhandler.h"

#include "backend/vpnstatetracker.h"
#include "engines/openvpn/abstractvpncommand.h"
#include "engines/openvpn/remote.h"

#include <QDebug>

CipherHandler::CipherHandler(const BackendOpenVPNConfigCipher& cipher, VpnStateTracker& tracker,
                             VPNProtocol protocol)
    : m_cipher(cipher)
    , m_tracker(tracker)
    , m_protocol(protocol)
{
    // An unknown value is logged but kept; onTlsCipher() and onDtlsCipher() then warn and report
    // nothing.
    if (protocol != OPENVPN && protocol != OPENCONNECT && protocol != WIREGUARD) {
        qDebug() << "Warning, unexpected VPNProtocol";
    }
}

void CipherHandler::onOpenVpnPrepareArguments(AbstractVpnCommand& command)
{
    // The remote question lets onRemote put the offer's port in.
    command.enableManagementQuery();
    command.setCipher(m_cipher);
}

void CipherHandler::onState(const OpenVpnGenericState& state)
{
    dispatch(state);
}

void CipherHandler::onRemote(Remote& remote)
{
    // Without a valid offer the remote keeps the port it came with.
    if (m_cipher.isValid()) {
        remote.setPort(m_cipher.getPort());
    }
}

void CipherHandler::on(const OpenVpnStateReconnecting&)
{
    reset();
}

void CipherHandler::on(const OpenVpnStateConnecting&)
{
    reset();
}

void CipherHandler::reset()
{
    // Clear first, report second: the tracker is sent the version texts read back from the cleared
    // objects, so the other order would repeat those of the last handshake.
    m_tls.clearTls();
    m_dtls.clearDtls();
    m_tracker.tlsCipherChanged(false, m_tls.getTlsVersion(), QString(""));
    m_tracker.dtlsCipherChanged(m_dtls.getDtlsVersion(), QString(""));
}

void CipherHandler::onTlsCipher(const QString& version, const QString& cipher)
{
    switch (m_protocol) {
    case WIREGUARD:
        // No TLS at all: the key exchange is always forward secret.
        m_tracker.tlsCipherChanged(true, QStringLiteral("n/a"), QStringLiteral("ChaCha20"));
        return;
    case OPENCONNECT: {
        static const QString dhe = QStringLiteral("DHE-");
        static const QString ecdhe = QStringLiteral("ECDHE-");
        bool forwardSecrecy = false;
        QString shown("");
        // Only a leading key exchange name counts, and it is cut from what is shown:
        // "ECDHE-RSA-AES256-GCM-SHA384" becomes "RSA-AES256-GCM-SHA384" with forward secrecy. The
        // two tests cannot both match, so their order is free.
        if (cipher.startsWith(dhe)) {
            shown = cipher.mid(dhe.size());
            forwardSecrecy = true;
        } else if (cipher.startsWith(ecdhe)) {
            shown = cipher.mid(ecdhe.size());
            forwardSecrecy = true;
        }
        m_tls.setTls(version);
        m_tracker.tlsCipherChanged(forwardSecrecy, m_tls.getTlsVersion(), shown);
        return;
    }
    case OPENVPN: {
        // Every TLS 1.3 suite is forward secret; below it the key exchange
        // names it ("ECDHE-" contains "DHE-").
        const bool forwardSecrecy = cipher.contains(QLatin1String("DHE-")) || version.contains(QLatin1String("v1.3"));
        // For example, "TLSv1.3" with "TLS_AES_256_GCM_SHA384" counts as forward secret through
        // its version alone, while "TLSv1.2" with "AES256-SHA" does not.
        m_tls.setTls(version);
        m_tracker.tlsCipherChanged(forwardSecrecy, m_tls.getTlsVersion(), QString(""));
        return;
    }
    }
    // Each case returns, so only a value outside the enum gets here.
    qDebug() << "Warning, unexpected VPNProtocol";
}

void CipherHandler::onDtlsCipher(const QString& version, const QString& cipher)
{
    // A DTLS report for another tunnel type changes neither m_dtls nor the tracker.
    if (m_protocol != OPENCONNECT) {
        qDebug() << "Warning, unexpected VPNProtocol";
        return;
    }
    m_dtls.setDtls(version);
    m_tracker.dtlsCipherChanged(m_dtls.getDtlsVersion(), cipher);
}
