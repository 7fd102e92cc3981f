#include "backend/dnsjsonrefreshscheduler.h"

#include "backend/backendclock.h"
#include "backend/localdnsjsonrefresh.h"

#include <QDebug>

#include <limits>

namespace {
QList<QHostAddress> g_forwarders;
}

DnsJsonRefreshScheduler::DnsJsonRefreshScheduler(QObject* parent)
    : QObject(parent)
    , m_timer(BackendClock::current().createTimer(this))
    , m_firstRun(BackendClock::current().createTimer(this))
{
    m_timer->setSingleShot(false);
    m_firstRun->setSingleShot(true);
    connect(m_timer, &BackendTimer::timeout, this, &DnsJsonRefreshScheduler::startLookUp);
    connect(m_firstRun, &BackendTimer::timeout, this, &DnsJsonRefreshScheduler::startTimer);
}

DnsJsonRefreshScheduler::~DnsJsonRefreshScheduler()
{
    if (m_current != nullptr) {
        m_current->abortDnsLookUp();
        m_current->deleteLater();
        m_current = nullptr;
    }
}

void DnsJsonRefreshScheduler::setHostNames(const QList<QString>& hostNames)
{
    m_hostNames = hostNames;
}

void DnsJsonRefreshScheduler::createRunIfNone()
{
    if (m_current != nullptr) {
        return;
    }
    m_current = new LocalDnsJsonRefresh(m_hostNames, g_forwarders, true);
    connect(m_current, &LocalDnsJsonRefresh::dnslookupfinished, this, &DnsJsonRefreshScheduler::onDnslookupfinished);
}

void DnsJsonRefreshScheduler::startRefreshing(int delayMs)
{
    createRunIfNone();
    // A time stamp from the future (a clock set back, an edited file) counts
    // as a refresh just now: it must not put the next one off further.
    const qint64 sinceLastUpdate = qMax<qint64>(0, m_current->lastUpdate().msecsTo(BackendClock::current().now()));
    qint64 delay = qMax(0, delayMs);
    if (sinceLastUpdate < m_interval) {
        delay += m_interval - sinceLastUpdate;
    }
    delay = qMin<qint64>(delay, std::numeric_limits<int>::max());
    qDebug() << "DnsJsonRefreshScheduler: first refresh in" << delay << "ms";
    m_firstRun->start(static_cast<int>(delay));
}

void DnsJsonRefreshScheduler::stopRefreshing()
{
    if (m_current != nullptr) {
        m_current->abortDnsLookUp();
    }
    m_timer->stop();
    // A first run still waiting would otherwise start look-ups while the
    // tunnel is down or being rebuilt.
    m_firstRun->stop();
}

bool DnsJsonRefreshScheduler::isWaitingForFirstRun() const
{
    return m_firstRun->isActive();
}

bool DnsJsonRefreshScheduler::isRefreshingHourly() const
{
    return m_timer->isActive();
}

void DnsJsonRefreshScheduler::startTimer()
{
    m_timer->start(m_interval);
    startLookUp();
}

void DnsJsonRefreshScheduler::startLookUp()
{
    createRunIfNone();
    m_current->startDnsLookUp();
}

void DnsJsonRefreshScheduler::onDnslookupfinished()
{
    if (m_current == nullptr) {
        return;
    }
    // The next hourly run starts afresh and reads the cache file again.
    m_current->abortDnsLookUp();
    m_current->deleteLater();
    m_current = nullptr;
}

void DnsJsonRefreshScheduler::setForwarders(const QList<QHostAddress>& forwarders)
{
    g_forwarders = forwarders;
}

QList<QHostAddress> DnsJsonRefreshScheduler::forwarders()
{
    return g_forwarders;
}
