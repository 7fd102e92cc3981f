#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// Country and city of one stealth proxy, as the front end lists them.
class StealthProxyInfo
{
public:
    StealthProxyInfo() = default;
    StealthProxyInfo(const QString& countryCode, const QString& city);

    QString getCountryCode() const { return m_countryCode; }
    QString getCity() const { return m_city; }

    QJsonObject toJson() const;
    // An entry with empty texts when the object is malformed.
    static StealthProxyInfo fromJson(const QJsonObject& object);
    // The same, telling a malformed object apart from an entry.
    static std::optional<StealthProxyInfo> fromJsonChecked(const QJsonObject& object);

    bool operator==(const StealthProxyInfo& other) const
    {
        return m_countryCode == other.m_countryCode && m_city == other.m_city;
    }

    static const QString JSON_COUNTRYCODE;
    static const QString JSON_CITY;

private:
    QString m_countryCode;
    QString m_city;
};
