#pragma once

#include "messaging/vpnconnectionstate.h"
#include "messaging/vpnfrontendmessage.h"

#include <QDateTime>
#include <QHostAddress>
#include <QMetaType>
#include <QString>

// Everything known about a running tunnel. The back end keeps one as the
// live record of the current attempt, changes it as the tunnel reports, and
// sends a copy after each change; the builders keep the attempt's id.
class ConnectedState : public VpnFrontendMessage, public VpnConnectionState
{
public:
    // Travels by the names below.
    enum class PublicIpDetectionState {
        NotApplicable = 0,
        Detecting = 1,
        Detected = 2,
        Failed = 3,
    };

    // Which part the last builder changed; times and the public address
    // leave it as it was.
    enum class LastChange {
        NoChange = 0,
        StateUpdate = 1,
        TlsCipher = 2,
        DtlsCipher = 3,
    };

    // New id; texts "n/a" or empty, nothing detected, no times.
    ConnectedState(QSharedPointer<ConnectionParameters> parameters, bool networkGloballyProtected);
    ConnectedState(const VpnFrontendMessage& base, const QString& state, const QString& cause, const QString& localIp,
                   const QString& remoteIp, bool isPfs, const QString& tlsVersion, const QString& cipherInfo,
                   int connectionCount, const QDateTime& startedAt, long long connectionTime,
                   const QDateTime& connectedAt, const QHostAddress& detectedPublicIpAddress,
                   PublicIpDetectionState publicIpDetectionState, int detectionCycle, LastChange lastChange,
                   bool networkGloballyProtected, const QString& dnsName, const QString& dtlsVersion,
                   const QString& dtlsCipherInfo);

    bool isNetworkGloballyProtected() const override { return m_networkGloballyProtected; }
    bool isVpnRunning() const override { return true; }
    bool rememberCredentials() const override { return false; }

    // Copies with the attempt's id; the record they are made from is unchanged.
    ConnectedState withState(const QString& state, const QString& cause, const QString& localIp,
                             const QString& remoteIp, const QString& dnsName) const;
    ConnectedState withTlsCipher(bool isPfs, const QString& tlsVersion, const QString& cipherInfo) const;
    ConnectedState withDtlsCipher(const QString& dtlsVersion, const QString& dtlsCipherInfo) const;

    // In place, at the start of an attempt. Keeps the network flag, the DTLS
    // fields, the connection count, the start time and the connection time.
    void clear();
    void updateConnectionTimes(int connectionCount, const QDateTime& startedAt, long long connectionTime,
                               const QDateTime& connectedAt);
    void updatedDetectedPublicIp(PublicIpDetectionState state, const QHostAddress& address, int detectionCycle);
    void clearDetectedPublicIp();

    const QString& getState() const { return m_state; }
    const QString& getCause() const { return m_cause; }
    const QString& getLocalIp() const { return m_localIp; }
    const QString& getRemoteIp() const { return m_remoteIp; }
    bool getIsPfs() const { return m_isPfs; }
    const QString& getTlsVersion() const { return m_tlsVersion; }
    const QString& getDtlsVersion() const { return m_dtlsVersion; }
    const QString& getCipherInfo() const { return m_cipherInfo; }
    const QString& getDtlsCipherInfo() const { return m_dtlsCipherInfo; }
    const QString& getDnsName() const { return m_dnsName; }
    int getConnectionCount() const { return m_connectionCount; }
    const QDateTime& getStartedAtTimestamp() const { return m_startedAt; }
    long long getConnectionTime() const { return m_connectionTime; }
    const QDateTime& getConnectedAtTimestamp() const { return m_connectedAt; }
    PublicIpDetectionState getPublicIpDetectionState() const { return m_publicIpDetectionState; }
    int getDetectionCycle() const { return m_detectionCycle; }
    LastChange getLastChange() const { return m_lastChange; }
    // Null unless the detection state is Detected.
    QHostAddress getDetectedPublicIpAddress() const;
    // The address seen from outside is the VPN server's.
    bool isPublicIpVerified() const;
    bool isStateChanged() const { return m_lastChange == LastChange::StateUpdate; }
    bool isTlsCipherChange() const { return m_lastChange == LastChange::TlsCipher; }
    bool isDtlsCipherChange() const { return m_lastChange == LastChange::DtlsCipher; }

