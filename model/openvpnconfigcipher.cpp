/*
 * Builds, checks, labels and compares OpenVPN offers. The short constructor forwards to the long
 * one, which fills the fields and then runs validate, so both refuse the same values. The default
 * constructor skips that check and leaves m_valid false, which the display label tests before it
 * shows a port.
 */
#include "openvpnconfigcipher.h"

#include <stdexcept>
#include <utility>

namespace {
[[noreturn]] void reject(const QString& message)
{
    throw std::invalid_argument(message.toStdString());
}
} // namespace

// Passes an empty cipher list: the single cipher is found through getCipher and isn't repeated in
// getCiphers.
OpenVpnConfigCipher::OpenVpnConfigCipher(const QString& cipher, const QString& protocol, int port,
                                         const QString& auth, const QString& tlsCrypt, const QString& tlsKey,
                                         bool isDefault, QString scrambleMethod, QString scrambleMask,
                                         int stunnelPort, bool obfuscated)
    : OpenVpnConfigCipher(cipher, QList<QString>(), protocol, port, auth, tlsCrypt, tlsKey, isDefault,
                          std::move(scrambleMethod), std::move(scrambleMask), stunnelPort, obfuscated)
{
}

OpenVpnConfigCipher::OpenVpnConfigCipher(const QString& cipher, const QList<QString>& ciphers,
                                         const QString& protocol, int port, const QString& auth,
                                         const QString& tlsCrypt, const QString& tlsKey, bool isDefault,
                                         QString scrambleMethod, QString scrambleMask, int stunnelPort,
                                         bool obfuscated)
    : m_valid(true)
    , m_cipher(cipher)
    , m_ciphers(ciphers)
    , m_port(port)
    , m_protocol(protocol)
    , m_auth(auth)
    , m_tlsCrypt(tlsCrypt)
    , m_tlsKey(tlsKey)
    , m_default(isDefault)
    , m_scrambleMethod(std::move(scrambleMethod))
    , m_scrambleMask(std::move(scrambleMask))
    , m_stunnelPort(stunnelPort)
    , m_obfuscated(obfuscated)
{
    // Runs in the body because it reads the members, which are all set by then; a throw here means
    // that no object comes into being.
    validate();
}

void OpenVpnConfigCipher::validate() const
{
    // Port 0 is refused and 65535 still passes.
    if (m_port < 1 || m_port > 65535) {
        reject(QStringLiteral("Invalid port: %1").arg(m_port));
    }
    // The comparison is exact, so "tcp" in lower case is refused.
    if (m_protocol != QLatin1String("TCP") && m_protocol != QLatin1String("UDP")) {
        reject(QStringLiteral("Invalid protocol: %1").arg(m_protocol));
    }
    // Unlike the main port, 0 is allowed here: it means that the offer has no stunnel port, as
    // hasSTunnelPort reads it.
    if (m_stunnelPort < 0 || m_stunnelPort > 65535) {
        reject(QStringLiteral("Invalid STunnelPort: %1").arg(m_stunnelPort));
    }
    // At most one of the two may be set; leaving both empty is fine.
    if (!m_tlsCrypt.isEmpty() && !m_tlsKey.isEmpty()) {
        reject(QStringLiteral("Invalid parameter combination: tls-crypt and tls-key are mutually exclusive"));
    }
}

QString OpenVpnConfigCipher::defaultCipherStr()
{
    return QStringLiteral("AES-128-GCM");
}

QString OpenVpnConfigCipher::getAuthName() const
{
    return m_auth.isEmpty() ? QStringLiteral("SHA1") : m_auth;
}

bool OpenVpnConfigCipher::isStealth() const
{
    return !m_scrambleMethod.isEmpty();
}

bool OpenVpnConfigCipher::isObfuscated() const
{
    return !m_scrambleMethod.isEmpty() || m_obfuscated;
}

bool OpenVpnConfigCipher::hasSTunnelPort() const
{
    return m_stunnelPort != 0;
}

bool OpenVpnConfigCipher::isHardCodedDefault() const
{
    // Compares the stored values and ignores m_default. An offer without a digest doesn't match,
    // since m_auth is then empty.
    return m_cipher == defaultCipherStr() && m_auth == QLatin1String("SHA256");
}

QString OpenVpnConfigCipher::getDisplayPortAuthStealthName() const
{
    if (!m_valid) {
        return QString();
    }
    QString label = QString::number(m_port);
    if (!m_auth.isEmpty()) {
        label += QStringLiteral(" ( ") + m_auth + QStringLiteral(" )");
    }
    if (isObfuscated()) {
        label += QStringLiteral(" | ObsTCP");
    }
    return label;
}

// The order of m_ciphers counts: the same ciphers in another order make two offers unequal.
bool OpenVpnConfigCipher::operator==(const OpenVpnConfigCipher& other) const
{
    return m_valid == other.m_valid && m_protocol == other.m_protocol && m_port == other.m_port
        && m_cipher == other.m_cipher && m_ciphers == other.m_ciphers && m_auth == other.m_auth
        && m_tlsCrypt == other.m_tlsCrypt && m_tlsKey == other.m_tlsKey
        && m_scrambleMethod == other.m_scrambleMethod && m_scrambleMask == other.m_scrambleMask
        && m_stunnelPort == other.m_stunnelPort && m_obfuscated == other.m_obfuscated;
}
