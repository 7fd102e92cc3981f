#pragma once

#include <QString>

// A duration, given in milliseconds despite the name, written as hh:mm:ss.
class FormatSecondToHHMMSS
{
public:
    explicit FormatSecondToHHMMSS(qint64 milliseconds);
    QString toString() const;

private:
    qint64 m_milliseconds;
};
