#pragma once

#include "backend/unbounddnslookup.h"
#include "config/dnsjson.h"

#include <QDateTime>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>

// One refresh of the local DNS cache (dns_local.json): looks the host names
// up one after the other through libunbound and writes the answers into the
// cache once every name has been handled. Names are taken in sorted order,
// each once; IP literals and empty names are not looked up. A failed
// look-up keeps the name's old addresses.
//
// Nothing runs before startDnsLookUp(). abortDnsLookUp() stops the run
// after the look-up under way, whose answer is still stored; a run that
// stops before its last name writes nothing, and startDnsLookUp() carries
// it on. Destroying a run cancels its look-up and writes nothing.
class LocalDnsJsonRefresh : public QObject
{
    Q_OBJECT

public:
    // `dnsServers` are the forwarders the look-ups ask (none: from the root
    // servers). With `updateTimestamp` a completed run sets the cache's
    // "last-update" to the current time.
    LocalDnsJsonRefresh(const QList<QString>& hostNames, const QList<QHostAddress>& dnsServers, bool updateTimestamp,
                        QObject* parent = nullptr);

    void startDnsLookUp();
    void abortDnsLookUp();
    // The cache's "last-update"; the epoch when it has none.
    QDateTime lastUpdate() const;

signals:
    // `currentIndex` counts from 1; `hostnameListSize` is the number of
    // names given, duplicates included.
    void lookingUpHostname(const QString& currentHostname, int currentIndex, int hostnameListSize);
    // Every name has been handled and the cache written.
    void dnslookupfinished();

public slots:
    void doLookUp();
    void onHostLookedUp();

private:
    void takeNextName();
    // Starts the look-up of the current name; false when the run stops or
    // waits for an answer, true when the next name is to be taken at once.
    bool lookUpCurrentName();

    DnsJson m_cache;
    QList<QString> m_hostNames;
    qsizetype m_nextPosition = 0;
    QString m_currentHostname;
    int m_currentIndex = 0;
    int m_hostnameListSize = 0;
    bool m_updateTimestamp = false;
    UnboundDnsLookup m_lookup;
    bool m_lookUpStarted = false;
    bool m_aborted = true;
};
