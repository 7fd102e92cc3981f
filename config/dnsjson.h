#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QJsonObject>
#include <QList>
#include <QString>

// Address lists of the servers' host names, so that a server can be reached
// while name resolution does not work. One document of the form
// {"resolve": {host: [address, ...]}, "last-update": ISO text}: either the
// read-only "dns.json" of the installed configuration, or the cache
// "dns_local.json" that the back end refreshes while a tunnel is up.
//
// Nothing here throws: a missing, unreadable or malformed file is an empty
// document, and every failure is a debug message.
class DnsJson
{
public:
    DnsJson() = default;
    explicit DnsJson(const QByteArray& data);

    // The parsed object; anything but a JSON object gives an empty one.
    void init(const QByteArray& data);

    // An empty QFileInfo when there is no configuration directory or no
    // writable cache directory, so nothing is ever read from or written to
    // the working directory instead.
    static QFileInfo getDnsjsonFileInfo();
    static QFileInfo getLocalDnsjsonFileInfo();
    static DnsJson getDefaultDnsJson();
    static DnsJson getLocalDnsCache();
    // The whole file, or nothing when it cannot be opened or is larger than
    // READ_LIMIT.
    static QByteArray readFile(QFile& file);

    static bool isLocalDNSCachePresent();
    // True when no cache is left afterwards.
    static bool cleanLocalDNSCache();
    // After a new configuration: the cache may name servers that are gone.
    static bool purgeDNSCacheIfNecessary();

    // A host that is itself an address resolves to that address alone.
    QList<QHostAddress> resolve(const QString& host) const;
    // An empty list forgets the host.
    void updateDnsList(const QString& host, const QList<QHostAddress>& addresses);
    // The epoch when the document was never refreshed.
    QDateTime lastUpdate() const;
    void updateLastModifiedTimestamp();
    // Replaces the cache file as a whole; on any failure the previous
    // cache stays as it was.
    void saveToLocalCache() const;
    QByteArray getCurrentData() const;

    static const QString DNS_FILE;
    static const QString LOCAL_DNS_FILE;
    static const QString TEMP_SUFFIX;
    static const QString JSON_RESOLVE;
    static const QString JSON_LAST_UPDATE;
    // Far above the size of any configuration's list.
    static constexpr qint64 READ_LIMIT = 8 * 1024 * 1024;

    QJsonObject json;
};
