#pragma once

#include <QString>

// The OpenVPN choice of one connection, made from one offer of a server
// site: the cipher, port, digest, key file and obfuscation that the engine
// is started with. A built choice has passed its checks; the default one is
// the invalid choice, which callers test with isValid().
class BackendOpenVPNConfigCipher
{
public:
    BackendOpenVPNConfigCipher() = default;
    // Throws std::invalid_argument on a port outside 1..65535, a stunnel
    // port outside 0..65535, both key files set, or a key file that is not
    // a plain file name of the configuration directory.
    BackendOpenVPNConfigCipher(const QString& cipher, int port, const QString& auth, const QString& tlsCrypt,
                               const QString& tlsKey, QString scrambleMethod, QString scrambleMask, int stunnelPort);

    // The constructor's result, or the invalid choice when it throws; the
    // failure is logged at debug level.
    static BackendOpenVPNConfigCipher createBackendOpenVpnConfigCipher(const QString& cipher, int port,
                                                                       const QString& auth,
                                                                       const QString& tlsCrypt,
                                                                       const QString& tlsKey, QString scrambleMethod,
                                                                       QString scrambleMask, int stunnelPort);

    bool isValid() const { return m_valid; }
    QString getCipher() const { return m_cipher; }
    int getPort() const { return m_port; }
    QString getAuth() const { return m_auth; }
    QString getTlsCrypt() const { return m_tlsCrypt; }
    QString getTlskey() const { return m_tlsKey; }
    QString getScrambleMethod() const { return m_scrambleMethod; }
    QString getScrambleMask() const { return m_scrambleMask; }
    int getStunnelPort() const { return m_stunnelPort; }

    // OpenVPN's own default digest when the offer names none.
    QString getAuthName() const;
    bool isStealth() const;
    // The connection information shown to the user.
    QString toInfoString() const;

private:
    void validate() const;

    bool m_valid = false;
    QString m_cipher;
    int m_port = 0;
    QString m_auth;
    QString m_tlsCrypt;
    QString m_tlsKey;
    QString m_scrambleMethod;
    QString m_scrambleMask;
    int m_stunnelPort = 0;
};
