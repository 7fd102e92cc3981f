/*
 * Holds what is known of a tunnel as a value and converts it to JSON and back. The with...
 * builders return a copy marked with the part that changed, while clear() and the update methods
 * alter the object in place. Enumerations travel by name, and the reverse lookups compare against
 * the forward conversions, so both directions share one set of texts. Reading checks that the keys
 * are present before it converts anything, then passes the values to the long constructor.
 */
#include "connectedstate.h"

#include "model/jsonmessageexception.h"
#include "model/unexpectedswitchvalueexception.h"


const QString ConnectedState::NOT_AVAILABLE = QStringLiteral("n/a");

// These texts are the wire form. A peer that spells one differently gets its message rejected with
// an exception, not read as a default.
const QString ConnectedState::PUBLIC_IP_DETECTION_STATE_NOT_APPLICABLE
    = QStringLiteral("PUBLIC_IP_DETECTION_STATE_NOT_APPLICABLE");
const QString ConnectedState::PUBLIC_IP_DETECTION_STATE_DETECTING = QStringLiteral("PUBLIC_IP_DETECTION_STATE_DETECTING");
const QString ConnectedState::PUBLIC_IP_DETECTION_STATE_DETECTED = QStringLiteral("PUBLIC_IP_DETECTION_STATE_DETECTED");
const QString ConnectedState::PUBLIC_IP_DETECTION_STATE_FAILED = QStringLiteral("PUBLIC_IP_DETECTION_STATE_FAILED");

const QString ConnectedState::LAST_CHANGE_NO_CHANGE = QStringLiteral("LASTCHANGE_NO_CHANGE");
const QString ConnectedState::LAST_CHANGE_STATE_UPDATE = QStringLiteral("LASTCHANGE_STATE_UPDATE");
const QString ConnectedState::LAST_CHANGE_TLS_CIPHER = QStringLiteral("LASTCHANGE_TLS_CIPHER");
const QString ConnectedState::LAST_CHANGE_DTLS_CIPHER = QStringLiteral("LASTCHANGE_DTLS_CIPHER");

const QString ConnectedState::JSONKEY_STATE = QStringLiteral("state");
const QString ConnectedState::JSONKEY_CAUSE = QStringLiteral("cause");
const QString ConnectedState::JSONKEY_LOCAL_IP = QStringLiteral("local-ip");
const QString ConnectedState::JSONKEY_REMOTE_IP = QStringLiteral("remote-ip");
const QString ConnectedState::JSONKEY_IS_PFS = QStringLiteral("is-pfs");
const QString ConnectedState::JSONKEY_TLS_VERSION = QStringLiteral("tls-version");
const QString ConnectedState::JSONKEY_CIPHER_INFO = QStringLiteral("cipher-info");
const QString ConnectedState::JSONKEY_CONNECTION_COUNT = QStringLiteral("connection-count");
const QString ConnectedState::JSONKEY_STARTED_AT = QStringLiteral("started-at");
const QString ConnectedState::JSONKEY_CONNECTION_TIME = QStringLiteral("connection-time");
const QString ConnectedState::JSONKEY_CONNECTED_AT = QStringLiteral("connected-at");
const QString ConnectedState::JSONKEY_DETECTED_PUBLIC_IP_ADDRESS = QStringLiteral("detected-public-ip-address");
const QString ConnectedState::JSONKEY_PUBLIC_IP_DETECTION_STATE = QStringLiteral("public-ip-detection-state");
const QString ConnectedState::JSONKEY_DETECTION_CYCLE = QStringLiteral("detection-cycle");
const QString ConnectedState::JSONKEY_LAST_CHANGE = QStringLiteral("last-change");
const QString ConnectedState::JSONKEY_DTLS_VERSION = QStringLiteral("dtls-version");
const QString ConnectedState::JSONKEY_DTLS_CIPHER_INFO = QStringLiteral("dtls-cipher-info");
const QString ConnectedState::JSONKEY_DNS_NAME = QStringLiteral("dns-name");

