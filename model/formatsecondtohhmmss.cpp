/*
 * Splits a millisecond count by integer division and pads the parts.
 */
#include "formatsecondtohhmmss.h"

FormatSecondToHHMMSS::FormatSecondToHHMMSS(qint64 milliseconds)
    : m_milliseconds(milliseconds)
{
}

QString FormatSecondToHHMMSS::toString() const
{
    const qint64 m = m_milliseconds;
    // 3725999 gives 1, 62 - 60 = 2 and 3725 - 3720 = 5, so "01:02:05".
    const qint64 hours = m / 3600000;
    const qint64 minutes = m / 60000 - hours * 60;
    const qint64 seconds = m / 1000 - (m / 60000) * 60;
    const QLatin1Char zero('0');
    return QStringLiteral("%1:%2:%3")
        .arg(hours, 2, 10, zero)
        .arg(minutes, 2, 10, zero)
        .arg(seconds, 2, 10, zero);
}
