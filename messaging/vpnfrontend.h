#pragma once

class AdvertisementMessage;
class ByteCount;
class ConnectedState;
class DisconnectedState;
class NewConfigDownloadedMessage;
class PasswordRequestMessage;
class VpnFrontendErrorMessage;
class VpnStartupProgress;
class VpnStartupResult;
class VpnTerminationReport;

// What the back end reports to a front end. Every front end, the dispatcher
// that fans a call out and the JSON sender of a transport implement it.
// Messages arrive by const reference; a receiver that keeps one copies it.
class VpnFrontend
{
public:
    virtual ~VpnFrontend() {}

    virtual void vpnDisconnectedState(const DisconnectedState& state) = 0;
    virtual void vpnStartupProgress(const VpnStartupProgress& progress) = 0;
    virtual void vpnStartupResult(const VpnStartupResult& result) = 0;
    virtual void vpnConnectionState(const ConnectedState& state) = 0;
    virtual void error(const VpnFrontendErrorMessage& message) = 0;
    virtual void fatalError(const VpnFrontendErrorMessage& message) = 0;
    virtual void vpnTerminated(const VpnTerminationReport& report) = 0;
    virtual void dismissFrontendMessage(unsigned long long id) = 0;
    virtual void vpnPasswordRequest(const PasswordRequestMessage& request) = 0;
    virtual void byteCount(const ByteCount& count) = 0;
    virtual void newConfigDownloaded(const NewConfigDownloadedMessage& message) = 0;
    virtual void advertisement(const AdvertisementMessage& message) = 0;

    // Visibility never crosses a transport and is never fanned out: only a
    // front end with something to show overrides these.
    virtual void setVisible(bool visible);
    virtual bool isVisible();
};
