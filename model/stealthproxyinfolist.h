#pragma once

#include "model/stealthproxyinfo.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

// The stealth proxies the front end offers, in the back end's order.
class StealthProxyInfoList
{
public:
    StealthProxyInfoList() = default;
    explicit StealthProxyInfoList(const QList<StealthProxyInfo>& proxies);

    QList<StealthProxyInfo> getStealthProxyInfos() const { return m_proxies; }
    int size() const { return int(m_proxies.size()); }
    bool isEmpty() const { return m_proxies.isEmpty(); }
    void append(const StealthProxyInfo& proxy) { m_proxies.append(proxy); }
    QList<StealthProxyInfo>::const_iterator begin() const { return m_proxies.cbegin(); }
    QList<StealthProxyInfo>::const_iterator end() const { return m_proxies.cend(); }

    QJsonArray toJson() const;
    // Malformed elements are left out.
    static StealthProxyInfoList fromJson(const QJsonArray& array);
    // The array a message carries under "all-stealth-servers".
    static StealthProxyInfoList fromJson_legacy(const QJsonObject& object);

    static const QString JSON_ALL_STEALTHSERVERS;

private:
    QList<StealthProxyInfo> m_proxies;
};
