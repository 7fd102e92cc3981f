/*
 * Turns a dotted mask into a 32-bit number to count its one bits, and goes the other way by
 * shifting ones left.
 */
#include "platform/macos/vpnbackendutil.h"

#include <QStringList>

#include <bit>

namespace {
constexpr int GapInMask = 33;
} // namespace

int VpnBackendUtil::qhostToCidr(const QString& mask) const
{
    const QStringList parts = mask.split(QLatin1Char('.'));
    if (parts.size() < 4)
        return GapInMask;
    quint32 value = 0;
    for (int i = 0; i < 4; ++i)
        value += static_cast<quint32>(parts[i].toInt()) << (8 * (3 - i)); // no integer counts as 0
    if (value == 0)
        return 0;
    const quint64 run = quint64(value) >> std::countr_zero(value);
    if ((run & (run + 1)) != 0)
        return GapInMask;
    return std::popcount(value);
}

QHostAddress VpnBackendUtil::cidrToHostAddress(const int& prefixLength) const
{
    if (prefixLength <= 0 || prefixLength > 32)
        return QHostAddress(QStringLiteral("0.0.0.0"));
    return QHostAddress(static_cast<quint32>(0xFFFFFFFFull << (32 - prefixLength)));
}
