#pragma once

#include "model/ed25519.h"

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QMap>
#include <QString>

// The SHA-256 list of the installed configuration, loaded only when its
// Ed25519 signature is valid. Files are handed out only when they match it,
// so a file changed on disk cannot widen what the program trusts.
class SignedChecksums
{
public:
    static const QString CHECKSUMS_FILE;
    static const QString SIGNATURE_FILE;
    static constexpr qint64 CHECKSUMS_LIMIT = 256000;
    static constexpr qint64 SIGNATURE_LIMIT = 512;

    // Loads the list of the recorded configuration directory.
    SignedChecksums();
    // Loads the list of the given directory with the given public key
    // (base64); for tools and tests.
    SignedChecksums(const QDir& directory, const QByteArray& publicKeyBase64);

    // Loads the list again when either file changed on disk.
    bool refresh();
    bool verifyChecksum(const QString& name, const QByteArray& data) const;
    QByteArray loadVerified(const QString& name, qint64 limit) const;

    bool isEmpty() const { return m_hashes.isEmpty(); }

    // Reads a whole file of at most `limit` bytes; empty on any failure.
    static QByteArray readLimited(const QString& path, qint64 limit);

private:
    void load(const QDir& directory);
    void parse(const QByteArray& list);
    QDateTime latestModification(const QDir& directory) const;

    QDir m_directory;
    QDateTime m_loadTime;
    QMap<QString, QString> m_hashes;
    ED25519 m_checker;
};
