/*
 * Connects the public-address detection to the state tracker. Reaching the connected state starts
 * a query; its results come back through the updateIp signal and are passed on with their
 * detection cycle. A start, a failed start, an end, a fatal error, reconnecting and exiting all
 * clear the recorded address.
 */
#include "whatismyiphandler.h"

#include "backend/vpnstatetracker.h"
#include "web/whatismyip.h"

WhatIsMyIpHandler::WhatIsMyIpHandler(VpnStateTracker& tracker, WhatIsMyIp& whatIsMyIp)
    : m_tracker(tracker)
    , m_whatIsMyIp(whatIsMyIp)
{
    connect(&m_whatIsMyIp, &WhatIsMyIp::updateIp, this, &WhatIsMyIpHandler::onPublicIp);
}

void WhatIsMyIpHandler::onPublicIp(ConnectedState::PublicIpDetectionState state, QHostAddress address,
                                   int detectionCycle)
{
    m_tracker.updatedDetectedPublicIp(state, address, detectionCycle);
}

void WhatIsMyIpHandler::onState(const OpenVpnGenericState& state)
{
    // Leads to the on overload for the concrete state; three of them are overridden here.
    dispatch(state);
}

void WhatIsMyIpHandler::on(const OpenVpnStateConnected&)
{
    m_whatIsMyIp.queryMyIp();
}

void WhatIsMyIpHandler::on(const OpenVpnStateReconnecting&)
{
    m_tracker.clearDetectedPublicIp();
}

void WhatIsMyIpHandler::on(const OpenVpnStateExiting&)
{
    m_tracker.clearDetectedPublicIp();
}

void WhatIsMyIpHandler::onOpenVpnStarted(QProcess*)
{
    m_tracker.clearDetectedPublicIp();
}

void WhatIsMyIpHandler::onOpenVpnFailedToStart()
{
    m_tracker.clearDetectedPublicIp();
}

void WhatIsMyIpHandler::onOpenVpnTerminated()
{
    m_tracker.clearDetectedPublicIp();
}

void WhatIsMyIpHandler::onFatal(const QString&)
{
    m_tracker.clearDetectedPublicIp();
}
