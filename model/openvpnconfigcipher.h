#pragma once

#include <QList>
#include <QString>

// One OpenVPN offer of a server site: the port and protocol its servers
// listen on, with the ciphers, auth digest, TLS settings and obfuscation
// that go with it. The validating constructors throw std::invalid_argument,
// so a built offer always holds a usable port and protocol.
class OpenVpnConfigCipher
{
public:
    // The invalid offer: what look-ups give when there is none.
    OpenVpnConfigCipher() = default;
    OpenVpnConfigCipher(const QString& cipher, const QString& protocol, int port, const QString& auth,
                        const QString& tlsCrypt, const QString& tlsKey, bool isDefault, QString scrambleMethod,
                        QString scrambleMask, int stunnelPort, bool obfuscated);
    OpenVpnConfigCipher(const QString& cipher, const QList<QString>& ciphers, const QString& protocol, int port,
                        const QString& auth, const QString& tlsCrypt, const QString& tlsKey, bool isDefault,
                        QString scrambleMethod, QString scrambleMask, int stunnelPort, bool obfuscated);

    static QString defaultCipherStr();

    bool isValid() const { return m_valid; }
    QString getCipher() const { return m_cipher; }
    QList<QString> getCiphers() const { return m_ciphers; }
    int getPort() const { return m_port; }
    QString getProtocol() const { return m_protocol; }
    QString getAuth() const { return m_auth; }
    QString getTlsCrypt() const { return m_tlsCrypt; }
    QString getTlskey() const { return m_tlsKey; }
    bool isDefault() const { return m_default; }
    QString getScrambleMethod() const { return m_scrambleMethod; }
    QString getScrambleMask() const { return m_scrambleMask; }
    int getStunnelPort() const { return m_stunnelPort; }

    // OpenVPN's own default digest when the offer names none.
    QString getAuthName() const;
    bool isStealth() const;
    bool isObfuscated() const;
    bool hasSTunnelPort() const;
    bool isHardCodedDefault() const;
    // Label in the port selector, e.g. "443 ( SHA256 ) | ObsTCP".
    QString getDisplayPortAuthStealthName() const;

    // The default flag takes no part.
    bool operator==(const OpenVpnConfigCipher& other) const;
    bool operator!=(const OpenVpnConfigCipher& other) const { return !(*this == other); }

private:
    void validate() const;

    bool m_valid = false;
    QString m_cipher;
    QList<QString> m_ciphers;
    int m_port = 0;
    QString m_protocol = QStringLiteral("UDP");
    QString m_auth;
    QString m_tlsCrypt;
    QString m_tlsKey;
    bool m_default = false;
    QString m_scrambleMethod;
    QString m_scrambleMask;
    int m_stunnelPort = 0;
    bool m_obfuscated = false;
};
