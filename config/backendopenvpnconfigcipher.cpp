/*
 * Checks the parts of an OpenVPN offer while the object is built, so a set m_valid means that the
 * checks passed. The constructor fills the members, then validate throws through reject at the
 * first broken rule. The factory turns that exception into a default object, whose m_valid is
 * false, for callers that prefer a test to a catch. The remaining functions derive their answers
 * from the stored fields and change nothing.
 */
#include "backendopenvpnconfigcipher.h"

#include "config/configfilename.h"

#include <QDebug>

#include <stdexcept>
#include <utility>

namespace {
[[noreturn]] void reject(const QString& message)
{
    throw std::invalid_argument(message.toStdString());
}

QString flag(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}
} // namespace

BackendOpenVPNConfigCipher::BackendOpenVPNConfigCipher(const QString& cipher, int port, const QString& auth,
                                                       const QString& tlsCrypt, const QString& tlsKey,
                                                       QString scrambleMethod, QString scrambleMask,
                                                       int stunnelPort)
    : m_valid(true)
    , m_cipher(cipher)
    , m_port(port)
    , m_auth(auth)
    , m_tlsCrypt(tlsCrypt)
    , m_tlsKey(tlsKey)
    , m_scrambleMethod(std::move(scrambleMethod))
    , m_scrambleMask(std::move(scrambleMask))
    , m_stunnelPort(stunnelPort)
{
    // Comes after the members are filled, since the checks read them. A throw here leaves no
    // object behind, so the m_valid set above never gets out for a refused offer.
    validate();
}

void BackendOpenVPNConfigCipher::validate() const
{
    if (m_port < 1 || m_port > 65535) {
        reject(QStringLiteral("Invalid port: %1").arg(m_port));
    }
    // Zero is allowed here, unlike for the main port: toInfoString shows it as no stunnel.
    if (m_stunnelPort < 0 || m_stunnelPort > 65535) {
        reject(QStringLiteral("Invalid STunnelPort: %1").arg(m_stunnelPort));
    }
    if (!m_tlsCrypt.isEmpty() && !m_tlsKey.isEmpty()) {
        reject(QStringLiteral("Invalid parameter combination: tls-crypt and tls-key are mutually exclusive"));
    }
    // The key file becomes a path argument of an engine started as root.
    for (const QString& keyFile : {m_tlsCrypt, m_tlsKey}) {
        if (!keyFile.isEmpty() && !ConfigFileName::isPlainFileName(keyFile)) {
            reject(QStringLiteral("Invalid key file name: %1").arg(keyFile));
        }
    }
}

BackendOpenVPNConfigCipher BackendOpenVPNConfigCipher::createBackendOpenVpnConfigCipher(
    const QString& cipher, int port, const QString& auth, const QString& tlsCrypt, const QString& tlsKey,
    QString scrambleMethod, QString scrambleMask, int stunnelPort)
{
    try {
        // The scramble strings are copied, not moved, because the handler below still prints them.
        return BackendOpenVPNConfigCipher(cipher, port, auth, tlsCrypt, tlsKey, scrambleMethod, scrambleMask,
                                          stunnelPort);
    } catch (const std::invalid_argument&) {
        qDebug().nospace().noquote() << "Invalid argument while constructing BackendOpenVpnConfigCipher: "
                                     << "cipher " << cipher << " port " << port << " auth " << auth
                                     << " tlscrypt " << tlsCrypt << " tlskey " << tlsKey << " scrambleMethod "
                                     << scrambleMethod << " scrambleMask " << scrambleMask << " stunnel-port "
                                     << stunnelPort;
        return BackendOpenVPNConfigCipher();
    }
}

QString BackendOpenVPNConfigCipher::getAuthName() const
{
    // getAuth keeps returning the empty text, so a caller can still tell an unnamed digest from a
    // named SHA1.
    return m_auth.isEmpty() ? QStringLiteral("SHA1") : m_auth;
}

bool BackendOpenVPNConfigCipher::isStealth() const
{
    return !m_scrambleMethod.isEmpty();
}

QString BackendOpenVPNConfigCipher::toInfoString() const
{
    if (!m_valid) {
        return QStringLiteral("Invalid Cipher");
    }
    // A port of 443, no digest and a stunnel port of 0 give "Port: 443", "Auth: SHA1" and "STunnel
    // available: false", each on its own line, with no newline at the end.
    return QStringLiteral("Cipher: ") + m_cipher + QLatin1Char('\n') + QStringLiteral("Port: ")
        + QString::number(m_port) + QLatin1Char('\n') + QStringLiteral("Auth: ") + getAuthName() + QLatin1Char('\n')
        + QStringLiteral("STunnel available: ") + flag(m_stunnelPort != 0) + QLatin1Char('\n')
        + QStringLiteral("Stealth available: ") + flag(isStealth());
}