// The cause, the version and cipher texts and the DNS name start empty instead of "n/a"; flags and
// counters take their defaults from the class.
ConnectedState::ConnectedState(QSharedPointer<ConnectionParameters> parameters, bool networkGloballyProtected)
    : VpnFrontendMessage(std::move(parameters))
    , m_networkGloballyProtected(networkGloballyProtected)
    , m_state(NOT_AVAILABLE)
    , m_localIp(NOT_AVAILABLE)
    , m_remoteIp(NOT_AVAILABLE)
{
}

// Many neighbouring parameters are QStrings, so a swapped pair still compiles. Note that the DNS
// name and the two DTLS texts come last here, away from their TLS counterparts, while the
// initializers follow the order of the members.
ConnectedState::ConnectedState(const VpnFrontendMessage& base, const QString& state, const QString& cause,
                               const QString& localIp, const QString& remoteIp, bool isPfs,
                               const QString& tlsVersion, const QString& cipherInfo, int connectionCount,
                               const QDateTime& startedAt, long long connectionTime, const QDateTime& connectedAt,
                               const QHostAddress& detectedPublicIpAddress,
                               PublicIpDetectionState publicIpDetectionState, int detectionCycle,
                               LastChange lastChange, bool networkGloballyProtected, const QString& dnsName,
                               const QString& dtlsVersion, const QString& dtlsCipherInfo)
    : VpnFrontendMessage(base)
    , m_networkGloballyProtected(networkGloballyProtected)
    , m_state(state)
    , m_cause(cause)
    , m_localIp(localIp)
    , m_remoteIp(remoteIp)
    , m_isPfs(isPfs)
    , m_tlsVersion(tlsVersion)
    , m_dtlsVersion(dtlsVersion)
    , m_cipherInfo(cipherInfo)
    , m_dtlsCipherInfo(dtlsCipherInfo)
    , m_dnsName(dnsName)
    , m_connectionCount(connectionCount)
    , m_startedAt(startedAt)
    , m_connectionTime(connectionTime)
    , m_connectedAt(connectedAt)
    , m_detectedPublicIpAddress(detectedPublicIpAddress)
    , m_publicIpDetectionState(publicIpDetectionState)
    , m_detectionCycle(detectionCycle)
    , m_lastChange(lastChange)
{
}

// Cipher details, times and the detected address carry over from the current object. The mark is
// set even when the new values equal the old ones, as nothing is compared.
ConnectedState ConnectedState::withState(const QString& state, const QString& cause, const QString& localIp,
                                         const QString& remoteIp, const QString& dnsName) const
{
    ConnectedState copy(*this);
    copy.m_state = state;
    copy.m_cause = cause;
    copy.m_localIp = localIp;
    copy.m_remoteIp = remoteIp;
    copy.m_dnsName = dnsName;
    copy.m_lastChange = LastChange::StateUpdate;
    return copy;
}

// The mark holds a single part, not a set: withState() followed by withTlsCipher() gives
// TlsCipher, and isStateChanged() is then false. Look at a state change before building the next
// copy.
ConnectedState ConnectedState::withTlsCipher(bool isPfs, const QString& tlsVersion, const QString& cipherInfo) const
{
    ConnectedState copy(*this);
    copy.m_isPfs = isPfs;
    copy.m_tlsVersion = tlsVersion;
    copy.m_cipherInfo = cipherInfo;
    copy.m_lastChange = LastChange::TlsCipher;
    return copy;
}

// There is no PFS argument here, so getIsPfs() keeps the value from the last withTlsCipher().
ConnectedState ConnectedState::withDtlsCipher(const QString& dtlsVersion, const QString& dtlsCipherInfo) const
{
    ConnectedState copy(*this);
    copy.m_dtlsVersion = dtlsVersion;
    copy.m_dtlsCipherInfo = dtlsCipherInfo;
    copy.m_lastChange = LastChange::DtlsCipher;
    return copy;
}

// Puts the state and both addresses back to the constructor's "n/a", so a cleared record and a new
// one look alike in these fields.
void ConnectedState::clear()
{
    m_state = NOT_AVAILABLE;
    m_cause.clear();
    m_localIp = NOT_AVAILABLE;
    m_remoteIp = NOT_AVAILABLE;
    m_isPfs = false;
    m_tlsVersion.clear();
    m_cipherInfo.clear();
    m_dnsName.clear();
    m_connectedAt = QDateTime();
    // Without this, an address detected in the previous attempt could still be compared with the
    // next remote address and count as verified.
    clearDetectedPublicIp();
    m_lastChange = LastChange::NoChange;
}

