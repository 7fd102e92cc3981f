/*
 * Parses a version text with one pattern and writes it back in a form that starts with "v".
 */
#include "semver.h"

#include <QRegularExpression>

namespace {
// Digits beyond the int range count as 0, so "1.99999999999.2" becomes 1.0.2.
int toIntOrZero(const QString& digits)
{
    bool ok = false;
    const int value = digits.toInt(&ok, 10);
    return ok ? value : 0;
}
} // namespace

SemVer::SemVer(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral(
        "^v?(\\d+)\\.(\\d+)\\.(\\d+)(-([a-zA-Z0-9-.]+))?(\\+([a-zA-Z0-9-.]+))?$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch()) {
        return;
    }
    m_major = toIntOrZero(match.captured(1));
    m_minor = toIntOrZero(match.captured(2));
    m_patch = toIntOrZero(match.captured(3));
    // Groups 5 and 7 hold the text without its leading "-" or "+". "v1.2.3-rc.1+7" gives 1, 2, 3,
    // then "rc" and "1", then "7".
    if (match.hasCaptured(5)) {
        m_preRelease = match.captured(5).split(QLatin1Char('.'), Qt::KeepEmptyParts);
    }
    if (match.hasCaptured(7)) {
        m_build = match.captured(7).split(QLatin1Char('.'), Qt::KeepEmptyParts);
    }
}

QString SemVer::toString() const
{
    // "1.2.3" comes back as "v1.2.3", so the result can differ from the parsed text.
    QString text = toShortString();
    if (!m_preRelease.isEmpty()) {
        text += QLatin1Char('-') + m_preRelease.join(QLatin1Char('.'));
    }
    if (!m_build.isEmpty()) {
        text += QLatin1Char('+') + m_build.join(QLatin1Char('.'));
    }
    return text;
}

QString SemVer::toShortString() const
{
    return QStringLiteral("v%1.%2.%3").arg(m_major).arg(m_minor).arg(m_patch);
}
