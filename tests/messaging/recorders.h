#pragma once

// Front and back ends that record every call as its operation and the JSON
// form of its argument, so tests compare what arrived with what was sent.

#include "messaging/advertisementmessage.h"
#include "messaging/backendmessagefactory.h"
#include "messaging/connectedstate.h"
#include "messaging/disconnectedstate.h"
#include "messaging/dismissfrontendmessage.h"
#include "messaging/frontendmessagefactory.h"
#include "messaging/newconfigdownloadedmessage.h"
#include "messaging/passwordreplymessage.h"
#include "messaging/passwordrequestmessage.h"
#include "messaging/senddismissfrontendmessage.h"
#include "messaging/startvpnmessage.h"
#include "messaging/vpnbackend.h"
#include "messaging/vpnbackenderrormessage.h"
#include "messaging/vpnfrontend.h"
#include "messaging/vpnfrontenderrormessage.h"
#include "messaging/vpnstartupprogress.h"
#include "messaging/vpnstartupresult.h"
#include "messaging/vpnterminationreport.h"
#include "model/dnslistentry.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

struct RecordedCall {
    QString operation;
    QJsonObject data;
    bool operator==(const RecordedCall& other) const = default;
};

inline char* toString(const RecordedCall& call)
{
    return QTest::toString(call.operation + QStringLiteral(" ")
                           + QString::fromUtf8(QJsonDocument(call.data).toJson(QJsonDocument::Compact)));
}

// What both recording ends keep.
class CallRecorder
{
public:
    QList<RecordedCall> calls;
    // Runs after each call is recorded: a test may throw, attach or detach.
    std::function<void(const QString& operation)> onCall;

    QStringList operations() const
    {
        QStringList result;
        for (const RecordedCall& call : calls) {
            result.append(call.operation);
        }
        return result;
    }

protected:
    void record(const QString& operation, const QJsonObject& data = QJsonObject())
    {
        calls.append({operation, data});
        if (onCall) {
            onCall(operation);
        }
    }
};

class RecordingFrontend : public VpnFrontend, public CallRecorder
{
public:
    void vpnDisconnectedState(const DisconnectedState& state) override
    {
        record(QStringLiteral("vpnDisconnectedState"), state.toJsonMessage());
    }
    void vpnStartupProgress(const VpnStartupProgress& progress) override
    {
        record(QStringLiteral("vpnStartupProgress"), progress.toJsonMessage());
    }
    void vpnStartupResult(const VpnStartupResult& result) override
    {
        record(QStringLiteral("vpnStartupResult"), result.toJsonMessage());
    }
    void vpnConnectionState(const ConnectedState& state) override
    {
        record(QStringLiteral("vpnConnectionState"), state.toJsonMessage());
    }
    void error(const VpnFrontendErrorMessage& message) override
    {
        record(QStringLiteral("error"), message.toJsonMessage());
    }
    void fatalError(const VpnFrontendErrorMessage& message) override
    {
        record(QStringLiteral("fatalError"), message.toJsonMessage());
    }
    void vpnTerminated(const VpnTerminationReport& report) override
    {
        record(QStringLiteral("vpnTerminated"), report.toJsonMessage());
    }
    void dismissFrontendMessage(unsigned long long id) override
    {
        record(QStringLiteral("dismissFrontendMessage"), SendDismissFrontendMessage::toJsonMessage(id));
    }
    void vpnPasswordRequest(const PasswordRequestMessage& request) override
    {
        record(QStringLiteral("vpnPasswordRequest"), request.toJsonMessage());
    }
    void byteCount(const ByteCount& count) override
    {
        record(QStringLiteral("byteCount"), FrontendMessageFactory().toJsonMessage(count));
    }
    void newConfigDownloaded(const NewConfigDownloadedMessage& message) override
    {
        record(QStringLiteral("newConfigDownloaded"), message.toJsonMessage());
    }
    void advertisement(const AdvertisementMessage& message) override
    {
        record(QStringLiteral("advertisement"), message.toJsonMessage());
    }
};

class RecordingBackend : public VpnBackend, public CallRecorder
{
public:
    void sendError(const VpnBackendErrorMessage& message) override
    {
        record(QStringLiteral("sendError"), message.toJsonMessage());
    }
    void startVPN(const StartVpnMessage& message) override
    {
        record(QStringLiteral("startVPN"), message.toJsonMessage());
    }
    void skipCurrentOperation() override { record(QStringLiteral("skipCurrentOperation")); }
    void abortConnection() override { record(QStringLiteral("abortConnection")); }
    void passwordReply(const PasswordReplyMessage& message) override
    {
        record(QStringLiteral("passwordReply"), message.toJsonMessage());
    }
    void stopVPN() override { record(QStringLiteral("stopVPN")); }
    void setSystemNameServers(const DnsListEntry& entry) override
    {
        record(QStringLiteral("setSystemNameServers"), BackendMessageFactory().toJsonMessage(entry));
    }
    void dismissFrontendMessage(unsigned long long id) override
    {
        record(QStringLiteral("dismissFrontendMessage"), DismissFrontendMessage::toJsonMessage(id));
    }
    void refreshPublicIp() override { record(QStringLiteral("refreshPublicIp")); }
    void resetDefaultConfig() override { record(QStringLiteral("resetDefaultConfig")); }
    void updateServerList() override { record(QStringLiteral("updateServerList")); }
    void dismissFirstLoginPage() override { record(QStringLiteral("dismissFirstLoginPage")); }
    void logout() override { record(QStringLiteral("logout")); }
    void loginRequested() override { record(QStringLiteral("loginRequested")); }
    void changeTapTunDriver() override { record(QStringLiteral("changeTapTunDriver")); }
};
