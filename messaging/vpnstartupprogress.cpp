/*
 * Converts one step of a connection attempt to and from JSON, and defines the texts used for it.
 * Writing starts with the base fields and adds the step key and the state name; reading checks the
 * keys, rebuilds the base with its original id and then looks the state up by name. Both
 * directions of the state conversion rest on the one switch in convertProgressStateToQString(), so
 * the names are spelled in a single place.
 */
#include "vpnstartupprogress.h"

#include "model/jsonmessageexception.h"
#include "model/unexpectedswitchvalueexception.h"

// Stringizes the identifier, so INIT_CONNECTION holds "INIT_CONNECTION". Renaming a constant
// therefore also changes the text that is sent and, for a step, the key its translations are found
// by.
#define HALVOREN_OWN_NAME(name) const QString VpnStartupProgress::name = QStringLiteral(#name)

HALVOREN_OWN_NAME(PROGRESS_STATE_INIT);
HALVOREN_OWN_NAME(PROGRESS_STATE_SUCCESS);
HALVOREN_OWN_NAME(PROGRESS_STATE_FAILED);
HALVOREN_OWN_NAME(PROGRESS_STATE_SKIPPED);
HALVOREN_OWN_NAME(PROGRESS_STATE_ONGOING);
HALVOREN_OWN_NAME(PROGRESS_STATE_ONGOING_SKIPPABLE);
HALVOREN_OWN_NAME(PROGRESS_STATE_PROGRESSING);
HALVOREN_OWN_NAME(PROGRESS_STATE_PROGRESSING_SKIPPABLE);

HALVOREN_OWN_NAME(INIT_CONNECTION);
HALVOREN_OWN_NAME(PRELIMINARY_CHECKS);
HALVOREN_OWN_NAME(PREPARE_GENERIC_VPN_ENVIRONMENT);
HALVOREN_OWN_NAME(PREPARE_OPENVPN_ENVIRONMENT);
HALVOREN_OWN_NAME(PREPARE_OPENCONNECT_ENVIRONMENT);
HALVOREN_OWN_NAME(PREPARE_IPSEC_ENVIRONMENT);
HALVOREN_OWN_NAME(PREPARE_WIREGUARD_ENVIRONMENT);
HALVOREN_OWN_NAME(GENERIC_VPN_STARTING);
HALVOREN_OWN_NAME(OPENVPN_STARTING);
HALVOREN_OWN_NAME(OPENCONNECT_STARTING);
HALVOREN_OWN_NAME(IPSEC_STARTING);
HALVOREN_OWN_NAME(WIREGUARD_STARTING);
HALVOREN_OWN_NAME(CHECKING_DEFAULT_ROUTE);
HALVOREN_OWN_NAME(ENABLE_SEAMLESS_RECONNECT);
HALVOREN_OWN_NAME(DISABLE_SEAMLESS_RECONNECT);
HALVOREN_OWN_NAME(ENABLE_IPV6_PROTECTION);
HALVOREN_OWN_NAME(DISABLE_IPV6_PROTECTION);
HALVOREN_OWN_NAME(LOOKUP_HOSTNAME_BEFORE_CONNECTING);
HALVOREN_OWN_NAME(WIREGUARD_PRIVATE_KEY_REFRESH_BEFORE_CONNECTING);

#undef HALVOREN_OWN_NAME

// OPENVPN_STARTING with the short suffix, for example, gives "OPENVPN_STARTING_LABEL_SHORT".
const QString VpnStartupProgress::SUFFIX_LABEL = QStringLiteral("_LABEL");
const QString VpnStartupProgress::SUFFIX_LABEL_SHORT = QStringLiteral("_LABEL_SHORT");
const QString VpnStartupProgress::SUFFIX_TOOLTIP = QStringLiteral("_TOOLTIP");
const QString VpnStartupProgress::SUFFIX_WARNING = QStringLiteral("_WARNING");

const QString VpnStartupProgress::JSONKEY_PROGRESS_MESSAGE = QStringLiteral("progress-message");
const QString VpnStartupProgress::JSONKEY_STATE = QStringLiteral("state");

