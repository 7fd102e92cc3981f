/*
 * Turns tunnel states into connection times: CONNECTED starts the watch, every other on overload
 * stops it, and both paths then write the full set of values to the record.
 */
#include "engines/handlers/connectiontimerhandler.h"

#include "backend/backendclock.h"
#include "messaging/connectedstate.h"

ConnectionTimerHandler::ConnectionTimerHandler(ConnectedState& record)
    : m_record(record)
    , m_startedAt(now())
{
    m_watch.reset();
    updateConnectionTimes();
}

QDateTime ConnectionTimerHandler::now()
{
    // Local time does not distort the spans: msecsTo compares instants, so a daylight saving
    // change adds nothing.
    return BackendClock::current().now().toLocalTime();
}

void ConnectionTimerHandler::updateConnectionTimes()
{
    // While connected, m_connectionTime covers only the earlier periods; m_connectedAt tells when
    // the current one began.
    m_record.updateConnectionTimes(m_connectionCount, m_startedAt, m_connectionTime, m_connectedAt);
}

void ConnectionTimerHandler::startingWatch()
{
    ++m_connectionCount;
    m_watch.start();
    m_connectedAt = now();
    updateConnectionTimes();
}

void ConnectionTimerHandler::stoppingWatch()
{
    m_watch.stop();
    const qint64 elapsed = m_watch.elapsed();
    // A clock set back can make the sum negative: periods of 60000 and -90000 ms give -30000,
    // reported as 0. The watch keeps the negative sum, so a further 40000 ms gives 10000.
    m_connectionTime = elapsed > 0 ? elapsed : 0;
    // An invalid time marks the tunnel as not connected.
    m_connectedAt = QDateTime();
    updateConnectionTimes();
}

void ConnectionTimerHandler::onState(const OpenVpnGenericState& state)
{
    dispatch(state);
}

void ConnectionTimerHandler::on(const OpenVpnStateConnecting&)
{
    stoppingWatch();
}

void ConnectionTimerHandler::on(const OpenVpnStateTcpConnect&)
{
    stoppingWatch();
}

void ConnectionTimerHandler::on(const OpenVpnStateWait&)
{
    stoppingWatch();
}

void ConnectionTimerHandler::on(const OpenVpnStateResolve&)
{
    stoppingWatch();
}

void ConnectionTimerHandler::on(const OpenVpnStateAuth&)
{
    stoppingWatch();
}

void ConnectionTimerHandler::on(const OpenVpnStateGetConfig&)
{
    stoppingWatch();
}

void ConnectionTimerHandler::on(const OpenVpnStateAssignIp&)
{
    stoppingWatch();
}

void ConnectionTimerHandler::on(const OpenVpnStateAddRoutes&)
{
    stoppingWatch();
}

void ConnectionTimerHandler::on(const OpenVpnStateConnected&)
{
    startingWatch();
}

void ConnectionTimerHandler::on(const OpenVpnStateReconnecting&)
{
    stoppingWatch();
}

void ConnectionTimerHandler::on(const OpenVpnStateExiting&)
{
    stoppingWatch();
}

void ConnectionTimerHandler::on(const OpenVpnStateUnknown&)
{
    stoppingWatch();
}

void ConnectionTimerHandler::Watch::reset()
{
    m_periodStart = QDateTime();
    m_accumulatedMs = 0;
}

void ConnectionTimerHandler::Watch::start()
{
    // Starting a running watch keeps the period already under way.
    if (!m_periodStart.isValid()) {
        m_periodStart = now();
    }
}

void ConnectionTimerHandler::Watch::stop()
{
    if (m_periodStart.isValid()) {
        m_accumulatedMs += m_periodStart.msecsTo(now());
        // The invalid start marks the watch as stopped, so the run of states during a reconnect
        // adds the period only once.
        m_periodStart = QDateTime();
    }
}

qint64 ConnectionTimerHandler::Watch::elapsed() const
{
    return m_accumulatedMs + (m_periodStart.isValid() ? m_periodStart.msecsTo(now()) : 0);
}
