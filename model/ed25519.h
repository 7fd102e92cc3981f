#pragma once

#include <QByteArray>

// Checks detached Ed25519 signatures, given as base64 text, against one
// public key.
class ED25519
{
public:
    explicit ED25519(const QByteArray& publicKeyBase64);

    bool checkSignature(const QByteArray& signatureBase64, const QByteArray& data) const;

private:
    QByteArray m_publicKey;
};
