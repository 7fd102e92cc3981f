/*
 * Proves to a started process who launched it by writing two lines to its standard input: a time
 * stamp, and a hash over that stamp and a build secret. attachSecurityCheckTo() must run before
 * the process starts, as the object acts on the started signal. The first of started, error or
 * finished detaches the object, so the proof goes out at most once.
 */
#include "platform/macos/kalvixsecuritycheck.h"

#include "buildkeys.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QProcess>

#include <array>
#include <cstring>
#include <string.h>
#include <sys/time.h>

namespace {

constexpr std::size_t SecretSize = 51;

constexpr unsigned char nibble(char c)
{
    return static_cast<unsigned char>(c >= '0' && c <= '9' ? c - '0'
                                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                                             : c - 'A' + 10);
}

// Bytes of the build's secret, decoded while compiling, so that the secret
// never stands whole in the program: only its pieces do.
template <std::size_t Offset, std::size_t Count, std::size_t Size = Count>
constexpr std::array<unsigned char, Size> secretPiece(unsigned char filler = 0)
{
    constexpr const char hex[] = HALVOREN_CALLER_SECRET_HEX;
    static_assert(sizeof hex == SecretSize * 2 + 1, "the caller secret is 51 bytes");
    std::array<unsigned char, Size> piece{};
    for (std::size_t i = 0; i < Size; ++i) {
        // Two hex digits make one byte: "3f" gives 3 * 16 + 15 = 63.
        piece[i] = i < Count ? static_cast<unsigned char>(nibble(hex[2 * (Offset + i)]) << 4
                                                          | nibble(hex[2 * (Offset + i) + 1]))
                             : filler;
    }
    return piece;
}

qint64 wallClockMilliseconds()
{
    timeval now = {};
    ::gettimeofday(&now, nullptr);
    // 12 s and 345678 microseconds give 12345; the rest of a millisecond is dropped.
    return qint64(now.tv_sec) * 1000 + qint64(now.tv_usec) / 1000;
}

} // namespace

void KalvixSecurityCheck::attachSecurityCheckTo(QProcess* process)
{
    // The process is the parent and so the owner, even if no signal ever comes.
    new KalvixSecurityCheck(process);
}

KalvixSecurityCheck::KalvixSecurityCheck(QProcess* process)
    : QObject(process)
    , m_process(process)
{
    m_started = connect(process, &QProcess::started, this, &KalvixSecurityCheck::sendSecurityCheckToProcess);
    m_error = connect(process, &QProcess::errorOccurred, this, &KalvixSecurityCheck::detachProcess);
    m_finished = connect(process, &QProcess::finished, this, &KalvixSecurityCheck::detachProcess);
}

QByteArray KalvixSecurityCheck::challengeFor(qint64 milliseconds)
{
    static constexpr auto block1 = secretPiece<0, 16>();
    static constexpr auto block2 = secretPiece<16, 16>();
    static constexpr auto block3 = secretPiece<32, 15, 16>(0x5a);
    static constexpr auto tail = secretPiece<47, 4>();

    unsigned char secret[SecretSize];
    std::memcpy(secret, block1.data(), 16);
    std::memcpy(secret + 16, block2.data(), 16);
    std::memcpy(secret + 32, block3.data(), 16);
    // block3 carries 15 secret bytes and a filler that lands at offset 47; this copy overwrites it
    // and so has to come last. 47 + 4 fills all 51 bytes.
    std::memcpy(secret + 47, tail.data(), 4);

    const QByteArray stamp = QByteArray::number(milliseconds);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(stamp);
    hash.addData(QByteArrayView(reinterpret_cast<const char*>(secret), sizeof secret));
    ::explicit_bzero(secret, sizeof secret);
    return stamp + '\n' + hash.result().toHex() + '\n';
}

void KalvixSecurityCheck::sendSecurityCheckToProcess()
{
    const QByteArray challenge = challengeFor(wallClockMilliseconds());
    // For stamp 12345 the first line is 6 bytes with its line feed; the rest is 64 hex digits and
    // another line feed.
    const qsizetype firstLine = challenge.indexOf('\n') + 1;
    if (m_process->write(challenge.left(firstLine)) < 0 || m_process->write(challenge.mid(firstLine)) < 0)
        qDebug() << "Warning: could not write the data.";
    detachProcess();
}

void KalvixSecurityCheck::detachProcess()
{
    disconnect(m_started);
    disconnect(m_error);
    disconnect(m_finished);
    // Deferred, because this runs inside a signal that is still being delivered to the object.
    deleteLater();
}
