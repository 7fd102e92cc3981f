/*
 * Turns one proxy entry into JSON and back, with both directions sharing the two key constants and
 * the lenient reader built on the checked one.
 */
#include "stealthproxyinfo.h"

#include <QDebug>

const QString StealthProxyInfo::JSON_COUNTRYCODE = QStringLiteral("CountryCode");
const QString StealthProxyInfo::JSON_CITY = QStringLiteral("City");

StealthProxyInfo::StealthProxyInfo(const QString& countryCode, const QString& city)
    : m_countryCode(countryCode)
    , m_city(city)
{
}

QJsonObject StealthProxyInfo::toJson() const
{
    QJsonObject object;
    object.insert(JSON_COUNTRYCODE, m_countryCode);
    object.insert(JSON_CITY, m_city);
    return object;
}

StealthProxyInfo StealthProxyInfo::fromJson(const QJsonObject& object)
{
    return fromJsonChecked(object).value_or(StealthProxyInfo());
}

std::optional<StealthProxyInfo> StealthProxyInfo::fromJsonChecked(const QJsonObject& object)
{
    if (!object.contains(JSON_COUNTRYCODE) || !object.contains(JSON_CITY)) {
        qDebug() << "Skipping Json malformed" << object;
        return std::nullopt;
    }
    // Only the keys' presence is checked: {"CountryCode": 5, "City": "Rome"} still gives an entry,
    // with an empty country code, since toString() yields no text for a number.
    return StealthProxyInfo(object.value(JSON_COUNTRYCODE).toString(), object.value(JSON_CITY).toString());
}