// The connection time is stored as given and not worked out from the two timestamps, so the caller
// has to supply values that agree.
void ConnectedState::updateConnectionTimes(int connectionCount, const QDateTime& startedAt, long long connectionTime,
                                           const QDateTime& connectedAt)
{
    m_connectionCount = connectionCount;
    m_startedAt = startedAt;
    m_connectionTime = connectionTime;
    m_connectedAt = connectedAt;
}

// The address is stored whatever the state is. With Detecting and an older address, the getter
// returns null although the member still holds the address.
void ConnectedState::updatedDetectedPublicIp(PublicIpDetectionState state, const QHostAddress& address,
                                             int detectionCycle)
{
    m_publicIpDetectionState = state;
    m_detectedPublicIpAddress = address;
    m_detectionCycle = detectionCycle;
}

// The null address, NotApplicable and cycle 0 are the values of a new object; the three are reset
// together so that no old cycle number stays beside an empty result.
void ConnectedState::clearDetectedPublicIp()
{
    m_detectedPublicIpAddress = QHostAddress();
    m_publicIpDetectionState = PublicIpDetectionState::NotApplicable;
    m_detectionCycle = 0;
}

// Callers can test the result for null without asking for the detection state first.
QHostAddress ConnectedState::getDetectedPublicIpAddress() const
{
    if (m_publicIpDetectionState != PublicIpDetectionState::Detected) {
        return QHostAddress();
    }
    return m_detectedPublicIpAddress;
}

// Compares parsed addresses, not texts, so two spellings of the same IPv6 address match.
bool ConnectedState::isPublicIpVerified() const
{
    // The member is read directly below, so the state has to be tested here: an address kept from
    // an earlier detection must not count.
    if (m_publicIpDetectionState != PublicIpDetectionState::Detected) {
        return false;
    }
    // "n/a" parses as the null address, which must not match a null result.
    const QHostAddress remote(m_remoteIp);
    return !remote.isNull() && !m_detectedPublicIpAddress.isNull() && remote == m_detectedPublicIpAddress;
}

// For example, 14:30:15.750 at UTC+2 becomes a text ending in "T12:30:15Z". The milliseconds are
// lost, so a time that has been written and read back may differ from the original by less than a
// second.
QString ConnectedState::toISOTimeStamp(const QDateTime& time)
{
    if (!time.isValid()) {
        return QString();
    }
    // The ISO form of a UTC time carries whole seconds and a trailing "Z".
    return time.toUTC().toString(Qt::ISODate);
}

// The trailing "Z" makes the result a UTC time. A text without a zone or offset is taken as local
// time.
QDateTime ConnectedState::fromISOTimeStamp(const QString& text)
{
    if (text.isEmpty()) {
        return QDateTime();
    }
    return QDateTime::fromString(text, Qt::ISODate);
}

// The switch has no default, so a compiler that checks enumerations can warn when a new value has
// no case.
QString ConnectedState::convertPublicIpDetectionStateToQString(const PublicIpDetectionState& state)
{
    switch (state) {
    case PublicIpDetectionState::NotApplicable:
        return PUBLIC_IP_DETECTION_STATE_NOT_APPLICABLE;
    case PublicIpDetectionState::Detecting:
        return PUBLIC_IP_DETECTION_STATE_DETECTING;
    case PublicIpDetectionState::Detected:
        return PUBLIC_IP_DETECTION_STATE_DETECTED;
    case PublicIpDetectionState::Failed:
        return PUBLIC_IP_DETECTION_STATE_FAILED;
    }
    // Reached for a value outside the enumeration, such as one cast from a stray integer.
    throw UnexpectedSwitchValueException();
}

