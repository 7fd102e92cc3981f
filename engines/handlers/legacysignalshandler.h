#pragma once

#include "engines/openvpn/nullhandler.h"
#include "engines/openvpn/openvpngenericstate.h"

#include <QSharedPointer>
#include <QString>

#include <functional>

class ConnectionParameters;
class LifeCycleClient;
class OsAbstraction;
class QNetworkAccessManager;
class VpnFrontend;
class WebConfigSource;

// Turns tunnel events into the reports the front end expects (traffic
// counters, the end of the tunnel program, fatal errors) and runs what
// belongs to a connected tunnel: the version and configuration checks and
// the user's after-connect script; the user's after-disconnect script when
// the program ends or fails to start. User scripts are started as they are,
// without a shell, with the user's own rights, and are not waited for.
class LegacySignalsHandler : public NullHandler, public OpenVpnStateNullHandler
{
public:
    // openvpn's own words for a disconnect while it waited for credentials,
    // and a failure of a DNS blocker this system does not use: neither is
    // news to the user.
    static const QString SUPPRESSED_AUTH_READ_FAILURE;
    static const QString SUPPRESSED_BLOCKING_DNS_FAILURE;

    LegacySignalsHandler(VpnFrontend& frontend, OsAbstraction& os, QNetworkAccessManager* networkAccessManager,
                         LifeCycleClient& lifeCycleClient, WebConfigSource& webConfigSource,
                         QSharedPointer<ConnectionParameters> connectionParameters,
                         std::function<void(QString, QString)> errorSender);

    void onOpenVpnFailedToStart() override;
    void onOpenVpnTerminated() override;
    void onState(const OpenVpnGenericState& state) override;
    void onByteCount(const ByteCount& byteCount) override;
    void onFatal(const QString& message) override;

    using OpenVpnStateNullHandler::on;
    void on(const OpenVpnStateConnected& state) override;

private:
    void programEnded(bool failedToStart);

    VpnFrontend& m_frontend;
    OsAbstraction& m_os;
    QNetworkAccessManager* m_networkAccessManager;
    LifeCycleClient& m_lifeCycleClient;
    WebConfigSource& m_webConfigSource;
    QSharedPointer<ConnectionParameters> m_connectionParameters;
    std::function<void(QString, QString)> m_errorSender;
};
