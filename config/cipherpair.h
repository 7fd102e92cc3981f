#pragma once

#include "model/salsa20.h"

#include <QByteArray>

// The nonce and key of one of the build's Salsa20 ciphers. They are kept as
// given, so that a pair of the wrong length fails where a text is to be
// deciphered rather than where the pair is chosen.
struct CipherPair
{
    QByteArray nonce;
    QByteArray key;

    // The pair of the shadowsocks passwords in "config5.json".
    static CipherPair shadowSocks();
    // The pair of the stealth-proxy list.
    static CipherPair stealthProxies();

    // Logs and throws std::invalid_argument when the nonce or the key has
    // the wrong length.
    Salsa20 cipher() const;
};
