/*
 * Reads a SHA-256 list, accepts it only under a valid Ed25519 signature, and then answers whether
 * given bytes match the entry for a name. Both constructors end in load(), which checks the
 * signature over the raw list before parse() fills the map. verifyChecksum() and loadVerified()
 * rely on that map alone, so while it is empty they refuse each name. refresh() runs the same load
 * again once a newer file time shows up.
 */
#include "signedchecksums.h"

#include "buildkeys.h"
#include "config/boundedfile.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>

const QString SignedChecksums::CHECKSUMS_FILE = QStringLiteral("checksums.sha256");
const QString SignedChecksums::SIGNATURE_FILE = QStringLiteral("checksums.sha256.signature");

namespace {
QDir recordedConfigDir()
{
    // Only the "config" group is read: a plain QSettings of the same store.
    return QDir(QSettings().value(QStringLiteral("config/configDir")).toString());
}
} // namespace

SignedChecksums::SignedChecksums()
    : m_checker(QByteArrayLiteral(HALVOREN_SIGNING_PUBLIC_KEY_B64))
{
    load(recordedConfigDir());
}

SignedChecksums::SignedChecksums(const QDir& directory, const QByteArray& publicKeyBase64)
    : m_checker(publicKeyBase64)
{
    load(directory);
}

// A missing file has an invalid time, so the other file's time counts alone; with both missing the
// result is invalid. A list from 10:00 with a signature from 10:05 gives 10:05.
QDateTime SignedChecksums::latestModification(const QDir& directory) const
{
    const QDateTime list = QFileInfo(directory.absoluteFilePath(CHECKSUMS_FILE)).lastModified();
    const QDateTime signature = QFileInfo(directory.absoluteFilePath(SIGNATURE_FILE)).lastModified();
    if (!list.isValid()) {
        return signature;
    }
    if (!signature.isValid()) {
        return list;
    }
    return qMax(list, signature);
}

void SignedChecksums::load(const QDir& directory)
{
    // Cleared before anything can fail: each early return below leaves an empty map, not the
    // entries of an earlier list.
    m_hashes.clear();
    m_directory = QDir(QFileInfo(directory.absoluteFilePath(CHECKSUMS_FILE)).absolutePath());
    // Taken before the files are read, so a file written during the read counts as newer at the
    // next refresh(). It is kept even when the list is refused, so unchanged files are not loaded
    // over and over.
    m_loadTime = latestModification(m_directory);

    const QByteArray list = readLimited(m_directory.absoluteFilePath(CHECKSUMS_FILE), CHECKSUMS_LIMIT);
    const QByteArray signature = readLimited(m_directory.absoluteFilePath(SIGNATURE_FILE), SIGNATURE_LIMIT);
    if (list.isEmpty() || signature.isEmpty()) {
        return;
    }
    if (!m_checker.checkSignature(signature, list)) {
        qWarning() << "SignedChecksums: Checksums signature is invalid. Aborting!";
        return;
    }
    parse(list);
}

void SignedChecksums::parse(const QByteArray& list)
{
    qDebug() << "Loading checksums from verified buffer";
    static const QRegularExpression hexDigest(QStringLiteral("^[0-9a-fA-F]{64}$"));
    QList<QByteArray> lines = list.split('\n');
    // A final line end does not start another line.
    if (list.endsWith('\n')) {
        lines.removeLast();
    }
    // The digest fills positions 0 to 63, the two spaces 64 and 65, and the name starts at 66. A
    // bad line is dropped alone. An empty line fails the digit test, and a carriage return before
    // the line feed stays in the name and fails the white space test.
    for (const QByteArray& raw : lines) {
        const QString line = QString::fromUtf8(raw);
        const QString hash = line.left(64);
        if (!hexDigest.match(hash).hasMatch()) {
            qWarning() << "Checksum contains illegal characters. Skipping! Line was:" << line;
            continue;
        }
        if (line.mid(64, 2) != QLatin1String("  ")) {
            qWarning() << "Delimiter must be exactly 2 spaces. Skipping! Line was:" << line;
            continue;
        }
        const QString name = line.mid(66);
        if (name.trimmed() != name) {
            qWarning() << "Filename is surrounded by white space. Skipping! Line was:" << line;
            continue;
        }
        qDebug() << "Adding SHA256 hash " << hash << name;
        // A name listed twice keeps the hash of its later line.
        m_hashes.insert(name, hash);
    }
}

// True means that a load was run, not that its list was accepted: a refused list also returns true
// and leaves the map empty.
bool SignedChecksums::refresh()
{
    const QDateTime latest = latestModification(m_directory);
    if (latest.isValid() && (!m_loadTime.isValid() || latest > m_loadTime)) {
        load(m_directory);
        return true;
    }
    return false;
}

bool SignedChecksums::verifyChecksum(const QString& name, const QByteArray& data) const
{
    const auto found = m_hashes.constFind(name);
    if (found == m_hashes.constEnd()) {
        qWarning() << "No valid checksum found for file" << name;
        return false;
    }
    const QString computed = QString::fromLatin1(
        QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
    if (computed != found.value()) {
        qWarning() << "Checksum invalid for file " << name << "expected" << found.value() << "but got"
                   << computed << "instead";
        return false;
    }
    return true;
}

QByteArray SignedChecksums::loadVerified(const QString& name, qint64 limit) const
{
    // The bytes hashed are the very bytes returned, so a change on disk in between has no effect.
    // An unreadable file and a mismatch both come back as an empty array.
    const QByteArray content = readLimited(m_directory.absoluteFilePath(name), limit);
    if (verifyChecksum(name, content)) {
        return content;
    }
    return QByteArray();
}

QByteArray SignedChecksums::readLimited(const QString& path, qint64 limit)
{
    if (!QFile::exists(path)) {
        qWarning() << "File not found:" << path;
        return QByteArray();
    }
    const std::optional<QByteArray> content = BoundedFile::read(path, limit);
    if (!content) {
        qWarning() << "Can not open file:" << path;
        return QByteArray();
    }
    return *content;
}
