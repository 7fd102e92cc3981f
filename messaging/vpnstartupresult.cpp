/*
 * Converts the outcome of a connection attempt to and from JSON. In memory the detected problems
 * are bits of one byte; in JSON each is a boolean under its own key, and the table in flagKeys()
 * drives the translation both ways. Reading first insists on the complete set of keys, then
 * restores the base with its id, the type by name and finally the bits. Changing that table
 * changes what is written and what is required at the same time, so both ends need the same one.
 */
#include "vpnstartupresult.h"

#include "model/jsonmessageexception.h"
#include "model/unexpectedswitchvalueexception.h"

#include <utility>

const QString VpnStartupResult::RESULT_TYPE_ABORTED = QStringLiteral("RESULT_TYPE_ABORTED");
const QString VpnStartupResult::RESULT_TYPE_TRY_AGAIN = QStringLiteral("RESULT_TYPE_TRY_AGAIN");
const QString VpnStartupResult::RESULT_TYPE_RUNNING = QStringLiteral("RESULT_TYPE_RUNNING");

// Each mask is a single separate bit, so problems combine with OR: a failed routing table check
// plus a TUN/TAP problem is 0x01 | 0x04 = 0x05.
const unsigned char VpnStartupResult::ROUTING_TABLE_MANAGER_PROGRAM_CHECK_FAILED = 0x01;
const unsigned char VpnStartupResult::TUNTAP_PROBLEM_DETECTED = 0x04;
const unsigned char VpnStartupResult::WIREGUARD_PROBLEM_DETECTED = 0x08;
const unsigned char VpnStartupResult::MAC_HALVOREN_ACCESSIBILITY_FAILED = 0x10;
const unsigned char VpnStartupResult::MAC_FIREWALL_ALREADY_ACTIVE = 0x20;

const QString VpnStartupResult::JSONKEY_RESULT_TYPE = QStringLiteral("result-type");
const QString VpnStartupResult::JSONKEY_MESSAGE = QStringLiteral("message");
const QString VpnStartupResult::JSONKEY_ERROR_ROUTING_TABLE_MANAGER_PROGRAM_CHECK_FAILED
    = QStringLiteral("error-routing-table-manager-program-check-failed");
const QString VpnStartupResult::JSONKEY_ERROR_TUNTAP_PROBLEM_DETECTED = QStringLiteral("error-tuntap-problem-detected");
const QString VpnStartupResult::JSONKEY_ERROR_WIREGUARD_PROBLEM_DETECTED
    = QStringLiteral("error-wireguard-problem-detected");
const QString VpnStartupResult::JSONKEY_ERROR_MAC_HALVOREN_ACCESSIBILITY_FAILED
    = QStringLiteral("error-mac-halvoren-accessibility-failed");
const QString VpnStartupResult::JSONKEY_ERROR_MAC_FIREWALL_ALREADY_ACTIVE
    = QStringLiteral("error-mac-firewall-already-active");

namespace {
// Each flag with its key, in the order they are written.
const QList<std::pair<const QString*, unsigned char>>& flagKeys()
{
    // Built on the first call and kept for the process. It stores the addresses of the key
    // constants, not copies, so those have to be objects of static lifetime.
    static const QList<std::pair<const QString*, unsigned char>> keys{
        {&VpnStartupResult::JSONKEY_ERROR_ROUTING_TABLE_MANAGER_PROGRAM_CHECK_FAILED,
         VpnStartupResult::ROUTING_TABLE_MANAGER_PROGRAM_CHECK_FAILED},
        {&VpnStartupResult::JSONKEY_ERROR_TUNTAP_PROBLEM_DETECTED, VpnStartupResult::TUNTAP_PROBLEM_DETECTED},
        {&VpnStartupResult::JSONKEY_ERROR_WIREGUARD_PROBLEM_DETECTED, VpnStartupResult::WIREGUARD_PROBLEM_DETECTED},
        {&VpnStartupResult::JSONKEY_ERROR_MAC_HALVOREN_ACCESSIBILITY_FAILED,
         VpnStartupResult::MAC_HALVOREN_ACCESSIBILITY_FAILED},
        {&VpnStartupResult::JSONKEY_ERROR_MAC_FIREWALL_ALREADY_ACTIVE, VpnStartupResult::MAC_FIREWALL_ALREADY_ACTIVE},
    };
    return keys;
}
} // namespace

