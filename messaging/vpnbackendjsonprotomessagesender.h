/*
 * Declares a VpnBackend that does no work itself but encodes each call for a peer, so callers can
 * use it in place of a local back end.
 */
#pragma once

#include "messaging/jsonprotomessagesender.h"
#include "messaging/vpnbackend.h"

// Forward declarations are enough, since these types appear below only as references.
class BackendMessageFactory;
class QJsonObject;
class QString;

// The front-end side of an encoding transport: each VpnBackend call becomes
// one frame, emitted before the call returns.
class VpnBackendJsonProtoMessageSender : public JsonProtoMessageSender, public VpnBackend
{
    Q_OBJECT

public:
    // Keeps a reference to the factory, which must therefore outlive the sender.
    explicit VpnBackendJsonProtoMessageSender(BackendMessageFactory& factory);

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
    // Common end of all the calls above; type must be one the receiving side knows, or its
    // dispatch rejects the message.
    void send(const QString& type, const QJsonObject& data);

    BackendMessageFactory& m_factory;
};
