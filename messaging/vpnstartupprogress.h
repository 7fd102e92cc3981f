#pragma once

#include "messaging/vpnfrontendmessage.h"

#include <QString>

// One step of a connection attempt, as the front ends show it. The key names
// the step; the front end appends a suffix to it to look up its texts.
class VpnStartupProgress : public VpnFrontendMessage
{
public:
    // Travels by the names below. `isInitialState()` is true for Init only,
    // `isSkippable()` for the two skippable states.
    enum class ProgressState {
        Init = 0,
        Success = 1,
        Failed = 2,
        Skipped = 3,
        Ongoing = 4,
        OngoingSkippable = 5,
        Progressing = 6,
        ProgressingSkippable = 7,
    };

    VpnStartupProgress(QSharedPointer<ConnectionParameters> parameters, const QString& progressMessageKey,
                       ProgressState state);
    VpnStartupProgress(const VpnFrontendMessage& base, const QString& progressMessageKey, ProgressState state);

    const QString& getProgressMessageKey() const { return m_progressMessageKey; }
    ProgressState getState() const { return m_state; }
    bool isInitialState() const;
    bool isSkippable() const;

    // Throws UnexpectedSwitchValueException for a state outside the list.
    QJsonObject toJsonMessage() const;
    // Throws JsonMessageException for a missing key or a bad id, and
    // UnexpectedSwitchValueException for an unknown state name.
    static VpnStartupProgress fromJsonMessage(const QJsonObject& json, const FrontendMessageFactory& factory);

    static QString convertProgressStateToQString(const ProgressState& state);
    static ProgressState convertProgressStateFromQString(const QString& name);

    static const QString JSONKEY_PROGRESS_MESSAGE;
    static const QString JSONKEY_STATE;

    static const QString PROGRESS_STATE_INIT;
    static const QString PROGRESS_STATE_SUCCESS;
    static const QString PROGRESS_STATE_FAILED;
    static const QString PROGRESS_STATE_SKIPPED;
    static const QString PROGRESS_STATE_ONGOING;
    static const QString PROGRESS_STATE_ONGOING_SKIPPABLE;
    static const QString PROGRESS_STATE_PROGRESSING;
    static const QString PROGRESS_STATE_PROGRESSING_SKIPPABLE;

    // Keys of the steps, each holding its own name. The key is free text on
    // the wire and never checked against this list.
    static const QString INIT_CONNECTION;
    static const QString PRELIMINARY_CHECKS;
    static const QString PREPARE_GENERIC_VPN_ENVIRONMENT;
    static const QString PREPARE_OPENVPN_ENVIRONMENT;
    static const QString PREPARE_OPENCONNECT_ENVIRONMENT;
    static const QString PREPARE_IPSEC_ENVIRONMENT;
    static const QString PREPARE_WIREGUARD_ENVIRONMENT;
    static const QString GENERIC_VPN_STARTING;
    static const QString OPENVPN_STARTING;
    static const QString OPENCONNECT_STARTING;
    static const QString IPSEC_STARTING;
    static const QString WIREGUARD_STARTING;
    static const QString CHECKING_DEFAULT_ROUTE;
    static const QString ENABLE_SEAMLESS_RECONNECT;
    static const QString DISABLE_SEAMLESS_RECONNECT;
    static const QString ENABLE_IPV6_PROTECTION;
    static const QString DISABLE_IPV6_PROTECTION;
    static const QString LOOKUP_HOSTNAME_BEFORE_CONNECTING;
    static const QString WIREGUARD_PRIVATE_KEY_REFRESH_BEFORE_CONNECTING;

    // Appended to a key to find the step's texts in the translations.
    static const QString SUFFIX_LABEL;
    static const QString SUFFIX_LABEL_SHORT;
    static const QString SUFFIX_TOOLTIP;
    static const QString SUFFIX_WARNING;

private:
    QString m_progressMessageKey;
    ProgressState m_state;
};
