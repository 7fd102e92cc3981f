/*
 * Converts the proxy list to and from a JSON array in order, leaving each element's layout to
 * StealthProxyInfo; the legacy reader only unwraps the array for fromJson().
 */
#include "stealthproxyinfolist.h"

#include <QDebug>
#include <QJsonValue>

const QString StealthProxyInfoList::JSON_ALL_STEALTHSERVERS = QStringLiteral("all-stealth-servers");

StealthProxyInfoList::StealthProxyInfoList(const QList<StealthProxyInfo>& proxies)
    : m_proxies(proxies)
{
}

QJsonArray StealthProxyInfoList::toJson() const
{
    QJsonArray array;
    for (const StealthProxyInfo& proxy : m_proxies) {
        array.append(proxy.toJson());
    }
    return array;
}

StealthProxyInfoList StealthProxyInfoList::fromJson(const QJsonArray& array)
{
    StealthProxyInfoList list;
    // An element that is no object turns into an empty one in toObject() and is dropped as well:
    // [{}, 7] gives an empty list.
    for (const QJsonValue element : array) {
        // An entry without country and city would show as a blank choice.
        if (const std::optional<StealthProxyInfo> proxy = StealthProxyInfo::fromJsonChecked(element.toObject())) {
            list.append(*proxy);
        }
    }
    return list;
}

StealthProxyInfoList StealthProxyInfoList::fromJson_legacy(const QJsonObject& object)
{
    if (object.isEmpty() || !object.contains(JSON_ALL_STEALTHSERVERS)) {
        qDebug() << "Parameters empty";
        return StealthProxyInfoList();
    }
    // A value that is no array reads as an empty one.
    return fromJson(object.value(JSON_ALL_STEALTHSERVERS).toArray());
}
