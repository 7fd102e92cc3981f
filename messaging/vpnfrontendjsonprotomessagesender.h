/*
 * Declares the sender that stands in for a front end inside the back end, so callers use the plain
 * VpnFrontend interface and need not know that JSON is involved. The overrides all funnel into the
 * private send(). JsonProtoMessageSender has to stay the first base, because moc expects the
 * QObject side of a multiple inheritance first.
 */
#pragma once

#include "messaging/jsonprotomessagesender.h"
#include "messaging/vpnfrontend.h"

class FrontendMessageFactory;
class QJsonObject;
class QString;

// The back-end side of an encoding transport: each VpnFrontend call becomes
// one frame, emitted before the call returns. Visibility does not travel.
class VpnFrontendJsonProtoMessageSender : public JsonProtoMessageSender, public VpnFrontend
{
    Q_OBJECT

public:
    explicit VpnFrontendJsonProtoMessageSender(FrontendMessageFactory& factory);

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
    // Common exit of the overrides: joins type and payload into one document.
    void send(const QString& type, const QJsonObject& data);

    // Not owned; needed for payloads that the factory serialises.
    FrontendMessageFactory& m_factory;
};