// The match is exact, including case. A new enumerator must be added to this list as well as to
// the switch above, or its name could be written but not read back.
ConnectedState::PublicIpDetectionState ConnectedState::convertPublicIpDetectionStateFromQString(const QString& name)
{
    for (const PublicIpDetectionState state :
         {PublicIpDetectionState::NotApplicable, PublicIpDetectionState::Detecting, PublicIpDetectionState::Detected,
          PublicIpDetectionState::Failed}) {
        if (name == convertPublicIpDetectionStateToQString(state)) {
            return state;
        }
    }
    // An empty name ends here too, which is what a JSON value that is not a string turns into.
    throw UnexpectedSwitchValueException();
}

QString ConnectedState::convertLastChangeToQString(const LastChange& change)
{
    switch (change) {
    case LastChange::NoChange:
        return LAST_CHANGE_NO_CHANGE;
    case LastChange::StateUpdate:
        return LAST_CHANGE_STATE_UPDATE;
    case LastChange::TlsCipher:
        return LAST_CHANGE_TLS_CIPHER;
    case LastChange::DtlsCipher:
        return LAST_CHANGE_DTLS_CIPHER;
    }
    throw UnexpectedSwitchValueException();
}

// Tries the values in turn: "LASTCHANGE_TLS_CIPHER" differs from the first two texts and matches
// the third, giving TlsCipher. A new enumerator needs an entry here too.
ConnectedState::LastChange ConnectedState::convertLastChangeFromQString(const QString& name)
{
    for (const LastChange change :
         {LastChange::NoChange, LastChange::StateUpdate, LastChange::TlsCipher, LastChange::DtlsCipher}) {
        if (name == convertLastChangeToQString(change)) {
            return change;
        }
    }
    throw UnexpectedSwitchValueException();
}

QJsonObject ConnectedState::toJsonMessage() const
{
    QJsonObject json;
    // The base adds its own fields to the same object first. An insert below with an equal key
    // would replace the base's value.
    VpnFrontendMessage::toJsonMessage(json);
    json.insert(JSONKEY_NETWORK_GLOBALLY_PROTECTED, m_networkGloballyProtected);
    json.insert(JSONKEY_STATE, m_state);
    json.insert(JSONKEY_CAUSE, m_cause);
    json.insert(JSONKEY_LOCAL_IP, m_localIp);
    json.insert(JSONKEY_REMOTE_IP, m_remoteIp);
    json.insert(JSONKEY_IS_PFS, m_isPfs);
    json.insert(JSONKEY_TLS_VERSION, m_tlsVersion);
    json.insert(JSONKEY_CIPHER_INFO, m_cipherInfo);
    json.insert(JSONKEY_CONNECTION_COUNT, m_connectionCount);
    // An invalid time becomes an empty text, but the key is still written because the reader
    // insists on it.
    json.insert(JSONKEY_STARTED_AT, toISOTimeStamp(m_startedAt));
    // Sent as text because a JSON number read as a double is exact only up to 2^53:
    // 9007199254740993 would come back as 9007199254740992. The reader expects a string as well,
    // and a plain number there would read as 0.
    json.insert(JSONKEY_CONNECTION_TIME, QString::number(m_connectionTime));
    json.insert(JSONKEY_CONNECTED_AT, toISOTimeStamp(m_connectedAt));
    // Writes the stored member, not the getter's result, so an address kept during Detecting is
    // sent along with that state. A null address gives an empty text.
    json.insert(JSONKEY_DETECTED_PUBLIC_IP_ADDRESS, m_detectedPublicIpAddress.toString());
    json.insert(JSONKEY_PUBLIC_IP_DETECTION_STATE, convertPublicIpDetectionStateToQString(m_publicIpDetectionState));
    json.insert(JSONKEY_DETECTION_CYCLE, m_detectionCycle);
    json.insert(JSONKEY_LAST_CHANGE, convertLastChangeToQString(m_lastChange));
    // The DTLS texts are written even when empty, beside the TLS ones, so the reader's either-or
    // checks pass for messages made here.
    json.insert(JSONKEY_DTLS_VERSION, m_dtlsVersion);
    json.insert(JSONKEY_DTLS_CIPHER_INFO, m_dtlsCipherInfo);
    json.insert(JSONKEY_DNS_NAME, m_dnsName);
    return json;
}

