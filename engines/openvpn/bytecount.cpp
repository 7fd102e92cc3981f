/*
 * Holds one pair of traffic totals and renders it in two ways: scaled with binary units for
 * display, and as plain decimal text for JSON. The JSON form is the one that can be read back,
 * since scaling rounds to three decimals. Reading is strict, and a failure in either counter
 * throws before a ByteCount exists.
 */
#include "bytecount.h"

#include "model/jsonmessageexception.h"

#include <cmath>

const QString ByteCount::JSONKEY_BYTES_RECEIVED = QStringLiteral("bytes-received");
const QString ByteCount::JSONKEY_BYTES_SENT = QStringLiteral("bytes-sent");

ByteCount::ByteCount(unsigned long long bytesReceived, unsigned long long bytesSent)
    : m_bytesReceived(bytesReceived)
    , m_bytesSent(bytesSent)
{
}

bool ByteCount::operator==(const ByteCount& other) const
{
    return m_bytesReceived == other.m_bytesReceived && m_bytesSent == other.m_bytesSent;
}

QString ByteCount::humanReadable(unsigned long long bytes)
{
    // Small values must leave here: below 1024 the exponent would be 0 and index the prefix string
    // at -1, and zero has no logarithm.
    if (bytes < 1024) {
        return QString::asprintf("%d B", int(bytes));
    }
    const double value = double(bytes);
    // The divisor is ln(1024), so the exponent counts whole factors of 1024. For 1536 the quotient
    // is about 1.06, the exponent 1, and the result "1.500 KiB". The largest 64-bit count gives 6,
    // the last prefix, E.
    const int exponent = int(std::log(value) / 6.931471805599453);
    const double scaled = value / std::pow(2.0, 10.0 * exponent);
    const char prefix = "KMGTPE"[exponent - 1];
    return QString::asprintf("%.3f %c%sB", scaled, prefix, "i");
}

QString ByteCount::bytesReceived() const
{
    return humanReadable(m_bytesReceived);
}

QString ByteCount::bytesSent() const
{
    return humanReadable(m_bytesSent);
}

QString ByteCount::getBytesReceivedPlainNumber() const
{
    return QString::number(m_bytesReceived);
}

QString ByteCount::getBytesSentPlainNumber() const
{
    return QString::number(m_bytesSent);
}

QString ByteCount::toString() const
{
    return QStringLiteral("ByteCount[received=%1,sent=%2]").arg(bytesReceived(), bytesSent());
}

QJsonObject ByteCount::toJsonMessage() const
{
    // Counters travel as decimal strings because a QJsonValue number, a double or a signed 64-bit
    // integer, cannot hold every unsigned 64-bit value exactly.
    return QJsonObject{{JSONKEY_BYTES_RECEIVED, getBytesReceivedPlainNumber()},
                       {JSONKEY_BYTES_SENT, getBytesSentPlainNumber()}};
}

namespace {
// A missing key reads as undefined, which is no string either.
unsigned long long readCounter(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    if (!value.isString()) {
        throw JsonMessageException();
    }
    const QString text = value.toString();
    // Digits only: no sign, no blanks.
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            throw JsonMessageException();
        }
    }
    // Still needed after the digit check: an empty string passes the loop, and so does
    // 18446744073709551616, one more than fits. Both fail in the conversion.
    bool ok = false;
    const unsigned long long counter = text.toULongLong(&ok, 10);
    if (!ok) {
        throw JsonMessageException();
    }
    return counter;
}
} // namespace

ByteCount ByteCount::fromJsonMessage(const QJsonObject& object)
{
    return ByteCount(readCounter(object, JSONKEY_BYTES_RECEIVED), readCounter(object, JSONKEY_BYTES_SENT));
}
