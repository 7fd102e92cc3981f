#include "tunneladdress.h"

#include <QRegularExpression>

namespace TunnelAddress {

namespace {

bool isUsable(const QHostAddress& address)
{
    return !address.isNull() && address != QHostAddress(QHostAddress::AnyIPv4)
        && address != QHostAddress(QHostAddress::AnyIPv6) && address != QHostAddress(QHostAddress::Broadcast)
        && !address.isMulticast();
}

// The four octets, or false when the text is not a plain dotted quad.
bool dottedQuad(const QString& text, quint32* value)
{
    // Anchored at the very end: "$" would also match before a final line
    // feed.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QStringLiteral("(0|[1-9][0-9]{0,2})\\.(0|[1-9][0-9]{0,2})\\.(0|[1-9][0-9]{0,2})\\.(0|[1-9][0-9]{0,2})")));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch()) {
        return false;
    }
    quint32 result = 0;
    for (int i = 1; i <= 4; ++i) {
        const uint octet = match.captured(i).toUInt();
        // The pattern lets three digits through, up to 999, so the range is tested here; on
        // refusal *value keeps what it held.
        if (octet > 255) {
            return false;
        }
        result = (result << 8) | octet;
    }
    *value = result;
    return true;
}

} // namespace

QHostAddress ipv4(const QString& text)
{
    quint32 value = 0;
    if (!dottedQuad(text, &value)) {
        return {};
    }
    const QHostAddress result(value);
    return isUsable(result) ? result : QHostAddress();
}

QHostAddress address(const QString& text)
{
    if (text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char(':'))) {
        return ipv4(text);
    }
    static const QRegularExpression ipv6Characters(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9A-Fa-f:.]{2,45}")));
    if (!ipv6Characters.match(text).hasMatch()) {
        return {};
    }
    const QHostAddress result(text);
    if (result.protocol() != QAbstractSocket::IPv6Protocol || !result.scopeId().isEmpty()) {
        return {};
    }
    return isUsable(result) ? result : QHostAddress();
}

QHostAddress netmask(const QString& text)
{
    quint32 value = 0;
    // Zero needs its own test: its inverse plus one wraps to 0 and would pass the check below.
    if (!dottedQuad(text, &value) || value == 0) {
        return {};
    }
    // Leading ones, then only zeros.
    const quint32 inverted = ~value;
    if ((inverted & (inverted + 1)) != 0) {
        return {};
    }
    return QHostAddress(value);
}

bool isDeviceName(const QString& text)
{
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("u?tun[0-9]{1,5}")));
    return pattern.match(text).hasMatch();
}

} // namespace TunnelAddress
