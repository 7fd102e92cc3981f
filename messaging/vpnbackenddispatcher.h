#pragma once

#include "messaging/vpnbackend.h"

#include <QList>
#include <QSharedPointer>

// Hands every call of the front ends on to each registered back end, in
// registration order. Catches nothing.
class VpnBackendDispatcher : public VpnBackend
{
public:
    VpnBackendDispatcher() = default;

    // A null pointer is ignored; one added twice gets every call twice.
    void add(QSharedPointer<VpnBackend> backend);
    void clear();
    bool isEmpty() const { return m_backends.isEmpty(); }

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
    // Over a copy of the list: a receiver may change it during the call.
    template<typename Call>
    void forEach(Call call);

    QList<QSharedPointer<VpnBackend>> m_backends;
};
