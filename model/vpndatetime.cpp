/*
 * Works out a date's age by subtracting it from now.
 */
#include "vpndatetime.h"

qint64 VpnDateTime::getTimeInSecSinceNow() const
{
    return QDateTime::currentSecsSinceEpoch() - m_date.toSecsSinceEpoch();
}
