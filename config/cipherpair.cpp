/*
 * Decodes the base64 text of the build's nonces and keys anew on each call, and turns a pair into
 * a cipher only when cipher() is called.
 */
#include "cipherpair.h"

#include "buildkeys.h"

CipherPair CipherPair::shadowSocks()
{
    return {QByteArray::fromBase64(QByteArrayLiteral(HALVOREN_SHADOWSOCKS_NONCE_B64)),
            QByteArray::fromBase64(QByteArrayLiteral(HALVOREN_SHADOWSOCKS_KEY_B64))};
}

CipherPair CipherPair::stealthProxies()
{
    return {QByteArray::fromBase64(QByteArrayLiteral(HALVOREN_STEALTH_NONCE_B64)),
            QByteArray::fromBase64(QByteArrayLiteral(HALVOREN_STEALTH_KEY_B64))};
}

Salsa20 CipherPair::cipher() const
{
    return Salsa20::createSalsa20(nonce, key);
}
