#pragma once

#include "messaging/vpnbackendmessage.h"

#include <QString>

// An error a front end reports; the back end passes it on to every front
// end as a non-fatal error.
class VpnBackendErrorMessage : public VpnBackendMessage
{
public:
    // New id.
    explicit VpnBackendErrorMessage(const QString& message, const QString& informativeText = QString());
    // Keeps the base's id.
    VpnBackendErrorMessage(const VpnBackendMessage& base, const QString& message, const QString& informativeText);

    const QString& getMessage() const { return m_message; }
    const QString& getInformativeText() const { return m_informativeText; }

    QJsonObject toJsonMessage() const;
    // Throws JsonMessageException for a missing key or a bad id.
    static VpnBackendErrorMessage fromJsonMessage(const QJsonObject& json);

    static const QString JSONKEY_MESSAGE;
    static const QString JSONKEY_INFORMATIVE_TEXT;

private:
    QString m_message;
    QString m_informativeText;
};