    // UTC, whole seconds, trailing "Z"; empty for an invalid time.
    static QString toISOTimeStamp(const QDateTime& time);
    // An empty or unparsable text gives an invalid time.
    static QDateTime fromISOTimeStamp(const QString& text);
    // The conversions throw UnexpectedSwitchValueException for a value or
    // name outside the lists.
    static QString convertPublicIpDetectionStateToQString(const PublicIpDetectionState& state);
    static PublicIpDetectionState convertPublicIpDetectionStateFromQString(const QString& name);
    static QString convertLastChangeToQString(const LastChange& change);
    static LastChange convertLastChangeFromQString(const QString& name);

    QJsonObject toJsonMessage() const;
    // Throws JsonMessageException for a missing key or a bad id, and
    // UnexpectedSwitchValueException for an unknown enumeration name.
    // Unparsable times, numbers and addresses read as invalid, 0 and null.
    static ConnectedState fromJsonMessage(const QJsonObject& json, const FrontendMessageFactory& factory);

    static const QString NOT_AVAILABLE;

    static const QString PUBLIC_IP_DETECTION_STATE_NOT_APPLICABLE;
    static const QString PUBLIC_IP_DETECTION_STATE_DETECTING;
    static const QString PUBLIC_IP_DETECTION_STATE_DETECTED;
    static const QString PUBLIC_IP_DETECTION_STATE_FAILED;

    // LAST and CHANGE are joined without an underscore in the texts.
    static const QString LAST_CHANGE_NO_CHANGE;
    static const QString LAST_CHANGE_STATE_UPDATE;
    static const QString LAST_CHANGE_TLS_CIPHER;
    static const QString LAST_CHANGE_DTLS_CIPHER;

    static const QString JSONKEY_STATE;
    static const QString JSONKEY_CAUSE;
    static const QString JSONKEY_LOCAL_IP;
    static const QString JSONKEY_REMOTE_IP;
    static const QString JSONKEY_IS_PFS;
    static const QString JSONKEY_TLS_VERSION;
    static const QString JSONKEY_CIPHER_INFO;
    static const QString JSONKEY_CONNECTION_COUNT;
    static const QString JSONKEY_STARTED_AT;
    static const QString JSONKEY_CONNECTION_TIME;
    static const QString JSONKEY_CONNECTED_AT;
    static const QString JSONKEY_DETECTED_PUBLIC_IP_ADDRESS;
    static const QString JSONKEY_PUBLIC_IP_DETECTION_STATE;
    static const QString JSONKEY_DETECTION_CYCLE;
    static const QString JSONKEY_LAST_CHANGE;
    static const QString JSONKEY_DTLS_VERSION;
    static const QString JSONKEY_DTLS_CIPHER_INFO;
    static const QString JSONKEY_DNS_NAME;

private:
    bool m_networkGloballyProtected;
    QString m_state;
    QString m_cause;
    QString m_localIp;
    QString m_remoteIp;
    bool m_isPfs = false;
    QString m_tlsVersion;
    QString m_dtlsVersion;
    QString m_cipherInfo;
    QString m_dtlsCipherInfo;
    QString m_dnsName;
    int m_connectionCount = 0;
    QDateTime m_startedAt;
    long long m_connectionTime = 0;
    QDateTime m_connectedAt;
    QHostAddress m_detectedPublicIpAddress;
    PublicIpDetectionState m_publicIpDetectionState = PublicIpDetectionState::NotApplicable;
    int m_detectionCycle = 0;
    LastChange m_lastChange = LastChange::NoChange;
};

// Carried by queued signals of the public-address detection.
Q_DECLARE_METATYPE(ConnectedState::PublicIpDetectionState)
