/*
 * Runs the refresh scheduler only between CONNECTED and the next reconnect, exit or end of the
 * tunnel program.
 */
#include "localdnsjsonrefreshhandler.h"

#include "config/halvorenconfig.h"

LocalDnsJsonRefreshHandler::LocalDnsJsonRefreshHandler()
{
    // The names are read once, so a later change to the server sites does not reach this object's
    // scheduler.
    m_scheduler.setHostNames(HalvorenConfig::getHostNamesFromHalvorenServerSites());
}

LocalDnsJsonRefreshHandler::~LocalDnsJsonRefreshHandler() = default;

void LocalDnsJsonRefreshHandler::onOpenVpnFailedToStart()
{
    m_scheduler.stopRefreshing();
}

void LocalDnsJsonRefreshHandler::onOpenVpnTerminated()
{
    m_scheduler.stopRefreshing();
}

void LocalDnsJsonRefreshHandler::onState(const OpenVpnGenericState& state)
{
    dispatch(state);
}

void LocalDnsJsonRefreshHandler::on(const OpenVpnStateConnected&)
{
    // RECONNECTING stopped the scheduler, so each new CONNECTED passes the first delay again.
    m_scheduler.startRefreshing(FIRST_REFRESH_DELAY_MS);
}

void LocalDnsJsonRefreshHandler::on(const OpenVpnStateReconnecting&)
{
    m_scheduler.stopRefreshing();
}

void LocalDnsJsonRefreshHandler::on(const OpenVpnStateExiting&)
{
    m_scheduler.stopRefreshing();
}