// For a step that originates here: the base constructor assigns a new id.
VpnStartupProgress::VpnStartupProgress(QSharedPointer<ConnectionParameters> parameters,
                                       const QString& progressMessageKey, ProgressState state)
    : VpnFrontendMessage(std::move(parameters))
    , m_progressMessageKey(progressMessageKey)
    , m_state(state)
{
}

// For a received step: copying the base keeps the id it arrived with.
VpnStartupProgress::VpnStartupProgress(const VpnFrontendMessage& base, const QString& progressMessageKey,
                                       ProgressState state)
    : VpnFrontendMessage(base)
    , m_progressMessageKey(progressMessageKey)
    , m_state(state)
{
}

bool VpnStartupProgress::isInitialState() const
{
    return m_state == ProgressState::Init;
}

bool VpnStartupProgress::isSkippable() const
{
    return m_state == ProgressState::OngoingSkippable || m_state == ProgressState::ProgressingSkippable;
}

QString VpnStartupProgress::convertProgressStateToQString(const ProgressState& state)
{
    switch (state) {
    case ProgressState::Init:
        return PROGRESS_STATE_INIT;
    case ProgressState::Success:
        return PROGRESS_STATE_SUCCESS;
    case ProgressState::Failed:
        return PROGRESS_STATE_FAILED;
    case ProgressState::Skipped:
        return PROGRESS_STATE_SKIPPED;
    case ProgressState::Ongoing:
        return PROGRESS_STATE_ONGOING;
    case ProgressState::OngoingSkippable:
        return PROGRESS_STATE_ONGOING_SKIPPABLE;
    case ProgressState::Progressing:
        return PROGRESS_STATE_PROGRESSING;
    case ProgressState::ProgressingSkippable:
        return PROGRESS_STATE_PROGRESSING_SKIPPABLE;
    }
    // Reached only by a value cast from outside the enum, such as 8. The switch has no default, so
    // a compiler can warn when a new state lacks a case.
    throw UnexpectedSwitchValueException();
}

VpnStartupProgress::ProgressState VpnStartupProgress::convertProgressStateFromQString(const QString& name)
{
    // A new state has to be added to this list as well as to the switch; with the switch alone it
    // could be sent but not read back.
    for (const ProgressState state :
         {ProgressState::Init, ProgressState::Success, ProgressState::Failed, ProgressState::Skipped,
          ProgressState::Ongoing, ProgressState::OngoingSkippable, ProgressState::Progressing,
          ProgressState::ProgressingSkippable}) {
        // The comparison is exact and case-sensitive. "PROGRESS_STATE_FAILED" misses Init and
        // Success and matches on the third round.
        if (name == convertProgressStateToQString(state)) {
            return state;
        }
    }
    throw UnexpectedSwitchValueException();
}

QJsonObject VpnStartupProgress::toJsonMessage() const
{
    QJsonObject json;
    // The qualified name is needed because this class's own toJsonMessage() hides the base
    // overload.
    VpnFrontendMessage::toJsonMessage(json);
    json.insert(JSONKEY_PROGRESS_MESSAGE, m_progressMessageKey);
    json.insert(JSONKEY_STATE, convertProgressStateToQString(m_state));
    return json;
}

VpnStartupProgress VpnStartupProgress::fromJsonMessage(const QJsonObject& json, const FrontendMessageFactory& factory)
{
    if (!json.contains(JSONKEY_PROGRESS_MESSAGE) || !json.contains(JSONKEY_STATE)) {
        throw JsonMessageException();
    }
    // Runs before the state is looked up, so a bad id is reported ahead of an unknown state name.
    const VpnFrontendMessage base = VpnFrontendMessage::fromJsonMessage(json, factory);
    const QString key = json.value(JSONKEY_PROGRESS_MESSAGE).toString();
    // A state that is no JSON string reads as an empty one, matches no name and throws; a step key
    // of the wrong type is accepted as empty text.
    const ProgressState state = convertProgressStateFromQString(json.value(JSONKEY_STATE).toString());
    return VpnStartupProgress(base, key, state);
}
