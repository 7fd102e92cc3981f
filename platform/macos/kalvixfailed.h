#pragma once

#include <QString>

#include <exception>

// The helper tool did not start, did not finish in time, or refused the
// command. Callers report it with its two texts.
class KalvixFailed : public std::exception
{
public:
    KalvixFailed(const QString& reason, const QString& info)
        : m_message(QStringLiteral("Kalvix Failed: ") + reason)
        , m_info(info)
    {
    }

    QString toString() const { return m_message; }
    QString getInfo() const { return m_info; }

private:
    QString m_message;
    QString m_info;
};
