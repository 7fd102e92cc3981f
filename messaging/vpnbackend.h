#pragma once

class DnsListEntry;
class PasswordReplyMessage;
class StartVpnMessage;
class VpnBackendErrorMessage;

// What a front end asks of the back end. The back end itself, the
// dispatcher that fans a call out and the JSON sender of a transport all
// implement it, so a caller cannot tell where its peer lives. Answers come
// back later through VpnFrontend.
class VpnBackend
{
public:
    virtual ~VpnBackend() {}

    // Passed on to every front end as a non-fatal error.
    virtual void sendError(const VpnBackendErrorMessage& message) = 0;
    virtual void startVPN(const StartVpnMessage& message) = 0;
    virtual void skipCurrentOperation() = 0;
    virtual void abortConnection() = 0;
    virtual void passwordReply(const PasswordReplyMessage& message) = 0;
    virtual void stopVPN() = 0;
    virtual void setSystemNameServers(const DnsListEntry& entry) = 0;
    // The front-end message with this id has been dealt with.
    virtual void dismissFrontendMessage(unsigned long long id) = 0;
    virtual void refreshPublicIp() = 0;
    virtual void resetDefaultConfig() = 0;
    virtual void updateServerList() = 0;
    virtual void dismissFirstLoginPage() = 0;
    virtual void logout() = 0;
    virtual void loginRequested() = 0;
    virtual void changeTapTunDriver() = 0;
};
