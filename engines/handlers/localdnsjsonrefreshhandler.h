#pragma once

#include "backend/dnsjsonrefreshscheduler.h"
#include "engines/openvpn/nullhandler.h"
#include "engines/openvpn/openvpngenericstate.h"

// Keeps the local DNS cache of the server host names fresh while a tunnel
// is connected: the first refresh three minutes after the tunnel connects
// (later when the cache is younger than an hour), then one every hour,
// until the tunnel leaves the connected state. Look-ups then go through the
// tunnel, never around it while it is being rebuilt.
class LocalDnsJsonRefreshHandler : public NullHandler, public OpenVpnStateNullHandler
{
public:
    static constexpr int FIRST_REFRESH_DELAY_MS = 180000;

    // Takes the host names of every server site of the installed
    // configuration.
    LocalDnsJsonRefreshHandler();
    // Withdraws a first refresh still waiting and releases a running one.
    ~LocalDnsJsonRefreshHandler() override;
    LocalDnsJsonRefreshHandler(const LocalDnsJsonRefreshHandler&) = delete;
    LocalDnsJsonRefreshHandler& operator=(const LocalDnsJsonRefreshHandler&) = delete;

    void onOpenVpnFailedToStart() override;
    void onOpenVpnTerminated() override;
    void onState(const OpenVpnGenericState& state) override;

    using OpenVpnStateNullHandler::on;
    void on(const OpenVpnStateConnected& state) override;
    void on(const OpenVpnStateReconnecting& state) override;
    void on(const OpenVpnStateExiting& state) override;

    const DnsJsonRefreshScheduler& scheduler() const { return m_scheduler; }

private:
    DnsJsonRefreshScheduler m_scheduler;
};
