#pragma once

#include <QDateTime>

// A point in time that may be unset.
class VpnDateTime
{
public:
    VpnDateTime() = default;

    void setDate(const QDateTime& date) { m_date = date; }
    QDateTime getDate() const { return m_date; }
    bool isValid() const { return m_date.isValid(); }
    // Positive for a time in the past; meaningless while unset.
    qint64 getTimeInSecSinceNow() const;

private:
    QDateTime m_date;
};