// The checks cover the presence of keys, not the types of their values: "is-pfs" sent as the text
// "true" passes them and then reads as false.
ConnectedState ConnectedState::fromJsonMessage(const QJsonObject& json, const FrontendMessageFactory& factory)
{
    // The list holds pointers so that the key strings are not copied into it.
    for (const QString* key : {&JSONKEY_NETWORK_GLOBALLY_PROTECTED, &JSONKEY_STATE, &JSONKEY_CAUSE, &JSONKEY_LOCAL_IP,
                               &JSONKEY_REMOTE_IP, &JSONKEY_IS_PFS}) {
        if (!json.contains(*key)) {
            throw JsonMessageException();
        }
    }
    // An OpenConnect tunnel may report only its DTLS side.
    if (!json.contains(JSONKEY_TLS_VERSION) && !json.contains(JSONKEY_DTLS_VERSION)) {
        throw JsonMessageException();
    }
    // Version and cipher are checked separately, so a message with only "tls-version" and
    // "dtls-cipher-info" is accepted. The absent partners read as empty texts.
    if (!json.contains(JSONKEY_CIPHER_INFO) && !json.contains(JSONKEY_DTLS_CIPHER_INFO)) {
        throw JsonMessageException();
    }
    // These keys must exist, though their values may be empty, as for a tunnel with no start time
    // yet.
    for (const QString* key :
         {&JSONKEY_CONNECTION_COUNT, &JSONKEY_STARTED_AT, &JSONKEY_CONNECTION_TIME, &JSONKEY_CONNECTED_AT,
          &JSONKEY_DETECTED_PUBLIC_IP_ADDRESS, &JSONKEY_PUBLIC_IP_DETECTION_STATE, &JSONKEY_DETECTION_CYCLE,
          &JSONKEY_LAST_CHANGE, &JSONKEY_DNS_NAME}) {
        if (!json.contains(*key)) {
            throw JsonMessageException();
        }
    }

    const VpnFrontendMessage base = VpnFrontendMessage::fromJsonMessage(json, factory);

    bool timeOk = false;
    // The whole text must be a decimal number: "42" gives 42, while "42s" or an empty text fails
    // and ends as 0.
    long long connectionTime = json.value(JSONKEY_CONNECTION_TIME).toString().toLongLong(&timeOk, 10);
    if (!timeOk) {
        connectionTime = 0;
    }
    // Unlike the numbers, an unknown name has no fallback: either conversion throws and no object
    // is built.
    const PublicIpDetectionState detectionState
        = convertPublicIpDetectionStateFromQString(json.value(JSONKEY_PUBLIC_IP_DETECTION_STATE).toString());
    const LastChange lastChange = convertLastChangeFromQString(json.value(JSONKEY_LAST_CHANGE).toString());

    // Keep the arguments in the constructor's order. toInt(0) gives 0 for a text or for a fraction
    // such as 2.5.
    return ConnectedState(base, json.value(JSONKEY_STATE).toString(), json.value(JSONKEY_CAUSE).toString(),
                          json.value(JSONKEY_LOCAL_IP).toString(), json.value(JSONKEY_REMOTE_IP).toString(),
                          json.value(JSONKEY_IS_PFS).toBool(false), json.value(JSONKEY_TLS_VERSION).toString(),
                          json.value(JSONKEY_CIPHER_INFO).toString(), json.value(JSONKEY_CONNECTION_COUNT).toInt(0),
                          fromISOTimeStamp(json.value(JSONKEY_STARTED_AT).toString()), connectionTime,
                          fromISOTimeStamp(json.value(JSONKEY_CONNECTED_AT).toString()),
                          QHostAddress(json.value(JSONKEY_DETECTED_PUBLIC_IP_ADDRESS).toString()), detectionState,
                          json.value(JSONKEY_DETECTION_CYCLE).toInt(0), lastChange,
                          json.value(JSONKEY_NETWORK_GLOBALLY_PROTECTED).toBool(false),
                          json.value(JSONKEY_DNS_NAME).toString(), json.value(JSONKEY_DTLS_VERSION).toString(),
                          json.value(JSONKEY_DTLS_CIPHER_INFO).toString());
}
