#pragma once

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>

class BackendTimer;
class LocalDnsJsonRefresh;

// Refreshes the local DNS cache of the server host names every hour while
// a tunnel is connected: startRefreshing() when it connects, with the delay
// of the first run, and stopRefreshing() when it leaves the connected state.
// The look-ups resolve from the root servers. Timers and the time come from
// BackendClock.
class DnsJsonRefreshScheduler : public QObject
{
    Q_OBJECT

public:
    static constexpr int INTERVAL_MS = 3600000;

    explicit DnsJsonRefreshScheduler(QObject* parent = nullptr);
    // A current run is aborted and released; nothing more is started.
    ~DnsJsonRefreshScheduler() override;

    void setHostNames(const QList<QString>& hostNames);

    // The first run comes `delayMs` from now, or, when the cache was
    // refreshed less than an hour ago, that long after the hour is up; then
    // one every hour.
    void startRefreshing(int delayMs);
    // Stops the hourly runs and withdraws a first run still waiting; a run
    // under way stops after its current look-up.
    void stopRefreshing();

    bool isWaitingForFirstRun() const;
    bool isRefreshingHourly() const;

    // The DNS servers that the runs of every scheduler ask. None in the
    // application, so libunbound resolves from the root servers; tests
    // point it at their own DNS server.
    static void setForwarders(const QList<QHostAddress>& forwarders);
    static QList<QHostAddress> forwarders();

public slots:
    void startTimer();
    void startLookUp();
    void onDnslookupfinished();

private:
    void createRunIfNone();

    LocalDnsJsonRefresh* m_current = nullptr;
    QList<QString> m_hostNames;
    BackendTimer* m_timer;
    int m_interval = INTERVAL_MS;
    // The first run after startRefreshing, withdrawn by stopRefreshing.
    BackendTimer* m_firstRun;
};