// Assigns a new id through the base; the overload below keeps the id of the base it is given.
VpnStartupResult::VpnStartupResult(QSharedPointer<ConnectionParameters> parameters, ResultType type,
                                   const QString& message, unsigned char flags)
    : VpnFrontendMessage(std::move(parameters))
    , m_type(type)
    , m_message(message)
    , m_flags(flags)
{
}

VpnStartupResult::VpnStartupResult(const VpnFrontendMessage& base, ResultType type, const QString& message,
                                   unsigned char flags)
    : VpnFrontendMessage(base)
    , m_type(type)
    , m_message(message)
    , m_flags(flags)
{
}

bool VpnStartupResult::isRoutingTableManagerProgramCheckFailed() const
{
    // Any nonzero result of the mask becomes true: 0x05 & 0x01 is 0x01, so the check counts as
    // failed, while 0x04 & 0x01 is 0. The four getters below work the same way.
    return m_flags & ROUTING_TABLE_MANAGER_PROGRAM_CHECK_FAILED;
}

bool VpnStartupResult::isTunTapProblemDetected() const
{
    return m_flags & TUNTAP_PROBLEM_DETECTED;
}

bool VpnStartupResult::isWireGuardProblemDetected() const
{
    return m_flags & WIREGUARD_PROBLEM_DETECTED;
}

bool VpnStartupResult::isMacAccessibilityFailed() const
{
    return m_flags & MAC_HALVOREN_ACCESSIBILITY_FAILED;
}

bool VpnStartupResult::isMacFirewallAlreadyActive() const
{
    return m_flags & MAC_FIREWALL_ALREADY_ACTIVE;
}

QString VpnStartupResult::convertResultTypeToQString(const ResultType& type)
{
    switch (type) {
    case ResultType::Aborted:
        return RESULT_TYPE_ABORTED;
    case ResultType::TryAgain:
        return RESULT_TYPE_TRY_AGAIN;
    case ResultType::Running:
        return RESULT_TYPE_RUNNING;
    }
    // Only a value cast from outside the enum gets here.
    throw UnexpectedSwitchValueException();
}

VpnStartupResult::ResultType VpnStartupResult::convertResultTypeFromQString(const QString& name)
{
    // Looks a name up by converting each type forward and comparing, case-sensitively. A type
    // missing from this list could be written but never read back.
    for (const ResultType type : {ResultType::Aborted, ResultType::TryAgain, ResultType::Running}) {
        if (name == convertResultTypeToQString(type)) {
            return type;
        }
    }
    throw UnexpectedSwitchValueException();
}

QJsonObject VpnStartupResult::toJsonMessage() const
{
    QJsonObject json;
    VpnFrontendMessage::toJsonMessage(json);
    json.insert(JSONKEY_RESULT_TYPE, convertResultTypeToQString(m_type));
    json.insert(JSONKEY_MESSAGE, m_message);
    for (const auto& [key, bit] : flagKeys()) {
        // The cast matters: without it the masked value would be stored as a number, such as 4,
        // and toBool(false) on the reading side would turn that into false.
        json.insert(*key, bool(m_flags & bit));
    }
    return json;
}

VpnStartupResult VpnStartupResult::fromJsonMessage(const QJsonObject& json, const FrontendMessageFactory& factory)
{
    if (!json.contains(JSONKEY_RESULT_TYPE) || !json.contains(JSONKEY_MESSAGE)) {
        throw JsonMessageException();
    }
    // A flag that is not set still has to be present as false; leaving its key out makes the whole
    // message malformed.
    for (const auto& [key, bit] : flagKeys()) {
        if (!json.contains(*key)) {
            throw JsonMessageException();
        }
    }
    const VpnFrontendMessage base = VpnFrontendMessage::fromJsonMessage(json, factory);
    const ResultType type = convertResultTypeFromQString(json.value(JSONKEY_RESULT_TYPE).toString());
    unsigned char flags = 0;
    for (const auto& [key, bit] : flagKeys()) {
        // A value that is not a JSON boolean counts as not set. With the keys for 0x01 and 0x04
        // true and the rest false, the loop rebuilds 0x05.
        if (json.value(*key).toBool(false)) {
            flags |= bit;
        }
    }
    // A message value that is no string arrives as empty text instead of being rejected.
    return VpnStartupResult(base, type, json.value(JSONKEY_MESSAGE).toString(), flags);
}
