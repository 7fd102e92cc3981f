#pragma once

#include <QByteArray>

// The Salsa20/20 stream over one kept nonce and key. Every call starts the
// key stream at its beginning, so one call enciphers and the same call on
// the result deciphers.
class Salsa20
{
public:
    static constexpr int NONCE_SIZE = 8;
    static constexpr int KEY_SIZE = 32;

    // Throws std::invalid_argument on a nonce or key of the wrong length.
    Salsa20(const QByteArray& nonce, const QByteArray& key);
    // The same, logging the failure before passing it on.
    static Salsa20 createSalsa20(const QByteArray& nonce, const QByteArray& key);

    QByteArray crypt(const QByteArray& data) const;

private:
    QByteArray m_nonce;
    QByteArray m_key;
};
