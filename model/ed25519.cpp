/*
 * Decodes a base64 signature strictly and has libsodium verify it over the raw data, with false as
 * the answer to every failure.
 */
#include "ed25519.h"

#include "sodiuminit.h"

#include <QDebug>

#include <sodium.h>

// A key of the wrong length is not reported here; checkSignature then returns false.
ED25519::ED25519(const QByteArray& publicKeyBase64)
    : m_publicKey(QByteArray::fromBase64(publicKeyBase64))
{
}

bool ED25519::checkSignature(const QByteArray& signatureBase64, const QByteArray& data) const
{
    if (signatureBase64.size() <= 3) {
        qWarning() << "Got an invalid value for parameter signatureBase64!";
        return false;
    }
    if (!ensureSodiumInitialised()) {
        return false;
    }

    // The signature file ends with a line end that is not part of the text.
    QByteArray text = signatureBase64;
    // Strict decoding would reject the line end. Just one is removed, "\n" or "\r\n".
    if (text.endsWith('\n')) {
        text.chop(1);
        if (text.endsWith('\r')) {
            text.chop(1);
        }
    }
    const auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    // The verify function takes bare pointers and reads 64 signature and 32 key bytes, so both
    // lengths must be checked first.
    if (!decoded || decoded.decoded.size() != crypto_sign_ed25519_BYTES) {
        return false;
    }
    if (m_publicKey.size() != crypto_sign_ed25519_PUBLICKEYBYTES) {
        return false;
    }
    return crypto_sign_ed25519_verify_detached(
               reinterpret_cast<const unsigned char*>(decoded.decoded.constData()),
               reinterpret_cast<const unsigned char*>(data.constData()),
               static_cast<unsigned long long>(data.size()),
               reinterpret_cast<const unsigned char*>(m_publicKey.constData()))
        == 0;
}
