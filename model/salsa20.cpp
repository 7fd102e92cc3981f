/*
 * Applies libsodium's Salsa20 key stream to a whole buffer, with the nonce and key lengths checked
 * once at construction.
 */
#include "salsa20.h"

#include "sodiuminit.h"

#include <QDebug>
#include <QString>

#include <sodium.h>

#include <stdexcept>

Salsa20::Salsa20(const QByteArray& nonce, const QByteArray& key)
    : m_nonce(nonce)
    , m_key(key)
{
    // libsodium gets bare pointers without lengths and reads 8 nonce and 32 key bytes, so a
    // shorter array would be read past its end.
    if (nonce.size() != NONCE_SIZE) {
        throw std::invalid_argument(QStringLiteral("Invalid nonce! %1 bytes needed but got %2.")
                                        .arg(NONCE_SIZE)
                                        .arg(nonce.size())
                                        .toStdString());
    }
    if (key.size() != KEY_SIZE) {
        throw std::invalid_argument(QStringLiteral("Invalid key! %1 bytes needed but got %2.")
                                        .arg(KEY_SIZE)
                                        .arg(key.size())
                                        .toStdString());
    }
}

Salsa20 Salsa20::createSalsa20(const QByteArray& nonce, const QByteArray& key)
{
    try {
        return Salsa20(nonce, key);
    } catch (const std::invalid_argument& e) {
        qDebug() << "Error constructing Salsa20: " << e.what();
        // Rethrows the same exception, so the caller still has to handle it.
        throw;
    }
}

QByteArray Salsa20::crypt(const QByteArray& data) const
{
    // Left unfilled because the xor below writes every byte; the output is as long as the input.
    QByteArray out(data.size(), Qt::Uninitialized);
    if (data.isEmpty()) {
        return out;
    }
    // libsodium has to be initialised before use; empty data returns earlier and does not need it.
    ensureSodiumInitialised();
    crypto_stream_salsa20_xor(reinterpret_cast<unsigned char*>(out.data()),
                              reinterpret_cast<const unsigned char*>(data.constData()),
                              static_cast<unsigned long long>(data.size()),
                              reinterpret_cast<const unsigned char*>(m_nonce.constData()),
                              reinterpret_cast<const unsigned char*>(m_key.constData()));
    return out;
}
