#pragma once

#include "messaging/vpnfrontendmessage.h"

#include <QString>

// The outcome of a connection attempt, with the problems the preliminary
// checks found as bits of one byte.
class VpnStartupResult : public VpnFrontendMessage
{
public:
    // Travels by the names below.
    enum class ResultType {
        Aborted = 0,
        TryAgain = 1,
        Running = 2,
    };

    VpnStartupResult(QSharedPointer<ConnectionParameters> parameters, ResultType type, const QString& message,
                     unsigned char flags);
    VpnStartupResult(const VpnFrontendMessage& base, ResultType type, const QString& message, unsigned char flags);

    ResultType getType() const { return m_type; }
    const QString& getMessage() const { return m_message; }
    unsigned char getFlags() const { return m_flags; }
    bool isRoutingTableManagerProgramCheckFailed() const;
    bool isTunTapProblemDetected() const;
    bool isWireGuardProblemDetected() const;
    bool isMacAccessibilityFailed() const;
    bool isMacFirewallAlreadyActive() const;

    // Throws UnexpectedSwitchValueException for a type outside the list.
    // Bits without a meaning are not written.
    QJsonObject toJsonMessage() const;
    // Throws JsonMessageException for a missing key or a bad id, and
    // UnexpectedSwitchValueException for an unknown type name.
    static VpnStartupResult fromJsonMessage(const QJsonObject& json, const FrontendMessageFactory& factory);

    static QString convertResultTypeToQString(const ResultType& type);
    static ResultType convertResultTypeFromQString(const QString& name);

    static const QString RESULT_TYPE_ABORTED;
    static const QString RESULT_TYPE_TRY_AGAIN;
    static const QString RESULT_TYPE_RUNNING;

    // Bit 0x02 has no meaning.
    static const unsigned char ROUTING_TABLE_MANAGER_PROGRAM_CHECK_FAILED;
    static const unsigned char TUNTAP_PROBLEM_DETECTED;
    static const unsigned char WIREGUARD_PROBLEM_DETECTED;
    static const unsigned char MAC_HALVOREN_ACCESSIBILITY_FAILED;
    static const unsigned char MAC_FIREWALL_ALREADY_ACTIVE;

    static const QString JSONKEY_RESULT_TYPE;
    static const QString JSONKEY_MESSAGE;
    static const QString JSONKEY_ERROR_ROUTING_TABLE_MANAGER_PROGRAM_CHECK_FAILED;
    static const QString JSONKEY_ERROR_TUNTAP_PROBLEM_DETECTED;
    static const QString JSONKEY_ERROR_WIREGUARD_PROBLEM_DETECTED;
    static const QString JSONKEY_ERROR_MAC_HALVOREN_ACCESSIBILITY_FAILED;
    static const QString JSONKEY_ERROR_MAC_FIREWALL_ALREADY_ACTIVE;

private:
    ResultType m_type;
    QString m_message;
    unsigned char m_flags;
};
