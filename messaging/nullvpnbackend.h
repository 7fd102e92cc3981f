#pragma once

#include "messaging/vpnbackend.h"

// Stands where a client end has no back end yet: every call is logged and
// dropped, where it would otherwise reach through an empty pointer.
class NullVpnBackend : public VpnBackend
{
public:
    void sendError(const VpnBackendErrorMessage& message) override;
    void startVPN(const StartVpnMessage& message) override;
    void skipCurrentOperation() override;
    void abortConnection() override;
    void passwordReply(const PasswordReplyMessage& message) override;
    void stopVPN() override;
    void setSystemNameServers(const DnsListEntry& entry) override;
    void dismissFrontendMessage(unsigned long long id) override;
    void refreshPublicIp() override;
    void resetDefaultConfig() override;
    void updateServerList() override;
    void dismissFirstLoginPage() override;
    void logout() override;
    void loginRequested() override;
    void changeTapTunDriver() override;

private:
    static void dropped(const char* operation);
};
