#pragma once

#include "messaging/vpnfrontendmessage.h"

// The tunnel program ended, or failed to start.
class VpnTerminationReport : public VpnFrontendMessage
{
public:
    // Both flags false.
    explicit VpnTerminationReport(QSharedPointer<ConnectionParameters> parameters);
    VpnTerminationReport(const VpnFrontendMessage& base, bool failedToStart, bool passwordRequest);

    // A new report with a new id, the same parameters, the named flag set and
    // the other one copied.
    VpnTerminationReport withFailedToStartFlag() const;
    VpnTerminationReport withPasswordRequestFlag() const;

    bool getFailedToStartFlag() const { return m_failedToStart; }
    bool getPasswordRequestFlag() const { return m_passwordRequest; }

    QJsonObject toJsonMessage() const;
    // Throws JsonMessageException for a missing key or a bad id.
    static VpnTerminationReport fromJsonMessage(const QJsonObject& json, const FrontendMessageFactory& factory);

    static const QString JSONKEY_FAILED_TO_START;
    static const QString JSONKEY_PASSWORD_REQUEST;

private:
    bool m_failedToStart = false;
    bool m_passwordRequest = false;
};
