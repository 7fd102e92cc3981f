#pragma once

#include "app/daemon.h"
#include "messaging/vpnfrontend.h"

class WhatIsMyLocation;

// The windowless front end that logs every back-end event and keeps the
// process-wide server list, stealth proxies and location current, whether
// or not a window exists. The location is looked up while no tunnel runs:
// at start and after every end of a VPN process.
class DaemonVpnFrontend : public VpnFrontend, public Daemon
{
public:
    // Starts a location query.
    explicit DaemonVpnFrontend(WhatIsMyLocation& location);

    void vpnDisconnectedState(const DisconnectedState& state) override;
    void vpnStartupProgress(const VpnStartupProgress& progress) override;
    void vpnStartupResult(const VpnStartupResult& result) override;
    void vpnConnectionState(const ConnectedState& state) override;
    void error(const VpnFrontendErrorMessage& message) override;
    void fatalError(const VpnFrontendErrorMessage& message) override;
    void vpnTerminated(const VpnTerminationReport& report) override;
    void dismissFrontendMessage(unsigned long long id) override;
    void vpnPasswordRequest(const PasswordRequestMessage& request) override;
    void byteCount(const ByteCount& count) override;
    void newConfigDownloaded(const NewConfigDownloadedMessage& message) override;
    void advertisement(const AdvertisementMessage& message) override;

private:
    WhatIsMyLocation& m_location;
};
