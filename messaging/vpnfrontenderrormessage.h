#pragma once

#include "messaging/vpnfrontendmessage.h"

#include <QString>

// An error for the front ends to show; a VPN-fatal one reports that the
// tunnel was lost and reaches them through fatalError.
class VpnFrontendErrorMessage : public VpnFrontendMessage
{
public:
    VpnFrontendErrorMessage(QSharedPointer<ConnectionParameters> parameters, bool vpnFatal, const QString& message,
                            const QString& informativeText);
    VpnFrontendErrorMessage(const VpnFrontendMessage& base, bool vpnFatal, const QString& message,
                            const QString& informativeText);

    static VpnFrontendErrorMessage GetErrorMessage(QSharedPointer<ConnectionParameters> parameters,
                                                   const QString& message, const QString& informativeText);
    // The informative text describes the connection.
    static VpnFrontendErrorMessage GetVpnFatalErrorMessage(QSharedPointer<ConnectionParameters> parameters,
                                                           const QString& message);

    bool isVpnFatal() const { return m_vpnFatal; }
    const QString& getMessage() const { return m_message; }
    const QString& getInformativeText() const { return m_informativeText; }

    QJsonObject toJsonMessage() const;
    // Throws JsonMessageException for a missing key or a bad id.
    static VpnFrontendErrorMessage fromJsonMessage(const QJsonObject& json, const FrontendMessageFactory& factory);

    static const QString JSONKEY_IS_VPN_FATAL;
    static const QString JSONKEY_MESSAGE;
    static const QString JSONKEY_INFORMATIVE_TEXT;

private:
    bool m_vpnFatal;
    QString m_message;
    QString m_informativeText;
};
