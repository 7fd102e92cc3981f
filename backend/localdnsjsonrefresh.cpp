/*
 * Renews the cached addresses of a list of host names, one look-up at a time. startDnsLookUp()
 * enters takeNextName(), which passes over names that need no look-up and returns once one is
 * sent; onHostLookedUp() files the answer and calls takeNextName() again. The answers gather in
 * m_cache, which is saved only after the last name, so a run stopped before that saves nothing.
 */
#include "backend/localdnsjsonrefresh.h"

#include "backend/ippoolinterface.h"

#include <QDebug>
#include <QMetaEnum>

#include <algorithm>

LocalDnsJsonRefresh::LocalDnsJsonRefresh(const QList<QString>& hostNames, const QList<QHostAddress>& dnsServers,
                                         bool updateTimestamp, QObject* parent)
    : QObject(parent)
    , m_cache(DnsJson::getLocalDnsCache())
    , m_hostNames(hostNames)
    , m_hostnameListSize(static_cast<int>(hostNames.size()))
    , m_updateTimestamp(updateTimestamp)
    , m_lookup(dnsServers)
{
    // std::unique removes only neighbouring duplicates, hence the sort.
    std::sort(m_hostNames.begin(), m_hostNames.end());
    m_hostNames.erase(std::unique(m_hostNames.begin(), m_hostNames.end()), m_hostNames.end());
    connect(&m_lookup, &UnboundDnsLookup::finished, this, &LocalDnsJsonRefresh::onHostLookedUp);
}

void LocalDnsJsonRefresh::startDnsLookUp()
{
    // Clears an earlier abort; m_nextPosition is kept, so a stopped run does not begin again at
    // the first name.
    m_aborted = false;
    if (m_lookUpStarted && !m_lookup.isFinished()) {
        // The answer still under way carries the run on when it comes;
        // taking the next name now would store that answer under it.
        return;
    }
    takeNextName();
}

void LocalDnsJsonRefresh::abortDnsLookUp()
{
    // Only a flag: a look-up under way still delivers its answer, and lookUpCurrentName() then
    // refuses to send the next one.
    m_aborted = true;
}

QDateTime LocalDnsJsonRefresh::lastUpdate() const
{
    return m_cache.lastUpdate();
}

void LocalDnsJsonRefresh::takeNextName()
{
    // A loop rather than recursion: a long run of IP literals is taken at
    // once without deepening the stack.
    while (true) {
        if (m_nextPosition >= m_hostNames.size()) {
            // The stamp is set before saving so that it is part of what is saved.
            if (m_updateTimestamp) {
                m_cache.updateLastModifiedTimestamp();
            }
            m_cache.saveToLocalCache();
            // Nothing may follow but the return, as a receiver can arrange the release of this
            // object.
            emit dnslookupfinished();
            return;
        }
        m_currentHostname = m_hostNames.at(m_nextPosition++);
        ++m_currentIndex;
        emit lookingUpHostname(m_currentHostname, m_currentIndex, m_hostnameListSize);
        if (!lookUpCurrentName()) {
            return;
        }
    }
}

void LocalDnsJsonRefresh::doLookUp()
{
    if (lookUpCurrentName()) {
        takeNextName();
    }
}

// True means that the name needs no look-up and the caller may go on at once; false ends the
// caller's loop, because of an abort, an open look-up or one just sent.
bool LocalDnsJsonRefresh::lookUpCurrentName()
{
    if (m_aborted) {
        return false;
    }
    qDebug().noquote() << QStringLiteral("LocalDnsJsonRefresh: look up Ips for hostname: ") + m_currentHostname;
    const bool lookUpOpen = m_lookUpStarted && !m_lookup.isFinished();
    if (lookUpOpen) {
        // Renaming the open look-up would file its answer under this name.
        return false;
    }
    m_lookup.setName(m_currentHostname);
    QHostAddress literal;
    if (!m_currentHostname.isEmpty() && !literal.setAddress(m_currentHostname)) {
        m_lookUpStarted = true;
        m_lookup.lookup();
        return false;
    }
    qDebug().noquote() << QStringLiteral("LocalDnsJsonRefresh: no look up is needed for: ") + m_currentHostname;
    return true;
}

void LocalDnsJsonRefresh::onHostLookedUp()
{
    qDebug() << "onHostLookedUp()";
    // A failed name is not passed to the cache, and the run still goes on with the next.
    if (m_lookup.error() != Unbound::ERROR_NONE) {
        qDebug().noquote() << QStringLiteral("LocalDnsJsonRefresh Warning: DNS Lookup failed for: ") + m_currentHostname
                + QStringLiteral(" errorStr: ") + m_lookup.errorString() + QStringLiteral(" error code: ")
                + QString::fromLatin1(QMetaEnum::fromType<Unbound::Error>().valueToKey(m_lookup.error()));
    } else {
        qDebug().noquote() << QStringLiteral("LocalDnsJsonRefresh: look up done for: ") + m_currentHostname;
        QList<QHostAddress> taken;
        const bool sameName = m_lookup.getName().compare(m_currentHostname, Qt::CaseInsensitive) == 0;
        for (const QHostAddress& address : m_lookup.hostAddressRecords()) {
            if (sameName && address.protocol() == QAbstractSocket::IPv4Protocol
                && IpPoolInterface::isValidIpAddress(address)) {
                taken.append(address);
            } else {
                qDebug().noquote() << QStringLiteral("Ignoring additional record for hostname: ") + m_lookup.getName()
                        + QStringLiteral(" IP: ") + address.toString();
            }
        }
        m_cache.updateDnsList(m_currentHostname, taken);
    }
    takeNextName();
}
